#include "media/StillFile.h"

#include <QDir>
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
    QVERIFY(!StillFile::write(image, dir.filePath(QStringLiteral("a.GIF")), QStringLiteral("GIF"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!StillFile::write(QImage(), dir.filePath(QStringLiteral("b.JPG")), QStringLiteral("JPG")));
    QVERIFY(!StillFile::write(image, dir.filePath(QStringLiteral("nao/existe/c.JPG")), QStringLiteral("JPG"), &error,
                              &number));
    QVERIFY(number != 0);
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

QTEST_MAIN(tst_StillFile)
#include "tst_stillfile.moc"
