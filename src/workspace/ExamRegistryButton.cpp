/*
 * After the registry behind an exam panel field closes, reloads that field's list. For the five
 * exam columns a registry save can rename, it also re-reads the column from the stored exam row,
 * so the panel shows the value as the exam now stores it. Any other field only has its list
 * reloaded.
 */
#include "workspace/ExamRegistryButton.h"

#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldPanel.h"
#include "data/schema/SqlNames.h"

#include <QHash>
#include <QSqlQuery>

namespace ExamRegistryButton {

void refreshField(FieldPanel *panel, Recordset *exam, const QSqlDatabase &db, const QString &field)
{
    // The exam columns a registry save renames; the column is one of these,
    // never the layout's text.
    static const QHash<QString, QString> stored{
        {QStringLiteral("PATOLOGISTA_RESPONSÁVEL"), QStringLiteral("Patologista_Responsável")},
        {QStringLiteral("PROCEDÊNCIA"), QStringLiteral("Procedência")},
        {QStringLiteral("CONVÊNIO"), QStringLiteral("Convênio")},
        {QStringLiteral("CATEGORIA"), QStringLiteral("Categoria")},
        {QStringLiteral("PACIENTE_MÉDICO"), QStringLiteral("Paciente_Médico")},
    };
    // The lookup ignores case: "Convênio" becomes "CONVÊNIO" and maps to Convênio. Unmapped fields
    // return after the reload.
    const QString column = stored.value(field.toUpper());
    if (column.isEmpty()) {
        panel->reloadList(field);
        return;
    }
    // With no current exam row, nothing happens at all, not even the list reload.
    if (!exam || !exam->isOpen() || exam->isEmpty() || exam->position() < 0)
        return;
    // An exam still being added has no stored row to read, so only its list is reloaded.
    if (exam->editMode() == Recordset::EditMode::AddNew) {
        panel->reloadList(field);
        return;
    }
    QString value;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT %1 FROM Exame WHERE Número_Exame = ?").arg(SqlNames::sql(column)));
    q.addBindValue(exam->value(QStringLiteral("Número_Exame")));
    // A failed query, no row or a NULL column leaves `value` empty, and then the panel keeps its
    // current value.
    if (q.exec() && q.next() && !q.value(0).isNull())
        value = q.value(0).toString();
    q.finish();
    // The list is reloaded before the value is set, so the new value is set against the refreshed
    // list.
    panel->reloadList(field);
    if (!value.isEmpty() && value != panel->value(field).toString())
        panel->setValue(field, value);
}

} // namespace ExamRegistryButton
