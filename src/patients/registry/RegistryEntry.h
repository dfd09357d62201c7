#pragma once

#include "patients/registry/RegistryKind.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

// A row's values by column name, compared without ASCII case (as the engines
// fold bare names), keeping the spelling first given: the driver's own, which
// is how the statements must write the name.
class RegistryRow
{
public:
    void set(const QString &column, const QVariant &value);
    QVariant value(const QString &column) const;
    // The value as text, null as empty.
    QString text(const QString &column) const;
    bool flag(const QString &column) const;
    bool has(const QString &column) const { return indexOf(column) >= 0; }
    QStringList columns() const;
    bool isEmpty() const { return m_values.isEmpty(); }

private:
    int indexOf(const QString &column) const;
    QList<QPair<QString, QVariant>> m_values;
};

// One save of a registry row: the values to write, the stored ones they
// replace, and what the window's caller asked for.
struct RegistryEntry
{
    RegistryKind kind;
    RegistryKind::Layout layout = RegistryKind::Layout::Plain;
    QVariant key;           // invalid or null for a new row
    RegistryRow values;     // the row as it is going to read
    QStringList written;    // columns the save writes
    RegistryRow old;        // the stored row before the edit (existing rows)
    QString parentColumn;   // with parentId above 0, written into every saved row
    int parentId = 0;

    bool isNew() const { return !key.isValid() || key.isNull(); }
    QString oldValue() const { return old.text(kind.displayColumn); }
    QString newValue() const { return values.text(kind.displayColumn); }
    // Sets a value and marks the column to be written.
    void write(const QString &column, const QVariant &value);
};

// Why a save or a removal was refused: the text, its title and the field to focus.
struct RegistryRefusal
{
    QString message;
    QString title;
    QString field;
};
