/*
 * Lists and changes an exam's performed procedures within the Scope given to start(), which must
 * run first. start() stores the scope and reads the health plan's fee table that offer() filters
 * by. offer() and performed() run read queries through QueryRunner. add(), remove() and
 * setQuantity() each build a PerformedProcedureRecord carrying the scope's signed mark, so each of
 * their writes keeps that record's guard against a signature given meanwhile. parseQuantity()
 * checks typed text and uses no scope.
 */
#include "report/procedures/PerformedProcedures.h"

#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "data/Database.h"
#include "data/SqlDialect.h"
#include "report/procedures/PerformedProcedureRecord.h"

#include <QRegularExpression>
#include <QSqlRecord>

#include <limits>

PerformedProcedures::PerformedProcedures(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool PerformedProcedures::start(const Scope &scope)
{
    clearError();
    m_scope = scope;
    // Reset before the early return, so a scope without a health plan never keeps an older table.
    m_feeTable = 0;
    if (scope.healthPlanId == 0)
        return true;
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT ID_Tabela_Honorarios FROM Convênio WHERE ID_Convênio = ?"), {scope.healthPlanId}))
        return failWith(runner);
    // A health plan with no table set reads as 0, which makes offer() return an empty list.
    m_feeTable = runner.scalar(0).toInt();
    return true;
}

std::optional<QList<PerformedProcedures::Offered>> PerformedProcedures::offer(SearchBy by, const QString &text)
{
    clearError();
    // An empty list, not nullopt, when nothing can be offered, so callers can tell no offer from a
    // failed query.
    QList<Offered> out;
    // A procedure reaches the offer only through its plan, its exam type and
    // the fee table of the plan's health plan; without them there is none.
    if (lacksPlan() || m_feeTable == 0)
        return out;

    const SqlDialect dialect = Database::dialectOf(ConnectionHolder::database(m_connection));
    QString sql = QStringLiteral(
        "SELECT Procedimento_Prestado.ID_Procedimento_Prestado, Procedimento.Procedimento, Procedimento.Codigo "
        "FROM Procedimento "
        "INNER JOIN Procedimento_Prestado ON Procedimento.ID_Procedimento = Procedimento_Prestado.ID_Procedimento "
        "INNER JOIN Plano_Procedimento "
        "ON Procedimento_Prestado.ID_Procedimento_Prestado = Plano_Procedimento.ID_Procedimento_Prestado "
        "INNER JOIN Exame_Tipo_Procedimento "
        "ON Procedimento_Prestado.ID_Procedimento_Prestado = Exame_Tipo_Procedimento.ID_Procedimento_Prestado "
        "WHERE Procedimento_Prestado.ID_Clinica = ? AND Plano_Procedimento.ID_Convenio_Plano = ? "
        "AND Exame_Tipo_Procedimento.ID_Exame_Tipo = ? AND Procedimento.ID_Tabela_Honorarios = ?");
    // Bound in the order of the four placeholders above.
    QVariantList binds{m_scope.clinicId, m_scope.planId, m_scope.examTypeId, m_feeTable};
    if (!text.isEmpty()) {
        const QString column = by == SearchBy::Code ? QStringLiteral("Procedimento.Codigo") : QStringLiteral("Procedimento.Procedimento");
        // The column is folded in SQL by the dialect and the text by foldText, so both sides
        // compare in folded form.
        sql += QStringLiteral(" AND %1 LIKE ?").arg(dialect.folded(column)) + SqlDialect::likeEscapeClause();
        // escapeLike makes the text's own wildcard characters literal, and the trailing % makes a
        // prefix search: "40" finds 40601110 but not 1040.
        binds << SqlDialect::escapeLike(SqlDialect::foldText(text)) + QLatin1Char('%');
    }
    // A procedure linked twice to the plan or the type is offered once.
    sql += QStringLiteral(" GROUP BY Procedimento_Prestado.ID_Procedimento_Prestado, Procedimento.Procedimento, Procedimento.Codigo"
                          " ORDER BY %1, Procedimento.Procedimento, Procedimento_Prestado.ID_Procedimento_Prestado")
               .arg(dialect.folded(QStringLiteral("Procedimento.Procedimento")));
    QueryRunner runner(m_connection);
    if (!runner.run(sql, binds)) {
        failWith(runner);
        return std::nullopt;
    }
    out.reserve(runner.rowCount());
    for (const QSqlRecord &row : runner.rows())
        out.append({row.value(0).toInt(), row.value(2).toString(), row.value(1).toString()});
    return out;
}

std::optional<QList<PerformedProcedures::Performed>> PerformedProcedures::performed()
{
    clearError();
    // Outer joins: a row whose procedure was taken out of the registry stays
    // visible, and so can still be removed.
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral(
                        "SELECT exame_procedimento.id_exame_procedimento, exame_procedimento.ID_Procedimento_Prestado, "
                        "Procedimento.Codigo, Procedimento.Procedimento, exame_procedimento.Quantidade "
                        "FROM exame_procedimento "
                        "LEFT OUTER JOIN Procedimento_Prestado "
                        "ON exame_procedimento.ID_Procedimento_Prestado = Procedimento_Prestado.ID_Procedimento_Prestado "
                        "LEFT OUTER JOIN Procedimento ON Procedimento_Prestado.ID_Procedimento = Procedimento.ID_Procedimento "
                        "WHERE exame_procedimento.número_exame = ? "
                        "ORDER BY exame_procedimento.id_exame_procedimento"),
                    {m_scope.examNumber})) {
        failWith(runner);
        return std::nullopt;
    }
    QList<Performed> out;
    out.reserve(runner.rowCount());
    // Where no procedure is behind a row, code and name come back NULL and read as empty strings;
    // providedId comes from the exam row itself.
    for (const QSqlRecord &row : runner.rows())
        out.append({row.value(0).toInt(), row.value(1).toInt(), row.value(2).toString(), row.value(3).toString(),
                    row.value(4).toInt()});
    return out;
}

