/*
 * Holds the state behind a Recordset: the connection, SQL and binds of its source, a snapshot of
 * columns and rows copied in full from a forward-only query, the rows that pass the filter with a
 * cursor into them, and the pending values of an edit. runSource reads a result and install swaps
 * it in, rebuilding the name index and the visible list. setCursor and leaveEdit raise the owner's
 * signals. Every failure is reported through the owner's setError, and the method then returns
 * false or an empty value.
 */
#pragma once

// The state behind a Recordset, shared by the files that implement it.

#include "components/datalibrary/BoundQuery.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/FieldNames.h"
#include "components/datalibrary/Recordset.h"

#include <QHash>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>

struct Recordset::Private
{
    explicit Private(Recordset *owner) : q(owner) {}

    // The owning Recordset; signals, errors and field lookups go through it.
    Recordset *q;
    QString connection;
    QString sql;
    QVariantList binds;
    bool open = false;

    QSqlRecord columns;
    // When two column names fold to the same key, install keeps the first column.
    QHash<QString, int> index;               // ASCII-folded name -> column
    QVector<QVector<QVariant>> rows;
    QVector<int> visible;                    // rows passing the filter
    int cursor = 0;                          // into visible; -1 bof, size() eof
    std::function<bool(const Recordset &, int)> filter;

    EditMode mode = EditMode::None;
    int editRow = -1;                        // snapshot row under Edit
    QMap<int, QVariant> pending;             // column -> value
    QMap<int, QString> pendingNames;         // column -> name as the caller wrote it

    QString updateTable;
    QStringList keyColumns;
    QString updateGuard;                     // extra condition of the next UPDATE
    bool updateGuardFailed = false;

    // Maps the cursor through visible to a snapshot row. For example, with visible {0, 2, 5} and
    // cursor 1 it gives row 2; at bof (-1) or eof (3) it gives -1.
    int currentRow() const
    {
        return cursor >= 0 && cursor < visible.size() ? visible.at(cursor) : -1;
    }

    void setCursor(int c)
    {
        // An unchanged cursor emits nothing.
        if (c == cursor)
            return;
        cursor = c;
        // Emitted after the cursor is stored, so position() already reports the new place.
        Q_EMIT q->currentChanged(q->position());
    }

    // Gives a default QSqlDatabase, which is not open, when the connection has no name or is
    // closed. Callers test isOpen() and need not set an error, because this has already set one.
    QSqlDatabase database()
    {
        const QString name = ConnectionHolder::resolve(connection);
        if (name.isEmpty()) {
            q->setError(-1, QStringLiteral("Nenhuma conexão com o banco de dados foi definida."));
            return {};
        }
        QSqlDatabase db = ConnectionHolder::database(connection);
        if (!db.isOpen()) {
            q->setError(-1, QStringLiteral("A conexão '%1' não está aberta.").arg(name));
            return {};
        }
        return db;
    }

    bool runSource(QSqlRecord &outColumns, QVector<QVector<QVariant>> &outRows)
    {
        if (sql.trimmed().isEmpty()) {
            q->setError(-1, QStringLiteral("A origem do recordset está vazia."));
            return false;
        }
        QSqlDatabase db = database();
        // database() has already set the error.
        if (!db.isOpen())
            return false;
        QSqlQuery query(db);
        // Each row is read once and copied into outRows, so the snapshot does not depend on the
        // query after this returns.
        query.setForwardOnly(true);
        if (!BoundQuery::exec(query, sql, binds)) {
            q->setError(query.lastError());
            return false;
        }
        // The statement has already run when this refuses it for returning no rows.
        if (!query.isSelect()) {
            q->setError(-1, QStringLiteral("A consulta não retorna registros."));
            return false;
        }
        outColumns = query.record();
        // Only the names and types of the columns are kept.
        outColumns.clearValues();
        const int n = outColumns.count();
        while (query.next()) {
            QVector<QVariant> row(n);
            for (int i = 0; i < n; ++i)
                row[i] = query.value(i);
            outRows.append(std::move(row));
        }
        // An error while reading ends the load with false; rows read before it remain in outRows.
        if (query.lastError().isValid()) {
            q->setError(query.lastError());
            return false;
        }
        return true;
    }

