/*
 * Converts money between stored values, typed Brazilian text and display text, keeping every
 * amount as an integer count of ten-thousandths. Typed text is first turned into canonical text by
 * FieldFormat and then read like a stored value. Output is built from the unsigned magnitude, and
 * the sign is added last.
 */
#include "components/fieldpanel/Money.h"

#include "components/fieldpanel/FieldFormat.h"

#include <QRegularExpression>

namespace {

constexpr qint64 UnitsPerOne = 10000;
constexpr qint64 UnitsPerCent = 100;

} // namespace

std::optional<Money> Money::fromValue(const QVariant &value)
{
    qint64 units = 0;
    if (!FieldFormat::toUnits(value, &units))
        return std::nullopt;
    return Money(units);
}

std::optional<Money> Money::parse(const QString &text)
{
    QString canonical;
    if (text.trimmed().isEmpty() || !FieldFormat::parseNumber(text, 0, &canonical))
        return std::nullopt;
    return fromValue(canonical);
}

std::optional<Money> Money::times(qint64 quantity) const
{
    qint64 result = 0;
    if (__builtin_mul_overflow(m_units, quantity, &result))
        return std::nullopt;
    return Money(result);
}

QString Money::text() const
{
    // The magnitude is taken as -(units + 1) + 1 in unsigned form, so the lowest qint64 can be
    // negated without overflow.
    const bool negative = m_units < 0;
    // Round to cents half away from zero on the magnitude.
    const quint64 magnitude = negative ? quint64(-(m_units + 1)) + 1 : quint64(m_units);
    // For -123456789 units: cents = (123456789 + 50) / 100 = 1234568, and whole "12345" becomes
    // "12.345", giving "-12.345,68". For -49 units the cents are zero, so the result is "0,00"
    // with no sign.
    const quint64 cents = (magnitude + UnitsPerCent / 2) / UnitsPerCent;
    QString whole = QString::number(cents / 100);
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char('.'));
    const QString text = whole + QLatin1Char(',') + QString::number(cents % 100).rightJustified(2, QLatin1Char('0'));
    return negative && cents != 0 ? QLatin1Char('-') + text : text;
}

QString Money::storageText() const
{
    const bool negative = m_units < 0;
    const quint64 magnitude = negative ? quint64(-(m_units + 1)) + 1 : quint64(m_units);
    const QString text = QString::number(magnitude / UnitsPerOne) + QLatin1Char('.')
                         + QString::number(magnitude % UnitsPerOne).rightJustified(4, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

std::optional<qint64> wholeQuantity(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const int type = value.metaType().id();
    if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        // Typed text: digits only, a sign allowed; "2,5" and "2.5" are not whole.
        static const QRegularExpression whole(QStringLiteral("^[+-]?\\d{1,15}$"));
        const QString text = value.toString().trimmed();
        if (whole.match(text).hasMatch())
            return text.toLongLong();
        // A numeric column read back as text ("3.0000") counts when its
        // decimals are zero.
        static const QRegularExpression stored(QStringLiteral("^[+-]?\\d{1,15}\\.0*$"));
        if (stored.match(text).hasMatch())
            return text.section(QLatin1Char('.'), 0, 0).toLongLong();
        return std::nullopt;
    }
    qint64 units = 0;
    // A number counts only when it has no fraction. For example, 3.5 is 35000 units, which is not
    // a multiple of 10000, so it is rejected.
    if (!FieldFormat::toUnits(value, &units) || units % UnitsPerOne != 0)
        return std::nullopt;
    return units / UnitsPerOne;
}
