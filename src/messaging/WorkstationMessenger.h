#pragma once

#include "messaging/MessageLink.h"
#include "messaging/MessageWire.h"
#include "messaging/MessagingSession.h"

#include <QObject>
#include <QQueue>
#include <QTimer>

#include <memory>

// This workstation's side of the messages between the clinic's logins: the
// listener recorded on its login entry, sends to one login or to all of them
// (one after the other, 100 ms apart; a broadcast asked for while another
// runs waits its turn, text and counter of its own), and arrivals whose wire
// fields name the very workstation and login that signed them.
class WorkstationMessenger : public QObject
{
    Q_OBJECT
public:
    WorkstationMessenger(const QSqlDatabase &db, int clinicId, QObject *parent = nullptr);
    ~WorkstationMessenger() override;

    // Listens on `address` and `port` (0 lets the system choose) and records
    // them on the identity's login entry. False with errorText().
    bool start(const QString &identity, const QString &login, const QHostAddress &address, quint16 port);
    void stop();
    bool isAvailable() const { return m_available; }
    QString errorText() const { return m_error; }
    QString identity() const { return m_identity; }
    QString login() const { return m_login; }
    quint16 port() const { return m_link.port(); }

    QList<MessagingSession::Station> recipients();

    // A message of `type` from this login, stamped now ("hh:mm:ss").
    WireMessage compose(int type, const QString &text) const;
    void sendTo(const MessagingSession::Station &to, const WireMessage &message);
    void broadcast(const WireMessage &message);
    bool isBroadcasting() const { return m_current.has_value(); }

    MessagingSession &session() { return m_session; }
    void setTimeoutMs(int milliseconds) { m_link.setTimeoutMs(milliseconds); }

Q_SIGNALS:
    // After each send: status 0 when the recipient took it.
    void sent(const MessagingSession::Station &to, const WireMessage &message, int status, const QString &statusText);
    void received(const WireMessage &message, const QString &address);
    void broadcastFinished();

private:
    struct Broadcast {
        WireMessage message;
        QList<MessagingSession::Station> stations;
        int next = 0;
    };
    void onCompleted(int sendId, int status, const QString &text);
    void onArrived(const QString &text, const QString &address, quint16 port, const MessagePeer &peer);
    void startNextBroadcast();
    void sendNextOfBroadcast();

    MessagingSession m_session;
    MessageLink m_link;
    QString m_identity;
    QString m_login;
    bool m_available = false;
    QString m_error;
    QHash<int, QPair<MessagingSession::Station, WireMessage>> m_pending;
    std::optional<Broadcast> m_current;
    QQueue<WireMessage> m_waiting;
    QTimer m_step;
};
