/*
 * Reads and writes single Exame_CID rows through a QueryRunner on the record's connection. Each
 * method clears the error first and, when a statement fails, copies the runner's error with
 * failWith and returns false. add() and loadById() set id(), which remove() needs; remove() clears
 * it again, so a second remove is refused.
 */
#include "components/datalibrary/ExamCodeRecord.h"

#include "components/datalibrary/QueryRunner.h"

#include <QSqlRecord>

ExamCodeRecord::ExamCodeRecord(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool ExamCodeRecord::isAttached(const QString &examNumber, int table, int codeId, int organId)
{
    clearError();
    QString sql = QStringLiteral("SELECT COUNT(*) FROM Exame_CID WHERE Número_Exame = ? AND Tabela_Origem = ? AND ID = ?");
    QVariantList binds{examNumber, table, codeId};
    // Example: isAttached("123", Icd10, 45, 0) also matches a row whose ID_Orgão is NULL; for the
    // other two tables the organ is not compared at all.
    if (table == Icd10) {
        // Rows written without an organ count as organ 0.
        sql += QStringLiteral(" AND COALESCE(ID_Orgão, 0) = ?");
        binds << organId;
    }
    QueryRunner runner(m_connection);
    if (!runner.run(sql, binds))
        return failWith(runner);
    return runner.scalar(0).toInt() > 0;
}

bool ExamCodeRecord::add()
{
    clearError();
    if (m_examNumber.isEmpty() || m_codeId <= 0) {
        setError(-1, QStringLiteral("O exame e o código devem ser informados."));
        return false;
    }
    QueryRunner runner(m_connection);
    // m_organId is ignored unless the table is Icd10.
    if (!runner.run(QStringLiteral("INSERT INTO Exame_CID (Número_Exame, Tabela_Origem, ID, ID_Orgão) VALUES (?, ?, ?, ?)"),
                    {m_examNumber, m_table, m_codeId, m_table == Icd10 ? m_organId : 0}))
        return failWith(runner);
    m_id = runner.lastInsertId().toInt();
    return true;
}

bool ExamCodeRecord::loadById(int examCodeId)
{
    clearError();
    // The fields are reset before the read, so a miss or a failed read leaves an empty record with
    // the table back at Icd10.
    m_id = m_codeId = m_organId = 0;
    m_examNumber.clear();
    m_table = Icd10;
    QSqlRecord row;
    if (!readRow(m_connection,
                 QStringLiteral("SELECT ID_Exame_CID, Número_Exame, Tabela_Origem, ID, ID_Orgão FROM Exame_CID WHERE ID_Exame_CID = ?"),
                 {examCodeId}, &row))
        return false;
    m_id = row.value(QStringLiteral("ID_Exame_CID")).toInt();
    m_examNumber = row.value(QStringLiteral("Número_Exame")).toString();
    m_table = row.value(QStringLiteral("Tabela_Origem")).toInt();
    m_codeId = row.value(QStringLiteral("ID")).toInt();
    m_organId = row.value(QStringLiteral("ID_Orgão")).toInt();
    return true;
}

bool ExamCodeRecord::remove()
{
    clearError();
    if (m_id == 0) {
        setError(-1, QStringLiteral("Nenhum CID foi carregado."));
        return false;
    }
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("DELETE FROM Exame_CID WHERE ID_Exame_CID = ?"), {m_id}))
        return failWith(runner);
    if (runner.numRowsAffected() == 0) {
        // Another workstation removed it first: nothing was removed here.
        setError(-1, QStringLiteral("O CID não está mais associado ao exame."));
        return false;
    }
    // Clearing the key marks the record as no longer loaded, so remove() is refused until another
    // load or add.
    m_id = 0;
    return true;
}
