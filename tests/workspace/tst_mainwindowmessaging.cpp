/*
 * Checks the main window's messaging end to end. One test starts a second WorkspaceMessaging layer
 * in this process under a temporarily swapped Session. A remote new-exam announcement must set the
 * list-update flag and turn Picture_Sinal red, and a locally saved exam must reach that layer. A
 * chat must then move the envelope counter through 1, 2 and 0, while the received file on disk and
 * the sender's Sent list turn read. The other test runs the admin tool as separate listen and send
 * processes against a copied ini naming a second workstation.
 */
#include "app/ConfigKeys.h"
#include "app/ConfigReader.h"
#include "app/demo/DemoClinic.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/startup/ServerSession.h"
#include "messaging/MessageFile.h"
#include "messaging/MessageLists.h"
#include "messaging/WorkstationMessenger.h"
#include "messaging/frmMensagem.h"
#include "workspace/MessageEnvelope.h"
#include "workspace/ProgramWindows.h"
#include "workspace/WorkspaceMessaging.h"
#include "workspace/frmPrincipal.h"
#include "WorkspaceFixture.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// Messages reaching the real main window: another workstation's layer in
// this process, then the real vellumar-admin in other processes on the
// demo clinic. A new exam saved here signals the others, their signal turns
// the list's light red, and the envelope goes from nothing (0) to new (1) to
// unread (2) and back as the user reads.
class tst_MainWindowMessaging : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Set by logInThroughWindows; cleanup ends the program after each test function.
    std::unique_ptr<ProgramWindows> m_windows;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        // Registered so these types can travel through queued signal connections and be recorded
        // by QSignalSpy.
        qRegisterMetaType<WireMessage>();
        qRegisterMetaType<MessagingSession::Station>();
    }
    void cleanup() { endProgram(m_windows); }

    // Runs betweenTwoWorkstations once per database engine row.
    void betweenTwoWorkstations_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void betweenTwoWorkstations();
    void withTheAdminTool();
};

namespace {

// The other workstation's login, as its program starts messaging; the main
// window's session is left as it was.
std::unique_ptr<WorkspaceMessaging> otherWorkstation(const QSqlDatabase &db, const QString &workstation, const QString &login,
                                                     int userId)
{
    // Saved first because Session::current() is shared by the whole process and is overwritten
    // below for the other layer.
    const Session mine = Session::current();
    // Logs the other user in on the server database under the other workstation's name before its
    // layer starts.
    ServerSession(db).login(workstation, login, QString(), 0);
    Session &s = Session::current();
    // Reset so nothing of the main window's user carries into the other layer; only the clinic is
    // copied, so both layers share it.
    s = Session();
    s.messagingAvailable = true;
    s.workstationName = workstation;
    s.currentUserLogin = login;
    s.currentUserId = userId;
    s.currentClinicId = mine.currentClinicId;
    auto messaging = std::make_unique<WorkspaceMessaging>(db);
    // start is called while the swapped values are current, and the main window's session is put
    // back only afterwards.
    const bool started = messaging->start(ConfigReader::current());
    Session::current() = mine;
    // A failed start returns nullptr, which the caller checks.
    return started ? std::move(messaging) : nullptr;
}

// Reads the "picture" property of the named QLabel; a missing label gives an empty string, so the
// comparison fails instead of dereferencing null.
QString pictureOf(QWidget *window, const char *name)
{
    auto *label = window->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->property("picture").toString() : QString();
}

// Clicks the envelope; while the messages window shows, `script` runs on it
// and then the window is left through "Sair".
void throughEnvelope(frmPrincipal *main, const std::function<void(frmMensagem *)> &script)
{
    // Clicking the envelope opens a modal frmMensagem, and the click does not return while it is
    // open. The script therefore runs from a timer that polls every 5 ms for the active modal
    // window.
    QTimer answerer;
    answerer.setInterval(5);
    QObject::connect(&answerer, &QTimer::timeout, &answerer, [&] {
        auto *window = qobject_cast<frmMensagem *>(QApplication::activeModalWidget());
        if (!window)
            return;
        // Stopped before the script runs, so it acts once for this window.
        answerer.stop();
        script(window);
        // Leaving through lblSair closes the modal window, and only then does the envelope click
        // below return.
        QTest::mouseClick(window->lblSair, Qt::LeftButton);
    });
    answerer.start();
    QTest::mouseClick(main->messageIcon(), Qt::LeftButton);
}

} // namespace

