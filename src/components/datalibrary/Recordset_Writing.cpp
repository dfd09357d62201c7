// Writing a Recordset's rows: editing, adding and deleting the current row
// in its update table, each in one transaction.

#include "components/datalibrary/BoundQuery.h"
#include "components/datalibrary/FieldNames.h"
#include "components/datalibrary/Recordset.h"
#include "components/datalibrary/Recordset_p.h"
#include "components/datalibrary/TransactionScope.h"
#include "data/Database.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <utility>

namespace {

// placeholders(3) gives "?, ?, ?"; an insert with no values uses DEFAULT VALUES instead.
QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// For keys id and line this gives "id = ? AND line = ?", so the bound values must follow
// keyColumns order.
QString keyCondition(const QStringList &keys)
{
    QStringList parts;
    for (const QString &k : keys)
        parts << k + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

} // namespace

void Recordset::setUpdateTable(const QString &table, const QStringList &keyColumns)
{
    // These are only stored; they take effect when update() or deleteCurrent() run.
    d->updateTable = table;
    d->keyColumns = keyColumns;
}

QString Recordset::updateTable() const
{
    return d->updateTable;
}

bool Recordset::addNew()
{
    clearError();
    if (!d->open) {
        setError(-1, QStringLiteral("O recordset está fechado."));
        return false;
    }
    // The cursor does not move, but currentChanged is sent because value() now shows the new row's
    // nulls.
    if (!d->settle())
        return false;
    d->mode = EditMode::AddNew;
    Q_EMIT editModeChanged(EditMode::AddNew);
    Q_EMIT currentChanged(position());
    return true;
}

bool Recordset::edit()
{
    clearError();
    if (!d->open) {
        setError(-1, QStringLiteral("O recordset está fechado."));
        return false;
    }
    // A second edit() keeps the editRow the first one chose.
    if (d->mode == EditMode::Edit)
        return true;
    if (d->mode == EditMode::AddNew) {
        setError(-1, QStringLiteral("Um novo registro está sendo incluído."));
        return false;
    }
    const int row = d->currentRow();
    if (row < 0) {
        setError(-1, QStringLiteral("Não há registro atual."));
        return false;
    }
    d->mode = EditMode::Edit;
    // editRow fixes the stored row that update() targets.
    d->editRow = row;
    Q_EMIT editModeChanged(EditMode::Edit);
    return true;
}

void Recordset::setUpdateGuard(const QString &condition)
{
    d->updateGuard = condition;
}

bool Recordset::updateGuardFailed() const
{
    return d->updateGuardFailed;
}

bool Recordset::update()
{
    clearError();
    // The guard is taken and cleared at once, so it applies only to this call, even when the call
    // returns early or fails.
    const QString guard = std::exchange(d->updateGuard, QString());
    d->updateGuardFailed = false;
    if (d->mode == EditMode::None)
        return true;
    // An edit with nothing pending writes nothing and simply ends.
    if (d->mode == EditMode::Edit && d->pending.isEmpty()) {
        d->leaveEdit();
        return true;
    }
    const bool adding = d->mode == EditMode::AddNew;
    if (!d->checkTarget(!adding))
        return false;

    QStringList names;
    QVariantList values;
    for (auto it = d->pending.cbegin(); it != d->pending.cend(); ++it) {
        const QString &name = d->pendingNames.value(it.key());
        // Names are checked because they go into the SQL unquoted; values are always bound.
        if (!FieldNames::isPlainIdentifier(name)) {
            setError(-1, QStringLiteral("Nome de coluna inválido: '%1'.").arg(name));
            return false;
        }
        names << name;
        values << it.value();
    }

    QVector<int> keyIdx;
    QVariantList oldKey;
    if (!adding) {
        if (!d->keyIndexes(keyIdx))
            return false;
        for (int i : keyIdx) {
            // The key comes from the stored row, so an edited key column still finds the row by
            // its old value; a null key is refused because "= ?" never matches NULL.
            const QVariant v = d->rows.at(d->editRow).at(i);
            if (v.isNull()) {
                setError(-1, QStringLiteral("A chave do registro atual está vazia."));
                return false;
            }
            oldKey << v;
        }
    }

    QSqlDatabase db = d->database();
    if (!db.isOpen())
        return false;
    // Declared before the scope: its rollback must come before PostgreSQL
    // frees their prepared statements, which an aborted transaction refuses.
    QSqlQuery query(db);
    QSqlQuery reread(db);
    TransactionScope scope(db);
    if (!beginTransaction(scope))
        return false;

    QVariantList newKey;
    bool keyKnown = false;
    {
        QString sql;
        QVariantList binds = values;
        if (!adding) {
            QStringList sets;
            for (const QString &n : names)
                sets << n + QStringLiteral(" = ?");
            sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                      .arg(d->updateTable, sets.join(QStringLiteral(", ")), keyCondition(d->keyColumns));
            // The parentheses keep an OR inside the guard from escaping the key condition.
            if (!guard.isEmpty())
                sql += QStringLiteral(" AND (") + guard + QLatin1Char(')');
            // Binds are the SET values in pending order followed by the old key: SET name = ?
            // WHERE id = ? binds the new name, then 7.
            binds += oldKey;
        } else if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(d->updateTable);
        } else {
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(d->updateTable, names.join(QStringLiteral(", ")), placeholders(int(names.size())));
        }
        // PostgreSQL hands back identity keys with the insert itself.
        const bool returning = adding && !d->keyColumns.isEmpty() && Database::isServer(db);
        if (returning)
            sql += QStringLiteral(" RETURNING ") + d->keyColumns.join(QStringLiteral(", "));

        if (!BoundQuery::exec(query, sql, binds)) {
            setError(query.lastError());
            return false;   // scope rolls back; pending values stay
        }
        if (!adding) {
            // No row changed means the row is gone or the guard failed; a COUNT by the old key
            // tells them apart, and the guard flag is set only when the row still exists.
            if (query.numRowsAffected() < 1) {
                if (!guard.isEmpty()) {
                    QSqlQuery exists(db);
                    d->updateGuardFailed =
                        BoundQuery::exec(exists, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(d->updateTable, keyCondition(d->keyColumns)),
                                         oldKey)
                        && exists.next() && exists.value(0).toInt() > 0;
                }
                setError(-1, QStringLiteral("O registro não foi localizado na tabela '%1'; ele pode ter sido alterado ou removido por outra estação.")
                                 .arg(d->updateTable));
                return false;
            }
            // Each key column takes its pending value if one was set, else its old value; a key
            // edited from 7 to 9 is re-read by 9.
            for (int k = 0; k < keyIdx.size(); ++k) {
                const auto it = d->pending.constFind(keyIdx.at(k));
                newKey << (it != d->pending.cend() ? it.value() : oldKey.at(k));
            }
            keyKnown = true;
        } else if (returning) {
            // When no row comes back, the key stays unknown and the row is not re-read.
            if (query.next()) {
                for (int k = 0; k < d->keyColumns.size(); ++k)
                    newKey << query.value(k);
                keyKnown = true;
            }
        } else if (!d->keyColumns.isEmpty()) {
            // Keys the caller gave come from the pending values; one key left
            // to the engine is the row id SQLite just assigned.
            int missing = 0;
            // A key column absent from the result, or not set, counts as missing.
            for (const QString &k : d->keyColumns) {
                const int col = fieldIndex(k);
                const auto it = col >= 0 ? d->pending.constFind(col) : d->pending.cend();
                if (it != d->pending.cend()) {
                    newKey << it.value();
                } else {
                    ++missing;
                    newKey << query.lastInsertId();
                }
            }
            // With keys (a, b) and only a set, one key is missing and lastInsertId must fill it;
            // with two missing, the row is not re-read.
            keyKnown = missing == 0 || (missing == 1 && query.lastInsertId().isValid());
        }
    }

