#include "report/stages/StageRecords.h"

#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/TransactionScope.h"

StageConfigurationRecord::StageConfigurationRecord(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool StageConfigurationRecord::load(int configurationId)
{
    clearError();
    m_id = m_groupId = m_kind = 0;
    m_name.clear();
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT ID_Etapa_Grupo, Etapa, ID_Etapa_Tipo FROM Etapa_Configuração "
                                   "WHERE ID_Etapa_Configuração = ?"),
                    {configurationId})) {
        setError(runner.lastErrorNumber(), runner.lastErrorText());
        return false;
    }
    if (runner.isEmpty())
        return false;
    m_id = configurationId;
    m_groupId = runner.value(0, 0).toInt();
    m_name = runner.value(0, 1).toString();
    m_kind = runner.value(0, 2).toInt();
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
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT ID_Exame_Tipo, Obedecer_Etapa_Ordem FROM Etapa_Grupo WHERE ID_Etapa_Grupo = ?"),
                    {groupId})) {
        setError(runner.lastErrorNumber(), runner.lastErrorText());
        return false;
    }
    if (runner.isEmpty())
        return false;
    m_id = groupId;
    m_examType = runner.value(0, 0).toInt();
    m_obeyOrder = runner.value(0, 1).toInt() != 0;
    return true;
}

StageHighlightRecord::StageHighlightRecord(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool StageHighlightRecord::load(int stageId)
{
    clearError();
    m_stageId = stageId;
    m_box = false;
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT BOX FROM Exame_Etapa_Imprimir WHERE ID_Exame_Etapa = ?"), {stageId})) {
        setError(runner.lastErrorNumber(), runner.lastErrorText());
        return false;
    }
    if (runner.isEmpty())
        return false;
    m_box = runner.value(0, 0).toInt() != 0;
    return true;
}

bool StageHighlightRecord::save(int userId)
{
    // The row carries no user of its own.
    Q_UNUSED(userId)
    clearError();
    if (m_stageId == 0) {
        setError(-1, QStringLiteral("Nenhuma etapa foi carregada."));
        return false;
    }
    QSqlDatabase db = ConnectionHolder::database(m_connection);
    TransactionScope scope(db);
    if (!scope.begin()) {
        setError(scope.lastError());
        return false;
    }
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("UPDATE Exame_Etapa_Imprimir SET BOX = ? WHERE ID_Exame_Etapa = ?"),
                    {m_box ? 1 : 0, m_stageId})) {
        setError(runner.lastErrorNumber(), runner.lastErrorText());
        return false;
    }
    if (runner.numRowsAffected() == 0
        && !runner.run(QStringLiteral("INSERT INTO Exame_Etapa_Imprimir (ID_Exame_Etapa, BOX) VALUES (?, ?)"),
                       {m_stageId, m_box ? 1 : 0})) {
        setError(runner.lastErrorNumber(), runner.lastErrorText());
        return false;
    }
    if (!scope.commit()) {
        setError(scope.lastError());
        return false;
    }
    return true;
}
