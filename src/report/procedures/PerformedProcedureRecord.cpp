/*
 * Reads, adds, changes and removes one exame_procedimento row through QueryRunner, reporting
 * failures through DataObject's error. Each write for an exam read unsigned carries, in the same
 * statement, the condition that the exam is still unsigned. When such a write changes no row,
 * explainNothingWritten() tells a vanished row from a signature given meanwhile.
 */
#include "report/procedures/PerformedProcedureRecord.h"

#include "components/datalibrary/QueryRunner.h"

#include <QSqlRecord>

namespace {

// An exam read unsigned must still be unsigned, checked in the statement that writes.
const QString kStillUnsigned = QStringLiteral(
    " AND NOT EXISTS (SELECT 1 FROM Exame WHERE Exame.Número_Exame = exame_procedimento.número_exame "
    "AND Exame.Assinatura <> 0)");

// The message given with SignedMeanwhile, both when an insert is held back and when an update or
// delete finds the exam signed.
const QString kSigned = QStringLiteral("Exame está assinado, portanto nenhuma alteração é permitida.");

} // namespace

PerformedProcedureRecord::PerformedProcedureRecord(const QString &connectionName)
    : m_connection(connectionName)
{
}

void PerformedProcedureRecord::clear()
{
    // m_examSigned is left as set, so a caller can set it once and still clear or load.
    m_id = 0;
    m_number.clear();
    m_providedId = 0;
    m_quantity = 1;
}

bool PerformedProcedureRecord::load(int id)
{
    clearError();
    // Cleared first, so a failed or empty read leaves a blank record with id 0.
    clear();
    QSqlRecord row;
    if (!readRow(m_connection,
                 QStringLiteral("SELECT id_exame_procedimento, número_exame, ID_Procedimento_Prestado, Quantidade "
                                "FROM exame_procedimento WHERE id_exame_procedimento = ?"),
                 {id}, &row))
        return false;
    m_id = row.value(0).toInt();
    m_number = row.value(1).toString();
    m_providedId = row.value(2).toInt();
    m_quantity = row.value(3).toInt();
    return true;
}

bool PerformedProcedureRecord::add()
{
    clearError();
    if (m_number.trimmed().isEmpty()) {
        setError(-1, QStringLiteral("O número do exame não foi informado."));
        return false;
    }
    if (m_providedId <= 0) {
        setError(-1, QStringLiteral("O procedimento não foi informado."));
        return false;
    }
    QueryRunner runner(m_connection);
    // One statement, so a signature given meanwhile elsewhere cannot slip in
    // between a check and the write. The casts give the engine the column
    // types, which a bare SELECT of bound values does not carry.
    QString sql = QStringLiteral(
        "INSERT INTO exame_procedimento (número_exame, ID_Procedimento_Prestado, Quantidade) "
        "SELECT CAST(? AS TEXT), CAST(? AS INTEGER), CAST(? AS INTEGER)");
    QVariantList binds{m_number, m_providedId, m_quantity};
    // For an exam read unsigned, the exam number is bound a second time for the guard; for a
    // signed one the row is inserted without it.
    if (!m_examSigned) {
        sql += QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM Exame WHERE Exame.Número_Exame = ? AND Exame.Assinatura <> 0)");
        binds << m_number;
    }
    if (!runner.run(sql, binds))
        return failWith(runner);
    // No query error yet no row: only the guard can hold the insert back, so the exam was signed
    // meanwhile.
    if (runner.numRowsAffected() <= 0) {
        setError(SignedMeanwhile, kSigned);
        return false;
    }
    m_id = runner.lastInsertId().toInt();
    return true;
}

bool PerformedProcedureRecord::updateQuantity(int quantity)
{
    clearError();
    if (m_id <= 0) {
        setError(-1, QStringLiteral("Nenhum procedimento foi carregado."));
        return false;
    }
    QueryRunner runner(m_connection);
    // The kStillUnsigned guard refers to the exam of the row being changed, so it needs no extra
    // bound value.
    if (!runner.run(QStringLiteral("UPDATE exame_procedimento SET Quantidade = ? WHERE id_exame_procedimento = ?")
                        + (m_examSigned ? QString() : kStillUnsigned),
                    {quantity, m_id}))
        return failWith(runner);
    // Zero rows means the row is gone or the exam is now signed; explainNothingWritten() decides
    // which.
    if (runner.numRowsAffected() <= 0)
        return explainNothingWritten();
    // The held quantity changes only after the row did.
    m_quantity = quantity;
    return true;
}

bool PerformedProcedureRecord::remove()
{
    clearError();
    if (m_id <= 0) {
        setError(-1, QStringLiteral("Nenhum procedimento foi carregado."));
        return false;
    }
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("DELETE FROM exame_procedimento WHERE id_exame_procedimento = ?")
                        + (m_examSigned ? QString() : kStillUnsigned),
                    {m_id}))
        return failWith(runner);
    if (runner.numRowsAffected() <= 0)
        return explainNothingWritten();
    // After removal the id is 0, so a further update or remove is refused as nothing loaded.
    clear();
    return true;
}

// Returns false in every case, so callers return its result directly; a failed count reports that
// query's error instead.
bool PerformedProcedureRecord::explainNothingWritten()
{
    QueryRunner exists(m_connection);
    if (!exists.run(QStringLiteral("SELECT COUNT(*) FROM exame_procedimento WHERE id_exame_procedimento = ?"), {m_id}))
        return failWith(exists);
    if (exists.scalar(0).toInt() == 0)
        setError(-1, QStringLiteral("O procedimento não foi localizado. Provavelmente ele foi removido por outro usuário."));
    else
        setError(SignedMeanwhile, kSigned);
    return false;
}
