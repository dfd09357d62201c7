#pragma once

#include <QString>

namespace Version {
constexpr int Major = 5;
constexpr int Minor = 0;
constexpr int Revision = 14;

// GetVersão: "MAIOR", "MENOR", "REVISÃO" or "COMPLETO" (compared upper-cased).
QString GetVersão(const QString &kind);
QString versionString();

// Whether the server's version asks for an update of the local one: parts
// compare as numbers; a different number of parts always asks for one.
bool isUpdateDue(const QString &local, const QString &server);
}
