/*
 * Builds the echocardiography stage's figures and report text from the typed box values, indexed
 * by the Field enum. Two static tables drive it: kFields holds each box's names, default and
 * report label, and kRanges holds the reference range for each weight band. readNumber turns typed
 * text into numbers, bodySurfaceArea and formatArea give the shown area, and descriptionRtf joins
 * labels, values and referenceRange's band choice into one RTF document.
 */
#include "report/forms/EchoReport.h"

#include "app/Language.h"
#include "report/text/RichText.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace EchoReport {

namespace {

// One row per box, as static UTF-16 literals that text() turns into QString.
struct FieldText
{
    const char16_t *shortName;
    const char16_t *caption;
    const char16_t *defaultValue;
    const char16_t *label;     // in the report text
    int tabs;                  // after the label, to align the value column
};

// Rows are indexed by the Field enum, so their order must follow Height, Weight, AO … EDPPVE. The
// tab count shrinks as the label grows, from 4 for "Aorta (AO):" down to 0 for the longest labels.
const FieldText kFields[FieldCount] = {
    {u"Altura", u"Altura cm.:", u"183", u"Altura cm:", 4},
    {u"Peso", u"Peso KG.:", u"70", u"Peso KG:", 4},
    {u"AO", u"Aorta (AO):", u"28", u"Aorta (AO):", 4},
    {u"AE", u"Átrio Esquerdo (AE):", u"30", u"Átrio Esquerdo (AE):", 3},
    {u"VD", u"Diâmetro ventricular direito (VD):", u"16", u"Diâm. Ventricular Direito (VD):", 2},
    {u"DDFVE", u"Diam. Diastólico Final do Ventric. Esq (DDFVE):", u"46", u"Diâm. Diast. Final do Ventric. Esq (DDFVE):", 0},
    {u"DSFVE", u"Diam Sistólico Final do VE (DSFVE):", u"32", u"Diâm. Sistólico Final do VE (DSFVE):", 1},
    {u"EDSVE", u"Espessura Diastólica do Septo 07-11 (EDSVE):", u"9", u"Espessura Diastólica do Septo 07-11 (EDSVE):", 0},
    {u"EDPPVE", u"Espessura Diast da parede posterior do VE (EDPPVE):", u"9", u"Esp. Diast. Parede Posterior do VE (EDPPVE):", 0},
};

// By band: below 11 kg, 11 to 23, 24 to 34, 35 to 45.
const char16_t *const kRanges[FieldCount][4] = {
    {}, {},
    {u"(7 a 17 mm)", u"(13 a 22 mm)", u"(17 a 23 mm)", u"(19 a 27 mm)"},
    {u"(7 a 23 mm)", u"(17a 27 mm)", u"(19 a 28 mm)", u"(20 a 30 mm)"},
    {u"(3 a 15 mm)", u"(4 a 15 mm)", u"(7 a 16 mm)", u"(7 a 18 mm)"},
    {u"(13 a 32 mm)", u"(24 a 38 mm)", u"(32 a 45 mm)", u"(35 a 47 mm)"},
    {u"(25 a 40 mm)", u"(25 a 40 mm)", u"(25 a 40 mm)", u"(25 a 40 mm)"},
    {u"(4 a 6 mm)", u"(5 a 7 mm)", u"(6 a 7 mm)", u"(7 a 8 mm)"},
    {u"(4 a 6 mm)", u"(5 a 7 mm)", u"(6 a 7 mm)", u"(7 a 8 mm)"},
};

// True for AO through EDPPVE. Height and Weight have empty kRanges rows and never get a range.
bool structural(int field)
{
    return field >= AO && field < FieldCount;
}

QString text(const char16_t *s)
{
    // A null pointer, as in the empty kRanges rows, becomes an empty string.
    return s ? QString::fromUtf16(s) : QString();
}

} // namespace

QString shortName(int field)
{
    return field >= 0 && field < FieldCount ? text(kFields[field].shortName) : QString();
}

