/*
 * RegistryRow keeps a row as an ordered list of column and value pairs, searched linearly with
 * SqlNames::same. set updates a matching column in place, keeping its first spelling, and appends
 * only new names. RegistryEntry::write sets the value and records the column once in written, and
 * that list is what the save writes.
 */
#include "patients/registry/RegistryEntry.h"

#include "data/schema/SqlNames.h"

void RegistryRow::set(const QString &column, const QVariant &value)
{
    const int i = indexOf(column);
    if (i >= 0)
        m_values[i].second = value;
    else
        m_values.append({column, value});
}

QVariant RegistryRow::value(const QString &column) const
{
    const int i = indexOf(column);
    return i >= 0 ? m_values.at(i).second : QVariant();
}

QString RegistryRow::text(const QString &column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

// String values are true unless, after trimming and lower-casing, they are empty, "0" or "false",
// so " No " counts as true. Other types go through toInt.
bool RegistryRow::flag(const QString &column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toLower();
        return !t.isEmpty() && t != QLatin1String("0") && t != QLatin1String("false");
    }
    return v.toInt() != 0;
}

QStringList RegistryRow::columns() const
{
    QStringList names;
    for (const auto &p : m_values)
        names << p.first;
    return names;
}

int RegistryRow::indexOf(const QString &column) const
{
    for (int i = 0; i < m_values.size(); ++i)
        if (SqlNames::same(m_values.at(i).first, column))
            return i;
    return -1;
}

void RegistryEntry::write(const QString &column, const QVariant &value)
{
    values.set(column, value);
    // A column already listed under any spelling is not added again, so written stays free of
    // duplicates.
    for (const QString &c : written)
        if (SqlNames::same(c, column))
            return;
    written << column;
}
