#include "app/login/Permissions.h"

#include "app/MessageService.h"
#include "app/Session.h"
#include "components/datalibrary/QueryRunner.h"

namespace Permissions {

int Verifica_Permissão(const QString &item)
{
    QueryRunner runner;
    if (!runner.run(QStringLiteral("SELECT Permissao.Permissao FROM Permissao "
                                   " INNER JOIN Permissao_Item ON Permissao.Id_PermissaoItem = Permissao_Item.Id_PermissaoItem"
                                   " WHERE (Permissao_Item.Item = ?)  AND (Permissao.Id_Perfil = ?)"),
                    {item, Session::current().currentProfileId})) {
        Messages::show(Messages::errorText(Messages::failedWhile(QStringLiteral("abrir a tabela de permissões")),
                                           runner.lastErrorNumber(), runner.lastErrorText()),
                       Messages::attentionTitle());
        return None;
    }
    if (runner.isEmpty())
        return Full;
    const QVariant value = runner.value(0, 0);
    return value.isNull() ? None : value.toInt();
}

bool ProfileAreaAllowed(int area)
{
    QueryRunner runner;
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
    return level.isNull() ? None : level.toInt();
}

} // namespace Permissions
