#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

// The text forms of the values a panel shows and accepts: Brazilian numbers
// (1.234,56) and dates in the language's order. Numbers travel as exact
// decimal text ("1234.56"), never through a double, because money fields use
// them; at most four decimals, like the money columns.
namespace FieldFormat {

constexpr int MaxDecimals = 4;

// A value in ten-thousandths; false when `value` is not a number (null, empty
// text or junk). Text is read in the C form ("1234.5600"), as the drivers give it.
bool toUnits(const QVariant &value, qint64 *units);
// "1234.56" from ten-thousandths, without trailing zeros.
QString unitsToCanonical(qint64 units);
// Exact decimal text of a value ("1234.56"), empty when it is not a number.
QString canonicalNumber(const QVariant &value);

// Reads a number typed in the Brazilian form: optional sign, digits with dots
// between groups of exactly three, optional comma and decimals. `decimals` > 0
// is the most decimals accepted (0 = up to MaxDecimals). Empty text is valid
// and gives an empty `canonical`.
bool parseNumber(const QString &text, int decimals, QString *canonical);
// Brazilian text of a number; `decimals` > 0 pads or rounds to that many,
// 0 shows the decimals the value has. Empty for a null or non-number value.
QString formatNumber(const QVariant &value, int decimals);

// Whole numbers: plain digits, or digits grouped with dots. Empty is valid (null).
bool parseInteger(const QString &text, QVariant *value);
QString formatInteger(const QVariant &value);

// Day and month order of the interface language: "MM/dd/yyyy" for English
// (LanguageIndex 1), "dd/MM/yyyy" otherwise.
QString datePattern(int languageIndex);
// Reads d/m/yyyy (or m/d/yyyy in English); empty text is valid (null date).
bool parseDate(const QString &text, int languageIndex, QDate *date);
// A date from a date, a date-time or ISO text ("2024-03-05", "2024-03-05T10:00:00").
QDate toDate(const QVariant &value);
QString formatDate(const QVariant &value, int languageIndex);

} // namespace FieldFormat
