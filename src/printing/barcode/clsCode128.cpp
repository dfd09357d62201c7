/*
 * Encodes text as Code 128 symbol values and draws them as bars. The constructor builds a 107-row
 * table holding each value's meaning in sets A, B and C and its element widths. encode() walks the
 * text choosing a set, looks each piece up in that table, and adds the start, check and stop
 * values. Code128_Str() turns the values into width digits, which Code128_GetWidth() sums and
 * Code128_Print() paints column by column. Code128_Image() combines the width and the drawing in a
 * fresh picture.
 */
#include "printing/barcode/clsCode128.h"

#include <cstring>

namespace {

// Element widths of symbols 0 to 106 in modules, bar first (ISO/IEC 15417).
const char *const kWidths[107] = {
    "2 1 2 2 2 2", "2 2 2 1 2 2", "2 2 2 2 2 1", "1 2 1 2 2 3", "1 2 1 3 2 2", "1 3 1 2 2 2", "1 2 2 2 1 3", "1 2 2 3 1 2",
    "1 3 2 2 1 2", "2 2 1 2 1 3", "2 2 1 3 1 2", "2 3 1 2 1 2", "1 1 2 2 3 2", "1 2 2 1 3 2", "1 2 2 2 3 1", "1 1 3 2 2 2",
    "1 2 3 1 2 2", "1 2 3 2 2 1", "2 2 3 2 1 1", "2 2 1 1 3 2", "2 2 1 2 3 1", "2 1 3 2 1 2", "2 2 3 1 1 2", "3 1 2 1 3 1",
    "3 1 1 2 2 2", "3 2 1 1 2 2", "3 2 1 2 2 1", "3 1 2 2 1 2", "3 2 2 1 1 2", "3 2 2 2 1 1", "2 1 2 1 2 3", "2 1 2 3 2 1",
    "2 3 2 1 2 1", "1 1 1 3 2 3", "1 3 1 1 2 3", "1 3 1 3 2 1", "1 1 2 3 1 3", "1 3 2 1 1 3", "1 3 2 3 1 1", "2 1 1 3 1 3",
    "2 3 1 1 1 3", "2 3 1 3 1 1", "1 1 2 1 3 3", "1 1 2 3 3 1", "1 3 2 1 3 1", "1 1 3 1 2 3", "1 1 3 3 2 1", "1 3 3 1 2 1",
    "3 1 3 1 2 1", "2 1 1 3 3 1", "2 3 1 1 3 1", "2 1 3 1 1 3", "2 1 3 3 1 1", "2 1 3 1 3 1", "3 1 1 1 2 3", "3 1 1 3 2 1",
    "3 3 1 1 2 1", "3 1 2 1 1 3", "3 1 2 3 1 1", "3 3 2 1 1 1", "3 1 4 1 1 1", "2 2 1 4 1 1", "4 3 1 1 1 1", "1 1 1 2 2 4",
    "1 1 1 4 2 2", "1 2 1 1 2 4", "1 2 1 4 2 1", "1 4 1 1 2 2", "1 4 1 2 2 1", "1 1 2 2 1 4", "1 1 2 4 1 2", "1 2 2 1 1 4",
    "1 2 2 4 1 1", "1 4 2 1 1 2", "1 4 2 2 1 1", "2 4 1 2 1 1", "2 2 1 1 1 4", "4 1 3 1 1 1", "2 4 1 1 1 2", "1 3 4 1 1 1",
    "1 1 1 2 4 2", "1 2 1 1 4 2", "1 2 1 2 4 1", "1 1 4 2 1 2", "1 2 4 1 1 2", "1 2 4 2 1 1", "4 1 1 2 1 2", "4 2 1 1 1 2",
    "4 2 1 2 1 1", "2 1 2 1 4 1", "2 1 4 1 2 1", "4 1 2 1 2 1", "1 1 1 1 4 3", "1 1 1 3 4 1", "1 3 1 1 4 1", "1 1 4 1 1 3",
    "1 1 4 3 1 1", "4 1 1 1 1 3", "4 1 1 3 1 1", "1 1 3 1 4 1", "1 1 4 1 3 1", "3 1 1 1 4 1", "4 1 1 1 3 1", "2 1 1 4 1 2",
    "2 1 1 2 1 4", "2 1 1 2 3 2", "2 3 3 1 1 1 2",
};

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// True only when the view holds at least count characters and the first count of them are all
// ASCII digits. Calls with 2 and 4 decide when set C is used.
bool startsWithDigits(QStringView text, int count)
{
    if (text.size() < count)
        return false;
    for (int i = 0; i < count; ++i)
        if (!isDigit(text.at(i)))
            return false;
    return true;
}

} // namespace

