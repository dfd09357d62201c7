#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <optional>

// An exact amount of money in ten-thousandths, as the money columns keep it.
// Sums and products of whole quantities stay exact; nothing goes through a
// double.
class Money
{
public:
    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { return Money(units); }
    static constexpr Money fromCents(qint64 cents) { return Money(cents * 100); }

    // A stored value (number or the drivers' "1234.5600" text); empty for
    // null, empty or junk.
    static std::optional<Money> fromValue(const QVariant &value);
    // A value typed the Brazilian way ("1.234,50", "10", "-3,5"); empty
    // when it is not a number or has more than four decimals.
    static std::optional<Money> parse(const QString &text);

    constexpr qint64 units() const { return m_units; }
    constexpr bool isZero() const { return m_units == 0; }

    // The amount times a whole quantity; empty when it would overflow.
    std::optional<Money> times(qint64 quantity) const;

    // "1.234,50": thousands grouped, two decimals, rounded half away from zero.
    QString text() const;
    // "1234.5000": what a money column is written with (exact, any engine).
    QString storageText() const;
    // For binding to a statement.
    QVariant toStorage() const { return storageText(); }

    friend constexpr Money operator+(Money a, Money b) { return Money(a.m_units + b.m_units); }
    friend constexpr Money operator-(Money a, Money b) { return Money(a.m_units - b.m_units); }
    Money &operator+=(Money other) { m_units += other.m_units; return *this; }
    friend constexpr bool operator==(Money a, Money b) { return a.m_units == b.m_units; }
    friend constexpr bool operator<(Money a, Money b) { return a.m_units < b.m_units; }

private:
    constexpr explicit Money(qint64 units) : m_units(units) {}
    qint64 m_units = 0;
};

// A whole quantity typed or stored ("3", " 2 ", 3, "3.0000" from a numeric
// column); empty for "2,5", "abc", empty or null.
std::optional<qint64> wholeQuantity(const QVariant &value);
