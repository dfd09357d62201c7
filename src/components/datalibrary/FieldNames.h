#pragma once

#include <QSqlRecord>
#include <QString>

// Column and table names as the engines see them: both fold only ASCII
// letters, so "Número_Exame" matches "número_exame" but "NÚMERO" is not "Número".
namespace FieldNames {

QString foldAscii(const QString &name);
bool sameName(const QString &a, const QString &b);
// Index of `name` in `record` under the ASCII fold; -1 when absent.
int indexOf(const QSqlRecord &record, const QString &name);
// True for a name that can be written into SQL unquoted: a letter or '_'
// first, then letters, digits and '_' (a dot may separate a schema).
bool isPlainIdentifier(const QString &name, bool allowQualified = false);

} // namespace FieldNames
