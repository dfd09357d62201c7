#pragma once

#include <QSqlDatabase>
#include <QString>

// The comment of an image (Exame_Imagem.Imagem_Descritivo, RTF) shown under
// the strip. The row is found by its id; by stored name only for a thumbnail
// whose tag has no id.
namespace ImageComment {

// The comment, or the empty image comment (Arial 8.5 pt) when the row has
// none or does not exist.
QString load(const QSqlDatabase &db, qint64 imageId, const QString &storedName);

// Writes the comment; false after showing the failure, or when no row has
// it, or when its exam is signed (told to the user).
bool save(const QSqlDatabase &db, qint64 imageId, const QString &storedName, const QString &rtf);

} // namespace ImageComment
