#include "components/datalibrary/QueryRunner.h"

#include "components/datalibrary/BoundQuery.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/FieldNames.h"
#include "components/datalibrary/TransactionScope.h"
#include "data/Database.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The PostgreSQL driver answers lastInsertId() with a query of its own that
// fails when the session has used no sequence yet; inside the caller's
// transaction that failure would abort it, so it runs under a savepoint.
QVariant insertedId(const QSqlDatabase &db, QSqlQuery &query)
{
    if (!Database::isServer(db))
        return query.lastInsertId();
    TransactionScope guard(db);
    if (!guard.begin())
        return {};
    const QVariant id = query.lastInsertId();
    if (id.isValid())
        guard.commit();
    else
        guard.rollback();
    return id;
}

} // namespace

QueryRunner::QueryRunner(const QString &connectionName)
    : m_connection(connectionName)
{
}

void QueryRunner::setConnection(const QString &connectionName)
{
    m_connection = connectionName;
}

QString QueryRunner::connectionName() const
{
    return m_connection;
}

bool QueryRunner::run(const QString &sql, const QVariantList &bindValues)
{
    clearError();
    m_isSelect = false;
    m_columns = QSqlRecord();
    m_rows.clear();
    m_rowsAffected = -1;
    m_lastInsertId = QVariant();

    const QString name = ConnectionHolder::resolve(m_connection);
    if (name.isEmpty()) {
        setError(-1, QStringLiteral("Nenhuma conexão com o banco de dados foi definida."));
        return false;
    }
    QSqlDatabase db = ConnectionHolder::database(m_connection);
    if (!db.isOpen()) {
        setError(-1, QStringLiteral("A conexão '%1' não está aberta.").arg(name));
        return false;
    }
    // Not forward-only: PostgreSQL would stream the result and keep the
    // connection busy, hiding whether it is inside a transaction.
    QSqlQuery query(db);
    // Inside the caller's transaction a refused statement on PostgreSQL would
    // abort the whole transaction; under a savepoint it undoes only itself,
    // as on SQLite.
    TransactionScope guard(db);
    if (Database::isServer(db) && TransactionScope::inTransaction(db) && !beginTransaction(guard))
        return false;
    if (!BoundQuery::exec(query, sql, bindValues)) {
        setError(query.lastError());
        guard.rollback();
        return false;
    }
    m_rowsAffected = query.numRowsAffected();
    if (sql.trimmed().startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive) && !query.isSelect())
        m_lastInsertId = insertedId(db, query);
    if (query.isSelect()) {
        m_isSelect = true;
        m_columns = query.record();
        m_columns.clearValues();
        while (query.next())
            m_rows.append(query.record());
        if (query.lastError().isValid()) {
            setError(query.lastError());
            m_rows.clear();
            guard.rollback();
            return false;
        }
    }
    query.finish();
    if (guard.joinedCallerTransaction())
        guard.commit();
    return true;
}

QVariant QueryRunner::value(int row, const QString &field) const
{
    return value(row, FieldNames::indexOf(m_columns, field));
}

QVariant QueryRunner::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.count())
        return {};
    return m_rows.at(row).value(column);
}

QVariant QueryRunner::scalar(const QVariant &fallback) const
{
    if (m_rows.isEmpty() || m_columns.isEmpty())
        return fallback;
    return m_rows.first().value(0);
}
