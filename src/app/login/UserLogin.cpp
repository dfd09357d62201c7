/*
 * Logs a user in against the database and fills the session with the user and the profile that
 * governs permissions. The session's user is cleared at the start and again on each later refusal,
 * so a failed login leaves no user behind. The profile is chosen in order: a master profile
 * applies in every clinic; otherwise the clinic's own profile, or one for every clinic, is used,
 * and its type can still mark the user as master. Each refusal for a wrong password or a missing
 * profile is written to the audit trail, and a login that the trail cannot record is refused.
 */
#include "app/login/UserLogin.h"

#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/audit/AuditTrail.h"
#include "app/users/UserStore.h"

#include <QSqlQuery>
#include <QVariant>

namespace UserLogin {

namespace {
// Binds the values in order and returns the first column of the first row. It returns an invalid
// value when the query fails or finds nothing, and toInt turns that into 0.
QVariant firstValue(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : binds)
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        return {};
    return query.value(0);
}
}

int masterProfileOf(const QSqlDatabase &db, int userId)
{
    // Gives 0 both for a user who is not a master and for a failed query, so a database error here
    // falls through to the clinic lookup.
    return firstValue(db,
                      QStringLiteral("SELECT Usuario_Perfil.ID_Perfil FROM Usuario_Perfil "
                                     "INNER JOIN Usuário ON Usuário.ID_Usuário = Usuario_Perfil.ID_Usuario "
                                     "INNER JOIN Perfil ON Usuario_Perfil.ID_Perfil = Perfil.Id_Perfil "
                                     "WHERE Usuario_Perfil.ID_Usuario = ? AND Usuário.Master = 1 "
                                     "ORDER BY Usuario_Perfil.ID_Perfil"),
                      {userId})
        .toInt();
}

int clinicProfileOf(const QSqlDatabase &db, int userId, int clinicId)
{
    // Profiles of the clinic come first, then the lowest id. With profile 7 valid for every clinic
    // (0) and profile 4 for clinic 3, clinic 3 gets 4 and clinic 5 gets 7.
    return firstValue(db,
                      QStringLiteral("SELECT Usuario_Perfil.ID_Perfil FROM Usuario_Perfil "
                                     "INNER JOIN Perfil ON Usuario_Perfil.ID_Perfil = Perfil.Id_Perfil "
                                     "WHERE Usuario_Perfil.ID_Usuario = ? AND (Perfil.ID_Clinica = ? OR Perfil.ID_Clinica = 0) "
                                     "ORDER BY CASE WHEN Perfil.ID_Clinica = ? THEN 0 ELSE 1 END, Perfil.Id_Perfil"),
                      {userId, clinicId, clinicId})
        .toInt();
}

bool Usuário_Logar(const QSqlDatabase &db, const QString &login, const QString &password)
{
    Session &session = Session::current();
    // The user is cleared before validation, so a refused password leaves no earlier user in the
    // session.
    session.clearUser();
    UserStore users(db);
    // A refused login names the user only when one has that login: a
    // password typed in the wrong box must not land in the trail.
    auto refused = [&](const QString &reason) {
        const std::optional<UserRecord> known = users.find(login);
        AuditTrail::appendAlone(db, {AuditTrail::LoginRefused, QString(), {}, {{QStringLiteral("motivo"), reason}}},
                                known ? known->login : QStringLiteral("(desconhecido)"));
        return false;
    };
    // A wrong pair shows no message here; it is logged with the reason "senha".
    const std::optional<UserRecord> user = users.validate(login, password);
    if (!user)
        return refused(QStringLiteral("senha"));

    session.currentUserLogin = user->login;
    session.currentUserName = user->name;
    session.currentUserId = user->id;
    // The master flag is reset, so it reflects only this login's profile.
    session.userIsMaster = false;

    // The clinic lookup runs only when no master profile is found.
    if (const int master = masterProfileOf(db, user->id)) {
        session.userIsMaster = true;
        session.currentProfileId = master;
    } else {
        const int profile = clinicProfileOf(db, user->id, session.currentClinicId);
        if (!profile) {
            session.clearUser();
            Messages::show(QStringLiteral("Usuário não tem perfil na clínica."), Messages::attentionTitle());
            return refused(QStringLiteral("perfil"));
        }
        session.currentProfileId = profile;
        // The profile's type is read only for the clinic profile; a master profile skips it.
        const QVariant type = firstValue(db, QStringLiteral("SELECT Perfil_Tipo FROM Perfil WHERE Id_Perfil = ?"), {profile});
        if (!type.isValid()) {
            session.clearUser();
            Messages::show(QStringLiteral("Não foi localizado perfil do usuário."), Messages::attentionTitle());
            return refused(QStringLiteral("perfil"));
        }
        // Profile types 1 and 2 make the user master for this session, while the profile id stays
        // the clinic one.
        if (type.toInt() == 1 || type.toInt() == 2)
            session.userIsMaster = true;
    }
    QString error;
    if (!AuditTrail::appendAlone(db, {AuditTrail::LoggedIn, QString(), {}, {{QStringLiteral("perfil"), session.currentProfileId}}},
                                 QString(), &error)) {
        // A login the trail cannot record does not happen.
        session.clearUser();
        Messages::show(QStringLiteral("Não foi possível registrar o acesso na trilha de auditoria:\n") + error,
                       Messages::attentionTitle());
        return false;
    }
    // The login is remembered as the last user only after the trail has recorded it.
    SettingsStore().setText(SettingKeys::LastUser, login);
    return true;
}

} // namespace UserLogin
