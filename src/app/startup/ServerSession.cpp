/*
 * Tracks workstation sessions in the shared database's Sessao_Estacao table. probe() checks the
 * connection and the table, login() registers or revives the session row of a known active
 * computer, heartbeat() refreshes its signal time, and logout() marks it inactive. isConnected()
 * counts a session as live only while its last signal is recent. Each failing call stores an error
 * number and text through fail(), and every time stamp comes from m_now. The list of workstation
 * names is read once and then cached.
 */
#include "app/startup/ServerSession.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// The engine's own number when it gives one, else a generic failure.
qint64 numberOf(const QSqlError &error)
{
    // A missing, non-numeric or zero native code becomes 0x80004005.
    bool ok = false;
    const qint64 native = error.nativeErrorCode().toLongLong(&ok);
    return ok && native != 0 ? native : 0x80004005;
}
}

ServerSession::ServerSession(const QSqlDatabase &db)
    : m_db(db)
    , m_now([] { return QDateTime::currentDateTime(); })
{
}

bool ServerSession::fail(qint64 number, const QString &text)
{
    // Always returns false, so callers can return fail(...) directly; login() ignores that result
    // and returns Refused instead.
    m_errorNumber = number;
    m_errorText = text;
    return false;
}

bool ServerSession::failFrom(const QSqlQuery &query)
{
    return fail(numberOf(query.lastError()), query.lastError().text());
}

bool ServerSession::probe()
{
    // NoEndpoint covers both a closed connection and a missing or unreadable table.
    if (!m_db.isOpen())
        return fail(NoEndpoint, QStringLiteral("A conexão com o banco de dados compartilhado não está aberta."));
    QSqlQuery query(m_db);
    // The count itself is ignored; only whether the statement runs matters.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM Sessao_Estacao WHERE ID_Sessao_Estacao = 0")))
        return fail(NoEndpoint, QStringLiteral("O banco de dados compartilhado não tem as tabelas de sessão (%1).")
                                    .arg(query.lastError().text()));
    return true;
}

ServerSession::LoginResult ServerSession::login(const QString &identity, const QString &userLogin,
                                                const QString &loginText, int loginNumber)
{
    // The error is reset first, so after an accepted login no error from an earlier call remains.
    m_errorNumber = 0;
    m_errorText.clear();
    if (identity.isEmpty()) {
        fail(UnknownWorkstation, QStringLiteral("A estação não tem nome nem endereço."));
        return LoginResult::Refused;
    }
    // The name must be given as registered; the caller looks it up ignoring case.
    QSqlQuery find(m_db);
    // The identity can match either a registered name or an IP address. When several active
    // computers match, the lowest id is used.
    find.prepare(QStringLiteral("SELECT ID_Computador FROM Computador WHERE Ativo = 1 AND (Nome = ? OR Endereço_IP = ?) "
                                "ORDER BY ID_Computador"));
    find.addBindValue(identity);
    find.addBindValue(identity);
    if (!find.exec()) {
        failFrom(find);
        return LoginResult::Refused;
    }
    if (!find.next()) {
        fail(UnknownWorkstation, QStringLiteral("A estação '%1' não está registrada no servidor Vellumar.").arg(identity));
        return LoginResult::Refused;
    }
    const int computerId = find.value(0).toInt();
    const QDateTime now = m_now();

    QSqlQuery existing(m_db);
    // Only the newest session row for the identity is looked at, and that row is the one updated.
    existing.prepare(QStringLiteral("SELECT ID_Sessao_Estacao, Ativo, Data_Sinal FROM Sessao_Estacao WHERE Estacao = ? "
                                    "ORDER BY ID_Sessao_Estacao DESC"));
    existing.addBindValue(identity);
    if (!existing.exec()) {
        failFrom(existing);
        return LoginResult::Refused;
    }
    LoginResult result = LoginResult::Accepted;
    QVariant sessionId;
    // AlreadyConnected is returned only for a workstation start (empty user login) when that row
    // is active and its signal is at most ConnectedWithinSeconds old. A signal exactly at the
    // limit still counts, and the row is overwritten in either case.
    if (existing.next()) {
        sessionId = existing.value(0);
        const QDateTime signal = existing.value(2).toDateTime();
        // A live session of the same identity (another start on this
        // workstation, or the user logging in after the start) is taken over.
        if (existing.value(1).toInt() == 1 && signal.isValid() && signal.secsTo(now) <= ConnectedWithinSeconds
            && userLogin.isEmpty())
            result = LoginResult::AlreadyConnected;
    }
    QSqlQuery write(m_db);
    // An existing row is reused with fresh login and signal times and Ativo set to 1; only an
    // identity with no row gets a new row inserted.
    if (sessionId.isValid()) {
        write.prepare(QStringLiteral("UPDATE Sessao_Estacao SET ID_Computador = ?, Usuario_Login = ?, Login_Texto = ?, "
                                     "Login_Numero = ?, Data_Login = ?, Data_Sinal = ?, Ativo = 1 WHERE ID_Sessao_Estacao = ?"));
        write.addBindValue(computerId);
        write.addBindValue(userLogin);
        write.addBindValue(loginText);
        write.addBindValue(loginNumber);
        write.addBindValue(now);
        write.addBindValue(now);
        write.addBindValue(sessionId);
    } else {
        write.prepare(QStringLiteral("INSERT INTO Sessao_Estacao (Estacao, ID_Computador, Usuario_Login, Login_Texto, "
                                     "Login_Numero, Data_Login, Data_Sinal, Ativo) VALUES (?, ?, ?, ?, ?, ?, ?, 1)"));
        write.addBindValue(identity);
        write.addBindValue(computerId);
        write.addBindValue(userLogin);
        write.addBindValue(loginText);
        write.addBindValue(loginNumber);
        write.addBindValue(now);
        write.addBindValue(now);
    }
    if (!write.exec()) {
        failFrom(write);
        return LoginResult::Refused;
    }
    return result;
}

