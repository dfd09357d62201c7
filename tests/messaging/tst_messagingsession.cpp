/*
 * Runs the messaging directory against each database engine listed by TestDatabases. The fixture
 * makes two clinics and three workstations, with WS1 and WS2 in the first and WS3 in the second,
 * and logs a user in on each through ServerSession. record stores a workstation's address and port
 * and hands back an entry id and a fresh key. recipients lists the other stations of the clinic,
 * find turns an entry id into a peer, and a pair of MessageLink objects exchanges signed texts
 * with the recorded keys. A replaceable clock moves time forward so stale entries drop out.
 */
#include "app/startup/ServerSession.h"
#include "messaging/MessagingSession.h"
#include "SchemaDatabase.h"
#include "TestDatabases.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

// The logins' messaging entries on both engines: what a login records, who
// can be written to, which senders a receiver knows (and stops knowing at
// logout, after a silent minute and a half, or in another clinic), and a
// text between two logins signed with the recorded keys.
class tst_MessagingSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void directory_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void directory();
    void signedWithRecordedKeys_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void signedWithRecordedKeys();
};

namespace {

class Clinic : public SchemaDatabase
{
public:
    // The name is suffixed with the engine, so each engine gets its own.
    explicit Clinic(const QString &engine)
        : SchemaDatabase(engine, QStringLiteral("messaging_") + engine)
    {
        // If the schema could not be made, nothing is inserted and setReady is never called.
        if (!schemaReady())
            return;
        exec(QStringLiteral("INSERT INTO Clinica (Nome_Clinica) VALUES ('A')"));
        exec(QStringLiteral("INSERT INTO Clinica (Nome_Clinica) VALUES ('B')"));
        // Two clinics were just inserted, so the last id minus one is clinic A; this relies on the
        // two ids being consecutive.
        clinic = lastId(QStringLiteral("Clinica"), QStringLiteral("ID_Clinica")) - 1;
        // WS3 goes to clinic + 1, so it must never appear among WS1's recipients or be found by
        // this clinic's directory.
        for (const auto &[name, c] : {std::pair{"WS1", clinic}, {"WS2", clinic}, {"WS3", clinic + 1}})
            exec(QStringLiteral("INSERT INTO Computador (Nome, ID_Clinica, Ativo) VALUES (?, ?, 1)"), {QString::fromLatin1(name), c});
        // The logins recorded here, ana, joao and rui, are the names that recipients and find
        // report later.
        ServerSession session(db());
        session.login(QStringLiteral("WS1"), QStringLiteral("ana"), QString(), 0);
        session.login(QStringLiteral("WS2"), QStringLiteral("joao"), QString(), 0);
        session.login(QStringLiteral("WS3"), QStringLiteral("rui"), QString(), 0);
        setReady();
    }
    int clinic = 0;
};

} // namespace

void tst_MessagingSession::directory()
{
    QFETCH(QString, engine);
    VL_SCHEMA_FIXTURE(Clinic, fx, engine);
    MessagingSession messaging(fx.db(), fx.clinic);
    int ws1 = 0, ws2 = 0, ws3 = 0;
    QByteArray key1, key2, key3;
    // record returns the entry id and the new key through the out-pointers, and lastErrorText
    // explains a failure.
    QVERIFY2(messaging.record(QStringLiteral("WS1"), QHostAddress::LocalHost, 5001, &ws1, &key1), qPrintable(messaging.lastErrorText()));
    QVERIFY(messaging.record(QStringLiteral("WS2"), QHostAddress(QStringLiteral("127.0.0.2")), 5002, &ws2, &key2));
    QVERIFY(messaging.record(QStringLiteral("WS3"), QHostAddress(QStringLiteral("127.0.0.3")), 5003, &ws3, &key3));
    QCOMPARE(key1.size(), MessageLink::KeyBytes);
    QVERIFY(key1 != key2);

    // Only WS2 is listed, because the asking workstation is left out and WS3 belongs to the other
    // clinic.
    const QList<MessagingSession::Station> others = messaging.recipients(QStringLiteral("WS1"));
    QCOMPARE(others.size(), 1);
    QCOMPARE(others.first().workstation, QStringLiteral("WS2"));
    QCOMPARE(others.first().login, QStringLiteral("joao"));
    QCOMPARE(others.first().address, QHostAddress(QStringLiteral("127.0.0.2")));
    QCOMPARE(others.first().port, quint16(5002));

    const auto peer = messaging.find(ws2);
    QVERIFY(peer);
    QCOMPARE(peer->key, key2);
    QCOMPARE(peer->login, QStringLiteral("joao"));
    // An entry of another clinic is not found, just like an id that does not exist.
    QVERIFY(!messaging.find(ws3));         // another clinic
    QVERIFY(!messaging.find(ws3 + 100));   // no such entry

    // A minute and a half without a heartbeat, then a logout.
    messaging.setClock([] { return QDateTime::currentDateTime().addSecs(ServerSession::ConnectedWithinSeconds + 5); });
    QVERIFY(!messaging.find(ws2));
    QVERIFY(messaging.recipients(QStringLiteral("WS1")).isEmpty());
    // With the real clock back, it is clear that removes WS2.
    messaging.setClock([] { return QDateTime::currentDateTime(); });
    QVERIFY(messaging.clear(QStringLiteral("WS2")));
    QVERIFY(!messaging.find(ws2));
    // Of the three recorded keys, two remain: WS1's and WS3's.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Sessao_Estacao WHERE Mensagem_Chave IS NOT NULL")).toInt(), 2);
}

