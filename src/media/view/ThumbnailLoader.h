#pragma once

#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

// Builds the strip's thumbnails from the images text of an exam:
//   <xml><imagem caminho='...' caminhotag='...' isvideo='0|1' idimagem='n'
//        caminhooriginaltag='...'>overlay</imagem>...</xml>
// Pictures are decoded at thumbnail size (QImageReader::setScaledSize, so a
// JPEG is scaled while it is decoded), on worker threads or on first use. A
// file that cannot be read shows the placeholder picture.
class ThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    struct Entry {
        QString file;          // the file shown
        QString tagPath;       // PATH of the tag
        bool video = false;
        qint64 id = 0;
        QString originalTag;   // PATH_ORIGINAL of the tag
        QString overlay;       // overlay XML, "<Aplique></Aplique>" when none
    };

    explicit ThumbnailLoader(QObject *parent = nullptr);
    ~ThumbnailLoader() override;

    void setThumbnailSize(const QSize &size);
    QSize thumbnailSize() const { return m_size; }
    // The placeholder file (InterfacePicturesFolder + "Imagem_Nao_Localizada.JPG");
    // when it cannot be read either, a drawn placeholder is used.
    void setPlaceholderFile(const QString &path);

    // Takes the images text; false (and no images) when it is not XML.
    bool load(const QString &imagesXml);
    int count() const { return int(m_entries.size()); }
    Entry entry(int index) const { return m_entries.value(index); }
    // The image-slot tag of thumbnail `index`.
    QString tag(int index) const;
    // The thumbnail, decoded now when no worker has done it yet.
    QImage picture(int index);
    // Whether the thumbnail shows the placeholder (its file could not be read).
    bool isPlaceholder(int index);

    // Decodes every thumbnail on the worker threads and waits for them.
    void decodeAll();
    // Decodes in the background; pictureReady(i) arrives on this object's
    // thread for each one, then finished().
    void start();

    // One picture decoded to fit `box`, keeping its proportions; null when the
    // file cannot be read.
    static QImage decode(const QString &file, const QSize &box);
    QImage placeholder() const;

signals:
    void pictureReady(int index);
    void finished();

private:
    struct Slot {
        QImage picture;
        bool done = false;
        bool placeholder = false;
    };
    void store(int index, const QImage &decoded);
    void ensure(int index);

    QSize m_size{100, 75};
    QString m_placeholderFile;
    mutable QImage m_placeholder;
    QList<Entry> m_entries;
    QList<Slot> m_slots;
    mutable QMutex m_mutex;
    QThreadPool m_pool;
    int m_generation = 0;
};
