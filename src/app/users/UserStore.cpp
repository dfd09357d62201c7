/*
 * Reads and writes Usuário rows through QueryRunner on the connection of the QSqlDatabase given.
 * lookup is the one query the other methods build on: it matches the folded login and returns the
 * first row by id, with the stored hash when asked. validate checks the password, using a decoy
 * hash for unknown logins, and renews outdated hashes. add hashes first, then checks for a
 * duplicate and inserts inside one transaction. addToProfile links a user to a profile and writes
 * the audit row in the same transaction. Failures go to the DataObject last error through setError
 * or failWith.
 */
#include "app/users/UserStore.h"

#include "app/PasswordHash.h"
#include "app/audit/AuditTrail.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/TransactionScope.h"
#include "data/Database.h"

#include <QVariant>

namespace {

// Checked against when the login is unknown, so that an unknown login costs
// the same time as a wrong password and cannot be told apart by it.
const QString &decoyHash()
{
    // A function-local static, so the decoy is hashed once, on the first unknown login, and reused
    // after that.
    static const QString hash = PasswordHash::hash(QStringLiteral("vellumar-decoy"));
    return hash;
}

// NULL reads as false, and so does 0; any other integer reads as true.
bool flag(const QVariant &value)
{
    return !value.isNull() && value.toInt() != 0;
}

} // namespace

UserStore::UserStore(const QSqlDatabase &db)
    : m_db(db)
{
}

bool UserStore::isValidLogin(const QString &login, QString *why)
{
    // The checks run on the trimmed login, so "   " counts as empty.
    const QString trimmed = login.trimmed();
    if (trimmed.isEmpty()) {
        if (why)
            *why = QStringLiteral("O nome do usuário não pode ficar em branco.");
        return false;
    }
    // Rejects Unicode control (Cc) and format (Cf) characters, e.g. a tab or a zero-width space
    // inside the login.
    for (const QChar c : trimmed) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
            if (why)
                *why = QStringLiteral("O nome do usuário contém caracteres inválidos.");
            return false;
        }
    }
    return true;
}

std::optional<UserRecord> UserStore::lookup(const QString &login, QString *hash)
{
    clearError();
    QueryRunner q(m_db.connectionName());
    const SqlDialect dialect = Database::dialectOf(m_db);
    // Both sides are folded, the column by the dialect and the value by foldText, so "jose" finds
    // "José". When several rows fold alike, ORDER BY makes the lowest id win, because only row 0
    // is read.
    const QString sql = QStringLiteral("SELECT ID_Usuário, Usuário, Nome, Senha, Ativo, Master, ÉPatologista, ID_Patologista"
                                       " FROM Usuário WHERE ")
        + dialect.folded(QStringLiteral("Usuário")) + QStringLiteral(" = ? ORDER BY ID_Usuário");
    if (!q.run(sql, {SqlDialect::foldText(login.trimmed())})) {
        setError(q.lastErrorNumber(), q.lastErrorText());
        return std::nullopt;
    }
    // No row leaves the last error clear, so callers tell "no such user" from a failed query only
    // through hasError().
    if (q.isEmpty())
        return std::nullopt;
    UserRecord user;
    user.id = q.value(0, QStringLiteral("ID_Usuário")).toInt();
    user.login = q.value(0, QStringLiteral("Usuário")).toString();
    user.name = q.value(0, QStringLiteral("Nome")).toString().trimmed();
    // An empty or blank Nome falls back to the stored login.
    if (user.name.isEmpty())
        user.name = user.login;
    user.active = flag(q.value(0, QStringLiteral("Ativo")));
    user.master = flag(q.value(0, QStringLiteral("Master")));
    user.pathologist = flag(q.value(0, QStringLiteral("ÉPatologista")));
    // A NULL ID_Patologista converts to 0, which stands for no pathologist.
    user.pathologistId = q.value(0, QStringLiteral("ID_Patologista")).toInt();
    if (hash)
        *hash = q.value(0, QStringLiteral("Senha")).toString();
    return user;
}

std::optional<UserRecord> UserStore::find(const QString &login)
{
    return lookup(login, nullptr);
}

std::optional<UserRecord> UserStore::validate(const QString &login, const QString &password)
{
    QString hash;
    const std::optional<UserRecord> user = lookup(login, &hash);
    if (!user) {
        // The result is ignored. The call only spends the time of one verification, so an unknown
        // login answers no faster than a wrong password.
        PasswordHash::verify(decoyHash(), password);
        return std::nullopt;
    }
    // An inactive user is refused only after the password has been verified, so that case also
    // costs one verification.
    if (!PasswordHash::verify(hash, password) || !user->active)
        return std::nullopt;
    // Hashes made with older costs are renewed while the password is at hand;
    // the login does not depend on it.
    if (PasswordHash::needsRehash(hash)) {
        const QString renewed = PasswordHash::hash(password);
        if (!renewed.isEmpty()) {
            QueryRunner q(m_db.connectionName());
            q.run(QStringLiteral("UPDATE Usuário SET Senha = ? WHERE ID_Usuário = ?"), {renewed, user->id});
        }
    }
    return user;
}