void tst_MainWindowMessaging::betweenTwoWorkstations()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(fixture.grant(QStringLiteral("CadastrarExames"), 2));
    const int patient = fixture.addPatient();
    QVERIFY(patient > 0);
    // Automatic numbering for type 1 continues from 000041 in the current year, so the exam saved
    // below gets a number without typing one.
    QVERIFY(fixture.exec(QStringLiteral("UPDATE Exame_Tipo SET Numeração_Automática = 1, Ano_Atual = ?, Último_Número = '000041', "
                                        "Zera_Numeração = 0 WHERE Código_Tipo = 1"),
                         {QString::number(QDate::currentDate().year())}));
    // The workstation row the other layer logs in from.
    QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Computador (Nome, ID_Clinica, Ativo) VALUES ('estacao-02', ?, 1)"),
                         {fixture.clinicId()}));
    fixture.setConfig(QStringLiteral("MessagingAddress"), QStringLiteral("127.0.0.1"));
    fixture.setConfig(QStringLiteral("MessagingPort"), QStringLiteral("0"));
    // Messages live under a per-run folder; the received file checked below is <userId>R.txt
    // inside it.
    const QString folder = fixture.folder() + QStringLiteral("mensagens/");
    QVERIFY(QDir().mkpath(folder));
    fixture.setConfig(QStringLiteral("MessagesFolder"), folder);
    ScriptedMessageService messages;
    frmPrincipal *main = logInThroughWindows(fixture, m_windows, QString::fromLatin1(WorkspaceFixture::Login),
                                             QString::fromLatin1(WorkspaceFixture::Password));
    QVERIFY(main);
    QVERIFY2(Session::current().messagingAvailable, qPrintable(Session::current().networkStatusText));
    MessageEnvelope *envelope = m_windows->envelope();
    QVERIFY(envelope);
    // Before any message, the envelope counter is 0 and the icon is ico_mensagem0.
    QCOMPARE(envelope->Imagem_Timer(), 0);
    QCOMPARE(pictureOf(main, "picMSG"), QStringLiteral("ico_mensagem0.bmp"));

    // Started after the main window has logged in, so the helper restores that window's session
    // when it returns.
    auto other = otherWorkstation(fixture.sharedDb(), QStringLiteral("estacao-02"), QStringLiteral("joao"), 9002);
    QVERIFY2(other, qPrintable(Session::current().networkStatusText));

    // The other workstation's new exam: the light turns red, the list is due.
    QCOMPARE(pictureOf(main, "Picture_Sinal"), QStringLiteral("Aviso_Verde.bmp"));
    QVERIFY(!main->isListUpdatePending());
    other->announceNewExam(QStringLiteral("26000009AP"));
    // QTRY waits, because the announcement arrives through the event loop.
    QTRY_VERIFY(main->isListUpdatePending());
    QCOMPARE(pictureOf(main, "Picture_Sinal"), QStringLiteral("Aviso_Vermelho.bmp"));

    // A new exam saved here reaches the other workstation.
    QSignalSpy signalled(other.get(), &WorkspaceMessaging::newExamSignalled);
    startNewExam(main, patient);
    QVERIFY(main->isEditing());
    chooseInPanel(main->panel(), QStringLiteral("Tipo_Exame"), QStringLiteral("Anatomopatológico"));
    chooseInPanel(main->panel(), QStringLiteral("ID_Cliente"), QStringLiteral("Clínica Santa Luzia"));
    // Here Novo saves the exam being edited; editing ends only if the save succeeded, and the
    // message texts explain a failure.
    QTest::mouseClick(main->findChild<QPushButton *>(QStringLiteral("Novo")), Qt::LeftButton);
    QVERIFY2(!main->isEditing(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame WHERE ID_Paciente = ?"), {patient}), 1);
    QTRY_COMPARE(signalled.size(), 1);

    // A chat: new (1); looked at but not read, unread (2); read, nothing (0)
    // and the sender's entry turns read.
    const auto stations = other->messenger()->recipients();
    QCOMPARE(stations.size(), 1);
    other->messenger()->sendTo(stations.first(), other->messenger()->compose(WireMessage::Chat, QStringLiteral("Lâmina 3 pronta")));
    QTRY_COMPARE(envelope->Imagem_Timer(), 1);
    // For user 7, this would be <folder>7R.txt.
    const QString received = folder + QString::number(fixture.userId()) + QStringLiteral("R.txt");
    QList<MessageEntry> lines = MessageFile::load(received);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().text, QStringLiteral("Lâmina 3 pronta"));
    QCOMPARE(lines.first().colour, MessageEntry::Unread);

    // Only opening the window, with the message listed but not clicked, moves the counter from 1
    // to 2 (unread).
    throughEnvelope(main, [](frmMensagem *window) { QCOMPARE(window->lstRecebidas->count(), 1); });
    QCOMPARE(envelope->Imagem_Timer(), 2);
    QCOMPARE(pictureOf(main, "picMSG"), QStringLiteral("ico_mensagem2.bmp"));

    // Waits until the sender's Sent list holds its entry, which the read acknowledgement must
    // later find.
    QTRY_COMPARE(other->lists()->entries(MessageLists::Sent).size(), 1);
    // Clicking the first received item marks it read.
    throughEnvelope(main, [](frmMensagem *window) {
        QListWidget *list = window->lstRecebidas;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    });
    QCOMPARE(envelope->Imagem_Timer(), 0);
    QCOMPARE(MessageFile::load(received).first().colour, MessageEntry::Read);
    // The read mark travels back, so the sender's entry turns Read as well.
    QTRY_COMPARE(other->lists()->entries(MessageLists::Sent).first().colour, MessageEntry::Read);
    QVERIFY(messages.shown().isEmpty());
    // Released while the database and the main window still exist.
    other.reset();
}

