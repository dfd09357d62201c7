#include "app/demo/DemoPictures.h"

#include <QSet>
#include <QTest>

namespace {

int distinctColours(const QImage &img)
{
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            seen.insert(img.pixel(x, y) & 0xF0F0F0);
    return int(seen.size());
}

// Largest brightness step between neighbouring pixels inside `area`.
int largestStep(const QImage &img, const QRect &area)
{
    int step = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left() + 1; x <= area.right(); ++x)
            step = std::max(step, std::abs(qGray(img.pixel(x, y)) - qGray(img.pixel(x - 1, y))));
    }
    return step;
}

} // namespace

class TestDemoPictures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stills_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("histology") << 0;
        QTest::newRow("smear") << 1;
        QTest::newRow("endoscopy") << 2;
    }
    void stills()
    {
        QFETCH(int, kind);
        auto make = [kind](quint32 seed) {
            return kind == 0 ? DemoPictures::histology(seed) : kind == 1 ? DemoPictures::papSmear(seed) : DemoPictures::endoscopy(seed);
        };
        const QImage a = make(7), again = make(7), other = make(8);
        QCOMPARE(a.size(), QSize(640, 480));
        QCOMPARE(a, again);
        QVERIFY(a != other);
        QVERIFY2(distinctColours(a) > 40, "a still is a picture, not a flat fill");
    }

    void endoscopyFrameIsBlack()
    {
        const QImage img = DemoPictures::endoscopy(3);
        for (const QPoint corner : {QPoint(2, 2), QPoint(637, 2), QPoint(2, 477), QPoint(637, 477), QPoint(30, 240)})
            QVERIFY(qGray(img.pixel(corner)) < 8);
        QVERIFY(qRed(img.pixel(320, 20)) > 60);
    }

    void entrance_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QSize>("size");
        for (int s = 0; s < 3; ++s) {
            for (const QSize size : {QSize(640, 480), QSize(800, 600), QSize(1024, 768)})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(DemoPictures::styles().at(s).name).arg(size.width())))
                    << s << size;
        }
    }
    void entrance()
    {
        QFETCH(int, style);
        QFETCH(QSize, size);
        const QImage img = DemoPictures::entrance(DemoPictures::styles().at(style), size);
        QCOMPARE(img.size(), size);
        const int w = size.width(), h = size.height();
        // The name stands in the upper left: sharp strokes there.
        QVERIFY(largestStep(img, QRect(0, 0, w / 2, h / 4)) > 60);
        // The lower right stays a calm background for the login box.
        QVERIFY(largestStep(img, QRect(w / 2, h / 2, w / 2 - 1, h / 2 - 1)) < 12);
    }

    void stylesAreTheLoginWindowsThree()
    {
        QStringList names;
        for (const DemoPictures::Style &s : DemoPictures::styles())
            names << s.name;
        QCOMPARE(names, (QStringList{QStringLiteral("Clássico"), QStringLiteral("Café"), QStringLiteral("Esmeralda")}));
        const QImage handle = DemoPictures::dragHandle(DemoPictures::styles().first());
        QVERIFY(handle.width() <= 32 && handle.height() <= 32);
        QVERIFY(distinctColours(handle) > 2);
    }

    void productNameIsAWord()
    {
        const QRectF box = DemoPictures::productName(100).boundingRect();
        QVERIFY(box.top() >= -1 && box.bottom() <= 101);
        QVERIFY(box.height() > 95);
        QVERIFY(box.width() > 4 * box.height());
    }
};

QTEST_GUILESS_MAIN(TestDemoPictures)
#include "tst_demopictures.moc"