    void install(QSqlRecord newColumns, QVector<QVector<QVariant>> newRows)
    {
        columns = std::move(newColumns);
        rows = std::move(newRows);
        index.clear();
        for (int i = 0; i < columns.count(); ++i) {
            const QString folded = FieldNames::foldAscii(columns.fieldName(i));
            if (!index.contains(folded))
                index.insert(folded, i);
        }
        // Row indexes have changed, so the visible list is rebuilt; the cursor is left for the
        // caller to set.
        applyFilter();
    }

    void applyFilter()
    {
        visible.clear();
        visible.reserve(rows.size());
        for (int r = 0; r < rows.size(); ++r) {
            // The filter gets the snapshot row index and may read the owner. With no filter, every
            // row is visible.
            if (!filter || filter(*q, r))
                visible.append(r);
        }
    }

    void leaveEdit()
    {
        // Nothing is emitted when no edit is in progress.
        if (mode == EditMode::None)
            return;
        mode = EditMode::None;
        editRow = -1;
        pending.clear();
        pendingNames.clear();
        Q_EMIT q->editModeChanged(EditMode::None);
    }

    // Leaving the row settles an edit the way the windows expect: changed
    // values are written, an untouched edit or new row is dropped. A failed
    // write keeps the row and its pending values.
    bool settle()
    {
        if (mode == EditMode::None)
            return true;
        if (!pending.isEmpty())
            return q->update();
        leaveEdit();
        return true;
    }

    // Column indexes of the key columns; false (with the error set) when one
    // is not in the result.
    bool keyIndexes(QVector<int> &out)
    {
        out.clear();
        for (const QString &k : keyColumns) {
            // Unlike rowKey, this asks the owner for the index and sets an error for a missing
            // column.
            const int i = q->fieldIndex(k);
            if (i < 0) {
                q->setError(-1, QStringLiteral("A coluna-chave '%1' não está na consulta.").arg(k));
                return false;
            }
            out << i;
        }
        return true;
    }

    bool checkTarget(bool needKeys)
    {
        if (updateTable.isEmpty()) {
            q->setError(-1, QStringLiteral("Nenhuma tabela de atualização foi definida."));
            return false;
        }
        // The table name is vetted as a plain identifier before it reaches SQL text; a key column
        // is vetted the same way below.
        if (!FieldNames::isPlainIdentifier(updateTable, true)) {
            q->setError(-1, QStringLiteral("Nome de tabela inválido: '%1'.").arg(updateTable));
            return false;
        }
        if (needKeys && keyColumns.isEmpty()) {
            q->setError(-1, QStringLiteral("Nenhuma coluna-chave foi definida para a tabela '%1'.").arg(updateTable));
            return false;
        }
        // Key names are vetted even when needKeys is false.
        for (const QString &k : keyColumns) {
            if (!FieldNames::isPlainIdentifier(k)) {
                q->setError(-1, QStringLiteral("Nome de coluna inválido: '%1'.").arg(k));
                return false;
            }
        }
        return true;
    }

    // Key values of a snapshot row, for keeping the row over a requery.
    bool rowKey(int row, QVector<QVariant> &out) const
    {
        // Reads the snapshot directly through the folded index and sets no error. It gives false
        // for a negative row, an empty key list or a key column missing from the result.
        if (row < 0 || keyColumns.isEmpty())
            return false;
        out.clear();
        for (const QString &k : keyColumns) {
            const int i = index.value(FieldNames::foldAscii(k), -1);
            if (i < 0)
                return false;
            out << rows.at(row).at(i);
        }
        return true;
    }
};
