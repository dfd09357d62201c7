/*
 * Renders small report templates through ReportRenderer into PDF files and reads them back with
 * poppler's pdftotext, pdfinfo and pdfimages. Every template is wrapped by parse() in the same
 * page frame: a header printing the exam number after "Exame " and a footer printing "Folha" with
 * the page number and "de" with the page total. render() writes each run to a new file in the
 * temporary folder and reports the renderer's page count, which the tests compare against what
 * poppler sees.
 */
#include "printing/ReportRenderer.h"
#include "PrintingTestTools.h"

#include <QImage>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

// Renders small templates to PDF and reads the result back with poppler.
class tst_ReportRenderer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Wraps a body fragment in a 15 mm margin report whose header and footer let each test check
    // the exam number, page number and page total on every page; an invalid template is still
    // returned after its error is logged.
    static ReportTemplate parse(const QByteArray &body)
    {
        QString error;
        ReportTemplate t = ReportTemplate::parse(
            "<report name=\"t\" margins=\"15\"><header height=\"15\"><text name=\"CAB\" field=\"NÚMERO_EXAME\" prefix=\"Exame \""
            " x=\"0\" y=\"0\" w=\"120\" h=\"8\"/></header><body>"
                + body
                + "</body><footer height=\"8\"><text field=\"PAGINA\" prefix=\"Folha \" x=\"0\" y=\"1\" w=\"60\" h=\"6\"/>"
                  "<text field=\"PAGINAS\" prefix=\"de \" x=\"60\" y=\"1\" w=\"60\" h=\"6\"/></footer></report>",
            QStringLiteral("t"), &error);
        if (!t.isValid())
            qWarning() << error;
        return t;
    }

    QString render(const ReportTemplate &t, const ReportData &data, int *pages)
    {
        // The counter gives every render its own file, r1.pdf, r2.pdf and so on, so no test reads
        // an earlier test's output.
        static int n = 0;
        const QString path = m_dir.filePath(QStringLiteral("r%1.pdf").arg(++n));
        QPdfWriter writer(path);
        writer.setResolution(300);
        ReportRenderer r(t, data);
        QString error;
        if (!r.render(&writer, &error))
            qWarning() << error;
        *pages = r.pageCount();
        return path;
    }

    // Page 0 extracts the whole document; a positive page limits pdftotext to that one page with
    // -f and -l.
    static QString text(const QString &pdf, int page = 0)
    {
        QStringList args;
        if (page > 0)
            args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
        args << QStringLiteral("-layout") << pdf << QStringLiteral("-");
        return runTool(QStringLiteral("pdftotext"), args);
    }

    static QStringList imageLines(const QString &pdf)
    {
        // Empty lines are dropped so that only image entries remain after the two heading lines
        // are cut.
        QStringList lines = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines = lines.mid(2);   // heading and rule
        // Soft masks belong to an image already listed.
        lines.removeIf([](const QString &l) { return l.contains(QStringLiteral(" smask ")); });
        return lines;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!haveTool(QStringLiteral("pdftotext")) || !haveTool(QStringLiteral("pdfimages")))
            QSKIP("pdftotext and pdfimages (poppler-utils) are needed");
        QVERIFY(m_dir.isValid());
    }

    void longStageTextFlowsOverPages()
    {
        QTextDocument stages;
        QTextCursor c(&stages);
        // 120 blocks of stage text are long enough to need more than one page.
        for (int i = 1; i <= 120; ++i) {
            if (i > 1)
                c.insertBlock();
            // Numbers are padded to three digits, e.g. "Parágrafo 007", so each marker has the
            // same width and order checks compare like with like.
            c.insertText(QStringLiteral("Parágrafo %1 do laudo descritivo.").arg(i, 3, 10, QLatin1Char('0')));
        }
        ReportData data;
        data.texts.insert(QStringLiteral("NÚMERO_EXAME"), QStringLiteral("24000123AP"));
        data.texts.insert(QStringLiteral("DIAGNÓSTICO"), QStringLiteral("Carcinoma in situ"));
        data.documents.insert(QStringLiteral("DESCRITIVO"), &stages);
        const ReportTemplate t = parse("<flow field=\"DESCRITIVO\"/><band name=\"D\" height=\"20\">"
                                       "<text x=\"0\" y=\"0\" w=\"100\" h=\"6\">Diagnóstico:</text>"
                                       "<text field=\"DIAGNÓSTICO\" x=\"0\" y=\"7\" w=\"150\" h=\"6\"/></band>");
        QVERIFY(t.isValid());
        int pages = 0;
        const QString pdf = render(t, data, &pages);
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        // pdfinfo's page count must equal the renderer's, proving pageCount() reports what was
        // really written.
        QVERIFY(runTool(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages))));

        // Every paragraph appears once, in order, and the page header and footer repeat on each page.
        const QString all = text(pdf);
        qsizetype at = -1;
        for (int i = 1; i <= 120; ++i) {
            // The trailing space keeps the search to a whole number, so each paragraph's marker is
            // found exactly once.
            const QString p = QStringLiteral("Parágrafo %1 ").arg(i, 3, 10, QLatin1Char('0'));
            const qsizetype next = all.indexOf(p);
            // Each marker must come after the previous one, so the flow keeps paragraph order
            // across page breaks.
            QVERIFY2(next > at, qPrintable(p));
            QCOMPARE(all.count(p), 1);
            at = next;
        }
        // The diagnosis band follows the flow, so its text must come after the last paragraph.
        QVERIFY(all.indexOf(QStringLiteral("Carcinoma in situ")) > at);
        for (int page = 1; page <= pages; ++page) {
            const QString one = text(pdf, page);
            QVERIFY(one.contains(QStringLiteral("Exame 24000123AP")));
            QVERIFY(one.contains(QStringLiteral("Folha %1").arg(page)));
            QVERIFY(one.contains(QStringLiteral("de %1").arg(pages)));
        }
        QVERIFY(text(pdf, 1).contains(QStringLiteral("Parágrafo 001")));
        QVERIFY(!text(pdf, 1).contains(QStringLiteral("Parágrafo 120")));
        QVERIFY(text(pdf, pages).contains(QStringLiteral("Parágrafo 120")));
        QVERIFY(text(pdf, pages).contains(QStringLiteral("Carcinoma in situ")));
    }

    void imagesInOrder()
    {
        ReportData data;
        // IMAGEM4 gets no picture, so only three images should reach the PDF.
        const QList<QSize> sizes = {{64, 48}, {40, 80}, {30, 30}};
        for (int i = 0; i < sizes.size(); ++i) {
            QImage img(sizes[i], QImage::Format_RGB32);
            img.fill(QColor::fromHsv(i * 100, 200, 200));
            data.pictures.insert(QStringLiteral("IMAGEM%1").arg(i + 1), {img, {}});
        }
        // A crop keeps only its part of the picture; fitting keeps the proportions.
        data.pictures[QStringLiteral("IMAGEM3")].crop = QRectF(0, 0, 20, 10);
        const ReportTemplate t = parse("<band height=\"60\">"
                                       "<image name=\"IMAGEM1\" field=\"IMAGEM1\" x=\"0\" y=\"0\" w=\"50\" h=\"40\"/>"
                                       "<image name=\"IMAGEM2\" field=\"IMAGEM2\" x=\"60\" y=\"0\" w=\"50\" h=\"40\" crop=\"1\"/>"
                                       "<image name=\"IMAGEM3\" field=\"IMAGEM3\" x=\"120\" y=\"0\" w=\"50\" h=\"40\"/>"
                                       "<image name=\"IMAGEM4\" field=\"IMAGEM4\" x=\"0\" y=\"45\" w=\"50\" h=\"10\" border=\"1\"/>"
                                       "</band>");
        int pages = 0;
        const QString pdf = render(t, data, &pages);
        QCOMPARE(pages, 1);
        const QStringList lines = imageLines(pdf);
        QCOMPARE(lines.size(), 3);
        // Expected pixel sizes: IMAGEM1 unchanged; IMAGEM2, 40 by 80 with crop="1", is cut to the
        // 50:40 box proportion, so 40 wide gives 40 * 40 / 50 = 32 high; IMAGEM3 keeps only its 20
        // by 10 crop.
        const QStringList expected = {QStringLiteral("64    48"), QStringLiteral("40    32"), QStringLiteral("20    10")};
        for (int i = 0; i < 3; ++i) {
            const QStringList cols = lines[i].simplified().split(QLatin1Char(' '));
            // Columns 3 and 4 of a pdfimages line are the embedded width and height.
            QCOMPARE(cols.value(3) + QStringLiteral("    ") + cols.value(4), expected[i]);
        }
    }

    // Rows vary the diagnosis text and the flag that shows its band; the caption and value should
    // print only for a real diagnosis with the flag set.
    void emptyObjectsAreSuppressed_data()
    {
        QTest::addColumn<QString>("diagnosis");
        QTest::addColumn<bool>("printDiagnosis");
        QTest::addColumn<bool>("captionShown");
        QTest::newRow("with diagnosis") << QStringLiteral("Benigno") << true << true;
        QTest::newRow("empty diagnosis") << QString() << true << false;
        // Whitespace alone counts as empty, like no diagnosis at all.
        QTest::newRow("blank diagnosis") << QStringLiteral("   ") << true << false;
        QTest::newRow("diagnosis not printed") << QStringLiteral("Benigno") << false << false;
    }

    void emptyObjectsAreSuppressed()
    {
        QFETCH(QString, diagnosis);
        QFETCH(bool, printDiagnosis);
        QFETCH(bool, captionShown);
        ReportData data;
        data.texts.insert(QStringLiteral("DIAGNÓSTICO"), diagnosis);
        data.flags.insert(QStringLiteral("IMPRIMIR_DIAGNÓSTICO"), printDiagnosis);
        // An empty code makes the whole coding band count as empty, so its fixed caption is left
        // out too.
        data.texts.insert(QStringLiteral("CIDO"), QString());
        const ReportTemplate t = parse("<band height=\"20\" visible-when=\"IMPRIMIR_DIAGNÓSTICO\">"
                                       "<text x=\"0\" y=\"0\" w=\"100\" h=\"6\">Diagnóstico:</text>"
                                       "<text field=\"DIAGNÓSTICO\" x=\"0\" y=\"7\" w=\"150\" h=\"6\"/></band>"
                                       "<band height=\"20\"><text field=\"CIDO\" prefix=\"Código \" x=\"0\" y=\"0\" w=\"100\" h=\"6\"/>"
                                       "<text x=\"0\" y=\"8\" w=\"100\" h=\"6\">Rótulo da codificação</text></band>"
                                       "<band height=\"10\"><text x=\"0\" y=\"0\" w=\"100\" h=\"6\">Fim do laudo</text></band>");
        int pages = 0;
        const QString out = text(render(t, data, &pages));
        QCOMPARE(out.contains(QStringLiteral("Diagnóstico:")), captionShown);
        QCOMPARE(out.contains(QStringLiteral("Benigno")), captionShown);
        // The coding band has no value, so neither its prefix nor its caption print.
        QVERIFY(!out.contains(QStringLiteral("Código")));
        QVERIFY(!out.contains(QStringLiteral("Rótulo da codificação")));
        QVERIFY(!out.contains(QStringLiteral("Exame ")));   // the header's exam number is empty too
        // A band of fixed text alone still prints, so the rows show that suppression depends on
        // empty fields.
        QVERIFY(out.contains(QStringLiteral("Fim do laudo")));
    }

    void pageBreakAndBandsThatDoNotFit()
    {
        ReportData data;
        data.flags.insert(QStringLiteral("QUEBRA"), true);
        // Two 150-high bands do not fit in one page's body, so the second starts page 2; the
        // 10-high third would fit after it, but its page-break flag is set, so it starts page 3.
        const ReportTemplate t = parse("<band height=\"150\"><text x=\"0\" y=\"0\" w=\"100\" h=\"6\">Primeira faixa</text></band>"
                                       "<band height=\"150\"><text x=\"0\" y=\"0\" w=\"100\" h=\"6\">Segunda faixa</text></band>"
                                       "<band height=\"10\" page-break-when=\"QUEBRA\"><text x=\"0\" y=\"0\" w=\"100\" h=\"6\">Terceira faixa</text></band>");
        int pages = 0;
        const QString pdf = render(t, data, &pages);
        QCOMPARE(pages, 3);
        QVERIFY(text(pdf, 1).contains(QStringLiteral("Primeira faixa")));
        QVERIFY(text(pdf, 2).contains(QStringLiteral("Segunda faixa")));
        QVERIFY(text(pdf, 3).contains(QStringLiteral("Terceira faixa")));
    }

    void invalidTemplateIsRefused()
    {
        QPdfWriter writer(m_dir.filePath(QStringLiteral("invalid.pdf")));
        // A default-constructed template is not valid, and render must refuse it with an error
        // message rather than write pages.
        ReportTemplate t;
        ReportData data;
        ReportRenderer r(t, data);
        QString error;
        QVERIFY(!r.render(&writer, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_MAIN(tst_ReportRenderer)
#include "tst_reportrenderer.moc"
