/*
 * Runs a layout's list query and copies every row into memory. The SQL is first checked by
 * PanelLayout::listSqlProblem, then prepared and executed inside a TransactionScope with the
 * dialect's read-only switch on. The scope is rolled back at the end on success too, so nothing
 * the statement did is kept. Where the dialect has a statement to switch read-only off, the
 * earlier state is read first and put back afterwards.
 */
#include "components/fieldpanel/PanelListQuery.h"

#include "components/datalibrary/BoundQuery.h"
#include "components/datalibrary/TransactionScope.h"
#include "components/fieldpanel/PanelLayout.h"
#include "data/Database.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Runs one statement that returns no rows; on failure only the driver's error text is kept.
bool execute(const QSqlDatabase &db, const QString &statement, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(statement))
        return true;
    *error = q.lastError().text();
    return false;
}

} // namespace

bool PanelListQuery::run(const QSqlDatabase &db, const QString &sql, const QVariantList &bindValues, QSqlRecord *record,
                         QList<QVariantList> *rows, QString *error)
{
    rows->clear();
    *record = QSqlRecord();
    const QString problem = PanelLayout::listSqlProblem(sql);
    if (!problem.isEmpty()) {
        *error = problem;
        return false;
    }
    const SqlDialect dialect = Database::dialectOf(db);
    // Declared before the scope: a PostgreSQL prepared statement is let go
    // once the transaction has ended, never inside a failed one.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    TransactionScope scope(db);
    if (!scope.begin()) {
        *error = scope.lastError().text();
        return false;
    }

    // When the dialect gives no statement to switch read-only off, the previous state is neither
    // read nor restored.
    const bool restore = !dialect.readOnlyOff().isEmpty();
    bool wasReadOnly = false;
    if (restore) {
        QSqlQuery state(db);
        if (!state.exec(dialect.readOnlyState()) || !state.next()) {
            *error = state.lastError().text();
            return false;
        }
        wasReadOnly = state.value(0).toInt() != 0;
    }
    // A connection that was already read-only is left alone; otherwise read-only is switched on
    // inside this transaction.
    if (!wasReadOnly && !execute(db, dialect.readOnlyOn(), error))
        return false;

    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant &v : bindValues)
            q.addBindValue(BoundQuery::bindable(v));
        ok = q.exec();
    }
    if (ok) {
        *record = q.record();
        const int columns = record->count();
        while (q.next()) {
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row << q.value(c);
            rows->append(row);
        }
        // A fetch error that ends next() early would otherwise pass as a shorter result.
        ok = !q.lastError().isValid();
    }
    if (!ok)
        *error = q.lastError().text();
    q.finish();
    scope.rollback();
    if (restore && !wasReadOnly) {
        QString offError;
        // A failure to restore is reported only when the query itself succeeded, so the first
        // error is the one kept.
        if (!execute(db, dialect.readOnlyOff(), &offError) && ok) {
            *error = offError;
            ok = false;
        }
    }
    // On failure the caller never sees a partial record or partial rows.
    if (!ok) {
        rows->clear();
        *record = QSqlRecord();
    }
    return ok;
}
