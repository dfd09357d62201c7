#pragma once

#include "data/Database.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Recordset;
class ConnectionString;

// The one shared container of the program: the names of the two connections
// (Conexao_atual, the shared database; Conexao_Local, the workstation's file)
// and the named recordsets the windows re-open with their own SQL. Windows
// connect to rebind() to re-attach their controls after a re-open.
class DataEnvironment : public QObject
{
    Q_OBJECT
public:
    static DataEnvironment &instance();
    // Drops the instance (and its recordsets); the next instance() starts afresh.
    static void resetInstance();

    static QString defaultSharedConnectionName() { return QStringLiteral("Conexao_atual"); }
    static QString defaultLocalConnectionName() { return QStringLiteral("Conexao_Local"); }
    static QStringList recordsetNames();

    QString sharedConnectionName() const { return m_shared; }
    QString localConnectionName() const { return m_local; }
    // Points the environment (and every recordset of it) at other connections.
    void setConnectionNames(const QString &shared, const QString &local);

    // Opens Conexao_atual and hands it to ConnectionHolder / opens Conexao_Local.
    bool openShared(const ConnectionString &connection, Database::Error *error = nullptr);
    bool openLocal(const ConnectionString &connection, Database::Error *error = nullptr);
    void closeConnections();

    // nullptr for a name that is not one of recordsetNames().
    Recordset *recordset(const QString &name) const;
    // The name rebind() carries for this recordset; empty for rsExame, the
    // others without a window to re-attach, and recordsets not of this environment.
    QString rebindNameOf(const Recordset *recordset) const;

    // Closes the recordset when open, clears its filter, sets its source, opens
    // it and emits rebind() with its name. False (rebind not emitted) when the
    // open failed; the recordset holds the error.
    bool reopen(Recordset *recordset, const QString &sql, const QVariantList &bindValues = {});
    // Requeries the recordset, then emits rebind(name).
    bool requeryAndRebind(const QString &name, Recordset *recordset);
    void rebindControls(const QString &name);

    // True when `source` (a table name or a query) can be opened on the
    // connection; nothing is shown and nothing it did is kept.
    static bool canOpenSource(const QString &connectionName, const QString &source);

Q_SIGNALS:
    // "EXAME", "EXAME_LISTA", "DESCRITIVO", "CADASTRO", "MODELO", ...
    void rebind(const QString &name);

private:
    DataEnvironment();

    QString m_shared;
    QString m_local;
    QMap<QString, Recordset *> m_recordsets;
};
