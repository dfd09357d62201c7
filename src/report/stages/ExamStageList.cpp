/*
 * Reads what the stage window needs about an exam and its stages. `StageExam::load` copies one
 * exam row, joined to its health plan by the plan's name, into public fields with defaults for
 * missing values. Its static helpers answer whether stage order is enforced and how many pages the
 * report has. `ExamStageList::load` rebuilds the stage list in position order, each stage with its
 * profile access, and `listed` filters out the hidden ones.
 */
#include "report/stages/ExamStageList.h"

#include "app/login/Permissions.h"
#include "components/datalibrary/QueryRunner.h"
#include "report/stages/ExamStageRecord.h"
#include "report/stages/StageRecords.h"
#include "report/stages/StageRules.h"

#include <QSqlRecord>

StageExam::StageExam(const QString &connectionName)
    : m_connection(connectionName)
{
}

// The error is cleared first. When no row is read, it returns false and the public fields keep
// their previous values.
bool StageExam::load(const QString &examNumber)
{
    clearError();
    QSqlRecord row;
    if (!readRow(m_connection,
                 QStringLiteral("SELECT Exame.Tipo_Exame, Exame.Número_Exame, Exame.ID_Paciente, Convênio.Id_Convênio, "
                                "Exame.Data_Exame, Exame.Assinatura, Exame.ID_Convenio_Plano"
                                " FROM Exame LEFT OUTER JOIN"
                                " Convênio ON Exame.Convênio = Convênio.Convênio"
                                " WHERE Exame.Número_Exame = ?"),
                 {examNumber}, &row))
        return false;
    examType = row.value(QStringLiteral("Tipo_Exame")).toInt();
    number = row.value(QStringLiteral("Número_Exame")).toString();
    patientId = row.value(QStringLiteral("ID_Paciente")).toInt();
    // The join is by the exam's plan name, so a name with no matching plan reads as null and
    // becomes 0.
    healthPlanId = row.value(QStringLiteral("Id_Convênio")).toInt();
    const QVariant date = row.value(QStringLiteral("Data_Exame"));
    this->date = date.isNull() ? QDate::currentDate() : date.toDate();
    const QVariant signature = row.value(QStringLiteral("Assinatura"));
    // Signed only when the signature is present and non-zero; null counts as unsigned.
    isSigned = !signature.isNull() && signature.toInt() != 0;
    healthPlanPlanId = row.value(QStringLiteral("ID_Convenio_Plano")).toInt();
    return true;
}

bool StageExam::obeyOrder(const QString &examNumber, const QString &connectionName)
{
    // Follows the first stage (position 0) to its configuration and then its group. Any load that
    // fails along the way returns false.
    ExamStageRecord first(connectionName);
    if (!first.loadByPosition(examNumber, 0))
        return false;
    StageConfigurationRecord configuration(connectionName);
    if (!configuration.load(first.configurationId()))
        return false;
    StageGroupRecord group(connectionName);
    if (!group.load(configuration.groupId()))
        return false;
    return group.obeyOrder();
}

int StageExam::pageCount(const QString &examNumber, const QString &connectionName)
{
    QueryRunner runner(connectionName);
    // A failed query counts as one page. So does an exam with no pages, where `max` is null and
    // `toInt` gives 0.
    if (!runner.run(QStringLiteral("Select max(num_página) From Exame_página Where número_exame = ?"), {examNumber}))
        return 1;
    const int pages = runner.scalar().toInt();
    return pages < 1 ? 1 : pages;
}

ExamStageList::ExamStageList(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool ExamStageList::load(const QString &examNumber)
{
    clearError();
    // Cleared before the query, so a failed load leaves an empty list.
    m_all.clear();
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT Exame_Etapa.ID_Exame_Etapa, Exame_Etapa.Ordem, Exame_Etapa.ID_Etapa_Configuração, "
                                   "Exame_Etapa.ID_Etapa_Tipo, Etapa_Configuração.Etapa, Exame_Etapa.Título, "
                                   "Exame_Etapa.Pronto, Exame_Etapa.Imprimir "
                                   "FROM Exame_Etapa LEFT OUTER JOIN Etapa_Configuração "
                                   "ON Exame_Etapa.ID_Etapa_Configuração = Etapa_Configuração.ID_Etapa_Configuração "
                                   "WHERE Exame_Etapa.Número_Exame = ? ORDER BY Exame_Etapa.Ordem, Exame_Etapa.ID_Exame_Etapa"),
                    {examNumber}))
        return failWith(runner);
    // Positions are read as 0, 1, 2, ...: the list ends at the first gap.
    int expected = 0;
    // Rows come sorted by position and then id. With positions 0, 1, 1, 3 the list keeps 0 and the
    // first 1, skips the second 1, and stops at 3. A negative position is skipped like a
    // duplicate.
    for (int r = 0; r < runner.rowCount(); ++r) {
        const int order = runner.value(r, 1).toInt();
        if (order < expected)
            continue;  // a second row at a position already read
        if (order != expected)
            break;
        Item item;
        item.id = runner.value(r, 0).toInt();
        item.order = order;
        item.configurationId = runner.value(r, 2).toInt();
        item.kind = runner.value(r, 3).toInt();
        // A stage with no configuration row has a null configuration name and takes its own title
        // instead.
        item.name = runner.value(r, 4).isNull() ? runner.value(r, 5).toString() : runner.value(r, 4).toString();
        item.ready = runner.value(r, 6).toInt() != 0;
        item.print = runner.value(r, 7).toInt() != 0;
        // Access is looked up per configuration for the session's profile; `listed` drops the
        // stages whose access is `StageRules::Hidden`.
        item.access = Permissions::ProfileStageAccess(item.configurationId);
        m_all << item;
        ++expected;
    }
    return true;
}

QList<ExamStageList::Item> ExamStageList::listed() const
{
    QList<Item> out;
    for (const Item &item : m_all)
        if (item.access != StageRules::Hidden)
            out << item;
    return out;
}
