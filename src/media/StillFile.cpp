/*
 * Maps board format names to file extensions and QImageWriter formats, writes stills through
 * QSaveFile, and picks unused still names by creating each candidate file exclusively. write()
 * reports failures through optional out-parameters. reserve() loops over names from a
 * caller-supplied generator.
 */
#include "media/StillFile.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace StillFile {

QString extensionFor(const QString &formatName)
{
    if (formatName.compare(QLatin1String("TIFF"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("TIF");
    return formatName;
}

QByteArray writerFormat(const QString &formatName)
{
    // Matching ignores case, so "jpg" and "Jpeg" both give "jpeg". An unknown name such as "GIF"
    // gives empty, which write() rejects.
    const QString name = formatName.toUpper();
    if (name == QLatin1String("JPG") || name == QLatin1String("JPEG"))
        return "jpeg";
    if (name == QLatin1String("BMP"))
        return "bmp";
    if (name == QLatin1String("PNG"))
        return "png";
    if (name == QLatin1String("TIFF") || name == QLatin1String("TIF"))
        return "tiff";
    return {};
}

bool write(const QImage &image, const QString &file, const QString &formatName, QString *error, int *errorNumber)
{
    auto fail = [&](int number, const QString &text) {
        if (error)
            *error = text;
        if (errorNumber)
            *errorNumber = number;
        return false;
    };
    const QByteArray format = writerFormat(formatName);
    if (format.isEmpty())
        return fail(-1, QStringLiteral("Formato de imagem desconhecido: ") + formatName);
    if (image.isNull())
        return fail(-1, QStringLiteral("Imagem vazia"));
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.error(), out.errorString());
    QImageWriter writer(&out, format);
    if (format == "jpeg")
        writer.setQuality(JpegQuality);
    // JPEG and BMP have no alpha; the live frames are opaque anyway.
    const QImage opaque = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!writer.write(opaque)) {
        out.cancelWriting();
        // The QImageWriter error is shifted by one so UnknownError (0) still gives a nonzero
        // number; DeviceError (1) becomes 2.
        return fail(int(writer.error()) + 1, writer.errorString());
    }
    if (!out.commit())
        return fail(out.error(), out.errorString());
    return true;
}

QString reserve(const std::function<QString()> &nextName, QString *error, int *errorNumber, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // An empty generator, or an empty name from it, stops at once with the error left
        // untouched.
        const QString path = nextName ? nextName() : QString();
        if (path.isEmpty())
            return {};
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            return path;
        }
        // Taken meanwhile: the next name. Anything else is the folder's refusal.
        if (!QFileInfo::exists(path)) {
            if (error)
                *error = file.errorString();
            if (errorNumber)
                *errorNumber = int(file.error());
            return {};
        }
    }
    // If every attempt hit an existing file, the result is empty and error is not set.
    return {};
}

} // namespace StillFile
