#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>

// Runs the statement that fills a panel list. Layout files come from a shared
// folder, so their SQL is held to one SELECT, always prepared, and runs
// read-only: in a transaction of its own, or under a savepoint when the
// caller's transaction is open, which is rolled back afterwards either way.
class PanelListQuery
{
public:
    // The columns in `record` and every row read; false with the reason in
    // `error`. The transaction has ended when this returns.
    static bool run(const QSqlDatabase &db, const QString &sql, const QVariantList &bindValues, QSqlRecord *record,
                    QList<QVariantList> *rows, QString *error);
};
