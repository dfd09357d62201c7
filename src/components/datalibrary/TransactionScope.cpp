/*
 * Runs a TransactionScope. begin either opens a transaction on the connection or, when one is
 * already open, sets a savepoint with a fresh name. commit and rollback then act on whichever one
 * begin chose, and the destructor rolls back a scope that is still active. A process-wide counter
 * makes the savepoint names distinct.
 */
#include "components/datalibrary/TransactionScope.h"

#include "data/Database.h"

#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace {

// Atomic, so scopes on different threads never draw the same savepoint number.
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
    return Database::inTransaction(db);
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
    // The last error is cleared on every call; begin on a scope that is already active succeeds
    // without doing anything.
    m_error = QSqlError();
    if (m_active)
        return true;
    if (!m_db.isOpen()) {
        m_error = QSqlError(QStringLiteral("A conexão não está aberta."), QString(), QSqlError::ConnectionError);
        return false;
    }
    m_joined = inTransaction(m_db);
    if (m_joined) {
        // For example, the third savepoint taken in the process is named vl_sp_3.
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
            // m_error keeps the RELEASE failure, because rollback() does not touch it.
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
    // Cleared before the statements run, so a rollback that fails is not retried by the
    // destructor. Failures here are not recorded in m_error.
    m_active = false;
    if (m_joined) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
        // ROLLBACK TO leaves the savepoint in place, so it is released afterwards.
        q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    } else {
        m_db.rollback();
    }
}
