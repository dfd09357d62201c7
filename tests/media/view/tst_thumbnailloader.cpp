/*
 * Tests ThumbnailLoader, which reads an XML list of image entries, gives each one a tag and
 * decodes its file into a thumbnail fitted inside a set box. Files that cannot be read get a
 * placeholder picture instead. initTestCase writes a wide JPEG, a tall JPEG and a corrupt file
 * into a temporary directory shared by every test, and the helpers build entry XML around those
 * paths. Each test sets the thumbnail size, calls load, and then decodes with decodeAll or in the
 * background with start.
 */
#include "app/BasVellumar.h"
#include "media/view/ThumbnailLoader.h"

#include <QImageReader>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A JPEG whose left half is red and right half blue, so a decoded thumbnail
// shows whether it kept its proportions and its content.
QString writeJpeg(const QString &path, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    // The blue part starts at width/2 and spans width - width/2, so it reaches the right edge even
    // when the width is odd.
    painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), Qt::blue);
    painter.end();
    // qFatal ends the run, since every later test depends on these files.
    if (!image.save(path, "JPG", 90))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString entry(const QString &file, const QString &tagPath, bool video, int id, const QString &original,
              const QString &overlay = QStringLiteral("<Aplique></Aplique>"))
{
    // Values go into single-quoted attributes unescaped, so callers pass text that is already
    // escaped, as tags does with &apos;.
    return QStringLiteral("<imagem caminho='%1' caminhotag='%2' isvideo='%3' idimagem='%4' caminhooriginaltag='%5'>%6</imagem>")
        .arg(file, tagPath, video ? QStringLiteral("1") : QStringLiteral("0"), QString::number(id), original, overlay);
}

QString images(const QStringList &entries)
{
    return QStringLiteral("<?xml version='1.0' encoding='iso-8859-1' ?><xml>") + entries.join(QString()) + QStringLiteral("</xml>");
}

} // namespace

class TestThumbnailLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void thumbnails_data();
    void thumbnails();
    void tags();
    void placeholderFile();
    void background();
    void notXml();

private:
    // The directory lives as long as the test object, so files written in initTestCase stay
    // available to every test function.
    QTemporaryDir m_dir;
};

void TestThumbnailLoader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    writeJpeg(m_dir.filePath(QStringLiteral("wide.jpg")), QSize(1920, 1080));
    writeJpeg(m_dir.filePath(QStringLiteral("tall.jpg")), QSize(300, 600));
    QFile broken(m_dir.filePath(QStringLiteral("broken.jpg")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // The bytes are text, not image data, so reading the file fails and the loader must fall back
    // to the placeholder.
    broken.write("not a picture");
}

void TestThumbnailLoader::thumbnails_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<bool>("placeholder");
    // Width limits the fit here: 100 * 1080 / 1920 = 56.25, giving 100x56; for the 54-wide box, 54
    // * 1080 / 1920 = 30.375 gives 54x30.
    QTest::newRow("1920x1080 into 100x75") << QStringLiteral("wide.jpg") << QSize(100, 75) << QSize(100, 56) << false;
    QTest::newRow("1920x1080 into 54x41") << QStringLiteral("wide.jpg") << QSize(54, 41) << QSize(54, 30) << false;
    // Height limits the fit here: 58 * 300 / 600 = 29, giving 29x58.
    QTest::newRow("portrait keeps its height") << QStringLiteral("tall.jpg") << QSize(74, 58) << QSize(29, 58) << false;
    // Without a placeholder file set, the placeholder fills the whole box.
    QTest::newRow("missing file") << QStringLiteral("gone.jpg") << QSize(100, 75) << QSize(100, 75) << true;
    QTest::newRow("unreadable file") << QStringLiteral("broken.jpg") << QSize(63, 48) << QSize(63, 48) << true;
}

// Each picture is decoded to fit the thumbnail; a file that cannot be read
// shows the placeholder at thumbnail size.
void TestThumbnailLoader::thumbnails()
{
    QFETCH(QString, file);
    QFETCH(QSize, box);
    QFETCH(QSize, expected);
    QFETCH(bool, placeholder);
    ThumbnailLoader loader;
    loader.setThumbnailSize(box);
    const QString path = m_dir.filePath(file);
    QVERIFY(loader.load(images({entry(path, path, false, 5, QString())})));
    QCOMPARE(loader.count(), 1);
    loader.decodeAll();
    const QImage picture = loader.picture(0);
    QCOMPARE(picture.size(), expected);
    QCOMPARE(loader.isPlaceholder(0), placeholder);
    if (!placeholder) {
        // Samples are taken a few pixels in from each edge at mid height, away from the colour
        // boundary, and the thresholds leave room for JPEG compression error.
        const QColor left = picture.pixelColor(2, picture.height() / 2);
        const QColor right = picture.pixelColor(picture.width() - 3, picture.height() / 2);
        QVERIFY2(left.red() > 200 && left.blue() < 60, qPrintable(left.name()));
        QVERIFY2(right.blue() > 200 && right.red() < 60, qPrintable(right.name()));
    }
}

