#pragma once

#include "data/schema/Schema.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Creates Vellumar's schema on an open SQLite or PostgreSQL connection from
// the description in Schema, and brings an older schema up to it without
// losing rows: missing tables are created, missing columns added, missing
// indexes and views created, and the schema version recorded. Running it again
// on an up-to-date database changes nothing. Everything happens in one
// transaction; on failure nothing is changed.
class SchemaBuilder
{
public:
    struct Changes {
        QStringList tablesCreated;
        QStringList columnsAdded;    // "Table.Column"
        QStringList tablesRebuilt;   // SQLite tables copied into a new definition
        QStringList indexesCreated;
        QStringList viewsCreated;
        bool versionRecorded = false;

        bool isEmpty() const
        {
            return tablesCreated.isEmpty() && columnsAdded.isEmpty() && tablesRebuilt.isEmpty()
                && indexesCreated.isEmpty() && viewsCreated.isEmpty() && !versionRecorded;
        }
    };

    static bool apply(QSqlDatabase db, SchemaTarget target, QString *error = nullptr, Changes *changes = nullptr);

    // What the database lacks against the description ("table X",
    // "column X.Y", "index I", "view V", "version"); empty when complete.
    static QStringList missing(QSqlDatabase db, SchemaTarget target, QString *error = nullptr);

    // The schema version recorded in the database; 0 when none is.
    static int recordedVersion(QSqlDatabase db);

    // Statement texts, exposed for the tests and the admin tool.
    static QString createTableSql(const SchemaTable &table, bool postgres);
    static QString columnSql(const SchemaColumn &column, bool postgres);
    static QString createIndexSql(const SchemaTable &table, const SchemaIndex &index);
    static QString indexName(const SchemaTable &table, const SchemaIndex &index);
};
