/*
 * Computes a four-character American Soundex code over the searches' text fold. It keeps the first
 * letter and appends digits for the later letters until four characters are filled, then pads with
 * '0'.
 */
#include "data/Soundex.h"

#include "data/SqlDialect.h"

namespace Soundex {

namespace {

QChar digitOf(QChar c)
{
    switch (c.unicode()) {
    case 'B': case 'F': case 'P': case 'V':
        return u'1';
    case 'C': case 'G': case 'J': case 'K': case 'Q': case 'S': case 'X': case 'Z':
        return u'2';
    case 'D': case 'T':
        return u'3';
    case 'L':
        return u'4';
    case 'M': case 'N':
        return u'5';
    case 'R':
        return u'6';
    case 'H': case 'W':
        return u'-';
    default:
        return u'0';
    }
}

} // namespace

QString code(const QString &name)
{
    // The same fold the search conditions use on both engines.
    const QString folded = SqlDialect::foldText(name).toUpper();
    QString out;
    QChar last;
    for (const QChar c : folded) {
        if (c < u'A' || c > u'Z')
            continue;
        const QChar digit = digitOf(c);
        if (out.isEmpty()) {
            out += c;
            last = digit;
            continue;
        }
        // H and W are skipped without touching last, so letters of one code on both sides of them
        // merge. Vowels and Y set last to '0', so the same code after them is written again: in
        // Souza, only Z adds a digit, giving S2 and then S200.
        if (digit == u'-')
            continue;
        if (digit != u'0' && digit != last)
            out += digit;
        last = digit;
        if (out.size() == 4)
            break;
    }
    if (out.isEmpty())
        return out;
    return out.leftJustified(4, u'0');
}

} // namespace Soundex
