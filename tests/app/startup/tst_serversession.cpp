/*
 * Tests two classes. ServerSession records workstation logins in the shared database's
 * Sessao_Estacao table and counts a session as connected only while its last beat is recent.
 * WorkstationStore looks up an active workstation of an existing clinic by address or name. Every
 * test runs once per database engine over a fresh StartupFixture, whose single registered
 * workstation is the one looked up. The session test drives time through an injected clock, so
 * expiry is checked without waiting.
 */
#include "app/startup/ServerSession.h"
#include "app/startup/WorkstationStore.h"
#include "StartupFixture.h"
#include "TestDatabases.h"

#include <QSqlQuery>
#include <QtTest>

class tst_ServerSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One engine column and one row per engine, both added by TestDatabases.
    void loginAndHeartbeat_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void loginAndHeartbeat();
    void registeredWorkstations_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void registeredWorkstations();
    void workstationStore_data();
    void workstationStore();
};

void tst_ServerSession::loginAndHeartbeat()
{
    QFETCH(QString, engine);
    StartupFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QDateTime now(QDate(2026, 3, 2), QTime(8, 0));
    ServerSession server(fixture.sharedDb());
    // The lambda captures now by reference, so moving now forward below moves the server's clock
    // too.
    server.setClock([&now] { return now; });
    // probe succeeds while the session table exists; dropping the table at the end makes it fail
    // with NoEndpoint.
    QVERIFY(server.probe());

    // The name must be given as registered; the address works too.
    QCOMPARE(server.login(QStringLiteral("ESTACAO-01"), QString(), QStringLiteral("Vellumar"), 7),
             ServerSession::LoginResult::Refused);
    QCOMPARE(server.lastErrorNumber(), ServerSession::UnknownWorkstation);
    QVERIFY(!server.isConnected(QStringLiteral("ESTACAO-01")));
    QCOMPARE(server.login(QStringLiteral("estacao-01"), QString(), QStringLiteral("Vellumar"), 7),
             ServerSession::LoginResult::Accepted);
    QVERIFY(server.isConnected(QStringLiteral("estacao-01")));

    // Another start while the session is alive is taken over; a user's login
    // on the same workstation is a plain login.
    QCOMPARE(server.login(QStringLiteral("estacao-01"), QString(), QStringLiteral("Vellumar"), 7),
             ServerSession::LoginResult::AlreadyConnected);
    // The user's login reuses the same row: the count stays at one, and the row now carries the
    // user and the login number.
    QCOMPARE(server.login(QStringLiteral("estacao-01"), QStringLiteral("dra.ana"), QStringLiteral("Vellumar"), 7),
             ServerSession::LoginResult::Accepted);
    QSqlQuery rows(fixture.sharedDb());
    QVERIFY(rows.exec(QStringLiteral("SELECT COUNT(*), MAX(Usuario_Login), MAX(Login_Numero) FROM Sessao_Estacao")));
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toInt(), 1);
    QCOMPARE(rows.value(1).toString(), QStringLiteral("dra.ana"));
    QCOMPARE(rows.value(2).toInt(), 7);
    // Releases the result set, so the open query does not hold the table that is dropped later.
    rows.finish();

    // Without a heartbeat the workstation drops out; a beat brings it back.
    now = now.addSecs(ServerSession::ConnectedWithinSeconds + 1);
    QVERIFY(!server.isConnected(QStringLiteral("estacao-01")));
    QVERIFY(server.heartbeat(QStringLiteral("estacao-01")));
    QVERIFY(server.isConnected(QStringLiteral("estacao-01")));

    QVERIFY(server.logout(QStringLiteral("estacao-01")));
    QVERIFY(!server.isConnected(QStringLiteral("estacao-01")));
    // A heartbeat after the logout does not revive the session.
    QVERIFY(server.heartbeat(QStringLiteral("estacao-01")));
    QVERIFY(!server.isConnected(QStringLiteral("estacao-01")));

    QVERIFY2(fixture.exec(QStringLiteral("DROP TABLE Sessao_Estacao")), qPrintable(fixture.error()));
    QVERIFY(!server.probe());
    QCOMPARE(server.lastErrorNumber(), ServerSession::NoEndpoint);
}

void tst_ServerSession::registeredWorkstations()
{
    QFETCH(QString, engine);
    StartupFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    // An inactive workstation must be left out of the count and refused at login.
    QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Computador (Nome, ID_Clinica, Ativo) VALUES (?, ?, 0)"),
                         {QStringLiteral("desativada"), fixture.clinicId()}));
    QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Computador (Nome, ID_Clinica, Ativo) VALUES (?, ?, 1)"),
                         {QStringLiteral("Recepcao-2"), fixture.clinicId()}));
    ServerSession server(fixture.sharedDb());
    // Only the two active workstations are counted, in the order checked below.
    QCOMPARE(server.workstationCount(), 2);
    QCOMPARE(server.workstationName(0), QStringLiteral("estacao-01"));
    QCOMPARE(server.workstationName(1), QStringLiteral("Recepcao-2"));
    // An index past the end gives an empty name instead of failing.
    QCOMPARE(server.workstationName(2), QString());
    QCOMPARE(server.login(QStringLiteral("desativada"), QString(), QString(), 0), ServerSession::LoginResult::Refused);
}

void tst_ServerSession::workstationStore_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<bool>("found");
    for (const QString &engine : TestDatabases::engines()) {
        const auto row = [&](const char *name, const char *identity, bool found) {
            QTest::addRow("%s: %s", qPrintable(engine), name) << engine << QString::fromLatin1(identity) << found;
        };
        row("by address", "10.0.0.5", true);
        row("by name", "estacao-01", true);
        // This lookup matches names regardless of case.
        row("by name in another case", "Estacao-01", true);
        row("unknown", "estacao-02", false);
        row("empty identity", "", false);
        // The underscore would be a LIKE wildcard; this row checks that it is matched literally,
        // so estacao-0_ does not find estacao-01.
        row("pattern characters are plain text", "estacao-0_", false);
    }
}

void tst_ServerSession::workstationStore()
{
    QFETCH(QString, engine);
    QFETCH(QString, identity);
    QFETCH(bool, found);
    StartupFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    WorkstationStore store(fixture.sharedDb());
    QCOMPARE(store.find(identity), found);
    if (found) {
        QCOMPARE(store.clinicId(), fixture.clinicId());
        QCOMPARE(store.name(), QStringLiteral("estacao-01"));
        // The four DICOM values the fixture inserted.
        QCOMPARE(store.dicomSettings().size(), 4);
    }
    // An inactive workstation, or one whose clinic is gone, is not found.
    QVERIFY(fixture.exec(QStringLiteral("UPDATE Computador SET Ativo = 0")));
    QVERIFY(!store.find(identity));
    // Reactivated but pointed at a clinic key that does not exist, so the clinic check alone
    // leaves it out.
    QVERIFY(fixture.exec(QStringLiteral("UPDATE Computador SET Ativo = 1, ID_Clinica = ?"), {fixture.clinicId() + 1}));
    QVERIFY(!store.find(identity));
}

QTEST_MAIN(tst_ServerSession)
#include "tst_serversession.moc"