clsCode128::clsCode128()
{
    // Values 0–63 mean the same printable characters, space upward, in sets A and B. Values 64–95
    // mean control characters 0–31 in A and characters 96–127 in B. Values 0–99 mean the digit
    // pairs "00" to "99" in set C.
    for (int v = 0; v < 107; ++v) {
        Row &row = m_rows[v];
        row.widths = QString::fromLatin1(kWidths[v]).remove(QLatin1Char(' '));
        if (v < 64) {
            row.text[A] = row.text[B] = QString(QChar(32 + v));
        } else if (v < 96) {
            row.text[A] = QString(QChar(v - 64));
            row.text[B] = QString(QChar(32 + v));
        }
        if (v < 100)
            row.text[C] = QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    }
    // Sets the A and B meanings of the control values. A null c leaves set C's digit pair, so
    // values 96 to 99 still read as "96" to "99" in set C.
    auto special = [this](int v, const char *a, const char *b, const char *c) {
        m_rows[v].text[A] = QString::fromLatin1(a);
        m_rows[v].text[B] = QString::fromLatin1(b);
        if (c)
            m_rows[v].text[C] = QString::fromLatin1(c);
    };
    special(96, "FNC 3", "FNC 3", nullptr);
    special(97, "FNC 2", "FNC 2", nullptr);
    special(98, "SHIFT", "SHIFT", nullptr);
    special(99, "CODE C", "CODE C", nullptr);
    special(100, "CODE B", "FNC 4", "CODE B");
    special(101, "FNC 4", "CODE A", "CODE A");
    special(102, "FNC 1", "FNC 1", "FNC 1");
    special(103, "Start A", "Start A", "Start A");
    special(104, "Start B", "Start B", "Start B");
    special(105, "Start C", "Start C", "Start C");
    special(106, "Stop", "Stop", "Stop");
}

void clsCode128::setColors(const QColor &foreground, const QColor &background)
{
    m_foreground = foreground;
    m_background = background;
}

QString clsCode128::elementsOf(int value) const
{
    // An out-of-range value gives an empty string instead of indexing past the table.
    return value >= 0 && value < 107 ? m_rows[value].widths : QString();
}

int clsCode128::find(Set set, const QString &piece) const
{
    // A linear search that returns the lowest value whose text in that set matches. Switch codes
    // such as "CODE B" are matched as whole strings, so they are found the same way as data.
    for (int v = 0; v < 107; ++v)
        if (m_rows[v].text[set] == piece)
            return v;
    return -1;
}

qsizetype clsCode128::firstUnencodable(const QString &text)
{
    // Sets A and B together hold the characters 0 to 127; set C only pairs of digits.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i).unicode() > 127)
            return i;
    return -1;
}

bool clsCode128::encode(const QString &text, QList<int> *values) const
{
    values->clear();
    if (firstUnencodable(text) >= 0)
        return false;
    QStringView rest(text);
    // Text that starts with two digits opens in set C, anything else in set B. The start value
    // enters the checksum unweighted, and each later value, switch codes included, enters with
    // weight 1, 2, 3 and so on.
    Set current = startsWithDigits(rest, 2) ? C : B;
    const int start = current == C ? StartC : StartB;
    values->append(start);
    int checksum = start;
    int weight = 1;
    auto put = [&](int value) {
        values->append(value);
        checksum += value * weight;
        ++weight;
    };
    while (!rest.isEmpty()) {
        // Four digits are worth set C; once in C, every following pair stays there.
        const Set wanted = startsWithDigits(rest, 4) ? C : current;
        // While in set C, a two-digit piece is taken whenever two digits follow; otherwise the
        // piece is one character. For "1234" this gives "12" (value 12) and then "34" (value 34).
        // The checksum is 105 + 12 + 2×34 = 185, and 185 % 103 = 82.
        const QString piece = (wanted == C && startsWithDigits(rest, 2)) ? rest.left(2).toString() : rest.left(1).toString();

        // These are the sets tried after the current one: from A, then C and B; from B, then A and
        // C; from C, then B and A.
        static constexpr Set order[3][2] = {{C, B}, {A, C}, {B, A}};
        int value = find(current, piece);
        for (int i = 0; value < 0 && i < 2; ++i)
            value = find(order[current][i], piece);
        if (value < 0)
            return false;

        const Row &row = m_rows[value];
        Set needed = current;
        // A set-B character that the current set lacks needs set B: from C
        // (a single digit or a letter) and also from A (lower case and
        // "`{|}~" after a control character, which set A would read as
        // control characters).
        if (row.text[B] == piece && row.text[C] != piece && find(current, piece) < 0)
            needed = B;
        else if (row.text[A] == piece && row.text[B] != piece)
            needed = A;
        else if (row.text[C] == piece)
            needed = C;

        // Control characters exist only in set A, so they force A, and a digit pair forces C. The
        // switch code is looked up in the current set's column and counts in the checksum like
        // data.
        if (needed != current) {
            static const QString switchTo[3] = {QStringLiteral("CODE A"), QStringLiteral("CODE B"), QStringLiteral("CODE C")};
            put(find(current, switchTo[needed]));
            current = needed;
        }
        put(value);
        // Set C consumes two characters and the other sets one. A single digit or a letter met in
        // set C has already switched to B above.
        rest = rest.mid(current == C ? 2 : 1);
    }
    // Example: "AB" in set B gives 104 + 1×33 + 2×34 = 205, and 205 % 103 = 102. The values are
    // 104, 33, 34, 102 and 106.
    values->append(checksum % 103);
    values->append(Stop);
    return true;
}

