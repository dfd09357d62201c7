#include "TransactionScope.h"

#include <QLibrary>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <atomic>

namespace {

// PQtransactionStatus() of the libpq that the PostgreSQL driver already
// loaded; resolved at run time so that only the driver links libpq.
using PqTransactionStatus = int (*)(const void *);

PqTransactionStatus pqTransactionStatus()
{
    static const PqTransactionStatus fn = [] {
        for (const auto &[name, version] : {std::pair{QStringLiteral("pq"), 5}, std::pair{QStringLiteral("libpq"), -1}}) {
            QLibrary lib(name, version);
            if (auto f = reinterpret_cast<PqTransactionStatus>(lib.resolve("PQtransactionStatus")))
                return f;
        }
        return PqTransactionStatus(nullptr);
    }();
    return fn;
}

constexpr int kPqTransInTrans = 2;
constexpr int kPqTransInError = 3;

std::atomic<unsigned> g_savepointCounter{0};

} // namespace

TransactionScope::TransactionScope(const QSqlDatabase &db)
    : m_db(db)
{
}

TransactionScope::~TransactionScope()
{
    if (m_active)
        rollback();
}

bool TransactionScope::inTransaction(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return false;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid())
        return false;
    if (qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        auto *raw = *static_cast<sqlite3 *const *>(handle.data());
        return raw && sqlite3_get_autocommit(raw) == 0;
    }
    // libpq's PGconn is a typedef of struct pg_conn; the driver's handle carries either name.
    if (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0) {
        const void *conn = *static_cast<void *const *>(handle.data());
        const PqTransactionStatus status = pqTransactionStatus();
        if (!conn || !status)
            return false;
        const int s = status(conn);
        return s == kPqTransInTrans || s == kPqTransInError;
    }
    return false;
}

bool TransactionScope::execSavepoint(const QString &statement)
{
    QSqlQuery q(m_db);
    if (!q.exec(statement)) {
        m_error = q.lastError();
        return false;
    }
    return true;
}

bool TransactionScope::begin()
{
    m_error = QSqlError();
    if (m_active)
        return true;
    if (!m_db.isOpen()) {
        m_error = QSqlError(QStringLiteral("A conexão não está aberta."), QString(), QSqlError::ConnectionError);
        return false;
    }
    m_joined = inTransaction(m_db);
    if (m_joined) {
        m_savepoint = QStringLiteral("vl_sp_%1").arg(++g_savepointCounter);
        if (!execSavepoint(QStringLiteral("SAVEPOINT ") + m_savepoint))
            return false;
    } else if (!m_db.transaction()) {
        m_error = m_db.lastError();
        return false;
    }
    m_active = true;
    return true;
}

bool TransactionScope::commit()
{
    if (!m_active)
        return false;
    if (m_joined) {
        if (!execSavepoint(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint)) {
            rollback();
            return false;
        }
    } else if (!m_db.commit()) {
        m_error = m_db.lastError();
        rollback();
        return false;
    }
    m_active = false;
    return true;
}

void TransactionScope::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_joined) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
        q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    } else {
        m_db.rollback();
    }
}
