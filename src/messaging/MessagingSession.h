#pragma once

#include "messaging/MessageLink.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>

#include <functional>

// Where each login of the clinic listens for messages, kept on its login
// entry (Sessao_Estacao): the listener's address and port and the random
// key its messages are signed with, written at login and cleared at logout.
// It is also the receivers' directory: a sender is known only while its entry
// is active (a recent heartbeat), of a workstation of this clinic, and has a
// key.
class MessagingSession : public MessagePeers
{
public:
    struct Station {
        int entryId = 0;
        QString workstation;
        QString login;
        QHostAddress address;
        quint16 port = 0;
    };

    MessagingSession(const QSqlDatabase &db, int clinicId);

    // Records the listener on the identity's entry with a fresh key; the
    // entry's id and key for the link. False with lastErrorText().
    bool record(const QString &identity, const QHostAddress &address, quint16 port, int *entryId, QByteArray *key);
    bool clear(const QString &identity);
    // The other logins of the clinic that can be reached now, in entry order.
    QList<Station> recipients(const QString &ownIdentity);

    std::optional<MessagePeer> find(int entryId) const override;

    QString lastErrorText() const { return m_error; }
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

private:
    QString activeCondition() const;

    QSqlDatabase m_db;
    int m_clinicId;
    mutable QString m_error;
    std::function<QDateTime()> m_now;
};

Q_DECLARE_METATYPE(MessagingSession::Station)
