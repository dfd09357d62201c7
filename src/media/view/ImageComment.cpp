/*
 * Reads and writes an image's comment (Imagem_Descritivo of Exame_Imagem), finding the row by its
 * id when that is positive and otherwise by its stored path. Reading gives RtfDocuments' empty
 * comment on a failed query, a missing row or an empty value. Writing skips, in the same UPDATE,
 * an image whose exam is signed. When nothing was updated, a second query checks whether a
 * signature was the cause and warns if so.
 */
#include "media/view/ImageComment.h"

#include "app/MessageService.h"
#include "components/text/RtfDocuments.h"

#include <QSqlError>
#include <QSqlQuery>

namespace ImageComment {

namespace {

void where(QSqlQuery &query, const QString &sql, qint64 imageId, const QString &also = QString())
{
    // The key clause goes after the statement text and before any extra condition. So bindKey must
    // follow the binds of the statement text, such as the comment in save.
    query.prepare(sql + (imageId > 0 ? QStringLiteral(" WHERE ID_Imagem = ?") : QStringLiteral(" WHERE Imagem_Path = ?")) + also);
}

// The image's exam is signed: checked in the statement that writes, so a
// signature given meanwhile on another workstation is not overwritten.
const QString kOnSignedExam = QStringLiteral(
    "EXISTS (SELECT 1 FROM Exame_Página INNER JOIN Exame ON Exame.Número_Exame = Exame_Página.Número_Exame "
    "WHERE Exame_Página.ID_Página = Exame_Imagem.ID_Página AND Exame.Assinatura <> 0)");

void bindKey(QSqlQuery &query, qint64 imageId, const QString &storedName)
{
    // A stored name is trimmed before the compare, so ' a.jpg ' matches a.jpg.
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
    // A missing row, a null value or an empty value all read as the empty comment, never as an
    // empty text.
    if (!query.next() || query.value(0).isNull() || query.value(0).toString().isEmpty())
        return RtfDocuments::emptyImageComment();
    return query.value(0).toString();
}

bool save(const QSqlDatabase &db, qint64 imageId, const QString &storedName, const QString &rtf)
{
    QSqlQuery query(db);
    where(query, QStringLiteral("UPDATE Exame_Imagem SET Imagem_Descritivo = ?"), imageId, QStringLiteral(" AND NOT ") + kOnSignedExam);
    query.addBindValue(rtf);
    bindKey(query, imageId, storedName);
    if (!query.exec()) {
        showFailure(query.lastError());
        return false;
    }
    // Zero rows means the image was not found or its exam is signed. Both return false, and only
    // the signed case is warned about.
    if (query.numRowsAffected() > 0)
        return true;
    QSqlQuery signedExam(db);
    where(signedExam, QStringLiteral("SELECT COUNT(*) FROM Exame_Imagem"), imageId, QStringLiteral(" AND ") + kOnSignedExam);
    bindKey(signedExam, imageId, storedName);
    // A failing count query is not shown, and the result stays false.
    if (signedExam.exec() && signedExam.next() && signedExam.value(0).toInt() > 0)
        Messages::warn(QStringLiteral("O exame já está assinado, portanto não será possível modificá-lo"));
    return false;
}

} // namespace ImageComment
