#pragma once

#include <QSqlDatabase>
#include <QString>

// Usuário_Logar: validates a login and password and establishes the user and
// the profile in the session. False for a wrong pair (no message) and after
// the two profile messages; the session then holds no user.
namespace UserLogin {

bool Usuário_Logar(const QSqlDatabase &db, const QString &login, const QString &password);

// The profile of a master user, valid in every clinic: 0 when the user is not
// a master or has no existing profile.
int masterProfileOf(const QSqlDatabase &db, int userId);
// The user's profile for the clinic; a profile of the clinic wins over one
// valid in every clinic (ID_Clinica 0). 0 when there is none.
int clinicProfileOf(const QSqlDatabase &db, int userId, int clinicId);

} // namespace UserLogin
