#pragma once

#include <QByteArray>
#include <QList>
#include <QSaveFile>
#include <QSize>
#include <QString>

#include <memory>

// A Motion-JPEG clip in an AVI file: one video stream, every frame a JPEG
// key frame, with the index players use to seek. Written through QSaveFile,
// so an abandoned clip leaves no file.
class MjpegAviWriter
{
public:
    MjpegAviWriter() = default;
    ~MjpegAviWriter();

    bool open(const QString &file, const QSize &size, int framesPerSecond);
    bool isOpen() const { return m_file != nullptr; }
    bool addFrame(const QByteArray &jpeg);
    // Completes the index and the headers and commits the file.
    bool close();
    void cancel();
    int frameCount() const { return int(m_index.size()); }
    QString errorString() const { return m_error; }

private:
    void putFourCC(const char *code);
    void put32(quint32 value);
    void put16(quint16 value);
    void patch32(qint64 at, quint32 value);

    std::unique_ptr<QSaveFile> m_file;
    QSize m_size;
    int m_fps = 25;
    qint64 m_riffSizeAt = 0;
    qint64 m_totalFramesAt = 0;
    qint64 m_lengthAt = 0;
    qint64 m_moviSizeAt = 0;
    qint64 m_moviStart = 0;
    quint32 m_largestFrame = 0;
    qint64 m_bufferSizeAt[2] = {0, 0};
    struct Entry {
        quint32 offset;
        quint32 length;
    };
    QList<Entry> m_index;
    QString m_error;
};
