/*
 * Fills the login window's list of user names for a clinic and finds the row of the last user, to
 * be preselected. load() resets the list and the selection before querying, so a failed load
 * leaves both empty and keeps the error.
 */
#include "app/startup/LoginUsers.h"

#include "components/datalibrary/QueryRunner.h"

bool LoginUsers::load(const QString &connectionName, int clinicId, const QString &lastUser)
{
    names.clear();
    selected = -1;
    QueryRunner runner(connectionName);
    const bool ok = runner.run(QStringLiteral("SELECT Usuário.Usuário  FROM Usuário "
                                              " INNER JOIN Usuario_Perfil ON Usuário.ID_Usuário = Usuario_Perfil.ID_Usuario "
                                              " INNER JOIN Perfil ON Usuario_Perfil.ID_Perfil = Perfil.Id_Perfil"
                                              " WHERE (Usuário.Ativo = 1)  AND ( (Perfil.ID_Clinica = ?)  OR (Perfil.ID_Clinica = 0) )"
                                              " ORDER BY Usuário.Usuário"),
                               {clinicId});
    if (!ok) {
        errorNumber = runner.lastErrorNumber();
        errorText = runner.lastErrorText();
        return false;
    }
    for (int row = 0; row < runner.rowCount(); ++row) {
        const QVariant name = runner.value(row, 0);
        // A null name is kept as an empty string, so the list's rows stay aligned with the query's
        // rows.
        names << (name.isNull() ? QString() : name.toString());
        // Only the first match is taken, so when a name repeats once per profile, its earliest row
        // is selected; selected stays -1 when the last user is not listed.
        if (selected < 0 && names.last().compare(lastUser, Qt::CaseInsensitive) == 0)
            selected = int(names.size()) - 1;
    }
    return true;
}
