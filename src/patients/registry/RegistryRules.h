#pragma once

#include "patients/registry/RegistryEntry.h"

#include <optional>

// The checks of a registry save that need no database: the responsible's
// licence number, the tax number of a referring unit and the output settings
// that units and requesting doctors must back with an address or a password.
namespace RegistryRules {

// Dots and blanks removed, what is left must be a plain name.
bool isValidCrm(const QString &crm);
std::optional<RegistryRefusal> checkCrm(const RegistryEntry &entry);
// A unit's CNPJ kept as its digits (written back into the entry), valid as
// a CNPJ or a CPF.
std::optional<RegistryRefusal> checkTaxNumber(RegistryEntry &entry);
std::optional<RegistryRefusal> checkOutputs(const RegistryEntry &entry);
// A field's caption as a message names it: without the label's colon.
QString captionInText(const QString &caption);

} // namespace RegistryRules
