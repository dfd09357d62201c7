/*
 * Checks that page layouts and the layout list survive writing and reading through temporary
 * files, and that malformed XML is refused. A refusal must come with a non-empty error that names
 * the reason and must leave the caller's output untouched. Further cases cover matching a file's
 * number to its name, listing the numbered layout files in a folder, flattening the list file into
 * one line of text, and the layouts kept under the source tree's resources.
 */
#include "media/pages/PageLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestPageLayout : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void refused_data();
    void refused();
    void fileNumberMustMatch();
    void numbersIn();
    void collectionRoundTrip();
    void collectionRefused_data();
    void collectionRefused();
    void collectionText();
    void shippedLayouts();
};

void TestPageLayout::roundTrip_data()
{
    QTest::addColumn<PageLayout>("layout");
    // The first row has two image slots and a text area, and the second has only a text area;
    // these are the two shapes the shipped layouts use.
    PageLayout two{2, QStringLiteral("Duas imagens"), {210, 297}, {QRectF(15, 40, 85.5, 64), QRectF(110, 40, 85.5, 64)}, QRectF(15, 120, 180, 150)};
    PageLayout text{11, QStringLiteral("Só texto"), {210, 297}, {}, QRectF(15, 40, 180, 240)};
    // The name holds XML special characters to exercise escaping, and its one slot equals the page
    // bounds exactly, so a slot touching the page edge counts as inside.
    PageLayout letter{4, QStringLiteral("Quatro <&> 'imagens'"), {215.9, 279.4}, {QRectF(0, 0, 215.9, 279.4)}, {}};
    QTest::newRow("two images and text") << two;
    QTest::newRow("text only") << text;
    QTest::newRow("odd name, slot filling the page") << letter;
}

void TestPageLayout::roundTrip()
{
    QFETCH(PageLayout, layout);
    QTemporaryDir dir;
    // The file is named after the layout's own number, because read refuses a file whose name
    // disagrees with the number it holds.
    const QString path = dir.filePath(PageLayoutFile::fileName(layout.number));
    QString error;
    QVERIFY2(PageLayoutFile::write(path, layout, &error), qPrintable(error));
    PageLayout back;
    QVERIFY2(PageLayoutFile::read(path, &back, &error), qPrintable(error));
    QCOMPARE(back, layout);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first line written is the XML declaration naming UTF-8, which keeps accented names such
    // as "Só texto" intact.
    QVERIFY(file.readLine().contains("encoding=\"UTF-8\""));
}

void TestPageLayout::refused_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("reason");
    // A valid root opening, shared by the rows that fault only the content inside it.
    const QByteArray head = "<pagelayout version='1' number='2' width='210' height='297'>";
    // An empty reason makes the contains() check pass for any text, so these rows only require
    // some non-empty error.
    QTest::newRow("not XML") << QByteArray("<pagelayout") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("other root") << QByteArray("<layout number='2'/>") << QStringLiteral("root");
    QTest::newRow("newer version") << QByteArray("<pagelayout version='2' number='2' width='210' height='297'><text x='0' y='0' width='1' height='1'/></pagelayout>")
                                   << QStringLiteral("version");
    QTest::newRow("number zero") << QByteArray("<pagelayout version='1' number='0' width='210' height='297'/>") << QStringLiteral("number");
    QTest::newRow("number text") << QByteArray("<pagelayout version='1' number='x' width='210' height='297'/>") << QStringLiteral("number");
    QTest::newRow("no page size") << QByteArray("<pagelayout version='1' number='2'/>") << QStringLiteral("width");
    QTest::newRow("slot without height") << head + "<slot x='1' y='1' width='5'/></pagelayout>" << QStringLiteral("numeric");
    // A comma decimal is refused as not numeric, so numbers are read with a dot whatever the
    // locale.
    QTest::newRow("slot with comma decimals") << head + "<slot x='1,5' y='1' width='5' height='5'/></pagelayout>" << QStringLiteral("numeric");
    // A zero width gives a slot with no area, which is refused separately from a slot that is out
    // of bounds.
    QTest::newRow("slot without area") << head + "<slot x='1' y='1' width='0' height='5'/></pagelayout>" << QStringLiteral("area");
    // 200 + 20 = 220 reaches past the page width of 210, so the slot lies outside the page.
    QTest::newRow("slot off the page") << head + "<slot x='200' y='1' width='20' height='5'/></pagelayout>" << QStringLiteral("outside");
    QTest::newRow("two text blocks") << head + "<text x='1' y='1' width='5' height='5'/><text x='1' y='9' width='5' height='5'/></pagelayout>"
                                     << QStringLiteral("one text");
    QTest::newRow("unknown element") << head + "<image x='1' y='1' width='5' height='5'/></pagelayout>" << QStringLiteral("unknown");
    // A page with neither a slot nor a text block is refused.
    QTest::newRow("nothing on the page") << head + "</pagelayout>" << QStringLiteral("neither");
    // The parse error appears only after a valid slot has been read, so partial results must not
    // leak into the output.
    QTest::newRow("broken after slots") << head + "<slot x='1' y='1' width='5' height='5'/><slot" << QString();
}

