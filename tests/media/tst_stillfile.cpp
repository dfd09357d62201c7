/*
 * Tests StillFile: extensionFor maps a format name to a file extension, write encodes a QImage to
 * a path and reports success, and reserve keeps asking a callback for names until it can create an
 * empty file under one. The tests run in temporary folders and read results back with QImageReader
 * or QImage, so they check real file contents rather than return values alone. reserve is also
 * exercised from two threads to show that two writers asking for the same next name end up with
 * distinct files that write then fills.
 */
#include "media/StillFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

class tst_StillFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesRealFilesOfEachFormat_data();
    void writesRealFilesOfEachFormat();
    void failuresLeaveNoFile();
    void reserveTakesTheNextNameWhenTaken();
    void twoWritersOfOneName();
};

void tst_StillFile::writesRealFilesOfEachFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("readAs");
    QTest::addColumn<bool>("lossless");
    QTest::newRow("JPG") << "JPG" << "JPG" << QByteArray("jpeg") << false;
    QTest::newRow("BMP") << "BMP" << "BMP" << QByteArray("bmp") << true;
    QTest::newRow("PNG") << "PNG" << "PNG" << QByteArray("png") << true;
    // TIFF is the one format whose extension differs from its name.
    QTest::newRow("TIFF") << "TIFF" << "TIF" << QByteArray("tiff") << true;
}

void tst_StillFile::writesRealFilesOfEachFormat()
{
    QFETCH(QString, format);
    QFETCH(QString, extension);
    QFETCH(QByteArray, readAs);
    QFETCH(bool, lossless);
    QCOMPARE(StillFile::extensionFor(format), extension);
    QTemporaryDir dir;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 60));
    image.setPixel(5, 5, qRgb(0, 255, 0));
    const QString file = dir.filePath(QStringLiteral("quadro.") + extension);
    QString error;
    QVERIFY2(StillFile::write(image, file, format, &error), qPrintable(error));
    QImageReader reader(file);
    // Detecting the format from content shows the bytes really are the named format, whatever the
    // extension says.
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), readAs);
    const QImage back = reader.read().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(back.size(), image.size());
    if (lossless)
        QCOMPARE(back, image);
    else
        QVERIFY(qAbs(qRed(back.pixel(40, 40)) - 200) < 8);
}

void tst_StillFile::failuresLeaveNoFile()
{
    QTemporaryDir dir;
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QString error;
    int number = 0;
    // An unsupported format fails with a message, a null image fails with no error pointer given,
    // and a missing folder fails and sets the number.
    QVERIFY(!StillFile::write(image, dir.filePath(QStringLiteral("a.GIF")), QStringLiteral("GIF"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!StillFile::write(QImage(), dir.filePath(QStringLiteral("b.JPG")), QStringLiteral("JPG")));
    QVERIFY(!StillFile::write(image, dir.filePath(QStringLiteral("nao/existe/c.JPG")), QStringLiteral("JPG"), &error,
                              &number));
    QVERIFY(number != 0);
    // None of those failures may leave a file behind, partial or empty.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

// A name that exists is never opened again: the next one is asked for, and a
// folder that refuses ends the search with its reason.
void tst_StillFile::reserveTakesTheNextNameWhenTaken()
{
    QTemporaryDir dir;
    const QString taken = dir.filePath("E001.jpg");
    QFile other(taken);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("other workstation");
    other.close();
    QStringList asked;
    const QStringList names{taken, dir.filePath("E002.jpg")};
    // Each call hands out the next listed name; QStringList::value gives an empty string past the
    // end.
    const QString reserved = StillFile::reserve([&] {
        asked << names.value(asked.size());
        return asked.last();
    });
    QCOMPARE(reserved, dir.filePath("E002.jpg"));
    QCOMPARE(asked, names);
    // E001 exists and is skipped, so the callback is asked twice and E002 is created empty, while
    // the other file's content stays intact.
    QCOMPARE(QFileInfo(reserved).size(), 0);
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), QByteArray("other workstation"));

    // No name left, or a folder that is not there.
    QCOMPARE(StillFile::reserve([] { return QString(); }), QString());
    QString error;
    QCOMPARE(StillFile::reserve([&] { return dir.filePath("missing/E003.jpg"); }, &error), QString());
    QVERIFY(!error.isEmpty());
}

// Two writers that found the same next name at the same moment: one creates
// it, the other the following name, and each keeps its own picture.
void tst_StillFile::twoWritersOfOneName()
{
    QTemporaryDir dir;
    QSemaphore ready, go;
    QString reserved[2];
    QList<QThread *> threads;
    for (int writer = 0; writer < 2; ++writer) {
        // Each thread signals ready and then waits for go, so both call reserve at about the same
        // moment, each with its own counter starting at 0.
        threads << QThread::create([&, writer] {
            int n = 0;
            ready.release();
            go.acquire();
            // The counter is zero-padded to three digits, so n = 1 gives E001.jpg and n = 2 gives
            // E002.jpg.
            reserved[writer] = StillFile::reserve([&] { return dir.filePath(QStringLiteral("E%1.jpg").arg(++n, 3, 10, QLatin1Char('0'))); });
        });
        threads.last()->start();
    }
    ready.acquire(2);
    go.release(2);
    for (QThread *thread : std::as_const(threads)) {
        QVERIFY(thread->wait());
        delete thread;
    }
    // Both threads start from E001, yet the results must be E001 and E002, one each.
    QCOMPARE(QSet<QString>({reserved[0], reserved[1]}), QSet<QString>({dir.filePath("E001.jpg"), dir.filePath("E002.jpg")}));

    const QColor colours[2] = {Qt::red, Qt::blue};
    for (int writer = 0; writer < 2; ++writer) {
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(colours[writer]);
        // Writing into a reserved, empty file fills it with the picture.
        QVERIFY(StillFile::write(picture, reserved[writer], QStringLiteral("JPG")));
    }
    for (int writer = 0; writer < 2; ++writer) {
        const QColor read = QImage(reserved[writer]).pixelColor(16, 12);
        // A JPEG tolerance of 16 on red and blue tells red from blue and shows neither writer
        // overwrote the other.
        QVERIFY2(qAbs(read.red() - colours[writer].red()) < 16 && qAbs(read.blue() - colours[writer].blue()) < 16,
                 qPrintable(reserved[writer]));
    }
}

QTEST_MAIN(tst_StillFile)
#include "tst_stillfile.moc"
