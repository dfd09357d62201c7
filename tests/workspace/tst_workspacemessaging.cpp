/*
 * Tests cross-station messaging by running two WorkspaceMessaging instances on one schema
 * database. The Clinic fixture seeds one clinic, two computers and their logins. configure writes
 * an INI into a temporary folder and loads it into ConfigReader::current(). logIn rewrites the
 * global Session before each start, so each instance starts with its own station, login and user
 * id. Message files go to that folder, named by user id with R for received and E for sent, such
 * as 11R.txt and 22E.txt. Each test ends by resetting Session::current(), so the next test starts
 * from a default session.
 */
#include "app/ConfigReader.h"
#include "app/Session.h"
#include "app/startup/ServerSession.h"
#include "messaging/MessageFile.h"
#include "messaging/MessageLink.h"
#include "messaging/MessageLists.h"
#include "messaging/WorkstationMessenger.h"
#include "workspace/WorkspaceMessaging.h"
#include "SchemaDatabase.h"
#include "TestDatabases.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Two logins of the clinic as the program starts them: a new exam on one is
// signalled on the other, a chat lands unread at the top of the user's
// received-messages file, and a configuration that names a bad port leaves
// messaging off with the reason.
class tst_WorkspaceMessaging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // QSignalSpy can only record signal arguments whose types are registered, so both types
        // are registered before any spy is made.
        qRegisterMetaType<WireMessage>();
        qRegisterMetaType<MessagingSession::Station>();
    }
    void signalAndChat_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void signalAndChat();
    void refusals_data();
    void refusals();
    void badPort();
};

namespace {

// Seeds one clinic 'A' with the active computers WS1 and WS2, logs in ana on WS1 and joao on WS2,
// and keeps the clinic id for logIn.
class Clinic : public SchemaDatabase
{
public:
    explicit Clinic(const QString &engine)
        : SchemaDatabase(engine, QStringLiteral("workspace_messaging_") + engine)
    {
        // If the schema failed to build, setReady is never reached and the fixture stays not
        // ready.
        if (!schemaReady())
            return;
        exec(QStringLiteral("INSERT INTO Clinica (Nome_Clinica) VALUES ('A')"));
        clinic = lastId(QStringLiteral("Clinica"), QStringLiteral("ID_Clinica"));
        ServerSession session(db());
        for (const auto &[name, login] : {std::pair{"WS1", "ana"}, {"WS2", "joao"}}) {
            // The computer row is inserted before its login, and the test later reads the
            // Sessao_Estacao entries for WS1 and WS2.
            exec(QStringLiteral("INSERT INTO Computador (Nome, ID_Clinica, Ativo) VALUES (?, ?, 1)"), {QString::fromLatin1(name), clinic});
            session.login(QString::fromLatin1(name), QString::fromLatin1(login), QString(), 0);
        }
        setReady();
    }
    int clinic = 0;
};

// The port is passed as text so that badPort can store the non-numeric value "porta".
void configure(const QTemporaryDir &dir, const QString &port)
{
    const QString ini = dir.filePath(QStringLiteral("vellumar.ini"));
    QSettings settings(ini, QSettings::IniFormat);
    settings.setValue(QStringLiteral("MainConnectionString"), QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("x.db")));
    settings.setValue(QStringLiteral("MessagingAddress"), QStringLiteral("127.0.0.1"));
    settings.setValue(QStringLiteral("MessagingPort"), port);
    settings.setValue(QStringLiteral("MessagesFolder"), dir.path());
    settings.sync();
    // start reads this process-wide reader, so each test must reload it from its own temporary
    // folder.
    ConfigReader::current().load(ini);
}

void logIn(const QString &workstation, const QString &login, int userId, int clinic)
{
    Session &s = Session::current();
    // Assigning a fresh Session clears every field left by the previous login. messagingAvailable
    // is then set true so badPort can see start turn it off.
    s = Session();
    s.messagingAvailable = true;
    s.workstationName = workstation;
    s.currentUserLogin = login;
    s.currentUserId = userId;
    s.currentClinicId = clinic;
}

} // namespace

