/*
 * Converts values between their stored forms and the text a panel shows and accepts. Numbers are
 * carried as 64-bit counts of ten-thousandths: toUnits reads integers, doubles and C-form text,
 * parseNumber reads Brazilian text, and unitsToCanonical and formatNumber write units back out.
 * Between input and output, the digits go through integer arithmetic only, so any double rounding
 * happens only when the value arrives as a double. Dates are read from d/m/yyyy or m/d/yyyy text,
 * from date values or from ISO text, and written in the language's pattern.
 */
#include "components/fieldpanel/FieldFormat.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace FieldFormat {

namespace {

// One unit is 0.0001, so 1.5 is held as 15000.
constexpr qint64 UnitsPerOne = 10000;
// Keeps units * 10 inside qint64 while rounding.
constexpr int MaxIntegerDigits = 14;

// Units from a sign, integer digits and decimal digits (any number, rounded
// half away from zero to four).
bool unitsFromParts(bool negative, const QString &integerDigits, const QString &decimalDigits, qint64 *units)
{
    QString whole = integerDigits;
    // Leading zeros are stripped before the length check, so "000012" counts as two digits; a lone
    // "0" stays.
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    // 14 integer digits times 10000 stays below about 1e18, well inside qint64.
    if (whole.size() > MaxIntegerDigits)
        return false;
    QString fraction = decimalDigits;
    bool roundUp = false;
    if (fraction.size() > MaxDecimals) {
        // Only the first dropped digit decides. For example, "23456" keeps "2345" and rounds up
        // because of the '6', giving 12346 for 1.23456. The sign is applied afterwards, so
        // rounding goes away from zero.
        roundUp = fraction.at(MaxDecimals) >= QLatin1Char('5');
        fraction.truncate(MaxDecimals);
    }
    // For example, "5" becomes "5000", so "1.5" gives 15000.
    fraction = fraction.leftJustified(MaxDecimals, QLatin1Char('0'));
    qint64 result = whole.toLongLong() * UnitsPerOne + fraction.toLongLong();
    if (roundUp)
        ++result;
    *units = negative ? -result : result;
    return true;
}

QString groupThousands(const QString &digits)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        // A dot goes before each digit that has a multiple of three digits from it to the end. For
        // example, "1234567" becomes "1.234.567".
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char('.');
        out += digits.at(i);
    }
    return out;
}

bool isTextValue(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString || value.metaType().id() == QMetaType::QByteArray;
}

} // namespace

bool toUnits(const QVariant &value, qint64 *units)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        const qlonglong v = value.toLongLong();
        // Same bound as the 14 integer digits of unitsFromParts.
        if (std::llabs(v) >= 100000000000000LL)
            return false;
        *units = v * UnitsPerOne;
        return true;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::fabs(d) >= 1e14)
            return false;
        *units = std::llround(d * UnitsPerOne);
        return true;
    }
    default:
        break;
    }
    if (!isTextValue(value))
        return false;
    const QString text = value.toString().trimmed();
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d+)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = plain.match(text);
    if (m.hasMatch())
        return unitsFromParts(m.captured(1) == QLatin1String("-"), m.captured(2), m.captured(3), units);
    bool ok = false;
    // Fallback for text the pattern refuses, such as an exponent form like "1e3".
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d) || std::fabs(d) >= 1e14)
        return false;
    *units = std::llround(d * UnitsPerOne);
    return true;
}

