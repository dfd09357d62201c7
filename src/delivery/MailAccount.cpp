/*
 * Reads and writes one user's sending account in Padrão_Internet, reporting failures through the
 * DataObject error state. read resets the held data, takes the user's lowest-ID row, trims and
 * checks the required values, and opens the sealed password with the SecretStore. It stores the
 * result only when every step passes. Pega_Dados_Email is read plus a message box. save seals the
 * password and, inside a transaction, updates that same lowest-ID row or inserts a new one.
 */
#include "delivery/MailAccount.h"

#include "app/MessageService.h"
#include "app/StringTable.h"
#include "components/datalibrary/TransactionScope.h"
#include "data/Database.h"

#include <QSqlError>
#include <QSqlQuery>

MailAccount::MailAccount(const QSqlDatabase &db, const SecretStore &secrets)
    : m_db(db), m_secrets(secrets)
{
}

bool MailAccount::read(int userId)
{
    clearError();
    // Reset first, so a failed read leaves data() empty rather than holding an earlier account.
    m_data = Data();
    const SqlDialect dialect = Database::dialectOf(m_db);
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // ifNull returns an unset Porta or SSLHabilitar as 0. When the user has several rows, ORDER BY
    // picks the lowest ID, which is the same row that save updates.
    query.prepare(QStringLiteral("SELECT Nome, Email, SMTPHost, %1 AS Porta, POPUsername, POPPassword, %2 AS SSLHabilitar "
                                 "FROM Padrão_Internet WHERE ID_Usuário = ? ORDER BY ID_Padrão_Internet")
                      .arg(dialect.ifNull(QStringLiteral("Porta"), QStringLiteral("0")),
                           dialect.ifNull(QStringLiteral("SSLHabilitar"), QStringLiteral("0"))));
    query.addBindValue(userId);
    if (!query.exec()) {
        setError(query.lastError());
        return false;
    }
    // A user with no row is reported the same way as an incomplete account.
    if (!query.next()) {
        setError(Incomplete, st(Str::RegisterInternetData));
        return false;
    }
    Data d;
    d.name = query.value(0).toString().trimmed();
    d.address = query.value(1).toString().trimmed();
    d.host = query.value(2).toString().trimmed();
    d.port = query.value(3).toInt();
    d.logonName = query.value(4).toString().trimmed();
    // Only the emptiness of the sealed text is checked before decryption is attempted.
    const QString sealed = query.value(5).toString();
    d.ssl = query.value(6).toInt() != 0;
    if (d.name.isEmpty() || d.address.isEmpty() || d.host.isEmpty() || d.logonName.isEmpty() || sealed.isEmpty()) {
        setError(Incomplete, st(Str::RegisterInternetData));
        return false;
    }
    if (!m_secrets.decrypt(sealed, &d.logonPassword)) {
        setError(SecretFailed, m_secrets.errorText());
        return false;
    }
    // A password that opens to empty text still counts as incomplete.
    if (d.logonPassword.isEmpty()) {
        setError(Incomplete, st(Str::RegisterInternetData));
        return false;
    }
    m_data = d;
    return true;
}

bool MailAccount::Pega_Dados_Email(int userId)
{
    if (read(userId))
        return true;
    // Incomplete and SecretFailed carry readable text and get a warning. Any other number is an
    // engine error and goes to the error box along with that number.
    if (lastErrorNumber() == Incomplete || lastErrorNumber() == SecretFailed)
        Messages::warn(lastErrorText());
    else
        Messages::error(Messages::failedWhile(QStringLiteral("ler os dados da Internet")), lastErrorNumber(), lastErrorText());
    return false;
}

bool MailAccount::save(int userId, const Data &data)
{
    clearError();
    QString sealed;
    // An empty password is not sealed, so an empty string is stored and the next read reports
    // Incomplete.
    if (!data.logonPassword.isEmpty() && !m_secrets.encrypt(data.logonPassword, &sealed)) {
        setError(SecretFailed, m_secrets.errorText());
        return false;
    }
    TransactionScope scope(m_db);
    // Each failure below returns without reaching commitTransaction.
    if (!beginTransaction(scope))
        return false;
    QSqlQuery find(m_db);
    find.prepare(QStringLiteral("SELECT ID_Padrão_Internet FROM Padrão_Internet WHERE ID_Usuário = ? ORDER BY ID_Padrão_Internet"));
    find.addBindValue(userId);
    if (!find.exec()) {
        setError(find.lastError());
        return false;
    }
    const bool exists = find.next();
    const QVariant id = exists ? find.value(0) : QVariant();
    // Ends the SELECT before the write statement runs on the same connection.
    find.finish();
    QSqlQuery write(m_db);
    // Both statements end with one placeholder, which the last bind fills.
    write.prepare(exists ? QStringLiteral("UPDATE Padrão_Internet SET Nome = ?, Email = ?, SMTPHost = ?, Porta = ?, POPUsername = ?, "
                                          "POPPassword = ?, SSLHabilitar = ? WHERE ID_Padrão_Internet = ?")
                         : QStringLiteral("INSERT INTO Padrão_Internet (Nome, Email, SMTPHost, Porta, POPUsername, POPPassword, "
                                          "SSLHabilitar, ID_Usuário) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    write.addBindValue(data.name);
    write.addBindValue(data.address);
    write.addBindValue(data.host);
    write.addBindValue(data.port);
    write.addBindValue(data.logonName);
    write.addBindValue(sealed);
    // Stored as 1 or 0, which read compares against 0.
    write.addBindValue(data.ssl ? 1 : 0);
    // For an existing row this is its ID for the WHERE clause; for a new row it is the user's ID
    // for ID_Usuário.
    write.addBindValue(exists ? id : QVariant(userId));
    if (!write.exec()) {
        setError(write.lastError());
        return false;
    }
    return commitTransaction(scope);
}
