/*
 * Connects the exam value calculations to a data panel and its exam recordset. Inputs come from
 * the panel for each field it shows and from the row otherwise; the chosen calculation runs, and
 * the result goes into the panel, the row or both. recalculate is the one path both entry points
 * take, and buttonClicked picks the kind from the installation settings and decides whether the
 * procedures window opens before or after it. A refusal focuses the field the calculation names
 * and returns before any value is written.
 */
#include "workspace/ExamValuePanel.h"

#include "app/login/Permissions.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldPanel.h"
#include "workspace/ExamWriter.h"

namespace ExamValuePanel {

namespace {

const QString ValueField = QStringLiteral("Valor_Exame");

bool hasRow(const Target &target)
{
    // Without an open recordset holding at least one row there is nothing to calculate; both
    // recalculate and buttonClicked stop here.
    return target.exam && target.exam->isOpen() && target.exam->recordCount() > 0;
}

// The panel's value of a field it shows, otherwise the row's.
QVariant shown(const Target &target, const QString &field)
{
    // A negative index means the panel does not show the field; a field in neither the panel nor
    // the row yields an invalid QVariant.
    if (target.panel->fieldIndex(field) >= 0)
        return target.panel->value(field);
    return target.exam->hasField(field) ? target.exam->value(field) : QVariant();
}

ExamValue::ExamInputs inputs(const Target &target)
{
    ExamValue::ExamInputs exam;
    exam.number = shown(target, QStringLiteral("Número_Exame")).toString().trimmed();
    exam.category = shown(target, QStringLiteral("Categoria"));
    exam.chQuantity = shown(target, QStringLiteral("QTD_CH"));
    exam.examQuantity = shown(target, QStringLiteral("QTD_Exames"));
    // The signed state is read only from the row, never from the panel.
    exam.isSigned = target.exam->value(QStringLiteral("Assinatura")).toInt() != 0;
    return exam;
}

} // namespace

bool recalculate(const Target &target, ExamValue::Kind kind, bool save, QString *faultField, bool proceduresJustShown)
{
    // Cleared first, so a field left over from an earlier call never survives a success or an
    // early return.
    if (faultField)
        faultField->clear();
    if (!target.panel || !hasRow(target))
        return false;
    const QString connection = DataEnvironment::instance().sharedConnectionName();
    const int permission = Permissions::Verifica_Permissão(QStringLiteral("AlterarCadastroAposAssinado"));
    const ExamValue::ExamInputs exam = inputs(target);
    // Any kind other than ByCategory, including ProceduresFirst, is calculated by procedures.
    const ExamValue::Result result = kind == ExamValue::Kind::ByCategory
        ? ExamValue::byCategory(exam, permission, connection)
        : ExamValue::byProcedures(exam, permission, proceduresJustShown, connection);
    if (!result.ok()) {
        // A refusal that names no field focuses nothing, and faultField stays empty.
        if (!result.faultField.isEmpty()) {
            target.panel->focusField(result.faultField);
            if (faultField)
                *faultField = result.faultField;
        }
        return false;
    }
    const QString value = result.value->storageText();
    if (target.panel->fieldIndex(ValueField) >= 0)
        target.panel->setValue(ValueField, value);
    if (save) {
        // Only a differing value is set, so an unchanged value adds no pending edit of its own.
        if (target.exam->value(ValueField).toString() != value)
            target.exam->setValue(ValueField, value);
        // A row still in AddNew mode is not written here and counts as success; otherwise the
        // result is Update_Exame's.
        return target.exam->editMode() == Recordset::EditMode::AddNew || ExamWriter::Update_Exame(target.exam);
    }
    // When the panel does not show Valor_Exame, the row takes the value directly, so it is not
    // lost.
    if (target.panel->fieldIndex(ValueField) < 0)
        target.exam->setValue(ValueField, value);
    // A computed value is an edit the user asked for: the window enters editing.
    target.panel->setChangedByUser(true);
    if (target.valueChanged)
        target.valueChanged(ValueField, value);
    return true;
}

void buttonClicked(const Target &target, const std::function<void()> &showProcedures)
{
    if (!hasRow(target))
        return;
    // ByProcedures computes the category value and then shows the procedures; ProceduresFirst
    // shows them first and then totals them, taking an exam with no procedures as 0.
    switch (ExamValue::calculationKind(DataEnvironment::instance().sharedConnectionName())) {
    case ExamValue::Kind::ByCategory:
        recalculate(target, ExamValue::Kind::ByCategory, false);
        break;
    case ExamValue::Kind::ByProcedures:
        recalculate(target, ExamValue::Kind::ByCategory, false);
        if (showProcedures)
            showProcedures();
        break;
    case ExamValue::Kind::ProceduresFirst:
        if (showProcedures)
            showProcedures();
        recalculate(target, ExamValue::Kind::ByProcedures, false, nullptr, true);
        break;
    }
}

} // namespace ExamValuePanel
