#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

// The CSV files clinics exchange with spreadsheets: UTF-8 (a byte-order mark
// dropped) or, when that fails, Windows-1252; fields split at a separator,
// a field between double quotes holding separators and doubled quotes.
namespace CsvText {

QString decode(const QByteArray &content);
// One line's fields, trimmed; false when a quote is left open. A quote opens
// a quoted field only at the field's start.
bool splitFields(const QString &line, QChar separator, QStringList *fields);
// The field as a line of `separator`-separated fields holds it: quoted when
// it holds the separator, a quote or a line break.
QString quoted(const QString &field, QChar separator);

} // namespace CsvText
