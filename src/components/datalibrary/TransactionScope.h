#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// One unit of writes on a connection. When the caller already opened a
// transaction the writes join it under a savepoint: a failed statement then
// undoes only itself (PostgreSQL would otherwise abort the caller's whole
// transaction) and the commit stays the caller's. Otherwise the scope runs its
// own transaction. Anything not committed is rolled back by the destructor.
class TransactionScope
{
public:
    explicit TransactionScope(const QSqlDatabase &db);
    ~TransactionScope();
    TransactionScope(const TransactionScope &) = delete;
    TransactionScope &operator=(const TransactionScope &) = delete;

    bool begin();
    bool commit();
    void rollback();

    bool joinedCallerTransaction() const { return m_joined; }
    QSqlError lastError() const { return m_error; }

    // True while the connection is inside a transaction block, whoever opened it.
    // A forward-only PostgreSQL query still being read hides the state: read
    // such queries to the end (or finish() them) before writing.
    static bool inTransaction(const QSqlDatabase &db);

private:
    bool execSavepoint(const QString &statement);

    QSqlDatabase m_db;
    QString m_savepoint;
    QSqlError m_error;
    bool m_active = false;
    bool m_joined = false;
};
