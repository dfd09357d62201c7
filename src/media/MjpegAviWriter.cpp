/*
 * Writes an AVI with a single MJPEG stream in three phases. open() writes the RIFF, hdrl and movi
 * headers with zero placeholders and remembers where each placeholder sits. addFrame() appends
 * each JPEG as a "00dc" chunk and records its offset and length for the index. close() writes idx1
 * and patches the placeholders with sizes, counts and the largest frame before committing.
 * cancel() discards the QSaveFile, and the destructor calls it, so a clip never closed leaves no
 * file.
 */
#include "media/MjpegAviWriter.h"

#include <QtEndian>

MjpegAviWriter::~MjpegAviWriter()
{
    cancel();
}

void MjpegAviWriter::putFourCC(const char *code)
{
    m_file->write(code, 4);
}

void MjpegAviWriter::put32(quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    m_file->write(reinterpret_cast<const char *>(&le), 4);
}

void MjpegAviWriter::put16(quint16 value)
{
    const quint16 le = qToLittleEndian(value);
    m_file->write(reinterpret_cast<const char *>(&le), 2);
}

// The old position is restored afterwards, so later writes keep appending at the end of the file.
void MjpegAviWriter::patch32(qint64 at, quint32 value)
{
    const qint64 here = m_file->pos();
    m_file->seek(at);
    put32(value);
    m_file->seek(here);
}

bool MjpegAviWriter::open(const QString &file, const QSize &size, int framesPerSecond)
{
    // Any clip still open is discarded first, so reopening never commits a half-written file.
    cancel();
    m_error.clear();
    m_file = std::make_unique<QSaveFile>(file);
    if (!m_file->open(QIODevice::WriteOnly)) {
        m_error = m_file->errorString();
        m_file.reset();
        return false;
    }
    m_size = size;
    // At least 1 fps keeps the microseconds-per-frame division defined; 25 fps gives 40000.
    m_fps = qMax(1, framesPerSecond);
    m_index.clear();
    m_largestFrame = 0;

    putFourCC("RIFF");
    m_riffSizeAt = m_file->pos();
    put32(0);
    putFourCC("AVI ");

    putFourCC("LIST");
    // The hdrl size counts its own tag (4), avih (8+56) and the nested strl list (12, plus strh
    // 8+56 and strf 8+40), giving 192 bytes.
    put32(4 + 8 + 56 + 12 + 8 + 56 + 8 + 40);
    putFourCC("hdrl");
    putFourCC("avih");
    put32(56);
    put32(quint32(1000000 / m_fps));   // microseconds per frame
    put32(0);                          // maximum bytes per second
    put32(0);                          // padding granularity
    put32(0x10);                       // AVIF_HASINDEX
    m_totalFramesAt = m_file->pos();
    put32(0);                          // total frames
    put32(0);                          // initial frames
    put32(1);                          // streams
    m_bufferSizeAt[0] = m_file->pos();
    put32(0);                          // suggested buffer size
    put32(quint32(size.width()));
    put32(quint32(size.height()));
    for (int i = 0; i < 4; ++i)
        put32(0);

    putFourCC("LIST");
    // The strl size is its tag (4), strh (8+56) and strf (8+40), giving 116 bytes.
    put32(4 + 8 + 56 + 8 + 40);
    putFourCC("strl");
    putFourCC("strh");
    put32(56);
    putFourCC("vids");
    putFourCC("MJPG");
    put32(0);                          // flags
    put16(0);                          // priority
    put16(0);                          // language
    put32(0);                          // initial frames
    put32(1);                          // scale
    put32(quint32(m_fps));             // rate: frames per second = rate / scale
    put32(0);                          // start
    m_lengthAt = m_file->pos();
    put32(0);                          // length in frames
    m_bufferSizeAt[1] = m_file->pos();
    put32(0);                          // suggested buffer size
    put32(0xFFFFFFFFu);                // quality: default
    put32(0);                          // sample size
    // These four 16-bit values are strh's frame rectangle: left, top, right, bottom.
    put16(0);
    put16(0);
    put16(quint16(size.width()));
    put16(quint16(size.height()));
    putFourCC("strf");
    // The first 40 is the strf chunk size; the second is the BITMAPINFOHEADER's own size field.
    put32(40);
    put32(40);
    put32(quint32(size.width()));
    put32(quint32(size.height()));
    put16(1);                          // planes
    put16(24);                         // bits per pixel once decoded
    putFourCC("MJPG");
    // This is the decoded image size; 640x480 gives 640*480*3 = 921600.
    put32(quint32(size.width() * size.height() * 3));
    put32(0);
    put32(0);
    put32(0);
    put32(0);

    putFourCC("LIST");
    m_moviSizeAt = m_file->pos();
    put32(0);
    // Index offsets count from the "movi" tag, so the first frame chunk lies at offset 4.
    m_moviStart = m_file->pos();
    putFourCC("movi");
    if (m_file->error() != QFileDevice::NoError) {
        m_error = m_file->errorString();
        cancel();
        return false;
    }
    return true;
}

bool MjpegAviWriter::addFrame(const QByteArray &jpeg)
{
    if (!m_file)
        return false;
    const quint32 offset = quint32(m_file->pos() - m_moviStart);
    putFourCC("00dc");
    put32(quint32(jpeg.size()));
    m_file->write(jpeg);
    // RIFF chunks are padded to even length. The pad byte counts in neither the chunk size nor the
    // index length.
    if (jpeg.size() % 2)
        m_file->write("\0", 1);
    if (m_file->error() != QFileDevice::NoError) {
        m_error = m_file->errorString();
        return false;
    }
    // A frame is indexed only after an error-free write. A failed frame leaves the file open, with
    // its error in m_error.
    m_index.append({offset, quint32(jpeg.size())});
    m_largestFrame = qMax(m_largestFrame, quint32(jpeg.size()));
    return true;
}

bool MjpegAviWriter::close()
{
    if (!m_file)
        return false;
    // The movi size is taken before idx1 is written, so it covers only the tag and the frame
    // chunks.
    const qint64 moviEnd = m_file->pos();
    putFourCC("idx1");
    put32(quint32(m_index.size() * 16));
    for (const Entry &entry : std::as_const(m_index)) {
        putFourCC("00dc");
        put32(0x10);   // key frame
        put32(entry.offset);
        put32(entry.length);
    }
    const qint64 end = m_file->pos();
    // The RIFF size excludes the "RIFF" tag and the size field itself, hence end - 8.
    patch32(m_riffSizeAt, quint32(end - 8));
    patch32(m_moviSizeAt, quint32(moviEnd - m_moviStart));
    patch32(m_totalFramesAt, quint32(m_index.size()));
    patch32(m_lengthAt, quint32(m_index.size()));
    // The suggested buffer is the largest JPEG plus its 8-byte chunk header.
    patch32(m_bufferSizeAt[0], m_largestFrame + 8);
    patch32(m_bufferSizeAt[1], m_largestFrame + 8);
    // commit() is reached only if no write failed. Either way the file object is dropped, so
    // isOpen() becomes false.
    const bool ok = m_file->error() == QFileDevice::NoError && m_file->commit();
    if (!ok)
        m_error = m_file->errorString();
    m_file.reset();
    return ok;
}

void MjpegAviWriter::cancel()
{
    if (m_file)
        m_file->cancelWriting();
    m_file.reset();
}
