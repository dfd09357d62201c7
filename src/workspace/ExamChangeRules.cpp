/*
 * Reads the default outputs of a source or requesting doctor and a category's quantity, and builds
 * SQL conditions that limit the client and pathologist lists to the session's clinic. Each
 * function runs one bound query on its own QueryRunner. On failure it shows the standard error box
 * and returns nothing, or the condition that lists nothing. Flag columns go through flag to become
 * 0 or 1. Id lists go through idCondition, which writes only integer ids into the SQL text.
 */
#include "workspace/ExamChangeRules.h"

#include "app/MessageService.h"
#include "app/Session.h"
#include "components/datalibrary/QueryRunner.h"

#include <QStringList>

namespace ExamChangeRules {

namespace {

int flag(const QVariant &value)
{
    // Null and zero give 0, and anything else that converts to a non-zero int gives 1. For
    // example, 2 gives 1, and text that converts to 0 gives 0.
    return !value.isNull() && value.toInt() != 0 ? 1 : 0;
}

bool lookup(QueryRunner &runner, const QString &sql, const QVariantList &binds, const QString &context)
{
    // On failure the context text, error number and error text are shown before returning false.
    if (runner.run(sql, binds))
        return true;
    Messages::error(context, runner.lastErrorNumber(), runner.lastErrorText());
    return false;
}

// The ids of the first column joined by ",", or the "= -1" condition.
QString idCondition(const QueryRunner &runner, const QString &column)
{
    QStringList ids;
    for (int r = 0; r < runner.rowCount(); ++r) {
        const QVariant v = runner.value(r, 0);
        // Ids are integers read from the database; anything else is dropped
        // rather than written into the condition.
        bool ok = false;
        // Example: first-column rows 12, null and 7 give " (col IN (12,7))". The null row is
        // dropped.
        const qlonglong id = v.toLongLong(&ok);
        if (!v.isNull() && ok)
            ids << QString::number(id);
    }
    // With no ids, the "= -1" form keeps the condition valid SQL where an empty IN list would not
    // be.
    if (ids.isEmpty())
        return QStringLiteral(" (%1 = -1)").arg(column);
    return QStringLiteral(" (%1 IN (%2))").arg(column, ids.join(QLatin1Char(',')));
}

} // namespace

std::optional<SourceDefaults> sourceDefaults(const QString &code)
{
    QueryRunner runner;
    // A failed query and a missing row both give nullopt, but only the failure shows a message.
    if (!lookup(runner,
                QStringLiteral("SELECT Sair_Impresso, Sair_EmailProcedência, Sair_Site, PVEmailAvisar, PVPermitirVisualizar "
                               "FROM Procedência WHERE Procedência_Código = ?"),
                {code}, Messages::failedWhile(QStringLiteral("ler a procedência")))
        || runner.isEmpty())
        return std::nullopt;
    // Struct fields are filled in the order of the SELECT columns.
    return SourceDefaults{flag(runner.value(0, 0)), flag(runner.value(0, 1)), flag(runner.value(0, 2)),
                          flag(runner.value(0, 3)), flag(runner.value(0, 4))};
}

std::optional<DoctorDefaults> doctorDefaults(const QString &name)
{
    QueryRunner runner;
    if (!lookup(runner,
                QStringLiteral("SELECT Sair_EmailRequisitante, PVEmailAvisar, PVPermitirVisualizar "
                               "FROM Paciente_Médico WHERE Paciente_Médico = ?"),
                {name}, Messages::failedWhile(QStringLiteral("ler o requisitante")))
        || runner.isEmpty())
        return std::nullopt;
    return DoctorDefaults{flag(runner.value(0, 0)), flag(runner.value(0, 1)), flag(runner.value(0, 2))};
}

std::optional<QVariant> categoryQuantity(const QString &code)
{
    QueryRunner runner;
    // A null quantity is treated like a missing row.
    if (!lookup(runner, QStringLiteral("SELECT CAT_QTD_CH FROM Categoria WHERE Categoria_Código = ?"), {code},
                Messages::failedWhile(QStringLiteral("ler a categoria")))
        || runner.isEmpty() || runner.value(0, 0).isNull())
        return std::nullopt;
    // The raw value is returned, not reduced to 0/1.
    return runner.value(0, 0);
}

QString Cliente_Clinica_Obter_Where()
{
    const QString column = QStringLiteral("Cliente.Número_Cliente");
    QueryRunner runner;
    if (!runner.run(QStringLiteral("SELECT Cliente_Clinica.Numero_Cliente FROM Cliente_Clinica "
                                   "WHERE Cliente_Clinica.ID_Clinica = ?"),
                    {Session::current().currentClinicId})) {
        Messages::error(QStringLiteral("Em Cliente_Clinica_Obter_Where, ocorreu o seguinte:"), runner.lastErrorNumber(),
                        runner.lastErrorText());
        // On error the list condition matches nothing, so the list shows no clients.
        return QStringLiteral(" (%1 = -1)").arg(column);
    }
    return idCondition(runner, column);
}

QString Responsavel_Clinica_Obter_Where()
{
    const QString column = QStringLiteral("Patologista.ID_Patologista");
    QueryRunner runner;
    // A user with profiles in both this clinic and clinic 0 can produce repeated ids; an IN list
    // accepts repeats. ORDER BY only affects the order of the ids.
    if (!runner.run(QStringLiteral("SELECT Patologista.ID_Patologista FROM Usuario_Perfil "
                                   "INNER JOIN Perfil ON Usuario_Perfil.ID_Perfil = Perfil.Id_Perfil "
                                   "INNER JOIN Usuário ON Usuario_Perfil.ID_Usuario = Usuário.ID_Usuário "
                                   "INNER JOIN Patologista ON Usuário.ID_Patologista = Patologista.ID_Patologista "
                                   "WHERE (Usuário.Ativo = 1) AND (Perfil.ID_Clinica = ? OR Perfil.ID_Clinica = 0) "
                                   "AND (Usuário.ÉPatologista = 1) ORDER BY Patologista.Patologista_Nome"),
                    {Session::current().currentClinicId})) {
        Messages::error(QStringLiteral("Em Responsavel_Clinica_Obter_Where, ocorreu o seguinte:"), runner.lastErrorNumber(),
                        runner.lastErrorText());
        return QStringLiteral(" (%1 = -1)").arg(column);
    }
    return idCondition(runner, column);
}

} // namespace ExamChangeRules
