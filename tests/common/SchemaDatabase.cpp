/*
 * Builds a test database on one engine through TestDatabases::Fresh and applies the shared schema
 * to it. It offers statement helpers that, on failure, record the statement and the driver's text
 * in m_error. Derived fixtures check schemaReady() before seeding and call setReady() themselves,
 * so a bare instance never reports ready. hold() makes the connection the program-wide one, and
 * the destructor undoes that.
 */
#include "SchemaDatabase.h"

#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "data/schema/SchemaBuilder.h"

#include <QSqlError>
#include <QSqlQuery>

SchemaDatabase::SchemaDatabase(const QString &engine, const QString &connectionName)
    : m_name(connectionName)
    , m_postgres(engine == QLatin1String("postgresql"))
{
    // A failed open or schema step returns early, which leaves m_schemaReady false and the reason
    // in m_error.
    m_db = std::make_unique<TestDatabases::Fresh>(engine, m_name);
    if (!m_db->isOpen()) {
        m_error = m_db->error();
        return;
    }
    QString text;
    if (!SchemaBuilder::apply(m_db->db(), SchemaTarget::Shared, &text)) {
        m_error = text;
        return;
    }
    m_schemaReady = true;
}

SchemaDatabase::~SchemaDatabase()
{
    // This runs before the members are destroyed, so the holder and the environment let go before
    // m_db closes the connection.
    if (m_held) {
        ConnectionHolder::release();
        DataEnvironment::resetInstance();
    }
}

void SchemaDatabase::hold()
{
    ConnectionHolder::setConnection(m_name);
    // Both the shared name and the local name point at this one connection.
    DataEnvironment::instance().setConnectionNames(m_name, m_name);
    m_held = true;
}

bool SchemaDatabase::exec(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(m_db->db());
    bool ok = false;
    // Without bound values the text runs as given, with no prepare step.
    if (binds.isEmpty()) {
        ok = q.exec(sql);
    } else {
        q.prepare(sql);
        for (const QVariant &v : binds)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok)
        m_error = sql + QStringLiteral(": ") + q.lastError().text();
    return ok;
}

QVariant SchemaDatabase::scalar(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(m_db->db());
    q.prepare(sql);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec() || !q.next()) {
        m_error = sql + QStringLiteral(": ") + q.lastError().text();
        return QVariant();
    }
    return q.value(0);
}

int SchemaDatabase::lastId(const QString &table, const QString &keyColumn)
{
    // Takes the largest key, e.g. keys 1, 2 and 5 give 5. An empty table gives NULL and a failed
    // query gives an invalid value, and both read as 0.
    return scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(keyColumn, table)).toInt();
}
