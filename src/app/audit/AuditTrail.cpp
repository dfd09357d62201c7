/*
 * Keeps a hash-chained audit table. insert reads the last row's id and hash, builds the new row
 * with the session's workstation and user, hashes it with hashOf and writes it inside the caller's
 * transaction; appendAlone wraps the same step in a transaction of its own. The encoding helpers
 * give every value one fixed text, so digestOf and hashOf produce the same hex on every run.
 * verify replays the chain from the first row, and exportCsv writes a date range as CSV.
 */
#include "app/audit/AuditTrail.h"

#include "app/Session.h"
#include "components/text/CsvText.h"
#include "data/Database.h"
#include "data/SqlDialect.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QSqlError>
#include <QSqlQuery>

namespace AuditTrail {

namespace {

// Length-prefixed UTF-8, so that no choice of texts can make two different
// rows encode alike.
void field(QByteArray *out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // Example: "abc" encodes as "3:abc;" and an empty text as "0:;".
    out->append(QByteArray::number(utf8.size()));
    out->append(':');
    out->append(utf8);
    out->append(';');
}

QString valueText(const QVariant &value)
{
    // Dates, times and booleans get fixed ISO or 0/1 forms, so the digest never depends on locale
    // or default conversions.
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: return value.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDate: return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: return value.toTime().toString(Qt::ISODateWithMs);
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default: return value.toString();
    }
}

QString timeText(const QDateTime &time)
{
    // An explicit pattern with milliseconds gives the hashed and exported time the same text on
    // every platform and locale.
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QDateTime now()
{
    return QDateTime::currentDateTime();
}

const char *const kColumns = "ID_Auditoria, Data_Hora, Estacao, Usuario, Acao, Numero_Exame, Resumo, Hash_Anterior, Hash";

AuditRow rowOf(const QSqlQuery &q)
{
    AuditRow r;
    r.id = q.value(0).toLongLong();
    r.time = q.value(1).toDateTime();
    r.workstation = q.value(2).toString();
    r.user = q.value(3).toString();
    r.action = q.value(4).toString();
    r.examNumber = q.value(5).toString();
    r.digest = q.value(6).toString();
    r.previousHash = q.value(7).toString();
    r.hash = q.value(8).toString();
    return r;
}

bool insert(QSqlDatabase db, const AuditEvent &event, const QString &user, QString *error)
{
    const SqlDialect dialect = Database::dialectOf(db);
    QSqlQuery q(db);
    // Appenders wait for each other here until the change commits, so no two
    // rows ever name the same predecessor.
    if (dialect.isServer() && !q.exec(QStringLiteral("LOCK TABLE Auditoria IN SHARE ROW EXCLUSIVE MODE"))) {
        setError(error, q.lastError().text());
        return false;
    }
    // Only the newest row is read: its id plus one becomes the new id, and its hash becomes the
    // new row's predecessor.
    if (!q.exec(QStringLiteral("SELECT ID_Auditoria, Hash FROM Auditoria ORDER BY ID_Auditoria DESC") + dialect.limitClause(1))) {
        setError(error, q.lastError().text());
        return false;
    }
    AuditRow row;
    // An empty table starts at id 1 with an empty previous hash, which is what verify expects of
    // the first row.
    row.id = q.next() ? q.value(0).toLongLong() + 1 : 1;
    row.previousHash = q.isValid() ? q.value(1).toString() : QString();
    const Session &session = Session::current();
    row.time = now();
    row.workstation = session.workstationName;
    // An empty user argument falls back to the session's login.
    row.user = user.isEmpty() ? session.currentUserLogin : user;
    row.action = event.action;
    row.examNumber = event.examNumber;
    row.digest = digestOf(event.before, event.after);
    // The hash is computed after every other field is set, because hashOf covers all of them
    // except the hash itself.
    row.hash = hashOf(row);
    QSqlQuery add(db);
    add.prepare(QStringLiteral("INSERT INTO Auditoria (") + QLatin1String(kColumns)
                + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant &v : {QVariant(row.id), QVariant(row.time), QVariant(row.workstation), QVariant(row.user), QVariant(row.action),
                              QVariant(row.examNumber), QVariant(row.digest), QVariant(row.previousHash), QVariant(row.hash)})
        add.addBindValue(v);
    if (!add.exec()) {
        setError(error, add.lastError().text());
        return false;
    }
    return true;
}

} // namespace

QString digestOf(const QVariantMap &before, const QVariantMap &after)
{
    QByteArray bytes;
    for (const QVariantMap *values : {&before, &after}) {
        field(&bytes, QString::number(values->size()));
        for (auto it = values->cbegin(); it != values->cend(); ++it) {
            field(&bytes, it.key());
            field(&bytes, it.value().isNull() ? QStringLiteral("N") : QStringLiteral("V") + valueText(it.value()));
        }
    }
    return sha256Hex(bytes);
}

QString hashOf(const AuditRow &row)
{
    QByteArray bytes;
    for (const QString &text : {QString::number(row.id), timeText(row.time), row.workstation, row.user, row.action, row.examNumber,
                                row.digest, row.previousHash})
        field(&bytes, text);
    return sha256Hex(bytes);
}

bool append(QSqlDatabase db, const AuditEvent &event, const QString &user, QString *error)
{
    return insert(db, event, user, error);
}

bool appendAlone(QSqlDatabase db, const AuditEvent &event, const QString &user, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(Database::dialectOf(db).beginWriteTransaction())) {
        setError(error, q.lastError().text());
        return false;
    }
    // insert has already set the error when it fails. Only a failed COMMIT leaves the error empty,
    // and in that case the COMMIT query's error is used.
    if (!insert(db, event, user, error) || !q.exec(QStringLiteral("COMMIT"))) {
        if (error && error->isEmpty())
            *error = q.lastError().text();
        // The rollback runs on a fresh query so that the whole transaction, including any inserted
        // row, is undone.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

Verification verify(QSqlDatabase db)
{
    Verification v;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ") + QLatin1String(kColumns) + QStringLiteral(" FROM Auditoria ORDER BY ID_Auditoria"))) {
        v.reason = q.lastError().text();
        return v;
    }
    // Starts empty to match the first row's empty previous hash.
    QString previous;
    while (q.next()) {
        const AuditRow row = rowOf(q);
        // rows counts every row read, including the one that broke the chain.
        ++v.rows;
        // The link is checked before the row's own hash, so a removed row is reported at its
        // successor.
        if (row.previousHash != previous) {
            v.brokenId = row.id;
            v.reason = QStringLiteral("o registro %1 não continua o anterior (um registro foi removido, inserido ou trocado de lugar)")
                           .arg(row.id);
            return v;
        }
        if (hashOf(row) != row.hash) {
            v.brokenId = row.id;
            v.reason = QStringLiteral("o registro %1 foi alterado").arg(row.id);
            return v;
        }
        previous = row.hash;
    }
    v.intact = true;
    return v;
}

bool exportCsv(QSqlDatabase db, const QDateTime &from, const QDateTime &to, QIODevice *out, QString *error)
{
    // "WHERE 1 = 1" lets each optional bound be appended as an AND clause; a null bound adds
    // nothing.
    QString sql = QStringLiteral("SELECT ") + QLatin1String(kColumns) + QStringLiteral(" FROM Auditoria WHERE 1 = 1");
    QVariantList values;
    if (from.isValid()) {
        sql += QStringLiteral(" AND Data_Hora >= ?");
        values << from;
    }
    if (to.isValid()) {
        sql += QStringLiteral(" AND Data_Hora <= ?");
        values << to;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql + QStringLiteral(" ORDER BY ID_Auditoria"));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        setError(error, q.lastError().text());
        return false;
    }
    const QChar sep(QLatin1Char(';'));
    auto line = [&](const QStringList &fields) {
        QStringList quoted;
        for (const QString &f : fields)
            quoted << CsvText::quoted(f, sep);
        return (quoted.join(sep) + QStringLiteral("\r\n")).toUtf8();
    };
    // The header line uses the stored column names, split out of kColumns.
    QByteArray text = line(QString::fromLatin1(kColumns).split(QStringLiteral(", ")));
    while (q.next()) {
        const AuditRow r = rowOf(q);
        text += line({QString::number(r.id), timeText(r.time), r.workstation, r.user, r.action, r.examNumber, r.digest, r.previousHash,
                      r.hash});
    }
    // The whole CSV is built in memory and written in one call; a short write fails with the
    // device's error.
    if (out->write(text) != text.size()) {
        setError(error, out->errorString());
        return false;
    }
    return true;
}

} // namespace AuditTrail
