// The patient window's searches, local, external and on the worklist, and
// the list of patients they fill.

#include "app/BasVellumar.h"
#include "app/BasVellumarWindows.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldPanel.h"
#include "data/Database.h"
#include "patients/dicom/DicomBridge.h"
#include "patients/ExternalPatientImport.h"
#include "patients/ExternalPatientSource.h"
#include "patients/frmPaciente.h"
#include "patients/frmPaciente_p.h"
#include "patients/IntegrationConfig.h"
#include "patients/PatientIntegration.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTreeWidget>

using namespace frmPacienteInternal;

namespace {

// Field names of the external search panel.
const QString kRecordNumber = QStringLiteral("Prontuário");
const QString kAttendanceCode = QStringLiteral("Código_Atendimento");

} // namespace

// --- Result list --------------------------------------------------------------

bool frmPaciente::Paciente_Lista_Atualizar(const QString &statement, const QVariantList &bindValues)
{
    // The bind values fill the statement's "?" placeholders in order.
    Recordset *rs = DataEnvironment::instance().recordset(kList);
    if (!DataEnvironment::instance().reopen(rs, statement, bindValues)) {
        Messages::error(Messages::failedWhile(QStringLiteral("buscar os pacientes")), rs->lastErrorNumber(),
                        rs->lastErrorText());
        return false;
    }
    // reopen() announced the list; fillListFromRecordset() refilled it.
    return true;
}

void frmPaciente::fillListFromRecordset(const QString &rebindName)
{
    // Runs on every rebind announcement, but only the patient list's announcement refills the
    // list.
    if (rebindName != kListRebind)
        return;
    Recordset *rs = DataEnvironment::instance().recordset(kList);
    // Columns are looked up by name. Without an ID_Paciente column, no rows are added and the
    // result reads 0.
    const int idColumn = rs->fieldIndex(QStringLiteral("ID_Paciente"));
    const int nameColumn = rs->fieldIndex(kFullName);
    // Suppressed so that clearing and selecting rows does not load a patient for each change. The
    // single onPatientSelected call at the end loads the first row, or clears the panel when the
    // list is empty.
    m_suppress = true;
    lstPacientes->clear();
    // A closed recordset gives an empty list.
    const int rows = rs->isOpen() ? rs->recordCount() : 0;
    for (int row = 0; row < rows && idColumn >= 0; ++row) {
        auto *item = new QListWidgetItem(rs->rowValue(row, nameColumn).toString(), lstPacientes);
        item->setData(Qt::UserRole, rs->rowValue(row, idColumn).toInt());
    }
    lblResultado->setText(QStringLiteral("Resultado da busca: %1").arg(lstPacientes->count()));
    if (lstPacientes->count() > 0)
        lstPacientes->setCurrentRow(0);
    m_suppress = false;
    onPatientSelected();
}

