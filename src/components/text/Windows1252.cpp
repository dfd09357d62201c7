/*
 * Converts between Windows-1252 bytes and text. Only bytes 0x80 to 0x9F go through the 32-entry
 * table; every other byte is its own code point. byteOf works the other way: ASCII and 0xA0 to
 * 0xFF map to themselves, and anything else is searched for in the table, giving -1 when absent.
 * encode stops at the first such character.
 */
#include "components/text/Windows1252.h"

namespace {
constexpr char16_t kHighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
}

namespace Windows1252 {

QChar decode(unsigned char b)
{
    return (b >= 0x80 && b <= 0x9F) ? QChar(kHighTable[b - 0x80]) : QChar(b);
}

QString decode(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        out += decode(static_cast<unsigned char>(c));
    return out;
}

int byteOf(QChar c)
{
    const char16_t u = c.unicode();
    // E.g. U+00E9 gives 0xE9 directly; only code points in the table can give 0x80 to 0x9F.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i) {
        if (kHighTable[i] == u)
            return 0x80 + i;
    }
    return -1;
}

bool encode(const QString &text, QByteArray *out)
{
    out->clear();
    out->reserve(text.size());
    for (const QChar c : text) {
        const int b = byteOf(c);
        if (b < 0)
            return false;
        out->append(char(b));
    }
    return true;
}

} // namespace Windows1252
