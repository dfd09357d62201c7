#pragma once

#include <QImage>
#include <QString>

#include <functional>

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

// Creates the next free still file, empty and exclusively (no other writer,
// on this or another workstation, can have created it too): asks `nextName`
// for a full path, creates it new, and asks again while the name turns out to
// exist. Returns the path created; empty when `nextName` gives none, after
// `attempts` names, or when the folder refuses (then `error` says why).
QString reserve(const std::function<QString()> &nextName, QString *error = nullptr, int *errorNumber = nullptr,
                int attempts = 1000);

inline constexpr int JpegQuality = 90;

} // namespace StillFile
