/*
 * Starts up to four WorkspaceMessaging layers in this process, one per login in kLogins. Each is
 * started under a freshly set Session::current(), which its start call reads. All the layers share
 * one database, a temporary ini file pointing them at loopback, and one messages folder. The
 * messages windows are built directly on a layer's messenger and lists, so a sender's and a
 * reader's window can be opened without any main window.
 */
#include "app/ConfigReader.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/startup/ServerSession.h"
#include "messaging/MessageLists.h"
#include "messaging/WorkstationMessenger.h"
#include "messaging/frmMensagem.h"
#include "workspace/WorkspaceMessaging.h"
#include "SchemaDatabase.h"
#include "TestDatabases.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

// Four logins' messaging in one process on loopback, through the messages
// window: alone there is no "Todos" and nothing goes out; a broadcast to
// three makes three sent entries, each turning read on its own reader's
// click; an acknowledgement of a text holding "|" is ignored; marking a read
// message unread sends nothing.
class tst_MessageLayers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Registration lets these types pass through queued connections and QSignalSpy.
        qRegisterMetaType<WireMessage>();
        qRegisterMetaType<MessagingSession::Station>();
    }
    void throughTheWindow_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void throughTheWindow();
};

namespace {

// Index i logs in on workstation WS<i+1> with user id 100+i, so ana is user 100 on WS1.
const char *const kLogins[] = {"ana", "joao", "rui", "lia"};

// Schema database seeded with one clinic, four active workstations and a server login for each.
class Clinic : public SchemaDatabase
{
public:
    explicit Clinic(const QString &engine)
        : SchemaDatabase(engine, QStringLiteral("message_layers_") + engine)
    {
        // If the schema failed, setReady is never reached and the fixture stays not ready.
        if (!schemaReady())
            return;
        exec(QStringLiteral("INSERT INTO Clinica (Nome_Clinica) VALUES ('A')"));
        // Kept so each started session can name this clinic.
        clinic = lastId(QStringLiteral("Clinica"), QStringLiteral("ID_Clinica"));
        ServerSession session(db());
        for (int i = 0; i < 4; ++i) {
            const QString ws = QStringLiteral("WS%1").arg(i + 1);
            exec(QStringLiteral("INSERT INTO Computador (Nome, ID_Clinica, Ativo) VALUES (?, ?, 1)"), {ws, clinic});
            session.login(ws, QString::fromLatin1(kLogins[i]), QString(), 0);
        }
        setReady();
    }
    int clinic = 0;
};

// Leaves Session::current() holding login i's values after it returns; the test resets it at the
// end.
std::unique_ptr<WorkspaceMessaging> startLogin(const QSqlDatabase &db, int i, int clinic)
{
    Session &s = Session::current();
    s = Session();
    s.messagingAvailable = true;
    s.workstationName = QStringLiteral("WS%1").arg(i + 1);
    s.currentUserLogin = QString::fromLatin1(kLogins[i]);
    // The id also names the files: ana, user 100, would write 100E.txt, which is checked to be
    // absent below.
    s.currentUserId = 100 + i;
    s.currentClinicId = clinic;
    auto m = std::make_unique<WorkspaceMessaging>(db);
    if (!m->start(ConfigReader::current()))
        return nullptr;
    return m;
}

// Clicks the centre of the first item's rectangle on the viewport, where the list receives mouse
// events.
void clickFirst(QListWidget *list)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
}

// Counts the Sent entries whose colour is Read; each comparison adds 0 or 1.
int readCount(const MessageLists *lists)
{
    int n = 0;
    for (const MessageEntry &e : lists->entries(MessageLists::Sent))
        n += e.colour == MessageEntry::Read;
    return n;
}

} // namespace

