#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

class QIODevice;

// What an audited change did: its action, the exam it concerns (if any) and
// the values it read before and wrote after.
struct AuditEvent
{
    QString action;
    QString examNumber;
    QVariantMap before;
    QVariantMap after;
};

// One row of the trail as stored.
struct AuditRow
{
    qint64 id = 0;
    QDateTime time;
    QString workstation;
    QString user;
    QString action;
    QString examNumber;
    QString digest;         // of the values before and after
    QString previousHash;   // the hash of the row before (empty for the first)
    QString hash;
};

// The tamper-evident trail of the changes that matter for a report's
// validity (signing, withdrawal, ready marks, edits after signing, removals,
// archiving, permissions, logins). Each row's hash is SHA-256 over a
// canonical encoding of the row, its id and the previous row's hash, so an
// edited, removed, inserted or reordered row breaks the chain from there on.
// A row is appended in the same transaction as the change it records, so the
// trail never holds a change that was rolled back nor misses one that stayed.
namespace AuditTrail {

// Action names stored in Acao.
inline const QString Signed = QStringLiteral("assinatura");
inline const QString Withdrawn = QStringLiteral("retirada_assinatura");
inline const QString MarkedReady = QStringLiteral("pronto");
inline const QString UnmarkedReady = QStringLiteral("pronto_desmarcado");
inline const QString EditedAfterSigning = QStringLiteral("alteracao_apos_assinatura");
inline const QString ExamRemoved = QStringLiteral("remocao_exame");
inline const QString PermissionChanged = QStringLiteral("permissao");
inline const QString LoggedIn = QStringLiteral("login");
inline const QString LoginRefused = QStringLiteral("login_recusado");

// Appends inside the transaction open on `db` (it must hold the change
// already, or be a write transaction): the session's workstation and user,
// now. PostgreSQL appends wait for each other through a table lock, SQLite
// ones through the write lock of the transaction.
// `user` in place of the session's login when given.
bool append(QSqlDatabase db, const AuditEvent &event, const QString &user = QString(), QString *error = nullptr);
// The same in a transaction of its own (events that change nothing else,
// such as a refused login).
bool appendAlone(QSqlDatabase db, const AuditEvent &event, const QString &user = QString(), QString *error = nullptr);

// SHA-256 (hex) of the values before and after, canonically encoded.
QString digestOf(const QVariantMap &before, const QVariantMap &after);
// The hash a row must carry.
QString hashOf(const AuditRow &row);

struct Verification
{
    bool intact = false;
    qint64 rows = 0;
    qint64 brokenId = 0;    // the first row that does not hold, 0 when intact
    QString reason;         // why, in words
};
// Walks the trail in id order.
Verification verify(QSqlDatabase db);

// The rows from `from` to `to` (inclusive, either may be null) as CSV with a
// header line; false with the reason.
bool exportCsv(QSqlDatabase db, const QDateTime &from, const QDateTime &to, QIODevice *out, QString *error = nullptr);

} // namespace AuditTrail