int frmPaciente::shownPatientId() const
{
    const QListWidgetItem *item = lstPacientes->currentItem();
    // Each row's patient id is stored under Qt::UserRole. With no current row, the result is 0.
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

bool frmPaciente::selectPatient(int patientId)
{
    for (int row = 0; row < lstPacientes->count(); ++row) {
        if (lstPacientes->item(row)->data(Qt::UserRole).toInt() == patientId) {
            // Selecting the row that is already current does not signal a change in Qt, so the
            // patient is reloaded directly.
            if (lstPacientes->currentRow() == row)
                onPatientSelected();
            else
                lstPacientes->setCurrentRow(row);
            return true;
        }
    }
    return false;
}

void frmPaciente::onPatientSelected()
{
    // Ignored during the program's own list changes, and while editing, so unsaved panel values
    // are not overwritten.
    if (m_suppress || m_state != Browsing)
        return;
    const int id = shownPatientId();
    if (id <= 0)
        clearPatientPanel();
    else
        loadPatientIntoPanel(id);
}

void frmPaciente::clearPatientPanel()
{
    m_record.clear();
    pnlPaciente->clearValues();
    pnlPaciente->setChangedByUser(false);
    updateButtons();
}

void frmPaciente::loadPatientIntoPanel(int patientId)
{
    // A failed load tells a database error apart from a patient that no longer exists. Either way,
    // the panel is emptied.
    if (!m_record.load(patientId)) {
        if (m_record.hasError())
            Messages::error(Messages::failedWhile(QStringLiteral("carregar o paciente")), m_record.lastErrorNumber(),
                            m_record.lastErrorText());
        else
            Messages::warn(QStringLiteral("Paciente não localizado."));
        clearPatientPanel();
        return;
    }
    for (int i = 0; i < pnlPaciente->fieldCount(); ++i) {
        const QString name = pnlPaciente->fieldName(i);
        // The full name comes from fullName(), and the plan id is skipped. Panel fields with no
        // record counterpart keep whatever value they had.
        if (sameField(name, kFullName)) {
            pnlPaciente->setValue(i, m_record.fullName());
            continue;
        }
        const QString field = PatientRecord::canonicalField(name);
        if (field.isEmpty() || field == QLatin1String("ID_Convenio_Plano"))
            continue;
        pnlPaciente->setValue(i, m_record.value(field));
    }
    pnlPaciente->setChangedByUser(false);
    updateButtons();
}

// --- Searching ----------------------------------------------------------------

void frmPaciente::search()
{
    if (m_state != Browsing)
        return;
    // An exam created through an integration keeps its patient, so no search runs.
    if (m_eAlteracao && m_exameTemAtendimento) {
        Messages::warn(QStringLiteral("Como o exame foi criado a partir de uma integração com outro programa não é possível "
                                      "alterar o paciente do exame."));
        return;
    }
    if (chkExterno->isChecked())
        externalSearch();
    else
        localSearch();
}

void frmPaciente::localSearch()
{
    // Entries the panel refuses stay available as text through isFieldInvalid and text().
    pnlConsulta->commitEdits();
    QList<PatientSearch::Criterion> criteria;
    for (int i = 0; i < pnlConsulta->fieldCount(); ++i) {
        const QString name = pnlConsulta->fieldName(i);
        // A refused entry (a date that does not exist) is judged as typed.
        const QVariant value = pnlConsulta->isFieldInvalid(name) ? QVariant(pnlConsulta->text(name)) : pnlConsulta->value(i);
        // Every search field becomes a criterion, empty ones included. PatientSearch::build
        // decides which of them count.
        criteria.append({name, value});
    }
    const PatientSearch::Mode mode = optIdentico->isChecked() ? PatientSearch::Mode::Identical : PatientSearch::Mode::Similar;
    const PatientSearch::Result r = PatientSearch::build(criteria, mode, Database::dialectOf(ConnectionHolder::database()),
                                                         Session::current().languageIndex);
    // When the criteria cannot be built, the message is shown, the named field is focused and the
    // list stays as it was.
    if (!r.ok) {
        Messages::show(r.message, r.title);
        if (!r.focusField.isEmpty())
            pnlConsulta->focusField(r.focusField);
        return;
    }
    // A local search drops all external results, so a later choice attaches no attendance or
    // worklist item from an earlier external search.
    m_foundAttendance.reset();
    m_recordAttendances.clear();
    m_worklist.clear();
    lvwWorklist->clear();
    Paciente_Lista_Atualizar(r.sql, r.bindValues);
}

void frmPaciente::externalSearch()
{
    pnlExterno->commitEdits();
    m_foundAttendance.reset();
    m_recordAttendances.clear();
    // With the integration disabled, the external checkbox searches the external database by
    // record number.
    const int type = m_externalEnabled ? m_externalType : int(IntegrationConfig::ExternalDatabase);
    if (type == IntegrationConfig::DicomWorklist) {
        worklistSearch();
        return;
    }
    // This statement returns no rows. It empties the list when an attendance lookup finds nothing
    // usable.
    const QString emptyList = PatientSearch::emptyListStatement(Database::dialectOf(ConnectionHolder::database()));
    if (type == IntegrationConfig::AttendanceByCode || type == IntegrationConfig::AttendanceByCodeAndType) {
        const QString code = pnlExterno->value(kAttendanceCode).toString().trimmed();
        if (code.isEmpty()) {
            Messages::warn(QStringLiteral("Para realizar a busca preencha o campo."));
            pnlExterno->focusField(kAttendanceCode);
            return;
        }
        IntegrationAttendances lookups;
        Attendance attendance;
        bool found = false;
        if (type == IntegrationConfig::AttendanceByCodeAndType) {
            const QString localType = pnlExterno->value(kExamType).toString().trimmed();
            if (localType.isEmpty()) {
                Messages::warn(QStringLiteral("Para realizar a busca preencha o campo."));
                pnlExterno->focusField(kExamType);
                return;
            }
            bool ok = true;
            // The local exam type is translated to the origin's equivalent. When ok is false, the
            // search stops. An empty equivalent counts as not found.
            const QString originType = PatientIntegration::Integracao_TipoExameEquivalenteObter(localType, false, &ok);
            if (!ok)
                return;
            found = !originType.isEmpty() && lookups.findByCodeAndType(code, originType, &attendance);
        } else {
            found = lookups.findByCode(code, &attendance);
        }
        // Errors are checked before the result, so a failed lookup is not reported as "not found".
        if (lookups.lastErrorNumber() != 0) {
            Messages::error(Messages::failedWhile(QStringLiteral("buscar o atendimento")), lookups.lastErrorNumber(),
                            lookups.lastErrorText());
            return;
        }
        if (!found) {
            Paciente_Lista_Atualizar(emptyList);
            Messages::warn(QStringLiteral("Número de atendimento não localizado."));
            return;
        }
        // An attendance without a record number cannot be tied to a patient.
        if (attendance.recordNumber.isEmpty()) {
            Paciente_Lista_Atualizar(emptyList);
            Messages::warn(QStringLiteral("Sistema de integração não retornou o código do prontuário."));
            return;
        }
        // Kept for choose(), which validates it before returning it with the patient.
        m_foundAttendance = attendance;
        showExternalPatient(attendance.recordNumber);
        return;
    }

    const QString record = pnlExterno->value(kRecordNumber).toString().trimmed();
    if (record.isEmpty()) {
        Messages::warn(QStringLiteral("Para realizar a busca preencha o campo."));
        pnlExterno->focusField(kRecordNumber);
        return;
    }
    showExternalPatient(record);
    // The record's attendances are listed only when a patient was imported and shown. On failure
    // the list stays empty, so choose() returns only the patient.
    if (type == IntegrationConfig::AttendanceByRecord && shownPatientId() > 0) {
        IntegrationAttendances lookups;
        if (!lookups.listForRecord(record, &m_recordAttendances))
            Messages::error(Messages::failedWhile(QStringLiteral("buscar os atendimentos")), lookups.lastErrorNumber(),
                            lookups.lastErrorText());
    }
}

void frmPaciente::showExternalPatient(const QString &recordNumber)
{
    // When the patient is not found and there is no error, id stays 0. A found patient without an
    // external id is not imported either.
    ExternalPatientSource source = ExternalPatientSource::fromConfiguration();
    ExternalPatient patient;
    const bool found = source.findByRecordNumber(recordNumber, &patient);
    if (!found && source.hasError()) {
        showImportedPatient(0);
        Messages::show(source.lastErrorText(), QStringLiteral("Erro - ") + QString::number(source.lastErrorNumber()));
        return;
    }
    int id = 0;
    if (found && !patient.externalId().isEmpty())
        id = ExternalPatientImport().copy(patient, Session::current().currentUserId);
    showImportedPatient(id);
}

void frmPaciente::showImportedPatient(int patientId)
{
    const SqlDialect dialect = Database::dialectOf(ConnectionHolder::database());
    // Lists only the patient with that id. The id is passed as a bound value.
    Paciente_Lista_Atualizar(QStringLiteral("SELECT ") + PatientSearch::selectList(dialect)
                                 + QStringLiteral(" FROM Paciente WHERE ID_Paciente = ?"),
                             {patientId});
}

bool frmPaciente::worklistSearch()
{
    m_worklist.clear();
    // Suppressed so that clearing the tree does not trigger a worklist import.
    m_suppress = true;
    lvwWorklist->clear();
    m_suppress = false;

    WorklistQuery query;
    const QDate today = QDate::currentDate();
    // The date window runs from m_worklistDaysBefore days before today to m_worklistDaysAfter days
    // after. With 2 and 1 on the 10th, it covers the 8th to the 11th.
    query.from = today.addDays(-m_worklistDaysBefore);
    query.to = today.addDays(m_worklistDaysAfter);
    // The record number field serves as the DICOM patient id filter.
    query.patientId = pnlExterno->value(kRecordNumber).toString().trimmed();
    DicomBridge bridge;
    QList<WorklistItem> items;
    if (!bridge.queryWorklist(WorklistSettings::fromStation(Session::current().dicomStationSettings), query, &items)) {
        showImportedPatient(0);
        Messages::error(Messages::failedWhile(QStringLiteral("obter a WorkList")), bridge.lastErrorNumber(),
                        bridge.lastErrorText());
        return false;
    }
    QStringList modalities;
    // When the clinic's modalities cannot be read, the patient list is emptied and the search
    // reports failure.
    if (!PatientIntegration::clinicModalities(Session::current().currentClinicId, &modalities)) {
        showImportedPatient(0);
        return false;
    }
    // Only items whose modality belongs to the current clinic are kept. The item's modality is
    // trimmed and upper-cased before comparing, so " ct" is compared as "CT".
    for (const WorklistItem &item : std::as_const(items)) {
        if (modalities.contains(item.modality.trimmed().toUpper()))
            m_worklist.append(item);
    }
    m_suppress = true;
    for (int i = 0; i < m_worklist.size(); ++i) {
        const WorklistItem &item = m_worklist.at(i);
        QString when = BasVellumar::FormatDateForLanguage(item.scheduledDate);
        if (item.scheduledTime.isValid())
            when += QStringLiteral(" ") + item.scheduledTime.toString(QStringLiteral("HH:mm"));
        auto *row = new QTreeWidgetItem(lvwWorklist, {when, item.patientName.fullName(), item.modality});
        // The row stores its index into m_worklist, which choose() and onWorklistSelected read
        // back.
        row->setData(0, Qt::UserRole, i);
    }
    m_suppress = false;
    // An empty worklist also empties the patient list, yet counts as a successful search.
    if (m_worklist.isEmpty()) {
        showImportedPatient(0);
        return true;
    }
    // The selection happens after m_suppress is cleared, so onWorklistSelected, which returns
    // while it is set, can act on it.
    lvwWorklist->setCurrentItem(lvwWorklist->topLevelItem(0));
    return true;
}

void frmPaciente::onWorklistSelected()
{
    if (m_suppress || m_state != Browsing)
        return;
    const QTreeWidgetItem *row = lvwWorklist->currentItem();
    if (!row)
        return;
    const int index = row->data(0, Qt::UserRole).toInt();
    if (index < 0 || index >= m_worklist.size())
        return;
    // Each selection converts the worklist entry to an external patient, copies it into the local
    // register and lists it.
    const ExternalPatient patient = PatientIntegration::patientFromWorklist(m_worklist.at(index));
    showImportedPatient(ExternalPatientImport().copy(patient, Session::current().currentUserId));
}
