#include "media/view/StageGridText.h"

namespace StageGridText {

QString escaped(const QString &field)
{
    QString out = field;
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"))
        .replace(QLatin1Char(','), QStringLiteral("&#44;"))
        .replace(QLatin1Char('|'), QStringLiteral("&#124;"));
    return out;
}

QString unescaped(const QString &field)
{
    // "&amp;" last: no other replacement makes an "&".
    QString out = field;
    out.replace(QStringLiteral("&#44;"), QStringLiteral(","))
        .replace(QStringLiteral("&#124;"), QStringLiteral("|"))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return out;
}

} // namespace StageGridText
