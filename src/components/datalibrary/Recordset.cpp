#include "components/datalibrary/Recordset.h"

#include "components/datalibrary/BoundQuery.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/FieldNames.h"
#include "components/datalibrary/TransactionScope.h"
#include "data/Database.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

namespace {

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
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (isNumeric(a) && isNumeric(b)) {
        if (isIntegral(a) && isIntegral(b))
            return a.toLongLong() == b.toLongLong();
        return a.toDouble() == b.toDouble();
    }
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    return QString::compare(a.toString(), b.toString(), cs) == 0;
}

QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

QString keyCondition(const QStringList &keys)
{
    QStringList parts;
    for (const QString &k : keys)
        parts << k + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

} // namespace

struct Recordset::Private
{
    explicit Private(Recordset *owner) : q(owner) {}

    Recordset *q;
    QString connection;
    QString sql;
    QVariantList binds;
    bool open = false;

    QSqlRecord columns;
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

    int currentRow() const
    {
        return cursor >= 0 && cursor < visible.size() ? visible.at(cursor) : -1;
    }

    void setCursor(int c)
    {
        if (c == cursor)
            return;
        cursor = c;
        Q_EMIT q->currentChanged(q->position());
    }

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
        if (!db.isOpen())
            return false;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!BoundQuery::exec(query, sql, binds)) {
            q->setError(query.lastError());
            return false;
        }
        if (!query.isSelect()) {
            q->setError(-1, QStringLiteral("A consulta não retorna registros."));
            return false;
        }
        outColumns = query.record();
        outColumns.clearValues();
        const int n = outColumns.count();
        while (query.next()) {
            QVector<QVariant> row(n);
            for (int i = 0; i < n; ++i)
                row[i] = query.value(i);
            outRows.append(std::move(row));
        }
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
        applyFilter();
    }

    void applyFilter()
    {
        visible.clear();
        visible.reserve(rows.size());
        for (int r = 0; r < rows.size(); ++r) {
            if (!filter || filter(*q, r))
                visible.append(r);
        }
    }

    void leaveEdit()
    {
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
        if (!FieldNames::isPlainIdentifier(updateTable, true)) {
            q->setError(-1, QStringLiteral("Nome de tabela inválido: '%1'.").arg(updateTable));
            return false;
        }
        if (needKeys && keyColumns.isEmpty()) {
            q->setError(-1, QStringLiteral("Nenhuma coluna-chave foi definida para a tabela '%1'.").arg(updateTable));
            return false;
        }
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

Recordset::Recordset(QObject *parent)
    : QObject(parent)
    , d(new Private(this))
{
}

Recordset::~Recordset()
{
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

bool Recordset::requery()
{
    clearError();
    if (!d->open)
        return open();
    if (d->mode != EditMode::None) {
        if (isDirty()) {
            setError(-1, QStringLiteral("O registro atual tem alterações pendentes; salve-as ou cancele-as antes de atualizar a consulta."));
            return false;
        }
        d->leaveEdit();
    }
    QVector<QVariant> key;
    const bool keepKey = d->rowKey(d->currentRow(), key);

    QSqlRecord cols;
    QVector<QVector<QVariant>> rows;
    if (!d->runSource(cols, rows))
        return false;   // the old snapshot stays
    d->install(std::move(cols), std::move(rows));

    int target = 0;
    if (keepKey) {
        QVector<QVariant> candidate;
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
    d->setCursor(0);
    return !d->visible.isEmpty();
}

bool Recordset::moveLast()
{
    if (!d->open || !d->settle())
        return false;
    d->setCursor(qMax(0, int(d->visible.size()) - 1));
    return !d->visible.isEmpty();
}

bool Recordset::moveNext()
{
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
    if (!d->open || position < 0 || position >= d->visible.size() || !d->settle())
        return false;
    d->setCursor(position);
    return true;
}

bool Recordset::find(const QString &field, const QVariant &value, Qt::CaseSensitivity cs)
{
    clearError();
    const int column = fieldIndex(field);
    if (column < 0) {
        setError(-1, QStringLiteral("O campo '%1' não existe no recordset.").arg(field));
        return false;
    }
    if (!d->open || !d->settle())
        return false;
    for (int v = 0; v < d->visible.size(); ++v) {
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
    if (d->mode != EditMode::None) {
        const auto it = d->pending.constFind(index);
        if (it != d->pending.cend())
            return it.value();
    }
    if (d->mode == EditMode::AddNew)
        return QVariant(d->columns.field(index).metaType());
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
    if (d->mode == EditMode::None && !edit())
        return false;
    d->pending.insert(column, value);
    d->pendingNames.insert(column, field);
    Q_EMIT valueChanged(field, value);
    return true;
}

void Recordset::setUpdateTable(const QString &table, const QStringList &keyColumns)
{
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
    d->editRow = row;
    Q_EMIT editModeChanged(EditMode::Edit);
    return true;
}

bool Recordset::update()
{
    clearError();
    if (d->mode == EditMode::None)
        return true;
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
    if (!scope.begin()) {
        setError(scope.lastError());
        return false;
    }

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
            if (query.numRowsAffected() < 1) {
                setError(-1, QStringLiteral("O registro não foi localizado na tabela '%1'; ele pode ter sido alterado ou removido por outra estação.")
                                 .arg(d->updateTable));
                return false;
            }
            for (int k = 0; k < keyIdx.size(); ++k) {
                const auto it = d->pending.constFind(keyIdx.at(k));
                newKey << (it != d->pending.cend() ? it.value() : oldKey.at(k));
            }
            keyKnown = true;
        } else if (returning) {
            if (query.next()) {
                for (int k = 0; k < d->keyColumns.size(); ++k)
                    newKey << query.value(k);
                keyKnown = true;
            }
        } else if (!d->keyColumns.isEmpty()) {
            // Keys the caller gave come from the pending values; one key left
            // to the engine is the row id SQLite just assigned.
            int missing = 0;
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
            keyKnown = missing == 0 || (missing == 1 && query.lastInsertId().isValid());
        }
    }

    query.finish();
    QSqlRecord written;
    bool haveWritten = false;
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

    if (!scope.commit()) {
        setError(scope.lastError());
        return false;
    }

    QVector<QVariant> row;
    if (adding) {
        row.resize(d->columns.count());
        for (int i = 0; i < d->columns.count(); ++i)
            row[i] = QVariant(d->columns.field(i).metaType());
    } else {
        row = d->rows.at(d->editRow);
    }
    for (auto it = d->pending.cbegin(); it != d->pending.cend(); ++it)
        row[it.key()] = it.value();
    if (haveWritten) {
        for (int i = 0; i < d->columns.count(); ++i) {
            const int j = FieldNames::indexOf(written, d->columns.fieldName(i));
            if (j >= 0)
                row[i] = written.value(j);
        }
    }

    if (adding) {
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
    for (int i : keyIdx)
        key << d->rows.at(row).at(i);

    QSqlDatabase db = d->database();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);   // outlives the scope, as in update()
    TransactionScope scope(db);
    if (!scope.begin()) {
        setError(scope.lastError());
        return false;
    }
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
    if (!scope.commit()) {
        setError(scope.lastError());
        return false;
    }

    d->leaveEdit();
    d->rows.remove(row);
    QVector<int> visible;
    visible.reserve(d->visible.size());
    for (int r : std::as_const(d->visible)) {
        if (r != row)
            visible << (r > row ? r - 1 : r);
    }
    d->visible = visible;
    if (d->cursor >= d->visible.size())
        d->cursor = qMax(0, int(d->visible.size()) - 1);
    Q_EMIT currentChanged(position());
    return true;
}

void Recordset::setFilter(std::function<bool(const Recordset &, int)> predicate)
{
    clearError();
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
    if (row < 0 || row >= d->rows.size() || fieldIndex < 0 || fieldIndex >= d->columns.count())
        return {};
    return d->rows.at(row).at(fieldIndex);
}
