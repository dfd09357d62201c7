#pragma once

#include "data/ConnectionString.h"
#include "data/SqlDialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Opens a named Qt SQL connection from a "key=value;" connection text and
// prepares it the same way on every workstation.
class Database
{
public:
    struct Error {
        int number = 0;
        QString text;
    };

    // An SQLite file is opened only when it exists; only set-up (init-db,
    // tests, generators) creates one. A mistyped path is then a failure,
    // never a new empty database that looks like a working one.
    enum class OpenMode { Existing, MayCreate };

    // Opens (or re-opens) the connection `name`. On failure returns false and
    // fills `error`; the connection text in the error never shows a password.
    // PostgreSQL connections get time limits (connecting, waiting for locks,
    // one statement, an idle transaction) and keepalives; the connection text
    // may set "SSL Mode" and "SSL Root Cert" (sslmode, sslrootcert).
    static bool open(const QString &name, const ConnectionString &connection, Error *error = nullptr,
                     OpenMode mode = OpenMode::Existing);

    // What every PostgreSQL connection starts with, in libpq's and the
    // server's words: the connect options and the session settings.
    static QString postgresConnectOptions(const ConnectionString &connection);
    static QStringList postgresSessionSettings();
    static void close(const QString &name);

    static SqlDialect dialectOf(const QSqlDatabase &db);
    static bool isServer(const QSqlDatabase &db);
    // True while the connection is inside a transaction (also one begun with
    // plain SQL, which QSqlDatabase does not track).
    static bool inTransaction(const QSqlDatabase &db);

    // Registers the functions the dialect relies on (vl_fold) on an SQLite
    // connection; a no-op on other engines.
    static bool prepareSqlite(QSqlDatabase &db);
};
