/*
 * Builds the SQL text that fills the main exam list and decides whether its row limit applies.
 * sql() joins the fixed column list, the criteria's WHERE text and the order that orderClause()
 * picks, then adds the dialect's limit clause. It collects the bind values in the order their
 * placeholders appear. With an extra exam, that statement becomes a sub-select joined by a union
 * to a second branch that selects only that exam. limitRows() reads the stored setting.
 */
#include "workspace/ExamListQuery.h"

#include "app/SettingsStore.h"

namespace {

const QString kColumns = QStringLiteral("  Exame.Número_Exame, Exame.Tipo_Exame, Exame.Paciente, Exame.Data_Exame ");

} // namespace

QString ExamListQuery::placeholderSql()
{
    return QStringLiteral("SELECT Número_Exame, Tipo_Exame, Paciente, Data_Exame FROM Exame "
                          "WHERE Número_Exame = '-1' ORDER BY Data_Exame DESC, Número_Exame DESC");
}

QString ExamListQuery::orderClause(bool showPatient, bool ordered, const QString &prefix)
{
    // QString::arg fills every %1, so with prefix "Exame." and ordering off this gives " ORDER BY
    // Exame.Data_Exame DESC, Exame.Número_Exame DESC".
    const QString byDate = QStringLiteral(" ORDER BY %1Data_Exame DESC, %1Número_Exame DESC").arg(prefix);
    if (!ordered)
        return byDate;
    return showPatient ? QStringLiteral(" ORDER BY %1Paciente, %1Data_Exame DESC").arg(prefix)
                       : QStringLiteral(" ORDER BY %1Número_Exame DESC").arg(prefix);
}

QString ExamListQuery::orderToolTip(bool showPatient)
{
    return showPatient ? QStringLiteral("Ordenar por paciente") : QStringLiteral("Ordenar por número de exame");
}

QString ExamListQuery::sql(const CriteriaSql &criteria, const Options &options, const SqlDialect &dialect,
                           const QString &extraExam, int profileId, int clinicId, QVariantList *binds)
{
    QString text = QStringLiteral("SELECT ") + kColumns + QStringLiteral(" ") + criteria.text
                   + orderClause(options.showPatient, options.ordered);
    if (options.limited)
        text += dialect.limitClause(RowLimit);
    // Criteria values go in first because their placeholders come before the extra exam's in the
    // text. A null `binds` only skips the collecting.
    if (binds)
        *binds << criteria.values;
    if (extraExam.isEmpty())
        return text;

    // The limit belongs to the ordered criteria alone: that branch becomes a
    // sub-select (SQLite takes no parenthesised branch of a union), and the
    // union is ordered by the result's column names.
    const CriteriaSql extra = clsCritério::visibleExam(extraExam, profileId, clinicId);
    if (binds)
        *binds << extra.values;
    // The outer order takes an empty prefix because after the union only the result's column names
    // exist, not the table's.
    return QStringLiteral("SELECT * FROM (") + text + QStringLiteral(") AS Lista") + QStringLiteral(" Union ")
           + QStringLiteral(" SELECT Exame.Número_Exame, Exame.Tipo_Exame, Exame.Paciente, Exame.Data_Exame ") + extra.text
           + orderClause(options.showPatient, options.ordered, QString());
}

bool ExamListQuery::limitRows(const SettingsStore &store)
{
    bool ok = false;
    // A blank or non-numeric setting leaves ok false, so the limit stays on. Only a number equal
    // to 0 switches it off: " 0 " gives false, and "abc" or "" give true.
    const int n = store.text(SettingKeys::LimitRecords).trimmed().toInt(&ok);
    return !(ok && n == 0);
}
