/*
 * Formats a list of codes as report text lines, with the layout chosen by a four-digit key built
 * from an arrangement and a content number. Each code gives one line ending in CRLF. With organs
 * on, an organ name appears only where it differs from the previous code's.
 */
#include "report/coding/CodeLines.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kTabs = QStringLiteral("\t\t");
} // namespace

QString CodeLines::layoutKey(int arrangement, int content)
{
    // Both numbers are zero-padded to two digits, so arrangement 2 and content 3 give "0203".
    return QStringLiteral("%1%2").arg(arrangement, 2, 10, QLatin1Char('0')).arg(content, 2, 10, QLatin1Char('0'));
}

QString CodeLines::build(const QString &key, const QList<Code> &codes, bool withOrgans)
{
    QString out;
    QString previousOrgan;
    for (const Code &c : codes) {
        QString organ;
        // An organ repeated on consecutive codes is shown only once; with withOrgans off no organ
        // is shown and previousOrgan stays empty.
        if (withOrgans && c.organ != previousOrgan)
            organ = c.organ;
        if (withOrgans)
            previousOrgan = c.organ;
        // An empty organ name counts as no organ, though it still becomes the organ compared
        // against the next code.
        const bool hasOrgan = !organ.isEmpty();
        QString line;
        // Keys 01xx put the organ inline with a comma, and keys 02xx and 03xx put it on its own
        // line; content 1 is the code, 2 the text, 3 both. For example, 0103 with two codes of
        // organ P gives "P, c1, t1" and then "c2, t2".
        if (key == QLatin1String("0101"))
            line = (hasOrgan ? organ + QStringLiteral(", ") : QString()) + c.code;
        else if (key == QLatin1String("0102"))
            line = (hasOrgan ? organ + QStringLiteral(", ") : QString()) + c.text;
        else if (key == QLatin1String("0103"))
            line = (hasOrgan ? organ + QStringLiteral(", ") : QString()) + c.code + QStringLiteral(", ") + c.text;
        else if (key == QLatin1String("0201") || key == QLatin1String("0301"))
            line = (hasOrgan ? organ + kCrLf : QString()) + c.code;
        else if (key == QLatin1String("0202") || key == QLatin1String("0302"))
            line = (hasOrgan ? organ + kCrLf : QString()) + c.text;
        else if (key == QLatin1String("0203"))
            line = (hasOrgan ? organ + kCrLf : QString()) + c.code + kTabs + c.text;
        else if (key == QLatin1String("0303"))
            line = (hasOrgan ? organ + QStringLiteral(" - ") + kCrLf : QString()) + c.code + kTabs + c.text;
        // An unknown key leaves the line empty, so each code still adds a bare CRLF; the last line
        // also ends in CRLF.
        out += line + kCrLf;
    }
    return out;
}
