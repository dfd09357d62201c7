/*
 * Reads and writes the weight, height and body-mass index of one exam row, converting between the
 * stored numbers and the decimal-comma texts the boxes show through EchoReport's helpers. save
 * limits its update to unsigned exams when the exam was read unsigned. When nothing is written, it
 * records an error that tells a removed exam apart from one signed in the meantime.
 */
#include "report/forms/ExamFormValues.h"

#include "app/Language.h"
#include "components/datalibrary/QueryRunner.h"
#include "report/forms/EchoReport.h"

#include <QSqlRecord>

ExamFormValues::ExamFormValues(const QString &connectionName)
    : m_connection(connectionName)
{
}

QString ExamFormValues::format(double value)
{
    return EchoReport::formatArea(value);
}

double ExamFormValues::stored(const QString &typed)
{
    return EchoReport::readNumber(typed).value_or(0);
}

bool ExamFormValues::load(const QString &number)
{
    clearError();
    // Reset first so that a failed or empty read leaves every box at "0".
    m_weight = m_height = m_bmi = QStringLiteral("0");
    QSqlRecord row;
    if (!readRow(m_connection, QStringLiteral("SELECT Peso, Altura, Massa_Corpórea FROM Exame WHERE Número_Exame = ?"), {number},
                 &row))
        return !hasError();
    // Uses the shortest form, so 70.0 shows "70" and 1.83 shows "1,83".
    const auto shown = [](const QVariant &value) {
        if (value.isNull())
            return QStringLiteral("0");
        // As typed: "70", "1,83".
        return Language::localeFor(0).toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    };
    m_weight = shown(row.value(0));
    m_height = shown(row.value(1));
    m_bmi = row.value(2).isNull() ? QStringLiteral("0") : format(row.value(2).toDouble());
    return true;
}

double ExamFormValues::bodyMassIndex(const QString &weight, const QString &height)
{
    const double w = stored(weight);
    const double h = stored(height);
    if (w == 0 || h == 0)
        return 0;
    // For example, "70" and "1,83" give 70 / 3.3489 ≈ 20.90.
    return w / (h * h);
}

bool ExamFormValues::save(const QString &number, const QString &weight, const QString &height, const QString &bmi,
                          const QVariant &responsibleName, bool examReadSigned)
{
    clearError();
    QString sql = QStringLiteral("UPDATE Exame SET Peso = ?, Altura = ?, Massa_Corpórea = ?");
    // The bind order must follow the placeholders: the three values, then the optional name, then
    // the exam number.
    QVariantList binds{stored(weight), stored(height), stored(bmi)};
    if (responsibleName.isValid()) {
        sql += QStringLiteral(", Patologista_Responsável = ?");
        binds << responsibleName;
    }
    sql += QStringLiteral(" WHERE Número_Exame = ?");
    binds << number;
    // An exam read unsigned must still be unsigned when it is written.
    if (!examReadSigned)
        sql += QStringLiteral(" AND (Assinatura IS NULL OR Assinatura = 0)");
    QueryRunner runner(m_connection);
    if (!runner.run(sql, binds))
        return failWith(runner);
    // When no row was touched, a count of the exam tells whether it is gone; an existing exam that
    // the update still missed is reported as SignedMeanwhile.
    if (runner.numRowsAffected() > 0)
        return true;
    QueryRunner exists(m_connection);
    if (!exists.run(QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Número_Exame = ?"), {number}))
        return failWith(exists);
    if (exists.scalar(0).toInt() == 0)
        setError(ExamGone, QStringLiteral("O exame não foi localizado. Provavelmente ele foi removido por outro usuário."));
    else
        setError(SignedMeanwhile, QStringLiteral("Exame está assinado, portanto nenhuma alteração é permitida."));
    return false;
}
