/*
 * Checks the generated demo pictures: stills, entrance backgrounds, the style list with its drag
 * handle, button pictograms and the product-name shape. Each helper in the anonymous namespace
 * reduces an image to one number, and the slots test those numbers against loose bounds.
 * Determinism is checked by drawing twice with the same seed or arguments and comparing the two
 * images for equality.
 */
#include "app/demo/DemoPictures.h"

#include <QSet>
#include <QTest>

namespace {

// Samples every third pixel in each direction and keeps only the high four bits of each channel,
// so near shades count once: 0x123456 and 0x1A3C5F both become 0x103050. An empty image gives 0.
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
    // Only left-right neighbours are compared, over QRect's inclusive bounds, so the area must lie
    // inside the image; the leftmost column serves only as the partner of the next one.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left() + 1; x <= area.right(); ++x)
            step = std::max(step, std::abs(qGray(img.pixel(x, y)) - qGray(img.pixel(x - 1, y))));
    }
    return step;
}

// Pixels of `img` that differ clearly from `other`'s.
int differing(const QImage &img, const QImage &other)
{
    // The loop runs over img's size and reads other at the same coordinates; a pixel counts when
    // the grey levels differ by more than 40.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += std::abs(qGray(img.pixel(x, y)) - qGray(other.pixel(x, y))) > 40;
    return n;
}

double meanSaturation(const QImage &img)
{
    // Each pixel's HSV saturation lies in 0..1, greys giving 0, so the mean does too.
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += QColor(img.pixel(x, y)).hsvSaturationF();
    return sum / (img.width() * img.height());
}

int redPixels(const QImage &img)
{
    // A pixel counts only when red is above 170 while green and blue both stay below 90.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qRed(img.pixel(x, y)) > 170 && qGreen(img.pixel(x, y)) < 90 && qBlue(img.pixel(x, y)) < 90;
    return n;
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
        // Any kind other than 0 or 1 draws endoscopy, so the three rows cover the three
        // generators.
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
        // Points two pixels in from each corner of the 640 x 480 still, and one 30 pixels in at
        // half height, must be nearly black, grey under 8; the point 20 pixels below the top
        // centre needs red above 60.
        for (const QPoint corner : {QPoint(2, 2), QPoint(637, 2), QPoint(2, 477), QPoint(637, 477), QPoint(30, 240)})
            QVERIFY(qGray(img.pixel(corner)) < 8);
        QVERIFY(qRed(img.pixel(320, 20)) > 60);
    }

    void entrance_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QSize>("size");
        // Three styles times three sizes give nine rows named by style and width, such as "Café
        // 800".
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
        // For 800 x 600 the name area covers x 0..399, y 0..149; the calm area is QRect(400, 300,
        // 399, 299), x 400..798 and y 300..598, one pixel short of each edge.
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

    // Each button of a style has a pictogram of its own, in the style's light
    // colour over the style's tile; the faces of a state are told apart.
    void buttonPictures_data()
    {
        QTest::addColumn<int>("style");
        for (int s = 0; s < DemoPictures::styles().size(); ++s)
            QTest::newRow(qPrintable(DemoPictures::styles().at(s).name)) << s;
    }
    void buttonPictures()
    {
        using namespace InterfacePictures;
        QFETCH(int, style);
        const DemoPictures::Style &look = DemoPictures::styles().at(style);
        QList<std::pair<Pictogram, QImage>> drawn;
        // Only the Normal face of each main-window button is checked here; other faces are tried
        // below with Pencil and Microphone.
        for (const ButtonPicture &button : mainWindowButtons()) {
            if (button.face != Face::Normal)
                continue;
            const QImage img = DemoPictures::buttonPicture(look, button.pictogram, button.face);
            QCOMPARE(img.size(), QSize(32, 32));
            QCOMPARE(img, DemoPictures::buttonPicture(look, button.pictogram, button.face));
            // The pictogram covers a fair part of the tile in the light colour.
            int light = 0;
            // A pixel counts as light when its lightness is at most 30 below the style's light
            // colour; of the 1024 pixels, 61 to 699 must qualify.
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    light += QColor(img.pixel(x, y)).lightness() > look.light.lightness() - 30;
            QVERIFY2(light > 60 && light < 700, qPrintable(button.file + QStringLiteral(": %1").arg(light)));
            // The tile is the style's: its lower corner is near the style's dark colour.
            const QColor corner(img.pixel(2, 29));
            // (2, 29) is two pixels from the left edge and from the bottom; the red, green and
            // blue distances to the dark colour must sum to under 90.
            QVERIFY2(std::abs(corner.red() - look.dark.red()) + std::abs(corner.green() - look.dark.green())
                         + std::abs(corner.blue() - look.dark.blue()) < 90,
                     qPrintable(button.file));
            // Each picture is compared with all drawn before it: buttons sharing a pictogram may
            // look alike, any other pair must differ in more than 60 pixels.
            for (const auto &[other, picture] : std::as_const(drawn))
                QVERIFY2(other == button.pictogram || differing(img, picture) > 60,
                         qPrintable(button.file + QStringLiteral(" looks like another button")));
            drawn << std::pair{button.pictogram, img};
        }
        QVERIFY(drawn.size() >= 12);

        // The same pictogram in two styles differs by its colours.
        const DemoPictures::Style &next = DemoPictures::styles().at((style + 1) % DemoPictures::styles().size());
        QVERIFY(DemoPictures::buttonPicture(look, Pictogram::Printer, Face::Normal)
                != DemoPictures::buttonPicture(next, Pictogram::Printer, Face::Normal));
        // Inactive is greyed; marked carries the red dot the plain one lacks.
        const QImage pencil = DemoPictures::buttonPicture(look, Pictogram::Pencil, Face::Normal);
        QVERIFY(meanSaturation(DemoPictures::buttonPicture(look, Pictogram::Pencil, Face::Inactive)) < meanSaturation(pencil) / 2);
        QCOMPARE(redPixels(DemoPictures::buttonPicture(look, Pictogram::Microphone, Face::Normal)), 0);
        QVERIFY(redPixels(DemoPictures::buttonPicture(look, Pictogram::Microphone, Face::Marked)) > 20);
    }

    void productNameIsAWord()
    {
        // The bounds must stay within y -1..101, be taller than 95 and more than four times as
        // wide as tall.
        const QRectF box = DemoPictures::productName(100).boundingRect();
        QVERIFY(box.top() >= -1 && box.bottom() <= 101);
        QVERIFY(box.height() > 95);
        QVERIFY(box.width() > 4 * box.height());
    }
};

QTEST_GUILESS_MAIN(TestDemoPictures)
#include "tst_demopictures.moc"
