/*
 * Reads and moves through a Recordset's snapshot. open() and requery() run the source through the
 * private part and install its columns and rows. The cursor indexes the visible list, which maps
 * each position to a row number in the full row store. Moves, find() and setFilter() call settle()
 * first and stop when it fails, so the cursor stays put. value() prefers pending edits to stored
 * values, setValue() starts an edit when browsing, and requery() and find() compare values through
 * sameValue().
 */
#include "components/datalibrary/Recordset.h"

#include "components/datalibrary/FieldNames.h"
#include "components/datalibrary/Recordset_p.h"

#include <QDate>
#include <QDateTime>
#include <QSqlField>

namespace {

// Bool and the char types count as integers here, so in sameValue() true compares equal to 1.
bool isIntegral(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isNumeric(const QVariant &v)
{
    return isIntegral(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Equality as a user sees it: 5 (int) equals 5 (qlonglong), a date equals its
// ISO text (SQLite keeps dates as text).
bool sameValue(const QVariant &a, const QVariant &b, Qt::CaseSensitivity cs)
{
    // A null matches only another null, so a null field never equals 0 or any other value.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (isNumeric(a) && isNumeric(b)) {
        // Two integers compare as 64-bit, so 5 (int) equals 5 (qlonglong); 5 and 5.0 go through
        // double and also match.
        if (isIntegral(a) && isIntegral(b))
            return a.toLongLong() == b.toLongLong();
        return a.toDouble() == b.toDouble();
    }
    // A date-time on either side converts the other, so ISO text stored by SQLite compares equal
    // to the same date-time value.
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    // Anything else is compared as text, and only there does cs matter; find() passes the caller's
    // choice and requery() is always case-sensitive.
    return QString::compare(a.toString(), b.toString(), cs) == 0;
}

} // namespace

Recordset::Recordset(QObject *parent)
    : QObject(parent)
    , d(new Private(this))
{
}

Recordset::~Recordset()
{
    // QObject forbids copying, so only this object ever deletes d.
    delete d;
}

void Recordset::setConnection(const QString &connectionName)
{
    d->connection = connectionName;
}

QString Recordset::connectionName() const
{
    return d->connection;
}

void Recordset::setSource(const QString &sql, const QVariantList &bindValues)
{
    d->sql = sql;
    d->binds = bindValues;
}

QString Recordset::source() const
{
    return d->sql;
}

bool Recordset::open()
{
    clearError();
    // Closing first means a failed run leaves the recordset closed and empty rather than showing
    // the old rows.
    close();
    QSqlRecord cols;
    QVector<QVector<QVariant>> rows;
    if (!d->runSource(cols, rows))
        return false;
    d->install(std::move(cols), std::move(rows));
    d->open = true;
    d->cursor = 0;
    Q_EMIT opened();
    Q_EMIT currentChanged(position());
    return true;
}

bool Recordset::open(const QString &sql, const QString &connectionName, const QVariantList &bindValues)
{
    setConnection(connectionName);
    setSource(sql, bindValues);
    return open();
}

// On a closed recordset this is the same as open().
bool Recordset::requery()
{
    clearError();
    if (!d->open)
        return open();
    // An edit with no pending values is dropped silently; one with values refuses the requery,
    // because the new snapshot would lose the row they belong to.
    if (d->mode != EditMode::None) {
        if (isDirty()) {
            setError(-1, QStringLiteral("O registro atual tem alterações pendentes; salve-as ou cancele-as antes de atualizar a consulta."));
            return false;
        }
        d->leaveEdit();
    }
    QVector<QVariant> key;
    // The key is read before the new run; when it cannot be built, the cursor goes to the first
    // row.
    const bool keepKey = d->rowKey(d->currentRow(), key);

    QSqlRecord cols;
    QVector<QVector<QVariant>> rows;
    if (!d->runSource(cols, rows))
        return false;   // the old snapshot stays
    d->install(std::move(cols), std::move(rows));

    int target = 0;
    if (keepKey) {
        QVector<QVariant> candidate;
        // A row matches only when every key column matches; the search stops at the first row
        // whose key cannot be built. With key 7 and visible rows keyed 3 and 7, the cursor lands
        // on position 1.
        for (int v = 0; v < d->visible.size(); ++v) {
            if (!d->rowKey(d->visible.at(v), candidate))
                break;
            bool same = true;
            for (int k = 0; k < key.size() && same; ++k)
                same = sameValue(key.at(k), candidate.at(k), Qt::CaseSensitive);
            if (same) {
                target = v;
                break;
            }
        }
    }
    d->cursor = target;
    Q_EMIT currentChanged(position());
    return true;
}

void Recordset::close()
{
    if (!d->open)
        return;
    // Pending values are dropped, not written.
    d->leaveEdit();
    d->open = false;
    d->rows.clear();
    d->visible.clear();
    d->columns = QSqlRecord();
    d->index.clear();
    d->cursor = 0;
    Q_EMIT closed();
}

bool Recordset::isOpen() const
{
    return d->open;
}

QSqlRecord Recordset::columns() const
{
    return d->columns;
}

int Recordset::fieldCount() const
{
    return d->columns.count();
}

QString Recordset::fieldName(int index) const
{
    return d->columns.fieldName(index);
}

int Recordset::fieldIndex(const QString &name) const
{
    // The index is keyed by the folded name, so "CustId" and "custid" find the same column.
    return d->index.value(FieldNames::foldAscii(name), -1);
}

int Recordset::recordCount() const
{
    return d->visible.size();
}

int Recordset::position() const
{
    return d->currentRow() >= 0 ? d->cursor : -1;
}

bool Recordset::bof() const
{
    // An empty snapshot is both bof and eof; with 3 rows, cursor 3 is eof and cursor -1 is bof.
    return d->visible.isEmpty() || d->cursor < 0;
}

bool Recordset::eof() const
{
    return d->visible.isEmpty() || d->cursor >= d->visible.size();
}

bool Recordset::moveFirst()
{
    if (!d->open || !d->settle())
        return false;
    // On an empty snapshot the cursor is set to 0, which is eof, and false is returned.
    d->setCursor(0);
    return !d->visible.isEmpty();
}

bool Recordset::moveLast()
{
    if (!d->open || !d->settle())
        return false;
    // qMax keeps the cursor at 0 rather than -1 when there are no rows.
    d->setCursor(qMax(0, int(d->visible.size()) - 1));
    return !d->visible.isEmpty();
}

bool Recordset::moveNext()
{
    // From the last row the cursor moves to visible.size(), so the call returns false at eof; a
    // call made at eof is refused before settle() runs.
    if (!d->open || eof() || !d->settle())
        return false;
    d->setCursor(d->cursor + 1);
    return d->cursor < d->visible.size();
}

bool Recordset::movePrevious()
{
    if (!d->open || bof() || !d->settle())
        return false;
    d->setCursor(d->cursor - 1);
    return d->cursor >= 0;
}

bool Recordset::moveTo(int position)
{
    // The range is checked before settle(), so an out-of-range position never writes pending
    // values.
    if (!d->open || position < 0 || position >= d->visible.size() || !d->settle())
        return false;
    d->setCursor(position);
    return true;
}

bool Recordset::find(const QString &field, const QVariant &value, Qt::CaseSensitivity cs)
{
    clearError();
    // The field is checked before settle(), so a bad name writes nothing.
    const int column = fieldIndex(field);
    if (column < 0) {
        setError(-1, QStringLiteral("O campo '%1' não existe no recordset.").arg(field));
        return false;
    }
    if (!d->open || !d->settle())
        return false;
    for (int v = 0; v < d->visible.size(); ++v) {
        // Rows are searched in visible order against their stored values.
        if (sameValue(d->rows.at(d->visible.at(v)).at(column), value, cs)) {
            d->setCursor(v);
            return true;
        }
    }
    d->setCursor(int(d->visible.size()));
    return false;
}

QVariant Recordset::value(const QString &field) const
{
    return value(fieldIndex(field));
}

QVariant Recordset::value(int index) const
{
    if (!d->open || index < 0 || index >= d->columns.count())
        return {};
    // Pending values come first, whichever mode is active.
    if (d->mode != EditMode::None) {
        const auto it = d->pending.constFind(index);
        if (it != d->pending.cend())
            return it.value();
    }
    // A new row has no stored values, so an unset field reads as a null of the column's type.
    if (d->mode == EditMode::AddNew)
        return QVariant(d->columns.field(index).metaType());
    // While editing, the value is read from the row the edit began on.
    const int row = d->mode == EditMode::Edit ? d->editRow : d->currentRow();
    if (row < 0)
        return {};
    return d->rows.at(row).at(index);
}

bool Recordset::setValue(const QString &field, const QVariant &value)
{
    clearError();
    if (!d->open) {
        setError(-1, QStringLiteral("O recordset está fechado."));
        return false;
    }
    const int column = fieldIndex(field);
    if (column < 0) {
        setError(-1, QStringLiteral("O campo '%1' não existe no recordset.").arg(field));
        return false;
    }
    // When there is no current row, edit() fails and sets its own error.
    if (d->mode == EditMode::None && !edit())
        return false;
    d->pending.insert(column, value);
    // The caller's spelling is kept because update() writes these names into the SQL.
    d->pendingNames.insert(column, field);
    Q_EMIT valueChanged(field, value);
    return true;
}

void Recordset::setFilter(std::function<bool(const Recordset &, int)> predicate)
{
    clearError();
    // On a closed recordset the predicate is only stored; on an open one the cursor returns to the
    // first visible row.
    if (!d->settle())
        return;   // the row could not be written: nothing moves
    d->filter = std::move(predicate);
    if (!d->open)
        return;
    d->applyFilter();
    d->cursor = 0;
    Q_EMIT currentChanged(position());
}

void Recordset::clearFilter()
{
    setFilter({});
}

bool Recordset::hasFilter() const
{
    return bool(d->filter);
}

QVariant Recordset::rowValue(int row, int fieldIndex) const
{
    // row indexes the whole snapshot, not a visible position; out-of-range arguments give an
    // invalid QVariant.
    if (row < 0 || row >= d->rows.size() || fieldIndex < 0 || fieldIndex >= d->columns.count())
        return {};
    return d->rows.at(row).at(fieldIndex);
}
