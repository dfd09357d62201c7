#pragma once

#include <QString>
#include <QStringList>

// How table, column and index names are written in statements and how each
// engine keeps them. Both engines fold only ASCII letters of a bare name:
// "Número_exame" is "Número_Exame", but "NÚMERO_EXAME" is another name.
// PostgreSQL keeps a bare name with its ASCII letters in lower case; a name
// that must be quoted ("E-Mail", "From") is kept exactly as written.
namespace SqlNames {

// True when the name cannot be written bare: it holds characters other than
// letters, digits and '_', starts with a digit, or is a reserved word.
bool needsQuotes(const QString &name);

// The name as it appears in a statement: bare, or between double quotes.
QString sql(const QString &name);

// The name as the engine keeps it in its catalog.
QString stored(const QString &name, bool postgres);

// Lower-cases ASCII letters only, as both engines do with bare names.
QString asciiLower(const QString &name);
bool same(const QString &a, const QString &b);

// A deterministic index name made of ASCII characters and at most 63 bytes
// (PostgreSQL cuts longer names).
QString indexName(const QString &table, const QStringList &columns, bool folded = false);

} // namespace SqlNames
