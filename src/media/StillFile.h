#pragma once

#include <QImage>
#include <QString>

// Writing a grabbed still in one of the formats a board offers ("JPG", "BMP",
// "PNG", "TIFF"), as a real file of that format.
namespace StillFile {

// The file extension of a format name: "TIF" for "TIFF", otherwise the name.
QString extensionFor(const QString &formatName);
// The image writer's format for a format name; empty when unknown.
QByteArray writerFormat(const QString &formatName);
// Writes through QSaveFile, so a failed write leaves no partial file.
// On failure `error` holds the system's text and `errorNumber` its code.
bool write(const QImage &image, const QString &file, const QString &formatName, QString *error = nullptr,
           int *errorNumber = nullptr);

inline constexpr int JpegQuality = 90;

} // namespace StillFile
