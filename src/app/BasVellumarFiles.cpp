/*
 * File and folder helpers that first map drive-letter and share-root paths onto this machine's
 * file system through localPathFor, then work on the result with QFileInfo, QFile and
 * QStorageInfo. A share root with no matching mounted volume maps to an empty string, which
 * PathExists reads as missing and FreeDiskSpace as -1. Delete and copy report failures through
 * Messages and return false. In both, a source file that does not exist counts as success.
 */
#include "app/BasVellumar.h"
#include "app/MessageService.h"
#include "app/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

namespace BasVellumar {

namespace {

// A drive ("C:", "C:\") stands for the root of this machine's file system; a
// share root ("\\server\share\") for the mount point of that share.
QString localPathFor(const QString &path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]?$"));
    // Example: "C:" and "d:\" match drive; "\\srv\docs\" and "//srv/docs" match share, capturing
    // srv and docs.
    static const QRegularExpression share(QStringLiteral("^(?:\\\\\\\\|//)([^\\\\/]+)[\\\\/]([^\\\\/]+)[\\\\/]?$"));
    if (drive.match(path).hasMatch())
        return QDir::rootPath();
    const auto m = share.match(path);
    if (m.hasMatch()) {
        // The share is compared as //server/share, case-insensitively, against each mounted
        // volume's device text.
        const QString device = QStringLiteral("//%1/%2").arg(m.captured(1), m.captured(2));
        for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
            if (QString::fromLocal8Bit(volume.device()).compare(device, Qt::CaseInsensitive) == 0)
                return volume.rootPath();
        return QString();
    }
    return path;
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

} // namespace

bool PathExists(const QString &path)
{
    // A lone backslash is refused before it reaches the mapping.
    if (path.isEmpty() || path == QStringLiteral("\\") )
        return false;
    QString local = localPathFor(path);
    if (local.isEmpty())
        return false;
    // Trailing separators are dropped but a lone root "/" is kept, e.g. "/data//" becomes "/data".
    while (local.size() > 1 && isSeparator(local.back()))
        local.chop(1);
    return QFileInfo::exists(local);
}

bool DeleteFileReporting(const QString &path)
{
    QFile file(path);
    // A missing file counts as already deleted.
    if (!file.exists())
        return true;
    if (!file.remove()) {
        Messages::error(Messages::failedWhile(QStringLiteral("remover o arquivo '") + path + QStringLiteral("'")),
                        file.error(), file.errorString());
        return false;
    }
    return true;
}

bool CopyFileReporting(const QString &source, const QString &target)
{
    QFile file(source);
    if (!file.exists())
        return true;
    // Like the platform's copy, an existing target is replaced.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        Messages::error(Messages::failedWhile(QStringLiteral("copiar o arquivo '") + source + QStringLiteral("', para '") + target
                            + QStringLiteral("'")),
                        QFileDevice::RemoveError, QStringLiteral("Não foi possível substituir o arquivo de destino."));
        return false;
    }
    if (!file.copy(target)) {
        Messages::error(Messages::failedWhile(QStringLiteral("copiar o arquivo '") + source + QStringLiteral("', para '") + target
                            + QStringLiteral("'")),
                        file.error(), file.errorString());
        return false;
    }
    return true;
}

qint64 FreeDiskSpace(const QString &path)
{
    QString local = localPathFor(path);
    if (local.isEmpty())
        return -1;
    // The volume of the nearest folder that exists, as the drive of a path.
    QFileInfo info(local);
    // Walks up one folder at a time; at the root absolutePath equals the path itself, so a root
    // that does not exist ends with -1 instead of looping forever.
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            return -1;
        info = QFileInfo(parent);
    }
    const QStorageInfo volume(info.absoluteFilePath());
    // An unmounted or not-ready volume gives -1, the same as an unmappable path.
    if (!volume.isValid() || !volume.isReady())
        return -1;
    return volume.bytesAvailable();
}

QString FileBaseName(const QString &path)
{
    int sep = -1;
    // Either kind of separator counts, so "C:\img\a.b.jpg" and "/img/a.b.jpg" both give "a.b",
    // cutting at the last dot only.
    for (int i = path.size() - 1; i >= 0; --i)
        if (isSeparator(path.at(i))) {
            sep = i;
            break;
        }
    // Only a path with no separator is trimmed; a name with no dot comes back whole.
    const QString name = sep >= 0 ? path.mid(sep + 1) : path.trimmed();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.left(dot) : name;
}

bool IsValidPlainName(const QString &text, const QString &removable)
{
    QString rest = text;
    // removable is a '|'-separated list of substrings taken out before checking, e.g. text "a.b"
    // with removable "." checks "ab" and passes.
    if (!removable.isEmpty())
        for (const QString &item : removable.split(QLatin1Char('|')))
            if (!item.isEmpty())
                rest.remove(item);
    // Text that is empty, or becomes empty after removal, is refused.
    if (rest.isEmpty())
        return false;
    static const QString refused = QStringLiteral("/ \\;:<>'+=|,.");
    for (const QChar c : rest)
        if (refused.contains(c))
            return false;
    return true;
}

QString ProgramFilesFolder()
{
    QString folder = Session::current().programFilesFolder;
    // An empty folder stays empty instead of becoming "/".
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace BasVellumar
