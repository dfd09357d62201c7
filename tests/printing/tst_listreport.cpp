/*
 * Tests the list report stack below the window. It covers ReportTemplate's parsing of detail
 * bands, ReportRenderer's layout of multi-column cells over pages, the report lookup and bar-code
 * rule in ListReport, ListReport filling its two tables from bound queries, and the shipped
 * protocol. Layout is checked on the rendered PDF itself: the ListReportTools helpers return each
 * word's page and position and any decoded bar code, using poppler and zbar tools, so the test
 * skips when those are missing. Positions are worked out in millimetres from the template and
 * compared in points.
 */
#include "app/MessageService.h"
#include "printing/ListReport.h"
#include "printing/ProtocolReport.h"
#include "printing/ReportRenderer.h"
#include "printing/barcode/clsCode128.h"
#include "printing/labels/LabelSeries.h"
#include "ExamDbFixture.h"
#include "ListReportTools.h"
#include "ProtocolFixture.h"

#include <QFile>
#include <QPdfWriter>
#include <QtTest>

namespace {

// A point is 1/72 inch and an inch is 25.4 mm, so 1 mm is about 2.835 points.
constexpr double PointsPerMm = 72.0 / 25.4;

// A4, 10 mm margins, a 20 mm header and a 10 mm footer: the body runs from
// 30 mm to 277 mm, room for four lines of 50 mm.
QByteArray listTemplate(int columns, double gap, double detailHeight = 50)
{
    // CLINICA appears both in the header and in each cell, so detailCells can tell the report's
    // value from the row's; VAZIA shows only when there are no rows, and FIM follows the list.
    return QStringLiteral("<report page=\"A4\" margins=\"10\">"
                          "<header height=\"20\"><text name=\"C\" field=\"CLINICA\" x=\"0\" y=\"2\" w=\"190\" h=\"8\"/></header>"
                          "<body>"
                          "<band name=\"VAZIA\" height=\"10\" visible-when=\"SEM_LINHAS\">"
                          "<text name=\"V\" x=\"0\" y=\"0\" w=\"100\" h=\"8\">Nenhum registro</text></band>"
                          "<detail name=\"ITENS\" height=\"%1\" columns=\"%2\" column-gap=\"%3\">"
                          "<text name=\"I\" field=\"ITEM\" x=\"0\" y=\"0\" w=\"30\" h=\"8\"/>"
                          "<text name=\"C2\" field=\"CLINICA\" x=\"0\" y=\"10\" w=\"30\" h=\"8\"/></detail>"
                          "<band name=\"FIM\" height=\"10\"><text name=\"F\" x=\"0\" y=\"0\" w=\"100\" h=\"8\">Fim</text></band>"
                          "</body>"
                          "<footer height=\"10\"><text name=\"P\" field=\"PAGINA\" prefix=\"pg\" x=\"0\" y=\"0\" w=\"30\" h=\"8\"/></footer>"
                          "</report>")
        .arg(detailHeight)
        .arg(columns)
        .arg(gap)
        .toUtf8();
}

QString rowText(int i)
{
    // One-based and padded to two digits: row 0 is R01 and row 16 is R17, so detailCells can read
    // the index back from the text.
    return QStringLiteral("R%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

bool renderPdf(const ReportTemplate &t, const ReportData &data, const QString &path, int *pages)
{
    // Renders at 300 dpi; the page count is taken from the renderer whether or not render
    // succeeds.
    QPdfWriter writer(path);
    writer.setResolution(300);
    ReportRenderer renderer(t, data);
    const bool ok = renderer.render(&writer);
    *pages = renderer.pageCount();
    return ok;
}

} // namespace

class tst_ListReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!havePdfTools())
            QSKIP("poppler-utils and zbar-tools are needed");
    }

    // Cells fill a line across, then the next line down; a line that does
    // not fit starts a page; the band after the list follows its last line.
    void detailCells_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        QTest::newRow("one column over three pages") << 1 << 9 << 3;
        QTest::newRow("three columns, second page half full") << 3 << 17 << 2;
        QTest::newRow("three columns, exactly one page") << 3 << 12 << 1;
        QTest::newRow("a last line of one cell") << 2 << 3 << 1;
    }
    void detailCells()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(int, pages);
        QString error;
        const ReportTemplate t = ReportTemplate::parse(listTemplate(columns, 5), QStringLiteral("lista.rpt"), &error);
        QVERIFY2(t.isValid(), qPrintable(error));
        ReportData data;
        data.texts.insert(QStringLiteral("CLINICA"), QStringLiteral("Clínica"));
        for (int i = 0; i < rows; ++i)
            data.rows.append({{QStringLiteral("ITEM"), rowText(i)}, {QStringLiteral("CLINICA"), QStringLiteral("linha")}});
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("lista.pdf"));
        int rendered = 0;
        QVERIFY(renderPdf(t, data, pdf, &rendered));
        QCOMPARE(rendered, pages);
        QCOMPARE(pdfPages(pdf), pages);

        const QList<PdfWord> words = pdfWords(pdf);
        // The width of one cell is the 190 mm body width less the gaps, shared out: three columns
        // give (190 - 10) / 3 = 60 mm.
        const double cell = (190 - 5.0 * (columns - 1)) / columns;
        const int linesPerPage = 4;
        QStringList items, headers;
        const int lastPage = (rows - 1) / (columns * linesPerPage);
        const double lastBottom = (30 + ((rows - 1) / columns % linesPerPage + 1) * 50) * PointsPerMm;
        for (const PdfWord &w : words) {
            if (w.text == u"Clínica")
                headers << QString::number(w.page);
            if (!w.text.startsWith(QLatin1Char('R')))
                continue;
            items << w.text;
            const int i = w.text.mid(1).toInt() - 1;
            const int line = (i / columns) % linesPerPage;
            QCOMPARE(w.page, i / (columns * linesPerPage));
            // Column 1 of three starts at 10 + 65 = 75 mm from the page edge, about 212.6 points,
            // and the word must lie within 2 points of it.
            QVERIFY2(qAbs(w.x - (10 + (i % columns) * (cell + 5)) * PointsPerMm) < 2, qPrintable(w.text));
            const double top = (30 + line * 50) * PointsPerMm;
            // The word's y must fall at the top of its line, from 1 point above to less than 4
            // points below.
            QVERIFY2(w.y >= top - 1 && w.y < top + 4, qPrintable(QStringLiteral("%1 at %2").arg(w.text).arg(w.y)));
        }
        QStringList expected;
        for (int i = 0; i < rows; ++i)
            expected << rowText(i);
        QCOMPARE(items, expected);
        // The header's field comes from the report's data on every page; in
        // the cells the row's own value of the same name wins.
        QStringList everyPage;
        for (int p = 0; p < pages; ++p)
            everyPage << QString::number(p);
        QCOMPARE(headers, everyPage);
        QCOMPARE(pdfTexts(words).count(QStringLiteral("linha")), rows);
        auto end = std::find_if(words.begin(), words.end(), [](const PdfWord &w) { return w.text == u"Fim"; });
        QVERIFY(end != words.end());
        // FIM is 10 mm high: if it still ends within the body's 277 mm it must sit right under the
        // last line, on the last page, and otherwise on the page after it.
        if (lastBottom + 10 * PointsPerMm <= 277 * PointsPerMm + 0.01) {
            QCOMPARE(end->page, lastPage);
            QVERIFY(qAbs(end->y - lastBottom) < 4);
        } else {
            QCOMPARE(end->page, lastPage + 1);
        }
        // With rows present, the empty band must not print.
        QVERIFY(!pdfTexts(words).contains(QStringLiteral("Nenhum")));
    }

    void refusedDetail_data()
    {
        QTest::addColumn<QByteArray>("detail");
        QTest::addColumn<QString>("error");
        // The body runs from 30 to 277 mm, 247 mm in all, so a height of 248 is refused, while the
        // 247 checked below fits.
        QTest::newRow("taller than the body") << QByteArray("<detail name=\"D\" height=\"248\"/>")
                                              << QStringLiteral("a faixa 'D' é mais alta que o corpo da página");
        QTest::newRow("no columns") << QByteArray("<detail name=\"D\" height=\"10\" columns=\"0\"/>")
                                    << QStringLiteral("número de colunas inválido '0' (de 1 a 20)");
        QTest::newRow("part of a column") << QByteArray("<detail name=\"D\" height=\"10\" columns=\"2.5\"/>")
                                          << QStringLiteral("número de colunas inválido '2.5' (de 1 a 20)");
        // Three columns with two 95 mm gaps use the whole 190 mm width and leave nothing for the
        // cells.
        QTest::newRow("gaps wider than the page") << QByteArray("<detail name=\"D\" height=\"10\" columns=\"3\" column-gap=\"95\"/>")
                                                  << QStringLiteral("as colunas da faixa 'D' não cabem na largura da página");
        QTest::newRow("no height") << QByteArray("<detail name=\"D\" height=\"0\"/>")
                                   << QStringLiteral("a faixa de detalhe 'D' precisa de altura");
    }
    void refusedDetail()
    {
        QFETCH(QByteArray, detail);
        QFETCH(QString, error);
        const QByteArray xml = "<report page=\"A4\" margins=\"10\"><header height=\"20\"/><body>" + detail
                               + "</body><footer height=\"10\"/></report>";
        QString why;
        const ReportTemplate t = ReportTemplate::parse(xml, QStringLiteral("lista.rpt"), &why);
        QVERIFY(!t.isValid());
        // The reason starts with the file name and a line before the specific text.
        QVERIFY2(why.startsWith(QStringLiteral("lista.rpt, linha ")) && why.endsWith(error), qPrintable(why));
        // The tallest band that fits is taken.
        const ReportTemplate fits = ReportTemplate::parse(listTemplate(1, 0, 247), QStringLiteral("lista.rpt"), &why);
        QVERIFY2(fits.isValid(), qPrintable(why));
    }

    // The exact name first, then one that differs in case only; a name
    // that could leave the folder is refused before any file is looked at.
    void reportLookup_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("message");
        QTest::newRow("exact") << QStringLiteral("Etiqueta.rpt") << QStringLiteral("Etiqueta.rpt") << QString();
        QTest::newRow("another case") << QStringLiteral("protocolo.rpt") << QStringLiteral("PROTOCOLO.RPT") << QString();
        QTest::newRow("exact before another case") << QStringLiteral("lista.rpt") << QStringLiteral("lista.rpt") << QString();
        QTest::newRow("the other one exactly") << QStringLiteral("LISTA.rpt") << QStringLiteral("LISTA.rpt") << QString();
        // The expected text holds %1, which the test fills with the folder, so the message must
        // give the full path.
        QTest::newRow("missing") << QStringLiteral("Procedimento.rpt") << QString()
                                 << QStringLiteral("Não foi localizado o arquivo '%1Procedimento.rpt'.");
        // A file named Etiqueta.rpt exists both in the parent folder and in sub, so these refusals
        // come from the name itself and not from a failed search.
        QTest::newRow("parent folder") << QStringLiteral("../Etiqueta.rpt") << QString()
                                       << QStringLiteral("O nome do relatório '../Etiqueta.rpt' não é válido.");
        QTest::newRow("subfolder") << QStringLiteral("sub/Etiqueta.rpt") << QString()
                                   << QStringLiteral("O nome do relatório 'sub/Etiqueta.rpt' não é válido.");
        QTest::newRow("backslash") << QStringLiteral("..\\Etiqueta.rpt") << QString()
                                   << QStringLiteral("O nome do relatório '..\\Etiqueta.rpt' não é válido.");
    }
    void reportLookup()
    {
        QFETCH(QString, name);
        QFETCH(QString, found);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/relatorios/");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("sub")));
        for (const QString &file : {QStringLiteral("Etiqueta.rpt"), QStringLiteral("PROTOCOLO.RPT"), QStringLiteral("lista.rpt"),
                                    QStringLiteral("LISTA.rpt"), QStringLiteral("sub/Etiqueta.rpt")}) {
            QFile f(folder + file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QFile outside(dir.path() + QStringLiteral("/Etiqueta.rpt"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        QString why;
        QCOMPARE(ListReport::reportPath(folder, name, &why), found.isEmpty() ? QString() : folder + found);
        QCOMPARE(why, message.contains(QLatin1String("%1")) ? message.arg(folder) : message);
    }

    void barCodeReport_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("barCode");
        // Only protocolo.rpt, in any case, takes a bar code; a longer name or a name without the
        // extension does not.
        QTest::newRow("lower case") << QStringLiteral("protocolo.rpt") << true;
        QTest::newRow("upper case") << QStringLiteral("PROTOCOLO.RPT") << true;
        QTest::newRow("mixed") << QStringLiteral("Protocolo.Rpt") << true;
        QTest::newRow("labels") << QStringLiteral("Etiqueta.rpt") << false;
        QTest::newRow("longer name") << QStringLiteral("protocolo2.rpt") << false;
        QTest::newRow("no extension") << QStringLiteral("protocolo") << false;
    }
    void barCodeReport()
    {
        QFETCH(QString, name);
        QFETCH(bool, barCode);
        QCOMPARE(ListReport::takesBarCode(name), barCode);
    }

    // Table 1 from a bound query: the user's labels in the order they were
    // added, a quote in a value printed as it is; no rows: the empty band.
    void labelsFromTheDatabase_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void labelsFromTheDatabase()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        // User 8's XX must be kept out by the bound user; 9A is added before 10A, and O'1A carries
        // a quote through binding into the page.
        for (const auto &[text, user] : QList<std::pair<QString, int>>{{QStringLiteral("9A"), 7},
                                                                      {QStringLiteral("XX"), 8},
                                                                      {QStringLiteral("10A"), 7},
                                                                      {QStringLiteral("O'1A"), 7}})
            QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Num_Etiqueta (Num_Etiqueta, ID_Usuário) VALUES (?, ?)"), {text, user}));
        QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Clinica (Nome_Clinica) VALUES (?)"), {QStringLiteral("Clínica Sul")}));
        const int clinic = ExamDb::lastId(db, QStringLiteral("Clinica"), QStringLiteral("ID_Clinica"));

        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        QFile rpt(folder + QStringLiteral("Lista.rpt"));
        QVERIFY(rpt.open(QIODevice::WriteOnly));
        // The template's fields are renamed to the columns the label query and the clinic query
        // return.
        rpt.write(QByteArray(listTemplate(2, 5)).replace("field=\"ITEM\"", "field=\"NUM_ETIQUETA\"")
                      .replace("field=\"CLINICA\"", "field=\"NOME_CLINICA\""));
        rpt.close();

        ScriptedMessageService messages;
        ListReport report(db, folder);
        // Loaded as lista.rpt while the file is Lista.rpt, which passes through the lookup that
        // accepts a difference in case only.
        QVERIFY(report.load(QStringLiteral("lista.rpt")));
        QVERIFY(report.setTable1({LabelSeries::reportQuery(), {7}}));
        QVERIFY(report.setTable2(ProtocolReport::clinicQuery(clinic)));
        QCOMPARE(report.rowCount(), 3);
        QCOMPARE(report.data().texts.value(QStringLiteral("NOME_CLINICA")), QStringLiteral("Clínica Sul"));
        const QString pdf = folder + QStringLiteral("lista.pdf");
        QString error;
        QVERIFY2(report.exportPdf(pdf, &error), qPrintable(error));
        // The words read line by line: the header, the two labels of the first line, the clinic of
        // both cells, the second line's single cell, then FIM and the footer's page field with its
        // pg prefix.
        QCOMPARE(pdfTexts(pdfWords(pdf)), (QStringList{"Clínica", "Sul", "9A", "10A", "Clínica", "Sul", "Clínica", "Sul", "O'1A",
                                                       "Clínica", "Sul", "Fim", "pg1"}));

        // User 9 has no labels, so only the empty band prints between the header and FIM.
        QVERIFY(report.setTable1({LabelSeries::reportQuery(), {9}}));
        QVERIFY2(report.exportPdf(pdf, &error), qPrintable(error));
        QCOMPARE(report.lastPageCount(), 1);
        QCOMPARE(pdfTexts(pdfWords(pdf)), (QStringList{"Clínica", "Sul", "Nenhum", "registro", "Fim", "pg1"}));

        // A query that fails makes setTable1 return false and raises exactly one message, naming
        // the report.
        QVERIFY(!report.setTable1({QStringLiteral("SELECT * FROM Num_Etiqueta WHERE Nada = ?"), {1}}));
        QCOMPARE(messages.texts().size(), 1);
        QVERIFY2(messages.lastText().startsWith(QStringLiteral("Ao obter os dados do relatório 'lista.rpt', ocorreu o seguinte erro:")),
                 qPrintable(messages.lastText()));
    }

    // The shipped protocol over its query: the names of the exam's codes
    // under upper-case names on both engines, an extra exam named by its
    // extra type, the total, and the exam number as a bar code a reader
    // takes back from the page.
    void protocol_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void protocol()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        ProtocolFixture fixture;
        QVERIFY(fixture.add(db));
        const int clinic = fixture.clinic;
        const QString exam = ProtocolFixture::Exam;

        ScriptedMessageService messages;
        // The shipped folder is used directly, so this checks the protocol file the application
        // ships.
        ListReport report(db, qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QStringLiteral("/resources/reports/"));
        QVERIFY(report.load(ProtocolReport::ReportName));
        QVERIFY(report.setTable1(ProtocolReport::examQuery(exam)));
        QVERIFY(report.setTable2(ProtocolReport::clinicQuery(clinic)));
        QVERIFY(report.setBarCode(exam));
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
        QCOMPARE(report.rowCount(), 1);
        const QHash<QString, QString> row = report.data().rows.first();
        QCOMPARE(row.value(QStringLiteral("NÚMERO_EXAME")), exam);
        QCOMPARE(row.value(QStringLiteral("EXAME_TIPO_TIPO_EXAME")), QStringLiteral("Biópsia renal"));
        QCOMPARE(row.value(QStringLiteral("PROCEDÊNCIA_NOME")), QStringLiteral("Hospital Central"));
        QCOMPARE(row.value(QStringLiteral("CATEGORIA_NOME")), QStringLiteral("Particular"));
        QCOMPARE(row.value(QStringLiteral("PACIENTESENHA_INTERNET")), QStringLiteral("K7P2Q9"));
        QCOMPARE(row.value(QStringLiteral("DATA_EXAME")), QStringLiteral("09/03/2026"));
        // TOTAL is compared as a number and not as text.
        QCOMPARE(row.value(QStringLiteral("TOTAL")).toDouble(), 75.0);
        QCOMPARE(report.data().texts.value(QStringLiteral("NOME_CLINICA")), QStringLiteral("Clínica Modelo"));

        // The picture prints at its own size: 96 pixels to the inch.
        const QImage picture = report.data().pictures.value(ListReport::BarCodeField).image;
        // The picture is built with the same arguments, so it must match pixel for pixel.
        QCOMPARE(picture, clsCode128().Code128_Image(exam, 2, 48));
        const ReportObject *code = const_cast<ReportTemplate &>(report.reportTemplate()).findObject(QStringLiteral("CODIGO_BARRAS"));
        QVERIFY(code);
        // The box takes the picture's size at 96 pixels to the inch: the height of 48 pixels gives
        // 48 / 96 × 25.4 = 12.7 mm.
        QCOMPARE(code->box.width(), picture.width() / 96.0 * 25.4);
        QCOMPARE(code->box.height(), 48 / 96.0 * 25.4);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("protocolo.pdf"));
        QString error;
        QVERIFY2(report.exportPdf(pdf, &error), qPrintable(error));
        const QStringList texts = pdfTexts(pdfWords(pdf));
        for (const QString &word : {exam, QStringLiteral("Biópsia"), QStringLiteral("Central"), QStringLiteral("K7P2Q9"),
                                    QStringLiteral("09/03/2026"), QStringLiteral("Modelo")})
            QVERIFY2(texts.contains(word), qPrintable(word + QStringLiteral(" in ") + texts.join(QLatin1Char(' '))));
        QVERIFY(!texts.contains(QStringLiteral("26000124AP")));
        // Decoded from the rendered page, the bar code must give the exam number back.
        QCOMPARE(pdfBarCodes(pdf), exam);
    }
};

QTEST_MAIN(tst_ListReport)
#include "tst_listreport.moc"