// The tag carries the tag path (not the file shown), the id, the overlay and
// video flags and the original's path.
void TestThumbnailLoader::tags()
{
    ThumbnailLoader loader;
    const QString shown = m_dir.filePath(QStringLiteral("wide.jpg"));
    QVERIFY(loader.load(images({
        entry(shown, QStringLiteral("/img/a.jpg"), false, 11, QString()),
        entry(QStringLiteral("/pics/Imagem_Nao_Localizada.JPG"), QStringLiteral("/img/b.jpg"), true, 12,
              QStringLiteral("/orig/b.jpg"), QStringLiteral("<Aplique><linha x='1'/></Aplique>")),
        entry(shown, QStringLiteral("/img/o&apos;c.jpg"), false, 13, QString(), QString()),
    })));
    QCOMPARE(loader.count(), 3);
    // The tag joins path, id, two True/False flags, "0|0|0|0" and the original's path with commas;
    // entry 0 is not a video and has the default empty overlay, so both flags are False and the
    // last field is empty.
    QCOMPARE(loader.tag(0), QStringLiteral("/img/a.jpg,11,False,False,0|0|0|0,"));
    QCOMPARE(loader.tag(1), QStringLiteral("/img/b.jpg,12,True,True,0|0|0|0,/orig/b.jpg"));
    // The XML parser turns &apos; back into an apostrophe before the tag is built.
    QCOMPARE(BasVellumar::ImageTagField(loader.tag(2), QStringLiteral("PATH")), QStringLiteral("/img/o'c.jpg"));
    QCOMPARE(loader.entry(1).overlay, QStringLiteral("<Aplique><linha x='1'/></Aplique>"));
    QCOMPARE(loader.entry(1).file, QStringLiteral("/pics/Imagem_Nao_Localizada.JPG"));
    // An entry with no overlay content comes back with the empty overlay element.
    QCOMPARE(loader.entry(2).overlay, QStringLiteral("<Aplique></Aplique>"));
    // An index past the last entry gives an empty tag.
    QCOMPARE(loader.tag(3), QString());
}

// The placeholder is the interface picture when it can be read.
void TestThumbnailLoader::placeholderFile()
{
    ThumbnailLoader loader;
    loader.setThumbnailSize(QSize(100, 75));
    loader.setPlaceholderFile(m_dir.filePath(QStringLiteral("tall.jpg")));
    QVERIFY(loader.load(images({entry(m_dir.filePath(QStringLiteral("gone.jpg")), QStringLiteral("/img/g.jpg"), false, 1, QString())})));
    // Right after load, with no decoding started, the missing file already reports a placeholder
    // of the fitted size.
    QVERIFY(loader.isPlaceholder(0));
    // The 300x600 placeholder file fitted into 100x75 is limited by height: 75 * 300 / 600 = 37.5,
    // giving 37x75.
    QCOMPARE(loader.picture(0).size(), QSize(37, 75));
}

// Decoding in the background reports every picture once, then finishes; a new
// load drops what the old one still had under way.
void TestThumbnailLoader::background()
{
    ThumbnailLoader loader;
    loader.setThumbnailSize(QSize(74, 58));
    QStringList entries;
    // Entries 2 and 5 name a missing file, so two of the six pictures end up as placeholders.
    for (int i = 0; i < 6; ++i)
        entries << entry(m_dir.filePath(i % 3 == 2 ? QStringLiteral("gone.jpg") : QStringLiteral("wide.jpg")),
                         QStringLiteral("/img/%1.jpg").arg(i), false, i + 1, QString());
    QVERIFY(loader.load(images(entries)));
    QSignalSpy ready(&loader, &ThumbnailLoader::pictureReady);
    QSignalSpy finished(&loader, &ThumbnailLoader::finished);
    loader.start();
    // Waits up to 10 seconds for the background decode to finish.
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.count(), 1);
    QList<int> indexes;
    for (const QList<QVariant> &signal : std::as_const(ready))
        indexes << signal.at(0).toInt();
    // Pictures may be reported in any order, so the indexes are sorted before being compared.
    std::sort(indexes.begin(), indexes.end());
    QCOMPARE(indexes, (QList<int>{0, 1, 2, 3, 4, 5}));
    // 74 * 1080 / 1920 = 41.625, giving 74x41.
    QCOMPARE(loader.picture(0).size(), QSize(74, 41));
    QVERIFY(loader.isPlaceholder(2));

    loader.start();
    // The new load replaces the list while the second start may still be decoding the old one.
    QVERIFY(loader.load(images({entry(m_dir.filePath(QStringLiteral("tall.jpg")), QStringLiteral("/img/t.jpg"), false, 9, QString())})));
    QTest::qWait(50);
    QCOMPARE(loader.count(), 1);
    // Slot 0 holds the tall picture fitted to 29x58, not a wide result left over from the earlier
    // start.
    QCOMPARE(loader.picture(0).size(), QSize(29, 58));
}

void TestThumbnailLoader::notXml()
{
    ThumbnailLoader loader;
    QVERIFY(loader.load(images({entry(QStringLiteral("/a.jpg"), QStringLiteral("/a.jpg"), false, 1, QString())})));
    // Truncated XML makes load fail and also drops the entries the earlier load had read.
    QVERIFY(!loader.load(QStringLiteral("<xml><imagem caminho='/a.jpg'>")));
    QCOMPARE(loader.count(), 0);
    // An empty string is accepted as a list with no entries.
    QVERIFY(loader.load(QString()));
    QCOMPARE(loader.count(), 0);
}

QTEST_MAIN(TestThumbnailLoader)
#include "tst_thumbnailloader.moc"
