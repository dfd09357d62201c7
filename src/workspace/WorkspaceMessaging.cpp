/*
 * Owns the workstation messenger and the user's message lists for the main window, and turns what
 * the messenger reports into signals. start takes the address and port from the configuration,
 * falling back to the session's workstation address and DefaultPort. It starts the messenger, then
 * loads the lists and connects the messenger's signals. The lists exist only while a started
 * messenger does; stop, also run by the destructor, drops both. Failures go into the session's
 * messaging status instead of being returned as text.
 */
#include "workspace/WorkspaceMessaging.h"

#include "app/ConfigKeys.h"
#include "app/ConfigReader.h"
#include "app/Session.h"
#include "messaging/MessageLists.h"
#include "messaging/WorkstationMessenger.h"

#include <QDir>
#include <QStandardPaths>

WorkspaceMessaging::WorkspaceMessaging(const QSqlDatabase &db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
}

WorkspaceMessaging::~WorkspaceMessaging()
{
    stop();
}

bool WorkspaceMessaging::start(const ConfigReader &config)
{
    Session &session = Session::current();
    // Nothing starts when the session already has messaging turned off.
    if (!session.messagingAvailable)
        return false;
    const QString configured = config.value(ConfigKeys::MessagingAddress).trimmed();
    const QHostAddress address(configured.isEmpty() ? session.workstationAddress : configured);
    bool portOk = false;
    const QString portText = config.value(ConfigKeys::MessagingPort).trimmed();
    const int port = portText.isEmpty() ? DefaultPort : portText.toInt(&portOk);
    // An empty port uses DefaultPort. A non-numeric port or one outside 0 to 65535, such as
    // "70000", is refused, and so is an address that does not parse.
    if (address.isNull() || (!portText.isEmpty() && (!portOk || port < 0 || port > 65535))) {
        session.messagingAvailable = false;
        session.networkStatusCode = 1;
        session.networkStatusText = QStringLiteral("O endereço ou a porta de mensagens configurados não são válidos.");
        return false;
    }
    m_messenger = std::make_unique<WorkstationMessenger>(m_db, session.currentClinicId);
    if (!m_messenger->start(session.workstationName, session.currentUserLogin, address, quint16(port))) {
        session.messagingAvailable = false;
        session.networkStatusCode = 1;
        session.networkStatusText = m_messenger->errorText();
        // The messenger is dropped, so messenger() returns null after a failed start.
        m_messenger.reset();
        return false;
    }
    // Without a configured folder the files go to the user's data folder,
    // never to wherever the program was started from.
    QString folder = config.value(ConfigKeys::MessagesFolder);
    // Only a blank or whitespace-only setting falls back; the fallback folder is created when it
    // is missing.
    if (folder.trimmed().isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/mensagens/");
        QDir().mkpath(folder);
    }
    m_lists = std::make_unique<MessageLists>(folder, session.currentUserId);
    m_lists->load();
    // Connected only after the lists exist, because both handlers write into m_lists.
    connect(m_messenger.get(), &WorkstationMessenger::received, this, &WorkspaceMessaging::onReceived);
    connect(m_messenger.get(), &WorkstationMessenger::sent, this,
            [this](const MessagingSession::Station &to, const WireMessage &message, int status, const QString &text) {
                // Only chats go into the sent list; a nonzero status reports the failure and
                // records nothing.
                if (message.type != WireMessage::Chat)
                    return;
                if (status != 0) {
                    Q_EMIT sendFailed(text, status);
                    return;
                }
                m_lists->addSent(message.time, to.login, message.text);
                Q_EMIT listsChanged();
            });
    return true;
}

void WorkspaceMessaging::stop()
{
    // The messenger is stopped before it is destroyed, and the lists go with it.
    if (m_messenger)
        m_messenger->stop();
    m_messenger.reset();
    m_lists.reset();
}

void WorkspaceMessaging::announceNewExam(const QString &number)
{
    // The exam number is not sent: the other stations only learn that a new exam exists. Nothing
    // is sent while there is no available messenger.
    Q_UNUSED(number)
    if (m_messenger && m_messenger->isAvailable())
        m_messenger->broadcast(m_messenger->compose(WireMessage::NewExam, QStringLiteral("Novo Exame")));
}

void WorkspaceMessaging::onReceived(const WireMessage &message, const QString &address)
{
    Q_UNUSED(address)
    if (message.type == WireMessage::NewExam) {
        Q_EMIT newExamSignalled();
    } else if (message.type == WireMessage::Chat) {
        m_lists->addReceived(message);
        Q_EMIT chatReceived();
        Q_EMIT listsChanged();
    } else if (message.type == WireMessage::ReadAck && m_lists->applyAcknowledgement(message)) {
        Q_EMIT listsChanged();
    }
}
