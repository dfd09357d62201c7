/*
 * Keeps a user's received and sent message lists in memory and writes the changed list to its file
 * after every change. Entries are tagged "time | person"; personOf() and timeOf() split that tag
 * back, markRead() builds the read acknowledgement from it and applyAcknowledgement() matches one
 * against it. The last save's error, if any, stays in m_error.
 */
#include "messaging/MessageLists.h"

MessageLists::MessageLists(const QString &folder, int userId)
    : m_folder(folder)
    , m_userId(userId)
{
}

QString MessageLists::path(List list) const
{
    if (m_folder.isEmpty())
        return QString();
    // The folder is joined without a separator, so it must end with one: folder "C:/msg/" and user
    // 12 give "C:/msg/12R.txt" and "C:/msg/12E.txt". An empty folder gives an empty path, which
    // loads as empty lists and skips saving.
    return m_folder + QString::number(m_userId) + (list == Received ? QStringLiteral("R.txt") : QStringLiteral("E.txt"));
}

void MessageLists::load()
{
    m_received = MessageFile::load(path(Received));
    m_sent = MessageFile::load(path(Sent));
}

void MessageLists::save(List list)
{
    const QString file = path(list);
    // m_error keeps the failure text; a successful save, or a skipped one for want of a folder,
    // clears it.
    if (!file.isEmpty() && !MessageFile::save(file, entries(list), &m_error))
        return;
    m_error.clear();
}

bool MessageLists::hasUnread() const
{
    for (const MessageEntry &e : m_received)
        if (e.colour == MessageEntry::Unread)
            return true;
    return false;
}

void MessageLists::addReceived(const WireMessage &message)
{
    const QString tag = message.time + QStringLiteral(" | ") + message.login;
    // New entries go first, keeping the file newest first.
    m_received.prepend(MessageEntry{MessageWire::caption(tag), tag, MessageEntry::Unread, message.text});
    save(Received);
}

void MessageLists::addSent(const QString &sendTime, const QString &recipient, const QString &text)
{
    const QString tag = sendTime + QStringLiteral(" | ") + recipient;
    // A sent entry starts Unread and turns Read only when its acknowledgement arrives.
    m_sent.prepend(MessageEntry{MessageWire::caption(tag), tag, MessageEntry::Unread, text});
    save(Sent);
}

bool MessageLists::applyAcknowledgement(const WireMessage &ack)
{
    const QString tag = ack.time + QStringLiteral(" | ") + ack.login;
    for (MessageEntry &e : m_sent) {
        // The acknowledgement must carry the original send time and the recipient's login to
        // rebuild the sent tag. Tag and text are compared case-insensitively, and only the first
        // match is marked.
        if (e.tag.compare(tag, Qt::CaseInsensitive) == 0 && e.text.compare(ack.text, Qt::CaseInsensitive) == 0) {
            e.colour = MessageEntry::Read;
            save(Sent);
            return true;
        }
    }
    return false;
}

std::optional<MessageLists::Acknowledgement> MessageLists::markRead(int index)
{
    // An entry already Read returns nothing, so marking it again yields no second acknowledgement.
    if (index < 0 || index >= m_received.size() || m_received.at(index).colour == MessageEntry::Read)
        return std::nullopt;
    MessageEntry &e = m_received[index];
    e.colour = MessageEntry::Read;
    save(Received);
    // For the tag "10:30 | ana" this gives the person "ana" and the time "10:30".
    return Acknowledgement{personOf(e.tag), timeOf(e.tag), e.text};
}

void MessageLists::markUnread(int index)
{
    if (index < 0 || index >= m_received.size())
        return;
    // Saved even when the entry was already unread.
    m_received[index].colour = MessageEntry::Unread;
    save(Received);
}

void MessageLists::remove(List list, int index)
{
    QList<MessageEntry> &l = list == Received ? m_received : m_sent;
    if (index < 0 || index >= l.size())
        return;
    l.removeAt(index);
    save(list);
}

void MessageLists::clear(List list)
{
    (list == Received ? m_received : m_sent).clear();
    save(list);
}

QString MessageLists::personOf(const QString &tag)
{
    const qsizetype bar = tag.indexOf(QLatin1Char('|'));
    // Only the first '|' splits; a tag without one has no person.
    return bar < 0 ? QString() : tag.mid(bar + 1).trimmed();
}

QString MessageLists::timeOf(const QString &tag)
{
    const qsizetype bar = tag.indexOf(QLatin1Char('|'));
    // A tag without '|' is all time.
    return (bar < 0 ? tag : tag.left(bar)).trimmed();
}