    // The insert's result is released before the re-read runs on the same connection.
    query.finish();
    QSqlRecord written;
    bool haveWritten = false;
    // The re-read runs inside the transaction, so it sees this write, including values the table
    // filled in itself.
    if (keyKnown) {
        reread.setForwardOnly(true);
        const QString sql = QStringLiteral("SELECT * FROM %1 WHERE %2").arg(d->updateTable, keyCondition(d->keyColumns));
        if (!BoundQuery::exec(reread, sql, newKey)) {
            setError(reread.lastError());
            return false;
        }
        if (reread.next()) {
            written = reread.record();
            haveWritten = true;
        }
        reread.finish();
    }

    // The snapshot changes only after the commit, so a failed commit leaves the rows and pending
    // values as they were.
    if (!commitTransaction(scope))
        return false;

    QVector<QVariant> row;
    if (adding) {
        row.resize(d->columns.count());
        // A new row starts as typed nulls, takes the pending values, then the re-read values.
        for (int i = 0; i < d->columns.count(); ++i)
            row[i] = QVariant(d->columns.field(i).metaType());
    } else {
        row = d->rows.at(d->editRow);
    }
    for (auto it = d->pending.cbegin(); it != d->pending.cend(); ++it)
        row[it.key()] = it.value();
    if (haveWritten) {
        for (int i = 0; i < d->columns.count(); ++i) {
            // Columns are matched by name, so the query and the table may order them differently;
            // a column the table lacks keeps its pending or null value.
            const int j = FieldNames::indexOf(written, d->columns.fieldName(i));
            if (j >= 0)
                row[i] = written.value(j);
        }
    }