QString caption(int field)
{
    return field >= 0 && field < FieldCount ? text(kFields[field].caption) : QString();
}

QString defaultValue(int field)
{
    return field >= 0 && field < FieldCount ? text(kFields[field].defaultValue) : QString();
}

std::optional<double> readNumber(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // Parsed with Language's locale, so with the decimal comma "70,5" gives 70.5.
    const double value = Language::localeFor(0).toDouble(trimmed, &ok);
    // Infinity and NaN are rejected as well as unparsable text.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

int firstBlank(const QStringList &values)
{
    // A list shorter than FieldCount counts its missing entries as blank, so a list of two values
    // gives 2, the AO box.
    for (int field = 0; field < FieldCount; ++field)
        if (field >= values.size() || values.at(field).trimmed().isEmpty())
            return field;
    return -1;
}

double bodySurfaceArea(double weightKg, double heightCm)
{
    // Zero or negative input gives an area of 0 rather than calling pow on a nonpositive base.
    if (weightKg <= 0 || heightCm <= 0)
        return 0;
    // With the defaults of 70 kg and 183 cm: 71.84 × 6.08 × 43.70 / 10000 ≈ 1.91 m².
    return 71.84 * std::pow(weightKg, 0.425) * std::pow(heightCm, 0.725) / 10000.0;
}

QString formatArea(double area)
{
    return Language::localeFor(0).toString(area, 'f', 2);
}

QString referenceRange(int field, double weightKg)
{
    if (!structural(field))
        return {};
    // Weights strictly between 23 and 24, strictly between 34 and 35, or above 45 match no branch.
    // They keep band -1 and get an empty range, so the default of 70 kg gets none.
    int band = -1;
    if (weightKg < 11)
        band = 0;
    else if (weightKg <= 23)
        band = 1;
    else if (weightKg >= 24 && weightKg <= 34)
        band = 2;
    else if (weightKg >= 35 && weightKg <= 45)
        band = 3;
    return band < 0 ? QString() : text(kRanges[field][band]);
}

QString rangeTip(int field)
{
    if (!structural(field))
        return {};
    // Bands are listed heaviest first, so the arguments run from column 3 down to column 0.
    return QStringLiteral(">35 a 45KG -> %1  >24 a 34KG -> %2  >11 a 23KG -> %3  >11KG -> %4")
        .arg(text(kRanges[field][3]), text(kRanges[field][2]), text(kRanges[field][1]), text(kRanges[field][0]));
}

QString descriptionRtf(const QStringList &values, const QString &area)
{
    QTextDocument document;
    // The empty document is prepared by RichText::load first, and plain and bold are then derived
    // from the cursor's format at its end.
    RichText::load(&document, QString());
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat plain = cursor.charFormat();
    plain.setFontWeight(QFont::Normal);
    plain.setFontUnderline(false);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);

    const QString tab(QLatin1Char('\t'));
    cursor.insertText(QStringLiteral("Descrição") + tab.repeated(5) + QStringLiteral("Valor") + tab.repeated(2)
                          + QStringLiteral("Valor Padrão"),
                      bold);
    // A blank or unreadable weight counts as 0 and so selects the lightest band.
    const double weight = readNumber(values.value(Weight)).value_or(0);
    for (int field = 0; field < FieldCount; ++field) {
        cursor.insertBlock();
        const QString value = values.value(field).trimmed();
        // The label's own tabs align the value column; one more separates them.
        QString line = text(kFields[field].label) + tab.repeated(kFields[field].tabs) + tab + value + tab;
        if (structural(field))
            line += tab + referenceRange(field, weight);
        cursor.insertText(line, plain);
        if (field == Weight) {
            // The surface area follows the weight, read-only and computed.
            cursor.insertBlock();
            // Three tabs plus one copy the label-then-separator layout of the other lines, so the
            // area sits in the value column.
            cursor.insertText(QStringLiteral("Superfície Corpórea:") + tab.repeated(3) + tab + area + tab, plain);
        }
    }
    return RichText::rtf(document);
}

} // namespace EchoReport
