#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <array>

// Code 128 bar codes (ISO/IEC 15417) for printed lists: picks the code sets
// itself, adds the check symbol and draws the bars as whole pixel columns in
// two colours, so a printer or a scanner never sees a blurred edge.
//
// A text holding a character that no code set has is refused as a whole:
// the element string is empty, the width 0 and nothing is drawn. Callers
// tell the user (firstUnencodable() says which character).
class clsCode128
{
public:
    clsCode128();

    // The element widths of the whole symbol (start, data, check, stop) as
    // digits in modules, bar first; empty when the text is refused.
    QString Code128_Str(const QString &text) const;
    // The symbol values emitted for the text, start to stop; empty when refused.
    QList<int> Code128_Values(const QString &text) const;
    // Bar width × (all element widths + 28): the symbol with 14 modules of
    // quiet zone each side. The drawing adds two modules after the stop, so
    // the drawn symbol is wider by 2 × bar width. A bar width below 1 counts
    // as 1; a refused text gives 0.
    int Code128_GetWidth(const QString &text, int barWidth) const;
    // Draws the symbol into `picture` from its left edge plus 14 modules,
    // each bar as columns of the foreground colour over the whole height.
    // With `autoEnlarge` a narrower picture is widened (the new columns in
    // the background colour) to hold the symbol and its right quiet zone.
    // A picture in another format is turned into 32-bit RGB first. Returns
    // the right edge in pixels (quiet zone included); 0 when the text is
    // refused or the picture is null, which then stays untouched.
    int Code128_Print(const QString &text, QImage *picture, int barWidth, bool autoEnlarge) const;

    // A picture of `height` pixels in the background colour holding exactly
    // the drawn symbol; a null image when the text is refused.
    QImage Code128_Image(const QString &text, int barWidth, int height) const;

    // The element widths of one symbol value (0 to 106), empty for others.
    QString elementsOf(int value) const;

    // The position of the first character no code set has, or -1.
    static qsizetype firstUnencodable(const QString &text);

    void setColors(const QColor &foreground, const QColor &background);
    QColor foreground() const { return m_foreground; }
    QColor background() const { return m_background; }

    static constexpr int StartA = 103;
    static constexpr int StartB = 104;
    static constexpr int StartC = 105;
    static constexpr int Stop = 106;

private:
    enum Set { A = 0, B = 1, C = 2 };
    struct Row
    {
        QString text[3];   // what the row stands for in sets A, B and C
        QString widths;    // element widths, digits without spaces
    };
    std::array<Row, 107> m_rows;
    QColor m_foreground = Qt::black;
    QColor m_background = Qt::white;

    int find(Set set, const QString &piece) const;
    bool encode(const QString &text, QList<int> *values) const;
    static void widen(QImage *picture, int width, QRgb background);
};