bool ServerSession::logout(const QString &identity)
{
    QSqlQuery query(m_db);
    // Every row for the identity is deactivated and its user login blanked, not only the newest
    // one.
    query.prepare(QStringLiteral("UPDATE Sessao_Estacao SET Ativo = 0, Usuario_Login = ? WHERE Estacao = ?"));
    query.addBindValue(QString());
    query.addBindValue(identity);
    // failFrom returns false, so the result is whether the update ran, with the error stored when
    // it did not.
    return query.exec() || failFrom(query);
}

bool ServerSession::heartbeat(const QString &identity)
{
    QSqlQuery query(m_db);
    // Only active rows get a new signal, so a heartbeat after logout changes nothing and still
    // returns true.
    query.prepare(QStringLiteral("UPDATE Sessao_Estacao SET Data_Sinal = ? WHERE Estacao = ? AND Ativo = 1"));
    query.addBindValue(m_now());
    query.addBindValue(identity);
    return query.exec() || failFrom(query);
}

bool ServerSession::loadWorkstations()
{
    // The names are cached after the first successful load. A failure leaves m_loaded false, so
    // the next call tries again.
    if (m_loaded)
        return true;
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("SELECT Nome FROM Computador WHERE Ativo = 1 ORDER BY ID_Computador")))
        return failFrom(query);
    m_names.clear();
    while (query.next())
        m_names << query.value(0).toString();
    m_loaded = true;
    return true;
}

int ServerSession::workstationCount()
{
    // A failed load reads as no workstations, with the error stored.
    return loadWorkstations() ? int(m_names.size()) : 0;
}

QString ServerSession::workstationName(int index)
{
    if (!loadWorkstations() || index < 0 || index >= m_names.size())
        return QString();
    return m_names.at(index);
}

bool ServerSession::isConnected(const QString &identity)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT Data_Sinal FROM Sessao_Estacao WHERE Estacao = ? AND Ativo = 1"));
    query.addBindValue(identity);
    if (!query.exec())
        return failFrom(query);
    const QDateTime now = m_now();
    // Any active row with a signal at most ConnectedWithinSeconds old counts as connected; rows
    // with an invalid signal time are skipped.
    while (query.next()) {
        const QDateTime signal = query.value(0).toDateTime();
        if (signal.isValid() && signal.secsTo(now) <= ConnectedWithinSeconds)
            return true;
    }
    return false;
}
