/*
 * Holds the one in-memory description, built from SchemaDescription, and answers lookups on it.
 * The constructor copies the working tables and views, then derives the archive twin of each
 * archived table once, into a separate list, so table() can return pointers to twins. tablesFor()
 * and viewsFor() filter by placement; tablesFor() derives each twin again on every call and puts
 * it right after its working table.
 */
#include "data/schema/Schema.h"

#include "data/schema/SchemaDescription.h"
#include "data/schema/SqlNames.h"

namespace {

// Both is placed in either target, while Shared and Local are placed only in the target of the
// same name. The final return is reached only for a value outside the enum.
bool placedIn(Placement placement, SchemaTarget target)
{
    switch (placement) {
    case Placement::Both: return true;
    case Placement::Shared: return target == SchemaTarget::Shared;
    case Placement::Local: return target == SchemaTarget::Local;
    }
    return false;
}

} // namespace

const SchemaColumn *SchemaTable::column(const QString &columnName) const
{
    for (const SchemaColumn &c : columns) {
        if (SqlNames::same(c.name, columnName))
            return &c;
    }
    return nullptr;
}

QStringList SchemaTable::columnNames() const
{
    QStringList names;
    names.reserve(columns.size());
    for (const SchemaColumn &c : columns)
        names << c.name;
    return names;
}

// The twin keeps the columns, indexes and key, and only identity columns change, to non-null
// integers. Clearing archived means a twin never gets a twin of its own: Exame gives Exame_BK,
// never Exame_BK_BK.
SchemaTable SchemaTable::archiveTwin() const
{
    SchemaTable twin = *this;
    twin.name = name + QLatin1String(Schema::ArchiveSuffix);
    twin.archived = false;
    twin.isTwin = true;
    for (SchemaColumn &c : twin.columns) {
        if (c.kind == ColumnKind::Identity) {
            c.kind = ColumnKind::Integer;
            c.nullable = false;
        }
    }
    return twin;
}

bool SchemaTable::belongsTo(SchemaTarget target) const
{
    return placedIn(placement, target);
}

bool SchemaView::belongsTo(SchemaTarget target) const
{
    return placedIn(placement, target);
}

Schema::Schema()
    : m_tables(SchemaDescription::tables())
    , m_views(SchemaDescription::views())
{
    for (const SchemaTable &t : std::as_const(m_tables)) {
        if (t.archived)
            m_twins << t.archiveTwin();
    }
}

// Built on the first call and kept for the program's life. Because the constructor is private,
// this is the only way to obtain a Schema.
const Schema &Schema::vellumar()
{
    static const Schema schema;
    return schema;
}

QList<SchemaTable> Schema::tablesFor(SchemaTarget target) const
{
    QList<SchemaTable> list;
    for (const SchemaTable &t : m_tables) {
        if (!t.belongsTo(target))
            continue;
        list << t;
        if (t.archived)
            list << t.archiveTwin();
    }
    return list;
}

QList<SchemaView> Schema::viewsFor(SchemaTarget target) const
{
    QList<SchemaView> list;
    for (const SchemaView &v : m_views) {
        if (v.belongsTo(target))
            list << v;
    }
    return list;
}

// Working tables are searched before twins. On the vellumar() instance the returned pointer stays
// valid for the program's life.
const SchemaTable *Schema::table(const QString &name) const
{
    for (const SchemaTable &t : m_tables) {
        if (SqlNames::same(t.name, name))
            return &t;
    }
    for (const SchemaTable &t : m_twins) {
        if (SqlNames::same(t.name, name))
            return &t;
    }
    return nullptr;
}

const SchemaColumn *Schema::column(const QString &tableName, const QString &columnName) const
{
    const SchemaTable *t = table(tableName);
    return t ? t->column(columnName) : nullptr;
}

QStringList Schema::archivedTables() const
{
    QStringList names;
    for (const SchemaTable &t : m_tables) {
        if (t.archived)
            names << t.name;
    }
    return names;
}

QString Schema::versionTable()
{
    return QStringLiteral("Vellumar_Esquema");
}
