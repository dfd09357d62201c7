#include "app/startup/ServerSession.h"
#include "messaging/WorkstationMessenger.h"
#include "SchemaDatabase.h"
#include "TestDatabases.h"

#include <QSignalSpy>
#include <QtTest>

// Three logins of one clinic on loopback: a chat to one login, broadcasts
// (a second one asked for while the first runs waits its turn and keeps its
// own text), and a text whose fields name another login than the one that
// signed it, which never arrives.
class tst_WorkstationMessenger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<WireMessage>();
        qRegisterMetaType<MessagingSession::Station>();
    }
    void exchange_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void exchange();
};

namespace {

class Clinic : public SchemaDatabase
{
public:
    explicit Clinic(const QString &engine)
        : SchemaDatabase(engine, QStringLiteral("messenger_") + engine)
    {
        if (!schemaReady())
            return;
        exec(QStringLiteral("INSERT INTO Clinica (Nome_Clinica) VALUES ('A')"));
        clinic = lastId(QStringLiteral("Clinica"), QStringLiteral("ID_Clinica"));
        ServerSession session(db());
        for (const auto &[name, login] : {std::pair{"WS1", "ana"}, {"WS2", "joao"}, {"WS3", "rui"}}) {
            exec(QStringLiteral("INSERT INTO Computador (Nome, ID_Clinica, Ativo) VALUES (?, ?, 1)"), {QString::fromLatin1(name), clinic});
            session.login(QString::fromLatin1(name), QString::fromLatin1(login), QString(), 0);
        }
        setReady();
    }
    int clinic = 0;
};

QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).value<WireMessage>().text;
    return out;
}

} // namespace

void tst_WorkstationMessenger::exchange()
{
    QFETCH(QString, engine);
    VL_SCHEMA_FIXTURE(Clinic, fx, engine);
    WorkstationMessenger ws1(fx.db(), fx.clinic), ws2(fx.db(), fx.clinic), ws3(fx.db(), fx.clinic);
    QVERIFY2(ws1.start(QStringLiteral("WS1"), QStringLiteral("ana"), QHostAddress::LocalHost, 0), qPrintable(ws1.errorText()));
    QVERIFY(ws2.start(QStringLiteral("WS2"), QStringLiteral("joao"), QHostAddress::LocalHost, 0));
    QVERIFY(ws3.start(QStringLiteral("WS3"), QStringLiteral("rui"), QHostAddress::LocalHost, 0));
    QSignalSpy at2(&ws2, &WorkstationMessenger::received), at3(&ws3, &WorkstationMessenger::received);
    QSignalSpy sent(&ws1, &WorkstationMessenger::sent);

    const QList<MessagingSession::Station> stations = ws1.recipients();
    QCOMPARE(stations.size(), 2);
    QCOMPARE(stations.at(0).login, QStringLiteral("joao"));

    ws1.sendTo(stations.at(0), ws1.compose(WireMessage::Chat, QStringLiteral("a|b")));
    QTRY_COMPARE(at2.size(), 1);
    QCOMPARE(texts(at2), QStringList{QStringLiteral("a|b")});
    QCOMPARE(at2.first().at(0).value<WireMessage>().login, QStringLiteral("ana"));
    // The sender hears the status byte after the receiver took the text.
    QTRY_COMPARE(sent.size(), 1);
    QCOMPARE(sent.first().at(2).toInt(), 0);

    // Two broadcasts at once: each login gets both, in order.
    ws1.broadcast(ws1.compose(WireMessage::NewExam, QStringLiteral("Novo Exame")));
    ws1.broadcast(ws1.compose(WireMessage::Chat, QStringLiteral("reunião às 14h")));
    QVERIFY(ws1.isBroadcasting());
    QTRY_COMPARE(at3.size(), 2);
    QTRY_COMPARE(at2.size(), 3);
    QCOMPARE(texts(at3), (QStringList{QStringLiteral("Novo Exame"), QStringLiteral("reunião às 14h")}));
    QTRY_VERIFY(!ws1.isBroadcasting());
    QCOMPARE(sent.size(), 5);

    // Fields that name another login than the signer's are dropped.
    WireMessage forged = ws1.compose(WireMessage::NewExam, QStringLiteral("Novo Exame"));
    forged.login = QStringLiteral("rui");
    ws1.sendTo(stations.at(0), forged);
    QTRY_COMPARE(sent.size(), 6);
    QTest::qWait(50);
    QCOMPARE(at2.size(), 3);

    // After logging out nobody can reach it, and it is no longer listed.
    ws3.stop();
    QCOMPARE(ws1.recipients().size(), 1);
}

QTEST_GUILESS_MAIN(tst_WorkstationMessenger)
#include "tst_workstationmessenger.moc"
