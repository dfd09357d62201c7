/*
 * Saves the edit panel of a signed exam in order. check validates the panel against the type's
 * mandatory fields and NewExam::checkSave. values turns the panel into column/value pairs, and
 * save writes only the changed ones into rsExame's current record. ExamWriter::Update_Exame then
 * writes the record together with an audit row, and the last client and responsible are remembered
 * before the main window refreshes. The re-sign comes last and reads the exam's signature state
 * again from the database.
 */
#include "workspace/examedit/ExamEditSave.h"

#include "app/MessageService.h"
#include "app/SettingsStore.h"
#include "app/StringTable.h"
#include "app/audit/AuditTrail.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/Recordset.h"
#include "data/schema/Schema.h"
#include "printing/signing/ExamSigning.h"
#include "workspace/ExamFieldRules.h"
#include "workspace/ExamWriter.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Whitespace counts as empty: "  " is empty, while a number 0 becomes "0" and is not.
bool isEmptyValue(const QVariant &value)
{
    return value.isNull() || !value.isValid() || value.toString().trimmed().isEmpty();
}

// Spelled upper-case because the panel's keys are upper-cased.
const QString kDoctor = QStringLiteral("PACIENTE_MÉDICO");

// The fields this save does not check: they belong to the patient registry,
// or are the collection and menstruation dates and the responsible.
bool uncheckedHere(const QString &upperField)
{
    // Compared against an upper-cased name, so these entries and the patient fields are matched in
    // upper case.
    static const QStringList others{QStringLiteral("IDADE"), QStringLiteral("DATA_COLETA"), QStringLiteral("DATA_MESTRUAÇÃO"),
                                    QStringLiteral("PATOLOGISTA_RESPONSÁVEL")};
    if (others.contains(upperField))
        return true;
    for (const QString &field : ExamFieldRules::patientFields())
        if (field.toUpper() == upperField)
            return true;
    return false;
}

// The row's column for a name in any case: the panel's names come upper-cased,
// accents included, which the record set's own lookup does not fold.
int columnOf(const Recordset &row, const QString &name)
{
    // The exact name is tried first; otherwise each column name is compared upper-cased, and -1
    // means the row has no such column.
    const int index = row.fieldIndex(name);
    if (index >= 0)
        return index;
    const QString upper = name.toUpper();
    for (int i = 0; i < row.fieldCount(); ++i)
        if (row.fieldName(i).toUpper() == upper)
            return i;
    return -1;
}

} // namespace

ExamEditSave::ExamEditSave(const QSqlDatabase &db, Recordset *row, int languageIndex, int userId)
    : m_db(db), m_row(row), m_languageIndex(languageIndex), m_userId(userId)
{
}

