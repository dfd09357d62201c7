/*
 * Loads the configuration, group and highlight rows of an exam stage, each through readRow on the
 * record's connection. Each load resets its fields first, so a missing or failed read leaves
 * zeros. Only the highlight record writes. Its save checks inside a transaction that the exam is
 * still unsigned, then updates the Exame_Etapa_Imprimir row, inserts it when the update touched
 * none, and commits at the end.
 */
#include "report/stages/StageRecords.h"

#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/TransactionScope.h"
#include "report/stages/ExamStageRecord.h"

#include <QSqlRecord>

StageConfigurationRecord::StageConfigurationRecord(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool StageConfigurationRecord::load(int configurationId)
{
    clearError();
    // Cleared before the read, so a miss or an error leaves id 0 and an empty name instead of the
    // previous row's values.
    m_id = m_groupId = m_kind = 0;
    m_name.clear();
    QSqlRecord row;
    if (!readRow(m_connection,
                 QStringLiteral("SELECT ID_Etapa_Grupo, Etapa, ID_Etapa_Tipo FROM Etapa_Configuração "
                                "WHERE ID_Etapa_Configuração = ?"),
                 {configurationId}, &row))
        return false;
    m_id = configurationId;
    m_groupId = row.value(QStringLiteral("ID_Etapa_Grupo")).toInt();
    m_name = row.value(QStringLiteral("Etapa")).toString();
    m_kind = row.value(QStringLiteral("ID_Etapa_Tipo")).toInt();
    return true;
}

StageGroupRecord::StageGroupRecord(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool StageGroupRecord::load(int groupId)
{
    clearError();
    m_id = m_examType = 0;
    m_obeyOrder = false;
    QSqlRecord row;
    if (!readRow(m_connection,
                 QStringLiteral("SELECT ID_Exame_Tipo, Obedecer_Etapa_Ordem FROM Etapa_Grupo WHERE ID_Etapa_Grupo = ?"),
                 {groupId}, &row))
        return false;
    m_id = groupId;
    m_examType = row.value(QStringLiteral("ID_Exame_Tipo")).toInt();
    // Any nonzero value in the column counts as obeying the order.
    m_obeyOrder = row.value(QStringLiteral("Obedecer_Etapa_Ordem")).toInt() != 0;
    return true;
}

StageHighlightRecord::StageHighlightRecord(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool StageHighlightRecord::load(int stageId)
{
    clearError();
    // The stage id is kept even when no row is found, so save can still create the row for that
    // stage; box then stays false.
    m_stageId = stageId;
    m_box = false;
    QSqlRecord row;
    if (!readRow(m_connection, QStringLiteral("SELECT BOX FROM Exame_Etapa_Imprimir WHERE ID_Exame_Etapa = ?"), {stageId}, &row))
        return false;
    m_box = row.value(QStringLiteral("BOX")).toInt() != 0;
    return true;
}

bool StageHighlightRecord::save(int userId)
{
    // The row carries no user of its own.
    Q_UNUSED(userId)
    clearError();
    // Without a loaded stage there is no row to update or insert, so save fails with error number
    // -1.
    if (m_stageId == 0) {
        setError(-1, QStringLiteral("Nenhuma etapa foi carregada."));
        return false;
    }
    QSqlDatabase db = ConnectionHolder::database(m_connection);
    // The scope spans both the signature check and the write; every early return below happens
    // before commitTransaction.
    TransactionScope scope(db);
    if (!beginTransaction(scope))
        return false;
    // The highlight belongs to the report as signed: an exam signed
    // meanwhile on another workstation keeps it.
    QueryRunner signedExam(m_connection);
    if (!signedExam.run(QStringLiteral("SELECT COUNT(*) FROM Exame_Etapa INNER JOIN Exame ON Exame.Número_Exame = Exame_Etapa.Número_Exame "
                                       "WHERE Exame_Etapa.ID_Exame_Etapa = ? AND Exame.Assinatura <> 0"),
                        {m_stageId}))
        return failWith(signedExam);
    // A count above zero means the stage's exam is signed now. The refusal uses ExamStageRecord's
    // number, so callers handle both records alike.
    if (signedExam.scalar(0).toInt() > 0) {
        setError(ExamStageRecord::SignedMeanwhile, QStringLiteral("Exame está assinado, portanto nenhuma alteração é permitida."));
        return false;
    }
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("UPDATE Exame_Etapa_Imprimir SET BOX = ? WHERE ID_Exame_Etapa = ?"),
                    {m_box ? 1 : 0, m_stageId}))
        return failWith(runner);
    // Update, then insert: zero affected rows means the stage had no highlight row yet, for
    // example the first time its box is set.
    if (runner.numRowsAffected() == 0
        && !runner.run(QStringLiteral("INSERT INTO Exame_Etapa_Imprimir (ID_Exame_Etapa, BOX) VALUES (?, ?)"),
                       {m_stageId, m_box ? 1 : 0}))
        return failWith(runner);
    return commitTransaction(scope);
}
