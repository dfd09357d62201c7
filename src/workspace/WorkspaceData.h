#pragma once

#include <QSqlDatabase>
#include <QString>

// What the main window reads besides the exam list and the current exam.
namespace WorkspaceData {

// The data environment's recordsets the main window opens at its load: the
// user's print settings and the ICD-O lists.
void openLoadRecordsets();

// Whether the exam came from an attendance of an integrated system.
bool hasAttendance(const QSqlDatabase &db, const QString &examNumber);

// The exam type's default CH quantity (Tipo_QTD_CH); null when it has none.
QVariant typeQuantity(const QSqlDatabase &db, int typeCode);

} // namespace WorkspaceData
