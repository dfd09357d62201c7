#include "data/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <utility>

namespace {

void sqliteFold(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const QByteArray folded = SqlDialect::foldText(QString::fromUtf8(text)).toUtf8();
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

QString driverFor(ConnectionString::Engine engine)
{
    switch (engine) {
    case ConnectionString::Engine::SQLite: return QStringLiteral("QSQLITE");
    case ConnectionString::Engine::PostgreSQL: return QStringLiteral("QPSQL");
    case ConnectionString::Engine::Unknown: break;
    }
    return {};
}

} // namespace

bool Database::prepareSqlite(QSqlDatabase &db)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return true;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    auto *raw = *static_cast<sqlite3 *const *>(handle.data());
    if (!raw)
        return false;
    const int rc = sqlite3_create_function_v2(raw, "vl_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                              nullptr, sqliteFold, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return false;
    QSqlQuery q(db);
    // Several workstations (or processes) may share the file: wait for locks
    // instead of failing at once.
    q.exec(QStringLiteral("PRAGMA busy_timeout = 15000"));
    q.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Readers do not wait for a writer, and a commit costs one write-ahead
    // append instead of a full sync; committed work survives a crash of the
    // program (only a power loss may take the last commits back).
    q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    return true;
}

QString Database::postgresConnectOptions(const ConnectionString &connection)
{
    // A lost server or network is noticed within a minute or two instead of
    // hanging the workstation.
    QStringList options{QStringLiteral("connect_timeout=10"), QStringLiteral("keepalives=1"),
                        QStringLiteral("keepalives_idle=60"), QStringLiteral("keepalives_interval=10"),
                        QStringLiteral("keepalives_count=6")};
    const struct { const char *key; const char *option; } passed[] = {
        {"SSL Mode", "sslmode"}, {"sslmode", "sslmode"}, {"SSL Root Cert", "sslrootcert"}, {"sslrootcert", "sslrootcert"},
    };
    for (const auto &p : passed) {
        const QString value = connection.value(QLatin1String(p.key)).trimmed();
        // libpq's option text has no quoting here: a value that could smuggle
        // another option is not passed on.
        if (!value.isEmpty() && !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char(' ')))
            options << QLatin1String(p.option) + QLatin1Char('=') + value;
    }
    const QString extra = connection.value(QStringLiteral("Options")).trimmed();
    if (!extra.isEmpty())
        options << extra;
    return options.join(QLatin1Char(';'));
}

QStringList Database::postgresSessionSettings()
{
    // A blocked lock or a runaway statement ends with an error the window
    // shows; a transaction left open by a stuck program does not hold its
    // locks for ever.
    return {QStringLiteral("SET lock_timeout = '30s'"), QStringLiteral("SET statement_timeout = '300s'"),
            QStringLiteral("SET idle_in_transaction_session_timeout = '10min'")};
}

bool Database::open(const QString &name, const ConnectionString &connection, Error *error, OpenMode mode)
{
    const QString driver = driverFor(connection.engine());
    if (driver.isEmpty()) {
        if (error)
            *error = {-1, QStringLiteral("Provedor de banco de dados desconhecido: '%1'.")
                              .arg(connection.value(QStringLiteral("Provider")))};
        return false;
    }
    bool created = false;
    if (connection.engine() == ConnectionString::Engine::SQLite) {
        const QString file = connection.value(QStringLiteral("Data Source")).trimmed();
        created = file != QLatin1String(":memory:") && !QFileInfo(file).isFile();
        if (file.isEmpty() || (mode == OpenMode::Existing && created)) {
            if (error)
                *error = {53, file.isEmpty() ? QStringLiteral("A conexão não informa o arquivo do banco de dados ('Data Source').")
                                             : QStringLiteral("O arquivo do banco de dados '%1' não foi encontrado.").arg(file)};
            return false;
        }
    }
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
    if (connection.engine() == ConnectionString::Engine::SQLite) {
        db.setDatabaseName(connection.value(QStringLiteral("Data Source")).trimmed());
    } else {
        db.setHostName(connection.value(QStringLiteral("Host"), QStringLiteral("localhost")));
        db.setPort(connection.value(QStringLiteral("Port"), QStringLiteral("5432")).toInt());
        db.setDatabaseName(connection.value(QStringLiteral("Database")));
        db.setUserName(connection.value(QStringLiteral("User ID")));
        db.setPassword(connection.value(QStringLiteral("Password")));
        db.setConnectOptions(postgresConnectOptions(connection));
    }
    if (!db.open()) {
        if (error) {
            const QSqlError e = db.lastError();
            bool ok = false;
            const int number = e.nativeErrorCode().toInt(&ok);
            *error = {ok ? number : -1, e.text()};
        }
        return false;
    }
    // Patients' data: a database file set-up creates is its owner's alone.
    if (created)
        QFile::setPermissions(db.databaseName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (db.driverName() == QLatin1String("QPSQL")) {
        QSqlQuery session(db);
        for (const QString &setting : postgresSessionSettings())
            session.exec(setting);
    }
    if (!prepareSqlite(db)) {
        if (error)
            *error = {-1, QStringLiteral("Não foi possível preparar o banco de dados '%1'.")
                              .arg(connection.value(QStringLiteral("Data Source")))};
        db.close();
        return false;
    }
    return true;
}

void Database::close(const QString &name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

SqlDialect Database::dialectOf(const QSqlDatabase &db)
{
    return SqlDialect(isServer(db) ? SqlDialect::Engine::PostgreSQL : SqlDialect::Engine::SQLite);
}

bool Database::isServer(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

namespace {

// PQtransactionStatus() of the libpq the PostgreSQL driver already loaded,
// resolved at run time so that only the driver links libpq.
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

} // namespace

bool Database::inTransaction(const QSqlDatabase &db)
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
