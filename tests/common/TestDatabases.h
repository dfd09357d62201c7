#pragma once

#include "data/ConnectionString.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>

#include <memory>

// The engines a data test runs on: SQLite always, PostgreSQL when ./test.sh
// started a server and exported VELLUMAR_TEST_PG (a connection text). With
// VELLUMAR_REQUIRE_PG=1 a missing server fails the test instead of skipping it.
namespace TestDatabases {

QStringList engines();          // "sqlite", and "postgresql" when available
bool postgresRequired();
QString postgresConnection();   // empty when not configured

// First column of the first row of a statement (values bound in order);
// invalid when it fails or finds no row.
QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
// Runs a statement with its values bound in order; false when it fails.
bool exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
// First column of every row, as text; a statement that fails stops the test run.
QStringList column(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// Adds one row per engine to the current _data() table, with column "engine".
void addEngineRows();
void addEngineColumn();

// An isolated, empty database on `engine`, open under `connectionName`.
// SQLite: a file in a temporary folder; PostgreSQL: a fresh schema, dropped by
// the destructor.
class Fresh
{
public:
    Fresh(const QString &engine, const QString &connectionName);
    ~Fresh();
    Fresh(const Fresh &) = delete;
    Fresh &operator=(const Fresh &) = delete;

    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    QSqlDatabase db() const;
    // The connection text that reaches the same database (for a second
    // connection or another process).
    ConnectionString connection() const { return m_connection; }
    QString schema() const { return m_schema; }

private:
    QString m_name;
    QString m_schema;
    ConnectionString m_connection;
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_open = false;
    QString m_error;
};

} // namespace TestDatabases

// Opens a fresh database for the row's engine, or skips/fails when it cannot.
#define VL_FRESH_DB(var, engine)                                                   \
    TestDatabases::Fresh var(engine, QStringLiteral("test_") + QString(engine));   \
    if (!var.isOpen()) {                                                           \
        if (QString(engine) == QLatin1String("postgresql") && !TestDatabases::postgresRequired()) \
            QSKIP("PostgreSQL not configured");                                    \
        QFAIL(qPrintable(var.error()));                                            \
    }
