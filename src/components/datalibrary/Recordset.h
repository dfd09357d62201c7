#pragma once

#include "components/datalibrary/DataObject.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

// A client-side snapshot of a query's rows with a current row, as the windows
// bind to it: open, move, read, edit with pending values, filter, requery.
// Field names are matched without regard to ASCII case (the engines fold only
// ASCII letters). Writes go to one table (setUpdateTable) with bound values,
// one transaction per update().
class Recordset : public QObject, public DataObject
{
    Q_OBJECT
public:
    enum class EditMode { None, Edit, AddNew };

    explicit Recordset(QObject *parent = nullptr);
    ~Recordset() override;

    // Source text and connection; open() runs the query and moves to the first row.
    void setConnection(const QString &connectionName);
    QString connectionName() const;
    void setSource(const QString &sql, const QVariantList &bindValues = {});
    QString source() const;
    bool open();
    bool open(const QString &sql, const QString &connectionName, const QVariantList &bindValues = {});
    // Runs the source again; keeps the current row by its update-table key,
    // else (no key set, row gone) goes to the first row. Refused while values
    // are pending; a failed run keeps the old snapshot.
    bool requery();          // runs the source again; keeps the current key when it can
    void close();
    bool isOpen() const;

    // Columns of the result, in the driver's order.
    QSqlRecord columns() const;
    int fieldCount() const;
    QString fieldName(int index) const;
    int fieldIndex(const QString &name) const;  // -1 when absent
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }

    // Rows visible through the filter. Leaving the row (moves, find, filter,
    // addNew) first writes pending values as update() does, or drops an
    // untouched edit; when that write fails nothing moves and the values stay.
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    int position() const;    // 0-based, -1 when bof/eof
    bool bof() const;
    bool eof() const;
    bool moveFirst();
    bool moveLast();
    bool moveNext();
    bool movePrevious();
    bool moveTo(int position);
    // Moves to the first row whose field equals value (case-insensitive for text when asked).
    // A miss leaves the cursor past the last row (eof()).
    bool find(const QString &field, const QVariant &value, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    // Current row: pending values win over stored ones while editing.
    QVariant value(const QString &field) const;
    QVariant value(int index) const;
    bool setValue(const QString &field, const QVariant &value);   // starts Edit when browsing
    bool isNull(const QString &field) const { return value(field).isNull(); }

    // Editing. update() writes the pending values (INSERT for AddNew, UPDATE by
    // the key columns for Edit), then re-reads the row; cancelUpdate() drops them.
    // Table, key and field names go into the SQL unquoted, as given (the
    // schema's spelling); values are bound. Inside the caller's transaction the
    // write joins it under a savepoint and commits nothing. A failed write
    // keeps the mode and the pending values and sets the last error.
    void setUpdateTable(const QString &table, const QStringList &keyColumns);
    QString updateTable() const;
    bool addNew();
    bool edit();
    bool update();
    // A condition, written by the program (never from input), that the row
    // must still meet for the next update() of an edited row, so another
    // workstation's change in between is not overwritten: nothing is
    // written and updateGuardFailed() is true when it no longer holds.
    // Cleared by update() and cancelUpdate().
    void setUpdateGuard(const QString &condition);
    bool updateGuardFailed() const;
    void cancelUpdate();
    EditMode editMode() const;
    bool isDirty() const;
    QStringList changedFields() const;
    // Deletes the current row from the update table, then from the snapshot.
    bool deleteCurrent();

    // Client-side filter; an empty predicate shows every row.
    void setFilter(std::function<bool(const Recordset &, int row)> predicate);
    void clearFilter();
    bool hasFilter() const;
    // Raw access for filters: value of field in a snapshot row (ignores pending values).
    QVariant rowValue(int row, int fieldIndex) const;

Q_SIGNALS:
    void opened();
    void closed();
    // Also emitted when the values shown for the row change as a whole
    // (addNew, cancelUpdate, a successful update).
    void currentChanged(int position);
    void valueChanged(const QString &field, const QVariant &value);
    void editModeChanged(Recordset::EditMode mode);
    void updated();

private:
    struct Private;
    Private *d;
};
