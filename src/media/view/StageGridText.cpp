#include "media/view/StageGridText.h"

#include <QChar>

#include <iterator>
#include <utility>

namespace StageGridText {

namespace {

// "&" first when escaping, so it is last when unescaping: no other
// replacement makes an "&".
const std::pair<QChar, const char *> kEscapes[] = {
    {QLatin1Char('&'), "&amp;"}, {QLatin1Char('<'), "&lt;"}, {QLatin1Char('>'), "&gt;"},
    {QLatin1Char(','), "&#44;"}, {QLatin1Char('|'), "&#124;"},
};

} // namespace

QString escaped(const QString &field)
{
    QString out = field;
    for (const auto &[character, entity] : kEscapes)
        out.replace(character, QLatin1String(entity));
    return out;
}

QString unescaped(const QString &field)
{
    QString out = field;
    for (auto it = std::rbegin(kEscapes); it != std::rend(kEscapes); ++it)
        out.replace(QLatin1String(it->second), QString(it->first));
    return out;
}

} // namespace StageGridText