NewExam::Refusal ExamEditSave::check(const NewExam::Panel &panel, const QDate &today) const
{
    // A field the layout lacks is read from the row.
    const auto current = [&](const QString &field) {
        const QString key = field.toUpper();
        // Panel keys are upper-cased, but the row is read with the field's own spelling.
        return panel.contains(key) ? panel.value(key).value : m_row->value(field);
    };
    const auto refuse = [](int entry, const QString &field) {
        return NewExam::Refusal{st(entry), st(Str::Attention), field};
    };

    // A null or missing type converts to 0, so an exam without a type is refused before any other
    // check.
    const int type = current(QStringLiteral("Tipo_Exame")).toInt();
    if (type == 0)
        return refuse(Str::ChooseExamTypeToSave, QStringLiteral("Tipo_Exame"));
    if (isEmptyValue(current(QStringLiteral("Número_Exame"))))
        return refuse(Str::TypeExamNumberAndEnter, QStringLiteral("Número_Exame"));

    QSqlError error;
    // Mandatory fields depend on both the type and the extra type.
    const NewExam::Mandatory mandatory =
        NewExam::mandatoryFields(m_db, type, current(QStringLiteral("Tipo_Exame_Extra")).toString(), &error);
    // This refusal carries the error text with the default title and names no field, so the window
    // has nothing to focus.
    if (error.isValid())
        return {Messages::errorText(Messages::failedWhile(QStringLiteral("ler os campos obrigatórios")),
                                    error.nativeErrorCode().toLongLong(), error.text()),
                Messages::defaultTitle(), QString()};
    // The first empty mandatory field, in the order mandatory.fields gives, is the one refused.
    for (const QString &field : mandatory.fields) {
        const QString key = field.toUpper();
        if (panel.contains(key)) {
            if (isEmptyValue(panel.value(key).value))
                return {st(Str::FieldQuoteStart) + panel.value(key).caption + st(Str::MandatoryFieldEnd), st(Str::Attention), field};
            continue;
        }
        // Not in the layout: the stored value must be there, and the message
        // names the column as the schema spells it.
        if (!m_row->hasField(field) || !isEmptyValue(m_row->value(field)))
            continue;
        const SchemaColumn *column = Schema::vellumar().column(QStringLiteral("Padrão_Campos_Obrigatórios"), field);
        const QString name = column ? column->name : field;
        return {st(Str::FieldQuoteStart) + name + st(Str::MandatoryFieldEnd), st(Str::Attention), field};
    }

    // Fields this save leaves alone are dropped before the shared new-exam check sees them.
    NewExam::Panel checked;
    for (auto it = panel.cbegin(); it != panel.cend(); ++it) {
        if (!uncheckedHere(it.key()))
            checked.insert(it.key(), it.value());
    }
    // These six are always given to checkSave; a field the layout lacks is taken from the row as a
    // locked field without a caption.
    for (const char *name : {"ID_Cliente", "Sair_Impresso", "Sair_EmailProcedência", "Sair_EmailPaciente",
                             "Sair_EmailRequisitante", "Sair_Site"}) {
        const QString field = QString::fromUtf8(name);
        if (!checked.contains(field.toUpper()))
            checked.insert(field.toUpper(), NewExam::PanelField{m_row->value(field), false, QString()});
    }
    return NewExam::checkSave(checked, true, mandatory, m_languageIndex, today);
}

NewExam::Values ExamEditSave::values(const NewExam::Panel &panel) const
{
    // Only true when the layout has the doctor field and the user emptied it; a layout without it
    // never keeps anything back.
    const bool keepDoctor = panel.contains(kDoctor) && isEmptyValue(panel.value(kDoctor).value);
    const QStringList doctorColumns{kDoctor, QStringLiteral("PACIENTE_MÉDICO_CRM"), QStringLiteral("PACIENTE_MÉDICO_DR_DRA")};
    NewExam::Values values;
    for (const auto &[field, value] : NewExam::rowValues(m_db, panel, false, m_languageIndex)) {
        if (keepDoctor && doctorColumns.contains(field))
            continue;
        // An emptied panel field over a stored null is left out, so the column stays null instead
        // of taking what rowValues gives for an empty field.
        if (panel.contains(field) && isEmptyValue(panel.value(field).value) && m_row->value(columnOf(*m_row, field)).isNull())
            continue;
        values << qMakePair(field, value);
    }
    // The panel already put the emptied doctor into the row: the stored
    // doctor goes back, with its CRM and title.
    if (keepDoctor) {
        // A doctor column the row lacks is skipped.
        for (const QString &column : doctorColumns) {
            const int index = columnOf(*m_row, column);
            if (index >= 0)
                values << qMakePair(column, m_row->rowValue(m_row->position(), index));
        }
    }
    // The exam number and the user go last; save applies pairs in order, so these win over any
    // earlier pair of the same column.
    const QString key = QStringLiteral("NÚMERO_EXAME");
    const QVariant number = panel.contains(key) ? panel.value(key).value : m_row->value(columnOf(*m_row, key));
    values << qMakePair(QStringLiteral("Número_Exame"), QVariant(number.toString().trimmed()));
    values << qMakePair(QStringLiteral("ID_Usuário"), QVariant(m_userId));
    return values;
}

