#include "components/datalibrary/ExamResponsible.h"

#include "components/datalibrary/QueryRunner.h"

ExamResponsible::ExamResponsible(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool ExamResponsible::load(const QString &number)
{
    clearError();
    m_id = 0;
    m_number.clear();
    m_responsible = m_assistant = m_trainee = QVariant();
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT ID_Exame_Responsável, ID_Responsável, ID_Assistente, ID_Estagiário "
                                   "FROM Exame_Responsável WHERE Número_Exame = ? ORDER BY ID_Exame_Responsável"),
                    {number})) {
        setError(runner.lastErrorNumber(), runner.lastErrorText());
        return false;
    }
    if (runner.isEmpty())
        return false;
    m_id = runner.value(0, 0).toInt();
    m_number = number;
    m_responsible = runner.value(0, 1);
    m_assistant = runner.value(0, 2);
    m_trainee = runner.value(0, 3);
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
    if (!runner.run(QStringLiteral("DELETE FROM Exame_Responsável WHERE Número_Exame = ?"), {m_number})) {
        setError(runner.lastErrorNumber(), runner.lastErrorText());
        return false;
    }
    m_id = 0;
    return true;
}