void tst_MessagingSession::signedWithRecordedKeys()
{
    QFETCH(QString, engine);
    VL_SCHEMA_FIXTURE(Clinic, fx, engine);
    MessagingSession directory(fx.db(), fx.clinic);
    MessageLink ws1, ws2;
    // Port 0 lets the system pick a free port, and address() and port() report what was bound so
    // it can be recorded.
    QVERIFY(ws1.listen(QHostAddress::LocalHost, 0));
    QVERIFY(ws2.listen(QHostAddress::LocalHost, 0));
    int id1 = 0, id2 = 0;
    QByteArray key1, key2;
    QVERIFY(directory.record(QStringLiteral("WS1"), ws1.address(), ws1.port(), &id1, &key1));
    QVERIFY(directory.record(QStringLiteral("WS2"), ws2.address(), ws2.port(), &id2, &key2));
    // Each link signs with its own entry id and key. Only ws1 is given the directory, which it
    // uses to look up whoever sends to it.
    ws1.setIdentity(id1, key1);
    ws2.setIdentity(id2, key2);
    ws1.setPeers(&directory);

    QSignalSpy arrived(&ws1, &MessageLink::arrived);
    QSignalSpy done(&ws2, &MessageLink::completed);
    // WS2's only recipient is WS1, with the address and port ws1 is listening on.
    const MessagingSession::Station to = directory.recipients(QStringLiteral("WS2")).value(0);
    QCOMPARE(to.workstation, QStringLiteral("WS1"));
    ws2.send(to.address, to.port, QStringLiteral("1|WS2|joao|10:00:00|Novo Exame"));
    QTRY_COMPARE(arrived.size(), 1);
    // The fourth argument of arrived is the MessagePeer found for the signer.
    QCOMPARE(arrived.first().at(3).value<MessagePeer>().workstation, QStringLiteral("WS2"));
    // The sender hears the status byte after the receiver took the text.
    QTRY_COMPARE(done.size(), 1);
    QCOMPARE(done.first().at(1).toInt(), int(MessageLink::Sent));

    // A new login gets a new key: what was signed with the old one is refused.
    QByteArray old = key2;
    // The directory now holds a new key while ws2 goes back to signing with the old one. The send
    // completes as Rejected, and arrived stays at one.
    QVERIFY(directory.record(QStringLiteral("WS2"), ws2.address(), ws2.port(), &id2, &key2));
    QVERIFY(old != key2);
    ws2.setIdentity(id2, old);
    done.clear();
    ws2.send(to.address, to.port, QStringLiteral("0|WS2|joao|10:00:01|oi"));
    QTRY_COMPARE(done.size(), 1);
    QCOMPARE(done.first().at(1).toInt(), int(MessageLink::Rejected));
    QCOMPARE(arrived.size(), 1);
}

QTEST_GUILESS_MAIN(tst_MessagingSession)
#include "tst_messagingsession.moc"
