/*
 * Reports the compiled-in version as text, either whole or one part at a time, and decides whether
 * a server's dotted version calls for an update.
 */
#include "app/Version.h"

#include <QStringList>

namespace Version {

QString versionString()
{
    return QStringLiteral("%1.%2.%3").arg(Major).arg(Minor).arg(Revision);
}

QString GetVersão(const QString &kind)
{
    const QString k = kind.toUpper();
    if (k == QStringLiteral("MAIOR"))
        return QString::number(Major);
    if (k == QStringLiteral("MENOR"))
        return QString::number(Minor);
    if (k == QStringLiteral("REVISÃO"))
        return QString::number(Revision);
    if (k == QStringLiteral("COMPLETO"))
        return versionString();
    return QString();
}

// Parts are compared from the left and the first one that differs decides. "5.0.14" against
// "5.0.2" gives false because 2 < 14, while "5.0" against "5.0.0" gives true on the part count
// alone. A part that is not a number reads as 0.
bool isUpdateDue(const QString &local, const QString &server)
{
    const QStringList l = local.split(QLatin1Char('.'));
    const QStringList s = server.split(QLatin1Char('.'));
    if (l.size() != s.size())
        return true;
    for (int i = 0; i < l.size(); ++i) {
        const qint64 a = l.at(i).trimmed().toLongLong();
        const qint64 b = s.at(i).trimmed().toLongLong();
        if (a != b)
            return b > a;
    }
    return false;
}

} // namespace Version
