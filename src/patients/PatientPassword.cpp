/*
 * Produces a patient's internet password: clsGeraSenha::GerarSenhaUnica draws candidates and asks
 * a lookup how many other patients already hold each one.
 */
#include "patients/PatientPassword.h"

#include "components/datalibrary/QueryRunner.h"
#include "patients/clsGeraSenha.h"

PatientPassword::PatientPassword(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool PatientPassword::generate(int patientId, QString *password)
{
    clearError();
    const auto generator = m_generator ? m_generator : [] { return clsGeraSenha::GerarSenha(Length, clsGeraSenha::LetraDigito); };
    int failedNumber = 0;
    QString failedText;
    // The patient's own row is excluded, so its current password does not count as a conflict.
    // After a failed query the lookup yields -1 and keeps that query's error.
    const auto heldByOther = [&](const QString &candidate) {
        QueryRunner q(m_connection);
        if (!q.run(QStringLiteral("SELECT Senha_Internet FROM Paciente WHERE Senha_Internet = ? AND (ID_Paciente <> ?)"),
                   {candidate, patientId})) {
            failedNumber = q.lastErrorNumber();
            failedText = q.lastErrorText();
            return -1;
        }
        return q.rowCount();
    };
    QString error;
    if (!clsGeraSenha::GerarSenhaUnica(generator, heldByOther, password, &error)) {
        // A query error reported by the lookup takes precedence over the generator's own message.
        if (failedNumber != 0 || !failedText.isEmpty())
            setError(failedNumber, failedText);
        else
            setError(-1, error);
        return false;
    }
    return true;
}