QString unitsToCanonical(qint64 units)
{
    const bool negative = units < 0;
    const qint64 a = negative ? -units : units;
    QString out = QString::number(a / UnitsPerOne);
    // For example, 12340 units splits into "1" and "2340", then trailing zeros go, giving "1.234".
    // -500 units gives "-0.05".
    QString fraction = QString::number(a % UnitsPerOne).rightJustified(MaxDecimals, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        out += QLatin1Char('.') + fraction;
    if (negative)
        out.prepend(QLatin1Char('-'));
    return out;
}

QString canonicalNumber(const QVariant &value)
{
    qint64 units = 0;
    return toUnits(value, &units) ? unitsToCanonical(units) : QString();
}

bool parseNumber(const QString &text, int decimals, QString *canonical)
{
    const QString t = text.trimmed();
    // Empty text stands for null, not zero.
    if (t.isEmpty()) {
        canonical->clear();
        return true;
    }
    static const QRegularExpression brazilian(
        QStringLiteral("^([+-]?)(\\d{1,3}(?:\\.\\d{3})+|\\d+)(?:,(\\d+))?$"));
    const QRegularExpressionMatch m = brazilian.match(t);
    if (!m.hasMatch())
        return false;
    // With decimals 2, "1,234" is refused; a decimals value above four is capped at four.
    const int limit = decimals > 0 ? qMin(decimals, MaxDecimals) : MaxDecimals;
    if (m.captured(3).size() > limit)
        return false;
    QString digits = m.captured(2);
    digits.remove(QLatin1Char('.'));
    qint64 units = 0;
    if (!unitsFromParts(m.captured(1) == QLatin1String("-"), digits, m.captured(3), &units))
        return false;
    *canonical = unitsToCanonical(units);
    return true;
}

QString formatNumber(const QVariant &value, int decimals)
{
    qint64 units = 0;
    if (!toUnits(value, &units))
        return isTextValue(value) ? value.toString() : QString();
    // Rounds half away from zero to `decimals` places. For example, with 2 decimals the step is
    // 100 and half is 50: 12345 becomes 12300 ("1,23") and 12350 becomes 12400 ("1,24").
    if (decimals > 0 && decimals < MaxDecimals) {
        qint64 step = 1;
        for (int i = decimals; i < MaxDecimals; ++i)
            step *= 10;
        const qint64 half = step / 2;
        units = units < 0 ? -(((-units) + half) / step * step) : (units + half) / step * step;
    }
    const bool negative = units < 0;
    const qint64 a = negative ? -units : units;
    QString out = groupThousands(QString::number(a / UnitsPerOne));
    QString fraction = QString::number(a % UnitsPerOne).rightJustified(MaxDecimals, QLatin1Char('0'));
    if (decimals > 0) {
        // After rounding, the cut digits are zeros, so "2300" becomes "23".
        fraction.truncate(qMin(decimals, MaxDecimals));
    } else {
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
    }
    if (!fraction.isEmpty())
        out += QLatin1Char(',') + fraction;
    // No "-0": -0.001 rounded to two places becomes 0 and is shown without a sign.
    if (negative && a != 0)
        out.prepend(QLatin1Char('-'));
    return out;
}

bool parseInteger(const QString &text, QVariant *value)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *value = QVariant();
        return true;
    }
    // Up to 18 plain digits; the dotted form has no length limit, so toLongLong's ok flag catches
    // overflow.
    static const QRegularExpression whole(QStringLiteral("^([+-]?)(\\d{1,3}(?:\\.\\d{3})+|\\d{1,18})$"));
    const QRegularExpressionMatch m = whole.match(t);
    if (!m.hasMatch())
        return false;
    QString digits = m.captured(2);
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    const qlonglong v = digits.toLongLong(&ok);
    if (!ok)
        return false;
    *value = m.captured(1) == QLatin1String("-") ? -v : v;
    return true;
}

QString formatInteger(const QVariant &value)
{
    qint64 units = 0;
    if (!toUnits(value, &units))
        return isTextValue(value) ? value.toString() : QString();
    // A value with a fraction falls back to the number form, so 2.5 shows as "2,5". Whole values
    // are not grouped: 1234567 shows as "1234567".
    if (units % UnitsPerOne != 0)
        return formatNumber(value, 0);
    return QString::number(units / UnitsPerOne);
}

QString datePattern(int languageIndex)
{
    // Any index other than 1 gives day-first.
    return languageIndex == 1 ? QStringLiteral("MM/dd/yyyy") : QStringLiteral("dd/MM/yyyy");
}

bool parseDate(const QString &text, int languageIndex, QDate *date)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *date = QDate();
        return true;
    }
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch())
        return false;
    int day = m.captured(1).toInt();
    int month = m.captured(2).toInt();
    // The fields are read as day/month and swapped for English.
    if (languageIndex == 1)
        std::swap(day, month);
    const QDate d(m.captured(3).toInt(), month, day);
    // QDate refuses impossible dates such as 31/02; years before 1753 are refused as well.
    if (!d.isValid() || d.year() < 1753)
        return false;
    *date = d;
    return true;
}

QDate toDate(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QDate();
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        return value.toDateTime().date();
    default:
        break;
    }
    if (!isTextValue(value))
        return QDate();
    const QString text = value.toString().trimmed();
    // left(10) keeps the date part of ISO date-time text; text that is not ISO gives an invalid
    // date.
    return QDate::fromString(text.left(10), Qt::ISODate);
}

QString formatDate(const QVariant &value, int languageIndex)
{
    const QDate d = toDate(value);
    if (d.isValid())
        return d.toString(datePattern(languageIndex));
    // Text that is not a date is shown as typed; any other value gives an empty string.
    return isTextValue(value) ? value.toString() : QString();
}

} // namespace FieldFormat
