/*
 * Checks the layout collection that builds and parses the compact XML text passed to the canvas.
 * Texto turns pages and their objects into one single-quoted line, and LerXML reads such text
 * back. LerXML replaces the collection on success and keeps it unchanged on failure. Pages and
 * objects are addressed from 1 through Item and Count, and Adicionar returns the new item so its
 * fields can be set in place.
 */
#include "media/pages/ZazudUroduLayouts.h"

#include <QTest>

class TestZazudUroduLayouts : public QObject
{
    Q_OBJECT

private slots:
    void build();
    void read_data();
    void read();
    void refusedKeepsCollection();
    void roundTrip();
    void collection();
};

// The exact text the canvas is given: single quotes, no declaration, no breaks.
void TestZazudUroduLayouts::build()
{
    clsZazudUroduLayouts layouts;
    // Adicionar appends and hands back a reference, so the page is filled in after it is added.
    clsZazudUroduLayout &first = layouts.Adicionar();
    first.Num_Layout = 3;
    first.OBJs().Adicionar({QStringLiteral("/img/a.jpg"), QString()});
    first.OBJs().Adicionar({QStringLiteral("/img/b.jpg"), QString()});
    layouts.Adicionar().Num_Layout = 11;
    QCOMPARE(layouts.Texto(), QStringLiteral("<layoutsdeimpressao><layout id='3'><obj caminho='/img/a.jpg'/>"
                                             "<obj caminho='/img/b.jpg'/></layout><layout id='11'></layout>"
                                             "</layoutsdeimpressao>"));
    // An empty collection still gives the root element as an open and close pair.
    QCOMPARE(clsZazudUroduLayouts().Texto(), QStringLiteral("<layoutsdeimpressao></layoutsdeimpressao>"));
}

void TestZazudUroduLayouts::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QStringList>("paths");   // page:path, in order

    QTest::newRow("two pages, undefined slot")
        << QStringLiteral("<layoutsdeimpressao><layout id='3'><obj caminho='/i/a.jpg'/><obj caminho='UNDEFINED'/></layout>"
                          "<layout id='11'/></layoutsdeimpressao>")
        << QList<int>{3, 11} << QStringList{QStringLiteral("1:/i/a.jpg"), QStringLiteral("1:UNDEFINED")};
    // Element names are not checked: any root with children that carry an id and objects that
    // carry "caminho" is read, and backslashes in the path are kept.
    QTest::newRow("names not checked, declaration and breaks")
        << QStringLiteral("<?xml version='1.0'?>\n<root>\n <page id=\"6\">\n  <slot caminho=\"C:\\x\\b.jpg\"/>\n </page>\n</root>")
        << QList<int>{6} << QStringList{QStringLiteral("1:C:\\x\\b.jpg")};
    QTest::newRow("entities in a path")
        << QStringLiteral("<l><layout id='2'><obj caminho='/i/O&apos;Neil &amp; co.jpg'/></layout></l>")
        << QList<int>{2} << QStringList{QStringLiteral("1:/i/O'Neil & co.jpg")};
    // An id that is not a number, or is missing, reads as 0.
    QTest::newRow("id not numeric reads 0")
        << QStringLiteral("<l><layout id='x'/><layout/></l>") << QList<int>{0, 0} << QStringList();
    QTest::newRow("no pages") << QStringLiteral("<layoutsdeimpressao/>") << QList<int>() << QStringList();
}

void TestZazudUroduLayouts::read()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, numbers);
    QFETCH(QStringList, paths);
    clsZazudUroduLayouts layouts;
    // This page must be gone after a successful read, which shows that LerXML replaces the
    // collection rather than appending to it.
    layouts.Adicionar().Num_Layout = 99;
    QVERIFY(layouts.LerXML(text));
    QList<int> gotNumbers;
    QStringList gotPaths;
    for (int i = 1; i <= layouts.Count(); ++i) {
        gotNumbers << layouts.Item(i).Num_Layout;
        for (const clsZazudUroduLayoutOBJ &obj : layouts.Item(i).OBJs()) {
            gotPaths << QString::number(i) + QLatin1Char(':') + obj.Caminho;
            // The type is never filled from the XML.
            QVERIFY(obj.Tipo.isEmpty());
        }
    }
    QCOMPARE(gotNumbers, numbers);
    QCOMPARE(gotPaths, paths);
}

void TestZazudUroduLayouts::refusedKeepsCollection()
{
    // Empty text, an unclosed element, a second top-level element and text that is not XML are all
    // refused.
    for (const QString &text : {QString(), QStringLiteral("<l><layout id='3'>"), QStringLiteral("<l/><extra/>"),
                                QStringLiteral("null")}) {
        clsZazudUroduLayouts layouts;
        layouts.Adicionar().Num_Layout = 5;
        QVERIFY2(!layouts.LerXML(text), qPrintable(text));
        QCOMPARE(layouts.Count(), 1);
        QCOMPARE(layouts.Item(1).Num_Layout, 5);
    }
}

// A path with quote and ampersand survives building and reading back.
void TestZazudUroduLayouts::roundTrip()
{
    clsZazudUroduLayouts layouts;
    clsZazudUroduLayout &page = layouts.Adicionar();
    page.Num_Layout = 4;
    page.OBJs().Adicionar({QStringLiteral("/img/d'Ávila & <1>.jpg"), QString()});
    page.OBJs().Adicionar({QStringLiteral("UNDEFINED"), QString()});
    layouts.Adicionar().Num_Layout = 2;
    clsZazudUroduLayouts back;
    QVERIFY(back.LerXML(layouts.Texto()));
    // Building from the read-back gives identical text, so escaping in Texto and unescaping in
    // LerXML undo each other.
    QCOMPARE(back.Texto(), layouts.Texto());
    QCOMPARE(back.Item(1).OBJs().Item(1).Caminho, QStringLiteral("/img/d'Ávila & <1>.jpg"));
    QVERIFY(clsZazudUroduLayouts::isUndefined(back.Item(1).OBJs().Item(2).Caminho));
    // The undefined marker is matched without regard to case but only as the whole string, so
    // "/UNDEFINED" is an ordinary path.
    QVERIFY(clsZazudUroduLayouts::isUndefined(QStringLiteral("Undefined")));
    QVERIFY(!clsZazudUroduLayouts::isUndefined(QStringLiteral("/UNDEFINED")));
}

void TestZazudUroduLayouts::collection()
{
    clsZazudUroduLayoutOBJs objs;
    for (const char *p : {"a", "b", "c"})
        objs.Adicionar({QLatin1String(p), QString()});
    // Remover takes a 1-based index, so 2 removes "b" and "c" moves up into its place.
    objs.Remover(2);
    QCOMPARE(objs.Count(), 2);
    QCOMPARE(objs.Item(1).Caminho, QStringLiteral("a"));
    QCOMPARE(objs.Item(2).Caminho, QStringLiteral("c"));
}

QTEST_GUILESS_MAIN(TestZazudUroduLayouts)
#include "tst_zazuduroduLayouts.moc"
