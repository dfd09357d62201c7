/*
 * Copies a patient from an external source into the local register within one database
 * transaction. copy() looks the patient up by ID_Paciente_Externo and chooses which fields to
 * write. For a stored patient these are the fields its refresh flags allow; for a new patient they
 * are all the fields the source carries. A health plan value is first passed through
 * registerPlan(). The record is then saved, and each duplicate RG or CIC is replaced and the save
 * tried again. Any documents dropped this way go to DocumentConflictLog before the commit, and
 * only after the commit do inserted() and lastConflict() describe the call.
 */
#include "patients/ExternalPatientImport.h"

#include "app/MessageService.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/TransactionScope.h"
#include "data/Database.h"
#include "patients/IntegrationConfig.h"
#include "patients/PatientRecord.h"

#include <QSet>

namespace {

const QString kPlan = QStringLiteral("Convênio");
const QString kName = QStringLiteral("Nome");
const QString kExternalId = QStringLiteral("ID_Paciente_Externo");

} // namespace

ExternalPatientImport::ExternalPatientImport(const QString &connectionName)
    : m_connection(connectionName)
{
}

QString ExternalPatientImport::planKey(const QString &name)
{
    // Trims before cutting to PlanNameLength and trims again afterwards. A name whose 30th
    // character is a space therefore keys on 29 characters, with no trailing blank.
    return name.trimmed().left(PlanNameLength).trimmed();
}

bool ExternalPatientImport::registerPlan(const QString &name, QString *stored)
{
    const QString key = planKey(name);
    *stored = key;
    // A blank plan needs no lookup or insert. The caller gets an empty stored value and success.
    if (key.isEmpty())
        return true;
    const SqlDialect dialect = Database::dialectOf(ConnectionHolder::database(m_connection));
    QueryRunner find(m_connection);
    // Both sides are folded through the dialect, so case and accents do not affect the match. When
    // several rows match, ORDER BY ID_Convênio returns the spelling registered first.
    if (!find.run(QStringLiteral("SELECT Convênio FROM Convênio WHERE ") + dialect.folded(QStringLiteral("Convênio"))
                      + QStringLiteral(" = ? ORDER BY ID_Convênio"),
                  {SqlDialect::foldText(key)})) {
        Messages::error(QStringLiteral("Ao verificar se o convênio '") + name + QStringLiteral("' foi cadastrado, ocorreu o seguinte erro: "),
                        find.lastErrorNumber(), find.lastErrorText());
        return false;
    }
    if (!find.isEmpty()) {
        *stored = find.value(0, 0).toString();
        return true;
    }
    QueryRunner add(m_connection);
    // The truncated key is inserted, not the full name from the source, so a later lookup of the
    // same name finds this row.
    if (!add.run(QStringLiteral("INSERT INTO Convênio (Convênio) VALUES (?)"), {key})) {
        Messages::error(QStringLiteral("Ao adicionar o convênio '") + name + QStringLiteral("', ocorreu o seguinte erro: "),
                        add.lastErrorNumber(), add.lastErrorText());
        return false;
    }
    return true;
}

