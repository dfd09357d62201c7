#pragma once

#include <QSqlDatabase>
#include <QString>

// The open shared connection (Conexao_atual), handed over at start-up. Data
// objects that are given no connection name work on this one.
class ConnectionHolder
{
public:
    // Holds the connection `name`; false (and the previous one kept) when no
    // open connection has that name.
    static bool setConnection(const QString &name);
    static QString connectionName();
    static bool isHeld();
    static void release();

    // `name` itself, or the held connection when `name` is empty.
    static QString resolve(const QString &name);
    // The open connection named by resolve(name); invalid or closed when none.
    static QSqlDatabase database(const QString &name = {});
};