void TestPageLayout::refused()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, reason);
    PageLayout layout;
    // A sentinel value: the comparison at the end proves a refused read left the output as it was.
    layout.number = 99;
    QString error;
    QVERIFY(!PageLayoutFile::fromXml(xml, &layout, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(layout.number, 99);
}

void TestPageLayout::fileNumberMustMatch()
{
    QTemporaryDir dir;
    PageLayout layout{3, QString(), {210, 297}, {QRectF(10, 10, 50, 50)}, {}};
    QString error;
    // Write accepts any file name; only read compares the name with the number inside, so this
    // mismatch is caught on reading.
    QVERIFY(PageLayoutFile::write(dir.filePath(QStringLiteral("4.txt")), layout, &error));
    QVERIFY(!PageLayoutFile::read(dir.filePath(QStringLiteral("4.txt")), &layout, &error));
    // The error names the number actually found in the file.
    QVERIFY(error.contains(QStringLiteral("holds layout 3")));
    // A file that does not exist is also refused.
    QVERIFY(!PageLayoutFile::read(dir.filePath(QStringLiteral("5.txt")), &layout, &error));
}

void TestPageLayout::numbersIn()
{
    QTemporaryDir dir;
    // Of these, only 1.txt, 2.txt and 11.txt should count: "notes" is not a number, 3.xml has the
    // wrong suffix and 0 is not a valid layout number.
    for (const char *name : {"11.txt", "2.txt", "1.txt", "notes.txt", "3.xml", "0.txt"})
        QVERIFY(QFile(dir.filePath(QLatin1String(name))).open(QIODevice::WriteOnly));
    // The list is sorted by number, so 11 comes after 2 rather than between 1 and 2 as a text sort
    // would place it.
    QCOMPARE(PageLayoutFile::numbersIn(dir.path()), (QList<int>{1, 2, 11}));
    // A missing folder gives an empty list, not an error.
    QCOMPARE(PageLayoutFile::numbersIn(dir.filePath(QStringLiteral("missing"))), QList<int>());
}

void TestPageLayout::collectionRoundTrip()
{
    // The entries are out of numeric order, and one name holds an ampersand while another is
    // empty; the read-back must keep the order and the text as written.
    const QList<PrintLayoutEntry> entries{{1, QStringLiteral("Uma imagem")}, {11, QStringLiteral("Texto & laudo")}, {4, QString()}};
    QTemporaryDir dir;
    const QString path = dir.filePath(PrintLayoutCollection::fileName());
    QString error;
    QVERIFY(PrintLayoutCollection::write(path, entries, &error));
    QList<PrintLayoutEntry> back;
    QVERIFY2(PrintLayoutCollection::read(path, &back, &error), qPrintable(error));
    QCOMPARE(back, entries);
}

void TestPageLayout::collectionRefused_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("not XML") << QByteArray("<layoutsdeimpressao><layout id='1'>");
    QTest::newRow("other root") << QByteArray("<layouts/>");
    QTest::newRow("id not a number") << QByteArray("<layoutsdeimpressao><layout id='a'/></layoutsdeimpressao>");
    // An id that appears twice is refused.
    QTest::newRow("listed twice") << QByteArray("<layoutsdeimpressao><layout id='2'/><layout id='2'/></layoutsdeimpressao>");
    QTest::newRow("unknown element") << QByteArray("<layoutsdeimpressao><page id='2'/></layoutsdeimpressao>");
}

void TestPageLayout::collectionRefused()
{
    QFETCH(QByteArray, xml);
    // Pre-filled with one entry so the size check below shows a refused read changes nothing.
    QList<PrintLayoutEntry> entries{{5, QString()}};
    QString error;
    QVERIFY(!PrintLayoutCollection::fromXml(xml, &entries, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(entries.size(), 1);
}

// The canvas gets the file's lines joined without separators.
void TestPageLayout::collectionText()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("l.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Mixed CRLF and LF endings: both kinds of break are dropped, while the spaces that indent a
    // line are kept.
    file.write("<a>\r\n  <b/>\n</a>");
    file.close();
    QCOMPARE(PrintLayoutCollection::collectionText(path), QStringLiteral("<a>  <b/></a>"));
    // A missing file gives an empty string.
    QCOMPARE(PrintLayoutCollection::collectionText(dir.filePath(QStringLiteral("none.xml"))), QString());
}

// The layouts the demo clinic ships read back and agree with their list.
void TestPageLayout::shippedLayouts()
{
    // The folder path ends with a slash, so file names can be appended to it directly below.
    const QString folder = qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QStringLiteral("/resources/layouts/");
    const QList<int> numbers = PageLayoutFile::numbersIn(folder);
    QCOMPARE(numbers, (QList<int>{1, 2, 3, 4, 6, 11}));
    QList<PrintLayoutEntry> entries;
    QString error;
    QVERIFY2(PrintLayoutCollection::read(folder + PrintLayoutCollection::fileName(), &entries, &error), qPrintable(error));
    // The list must name exactly as many layouts as there are numbered files.
    QCOMPARE(entries.size(), numbers.size());
    for (const PrintLayoutEntry &entry : entries) {
        PageLayout layout;
        QVERIFY2(PageLayoutFile::read(folder + PageLayoutFile::fileName(entry.number), &layout, &error), qPrintable(error));
        QCOMPARE(layout.name, entry.name);
        // Layout 11 has text only; every other shipped layout has as many image slots as its
        // number, except layout 3, which has two.
        if (entry.number == 11)
            QVERIFY(layout.imageSlots.isEmpty() && !layout.textArea.isEmpty());
        else
            QCOMPARE(layout.imageSlots.size(), entry.number == 3 ? 2 : entry.number);
    }
}

QTEST_GUILESS_MAIN(TestPageLayout)
#include "tst_pagelayout.moc"
