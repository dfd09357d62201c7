#include "DemoRtf.h"

namespace DemoRtf {

namespace {

const char *const kHeader =
    "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fswiss MS Sans Serif;}{\\f1\\froman\\fcharset2 Symbol;}{\\f2\\fswiss Arial;}}\r\n"
    "{\\colortbl\\red0\\green0\\blue0;}\r\n"
    "\\deflang1046\\pard\\tx0\\tx720\\tx1440\\tx2160\\tx2880\\tx3600\\tx4320\\tx5040\\tx5760\\tx6480\\tx7200\\tx7920"
    "\\tx8640\\tx9360\\tx10080\\tx10800\\tx11520\\tx12240\\tx12960\\tx13680\\plain\\f2\\fs20";

// Windows-1252 bytes 0x80..0x9F; the rest of 0xA0..0xFF is Latin-1.
const char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

int cp1252Byte(char16_t u)
{
    if (u >= 0xA0 && u <= 0xFF)
        return u;
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == u && u != 0)
            return 0x80 + i;
    }
    return -1;
}

} // namespace

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == '\t') {
            out += QStringLiteral("\\tab ");
        } else if (u < 0x80) {
            out += c;
        } else if (const int b = cp1252Byte(u); b >= 0) {
            out += QStringLiteral("\\'%1").arg(b, 2, 16, QLatin1Char('0'));
        } else {
            // Signed 16-bit value, followed by a one-character fallback.
            out += QStringLiteral("\\u%1?").arg(qint16(u));
        }
    }
    return out;
}

QString empty()
{
    return QString::fromLatin1(kHeader) + QStringLiteral("\r\n\\par }\r\n");
}

QString document(const QStringList &paragraphs, bool bold)
{
    if (paragraphs.isEmpty())
        return empty();
    QString out = QString::fromLatin1(kHeader);
    if (bold)
        out += QStringLiteral("\\b");
    out += QLatin1Char(' ');
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            out += QStringLiteral("\r\n\\par ");
        out += escaped(paragraphs.at(i));
    }
    if (bold)
        out += QStringLiteral("\\b0");
    out += QStringLiteral("\r\n\\par }\r\n");
    return out;
}

} // namespace DemoRtf
