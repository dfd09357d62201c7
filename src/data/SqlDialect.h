#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

class QSqlError;

// The one place where SQL text differs between the two engines: the file
// dialect (SQLite) and the server dialect (PostgreSQL). Everything that comes
// from outside reaches SQL as a bound value; what is built here is only for
// constants the program itself owns (ISO dates, flags, numbers).
class SqlDialect
{
public:
    enum class Engine { SQLite, PostgreSQL };

    explicit SqlDialect(Engine engine = Engine::SQLite) : m_engine(engine) {}
    static SqlDialect forServerDialect(bool serverDialect)
    {
        return SqlDialect(serverDialect ? Engine::PostgreSQL : Engine::SQLite);
    }

    Engine engine() const { return m_engine; }
    bool isServer() const { return m_engine == Engine::PostgreSQL; }

    // Apostrophe-delimited literal with apostrophes doubled.
    static QString textLiteral(const QString &text);
    // ISO literals: dates are real date values on both engines.
    static QString dateLiteral(const QDate &date);
    static QString dateTimeLiteral(const QDateTime &dateTime);
    // Yes/no columns are small integers on both engines.
    static QString boolLiteral(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

    // A LIKE pattern that matches `text` literally, wildcards escaped with '\'.
    // Use with likeEscapeClause() after the pattern.
    static QString escapeLike(const QString &text);
    static QString likeEscapeClause() { return QStringLiteral(" ESCAPE '\\'"); }
    // `expression LIKE ?` folded as folded() does, for a bound containsPattern().
    QString foldedContains(const QString &expression) const;
    // The bound side of foldedContains(): `text` anywhere, folded, wildcards escaped.
    static QString containsPattern(const QString &text);

    // 1 when `expression` is a non-zero number, 0 when it is zero or null:
    // what a BIT cast gives, on both engines.
    static QString flag(const QString &expression);

    // SQL expression folding case and accents of `expression` the same way on
    // both engines; bind the other side through foldText().
    QString folded(const QString &expression) const;
    static QString foldText(const QString &text);

    // The name under which the engine keeps an unquoted identifier: PostgreSQL
    // folds ASCII letters to lower case (and only those), SQLite keeps it.
    QString storedIdentifier(const QString &name) const;

    // After rows were written with their keys given: the next key the engine
    // gives is above the largest one. Empty on SQLite, whose key already
    // follows the largest.
    QString identityPastMax(const QString &table, const QString &keyColumn) const;

    QString limitClause(int rows) const;
    QString ifNull(const QString &expression, const QString &fallback) const;
    QString concat(const QStringList &parts) const;
    QString currentTimestamp() const;
    QString upper(const QString &expression) const;

    // Equality that also holds between two nulls.
    QString nullSafeEquals(const QString &left, const QString &right) const;

    // Opens a transaction that is going to write. SQLite takes its write lock
    // at once (waiting as long as the connection's busy timeout allows), so a
    // read-then-write never has to upgrade a read lock another writer blocks.
    QString beginWriteTransaction() const;
    // Keeps the statements that follow in the open transaction from writing.
    // PostgreSQL undoes it with the end of the transaction (or of the
    // savepoint it runs in), so readOnlyOff() is empty there; SQLite's flag
    // belongs to the connection and is set back with readOnlyOff(), after
    // readOnlyState() (one 0/1 column) told whether it was on already.
    QString readOnlyOn() const;
    QString readOnlyOff() const;
    QString readOnlyState() const;
    // Statement bounding the wait for a row lock within the open transaction;
    // empty on SQLite, where the connection's busy timeout bounds it.
    QString transactionLockWait(int milliseconds) const;
    // The engine refused or gave up a lock (SQLite busy or locked; PostgreSQL
    // serialization failure, deadlock, lock not available): the transaction
    // can be rolled back and tried again.
    bool isLockConflict(const QSqlError &error) const;

private:
    Engine m_engine;
};