    if (adding) {
        // The added row goes to the end of the visible list whatever the filter, and the cursor
        // moves to it.
        d->rows.append(row);
        d->visible.append(int(d->rows.size()) - 1);
        d->cursor = int(d->visible.size()) - 1;
    } else {
        d->rows[d->editRow] = row;
    }
    d->leaveEdit();
    Q_EMIT updated();
    Q_EMIT currentChanged(position());
    return true;
}

void Recordset::cancelUpdate()
{
    // The guard is cleared even when no edit is under way.
    d->updateGuard.clear();
    if (d->mode == EditMode::None)
        return;
    d->leaveEdit();
    Q_EMIT currentChanged(position());
}

Recordset::EditMode Recordset::editMode() const
{
    return d->mode;
}

bool Recordset::isDirty() const
{
    return d->mode != EditMode::None && !d->pending.isEmpty();
}

QStringList Recordset::changedFields() const
{
    return d->pendingNames.values();
}

bool Recordset::deleteCurrent()
{
    clearError();
    if (!d->open) {
        setError(-1, QStringLiteral("O recordset está fechado."));
        return false;
    }
    // An unsaved new row is only dropped; nothing is written.
    if (d->mode == EditMode::AddNew) {
        cancelUpdate();
        return true;
    }
    const int row = d->mode == EditMode::Edit ? d->editRow : d->currentRow();
    if (row < 0) {
        setError(-1, QStringLiteral("Não há registro atual."));
        return false;
    }
    if (!d->checkTarget(true))
        return false;
    QVector<int> keyIdx;
    if (!d->keyIndexes(keyIdx))
        return false;
    QVariantList key;
    // The key comes from the stored values, ignoring pending edits.
    for (int i : keyIdx)
        key << d->rows.at(row).at(i);

    QSqlDatabase db = d->database();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);   // outlives the scope, as in update()
    TransactionScope scope(db);
    if (!beginTransaction(scope))
        return false;
    {
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(d->updateTable, keyCondition(d->keyColumns));
        if (!BoundQuery::exec(query, sql, key)) {
            setError(query.lastError());
            return false;
        }
        if (query.numRowsAffected() < 1) {
            setError(-1, QStringLiteral("O registro não foi localizado na tabela '%1'; ele pode ter sido removido por outra estação.")
                             .arg(d->updateTable));
            return false;
        }
    }
    if (!commitTransaction(scope))
        return false;

    d->leaveEdit();
    // Row numbers above the deleted one move down by one: visible [0, 2, 5] with row 2 deleted
    // becomes [0, 4].
    d->rows.remove(row);
    QVector<int> visible;
    visible.reserve(d->visible.size());
    for (int r : std::as_const(d->visible)) {
        if (r != row)
            visible << (r > row ? r - 1 : r);
    }
    d->visible = visible;
    // Deleting the last visible row moves the cursor to the new last row; when none remain, it
    // goes to 0, which is eof.
    if (d->cursor >= d->visible.size())
        d->cursor = qMax(0, int(d->visible.size()) - 1);
    Q_EMIT currentChanged(position());
    return true;
}
