#pragma once

#include "components/datalibrary/DataObject.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

// A row of `Usuário` as the login and the user registry see it.
struct UserRecord
{
    int id = 0;             // ID_Usuário: CurrentUserId
    QString login;          // Usuário as stored: CurrentUserLogin
    QString name;           // Nome, or the login when Nome is empty: CurrentUserName
    bool master = false;
    bool pathologist = false;   // ÉPatologista
    bool active = false;
    int pathologistId = 0;      // ID_Patologista, 0 when none
};

struct NewUser
{
    QString login;
    QString name;
    bool master = false;
    bool pathologist = false;
    bool active = true;
    int pathologistId = 0;
};

// The users of the shared database and their passwords. Logins are unique
// ignoring case and accents, and a login typed in another case or without its
// accents finds its user. Passwords are kept only as Argon2id hashes; a
// password never reaches a message, the last error or a log.
//
// Every operation runs on the connection given and joins the caller's
// transaction when there is one.
class UserStore : public DataObject
{
public:
    enum Error {
        InvalidLogin = 1,
        EmptyPassword,
        DuplicateLogin,
        UnknownLogin,
        UnknownProfile,
        HashFailed,
    };

    explicit UserStore(const QSqlDatabase &db);

    // The new user's id, or 0 after an error.
    int add(const NewUser &user, const QString &password);
    bool setPassword(const QString &login, const QString &password);
    // Adds the user to the profile named `profile` (compared ignoring case and accents).
    bool addToProfile(int userId, const QString &profile);

    // The user whose login matches ignoring case and accents; empty when there
    // is none or the lookup failed (then hasError()).
    std::optional<UserRecord> find(const QString &login);

    // The user when the pair is valid and the user is active. A wrong pair, an
    // unknown login and an inactive user all give an empty answer with no error;
    // only a failed lookup sets the last error.
    std::optional<UserRecord> validate(const QString &login, const QString &password);

    // A login may not be empty or hold control characters; `why` gets the refusal.
    static bool isValidLogin(const QString &login, QString *why = nullptr);

private:
    std::optional<UserRecord> lookup(const QString &login, QString *hash);

    QSqlDatabase m_db;
};