void tst_MessageLayers::throughTheWindow()
{
    QFETCH(QString, engine);
    VL_SCHEMA_FIXTURE(Clinic, fx, engine);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("vellumar.ini"));
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("MainConnectionString"), QStringLiteral("Provider=SQLite;Data Source=x.db"));
        settings.setValue(QStringLiteral("MessagingAddress"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("MessagingPort"), QStringLiteral("0"));
        settings.setValue(QStringLiteral("MessagesFolder"), dir.path());
    }
    // Loaded before any start call, which reads ConfigReader::current().
    ConfigReader::current().load(ini);
    ScriptedMessageService messages;

    // Alone: no recipient, no "Todos", nothing sent.
    auto ana = startLogin(fx.db(), 0, fx.clinic);
    QVERIFY(ana);
    {
        // Scoped so this window is destroyed before the next one on the same layer is built.
        frmMensagem window(ana->messenger(), ana->lists());
        QCOMPARE(window.comboDestino->count(), 0);
        window.txtMensagem->setPlainText(QStringLiteral("alguém aí?"));
        QTest::mouseClick(window.cmdEnviar, Qt::LeftButton);
        // With no recipient to choose, the window answers with this prompt and writes no 100E.txt.
        QCOMPARE(messages.lastText(), QStringLiteral("Selecione para quem deseja mandar esta mensagem e tente outra vez."));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("100E.txt"))));
    }

    std::unique_ptr<WorkspaceMessaging> others[3];
    for (int i = 0; i < 3; ++i) {
        others[i] = startLogin(fx.db(), i + 1, fx.clinic);
        QVERIFY(others[i]);
    }
    // A broadcast from the window: one sent entry per recipient.
    frmMensagem window(ana->messenger(), ana->lists());
    QCOMPARE(window.comboDestino->count(), 4);
    QCOMPARE(window.comboDestino->itemText(3), QStringLiteral("Todos"));
    window.comboDestino->setCurrentIndex(3);
    window.txtMensagem->setPlainText(QStringLiteral("Reunião às 14h"));
    QTest::mouseClick(window.cmdEnviar, Qt::LeftButton);
    QTRY_COMPARE(ana->lists()->entries(MessageLists::Sent).size(), 3);
    for (auto &other : others)
        QTRY_COMPARE(other->lists()->entries(MessageLists::Received).size(), 1);

    // Each reader's click turns only its own entry read.
    for (int i = 0; i < 2; ++i) {
        // A new window for each reader; clicking its only received message marks it read and
        // acknowledges it, so ana's read count rises by one each time.
        frmMensagem reader(others[i]->messenger(), others[i]->lists());
        clickFirst(reader.lstRecebidas);
        QTRY_COMPARE(readCount(ana->lists()), i + 1);
    }
    // The short wait lets any stray acknowledgement arrive before the count is checked again.
    QTest::qWait(100);
    // lia never clicked, so 2 of the 3 entries are read.
    QCOMPARE(readCount(ana->lists()), 2);

    // Marking it unread again sends nothing.
    {
        QSignalSpy sent(others[0]->messenger(), &WorkstationMessenger::sent);
        frmMensagem reader(others[0]->messenger(), others[0]->lists());
        // joao's message was read above, so this click toggles it back to unread.
        clickFirst(reader.lstRecebidas);
        QCOMPARE(others[0]->lists()->entries(MessageLists::Received).first().colour, MessageEntry::Unread);
        QTest::qWait(100);
        QCOMPARE(sent.size(), 0);
    }

    // A text holding "|" travels, but its acknowledgement is ignored.
    const auto toJoao = ana->messenger()->recipients().first();
    QCOMPARE(toJoao.login, QStringLiteral("joao"));
    ana->messenger()->sendTo(toJoao, ana->messenger()->compose(WireMessage::Chat, QStringLiteral("lâmina 3 | bloco B")));
    QTRY_COMPARE(others[0]->lists()->entries(MessageLists::Received).first().text, QStringLiteral("lâmina 3 | bloco B"));
    // The fourth Sent entry is this text.
    QTRY_COMPARE(ana->lists()->entries(MessageLists::Sent).size(), 4);
    {
        QSignalSpy sent(others[0]->messenger(), &WorkstationMessenger::sent);
        frmMensagem reader(others[0]->messenger(), others[0]->lists());
        // The read click still sends an acknowledgement, as the spy shows.
        clickFirst(reader.lstRecebidas);
        QTRY_COMPARE(sent.size(), 1);
    }
    QTest::qWait(100);
    // The newest Sent entry comes first and stays Unread, because the acknowledgement for the "|"
    // text is ignored.
    QCOMPARE(ana->lists()->entries(MessageLists::Sent).first().colour, MessageEntry::Unread);
    QCOMPARE(readCount(ana->lists()), 2);
    // Resets the shared session, so the last started login's values do not outlast the test.
    Session::current() = Session();
}

QTEST_MAIN(tst_MessageLayers)
#include "tst_messagelayers.moc"
