/*
 * Records in Paciente_Documento_Conflito which RG and CIC a patient copy discarded, which local
 * patients already held them, when it happened and which user made the copy.
 */
#include "patients/DocumentConflictLog.h"

#include "components/datalibrary/QueryRunner.h"

DocumentConflictLog::DocumentConflictLog(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool DocumentConflictLog::add(const Entry &entry)
{
    // Resets the error first, so a failure left from an earlier add() is not reported after this
    // call succeeds.
    clearError();
    // An empty document becomes a typed SQL NULL rather than an empty string, so the column shows
    // which of the two documents was not dropped.
    auto textOrNull = [](const QString &text) {
        return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
    };
    // A holder id of 0 or less is stored as NULL. For example, a copy that dropped only the CIC
    // leaves rgHolderId at 0, so ID_Paciente_RG stays empty.
    auto idOrNull = [](int id) { return id > 0 ? QVariant(id) : QVariant(QMetaType::fromType<int>()); };
    QueryRunner q(m_connection);
    if (!q.run(QStringLiteral("INSERT INTO Paciente_Documento_Conflito (ID_Paciente, RG_Descartado, CIC_Descartado, "
                              "ID_Paciente_RG, ID_Paciente_CIC, Data, ID_Usuário) VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {entry.patientId, textOrNull(entry.droppedRg), textOrNull(entry.droppedCic), idOrNull(entry.rgHolderId),
                idOrNull(entry.cicHolderId), entry.when.isValid() ? entry.when : QDateTime::currentDateTime(),
                entry.userId}))
        return failWith(q);
    return true;
}