void tst_MainWindowMessaging::withTheAdminTool()
{
    StartupFixture fixture(QStringLiteral("sqlite"));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    DemoClinic::Folders folders;
    QVERIFY2(fixture.seedDemoClinic(&folders), qPrintable(fixture.error()));
    fixture.setConfig(QStringLiteral("MessagingAddress"), QStringLiteral("127.0.0.1"));
    fixture.setConfig(QStringLiteral("MessagingPort"), QStringLiteral("0"));
    QVERIFY(QDir().mkpath(fixture.folder() + QStringLiteral("mensagens/")));
    fixture.setConfig(QStringLiteral("MessagesFolder"), fixture.folder() + QStringLiteral("mensagens/"));
    // The demo's second workstation, as its own configuration names it.
    const QString second = fixture.folder() + QStringLiteral("estacao2.ini");
    QVERIFY(QFile::copy(fixture.iniFile(), second));
    {
        // Scoped so QSettings writes the file on destruction, before the tool reads it.
        QSettings ini(second, QSettings::IniFormat);
        ini.setValue(QStringLiteral("WorkstationName"), QStringLiteral("ESTACAO2"));
        ini.setValue(QStringLiteral("MessagesFolder"), fixture.folder() + QStringLiteral("mensagens2/"));
    }
    // The second workstation's messages folder must exist.
    QDir().mkpath(fixture.folder() + QStringLiteral("mensagens2/"));

    ScriptedMessageService messages;
    frmPrincipal *main = logInThroughWindows(fixture, m_windows, DemoClinic::physicianLogin(),
                                             QString::fromLatin1(StartupFixture::DemoPhysicianPassword));
    QVERIFY(main);
    QVERIFY2(Session::current().messagingAvailable, qPrintable(Session::current().networkStatusText));
    WorkspaceMessaging *messaging = m_windows->messaging();

    // The tool listens as the demo's master user on the second workstation.
    QProcess listener;
    // Output is gathered as it arrives, since the listener keeps running until it is killed.
    QString heard;
    connect(&listener, &QProcess::readyReadStandardOutput, this,
            [&] { heard += QString::fromUtf8(listener.readAllStandardOutput()); });
    // VELLUMAR_ADMIN names the tool's executable; it listens as admin for up to 60 seconds with
    // the copied configuration.
    listener.start(QStringLiteral(VELLUMAR_ADMIN), {QStringLiteral("messages"), QStringLiteral("listen"), QStringLiteral("--as"),
                                                    QStringLiteral("admin"), QStringLiteral("--seconds"), QStringLiteral("60"),
                                                    QStringLiteral("--config"), second});
    QVERIFY(listener.waitForStarted());
    // The tool's start-up line shows it has joined as admin on ESTACAO2; starting a process is
    // given up to 30 seconds.
    QTRY_VERIFY2_WITH_TIMEOUT(heard.contains(QStringLiteral("listening as admin on ESTACAO2")), qPrintable(heard), 30000);

    // From the window: a chat and the new-exam signal.
    QList<MessagingSession::Station> stations;
    // The assignment retries until the tool's station shows up among this layer's recipients.
    QTRY_VERIFY((stations = messaging->messenger()->recipients()).size() == 1);
    QCOMPARE(stations.first().workstation, QStringLiteral("ESTACAO2"));
    messaging->messenger()->sendTo(stations.first(), messaging->messenger()->compose(WireMessage::Chat, QStringLiteral("Bloco 7 já está no arquivo")));
    // The tool prints each message as login@workstation: text, and carla on estacao-01 is the demo
    // physician logged in here.
    QTRY_VERIFY2_WITH_TIMEOUT(heard.contains(QStringLiteral("carla@estacao-01: Bloco 7 já está no arquivo")), qPrintable(heard), 15000);
    // The tool shows the new-exam signal as the text "Novo Exame".
    messaging->announceNewExam(QStringLiteral("26000042AP"));
    QTRY_VERIFY2_WITH_TIMEOUT(heard.contains(QStringLiteral("carla@estacao-01: Novo Exame")), qPrintable(heard), 15000);
    // Killed rather than left to run its 60 seconds.
    listener.kill();
    listener.waitForFinished();

    // To the window: the tool sends from the second workstation.
    QProcess sender;
    // The text holds a "|", and the checks below expect it to arrive whole.
    sender.start(QStringLiteral(VELLUMAR_ADMIN), {QStringLiteral("messages"), QStringLiteral("send"), QStringLiteral("--station"),
                                                  QStringLiteral("estacao-01"), QStringLiteral("--as"), QStringLiteral("admin"),
                                                  QStringLiteral("--config"), second, QStringLiteral("Reunião às 14h | sala 2")});
    QVERIFY(sender.waitForStarted());
    // The window must keep answering while the tool waits for it.
    QVERIFY(QTest::qWaitFor([&] { return sender.state() == QProcess::NotRunning; }, 60000));
    QCOMPARE(sender.exitCode(), 0);
    QVERIFY(QString::fromUtf8(sender.readAllStandardOutput()).contains(QStringLiteral("sent to estacao-01 (carla)")));
    // The tool's message arrives as new (1) on the envelope.
    QTRY_COMPARE(m_windows->envelope()->Imagem_Timer(), 1);
    const QList<MessageEntry> received = messaging->lists()->entries(MessageLists::Received);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().text, QStringLiteral("Reunião às 14h | sala 2"));
    // The entry's tag ends with the sending login, here " | admin".
    QVERIFY(received.first().tag.endsWith(QStringLiteral(" | admin")));
    // No dialog was shown during the whole exchange.
    QVERIFY(messages.shown().isEmpty());
}

QTEST_MAIN(tst_MainWindowMessaging)
#include "tst_mainwindowmessaging.moc"
