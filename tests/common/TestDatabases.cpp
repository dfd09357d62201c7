/*
 * Provides the engine list that data-driven tests iterate over, helpers for statements with bound
 * values, and Fresh. Fresh opens an empty database under a connection name: a file in a temporary
 * folder for SQLite, or a randomly named schema on the PostgreSQL server given in the environment.
 * Its destructor drops that schema and closes the connection, so each test starts without tables
 * left by earlier ones.
 */
#include "TestDatabases.h"

#include "data/Database.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace TestDatabases {

QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

bool exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

QStringList column(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    // qFatal ends the whole test process, not just the current test.
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QString postgresConnection()
{
    return qEnvironmentVariable("VELLUMAR_TEST_PG");
}

bool postgresRequired()
{
    return qEnvironmentVariableIntValue("VELLUMAR_REQUIRE_PG") == 1;
}

QStringList engines()
{
    QStringList list{QStringLiteral("sqlite")};
    // When PostgreSQL is required but no connection text is set, the row is still added. Fresh
    // then fails with its "not set" error, and VL_FRESH_DB fails the test instead of skipping it.
    if (!postgresConnection().isEmpty() || postgresRequired())
        list << QStringLiteral("postgresql");
    return list;
}

void addEngineColumn()
{
    QTest::addColumn<QString>("engine");
}

void addEngineRows()
{
    for (const QString &e : engines())
        QTest::newRow(qPrintable(e)) << e;
}

Fresh::Fresh(const QString &engine, const QString &connectionName)
    : m_name(connectionName)
{
    if (engine == QLatin1String("sqlite")) {
        m_dir = std::make_unique<QTemporaryDir>();
        m_connection = ConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_dir->filePath(QStringLiteral("test.db")));
    } else {
        const QString text = postgresConnection();
        if (text.isEmpty()) {
            m_error = QStringLiteral("VELLUMAR_TEST_PG is not set");
            return;
        }
        m_connection = ConnectionString(text);
        // For example, a random value of 255 gives the schema t_ff. The search_path option makes
        // unqualified table names resolve into that schema.
        m_schema = QStringLiteral("t_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        m_connection.setValue(QStringLiteral("Options"), QStringLiteral("options='-c search_path=%1'").arg(m_schema));
    }
    Database::Error err;
    if (!Database::open(m_name, m_connection, &err, Database::OpenMode::MayCreate)) {
        m_error = err.text;
        return;
    }
    if (!m_schema.isEmpty()) {
        QSqlQuery q(QSqlDatabase::database(m_name));
        // The schema is created only after the connection is open; tables made later land in it
        // through search_path.
        if (!q.exec(QStringLiteral("CREATE SCHEMA %1").arg(m_schema))) {
            m_error = q.lastError().text();
            return;
        }
    }
    m_open = true;
}

Fresh::~Fresh()
{
    // The schema is dropped only when it was created, but the connection is closed either way. The
    // temporary SQLite folder is removed afterwards, with m_dir, once the connection is closed.
    if (m_open && !m_schema.isEmpty()) {
        QSqlQuery q(QSqlDatabase::database(m_name));
        q.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(m_schema));
    }
    Database::close(m_name);
}

QSqlDatabase Fresh::db() const
{
    // QSqlDatabase::database opens the connection again if it has been closed.
    return QSqlDatabase::database(m_name);
}

} // namespace TestDatabases
