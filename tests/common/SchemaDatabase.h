#pragma once

#include "TestDatabases.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

// A fresh database with the shared schema on one engine, the base of the
// fixtures that seed a clinic. Statements run with their values bound.
class SchemaDatabase
{
public:
    SchemaDatabase(const QString &engine, const QString &connectionName);
    virtual ~SchemaDatabase();
    SchemaDatabase(const SchemaDatabase &) = delete;
    SchemaDatabase &operator=(const SchemaDatabase &) = delete;

    bool isReady() const { return m_ready; }
    QString error() const { return m_error; }
    QSqlDatabase db() const { return m_db->db(); }
    QString connectionName() const { return m_name; }
    bool isPostgres() const { return m_postgres; }
    // The connection text that reaches the same database.
    ConnectionString connection() const { return m_db->connection(); }

    // Runs a statement (bound values in order); false with error() set.
    bool exec(const QString &sql, const QVariantList &binds = {});
    // First column of the first row, invalid when none.
    QVariant scalar(const QString &sql, const QVariantList &binds = {});
    // The id of the last row added to `table` (its key column).
    int lastId(const QString &table, const QString &keyColumn);

protected:
    // True when the schema is in place; derived fixtures seed only then.
    bool schemaReady() const { return m_schemaReady; }
    // Makes this the program's shared connection (connection holder and the
    // data environment's names); the destructor lets go of both.
    void hold();
    void setReady() { m_ready = true; }
    void setError(const QString &text) { m_error = text; }

private:
    QString m_name;
    std::unique_ptr<TestDatabases::Fresh> m_db;
    bool m_postgres = false;
    bool m_schemaReady = false;
    bool m_held = false;
    bool m_ready = false;
    QString m_error;
};

// Opens a fixture for the row's engine, or skips/fails when it cannot.
#define VL_SCHEMA_FIXTURE(Type, var, engine)                                                     \
    Type var(engine);                                                                            \
    if (!var.isReady()) {                                                                        \
        if (QString(engine) == QLatin1String("postgresql") && !TestDatabases::postgresRequired()) \
            QSKIP("PostgreSQL not configured");                                                  \
        QFAIL(qPrintable(var.error()));                                                          \
    }
