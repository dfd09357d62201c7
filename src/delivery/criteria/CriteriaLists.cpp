/*
 * Loads the choices of the three criteria lists from the database. Each list goes through one
 * shared reader, which runs the query and pairs a shown column with a value column for each row. A
 * query that fails is reported to the user and yields an empty list.
 */
#include "delivery/criteria/CriteriaLists.h"

#include "app/BasVellumar.h"
#include "app/MessageService.h"
#include "components/datalibrary/QueryRunner.h"

namespace {

// A failed list is told and offers nothing; the criteria stay usable.
QList<CriteriaChoice> read(const QString &sql, const QString &textColumn, const QString &valueColumn)
{
    QueryRunner runner;
    QList<CriteriaChoice> list;
    if (!runner.run(sql)) {
        Messages::error(Messages::failedWhile(QStringLiteral("abrir a lista de critérios")), runner.lastErrorNumber(),
                        runner.lastErrorText());
        return list;
    }
    for (int r = 0; r < runner.rowCount(); ++r) {
        const QVariant value = runner.value(r, valueColumn);
        // Rows whose value column is null offer no choice.
        if (value.isNull())
            continue;
        list << CriteriaChoice{runner.value(r, textColumn).toString(), value};
    }
    return list;
}

} // namespace

namespace CriteriaLists {

// Only the types admitted by the profile's filter are read, ordered by type name.
QList<CriteriaChoice> examTypes()
{
    // The filter holds only the type codes read from the database, as numbers.
    return read(QStringLiteral("Select * From Exame_Tipo Where ") + BasVellumar::ExamTypeFilterForProfile()
                    + QStringLiteral(" Order By Exame_Tipo.Exame_Tipo"),
                QStringLiteral("Exame_Tipo"), QStringLiteral("Código_Tipo"));
}

QList<CriteriaChoice> sources()
{
    // The source code serves both as the shown text and as the value.
    return read(QStringLiteral("Select * From Procedência Order By Procedência_Código"), QStringLiteral("Procedência_Código"),
                QStringLiteral("Procedência_Código"));
}

QList<CriteriaChoice> physicians()
{
    // The physician's name is both text and value, so the criteria keep the name itself.
    return read(QStringLiteral("Select * From Paciente_Médico Order By Paciente_Médico"), QStringLiteral("Paciente_Médico"),
                QStringLiteral("Paciente_Médico"));
}

} // namespace CriteriaLists