int UserStore::add(const NewUser &user, const QString &password)
{
    clearError();
    QString why;
    // The cheap refusals come before hashing, so a bad login or an empty password never pays the
    // hash cost.
    if (!isValidLogin(user.login, &why)) {
        setError(InvalidLogin, why);
        return 0;
    }
    if (password.isEmpty()) {
        setError(EmptyPassword, QStringLiteral("A senha não pode ficar em branco."));
        return 0;
    }
    const QString login = user.login.trimmed();
    // The password is hashed before the transaction begins, so the slow hash does not run while
    // the transaction is open.
    const QString hash = PasswordHash::hash(password);
    if (hash.isEmpty()) {
        setError(HashFailed, QStringLiteral("Não foi possível cifrar a senha."));
        return 0;
    }

    TransactionScope scope(m_db);
    if (!beginTransaction(scope))
        return 0;
    // The duplicate check runs inside the same transaction as the insert. lookup answers empty
    // both when the login is free and when the query failed, so hasError() tells the two apart.
    const std::optional<UserRecord> existing = lookup(login, nullptr);
    if (hasError())
        return 0;
    if (existing) {
        // The message shows the stored login, which can differ in case or accents from the one
        // typed.
        setError(DuplicateLogin, QStringLiteral("Já existe o usuário '%1'.").arg(existing->login));
        return 0;
    }
    QueryRunner q(m_db.connectionName());
    const bool ok = q.run(QStringLiteral("INSERT INTO Usuário (Usuário, Nome, Senha, Ativo, Master, ÉPatologista, ID_Patologista)"
                                         " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          {login, user.name.trimmed(), hash, int(user.active), int(user.master), int(user.pathologist),
                           user.pathologistId > 0 ? QVariant(user.pathologistId) : QVariant(QMetaType::fromType<int>())});
    // A run that reports success but gives no insert id is also treated as a failure.
    if (!ok || !q.lastInsertId().isValid()) {
        setError(q.lastErrorNumber(), q.lastErrorText());
        return 0;
    }
    if (!commitTransaction(scope))
        return 0;
    return q.lastInsertId().toInt();
}

bool UserStore::setPassword(const QString &login, const QString &password)
{
    clearError();
    if (password.isEmpty()) {
        setError(EmptyPassword, QStringLiteral("A senha não pode ficar em branco."));
        return false;
    }
    const std::optional<UserRecord> user = lookup(login, nullptr);
    if (hasError())
        return false;
    if (!user) {
        setError(UnknownLogin, QStringLiteral("Não foi localizado o usuário '%1'.").arg(login.trimmed()));
        return false;
    }
    // The hash is made only after the user is found, so an unknown login costs no hashing.
    const QString hash = PasswordHash::hash(password);
    if (hash.isEmpty()) {
        setError(HashFailed, QStringLiteral("Não foi possível cifrar a senha."));
        return false;
    }
    QueryRunner q(m_db.connectionName());
    // A single UPDATE by id, with no transaction of its own.
    if (!q.run(QStringLiteral("UPDATE Usuário SET Senha = ? WHERE ID_Usuário = ?"), {hash, user->id}))
        return failWith(q);
    return true;
}

bool UserStore::addToProfile(int userId, const QString &profile)
{
    clearError();
    const SqlDialect dialect = Database::dialectOf(m_db);
    QueryRunner q(m_db.connectionName());
    // The profile is matched by its folded name, like logins, and the lowest Id_Perfil wins.
    if (!q.run(QStringLiteral("SELECT Id_Perfil FROM Perfil WHERE ") + dialect.folded(QStringLiteral("Perfil"))
                   + QStringLiteral(" = ? ORDER BY Id_Perfil"),
               {SqlDialect::foldText(profile.trimmed())}))
        return failWith(q);
    if (q.isEmpty()) {
        setError(UnknownProfile, QStringLiteral("Não foi localizado o perfil '%1'.").arg(profile.trimmed()));
        return false;
    }
    const int profileId = q.value(0, 0).toInt();
    QueryRunner link(m_db.connectionName());
    if (!link.run(QStringLiteral("SELECT COUNT(*) FROM Usuario_Perfil WHERE ID_Usuario = ? AND ID_Perfil = ?"),
                  {userId, profileId}))
        return failWith(link);
    // An existing link returns true with no transaction and no audit row, so repeating the call
    // changes nothing.
    if (link.scalar(0).toInt() > 0)
        return true;
    // The user gains the profile's rights: the link and its audit row commit together.
    TransactionScope transaction(m_db);
    if (!transaction.begin()) {
        setError(-1, transaction.lastError().text());
        return false;
    }
    if (!link.run(QStringLiteral("INSERT INTO Usuario_Perfil (ID_Usuario, ID_Perfil) VALUES (?, ?)"), {userId, profileId})) {
        transaction.rollback();
        return failWith(link);
    }
    QString auditError;
    // The commit is reached only when the audit row was appended. Either failure rolls back the
    // insert as well.
    if (!AuditTrail::append(m_db, {AuditTrail::PermissionChanged, QString(), {},
                                   {{QStringLiteral("ID_Usuario"), userId}, {QStringLiteral("ID_Perfil"), profileId}}},
                            QString(), &auditError)
        || !transaction.commit()) {
        transaction.rollback();
        // The audit error is reported when there is one; otherwise the error comes from the
        // transaction.
        setError(-1, auditError.isEmpty() ? transaction.lastError().text() : auditError);
        return false;
    }
    return true;
}
