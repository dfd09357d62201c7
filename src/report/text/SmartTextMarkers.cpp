/*
 * Recognises and formats smart-text markers in plain report text, and cuts short snippets around
 * them. Every function here is stateless and works on 0-based indexes, except RetornarTexto, which
 * takes a 1-based start.
 */
#include "report/text/SmartTextMarkers.h"

namespace SmartTextMarkers {

namespace {

constexpr int ContextLength = 15;

QString withoutBreaks(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QChar::ParagraphSeparator);
    text.remove(QChar::LineSeparator);
    return text;
}

} // namespace

int numberAt(const QString &text, int index)
{
    // A numbered marker needs the "@" and three more characters inside the text, so an "@" in the
    // last three positions always counts as bare.
    if (index < 0 || index + NumberedLength > text.size() || text.at(index) != QLatin1Char('@'))
        return -1;
    int number = 0;
    for (int i = index + 1; i < index + NumberedLength; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        // Digits accumulate from left to right: "@042" goes 0, then 4, then 42.
        number = number * 10 + (c.unicode() - '0');
    }
    return number;
}

int lengthAt(const QString &text, int index)
{
    return numberAt(text, index) >= 0 ? NumberedLength : 1;
}

bool isMarker(const QString &text)
{
    return text.size() == NumberedLength && numberAt(text, 0) >= 0;
}

QString marker(int number)
{
    // The number is zero-padded to three digits, so 7 becomes "@007".
    return QStringLiteral("@%1").arg(number, 3, 10, QLatin1Char('0'));
}

QString textBefore(const QString &text, int index)
{
    if (index <= 0)
        return {};
    const int start = qMax(0, index - ContextLength);
    return withoutBreaks(QStringLiteral(" ...") + text.mid(start, index - start));
}

QString textAfter(const QString &text, int index, int markerLength)
{
    const int end = index + markerLength;
    if (end >= text.size())
        return {};
    return withoutBreaks(text.mid(end, ContextLength) + QStringLiteral(" ..."));
}

QString RetornarTexto(const QString &text, int start, int length)
{
    if (text.isEmpty() || length <= 0)
        return {};
    // A start of 0 and a start of 1 both map to index 0; a start of 5 maps to index 4.
    const int from = qMax(start, 1) - 1;
    if (from >= text.size())
        return {};
    return text.mid(from, length);
}

} // namespace SmartTextMarkers
