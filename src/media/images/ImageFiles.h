#pragma once

#include "app/MessageService.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantList>

// The small file and row steps the image operations share, each showing its
// own failure in the program's message form.
namespace ImageFiles {

// "<context>" + two line feeds + "<number> - <text>"; the error alone without a context.
void showSqlFailure(const QString &context, const QSqlError &error);

// Deletes a file when it exists; a missing file is not an error.
bool removeFile(const QString &path);

// Copies `source` over `target` through a temporary file, so a failed copy
// leaves the old target whole.
bool copyReplacing(const QString &source, const QString &target);

// Statements with bound values on one connection. A failure is shown when
// the Rows goes: declared before the transaction it works in, after that
// transaction ended, so no box waits while it holds locks.
class Rows
{
public:
    explicit Rows(const QSqlDatabase &db) : m_db(db) {}

    bool run(const QString &sql, const QVariantList &values, const QString &context);
    // The first column of the first row ("" when there is none); `ok` false when the query failed.
    QString text(const QString &sql, const QVariantList &values, bool *ok, const QString &context = QString());
    // Inserts an image row and reads its id back; 0 after showing the failure.
    qint64 insertImage(qint64 pageId, const QString &name, const QString &comment, int userId, bool video,
                       const QString &context);
    // Updates the image's row of `table`, or inserts it when there is none.
    bool upsert(const QString &table, const QString &column, qint64 imageId, const QString &value,
                const QString &updateContext, const QString &insertContext);
    // Where other helpers working inside the same transaction leave their
    // failures, told together with these.
    DeferredMessages *deferred() { return &m_failures; }

private:
    void fail(const QString &context, const QSqlError &error);

    QSqlDatabase m_db;
    DeferredMessages m_failures;
};

} // namespace ImageFiles
