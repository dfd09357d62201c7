/*
 * Ties a MessageLink listener to the login entry that MessagingSession keeps: start listens and
 * publishes the link's address, port and key, and stop undoes it. Each send id is kept in
 * m_pending until the link reports completion, when sent is emitted. Broadcasts run one at a time.
 * The completion for the current station starts the 100 ms single-shot timer that sends to the
 * next station, and a finished broadcast gives way to the next queued message.
 */
#include "messaging/WorkstationMessenger.h"

#include <QTime>

WorkstationMessenger::WorkstationMessenger(const QSqlDatabase &db, int clinicId, QObject *parent)
    : QObject(parent)
    , m_session(db, clinicId)
{
    // The session is the link's peer directory, looked up through find.
    m_link.setPeers(&m_session);
    m_step.setSingleShot(true);
    m_step.setInterval(100);
    connect(&m_step, &QTimer::timeout, this, &WorkstationMessenger::sendNextOfBroadcast);
    connect(&m_link, &MessageLink::completed, this, &WorkstationMessenger::onCompleted);
    connect(&m_link, &MessageLink::arrived, this, &WorkstationMessenger::onArrived);
}

WorkstationMessenger::~WorkstationMessenger()
{
    stop();
}

bool WorkstationMessenger::start(const QString &identity, const QString &login, const QHostAddress &address, quint16 port)
{
    // Stopping first withdraws any earlier registration, so start can be called again.
    stop();
    m_identity = identity;
    m_login = login;
    if (!m_link.listen(address, port)) {
        m_error = m_link.errorText();
        return false;
    }
    int entry = 0;
    QByteArray key;
    // The link's own address and port are recorded, so a requested port of 0 is published as the
    // one the system chose.
    if (!m_session.record(identity, m_link.address(), m_link.port(), &entry, &key)) {
        m_error = m_session.lastErrorText();
        // Closing here keeps a listener from running without a published entry.
        m_link.close();
        return false;
    }
    m_link.setIdentity(entry, key);
    m_available = true;
    m_error.clear();
    return true;
}

void WorkstationMessenger::stop()
{
    if (!m_available)
        return;
    m_available = false;
    m_step.stop();
    m_current.reset();
    m_waiting.clear();
    m_link.close();
    m_session.clear(m_identity);
}

QList<MessagingSession::Station> WorkstationMessenger::recipients()
{
    return m_available ? m_session.recipients(m_identity) : QList<MessagingSession::Station>{};
}

WireMessage WorkstationMessenger::compose(int type, const QString &text) const
{
    return WireMessage{type, m_identity, m_login, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), text};
}

void WorkstationMessenger::sendTo(const MessagingSession::Station &to, const WireMessage &message)
{
    const int id = m_link.send(to.address, to.port, MessageWire::encode(message));
    m_pending.insert(id, {to, message});
}

void WorkstationMessenger::broadcast(const WireMessage &message)
{
    m_waiting.enqueue(message);
    if (!m_current)
        startNextBroadcast();
}

void WorkstationMessenger::startNextBroadcast()
{
    while (!m_current && !m_waiting.isEmpty()) {
        // Recipients are read when each broadcast starts. A message with nobody to reach is
        // dropped, and the next one is tried.
        Broadcast b{m_waiting.dequeue(), recipients(), 0};
        if (b.stations.isEmpty())
            continue;
        m_current = b;
        sendNextOfBroadcast();
    }
    // broadcastFinished fires only once the queue is empty and no broadcast runs.
    if (!m_current)
        Q_EMIT broadcastFinished();
}

void WorkstationMessenger::sendNextOfBroadcast()
{
    if (!m_current)
        return;
    if (m_current->next >= m_current->stations.size()) {
        m_current.reset();
        startNextBroadcast();
        return;
    }
    sendTo(m_current->stations.at(m_current->next), m_current->message);
}

void WorkstationMessenger::onCompleted(int sendId, int status, const QString &text)
{
    const auto it = m_pending.find(sendId);
    if (it == m_pending.end())
        return;
    const auto [to, message] = it.value();
    m_pending.erase(it);
    Q_EMIT sent(to, message, status, text);
    // Only the completion for the current station advances the broadcast, whatever its status, so
    // a failed send does not stall it.
    if (m_current && m_current->next < m_current->stations.size()
        && m_current->stations.at(m_current->next).entryId == to.entryId) {
        ++m_current->next;
        m_step.start();
    }
}

void WorkstationMessenger::onArrived(const QString &text, const QString &address, quint16 port, const MessagePeer &peer)
{
    Q_UNUSED(port)
    const std::optional<WireMessage> message = MessageWire::decode(text);
    // The fields must name the very login that signed the text.
    if (!message || message->workstation != peer.workstation || message->login != peer.login)
        return;
    Q_EMIT received(*message, address);
}
