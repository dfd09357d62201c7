#pragma once

#include "data/ConnectionString.h"
#include "data/SqlDialect.h"

#include <QSqlDatabase>
#include <QString>

// Opens a named Qt SQL connection from a "key=value;" connection text and
// prepares it the same way on every workstation.
class Database
{
public:
    struct Error {
        int number = 0;
        QString text;
    };

    // Opens (or re-opens) the connection `name`. On failure returns false and
    // fills `error`; the connection text in the error never shows a password.
    static bool open(const QString &name, const ConnectionString &connection, Error *error = nullptr);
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
