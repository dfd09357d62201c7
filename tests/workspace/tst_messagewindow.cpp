/*
 * Drives two messaging stations against one SQLite schema database through the real window and
 * envelope widgets. The Clinic fixture inserts a clinic and two active workstations, and logs a
 * user into each through ServerSession. start then fills the one process-wide Session::current()
 * and starts a WorkspaceMessaging from ConfigReader::current(). Because that session is shared,
 * each test resets it at its start and end, and after two starts it holds the second station's
 * values. Texts the code would show the user are checked through
 * ScriptedMessageService::lastText().
 */
#include "app/ConfigReader.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/startup/ServerSession.h"
#include "messaging/MessageLists.h"
#include "messaging/WorkstationMessenger.h"
#include "messaging/frmMensagem.h"
#include "workspace/MessageEnvelope.h"
#include "workspace/WorkspaceMessaging.h"
#include "SchemaDatabase.h"
#include "TestDatabases.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

// The messages window between two logins, offscreen through its widgets:
// a chat arrives and sets the envelope, a click reads it and turns the
// sender's sent entry read, a reply goes out from the window, an empty text
// is refused; with messaging off the envelope says why.
class tst_MessageWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Registered once before any test so that signals carrying these types can be recorded by
        // QSignalSpy and passed across queued connections.
        qRegisterMetaType<WireMessage>();
        qRegisterMetaType<MessagingSession::Station>();
    }
    void readAndReply();
    void envelopeWithoutMessaging();
};

namespace {

// Schema database holding one clinic with workstations WS1 and WS2, each with a login recorded by
// ServerSession; isReady() stays false when the schema could not be built.
class Clinic : public SchemaDatabase
{
public:
    Clinic()
        : SchemaDatabase(QStringLiteral("sqlite"), QStringLiteral("message_window"))
    {
        // Leaving before setReady() keeps the fixture not ready, so readAndReply stops at its
        // first check instead of running against an empty database.
        if (!schemaReady())
            return;
        exec(QStringLiteral("INSERT INTO Clinica (Nome_Clinica) VALUES ('A')"));
        clinic = lastId(QStringLiteral("Clinica"), QStringLiteral("ID_Clinica"));
        ServerSession session(db());
        // Station names and logins here must match the ones passed to start in readAndReply: WS1
        // is ana, WS2 is joao.
        for (const auto &[name, login] : {std::pair{"WS1", "ana"}, {"WS2", "joao"}}) {
            exec(QStringLiteral("INSERT INTO Computador (Nome, ID_Clinica, Ativo) VALUES (?, ?, 1)"), {QString::fromLatin1(name), clinic});
            session.login(QString::fromLatin1(name), QString::fromLatin1(login), QString(), 0);
        }
        setReady();
    }
    // Id of the inserted clinic; stays 0 if the schema was not ready.
    int clinic = 0;
};

// Resets the shared session, fills in one station's name, login, user id and clinic, marks
// messaging available and starts m; on failure the check prints the session's networkStatusText.
// Each call overwrites what the previous call put in Session::current().
void start(WorkspaceMessaging &m, const QString &ws, const QString &login, int user, int clinic)
{
    Session &s = Session::current();
    s = Session();
    s.messagingAvailable = true;
    s.workstationName = ws;
    s.currentUserLogin = login;
    s.currentUserId = user;
    s.currentClinicId = clinic;
    QVERIFY2(m.start(ConfigReader::current()), qPrintable(s.networkStatusText));
}

} // namespace

