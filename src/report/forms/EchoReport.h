#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The echocardiography stage's arithmetic and text: the body surface area
// from height and weight, the reference range of each structural
// measurement by body weight, and the report text made of them. The
// measurements live only in the window's boxes; the text is what is stored.
namespace EchoReport {

// The boxes in the order they are checked: height (cm), weight (kg), then
// the seven structural measurements (mm).
enum Field { Height = 0, Weight, AO, AE, VD, DDFVE, DSFVE, EDSVE, EDPPVE, FieldCount };

// The name a missing field's message gives ("Altura", "AO", ...).
QString shortName(int field);
// The box's caption in the window and its default value.
QString caption(int field);
QString defaultValue(int field);

// A number as typed with the decimal comma of the program's Portuguese
// format ("70,5"); nothing when the text is not a number.
std::optional<double> readNumber(const QString &text);
// The first field of `values` (indexed by Field) left blank; -1 when all are filled.
int firstBlank(const QStringList &values);

// Du Bois, weight in kg and height in cm, giving m².
double bodySurfaceArea(double weightKg, double heightCm);
// Two decimals with the decimal comma, as the window shows it.
QString formatArea(double area);

// The range printed beside a structural measurement for a body weight in
// kg; empty above 45 kg and between the bands (23 < W < 24, 34 < W < 35).
// Band edges belong to their band.
QString referenceRange(int field, double weightKg);
// The tooltip of the measurement's label: every band, heaviest first.
QString rangeTip(int field);

// The stage's report text (RTF): the bold header line, then one line per
// field with its value and, for the structural ones, the range for the
// weight. `values` is indexed by Field; `area` is the shown surface area.
QString descriptionRtf(const QStringList &values, const QString &area);

} // namespace EchoReport
