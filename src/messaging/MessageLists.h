#pragma once

#include "messaging/MessageFile.h"
#include "messaging/MessageWire.h"

#include <QList>
#include <QString>

#include <optional>

// A user's received and sent messages, newest first, each list kept in its
// file (folder + user id + "R.txt" / "E.txt") and rewritten after every
// change. A received entry stays red until read; a sent one until the
// recipient's read acknowledgement arrives.
class MessageLists
{
public:
    enum List { Received, Sent };

    MessageLists(const QString &folder, int userId);

    void load();
    const QList<MessageEntry> &entries(List list) const { return list == Received ? m_received : m_sent; }
    bool hasUnread() const;

    void addReceived(const WireMessage &message);
    // One entry per recipient that took the message.
    void addSent(const QString &sendTime, const QString &recipient, const QString &text);
    // The first sent entry the acknowledgement names (tag and text compared
    // without case) turns read; false when none does.
    bool applyAcknowledgement(const WireMessage &ack);

    // A received entry read (its acknowledgement to send: the time part and
    // the text) or back to unread.
    struct Acknowledgement {
        QString login;
        QString time;
        QString text;
    };
    std::optional<Acknowledgement> markRead(int index);
    void markUnread(int index);

    void remove(List list, int index);
    void clear(List list);

    // The person part of a tag, trimmed.
    static QString personOf(const QString &tag);
    static QString timeOf(const QString &tag);

    QString path(List list) const;
    QString lastError() const { return m_error; }

private:
    void save(List list);

    QString m_folder;
    int m_userId;
    QList<MessageEntry> m_received;
    QList<MessageEntry> m_sent;
    QString m_error;
};
