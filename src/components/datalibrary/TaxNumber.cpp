/*
 * Validates CPF and CNPJ numbers. It keeps only the ASCII digits of the input, then recomputes
 * both check digits from weighted digit sums modulo 11 and compares them with the digits given.
 * The CPF check reuses withCpfCheckDigits: it rebuilds the number from its first nine digits and
 * compares the result with the input.
 */
#include "components/datalibrary/TaxNumber.h"

#include <QVector>

namespace {

// Weighted sum of the first `count` digits, modulo 11. A rest of 0 or 1 gives digit 0; otherwise
// the digit is 11 - rest, so a rest of 7 gives 4. `digits` must hold at least `count` characters.
int checkDigit(const QString &digits, int count, const QVector<int> &weights)
{
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += digits.at(i).digitValue() * weights.at(i);
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

bool oneRepeatedDigit(const QString &digits)
{
    // `digits` must not be empty; every caller checks the length first.
    return digits.count(digits.at(0)) == digits.size();
}

} // namespace

namespace TaxNumber {

QString digitsOnly(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

QString withCpfCheckDigits(const QString &nineDigits)
{
    // Digits past the ninth are ignored, which lets isValidCpf pass all eleven digits and compare
    // the rebuilt number.
    QString d = digitsOnly(nineDigits).left(9);
    if (d.size() != 9)
        return QString();
    d += QChar(u'0' + checkDigit(d, 9, {10, 9, 8, 7, 6, 5, 4, 3, 2}));
    // The second sum covers ten digits, including the first check digit just appended.
    d += QChar(u'0' + checkDigit(d, 10, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    return d;
}

bool isValidCpf(const QString &text)
{
    const QString d = digitsOnly(text);
    return d.size() == 11 && !oneRepeatedDigit(d) && withCpfCheckDigits(d) == d;
}

bool isValidCnpj(const QString &text)
{
    const QString d = digitsOnly(text);
    if (d.size() != 14 || oneRepeatedDigit(d))
        return false;
    const QVector<int> first{5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    const QVector<int> second{6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    return checkDigit(d, 12, first) == d.at(12).digitValue() && checkDigit(d, 13, second) == d.at(13).digitValue();
}

} // namespace TaxNumber
