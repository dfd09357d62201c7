/*
 * Helpers for the image files and image rows of exams. Free functions report SQL failures and
 * remove or copy files. The Rows class runs prepared statements on its database connection and
 * reports each failure through its own m_failures rather than through Messages. It adds an image
 * row and reads its id back, and sets one column per image id, updating the row or inserting one.
 */
#include "media/images/ImageFiles.h"

#include "app/MessageService.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>

namespace ImageFiles {

void showSqlFailure(const QString &context, const QSqlError &error)
{
    // A native error code that is not numeric becomes 0. An empty context shows "number - text"
    // under the default title.
    const qint64 number = error.nativeErrorCode().toLongLong();
    if (context.isEmpty())
        Messages::show(QString::number(number) + QStringLiteral(" - ") + error.text(), Messages::defaultTitle());
    else
        Messages::error(context, number, error.text());
}

// An empty path or a missing file counts as removed and returns true. False comes only after the
// error has been shown.
bool removeFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.exists())
        return true;
    if (file.remove())
        return true;
    Messages::error(QStringLiteral("Ao remover o arquivo '%1', ocorreu os seguinte erro:").arg(path), file.error(),
                    file.errorString());
    return false;
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed copy
// leaves an existing target as it was. The file is read in chunks of 1 MiB.
bool copyReplacing(const QString &source, const QString &target)
{
    const QString context = Messages::failedWhile(QStringLiteral("copiar o arquivo '%1', para '%2'")).arg(source, target);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        Messages::error(context, in.error(), in.errorString());
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        Messages::error(context, out.error(), out.errorString());
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk together with a read error is a failed read, and cancelWriting drops the
        // temporary file.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            Messages::error(context, in.error(), in.errorString());
            return false;
        }
        // A short write leaves the loop, and QSaveFile then refuses the commit, so the failure is
        // reported below.
        if (out.write(chunk) != chunk.size())
            break;
    }
    if (!out.commit()) {
        Messages::error(context, out.error(), out.errorString());
        return false;
    }
    return true;
}

void Rows::fail(const QString &context, const QSqlError &error)
{
    const qint64 number = error.nativeErrorCode().toLongLong();
    if (context.isEmpty())
        m_failures.show(QString::number(number) + QStringLiteral(" - ") + error.text(), Messages::defaultTitle());
    else
        m_failures.error(context, number, error.text());
}

// Values are bound by position, in list order.
bool Rows::run(const QString &sql, const QVariantList &values, const QString &context)
{
    QSqlQuery query(m_db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (query.exec())
        return true;
    fail(context, query.lastError());
    return false;
}

// Gives the first column of the first row, or an empty string when no row matches. *ok is false
// only when exec fails, so ok must not be null.
QString Rows::text(const QString &sql, const QVariantList &values, bool *ok, const QString &context)
{
    QSqlQuery query(m_db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        fail(context, query.lastError());
        *ok = false;
        return {};
    }
    *ok = true;
    const QString value = query.next() ? query.value(0).toString() : QString();
    query.finish();
    return value;
}

// Returns the new ID_Imagem, or 0 on any failure. The id is read back by page and name, newest
// first, so with duplicate names on one page the latest row wins.
qint64 Rows::insertImage(qint64 pageId, const QString &name, const QString &comment, int userId, bool video,
                         const QString &context)
{
    if (!run(QStringLiteral("INSERT INTO Exame_Imagem (ID_Página, Imagem_Path, Imagem_Descritivo, ID_Usuário, Video) "
                            "VALUES (?, ?, ?, ?, ?)"),
             {pageId, name, comment, userId, video ? 1 : 0}, context))
        return 0;
    bool ok = false;
    const qint64 id = text(QStringLiteral("SELECT ID_Imagem FROM Exame_Imagem WHERE ID_Página = ? AND Imagem_Path = ? "
                                          "ORDER BY ID_Imagem DESC"),
                           {pageId, name}, &ok, context)
                          .toLongLong();
    // No matching row reads as empty text and gives 0, which is reported as an ID_Imagem failure.
    if (ok && id <= 0)
        fail(context, QSqlError(QString(), QStringLiteral("ID_Imagem"), QSqlError::UnknownError, QStringLiteral("0")));
    return ok ? id : 0;
}

// Tries the update first and inserts only when it touched no row. Table and column are formatted
// into the SQL, while the values are bound.
bool Rows::upsert(const QString &table, const QString &column, qint64 imageId, const QString &value,
                  const QString &updateContext, const QString &insertContext)
{
    // Identifiers come from the callers' fixed names only.
    QSqlQuery update(m_db);
    update.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE Id_Imagem = ?").arg(table, column));
    update.addBindValue(value);
    update.addBindValue(imageId);
    if (!update.exec()) {
        fail(updateContext, update.lastError());
        return false;
    }
    if (update.numRowsAffected() > 0)
        return true;
    return run(QStringLiteral("INSERT INTO %1 (Id_Imagem, %2) VALUES (?, ?)").arg(table, column), {imageId, value},
               insertContext);
}

} // namespace ImageFiles
