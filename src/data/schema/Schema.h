#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The one description of Vellumar's database: every table and column the
// program reads or writes, with the kind of each column, the keys, the indexes
// behind its lists, searches and joins, the archive twins ("_BK") and the
// views. SchemaBuilder creates and upgrades a database from it; code that must
// know a column's kind (a yes/no flag, a date, money) asks it here.

enum class ColumnKind {
    Identity,   // integer key given by the engine, never reused
    Integer,    // 32-bit integer (ids, codes, counts)
    YesNo,      // small integer 1/0
    Text,       // text of any length
    LongText,   // memo, rich text, XML
    Date,       // calendar date (ISO text on SQLite)
    DateTime,   // date and time (ISO text on SQLite)
    Money,      // exact, 4 decimals
    Decimal,    // measurements (weight, height, centimetres)
};

// Where a table lives: the shared database of the clinic, the workstation's
// local database, or both.
enum class SchemaTarget { Shared, Local };
enum class Placement { Shared, Local, Both };

struct SchemaColumn
{
    QString name;
    ColumnKind kind = ColumnKind::Text;
    bool nullable = true;
    // Value of a row that does not name the column; yes/no columns default to 0.
    QVariant defaultValue;
    // Non-empty: a read-only copy of that column kept by the engine, so that
    // statements written with an older name still read the same value.
    QString aliasOf;

    bool isGenerated() const { return !aliasOf.isEmpty(); }
};

struct SchemaIndex
{
    QStringList columns;
    // Over the folded text (case and accents) the searches compare; built on
    // PostgreSQL only, where the fold is a plain immutable expression.
    bool folded = false;
    bool unique = false;
    // Unique for the rows written once it exists: older rows that repeat the
    // key (from before the index) are kept as they are, outside it.
    bool keepsOlderDuplicates = false;
};

struct SchemaTable
{
    QString name;
    QList<SchemaColumn> columns;
    QStringList primaryKey;     // empty for work tables
    QList<SchemaIndex> indexes;
    bool archived = false;      // has a twin named name + "_BK" with the same columns
    bool isTwin = false;        // this is such a twin
    Placement placement = Placement::Shared;

    // Names are matched without regard to ASCII case, as the engines do.
    const SchemaColumn *column(const QString &columnName) const;
    bool hasColumn(const QString &columnName) const { return column(columnName) != nullptr; }
    QStringList columnNames() const;
    // The twin: same columns and indexes; its keys are plain integers, since
    // archiving carries the ids over.
    SchemaTable archiveTwin() const;
    bool belongsTo(SchemaTarget target) const;
};

struct SchemaView
{
    QString name;
    QString select;     // written so that both engines accept it
    Placement placement = Placement::Shared;
    bool belongsTo(SchemaTarget target) const;
};

class Schema
{
public:
    // Raised whenever the description changes; recorded in the database.
    static constexpr int Version = 2;
    static constexpr const char *ArchiveSuffix = "_BK";

    static const Schema &vellumar();

    // Working tables in creation order, without the twins.
    const QList<SchemaTable> &tables() const { return m_tables; }
    // Every table of a target, each archived table followed by its twin.
    QList<SchemaTable> tablesFor(SchemaTarget target) const;
    QList<SchemaView> viewsFor(SchemaTarget target) const;
    const QList<SchemaView> &views() const { return m_views; }

    // A working table or a twin, by name (ASCII case ignored); null when unknown.
    const SchemaTable *table(const QString &name) const;
    const SchemaColumn *column(const QString &table, const QString &column) const;
    // Names of the working tables that have a "_BK" twin.
    QStringList archivedTables() const;

    // The table that records the schema version in every database.
    static QString versionTable();

private:
    Schema();
    QList<SchemaTable> m_tables;
    QList<SchemaTable> m_twins;
    QList<SchemaView> m_views;
};