ExamEditSave::Outcome ExamEditSave::save(const NewExam::Panel &panel, SettingsStore &store, const Refresh &refresh,
                                         bool resignAfter, ExamSigning *signing, const QDate &today) const
{
    const NewExam::Refusal refusal = check(panel, today);
    if (refusal.refused()) {
        // A refusal without its own title is shown under the default one.
        Messages::show(refusal.text, refusal.title.isEmpty() ? Messages::defaultTitle() : refusal.title);
        return {Result::Refused, refusal.field};
    }
    QVariantMap before, after;
    for (const auto &[field, value] : values(panel)) {
        const int index = columnOf(*m_row, field);
        // Pairs naming no column of the row are dropped.
        if (index < 0)
            continue;
        const QVariant now = m_row->value(index);
        // A change of null-ness alone counts as a change. Only changed columns are written and
        // audited, under the row's own spelling of their names.
        if (now.isNull() != value.isNull() || now != value) {
            before.insert(m_row->fieldName(index), now);
            after.insert(m_row->fieldName(index), value);
            m_row->setValue(m_row->fieldName(index), value);
        }
    }
    // The edit of a signed exam and its audit row commit together.
    const QString examNumber = m_row->value(QStringLiteral("Número_Exame")).toString();
    const auto audit = [&](QString *error) {
        return AuditTrail::append(ConnectionHolder::database(m_row->connectionName()), {AuditTrail::EditedAfterSigning, examNumber, before, after}, QString(), error);
    };
    // A failed write keeps what was typed pending; nothing below runs on it.
    if (!ExamWriter::Update_Exame(m_row, audit))
        return {Result::NotWritten, QString()};

    // Read again after the write, and used for the refresh and the re-sign query.
    const QString number = m_row->value(QStringLiteral("Número_Exame")).toString();
    const QVariant client = m_row->value(QStringLiteral("ID_Cliente"));
    // A null client or responsible leaves the remembered setting as it was.
    if (!client.isNull())
        store.setText(SettingKeys::LastClient, client.toString());
    const QVariant responsible = m_row->value(QStringLiteral("Patologista_Responsável"));
    if (!responsible.isNull())
        store.setText(SettingKeys::LastResponsiblePathologist, responsible.toString());
    // The main window is refreshed before any re-sign, so a failed re-sign still leaves the
    // written data shown.
    if (refresh)
        refresh(number);

    // Without a re-sign request or a signing object the save ends here as saved.
    if (!resignAfter || !signing)
        return {Result::Saved, QString()};
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT Assinatura FROM Exame WHERE Número_Exame = ?"));
    q.addBindValue(number);
    // The data is already written, so this failure is reported as ResignFailed, not NotWritten.
    if (!q.exec() || !q.next()) {
        Messages::error(Messages::failedWhile(QStringLiteral("assinar o laudo")), q.lastError().nativeErrorCode().toLongLong(),
                        q.lastError().text());
        return {Result::ResignFailed, QString()};
    }
    // Only a stored 1 counts as signed; null or any other value signs as if unsigned.
    const bool isSigned = q.value(0).toInt() == 1;
    q.finish();
    return {resign(*signing, number, isSigned) ? Result::Saved : Result::ResignFailed, QString()};
}

bool ExamEditSave::resign(ExamSigning &signing, const QString &number, bool isSigned)
{
    const QString title = Messages::attentionTitle();
    // An unsigned exam needs only a signature.
    if (!isSigned) {
        if (signing.Exame_Assinar(number))
            return true;
        Messages::show(QStringLiteral("O exame foi salvo com sucesso, porém a nova assinatura falhou, tente novamente."), title);
        return false;
    }
    // Whatever would stop the new signature stops before the old one goes,
    // so a refusal leaves the exam signed with its PDFs.
    if (!signing.mayWithdrawAndSign(number) || !signing.Exame_Assinar(number)) {
        // A refusal of mayWithdrawAndSign or a failed first Exame_Assinar call is reported as a
        // failed removal.
        Messages::show(QStringLiteral("O exame foi salvo com sucesso, porém a remoção da assinatura falhou, tente novamente."), title);
        return false;
    }
    // The second Exame_Assinar call gives the new signature; a failure here is reported with the
    // earlier signature already removed.
    if (signing.Exame_Assinar(number))
        return true;
    Messages::show(QStringLiteral("O exame foi salvo com sucesso, a assinatura anterior for removida, porém a nova assinatura "
                                  "falhou, tente novamente."),
                   title);
    return false;
}

bool ExamEditSave::resignOnSave(const SettingsStore &store)
{
    bool ok = false;
    // A missing or non-numeric setting reads as on: "" or "x" gives true, "0" gives false, and "2"
    // gives true.
    const int stored = store.text(SettingKeys::ResignOnSave).trimmed().toInt(&ok);
    return !ok || stored != 0;
}

void ExamEditSave::setResignOnSave(SettingsStore &store, bool on)
{
    store.setNumber(SettingKeys::ResignOnSave, on ? 1 : 0);
}
