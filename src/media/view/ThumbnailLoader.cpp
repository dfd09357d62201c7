/*
 * Parses the images text into entries and keeps one slot per entry for its decoded thumbnail.
 * Pictures reach the slots by two paths: ensure() decodes on the calling thread (for picture(),
 * isPlaceholder() and decodeAll()'s workers), and start() decodes on pool workers and hands each
 * result back through a queued call on this object's thread. Both paths end in store(), under
 * m_mutex, where the first result for a slot wins. load() and the destructor raise m_generation
 * and drain the pool, so results from an earlier batch are dropped. Until load() has filled the
 * slots, every index gives a null picture.
 */
#include "media/view/ThumbnailLoader.h"

#include "app/BasVellumar.h"
#include "app/StringTable.h"

#include <QImageReader>
#include <QMutexLocker>
#include <QPainter>
#include <QXmlStreamReader>

ThumbnailLoader::ThumbnailLoader(QObject *parent)
    : QObject(parent)
{
}

ThumbnailLoader::~ThumbnailLoader()
{
    {
        QMutexLocker lock(&m_mutex);
        // Raising the generation makes any queued result of start() that still arrives return
        // without touching the slots.
        ++m_generation;
    }
    // Tasks not yet begun are dropped and running ones are awaited, so no worker still runs while
    // the members are destroyed.
    m_pool.clear();
    m_pool.waitForDone();
}

void ThumbnailLoader::setThumbnailSize(const QSize &size)
{
    m_size = size;
    // The cached placeholder is dropped, so the next placeholder() call rereads or redraws it at
    // the new size.
    m_placeholder = QImage();
}

void ThumbnailLoader::setPlaceholderFile(const QString &path)
{
    m_placeholderFile = path;
    m_placeholder = QImage();
}

bool ThumbnailLoader::load(const QString &imagesXml)
{
    {
        QMutexLocker lock(&m_mutex);
        ++m_generation;
    }
    // Pending work for the old entries is stopped before the lists it indexes are cleared.
    m_pool.clear();
    m_pool.waitForDone();
    m_entries.clear();
    m_slots.clear();
    // Blank text counts as a valid exam with no images: the result is true and count() is zero.
    if (imagesXml.trimmed().isEmpty())
        return true;

    // The text declares iso-8859-1 but arrives decoded; the reader is told nothing else.
    QString text = imagesXml;
    if (text.startsWith(QStringLiteral("<?xml"))) {
        const qsizetype end = text.indexOf(QStringLiteral("?>"));
        // Only the declaration up to its first "?>" is cut; a text without one is parsed as it is.
        if (end > 0)
            text.remove(0, end + 2);
    }
    QXmlStreamReader xml(text);
    QList<Entry> entries;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("imagem"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        Entry e;
        e.file = a.value(QLatin1String("caminho")).toString();
        e.tagPath = a.value(QLatin1String("caminhotag")).toString();
        // Only an isvideo of exactly "1" (after trimming) marks a video; any other value, or none,
        // means a picture.
        e.video = a.value(QLatin1String("isvideo")).toString().trimmed() == QLatin1String("1");
        e.id = a.value(QLatin1String("idimagem")).toLongLong();
        e.originalTag = a.value(QLatin1String("caminhooriginaltag")).toString();
        // The overlay is kept as the very text it came as.
        const qint64 from = xml.characterOffset();
        xml.skipCurrentElement();
        const qint64 closing = text.lastIndexOf(QStringLiteral("</"), xml.characterOffset() - 1);
        // When the closing tag does not start after `from`, the overlay is empty and falls back to
        // the empty Aplique.
        const QString overlay = closing > from ? text.mid(from, closing - from).trimmed() : QString();
        e.overlay = overlay.isEmpty() ? QStringLiteral("<Aplique></Aplique>") : overlay;
        entries << e;
    }
    // A parse error discards every entry read so far; m_entries stays empty because it was cleared
    // above.
    if (xml.hasError())
        return false;
    m_entries = entries;
    // One slot per entry, none done yet, so picture() decodes on first use.
    m_slots.resize(m_entries.size());
    return true;
}

QString ThumbnailLoader::tag(int index) const
{
    if (index < 0 || index >= m_entries.size())
        return {};
    const Entry &e = m_entries.at(index);
    const QString overlay = e.overlay.trimmed();
    // Only a non-empty overlay other than the two empty Aplique forms (compared
    // case-insensitively) counts as an overlay in the tag.
    const bool hasOverlay = !overlay.isEmpty() && overlay.compare(QStringLiteral("<Aplique></Aplique>"), Qt::CaseInsensitive) != 0
                            && overlay.compare(QStringLiteral("<Aplique/>"), Qt::CaseInsensitive) != 0;
    return BasVellumar::BuildImageTag(e.tagPath, e.id, hasOverlay, e.video, QString(), e.originalTag);
}

