#pragma once

#include <QString>

// The similarity code of a name part, kept in Paciente.Nome_Soundex,
// Nome_Meio_Soundex and Nome_Último_Soundex and computed again for every
// similar search, so both sides always come from this one function.
//
// Variant: the American Soundex (first letter, then up to three digits,
// padded with '0') over the name folded as the searches fold it: accents and
// cedilla dropped (Á -> A, Ç -> C), case ignored, anything that is not a
// letter A-Z skipped, so "São João" codes as "SAOJOAO". H and W are
// transparent between two letters of the same code, vowels (and Y) separate
// them. Hence "Souza" and "Sousa" both give S200, "Conceição" and
// "Conceicao" both give C522. An empty or letterless text gives "".
namespace Soundex {

QString code(const QString &name);

} // namespace Soundex
