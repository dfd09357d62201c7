/*
 * Reads, writes and sums rows of ExameTabelaValor for one priced procedure. load fills the members
 * from the row with the given id, and add, update and remove write those members back or delete
 * that row. add can also delete the exam's entries of other plans, inside the same
 * TransactionScope as its insert. hasEntries, hasEntriesOfOtherPlan, examTotal and
 * discardUnsavedEntries work from an exam number alone and leave the members untouched. Each
 * database operation begins with clearError, so hasError reflects only the latest call.
 */
#include "patients/billing/ExamPriceItem.h"

#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/TransactionScope.h"

#include <QSqlRecord>

ExamPriceItem::ExamPriceItem(const QString &connectionName)
    : m_connection(connectionName)
{
}

void ExamPriceItem::clear()
{
    // Quantity returns to 1, not 0, so a fresh entry's lineTotal equals its unit price once a
    // price is set.
    m_id = 0;
    m_number.clear();
    m_planId = m_tableId = 0;
    m_quantity = 1;
    m_price = Money();
}

bool ExamPriceItem::load(int id)
{
    clearError();
    // Clearing first means a load that fails or finds nothing leaves id 0, and update and remove
    // then refuse the entry.
    clear();
    QSqlRecord row;
    if (!readRow(m_connection,
                 QStringLiteral("SELECT IdExameTabelaValor, Número_Exame, IdOperadoraPlano, IdTabela, QTDE, Valor "
                                "FROM ExameTabelaValor WHERE IdExameTabelaValor = ?"),
                 {id}, &row))
        return false;
    m_id = row.value(QStringLiteral("IdExameTabelaValor")).toInt();
    m_number = row.value(QStringLiteral("Número_Exame")).toString();
    m_planId = row.value(QStringLiteral("IdOperadoraPlano")).toInt();
    m_tableId = row.value(QStringLiteral("IdTabela")).toInt();
    // A QTDE that wholeQuantity cannot read as a whole number, such as a null, counts as 1. An
    // unreadable Valor becomes a zero Money.
    m_quantity = wholeQuantity(row.value(QStringLiteral("QTDE"))).value_or(1);
    m_price = Money::fromValue(row.value(QStringLiteral("Valor"))).value_or(Money());
    return true;
}

Money ExamPriceItem::lineTotal() const
{
    // When times gives no result for the product, the line total is zero Money instead of an
    // error. examTotal reports that same case as an error.
    return m_price.times(m_quantity).value_or(Money());
}

bool ExamPriceItem::add(int examTypeId, bool replaceOtherPlans, int userId)
{
    clearError();
    if (m_number.trimmed().isEmpty()) {
        setError(-1, QStringLiteral("O número do exame não foi informado."));
        return false;
    }
    // The optional delete and the insert both run inside this scope, and commitTransaction is
    // reached only after both have succeeded.
    TransactionScope scope(ConnectionHolder::database(m_connection));
    if (!beginTransaction(scope))
        return false;
    QueryRunner runner(m_connection);
    if (replaceOtherPlans
        && !runner.run(QStringLiteral("DELETE FROM ExameTabelaValor WHERE Número_Exame = ? AND IdOperadoraPlano <> ?"),
                       {m_number, m_planId}))
        return failWith(runner);
    if (!runner.run(QStringLiteral("INSERT INTO ExameTabelaValor (Número_Exame, IdOperadoraPlano, IdTabela, IdExameTipo, "
                                   "QTDE, Valor, ID_Usuário) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {m_number, m_planId, m_tableId, examTypeId, m_quantity, m_price.toStorage(), userId}))
        return failWith(runner);
    // The new id is taken right after the insert. m_id only changes once the commit succeeds, so a
    // failed commit leaves the previous id.
    const int id = runner.lastInsertId().toInt();
    if (!commitTransaction(scope))
        return false;
    m_id = id;
    return true;
}

bool ExamPriceItem::update(int examTypeId)
{
    clearError();
    if (m_id <= 0) {
        setError(-1, QStringLiteral("Nenhum procedimento foi carregado."));
        return false;
    }
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("UPDATE ExameTabelaValor SET Número_Exame = ?, IdOperadoraPlano = ?, IdTabela = ?, "
                                   "IdExameTipo = ?, QTDE = ?, Valor = ? WHERE IdExameTabelaValor = ?"),
                    {m_number, m_planId, m_tableId, examTypeId, m_quantity, m_price.toStorage(), m_id}))
        return failWith(runner);
    return true;
}

bool ExamPriceItem::remove()
{
    clearError();
    if (m_id <= 0) {
        setError(-1, QStringLiteral("Nenhum procedimento foi carregado."));
        return false;
    }
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("DELETE FROM ExameTabelaValor WHERE IdExameTabelaValor = ?"), {m_id}))
        return failWith(runner);
    // Resetting to id 0 makes a second remove on the same object refuse instead of deleting
    // nothing.
    clear();
    return true;
}

std::optional<bool> ExamPriceItem::hasEntries(const QString &number)
{
    clearError();
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT COUNT(*) FROM ExameTabelaValor WHERE Número_Exame = ?"), {number})) {
        failWith(runner);
        return std::nullopt;
    }
    return runner.scalar(0).toLongLong() > 0;
}

std::optional<bool> ExamPriceItem::hasEntriesOfOtherPlan(const QString &number, int planId)
{
    clearError();
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT COUNT(*) FROM ExameTabelaValor WHERE Número_Exame = ? AND IdOperadoraPlano <> ?"),
                    {number, planId})) {
        failWith(runner);
        return std::nullopt;
    }
    return runner.scalar(0).toLongLong() > 0;
}

std::optional<Money> ExamPriceItem::examTotal(const QString &number)
{
    clearError();
    // Summed here, not by the engine: SQLite keeps NUMERIC as a double.
    QueryRunner runner(m_connection);
    // The rows come back raw and are multiplied and summed in Money. For example, Valor 12.50 with
    // QTDE 2 and Valor 3.00 with a null QTDE give 25.00 + 3.00 = 28.00.
    if (!runner.run(QStringLiteral("SELECT QTDE, Valor FROM ExameTabelaValor WHERE Número_Exame = ?"), {number})) {
        failWith(runner);
        return std::nullopt;
    }
    Money total;
    for (const QSqlRecord &row : runner.rows()) {
        const Money price = Money::fromValue(row.value(1)).value_or(Money());
        const std::optional<Money> line = price.times(wholeQuantity(row.value(0)).value_or(1));
        // An empty product from times is treated as the total passing its limit, and it stops the
        // sum with an error.
        if (!line) {
            setError(-1, QStringLiteral("O total dos procedimentos do exame '") + number + QStringLiteral("' excede o limite."));
            return std::nullopt;
        }
        total += *line;
    }
    return total;
}

bool ExamPriceItem::discardUnsavedEntries(const QString &number, int userId)
{
    clearError();
    QueryRunner runner(m_connection);
    // The NOT EXISTS keeps rows whose exam number has no Exame row. Only the given user's rows are
    // deleted.
    if (!runner.run(QStringLiteral("DELETE FROM ExameTabelaValor WHERE Número_Exame = ? AND ID_Usuário = ? "
                                   "AND NOT EXISTS (SELECT 1 FROM Exame WHERE Exame.Número_Exame = ExameTabelaValor.Número_Exame)"),
                    {number, userId}))
        return failWith(runner);
    return true;
}