QImage ThumbnailLoader::decode(const QString &file, const QSize &box)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // The reader scales while decoding only when both sizes are valid; otherwise the picture comes
    // at full size. A 4000x3000 file in a 100x75 box gives 100x75, and a 3000x4000 one gives
    // 56x75.
    if (full.isValid() && box.isValid())
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio));
    return reader.read();
}

QImage ThumbnailLoader::placeholder() const
{
    // Built once and cached in the mutable member; the two setters clear it.
    if (!m_placeholder.isNull())
        return m_placeholder;
    if (!m_placeholderFile.isEmpty())
        m_placeholder = decode(m_placeholderFile, m_size);
    if (m_placeholder.isNull()) {
        // An invalid thumbnail size falls back to 100x75, and the text then uses 12-pixel type (75
        // / 6), never below 8.
        const QSize size = m_size.isValid() ? m_size : QSize(100, 75);
        QImage drawn(size, QImage::Format_RGB32);
        drawn.fill(QColor(245, 245, 245));
        QPainter painter(&drawn);
        painter.setPen(QPen(QColor(190, 40, 40), 2));
        painter.drawRect(drawn.rect().adjusted(1, 1, -2, -2));
        QFont font = painter.font();
        font.setPixelSize(std::max(8, size.height() / 6));
        painter.setFont(font);
        painter.drawText(drawn.rect().adjusted(3, 3, -3, -3), Qt::AlignCenter | Qt::TextWordWrap, st(Str::ImageNotFound));
        m_placeholder = drawn;
    }
    return m_placeholder;
}

void ThumbnailLoader::store(int index, const QImage &decoded)
{
    // The first result for a slot wins; any later one for a done slot is ignored.
    if (index < 0 || index >= m_slots.size() || m_slots.at(index).done)
        return;
    Slot &slot = m_slots[index];
    slot.done = true;
    // A file that cannot be read gets the placeholder picture plus the flag, so isPlaceholder()
    // can tell it from a real picture.
    slot.placeholder = decoded.isNull();
    slot.picture = decoded.isNull() ? placeholder() : decoded;
}

void ThumbnailLoader::ensure(int index)
{
    QMutexLocker lock(&m_mutex);
    if (index < 0 || index >= m_slots.size() || m_slots.at(index).done)
        return;
    const QString file = m_entries.at(index).file;
    // The lock is released while decoding so several workers can decode at once; store() checks
    // done again because another thread may have filled the slot in the meantime.
    lock.unlock();
    const QImage decoded = decode(file, m_size);
    lock.relock();
    store(index, decoded);
}

QImage ThumbnailLoader::picture(int index)
{
    // Decodes on the caller's thread when no worker has filled the slot yet, so a valid index
    // always returns a finished picture.
    ensure(index);
    QMutexLocker lock(&m_mutex);
    return index >= 0 && index < m_slots.size() ? m_slots.at(index).picture : QImage();
}

bool ThumbnailLoader::isPlaceholder(int index)
{
    ensure(index);
    QMutexLocker lock(&m_mutex);
    return index >= 0 && index < m_slots.size() && m_slots.at(index).placeholder;
}

void ThumbnailLoader::decodeAll()
{
    // Earlier tasks, such as those of start(), are finished first.
    m_pool.waitForDone();
    placeholder();   // drawn once here, not on the workers
    for (int i = 0; i < m_entries.size(); ++i)
        m_pool.start([this, i] { ensure(i); });
    m_pool.waitForDone();
}

void ThumbnailLoader::start()
{
    // Prepared here on this thread, so store() finds the placeholder already cached.
    placeholder();
    int generation;
    {
        QMutexLocker lock(&m_mutex);
        generation = m_generation;
    }
    // Workers get copies of the generation, size and file names and never read the members, which
    // load() may change in the meantime.
    const QSize size = m_size;
    const int total = int(m_entries.size());
    auto remaining = std::make_shared<QAtomicInt>(total);
    if (total == 0) {
        // With no entries, finished() is still queued, so it arrives after start() returns, just
        // as it does otherwise.
        QMetaObject::invokeMethod(this, &ThumbnailLoader::finished, Qt::QueuedConnection);
        return;
    }
    for (int i = 0; i < total; ++i) {
        const QString file = m_entries.at(i).file;
        m_pool.start([this, i, file, size, generation, remaining] {
            const QImage decoded = decode(file, size);
            QMetaObject::invokeMethod(
                this,
                [this, i, decoded, generation, remaining] {
                    {
                        QMutexLocker lock(&m_mutex);
                        // A result that arrives after a later load() or the destructor is dropped
                        // with no signal and no countdown, so that batch's finished() does not
                        // fire after the change.
                        if (generation != m_generation)
                            return;
                        store(i, decoded);
                    }
                    // pictureReady is emitted even when ensure() filled the slot first and store()
                    // ignored this result.
                    Q_EMIT pictureReady(i);
                    // deref() returns false when the counter reaches zero, so finished() follows
                    // the last pictureReady.
                    if (!remaining->deref())
                        Q_EMIT finished();
                },
                Qt::QueuedConnection);
        });
    }
}