QList<int> clsCode128::Code128_Values(const QString &text) const
{
    QList<int> values;
    // Cleared on refusal, because encode() may already have appended values before failing.
    if (!encode(text, &values))
        values.clear();
    return values;
}

QString clsCode128::Code128_Str(const QString &text) const
{
    QString elements;
    // A refused text yields no values, so the element string stays empty.
    for (int value : Code128_Values(text))
        elements += m_rows[value].widths;
    return elements;
}

int clsCode128::Code128_GetWidth(const QString &text, int barWidth) const
{
    const QString elements = Code128_Str(text);
    if (elements.isEmpty())
        return 0;
    // The 28 extra modules are the two 14-module quiet zones. For example, element digits adding
    // to 57 at bar width 2 give 2 × 85 = 170 pixels.
    int modules = 28;
    for (QChar c : elements)
        modules += c.digitValue();
    return qMax(barWidth, 1) * modules;
}

void clsCode128::widen(QImage *picture, int width, QRgb background)
{
    // Never narrows the picture. The new picture keeps the height and format, and the old pixels
    // are copied row by row at 4 bytes per pixel, which relies on Code128_Print having converted
    // the picture to a 32-bit format.
    if (width <= picture->width())
        return;
    QImage wider(width, picture->height(), picture->format());
    wider.fill(background);
    const qsizetype rowBytes = qsizetype(picture->width()) * 4;
    for (int y = 0; y < picture->height(); ++y)
        std::memcpy(wider.scanLine(y), picture->constScanLine(y), size_t(rowBytes));
    *picture = wider;
}

int clsCode128::Code128_Print(const QString &text, QImage *picture, int barWidth, bool autoEnlarge) const
{
    const QString symbol = Code128_Str(text);
    if (symbol.isEmpty() || !picture || picture->isNull())
        return 0;
    // In a 32-bit format each pixel can be written directly as one QRgb.
    if (picture->format() != QImage::Format_RGB32 && picture->format() != QImage::Format_ARGB32)
        *picture = picture->convertToFormat(QImage::Format_RGB32);
    const int w = qMax(barWidth, 1);
    const QRgb fore = m_foreground.rgba();
    const QRgb back = m_background.rgba();

    // Two digits at a time, bar then space; the appended "11" leaves a
    // one-module space and a one-module bar after the stop pattern, and the
    // right quiet zone starts at that bar, so the drawing is two modules
    // wider than Code128_GetWidth announces.
    const QString elements = symbol + QStringLiteral("11");
    // Drawing starts after the left quiet zone of 14 modules, each w pixels wide.
    int x = 14 * w;
    for (qsizetype i = 0; i < elements.size(); i += 2) {
        const int bar = elements.at(i).digitValue();
        const int space = i + 1 < elements.size() ? elements.at(i + 1).digitValue() : 0;
        // A picture too narrow for the first bar would lose it.
        if (autoEnlarge)
            widen(picture, x + bar * w, back);
        for (int column = 0; column < bar * w; ++column, ++x) {
            // Without enlarging, columns past the right edge are skipped, so a narrow picture
            // shows a cut symbol.
            if (x >= picture->width())
                continue;
            for (int y = 0; y < picture->height(); ++y)
                reinterpret_cast<QRgb *>(picture->scanLine(y))[x] = fore;
        }
        // Keeps room for ten modules past the bar just drawn, so the following space lies on the
        // picture.
        if (autoEnlarge)
            widen(picture, x + 10 * w, back);
        x += space * w;
    }
    // Makes room for the 14-module right quiet zone, which the result also counts. With w 1 and
    // element digits adding to 57, x ends at 14 + 59 = 73 and the result is 87, two more than
    // Code128_GetWidth's 85.
    if (autoEnlarge)
        widen(picture, 14 * w + x, back);
    return 14 * w + x;
}

QImage clsCode128::Code128_Image(const QString &text, int barWidth, int height) const
{
    const int width = Code128_GetWidth(text, barWidth);
    if (width <= 0 || height <= 0)
        return QImage();
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    picture.fill(m_background.rgba());
    // The picture is sized by Code128_GetWidth, two modules short of the drawing, so autoEnlarge
    // grows it to the drawn width.
    Code128_Print(text, &picture, barWidth, true);
    return picture;
}
