#pragma once

#include <QSqlDatabase>
#include <QString>

class FieldPanel;
class Recordset;

// What an exam data panel does once the registry behind one of its fields
// closed: the field's list is read again and, for a stored exam, a value the
// registry may have renamed is shown as the exam now stores it.
namespace ExamRegistryButton {

void refreshField(FieldPanel *panel, Recordset *exam, const QSqlDatabase &db, const QString &field);

} // namespace ExamRegistryButton
