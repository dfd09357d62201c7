/*
 * Keeps one exam's Exame_Responsável row in memory and writes to it through QueryRunner. The
 * number that load() stores is what setChosen() and remove() act on, so load() or loadOrAdd() must
 * succeed first. Failures set the error through DataObject; a missing row gives false with no
 * error.
 */
#include "components/datalibrary/ExamResponsible.h"

#include "components/datalibrary/QueryRunner.h"

#include <QSqlRecord>

ExamResponsible::ExamResponsible(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool ExamResponsible::load(const QString &number)
{
    clearError();
    // The fields are cleared before the read, so a miss leaves number() empty and later writes are
    // refused.
    m_id = 0;
    m_number.clear();
    m_responsible = m_assistant = m_trainee = QVariant();
    QSqlRecord row;
    if (!readRow(m_connection,
                 QStringLiteral("SELECT ID_Exame_Responsável, ID_Responsável, ID_Assistente, ID_Estagiário "
                                "FROM Exame_Responsável WHERE Número_Exame = ? ORDER BY ID_Exame_Responsável"),
                 {number}, &row))
        return false;
    m_id = row.value(QStringLiteral("ID_Exame_Responsável")).toInt();
    m_number = number;
    m_responsible = row.value(QStringLiteral("ID_Responsável"));
    m_assistant = row.value(QStringLiteral("ID_Assistente"));
    m_trainee = row.value(QStringLiteral("ID_Estagiário"));
    return true;
}

bool ExamResponsible::remove(int userId)
{
    // The removal leaves no record of its own, so the user is not written.
    Q_UNUSED(userId)
    clearError();
    if (m_number.isEmpty()) {
        setError(-1, QStringLiteral("Nenhum responsável foi carregado."));
        return false;
    }
    // Every row of the number: a second row would otherwise surface under a
    // later exam with the same number.
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("DELETE FROM Exame_Responsável WHERE Número_Exame = ?"), {m_number}))
        return failWith(runner);
    m_id = 0;
    return true;
}

bool ExamResponsible::loadOrAdd(const QString &number)
{
    if (load(number))
        return true;
    // A failed query must not turn into an insert; only a clean miss does.
    if (hasError())
        return false;
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("INSERT INTO Exame_Responsável (Número_Exame) VALUES (?)"), {number}))
        return failWith(runner);
    if (load(number))
        return true;
    // A second miss without an error is still a failure, so a message is set for the caller.
    if (!hasError())
        setError(-1, QStringLiteral("O responsável do exame não foi gravado."));
    return false;
}

bool ExamResponsible::setChosen(Column column, const QVariant &physicianId)
{
    clearError();
    if (m_number.isEmpty()) {
        setError(-1, QStringLiteral("Nenhum responsável foi carregado."));
        return false;
    }
    // Indexed by the Column value, so this order must match the enum: 0 ID_Responsável, 1
    // ID_Estagiário, 2 ID_Assistente.
    static const char *const columns[] = {"ID_Responsável", "ID_Estagiário", "ID_Assistente"};
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("UPDATE Exame_Responsável SET %1 = ? WHERE Número_Exame = ?").arg(QString::fromUtf8(columns[column])),
                    {physicianId, m_number}))
        return failWith(runner);
    // The cached value changes only after the UPDATE succeeded.
    switch (column) {
    case Responsible: m_responsible = physicianId; break;
    case Trainee: m_trainee = physicianId; break;
    case Assistant: m_assistant = physicianId; break;
    }
    return true;
}
