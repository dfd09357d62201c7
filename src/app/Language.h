#pragma once

#include <QLocale>
#include <QString>

namespace Language {

// LanguageIndex from the first line of folder + "Lingua.txt": trimmed and read
// as a number (non-numeric text counts as 0); 0 when the file is missing.
// Values outside 0..2 fall back to Portuguese.
int readLanguageIndex(const QString &appFolder);

// The number format of a language is the program's own, whatever the
// machine's regional settings: pt_BR, en_US, es_ES.
QLocale localeFor(int languageIndex);

// The regional check of the start: with Portuguese, "10,10" and "1010" must
// read as different numbers.
bool decimalCommaOk(int languageIndex);

} // namespace Language
