/*
 * Reads what the engine itself records about the current schema and matches names against it.
 * load() fills three name lists: with one sqlite_master query on SQLite, or with
 * information_schema.tables and pg_indexes on PostgreSQL. table(), view() and hasIndex() then
 * search those lists in memory with SqlNames::same and return the name as it is stored. columns()
 * queries the engine on every call, through the stored name that table() finds, so load() must run
 * first or every table reads as absent. hasPrimaryKey() is built on columns().
 */
#include "data/schema/SchemaCatalog.h"

#include "data/Database.h"
#include "data/schema/SqlNames.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Returns the first stored name that SqlNames::same accepts. The empty result means "none", and
// callers test for emptiness.
QString find(const QStringList &names, const QString &name)
{
    for (const QString &n : names) {
        if (SqlNames::same(n, name))
            return n;
    }
    return {};
}

// One query object is reused for several statements, and prepare() replaces the previous one.
// Values are bound by position in list order. On a prepare or exec failure the driver's message
// goes to error when one is given.
bool run(QSqlQuery &q, const QString &sql, const QVariantList &values, QString *error)
{
    if (!q.prepare(sql)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

} // namespace

SchemaCatalog::SchemaCatalog(const QSqlDatabase &db)
    : m_db(db)
    , m_postgres(Database::isServer(db))
{
}

// The lists are cleared first, so a repeated or failed load keeps no names from an earlier one.
bool SchemaCatalog::load(QString *error)
{
    m_tables.clear();
    m_views.clear();
    m_indexes.clear();
    QSqlQuery q(m_db);
    // Forward-only, because each result is read once, in order.
    q.setForwardOnly(true);
    if (m_postgres) {
        if (!run(q, QStringLiteral("SELECT table_name, table_type FROM information_schema.tables "
                                   "WHERE table_schema = current_schema()"), {}, error))
            return false;
        while (q.next()) {
            // information_schema reports views as "VIEW". Any other table_type, base tables
            // included, goes to the table list.
            if (q.value(1).toString() == QLatin1String("VIEW"))
                m_views << q.value(0).toString();
            else
                m_tables << q.value(0).toString();
        }
        if (!run(q, QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"), {}, error))
            return false;
        while (q.next())
            m_indexes << q.value(0).toString();
        return true;
    }
    // This leaves out the engine's own objects, whose names start with "sqlite_". The backslash
    // escape is needed because LIKE would otherwise read the underscore as any single character.
    if (!run(q, QStringLiteral("SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view', 'index') "
                               "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"), {}, error))
        return false;
    while (q.next()) {
        const QString type = q.value(1).toString();
        // The WHERE clause admits only three types, so the final else receives indexes only.
        if (type == QLatin1String("table"))
            m_tables << q.value(0).toString();
        else if (type == QLatin1String("view"))
            m_views << q.value(0).toString();
        else
            m_indexes << q.value(0).toString();
    }
    return true;
}

QString SchemaCatalog::table(const QString &name) const
{
    return find(m_tables, name);
}

QString SchemaCatalog::view(const QString &name) const
{
    return find(m_views, name);
}

bool SchemaCatalog::hasIndex(const QString &name) const
{
    return !find(m_indexes, name).isEmpty();
}

bool SchemaCatalog::columns(const QString &tableName, QList<Column> *out, QString *error) const
{
    out->clear();
    const QString stored = table(tableName);
    // An unknown table fails before any query runs. out has already been cleared.
    if (stored.isEmpty()) {
        if (error)
            *error = QStringLiteral("Tabela '%1' não encontrada.").arg(tableName);
        return false;
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (m_postgres) {
        // The EXISTS subquery marks a column true when a PRIMARY KEY constraint of the same schema
        // and table lists it in key_column_usage. ordinal_position keeps the declared column
        // order.
        if (!run(q, QStringLiteral(
                        "SELECT c.column_name, c.data_type, c.is_generated, "
                        "  EXISTS (SELECT 1 FROM information_schema.table_constraints t "
                        "          JOIN information_schema.key_column_usage k "
                        "            ON k.constraint_name = t.constraint_name AND k.table_schema = t.table_schema "
                        "           AND k.table_name = t.table_name "
                        "          WHERE t.table_schema = c.table_schema AND t.table_name = c.table_name "
                        "            AND t.constraint_type = 'PRIMARY KEY' AND k.column_name = c.column_name) "
                        "FROM information_schema.columns c "
                        "WHERE c.table_schema = current_schema() AND c.table_name = ? "
                        "ORDER BY c.ordinal_position"),
                 {stored}, error))
            return false;
        while (q.next()) {
            Column c;
            c.name = q.value(0).toString();
            c.declaredType = q.value(1).toString();
            // information_schema gives "ALWAYS" for generated columns and "NEVER" for ordinary
            // ones.
            c.generated = q.value(2).toString() == QLatin1String("ALWAYS");
            c.primaryKey = q.value(3).toBool();
            *out << c;
        }
        return true;
    }
    // table_xinfo also lists generated columns (hidden 2 and 3).
    if (!run(q, QStringLiteral("SELECT name, type, pk, hidden FROM pragma_table_xinfo(?) ORDER BY cid"), {stored}, error))
        return false;
    while (q.next()) {
        Column c;
        c.name = q.value(0).toString();
        c.declaredType = q.value(1).toString();
        // pk is the column's 1-based position in the primary key and 0 outside it. With a key (A,
        // B), A reads 1 and B reads 2, and both count.
        c.primaryKey = q.value(2).toInt() > 0;
        c.generated = q.value(3).toInt() >= 2;
        *out << c;
    }
    return true;
}

// False covers two cases: the table could not be read (error is then filled), or no column is in
// the key (error is left untouched).
bool SchemaCatalog::hasPrimaryKey(const QString &tableName, QString *error) const
{
    QList<Column> list;
    if (!columns(tableName, &list, error))
        return false;
    for (const Column &c : list) {
        if (c.primaryKey)
            return true;
    }
    return false;
}
