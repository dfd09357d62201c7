/*
 * Defines the five special exam columns with their kind and width, reads which of them a
 * configured stage flags, and reads and writes their values on one exam row. One column list
 * drives the selects, the flag test and the update, so its order is also the stacking order.
 */
#include "report/text/StageExtraFields.h"

#include "components/datalibrary/QueryRunner.h"

#include <QSqlRecord>

namespace StageExtraFields {

QStringList columns()
{
    return {QStringLiteral("Bloco"), QStringLiteral("CellBlock"), QStringLiteral("Fragmento"), QStringLiteral("Lâmina"),
            QStringLiteral("FrascoQTDE")};
}

bool isNumeric(const QString &column)
{
    return column != QLatin1String("Fragmento");
}

int maxLength(const QString &column)
{
    return isNumeric(column) ? 4 : 10;
}

} // namespace StageExtraFields

StageStageExtraFieldsRecord::StageStageExtraFieldsRecord(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool StageStageExtraFieldsRecord::load(int stageConfigurationId)
{
    clearError();
    m_shown.clear();
    QSqlRecord row;
    if (!readRow(m_connection,
                 QStringLiteral("SELECT Bloco, CellBlock, Fragmento, Lâmina, FrascoQTDE FROM Etapa_Campos_Especiais "
                                "WHERE ID_Etapa_Configuração = ?"),
                 {stageConfigurationId}, &row))
        return false;
    // A column is shown when its flag is non-zero; a null flag reads as 0 and hides the column.
    for (const QString &column : StageExtraFields::columns())
        if (row.value(column).toInt() != 0)
            m_shown << column;
    return true;
}

ExamStageExtraFields::ExamStageExtraFields(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool ExamStageExtraFields::load(const QString &examNumber)
{
    clearError();
    m_values.clear();
    QSqlRecord row;
    if (!readRow(m_connection,
                 QStringLiteral("SELECT Bloco, CellBlock, Fragmento, Lâmina, FrascoQTDE FROM Exame WHERE Número_Exame = ?"),
                 {examNumber}, &row))
        return false;
    for (const QString &column : StageExtraFields::columns()) {
        const QVariant v = row.value(column);
        // Null becomes an empty string, so value() cannot tell null apart from empty text or an
        // unknown column.
        m_values.insert(column, v.isNull() ? QString() : v.toString());
    }
    return true;
}

bool ExamStageExtraFields::write(const QString &examNumber, const QMap<QString, QString> &changed)
{
    clearError();
    if (changed.isEmpty())
        return true;
    QStringList assignments;
    QVariantList binds;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        if (!StageExtraFields::columns().contains(it.key()))
            continue;  // only the five columns of the schema are ever named
        const QString text = it.value().trimmed();
        assignments << it.key() + QStringLiteral(" = ?");
        // Empty input binds a typed null: Int for the numeric columns and QString for Fragmento.
        if (text.isEmpty())
            binds << QVariant(QMetaType(StageExtraFields::isNumeric(it.key()) ? QMetaType::Int : QMetaType::QString));
        else if (StageExtraFields::isNumeric(it.key()))
            binds << text.toInt();
        else if (bool number = false; text.toInt(&number), number)
            binds << text.toInt();  // Fragmento is a number column on the server
        else
            binds << text;
    }
    // If every key was skipped, no statement runs and the call still succeeds.
    if (assignments.isEmpty())
        return true;
    // The exam number is bound last to match the final placeholder of the WHERE clause.
    binds << examNumber;
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("UPDATE Exame SET %1 WHERE Número_Exame = ?").arg(assignments.join(QStringLiteral(", "))),
                    binds))
        return failWith(runner);
    if (runner.numRowsAffected() == 0) {
        setError(-1, QStringLiteral("O exame '%1' não foi localizado.").arg(examNumber));
        return false;
    }
    // The cache changes only after the row was found, and it keeps the trimmed text.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        m_values.insert(it.key(), it.value().trimmed());
    return true;
}
