#pragma once

#include <QString>

// Brazilian taxpayer numbers: the individual's (CPF, 11 digits) and the
// company's (CNPJ, 14 digits), each closed by two mod-11 check digits.
// Punctuation is ignored; a number of one repeated digit passes the
// arithmetic but is never issued, so it is refused.
namespace TaxNumber {

QString digitsOnly(const QString &text);
bool isValidCpf(const QString &text);
bool isValidCnpj(const QString &text);
// The nine digits of a CPF followed by its two check digits.
QString withCpfCheckDigits(const QString &nineDigits);

} // namespace TaxNumber