std::optional<int> PerformedProcedures::add(int providedId)
{
    clearError();
    PerformedProcedureRecord record(m_connection);
    // The signed mark comes from the scope, so the insert is guarded for an exam read unsigned.
    record.setExamSigned(m_scope.examSigned);
    record.setExamNumber(m_scope.examNumber);
    record.setProvidedProcedureId(providedId);
    record.setQuantity(1);
    if (!record.add()) {
        failWith(record);
        return std::nullopt;
    }
    return record.id();
}

bool PerformedProcedures::remove(int performedId)
{
    clearError();
    PerformedProcedureRecord record(m_connection);
    // Set before load(), whose clear() keeps the mark.
    record.setExamSigned(m_scope.examSigned);
    if (!record.load(performedId)) {
        // load() returning false without an error means no row was found.
        if (!record.hasError())
            setError(-1, QStringLiteral("O procedimento não foi localizado. Provavelmente ele foi removido por outro usuário."));
        else
            failWith(record);
        return false;
    }
    if (!record.remove())
        return failWith(record);
    return true;
}

bool PerformedProcedures::setQuantity(int performedId, int quantity)
{
    clearError();
    PerformedProcedureRecord record(m_connection);
    record.setExamSigned(m_scope.examSigned);
    if (!record.load(performedId)) {
        if (!record.hasError())
            setError(-1, QStringLiteral("O procedimento não foi localizado. Provavelmente ele foi removido por outro usuário."));
        else
            failWith(record);
        return false;
    }
    // The quantity is written as given; parseQuantity() is where typed text is checked.
    if (!record.updateQuantity(quantity))
        return failWith(record);
    return true;
}

PerformedProcedures::Quantity PerformedProcedures::parseQuantity(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {std::nullopt, QStringLiteral("O campo Quantidade não pode conter valor em branco, Favor preencher ")};
    // Built once and reused across calls.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression negative(QStringLiteral("^-[0-9]+$"));
    // Negatives are tested before the digit check, so "-3" gets the positive-only message, while
    // "3.5", "+3" or "abc" get the numbers-only one.
    if (negative.match(text).hasMatch())
        return {std::nullopt, QStringLiteral("Digite somente números positivos para o campo 'Quantidade'")};
    if (!digits.match(text).hasMatch())
        return {std::nullopt, QStringLiteral("Digite somente números para o campo 'Quantidade'")};
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Twenty digits overflow toLongLong and "99999999999" exceeds int; both get the smaller-number
    // message. "0" and "007" pass, as 0 and 7.
    if (!ok || value > std::numeric_limits<int>::max())
        return {std::nullopt, QStringLiteral("Digite um número menor para o campo 'Quantidade'")};
    return {int(value), {}};
}
