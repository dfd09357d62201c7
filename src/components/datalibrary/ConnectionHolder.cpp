/*
 * Keeps one connection name in a function-local static shared by every caller. setConnection
 * accepts only an existing, open connection, and resolve and database fall back to the held name
 * when given an empty one.
 */
#include "components/datalibrary/ConnectionHolder.h"

namespace {
QString &heldName()
{
    static QString name;
    return name;
}
} // namespace

bool ConnectionHolder::setConnection(const QString &name)
{
    if (name.isEmpty() || !QSqlDatabase::contains(name))
        return false;
    // Passing false only fetches the connection and never opens it, so a closed connection is
    // refused.
    if (!QSqlDatabase::database(name, false).isOpen())
        return false;
    heldName() = name;
    return true;
}

QString ConnectionHolder::connectionName()
{
    return heldName();
}

bool ConnectionHolder::isHeld()
{
    return !heldName().isEmpty();
}

void ConnectionHolder::release()
{
    heldName().clear();
}

QString ConnectionHolder::resolve(const QString &name)
{
    return name.isEmpty() ? heldName() : name;
}

QSqlDatabase ConnectionHolder::database(const QString &name)
{
    const QString resolved = resolve(name);
    if (resolved.isEmpty() || !QSqlDatabase::contains(resolved))
        return QSqlDatabase();
    return QSqlDatabase::database(resolved, false);
}