void tst_MessageWindow::readAndReply()
{
    Clinic fx;
    QVERIFY(fx.isReady());
    QTemporaryDir dir;
    // The settings are written in their own block so the QSettings object is destroyed, and its
    // values flushed to the file, before ConfigReader loads it.
    const QString ini = dir.filePath(QStringLiteral("vellumar.ini"));
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("MainConnectionString"), QStringLiteral("Provider=SQLite;Data Source=x.db"));
        settings.setValue(QStringLiteral("MessagingAddress"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("MessagingPort"), QStringLiteral("0"));
        settings.setValue(QStringLiteral("MessagesFolder"), dir.path());
    }
    ConfigReader::current().load(ini);
    // Both stations share the fixture's database; ana is started first, so Session::current()
    // holds joao's values afterwards.
    WorkspaceMessaging ana(fx.db()), joao(fx.db());
    start(ana, QStringLiteral("WS1"), QStringLiteral("ana"), 11, fx.clinic);
    start(joao, QStringLiteral("WS2"), QStringLiteral("joao"), 22, fx.clinic);
    ScriptedMessageService messages;
    QLabel icon;
    // The envelope watches ana's station and shows its state on icon; Imagem_Timer() is 0 while
    // nothing is waiting.
    MessageEnvelope envelope(&icon, &ana);
    QCOMPARE(envelope.Imagem_Timer(), 0);

    // joao writes to ana: her envelope shows a new message.
    QSignalSpy joaoLists(&joao, &WorkspaceMessaging::listsChanged);
    // The recipient list is expected to hold only the other logged-in station, ana, which is where
    // the chat goes.
    const auto toAna = joao.messenger()->recipients();
    QCOMPARE(toAna.size(), 1);
    joao.messenger()->sendTo(toAna.first(), joao.messenger()->compose(WireMessage::Chat, QStringLiteral("O laudo está pronto?")));
    // QTRY_ keeps the event loop running until the value matches or the wait times out, since the
    // chat arrives asynchronously.
    QTRY_COMPARE(envelope.Imagem_Timer(), 1);
    QTRY_COMPARE(joao.lists()->entries(MessageLists::Sent).size(), 1);

    frmMensagem window(ana.messenger(), ana.lists());
    window.show();
    QCOMPARE(window.lstRecebidas->count(), 1);
    QCOMPARE(window.comboDestino->count(), 2);
    QCOMPARE(window.comboDestino->itemText(0), QStringLiteral("joao"));
    QCOMPARE(window.comboDestino->itemText(1), QStringLiteral("Todos"));

    // Reading it tells joao, whose sent entry turns read.
    QListWidgetItem *item = window.lstRecebidas->item(0);
    // List items are not widgets, so the click goes to the viewport at the centre of the item's
    // rectangle.
    QTest::mouseClick(window.lstRecebidas->viewport(), Qt::LeftButton, {}, window.lstRecebidas->visualItemRect(item).center());
    // Ana's own entry turns read at once, while joao's sent entry only changes after the read
    // notice reaches his station, hence QTRY there.
    QCOMPARE(ana.lists()->entries(MessageLists::Received).first().colour, MessageEntry::Read);
    QTRY_COMPARE(joao.lists()->entries(MessageLists::Sent).first().colour, MessageEntry::Read);

    // An empty reply is refused; a typed one reaches joao.
    QTest::mouseClick(window.cmdEnviar, Qt::LeftButton);
    // With txtMensagem still empty, the send button only produces this message text.
    QCOMPARE(messages.lastText(), QStringLiteral("Digite a mensagem que deseja enviar e tente novamente."));
    // The spy is made after the refused send, so a count of 1 means the typed reply is the only
    // chat joao got.
    QSignalSpy joaoChats(&joao, &WorkspaceMessaging::chatReceived);
    window.txtMensagem->setPlainText(QStringLiteral("Sim, pode imprimir."));
    QTest::mouseClick(window.cmdEnviar, Qt::LeftButton);
    QTRY_COMPARE(joaoChats.size(), 1);
    QCOMPARE(joao.lists()->entries(MessageLists::Received).first().text, QStringLiteral("Sim, pode imprimir."));
    QTRY_COMPARE(ana.lists()->entries(MessageLists::Sent).size(), 1);
    // Reset so the stations' values do not reach the next test through the shared session.
    Session::current() = Session();
}

void tst_MessageWindow::envelopeWithoutMessaging()
{
    Session &s = Session::current();
    s = Session();
    s.messagingAvailable = false;
    // With a status text, the message is a fixed prefix followed by the code, a dash and that
    // text.
    s.networkStatusCode = 1;
    s.networkStatusText = QStringLiteral("A porta 47810 já está em uso.");
    ScriptedMessageService messages;
    QLabel icon;
    // No messaging object is given; the icon still has to be enabled so a click can explain why
    // messaging is off.
    MessageEnvelope envelope(&icon, nullptr);
    QVERIFY(icon.isEnabled());
    QTest::mouseClick(&icon, Qt::LeftButton);
    QCOMPARE(messages.lastText(),
             QStringLiteral("Ao habilitar o sistema de mensagens, ocorreu o seguinte erro:\n\n1 - A porta 47810 já está em uso."));
    // No address found: the code and the advice.
    s.networkStatusCode = 2;
    // With the text cleared, code 2 gives its own fixed explanation after the code instead of the
    // prefixed form.
    s.networkStatusText.clear();
    QTest::mouseClick(&icon, Qt::LeftButton);
    QCOMPARE(messages.lastText(),
             QStringLiteral("2 - O sistema de mensagens não está acessível, pois o IP do seu computador não foi identificado. Para tornar "
                            "o sistema de mensagens acessível, certifique-se que o protocolo TCP/IP esteja instalado."));
    // Leaves the shared session at its defaults for any later test.
    s = Session();
}

QTEST_MAIN(tst_MessageWindow)
#include "tst_messagewindow.moc"
