/*
 * Answers permission questions for the session's profile. Each call queries the permission tables
 * through a new QueryRunner, and nothing is cached, so a change to the tables applies to the next
 * check. A missing entry grants full access for items and stages, while areas are refused without
 * a message.
 */
#include "app/login/Permissions.h"

#include "app/MessageService.h"
#include "app/Session.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "data/Database.h"

namespace Permissions {

int Verifica_Permissão(const QString &item)
{
    // Items are named without regard to case or accents, as the clinics'
    // tables were written ("AssinarLaudo", "assinarlaudo").
    const SqlDialect dialect = Database::dialectOf(ConnectionHolder::database());
    // The column is folded in SQL by the connection's dialect and the bound item by foldText, so
    // both sides are compared in the same folded form.
    QueryRunner runner;
    if (!runner.run(QStringLiteral("SELECT Permissao.Permissao FROM Permissao "
                                   " INNER JOIN Permissao_Item ON Permissao.Id_PermissaoItem = Permissao_Item.Id_PermissaoItem"
                                   " WHERE (")
                        + dialect.folded(QStringLiteral("Permissao_Item.Item"))
                        + QStringLiteral(" = ?)  AND (Permissao.Id_Perfil = ?) ORDER BY Permissao_Item.Id_PermissaoItem"),
                    {SqlDialect::foldText(item), Session::current().currentProfileId})) {
        Messages::show(Messages::errorText(Messages::failedWhile(QStringLiteral("abrir a tabela de permissões")),
                                           runner.lastErrorNumber(), runner.lastErrorText()),
                       Messages::attentionTitle());
        return None;
    }
    // No row means the item is not restricted for this profile, so the result is Full.
    if (runner.isEmpty())
        return Full;
    const QVariant value = runner.value(0, 0);
    bool number = false;
    // When several rows match, only the first by item id counts. For example, a stored 1 gives 1,
    // while 3, -1 or a non-numeric text gives None.
    const int stored = value.toInt(&number);
    // Only the three known values grant anything; a stray value refuses.
    return !value.isNull() && number && stored >= None && stored <= Full ? stored : None;
}

bool ProfileAreaAllowed(int area)
{
    QueryRunner runner;
    // A failed query or a missing row refuses without showing a message. Only a Permitido of
    // exactly 1 allows the area.
    if (!runner.run(QStringLiteral("SELECT Permitido FROM Perfil_Area WHERE Id_Perfil = ? AND Area = ?"),
                    {Session::current().currentProfileId, area}))
        return false;
    return !runner.isEmpty() && runner.value(0, 0).toInt() == 1;
}

int ProfileStageAccess(int stageConfigurationId)
{
    QueryRunner runner;
    if (!runner.run(QStringLiteral("SELECT Nivel FROM Perfil_Etapa WHERE Id_Perfil = ? AND ID_Etapa_Configuração = ?"),
                    {Session::current().currentProfileId, stageConfigurationId}))
        return None;
    if (runner.isEmpty())
        return Full;
    const QVariant level = runner.value(0, 0);
    // Unlike items, a non-null level is returned without a range check, so a stored 5 comes back
    // as 5.
    return level.isNull() ? None : level.toInt();
}

} // namespace Permissions
