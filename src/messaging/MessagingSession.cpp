/*
 * Reads and writes the messaging columns of Sessao_Estacao: record and clear publish or withdraw a
 * login's listener, while recipients and find answer who can be reached now. Both lookups share
 * one active condition, whose two placeholders (the heartbeat cutoff, then the clinic) must be
 * bound in that order at its place in the query. The cutoff is the injectable clock minus
 * ServerSession::ConnectedWithinSeconds. The key is stored as hex text, and find turns it back
 * into bytes.
 */
#include "messaging/MessagingSession.h"

#include "app/startup/ServerSession.h"

#include <QSqlError>
#include <QSqlQuery>

MessagingSession::MessagingSession(const QSqlDatabase &db, int clinicId)
    : m_db(db)
    , m_clinicId(clinicId)
    , m_now([] { return QDateTime::currentDateTime(); })
{
}

bool MessagingSession::record(const QString &identity, const QHostAddress &address, quint16 port, int *entryId, QByteArray *key)
{
    // Every active entry of the identity gets the same fresh key. When none is active, the update
    // touches no rows and the following SELECT reports it.
    const QByteArray fresh = MessageLink::newKey();
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE Sessao_Estacao SET Mensagem_Endereco = ?, Mensagem_Porta = ?, Mensagem_Chave = ? "
                             "WHERE Estacao = ? AND Ativo = 1"));
    q.addBindValue(address.toString());
    q.addBindValue(int(port));
    q.addBindValue(QString::fromLatin1(fresh.toHex()));
    q.addBindValue(identity);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    // MAX picks the newest active entry when the identity has more than one.
    q.prepare(QStringLiteral("SELECT MAX(ID_Sessao_Estacao) FROM Sessao_Estacao WHERE Estacao = ? AND Ativo = 1"));
    q.addBindValue(identity);
    if (!q.exec() || !q.next() || q.value(0).isNull()) {
        m_error = q.lastError().isValid() ? q.lastError().text()
                                          : QStringLiteral("A estação '%1' não está conectada ao servidor.").arg(identity);
        return false;
    }
    *entryId = q.value(0).toInt();
    *key = fresh;
    return true;
}

bool MessagingSession::clear(const QString &identity)
{
    QSqlQuery q(m_db);
    // Clears the columns on every entry of the identity, active or not, so find and recipients
    // stop seeing it, since their condition needs a key.
    q.prepare(QStringLiteral("UPDATE Sessao_Estacao SET Mensagem_Endereco = NULL, Mensagem_Porta = NULL, Mensagem_Chave = NULL "
                             "WHERE Estacao = ?"));
    q.addBindValue(identity);
    if (q.exec())
        return true;
    m_error = q.lastError().text();
    return false;
}

QString MessagingSession::activeCondition() const
{
    // The leading and trailing spaces let the condition sit between "WHERE" or "AND" and the next
    // clause.
    return QStringLiteral(" Sessao_Estacao.Ativo = 1 AND Sessao_Estacao.Data_Sinal >= ? AND Computador.Ativo = 1 "
                          "AND Computador.ID_Clinica = ? AND Sessao_Estacao.Mensagem_Chave IS NOT NULL ");
}

QList<MessagingSession::Station> MessagingSession::recipients(const QString &ownIdentity)
{
    QList<Station> list;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT Sessao_Estacao.ID_Sessao_Estacao, Sessao_Estacao.Estacao, Sessao_Estacao.Usuario_Login, "
                             "Sessao_Estacao.Mensagem_Endereco, Sessao_Estacao.Mensagem_Porta FROM Sessao_Estacao "
                             "INNER JOIN Computador ON Computador.ID_Computador = Sessao_Estacao.ID_Computador WHERE")
              + activeCondition() + QStringLiteral("AND Sessao_Estacao.Estacao <> ? ORDER BY Sessao_Estacao.ID_Sessao_Estacao"));
    // Bound in placeholder order: the cutoff and the clinic for the shared condition, then the own
    // identity, which is left out.
    q.addBindValue(m_now().addSecs(-ServerSession::ConnectedWithinSeconds));
    q.addBindValue(m_clinicId);
    q.addBindValue(ownIdentity);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return list;
    }
    while (q.next()) {
        const QString login = q.value(2).toString();
        // Entries without a user login are not offered as recipients.
        if (login.isEmpty())
            continue;
        list << Station{q.value(0).toInt(), q.value(1).toString(), login, QHostAddress(q.value(3).toString()),
                        quint16(q.value(4).toInt())};
    }
    return list;
}

std::optional<MessagePeer> MessagingSession::find(int entryId) const
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT Sessao_Estacao.Mensagem_Chave, Sessao_Estacao.Mensagem_Endereco, Sessao_Estacao.Estacao, "
                             "Sessao_Estacao.Usuario_Login FROM Sessao_Estacao "
                             "INNER JOIN Computador ON Computador.ID_Computador = Sessao_Estacao.ID_Computador "
                             "WHERE Sessao_Estacao.ID_Sessao_Estacao = ? AND")
              + activeCondition());
    q.addBindValue(entryId);
    q.addBindValue(m_now().addSecs(-ServerSession::ConnectedWithinSeconds));
    q.addBindValue(m_clinicId);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return std::nullopt;
    }
    // No row means the entry is unknown, stale, of another clinic or cleared; m_error is left as
    // it was in that case.
    if (!q.next())
        return std::nullopt;
    const QByteArray key = QByteArray::fromHex(q.value(0).toString().toLatin1());
    // The hex text must decode to exactly KeyBytes bytes, else the entry counts as unknown.
    if (key.size() != MessageLink::KeyBytes)
        return std::nullopt;
    return MessagePeer{entryId, key, QHostAddress(q.value(1).toString()), q.value(2).toString(), q.value(3).toString()};
}
