/*
 * Builds the SQL fragments and literals that differ between SQLite and PostgreSQL, choosing by the
 * engine the dialect holds. It also folds bound text the way folded() folds a column on each
 * engine. foldedContains() and containsPattern() work as a pair: the first gives SQL with one
 * placeholder, the second the value bound there.
 */
#include "data/SqlDialect.h"

#include "data/schema/SqlNames.h"

#include <QSqlError>
#include <QStringList>

namespace {
// Latin letters with the marks Portuguese and Spanish use, and their bases.
// The PostgreSQL fold uses this pair with translate(); foldText() agrees with it
// for every letter listed.
const QString kAccented = QStringLiteral("ÁÀÂÃÄÅáàâãäåÉÈÊËéèêëÍÌÎÏíìîïÓÒÔÕÖóòôõöÚÙÛÜúùûüÇçÑñÝýÿ");
// Each letter of kAccented maps to the letter at the same index here, so both strings must keep
// the same length and order for translate() and foldText() to agree.
const QString kPlain    = QStringLiteral("aaaaaaaaaaaaeeeeeeeeiiiiiiiioooooooooouuuuuuuuccnnyyy");
}

// Example: O'Neil becomes 'O''Neil'.
QString SqlDialect::textLiteral(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString SqlDialect::dateLiteral(const QDate &date)
{
    return QLatin1Char('\'') + date.toString(Qt::ISODate) + QLatin1Char('\'');
}

QString SqlDialect::dateTimeLiteral(const QDateTime &dateTime)
{
    return QLatin1Char('\'') + dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
}

// Example: 10%_off becomes 10\%\_off, which LIKE with ESCAPE '\' matches only literally.
QString SqlDialect::escapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString SqlDialect::foldedContains(const QString &expression) const
{
    return folded(expression) + QStringLiteral(" LIKE ?") + likeEscapeClause();
}

QString SqlDialect::containsPattern(const QString &text)
{
    // Example: São_1 becomes %sao\_1%.
    return QLatin1Char('%') + escapeLike(foldText(text)) + QLatin1Char('%');
}

QString SqlDialect::flag(const QString &expression)
{
    return QStringLiteral("(CASE WHEN COALESCE(%1, 0) <> 0 THEN 1 ELSE 0 END)").arg(expression);
}

QString SqlDialect::folded(const QString &expression) const
{
    if (isServer())
        return QStringLiteral("translate(lower(%1), '%2', '%3')").arg(expression, kAccented, kPlain);
    // Registered on every SQLite connection by Database::open().
    return QStringLiteral("vl_fold(%1)").arg(expression);
}

QString SqlDialect::foldText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Listed accented letters map to their plain lower-case base. Other non-ASCII characters
        // pass through unchanged, e.g. Ø stays Ø.
        const int i = kAccented.indexOf(c);
        if (i >= 0) {
            out += kPlain.at(i);
            continue;
        }
        // Same reach as lower() on both engines for plain letters.
        if (c.unicode() < 128)
            out += c.toLower();
        else
            out += c;
    }
    return out;
}

QString SqlDialect::storedIdentifier(const QString &name) const
{
    if (!isServer())
        return name;
    QString out = name;
    // Only ASCII letters are lowered, so ÍNDICE becomes Índice, with Í kept.
    for (QChar &c : out)
        if (c.unicode() < 128)
            c = c.toLower();
    return out;
}

QString SqlDialect::limitClause(int rows) const
{
    return QStringLiteral(" LIMIT %1").arg(rows);
}

QString SqlDialect::ifNull(const QString &expression, const QString &fallback) const
{
    return QStringLiteral("COALESCE(%1, %2)").arg(expression, fallback);
}

QString SqlDialect::concat(const QStringList &parts) const
{
    return QLatin1Char('(') + parts.join(QStringLiteral(" || ")) + QLatin1Char(')');
}

QString SqlDialect::currentTimestamp() const
{
    return QStringLiteral("CURRENT_TIMESTAMP");
}

QString SqlDialect::upper(const QString &expression) const
{
    return QStringLiteral("UPPER(%1)").arg(expression);
}

QString SqlDialect::nullSafeEquals(const QString &left, const QString &right) const
{
    if (isServer())
        return QStringLiteral("(%1 IS NOT DISTINCT FROM %2)").arg(left, right);
    // SQLite's IS treats two nulls as equal and otherwise acts like =.
    return QStringLiteral("(%1 IS %2)").arg(left, right);
}

QString SqlDialect::beginWriteTransaction() const
{
    return isServer() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
}

QString SqlDialect::readOnlyOn() const
{
    return isServer() ? QStringLiteral("SET TRANSACTION READ ONLY") : QStringLiteral("PRAGMA query_only = 1");
}

QString SqlDialect::readOnlyOff() const
{
    return isServer() ? QString() : QStringLiteral("PRAGMA query_only = 0");
}

QString SqlDialect::readOnlyState() const
{
    return isServer() ? QStringLiteral("SELECT CASE WHEN current_setting('transaction_read_only') = 'on' THEN 1 ELSE 0 END")
                      : QStringLiteral("PRAGMA query_only");
}

QString SqlDialect::transactionLockWait(int milliseconds) const
{
    if (!isServer())
        return {};
    // qMax keeps the value at 1 ms or more, since a PostgreSQL lock_timeout of 0 means no limit at
    // all.
    return QStringLiteral("SET LOCAL lock_timeout = %1").arg(qMax(milliseconds, 1));
}

bool SqlDialect::isLockConflict(const QSqlError &error) const
{
    const QString code = error.nativeErrorCode().trimmed();
    if (isServer()) {
        return code == QLatin1String("40001") || code == QLatin1String("40P01") || code == QLatin1String("55P03");
    }
    bool ok = false;
    // Extended result codes keep the primary code in the low byte.
    const int primary = code.toInt(&ok) & 0xff;
    return ok && (primary == 5 /* SQLITE_BUSY */ || primary == 6 /* SQLITE_LOCKED */);
}

QString SqlDialect::identityPastMax(const QString &table, const QString &keyColumn) const
{
    if (!isServer())
        return QString();
    // setval with false makes the next generated key exactly the given value: with a largest key
    // of 41 the next is 42, and on an empty table it is 1. The sequence lookup gets the names as
    // the engine stores them, while the SELECT gets them as SqlNames::sql renders them.
    return QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), (SELECT COALESCE(MAX(%3), 0) + 1 FROM %4), false)")
        .arg(storedIdentifier(table), storedIdentifier(keyColumn), SqlNames::sql(keyColumn), SqlNames::sql(table));
}
