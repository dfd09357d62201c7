#include "printing/barcode/clsCode128.h"

#include <QSet>
#include <QtTest>

namespace {

// Column runs of one pixel row: widths of alternating colours, starting
// with the colour of the left edge.
QList<int> runs(const QImage &image, int y)
{
    QList<int> widths;
    QRgb last = image.pixel(0, y);
    int length = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        if (p != last) {
            widths << length;
            length = 0;
            last = p;
        }
        ++length;
    }
    widths << length;
    return widths;
}

QSet<QRgb> colours(const QImage &image)
{
    QSet<QRgb> found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            found.insert(image.pixel(x, y));
    return found;
}

int moduleSum(const QString &elements)
{
    int sum = 0;
    for (QChar c : elements)
        sum += c.digitValue();
    return sum;
}

} // namespace

class tst_Code128 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The transcribed table: every symbol is 11 modules (the stop 13), its
    // bars add up to an even number of modules, and no two are alike.
    void symbolTableIsWellFormed()
    {
        const clsCode128 code;
        QSet<QString> seen;
        for (int v = 0; v <= 106; ++v) {
            const QString e = code.elementsOf(v);
            QCOMPARE(e.size(), v == clsCode128::Stop ? 7 : 6);
            QCOMPARE(moduleSum(e), v == clsCode128::Stop ? 13 : 11);
            int bars = 0;
            for (int i = 0; i < e.size(); i += 2)
                bars += e.at(i).digitValue();
            QVERIFY2(bars % 2 == 0, qPrintable(QString::number(v)));
            QVERIFY2(!seen.contains(e), qPrintable(QString::number(v)));
            seen.insert(e);
        }
        QCOMPARE(code.elementsOf(0), QStringLiteral("212222"));
        QCOMPARE(code.elementsOf(clsCode128::StartA), QStringLiteral("211412"));
        QCOMPARE(code.elementsOf(clsCode128::StartB), QStringLiteral("211214"));
        QCOMPARE(code.elementsOf(clsCode128::StartC), QStringLiteral("211232"));
        QCOMPARE(code.elementsOf(clsCode128::Stop), QStringLiteral("2331112"));
        QVERIFY(code.elementsOf(107).isEmpty());
    }

    void valuesOfTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("values");   // start .. check, stop

        QTest::newRow("eight digits") << QStringLiteral("12345678") << QList<int>{105, 12, 34, 56, 78, 47, 106};
        QTest::newRow("four digits between letters") << QStringLiteral("A1234B") << QList<int>{104, 33, 99, 12, 34, 100, 34, 78, 106};
        QTest::newRow("control character") << QStringLiteral("\t") << QList<int>{104, 101, 73, 42, 106};
        QTest::newRow("empty") << QString() << QList<int>{104, 1, 106};
        QTest::newRow("trailing single digit") << QStringLiteral("123") << QList<int>{105, 12, 100, 19, 65, 106};
        QTest::newRow("odd run of digits") << QStringLiteral("1234567") << QList<int>{105, 12, 34, 56, 100, 23, 44, 106};
        // Once in C, a pair stays in C although fewer than four digits remain.
        QTest::newRow("five digits mid-text") << QStringLiteral("X12345Y") << QList<int>{104, 56, 99, 12, 34, 100, 21, 57, 10, 106};
        QTest::newRow("three digits stay in B") << QStringLiteral("A123B") << QList<int>{104, 33, 17, 18, 19, 34, 59, 106};
        QTest::newRow("two digits then letters") << QStringLiteral("12AB") << QList<int>{105, 12, 100, 33, 34, 37, 106};
        QTest::newRow("upper case stays in A") << QStringLiteral("\tA") << QList<int>{104, 101, 73, 33, 38, 106};
        // Set A has no lower case: its value 65 there is a control character.
        QTest::newRow("lower case after a control character") << QStringLiteral("\ta") << QList<int>{104, 101, 73, 100, 65, 87, 106};
        QTest::newRow("four digits after a control character") << QStringLiteral("\t1234") << QList<int>{104, 101, 73, 99, 12, 34, 42, 106};
        QTest::newRow("delete character") << QStringLiteral("\x7f") << QList<int>{104, 95, 96, 106};
        QTest::newRow("exam number") << QStringLiteral("26000001AP") << QList<int>{105, 26, 0, 0, 1, 100, 33, 48, 36, 106};
    }
    void valuesOfTexts()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, values);
        const clsCode128 code;
        QCOMPARE(code.Code128_Values(text), values);
        QString elements;
        for (int v : values)
            elements += code.elementsOf(v);
        QCOMPARE(code.Code128_Str(text), elements);
    }

    // Element strings written out, independent of the table lookups above.
    void elementStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("elements");
        QTest::newRow("eight digits") << QStringLiteral("12345678")
                                      << QStringLiteral("211232" "112232" "131123" "331121" "241112" "133121" "2331112");
        QTest::newRow("empty") << QString() << QStringLiteral("211214" "222122" "2331112");
        QTest::newRow("control character") << QStringLiteral("\t")
                                           << QStringLiteral("211214" "311141" "142112" "112133" "2331112");
    }
    void elementStrings()
    {
        QFETCH(QString, text);
        QFETCH(QString, elements);
        QCOMPARE(clsCode128().Code128_Str(text), elements);
    }

    // A character in no code set refuses the whole text: nothing is dropped
    // silently and nothing is drawn.
    void refusesACharacterInNoSet_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::newRow("accented letter") << QStringLiteral("Número 1") << 1;
        QTest::newRow("euro sign at the end") << QStringLiteral("12345€") << 5;
        QTest::newRow("only one") << QStringLiteral("ç") << 0;
    }
    void refusesACharacterInNoSet()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        const clsCode128 code;
        QCOMPARE(clsCode128::firstUnencodable(text), qsizetype(position));
        QVERIFY(code.Code128_Values(text).isEmpty());
        QVERIFY(code.Code128_Str(text).isEmpty());
        QCOMPARE(code.Code128_GetWidth(text, 2), 0);
        QImage picture(40, 10, QImage::Format_RGB32);
        picture.fill(Qt::white);
        const QImage before = picture;
        QCOMPARE(code.Code128_Print(text, &picture, 2, true), 0);
        QCOMPARE(picture, before);
        QVERIFY(code.Code128_Image(text, 2, 10).isNull());
    }

    void widthCountsQuietZonesNotTheTrailingBar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("barWidth");
        QTest::addColumn<int>("width");
        // 7 symbols: 6 × 11 + 13 = 79 modules, plus 28 of quiet zone.
        QTest::newRow("eight digits, 1") << QStringLiteral("12345678") << 1 << 107;
        QTest::newRow("eight digits, 3") << QStringLiteral("12345678") << 3 << 321;
        QTest::newRow("empty, 2") << QString() << 2 << 2 * (35 + 28);
        QTest::newRow("bar width 0 as 1") << QStringLiteral("12345678") << 0 << 107;
        QTest::newRow("negative bar width as 1") << QStringLiteral("12345678") << -4 << 107;
    }
    void widthCountsQuietZonesNotTheTrailingBar()
    {
        QFETCH(QString, text);
        QFETCH(int, barWidth);
        QFETCH(int, width);
        const clsCode128 code;
        QCOMPARE(code.Code128_GetWidth(text, barWidth), width);
        // Drawn, the symbol is two modules wider than announced.
        QImage picture(1, 5, QImage::Format_RGB32);
        picture.fill(Qt::white);
        const int module = qMax(barWidth, 1);
        QCOMPARE(code.Code128_Print(text, &picture, barWidth, true), width + 2 * module);
        QCOMPARE(picture.width(), width + 2 * module);
    }

    // The picture, column by column: 14 modules of background, the element
    // string with "11" appended, 14 modules of background; each bar a whole
    // number of pixel columns over the full height, in two colours only.
    void drawsWholeColumns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("barWidth");
        QTest::newRow("exam number, 1") << QStringLiteral("26000001AP") << 1;
        QTest::newRow("exam number, 2") << QStringLiteral("26000001AP") << 2;
        QTest::newRow("mixed, 3") << QStringLiteral("Lamina\t1234x") << 3;
        QTest::newRow("empty, 2") << QString() << 2;
    }
    void drawsWholeColumns()
    {
        QFETCH(QString, text);
        QFETCH(int, barWidth);
        const clsCode128 code;
        const QImage image = code.Code128_Image(text, barWidth, 17);
        QCOMPARE(image.height(), 17);
        QCOMPARE(colours(image), (QSet<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}));
        QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));

        QList<int> expected{14 * barWidth};
        for (QChar c : code.Code128_Str(text) + QStringLiteral("11"))
            expected << c.digitValue() * barWidth;
        // The last element is a bar; the quiet zone follows it.
        expected << 14 * barWidth;
        const QList<int> row = runs(image, 0);
        QCOMPARE(row, expected);
        for (int y = 1; y < image.height(); ++y)
            QCOMPARE(runs(image, y), row);
    }

    void widthZeroDrawsLikeOne()
    {
        const clsCode128 code;
        const QString text = QStringLiteral("26000001AP");
        QCOMPARE(code.Code128_Image(text, 0, 12), code.Code128_Image(text, 1, 12));
        QImage zero(200, 12, QImage::Format_RGB32), one(200, 12, QImage::Format_RGB32);
        zero.fill(Qt::white);
        one.fill(Qt::white);
        QCOMPARE(code.Code128_Print(text, &zero, 0, false), code.Code128_Print(text, &one, 1, false));
        QCOMPARE(zero, one);
    }

    // Without enlarging, the picture keeps its size (the bars past its edge
    // are cut) and the edge the symbol would reach is still returned.
    void keepsThePictureWithoutEnlarging()
    {
        const clsCode128 code;
        const QString text = QStringLiteral("12345678");
        QImage picture(60, 8, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QCOMPARE(code.Code128_Print(text, &picture, 1, false), code.Code128_GetWidth(text, 1) + 2);
        QCOMPARE(picture.size(), QSize(60, 8));
        QCOMPARE(runs(picture, 0).first(), 14);
    }

    // The caller's colours, and a picture of another format is drawn in
    // 32-bit colour, still in two colours with the old content kept.
    void drawsInTheCallersColours()
    {
        clsCode128 code;
        code.setColors(QColor(0, 0, 128), QColor(255, 255, 200));
        QImage picture(30, 6, QImage::Format_Indexed8);
        picture.setColorTable({QColor(255, 255, 200).rgb()});
        picture.fill(0);
        const int edge = code.Code128_Print(QStringLiteral("AB"), &picture, 2, true);
        QCOMPARE(picture.width(), edge);
        QCOMPARE(picture.format(), QImage::Format_RGB32);
        QCOMPARE(colours(picture), (QSet<QRgb>{qRgb(0, 0, 128), qRgb(255, 255, 200)}));

        QImage none;
        QCOMPARE(code.Code128_Print(QStringLiteral("AB"), &none, 2, true), 0);
        QVERIFY(none.isNull());
    }
};

QTEST_GUILESS_MAIN(tst_Code128)
#include "tst_code128.moc"
