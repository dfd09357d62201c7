#include "media/view/ImageComment.h"

#include "app/MessageService.h"
#include "components/text/RtfDocuments.h"

#include <QSqlError>
#include <QSqlQuery>

namespace ImageComment {

namespace {

void where(QSqlQuery &query, const QString &sql, qint64 imageId)
{
    query.prepare(sql + (imageId > 0 ? QStringLiteral(" WHERE ID_Imagem = ?") : QStringLiteral(" WHERE Imagem_Path = ?")));
}

void bindKey(QSqlQuery &query, qint64 imageId, const QString &storedName)
{
    if (imageId > 0)
        query.addBindValue(imageId);
    else
        query.addBindValue(storedName.trimmed());
}

void showFailure(const QSqlError &error)
{
    Messages::show(QString::number(error.nativeErrorCode().toLongLong()) + QStringLiteral(" - ") + error.text());
}

} // namespace

QString load(const QSqlDatabase &db, qint64 imageId, const QString &storedName)
{
    QSqlQuery query(db);
    where(query, QStringLiteral("SELECT Imagem_Descritivo FROM Exame_Imagem"), imageId);
    bindKey(query, imageId, storedName);
    if (!query.exec()) {
        showFailure(query.lastError());
        return RtfDocuments::emptyImageComment();
    }
    if (!query.next() || query.value(0).isNull() || query.value(0).toString().isEmpty())
        return RtfDocuments::emptyImageComment();
    return query.value(0).toString();
}

bool save(const QSqlDatabase &db, qint64 imageId, const QString &storedName, const QString &rtf)
{
    QSqlQuery query(db);
    where(query, QStringLiteral("UPDATE Exame_Imagem SET Imagem_Descritivo = ?"), imageId);
    query.addBindValue(rtf);
    bindKey(query, imageId, storedName);
    if (!query.exec()) {
        showFailure(query.lastError());
        return false;
    }
    return query.numRowsAffected() > 0;
}

} // namespace ImageComment