int ExternalPatientImport::copy(const ExternalPatient &patient, int userId)
{
    // Resets the results first, so inserted() and droppedDocuments() never carry over from an
    // earlier call when this one returns early.
    m_inserted = false;
    m_conflict = DocumentConflictLog::Entry();
    const QString key = patient.externalId();
    // A patient without an external key is not copied, and no message is shown.
    if (key.isEmpty())
        return 0;

    const QSqlDatabase db = ConnectionHolder::database(m_connection);
    // Every early return after begin() skips commit(), so none of this call's writes are
    // committed.
    TransactionScope scope(db);
    if (!scope.begin()) {
        Messages::error(Messages::failedWhile(QStringLiteral("adicionar o paciente")), -1, scope.lastError().text());
        return 0;
    }

    PatientRecord record(m_connection);
    if (m_now.isValid())
        record.setNow(m_now);
    // A false result without an error only means no local patient has this key, which leads to the
    // insert path.
    const bool found = record.loadByExternalId(key);
    if (!found && record.hasError()) {
        Messages::error(Messages::failedWhile(QStringLiteral("adicionar o paciente")), record.lastErrorNumber(),
                        record.lastErrorText());
        return 0;
    }
    const QString failureContext = found ? Messages::failedWhile(QStringLiteral("atualizar dados do convênio"))
                                         : Messages::failedWhile(QStringLiteral("adicionar o paciente"));

    // The fields this copy writes.
    QSet<QString> fields;
    if (found) {
        ExternalRefreshSettings settings(m_connection);
        // When the flags cannot be read, nothing is written. The stored patient's id is still
        // returned, so the caller keeps working with that patient.
        if (!settings.load()) {
            if (settings.hasError())
                Messages::error(failureContext, settings.lastErrorNumber(), settings.lastErrorText());
            else
                Messages::warn(QStringLiteral("Não localizado valores de 'PadraoPacienteExterno'"));
            // The stored patient stays as it is and is still the one shown.
            return record.id();
        }
        for (const QString &field : patient.values.keys()) {
            // The name flag covers the whole name.
            const QString flag = field.startsWith(QLatin1String("Nome_")) ? kName : field;
            if (field == kExternalId || settings.refreshes(flag))
                fields.insert(field);
        }
    } else {
        // A new patient takes every field the source carries. Fields the source lacks are not set
        // in the record.
        for (const QString &field : patient.values.keys())
            fields.insert(field);
    }

    // Takes a snapshot of the stored values before any are overwritten. The duplicate handling
    // below restores a document from it.
    QVariantMap stored;
    for (const QString &field : PatientRecord::fieldNames())
        stored.insert(field, record.value(field));
    for (const QString &field : std::as_const(fields)) {
        // Fields that PatientRecord does not recognise are skipped.
        if (PatientRecord::canonicalField(field).isEmpty())
            continue;
        QVariant value = patient.value(field);
        if (field == kPlan) {
            QString plan;
            // registerPlan() has already shown its message, so the copy simply stops with 0.
            if (!registerPlan(value.toString(), &plan))
                return 0;
            value = plan;
        }
        // A value the column cannot hold is left out rather than stopping the copy.
        record.setValue(field, value);
    }

    DocumentConflictLog::Entry conflict;
    bool saved = false;
    // Each failed save caused by a duplicate RG or CIC replaces that one field before the next
    // try. Four attempts give both documents room to conflict and be retried.
    for (int attempt = 0; attempt < 4 && !saved; ++attempt) {
        saved = found ? record.update(userId) : record.insert(userId);
        if (saved)
            break;
        const int error = record.lastErrorNumber();
        // Any other save error ends the copy with its message.
        if (error != PatientRecord::DuplicateRg && error != PatientRecord::DuplicateCic) {
            Messages::error(failureContext, record.lastErrorNumber(), record.lastErrorText());
            return 0;
        }
        const QString field = record.errorField();
        // Reads the rejected value before it is replaced, so the log shows what was discarded.
        const QString dropped = record.value(field).toString();
        if (error == PatientRecord::DuplicateRg) {
            conflict.droppedRg = dropped;
            conflict.rgHolderId = record.duplicateHolderId();
        } else {
            conflict.droppedCic = dropped;
            conflict.cicHolderId = record.duplicateHolderId();
        }
        // A refreshed patient keeps the document it had; a new one goes without.
        const QVariant previous = stored.value(field);
        // For example, a stored patient with RG "1" whose source RG "2" belongs to someone else
        // gets RG "1" back. A new patient, or one whose stored RG was empty, gets NULL instead.
        const bool keepPrevious = found && !previous.toString().isEmpty() && previous.toString() != dropped;
        record.setValue(field, keepPrevious ? previous : QVariant());
    }
    // Reached only after four failed attempts. The last error is shown.
    if (!saved) {
        Messages::error(failureContext, record.lastErrorNumber(), record.lastErrorText());
        return 0;
    }

    // The log is written inside the same transaction, so a failure here also abandons the
    // patient's save.
    if (!conflict.droppedRg.isEmpty() || !conflict.droppedCic.isEmpty()) {
        conflict.patientId = record.id();
        conflict.userId = userId;
        // Uses m_now when it is set, matching the clock given to PatientRecord.
        conflict.when = m_now.isValid() ? m_now : QDateTime::currentDateTime();
        DocumentConflictLog log(m_connection);
        if (!log.add(conflict)) {
            Messages::error(Messages::failedWhile(QStringLiteral("registrar os documentos descartados do paciente")),
                            log.lastErrorNumber(), log.lastErrorText());
            return 0;
        }
    }
    if (!scope.commit()) {
        Messages::error(failureContext, -1, scope.lastError().text());
        return 0;
    }
    m_inserted = !found;
    // m_conflict gets a patientId only when documents were dropped, and droppedDocuments() depends
    // on that.
    m_conflict = conflict;
    return record.id();
}
