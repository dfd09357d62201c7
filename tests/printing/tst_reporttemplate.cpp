/*
 * Checks that ReportTemplate::parse and load read the report XML into page settings, bands and
 * objects, and that bad input yields an invalid template whose error starts with the source name
 * and names the faulty part. Page definition files are applied on top of a parsed template with
 * applyPageDefinitionXml or applyPageDefinition, moving named objects and changing margins, all or
 * nothing. The shipped templates from the source tree are loaded with their page definitions to
 * check their image slots and required objects.
 */
#include "printing/ReportTemplate.h"

#include <QDir>
#include <QtTest>

class tst_ReportTemplate : public QObject
{
    Q_OBJECT

    static QByteArray report(const QByteArray &inside, const QByteArray &attributes = {})
    {
        // Attributes go straight after the name; with none the root is just <report name="t" >
        // with the given content inside.
        return "<report name=\"t\" " + attributes + ">" + inside + "</report>";
    }

private Q_SLOTS:
    void loadErrors_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("message");
        // Each row pairs bad XML with a fragment the error must contain, such as the offending
        // value, element or attribute.
        QTest::newRow("empty") << QByteArray() << QStringLiteral("linha");
        QTest::newRow("wrong root") << QByteArray("<relatorio/>") << QStringLiteral("<report>");
        QTest::newRow("not well formed") << QByteArray("<report><body></report>") << QStringLiteral("linha 1");
        QTest::newRow("no body") << report("<header height=\"10\"/>") << QStringLiteral("<body>");
        QTest::newRow("header without height") << report("<header/><body/>") << QStringLiteral("'height'");
        QTest::newRow("object without box")
            << report("<body><band height=\"10\"><text x=\"1\" y=\"1\" w=\"5\">a</text></band></body>") << QStringLiteral("'h'");
        QTest::newRow("bad number")
            << report("<body><band height=\"dez\"/></body>") << QStringLiteral("'dez'");
        QTest::newRow("negative size")
            << report("<body><band height=\"-4\"/></body>") << QStringLiteral("'-4'");
        QTest::newRow("unknown object")
            << report("<body><band height=\"10\"><circle/></band></body>") << QStringLiteral("<circle>");
        QTest::newRow("image without field")
            << report("<body><band height=\"10\"><image x=\"0\" y=\"0\" w=\"5\" h=\"5\"/></band></body>") << QStringLiteral("'field'");
        QTest::newRow("flow without field") << report("<body><flow/></body>") << QStringLiteral("<flow>");
        QTest::newRow("bad flag")
            << report("<body><band height=\"10\"><text x=\"0\" y=\"0\" w=\"5\" h=\"5\" bold=\"talvez\"/></band></body>")
            << QStringLiteral("talvez");
        QTest::newRow("bad alignment")
            << report("<body><band height=\"10\"><text x=\"0\" y=\"0\" w=\"5\" h=\"5\" align=\"meio\"/></band></body>")
            << QStringLiteral("meio");
        QTest::newRow("unknown page size") << report("<body/>", "page=\"A9\"") << QStringLiteral("A9");
        // Margins take one value or four; three is refused.
        QTest::newRow("three margins") << report("<body/>", "margins=\"1 2 3\"") << QStringLiteral("margens");
        QTest::newRow("header and footer fill the page")
            << report("<header height=\"150\"/><body/><footer height=\"130\"/>") << QStringLiteral("corpo");
        QTest::newRow("band taller than the body")
            << report("<header height=\"20\"/><body><band name=\"alta\" height=\"260\"/></body>") << QStringLiteral("'alta'");
    }

    void loadErrors()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, message);
        QString error;
        const ReportTemplate t = ReportTemplate::parse(xml, QStringLiteral("x.rpt"), &error);
        QVERIFY(!t.isValid());
        // The second argument of parse is the name put in front of every error message.
        QVERIFY2(error.startsWith(QStringLiteral("x.rpt")), qPrintable(error));
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    void missingFile()
    {
        QString error;
        QVERIFY(!ReportTemplate::load(QStringLiteral("/nao/existe/11.rpt"), &error).isValid());
        // A missing file is reported with its path.
        QVERIFY(error.contains(QStringLiteral("/nao/existe/11.rpt")));
    }

    void readsObjects()
    {
        QString error;
        const ReportTemplate t = ReportTemplate::parse(
            report("<header height=\"20\"><text name=\"T\" x=\"1\" y=\"2\" w=\"30\" h=\"5\" font=\"Liberation Serif\" size=\"14\""
                   " bold=\"1\" italic=\"sim\" align=\"right\" valign=\"bottom\">Título</text></header>"
                   "<body><flow field=\"DESCRITIVO\" x=\"10\"/><band name=\"B\" height=\"30\" page-break=\"1\" suppress-empty=\"0\">"
                   "<image name=\"IMAGEM1\" field=\"IMAGEM1\" x=\"0\" y=\"0\" w=\"50\" h=\"40\" crop=\"1\"/></band></body>",
                   "page=\"Letter\" orientation=\"landscape\" margins=\"10 11 12 13\""),
            QStringLiteral("t"), &error);
        QVERIFY2(t.isValid(), qPrintable(error));
        QCOMPARE(t.pageSize().id(), QPageSize::Letter);
        QCOMPARE(t.orientation(), QPageLayout::Landscape);
        QCOMPARE(t.margins(), QMarginsF(10, 11, 12, 13));
        const ReportObject &o = t.header().objects.at(0);
        QCOMPARE(o.text, QStringLiteral("Título"));
        QCOMPARE(o.box, QRectF(1, 2, 30, 5));
        QCOMPARE(o.fontFamily, QStringLiteral("Liberation Serif"));
        QVERIFY(o.bold && o.italic && !o.underline);
        QCOMPARE(o.alignment, Qt::AlignRight | Qt::AlignBottom);
        QCOMPARE(t.bands().size(), 2);
        // The flow becomes its own band, first in order, taking its left offset from x.
        QVERIFY(t.bands().at(0).flow);
        QCOMPARE(t.bands().at(0).left, 10.0);
        QVERIFY(t.bands().at(1).pageBreakBefore);
        QVERIFY(!t.bands().at(1).suppressWhenEmpty);
        QVERIFY(t.bands().at(1).objects.at(0).crop);
        // Object names are looked up by prefix without regard to case: "imagem" finds IMAGEM1.
        QCOMPARE(t.objectNames(QStringLiteral("imagem")), QStringList{QStringLiteral("IMAGEM1")});
    }

    void pageDefinition()
    {
        QString error;
        ReportTemplate t = ReportTemplate::parse(
            report("<body><band height=\"30\"><text name=\"RESPONSÁVEL\" x=\"100\" y=\"5\" w=\"50\" h=\"5\"/></band></body>"),
            QStringLiteral("t"), &error);
        QVERIFY(t.isValid());
        // The object name matches without regard to case, and hor sets only x, so RESPONSÁVEL
        // moves from (100, 5) to (20, 5) and keeps its size.
        QVERIFY2(t.applyPageDefinitionXml("<pagedefinition margins=\"5\"><place object=\"responsável\" hor=\"20\"/></pagedefinition>",
                                          QStringLiteral("t.lau"), &error),
                 qPrintable(error));
        QCOMPARE(t.margins(), QMarginsF(5, 5, 5, 5));
        QCOMPARE(t.findObject(QStringLiteral("RESPONSÁVEL"))->box, QRectF(20, 5, 50, 5));

        // A page definition with an error leaves the template as it was.
        QVERIFY(!t.applyPageDefinitionXml("<pagedefinition margins=\"9\"><place object=\"RESPONSÁVEL\" ver=\"1\"/>"
                                          "<place object=\"NENHUM\"/></pagedefinition>",
                                          QStringLiteral("t.lau"), &error));
        QVERIFY(error.contains(QStringLiteral("NENHUM")));
        QCOMPARE(t.margins(), QMarginsF(5, 5, 5, 5));
        QCOMPARE(t.findObject(QStringLiteral("RESPONSÁVEL"))->box, QRectF(20, 5, 50, 5));
        // A file whose root is not pagedefinition is refused.
        QVERIFY(!t.applyPageDefinitionXml("<report/>", QStringLiteral("t.lau"), &error));
    }

    // Each row is a shipped layout number and the number of image slots its template holds.
    void shippedTemplatesLoad_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("images");
        QTest::newRow("descriptive") << QStringLiteral("11") << 0;
        QTest::newRow("one image") << QStringLiteral("1") << 1;
        QTest::newRow("two images") << QStringLiteral("2") << 2;
        QTest::newRow("two images, one above the other") << QStringLiteral("3") << 2;
        QTest::newRow("four images") << QStringLiteral("4") << 4;
        QTest::newRow("six images") << QStringLiteral("6") << 6;
    }

    void shippedTemplatesLoad()
    {
        QFETCH(QString, layout);
        QFETCH(int, images);
        const QString folder = qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QStringLiteral("/resources/reports/");
        QString error;
        ReportTemplate t = ReportTemplate::load(folder + layout + QStringLiteral(".rpt"), &error);
        QVERIFY2(t.isValid(), qPrintable(error));
        // The page definition must apply cleanly on top of its template, so the .rpt and .lau
        // files agree on the object names.
        QVERIFY2(t.applyPageDefinition(folder + layout + QStringLiteral(".lau"), &error), qPrintable(error));
        QCOMPARE(t.objectNames(QStringLiteral("IMAGEM")).size(), images);
        for (const QString &name : {QStringLiteral("DIAGNÓSTICO"), QStringLiteral("CIDO"), QStringLiteral("RESPONSÁVEL"),
                                    QStringLiteral("ASSINATURA")})
            QVERIFY2(t.findObject(name), qPrintable(name));
        bool flow = false;
        for (const ReportBand &b : t.bands())
            flow = flow || b.flow;
        // Only the layout without images prints the stage text as a flow.
        QCOMPARE(flow, images == 0);
    }
};

QTEST_GUILESS_MAIN(tst_ReportTemplate)
#include "tst_reporttemplate.moc"
