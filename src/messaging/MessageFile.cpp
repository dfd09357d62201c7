/*
 * Converts message lists to and from the one-line-per-entry text of a user's message file, and
 * reads or writes that file. Caption and tag lose their line breaks, while the text's line breaks
 * become U+2028 on writing and come back as CR LF on reading.
 */
#include "messaging/MessageFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace {

const QString kSeparator = QStringLiteral("|#$");
const QChar kLineBreak(0x2028);

QString storedText(QString text)
{
    // CR LF is replaced first, so it becomes one U+2028 rather than two; a lone CR or LF also
    // becomes one, and on reading every one comes back as CR LF.
    text.replace(QStringLiteral("\r\n"), QString(kLineBreak));
    text.replace(QLatin1Char('\r'), kLineBreak);
    text.replace(QLatin1Char('\n'), kLineBreak);
    return text;
}

QString oneLine(QString text)
{
    // Caption and tag cannot span lines, so their breaks become spaces and are not restored.
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

namespace MessageFile {

QByteArray toBytes(const QList<MessageEntry> &entries)
{
    QString out;
    for (const MessageEntry &e : entries)
        out += oneLine(e.caption) + kSeparator + oneLine(e.tag) + kSeparator + QString::number(e.colour) + kSeparator
            + storedText(e.text) + QStringLiteral("\r\n");
    return out.toUtf8();
}

QList<MessageEntry> fromBytes(const QByteArray &bytes)
{
    QList<MessageEntry> entries;
    const QString text = QString::fromUtf8(bytes);
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        QStringList parts;
        qsizetype from = 0;
        // Only the first three separators split the line; for "c|#$t|#$255|#$a|#$b" the text is
        // "a|#$b".
        for (int i = 0; i < 3; ++i) {
            const qsizetype at = line.indexOf(kSeparator, from);
            if (at < 0)
                break;
            parts << line.mid(from, at - from);
            from = at + kSeparator.size();
        }
        if (parts.size() != 3)
            continue;
        bool ok = false;
        MessageEntry e;
        e.caption = parts.at(0);
        e.tag = parts.at(1);
        e.colour = parts.at(2).toLongLong(&ok);
        // A colour that is not an integer drops the whole line.
        if (!ok)
            continue;
        e.text = line.mid(from);
        e.text.replace(kLineBreak, QStringLiteral("\r\n"));
        entries << e;
    }
    return entries;
}

QList<MessageEntry> load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return fromBytes(file.readAll());
}

bool save(const QString &path, const QList<MessageEntry> &entries, QString *error)
{
    QSaveFile file(path);
    const QByteArray bytes = toBytes(entries);
    // QSaveFile replaces the file only on commit(), so a failed open, a short write or a failed
    // commit leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace MessageFile