void tst_WorkspaceMessaging::signalAndChat()
{
    QFETCH(QString, engine);
    VL_SCHEMA_FIXTURE(Clinic, fx, engine);
    QTemporaryDir dir;
    configure(dir, QStringLiteral("0"));
    // Both instances share one database and are told apart only by the Session that is current
    // when each one starts.
    WorkspaceMessaging first(fx.db()), second(fx.db());
    logIn(QStringLiteral("WS1"), QStringLiteral("ana"), 11, fx.clinic);
    // On failure, the message shows the reason start stored in networkStatusText.
    QVERIFY2(first.start(ConfigReader::current()), qPrintable(Session::current().networkStatusText));
    logIn(QStringLiteral("WS2"), QStringLiteral("joao"), 22, fx.clinic);
    QVERIFY2(second.start(ConfigReader::current()), qPrintable(Session::current().networkStatusText));

    QSignalSpy signalled(&second, &WorkspaceMessaging::newExamSignalled);
    QSignalSpy chats(&first, &WorkspaceMessaging::chatReceived);
    first.announceNewExam(QStringLiteral("26000001AP"));
    // Delivery is asynchronous, so QTRY_COMPARE keeps the event loop running until the spy sees
    // the signal.
    QTRY_COMPARE(signalled.size(), 1);

    WorkstationMessenger *m = second.messenger();
    const auto stations = m->recipients();
    // WS2 sees exactly one recipient, the WS1 login.
    QCOMPARE(stations.size(), 1);
    // The text holds a CRLF and " | ", and the stored entry must keep both unchanged, while the
    // tag ends with " | joao".
    m->sendTo(stations.first(), m->compose(WireMessage::Chat, QStringLiteral("Laudo do\r\nexame | pronto")));
    QTRY_COMPARE(chats.size(), 1);
    // User 11 is ana, so 11R.txt is the received-messages file of the receiving station.
    const QList<MessageEntry> received = MessageFile::load(dir.filePath(QStringLiteral("11R.txt")));
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().text, QStringLiteral("Laudo do\r\nexame | pronto"));
    QCOMPARE(received.first().colour, MessageEntry::Unread);
    QVERIFY(received.first().tag.endsWith(QStringLiteral(" | joao")));

    // Logged off: its entry no longer says where it listens.
    second.stop();
    // After stop, only WS1's entry still holds a Mensagem_Chave. WS2's key was cleared.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Sessao_Estacao WHERE Mensagem_Chave IS NOT NULL")).toInt(), 1);
    Session::current() = Session();
}

// A text the receiver must not take: its messages file and the sender's stay
// as they were, and nothing is signalled.
void tst_WorkspaceMessaging::refusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("refusal");
    // One row for each pair of engine and refusal kind, five kinds per engine.
    for (const QString &engine : TestDatabases::engines())
        for (const char *refusal : {"another clinic", "inactive entry", "forged entry id", "wrong login field", "oversize text"})
            QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(refusal))) << engine << QString::fromLatin1(refusal);
}

