#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One entry of the received or the sent list, as its file keeps it.
struct MessageEntry
{
    static constexpr qint64 Unread = 255;        // red
    static constexpr qint64 Read = 12632064;     // teal (blue-green-red 0xC0C000)

    QString caption;
    QString tag;
    qint64 colour = Unread;
    QString text;

    bool operator==(const MessageEntry &other) const = default;
};

// A user's list of messages in its file: one line per entry, newest first,
// caption, tag, colour and text separated by "|#$", lines ending in CR LF,
// UTF-8. A text keeps its own "|#$" (only the first three separate) and its
// line breaks (stored as U+2028).
namespace MessageFile {

QByteArray toBytes(const QList<MessageEntry> &entries);
// A line that does not hold the four parts is skipped.
QList<MessageEntry> fromBytes(const QByteArray &bytes);

// A missing or unreadable file is an empty list.
QList<MessageEntry> load(const QString &path);
// Written whole through a temporary file; false with `error` set.
bool save(const QString &path, const QList<MessageEntry> &entries, QString *error = nullptr);

} // namespace MessageFile