void tst_WorkspaceMessaging::refusals()
{
    QFETCH(QString, engine);
    QFETCH(QString, refusal);
    VL_SCHEMA_FIXTURE(Clinic, fx, engine);
    QTemporaryDir dir;
    configure(dir, QStringLiteral("0"));
    WorkspaceMessaging receiver(fx.db()), sender(fx.db());
    logIn(QStringLiteral("WS1"), QStringLiteral("ana"), 11, fx.clinic);
    QVERIFY(receiver.start(ConfigReader::current()));
    logIn(QStringLiteral("WS2"), QStringLiteral("joao"), 22, fx.clinic);
    QVERIFY(sender.start(ConfigReader::current()));
    const auto stations = sender.messenger()->recipients();
    QCOMPARE(stations.size(), 1);
    const MessagingSession::Station to = stations.first();

    // One message each way first, so that both files hold a line.
    QSignalSpy arrived(&receiver, &WorkspaceMessaging::chatReceived);
    // This first accepted chat writes a line to 11R.txt and 22E.txt, so the later byte comparisons
    // check real content and not two missing files.
    sender.messenger()->sendTo(to, sender.messenger()->compose(WireMessage::Chat, QStringLiteral("bom dia")));
    QTRY_COMPARE(arrived.size(), 1);
    QTRY_COMPARE(sender.lists()->entries(MessageLists::Sent).size(), 1);
    auto bytes = [&dir](const char *file) {
        QFile f(dir.filePath(QString::fromLatin1(file)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Snapshot of both files as they were before the refused message.
    const QByteArray received = bytes("11R.txt"), sent = bytes("22E.txt");
    QVERIFY(!received.isEmpty() && !sent.isEmpty());
    QSignalSpy signalled(&receiver, &WorkspaceMessaging::newExamSignalled);

    QSignalSpy done(sender.messenger(), &WorkstationMessenger::sent);
    WireMessage message = sender.messenger()->compose(WireMessage::Chat, QStringLiteral("texto recusado"));
    MessageLink raw;
    QSignalSpy rawDone(&raw, &MessageLink::completed);
    if (refusal == QLatin1String("another clinic")) {
        // Moves WS2's computer into a new clinic 'B', so sender and receiver no longer share a
        // clinic.
        fx.exec(QStringLiteral("INSERT INTO Clinica (Nome_Clinica) VALUES ('B')"));
        QVERIFY(fx.exec(QStringLiteral("UPDATE Computador SET ID_Clinica = ? WHERE Nome = 'WS2'"),
                        {fx.lastId(QStringLiteral("Clinica"), QStringLiteral("ID_Clinica"))}));
    } else if (refusal == QLatin1String("inactive entry")) {
        // Marks the sender's session entry inactive.
        QVERIFY(fx.exec(QStringLiteral("UPDATE Sessao_Estacao SET Ativo = 0 WHERE Estacao = 'WS2'")));
    } else if (refusal == QLatin1String("wrong login field")) {
        // Puts the receiver's login in the login field and relabels the chat as a new-exam
        // message.
        message.login = QStringLiteral("ana");
        message.type = WireMessage::NewExam;
    } else if (refusal == QLatin1String("oversize text")) {
        // One character past MaxTextBytes, so the text is over the limit by one byte.
        message.text = QString(MessageLink::MaxTextBytes + 1, QLatin1Char('x'));
    }
    if (refusal == QLatin1String("forged entry id")) {
        // The receiver's own entry id, signed with the sender's key.
        const QByteArray key = QByteArray::fromHex(
            fx.scalar(QStringLiteral("SELECT Mensagem_Chave FROM Sessao_Estacao WHERE Estacao = 'WS2'")).toString().toLatin1());
        const int receiverEntry = fx.scalar(QStringLiteral("SELECT ID_Sessao_Estacao FROM Sessao_Estacao WHERE Estacao = 'WS1'")).toInt();
        // A bare MessageLink claims the receiver's entry id but signs with the sender's key. The
        // receiver must reject the identity, not the frame.
        raw.setIdentity(receiverEntry, key);
        raw.send(to.address, to.port, MessageWire::encode(message));
        QTRY_COMPARE(rawDone.size(), 1);
        // The send must complete with a positive second argument before the test asserts that
        // nothing arrived.
        QVERIFY(rawDone.first().at(1).toInt() > 0);
    } else {
        sender.messenger()->sendTo(to, message);
        QTRY_COMPARE(done.size(), 1);
        // The frame itself is sound there, and the wrong fields are dropped
        // without a word, as a malformed text is.
        if (refusal != QLatin1String("wrong login field"))
            QVERIFY(done.first().at(2).toInt() > 0);
    }
    // A short wait gives any late delivery time to land before checking that nothing changed.
    // arrived stays at 1 from the first chat.
    QTest::qWait(50);
    QCOMPARE(arrived.size(), 1);
    QCOMPARE(signalled.size(), 0);
    QCOMPARE(bytes("11R.txt"), received);
    QCOMPARE(bytes("22E.txt"), sent);
    Session::current() = Session();
}

void tst_WorkspaceMessaging::badPort()
{
    VL_SCHEMA_FIXTURE(Clinic, fx, QStringLiteral("sqlite"));
    QTemporaryDir dir;
    // "porta" is not a port number, so start must fail before messaging comes up.
    configure(dir, QStringLiteral("porta"));
    logIn(QStringLiteral("WS1"), QStringLiteral("ana"), 11, fx.clinic);
    WorkspaceMessaging messaging(fx.db());
    QVERIFY(!messaging.start(ConfigReader::current()));
    QVERIFY(!Session::current().messagingAvailable);
    // The reason is compared word for word with the text shown to the user.
    QCOMPARE(Session::current().networkStatusText, QStringLiteral("O endereço ou a porta de mensagens configurados não são válidos."));
    Session::current() = Session();
}

// Runs under QCoreApplication with no GUI. The moc include is needed because the Q_OBJECT class is
// declared in this file.
QTEST_GUILESS_MAIN(tst_WorkspaceMessaging)
#include "tst_workspacemessaging.moc"
