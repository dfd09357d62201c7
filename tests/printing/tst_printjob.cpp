/*
 * Tests the report printing job in two parts. The first part covers its pure helpers, such as
 * picking a printer, abbreviating a patient name, building the coding text, PDF file names and
 * page-definition paths, and reading a crop out of an image tag. The second part runs whole jobs
 * that load a page template from the shipped report resources and export a PDF, which is then
 * checked with the poppler tools pdftotext and pdfimages when they are installed. Every job test
 * keeps the same order: set the layout and content on a PrintJob, call loadTemplate, then
 * exportPdf or the preview. All tests write into one temporary folder, and a process file-size
 * limit makes a PDF write fail as on a full disk.
 */
#include "app/SettingsStore.h"
#include "components/text/RtfDocuments.h"
#include "printing/PrintJob.h"
#include "printing/PrintPreview.h"
#include "PrintingTestTools.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>

namespace {

// Regular files this process writes stop growing at a size, as on a full
// disk, while the object lives.
class FileSizeLimit
{
public:
    // Keeps the current limits so the destructor can put them back, then lowers only the soft
    // limit and leaves the hard one as it was.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The saved limits are also the starting point for the new ones, so the hard limit carried
        // into setrlimit is the process's own.
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        // Without this, a write past the limit raises SIGXFSZ, whose default action ends the
        // process. With the signal ignored, the write call returns an error that the code under
        // test can report.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);   // a failed write instead of the end of the process
        // Records whether the limit took effect, so the test can fail plainly instead of passing
        // with no limit in force.
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Restores both the limits and the previous signal handler, even when setrlimit failed; the
    // saved values are the ones read in the constructor.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_saved{};
    // The SIGXFSZ handler that was in place before the constructor, so the destructor can
    // reinstall it.
    void (*m_handler)(int) = nullptr;
    bool m_set = false;
};

} // namespace

// Qt Test class: each private slot is one test, and a slot with a _data twin runs once per row of
// that table.
class tst_PrintJob : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Folder of the shipped report templates, ending in a slash; it is passed as both folders to
    // loadTemplate and used to build the expected missing-file error.
    QString m_reports;

    // Writes a picture of one solid colour and the given pixel size into the temporary folder in
    // JPEG format, whatever the file name's extension, and returns its path. The tests tell images
    // apart by their pixel widths, so each call uses a different size.
    QString picture(const QString &name, QSize size, QColor color)
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(color);
        const QString path = m_dir.filePath(name);
        img.save(path, "JPG");
        return path;
    }

    // Runs pdftotext with -layout and "-" as the output name, so the text goes to standard output
    // and comes back as a string. -layout keeps the words in their page positions, which is why
    // tests check order and use \s+ between words rather than exact spacing.
    static QString pdfText(const QString &pdf)
    {
        return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    }

    // Counts the images that pdfimages -list reports. The two header lines of the listing are
    // dropped, and so are smask rows, which are transparency masks pdfimages lists as separate
    // entries beside their image.
    static int imageCount(const QString &pdf)
    {
        QStringList lines = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        lines.removeIf([](const QString &l) { return l.contains(QStringLiteral(" smask ")); });
        return int(lines.size());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every test writes into m_dir, so a folder that could not be created stops the run here.
        QVERIFY(m_dir.isValid());
        // Templates come from the source folder named by the environment variable, not from the
        // build folder.
        m_reports = qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QStringLiteral("/resources/reports/");
    }

    // Rows give the configured name, the installed printers, the system default and the expected
    // choice. The rules the rows cover are: an installed name wins; <NENHUMA> in any letter case,
    // an empty name or a name no longer installed falls back to the default; with no default, the
    // first installed printer is taken; with nothing installed, the result is empty.
    void choosePrinter_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("defaultPrinter");
        QTest::addColumn<QString>("chosen");
        const QStringList two = {QStringLiteral("Laser_Recepcao"), QStringLiteral("Jato_Laudos")};
        QTest::newRow("named printer") << QStringLiteral("Jato_Laudos") << two << QStringLiteral("Laser_Recepcao") << QStringLiteral("Jato_Laudos");
        QTest::newRow("<NENHUMA> is the default") << QStringLiteral("<NENHUMA>") << two << QStringLiteral("Jato_Laudos") << QStringLiteral("Jato_Laudos");
        QTest::newRow("<nenhuma> in any case") << QStringLiteral("<Nenhuma>") << two << QStringLiteral("Laser_Recepcao") << QStringLiteral("Laser_Recepcao");
        QTest::newRow("empty is the default") << QString() << two << QStringLiteral("Jato_Laudos") << QStringLiteral("Jato_Laudos");
        QTest::newRow("removed printer falls back to the default") << QStringLiteral("Antiga") << two << QStringLiteral("Jato_Laudos") << QStringLiteral("Jato_Laudos");
        QTest::newRow("no default: the first installed") << QStringLiteral("<NENHUMA>") << two << QString() << QStringLiteral("Laser_Recepcao");
        QTest::newRow("no printer at all") << QStringLiteral("Jato_Laudos") << QStringList() << QString() << QString();
    }

    void choosePrinter()
    {
        QFETCH(QString, configured);
        QFETCH(QStringList, installed);
        QFETCH(QString, defaultPrinter);
        QFETCH(QString, chosen);
        QCOMPARE(PrintJob::choosePrinter(configured, installed, defaultPrinter), chosen);
    }

    // Runs against the real printers of the machine, so it passes the last installed name, or a
    // fixed name when none is installed, and checks the empty-machine error or the chosen printer.
    // Setting a job's printer must not change the system default.
    void printerIsChosenPerJob()
    {
        // Whatever this machine has installed, the job's printer follows the rule and the default stays.
        const QString before = QPrinterInfo::defaultPrinterName();
        const QStringList installed = QPrinterInfo::availablePrinterNames();
        PrintJob job;
        QPrinter printer;
        QString error;
        // value() with size() - 1 returns the fallback name when the list is empty, because -1 is
        // out of range.
        const bool ok = job.configurePrinter(&printer, installed.value(installed.size() - 1, QStringLiteral("Jato_Laudos")), &error);
        if (installed.isEmpty()) {
            QVERIFY(!ok);
            QCOMPARE(error, QStringLiteral("Não há impressora instalada neste computador."));
        } else {
            QVERIFY(ok);
            QCOMPARE(printer.printerName(), installed.last());
        }
        QCOMPARE(QPrinterInfo::defaultPrinterName(), before);
    }

    // Initials are upper case and each is followed by ". ", including the last one. Particles such
    // as DA, DAS, DE and DOS and one-letter words are left out, and a double space does not
    // produce an empty initial.
    void abbreviatedName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("abbreviated");
        QTest::newRow("particles left out") << QStringLiteral("MARIA DAS DORES DA SILVA") << QStringLiteral("M. D. S. ");
        QTest::newRow("lower case") << QStringLiteral("joão de souza") << QStringLiteral("J. S. ");
        QTest::newRow("single letters left out") << QStringLiteral("ANA E  JOSE DOS SANTOS") << QStringLiteral("A. J. S. ");
        QTest::newRow("empty") << QString() << QString();
    }

    void abbreviatedName()
    {
        QFETCH(QString, name);
        QFETCH(QString, abbreviated);
        QCOMPARE(PrintJob::abbreviatedName(name), abbreviated);
    }

    // When a morphology code is given, it is written as M= followed by two spaces, even with no
    // topography after it. The topography part has no trailing space, and with neither code the
    // text is empty.
    void codingText_data()
    {
        QTest::addColumn<QString>("morphology");
        QTest::addColumn<QString>("topography");
        QTest::addColumn<QString>("text");
        QTest::newRow("both") << QStringLiteral("8140/3") << QStringLiteral("C18.0") << QStringLiteral("M=8140/3  T=C18.0");
        QTest::newRow("morphology only") << QStringLiteral("8140/3") << QString() << QStringLiteral("M=8140/3  ");
        QTest::newRow("topography only") << QString() << QStringLiteral("C18.0") << QStringLiteral("T=C18.0");
        QTest::newRow("none") << QString() << QString() << QString();
    }

    void codingText()
    {
        QFETCH(QString, morphology);
        QFETCH(QString, topography);
        QFETCH(QString, text);
        QCOMPARE(PrintJob::codingText(morphology, topography), text);
    }

    // Braces in the name must come through as literal text, so responsibleBlockRtf escapes them in
    // the RTF it builds. setResponsibleBlock returns false for text that is not RTF.
    void responsibleBlock()
    {
        PrintJob job;
        QVERIFY(job.setResponsibleBlock(PrintJob::responsibleBlockRtf(QStringLiteral("Dra. Conceição {Araújo}"), QStringLiteral("CRM 12345"))));
        QCOMPARE(job.responsibleBlock()->toPlainText().trimmed(), QStringLiteral("Dra. Conceição {Araújo}    CRM 12345"));
        QVERIFY(!job.setResponsibleBlock(QStringLiteral("texto comum")));
    }

    // The diagnosis and the image comments are stored as RTF; the report gets
    // their text only, and a text that is not RTF as it stands.
    void storedTextsReachTheReportAsText_data()
    {
        // The first image's comment is read under the key COMENTÁRIO1, and the diagnosis under
        // DIAGNÓSTICO.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("printed");
        // The stock empty RTF documents hold no visible text, so both must print as an empty
        // string.
        QTest::newRow("empty report") << RtfDocuments::emptyReport() << QString();
        QTest::newRow("empty comment") << RtfDocuments::emptyImageComment() << QString();
        QTest::newRow("formatted") << QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b Carcinoma\\b0  in situ\\par }")
                                   << QStringLiteral("Carcinoma in situ");
        // Braces in a plain text are kept as they are, not read as RTF groups.
        QTest::newRow("plain") << QStringLiteral("Nevo {juncional}") << QStringLiteral("Nevo {juncional}");
    }

    void storedTextsReachTheReportAsText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, printed);
        PrintJob job;
        job.setDiagnosis(stored);
        job.addImage({stored, QString(), QRectF()});
        // reportData fills this pointer with the descriptive text document; it stays alive
        // alongside the returned data.
        std::unique_ptr<QTextDocument> descriptive;
        const ReportData data = job.reportData(&descriptive);
        QCOMPARE(data.texts.value(QStringLiteral("DIAGNÓSTICO")), printed);
        QCOMPARE(data.texts.value(QStringLiteral("COMENTÁRIO1")), printed);
    }

    void fileNames()
    {
        // The sequence number is padded to two digits, so 1 gives _01 and 12 gives _12.
        QCOMPARE(PrintJob::pdfFileName(QStringLiteral("/pdf/"), QStringLiteral("24000123AP"), 1), QStringLiteral("/pdf/24000123AP_01.pdf"));
        QCOMPARE(PrintJob::pdfFileName(QStringLiteral("/pdf/"), QStringLiteral("24000123AP"), 12), QStringLiteral("/pdf/24000123AP_12.pdf"));
        PrintJob job;
        // The offset is given with a decimal comma, and the result is expected in twips as a
        // string: "2,5" gives "1418", and an empty value gives "0".
        job.setSignatureLeft(QStringLiteral("2,5"));
        QCOMPARE(job.signatureLeftTwips(), QStringLiteral("1418"));
        job.setSignatureLeft(QString());
        QCOMPARE(job.signatureLeftTwips(), QStringLiteral("0"));
    }

    // Creates empty 7.lau, 11.lau and 20.lau files and checks which page definition is chosen.
    // Layout 11 with 20 gives 20.lau because that file exists, while 11 with 21 falls back to
    // 11.lau because 21.lau does not.
    void pageDefinitionChoice()
    {
        const QString folder = m_dir.filePath(QStringLiteral("lau/"));
        QDir().mkpath(folder);
        for (const QString &n : {QStringLiteral("7"), QStringLiteral("11"), QStringLiteral("20")})
            QFile(folder + n + QStringLiteral(".lau")).open(QIODevice::WriteOnly);
        QCOMPARE(PrintJob::pageDefinitionPath(folder, 7, 0), folder + QStringLiteral("7.lau"));
        QCOMPARE(PrintJob::pageDefinitionPath(folder, 11, 20), folder + QStringLiteral("20.lau"));
        QCOMPARE(PrintJob::pageDefinitionPath(folder, 11, 21), folder + QStringLiteral("11.lau"));
        // Once 326.lau exists, layout 7 with 0 resolves to it. Layout 8 still gets the path 8.lau
        // even though no such file exists.
        QFile(folder + QStringLiteral("326.lau")).open(QIODevice::WriteOnly);
        QCOMPARE(PrintJob::pageDefinitionPath(folder, 7, 0), folder + QStringLiteral("326.lau"));
        QCOMPARE(PrintJob::pageDefinitionPath(folder, 8, 0), folder + QStringLiteral("8.lau"));
    }

    void missingTemplateFile()
    {
        PrintJob job;
        // No 9.lau exists among the shipped templates, so loadTemplate must fail.
        job.setPageLayout(QString(), 9);   // no layout 9 is shipped
        QString error;
        QVERIFY(!job.loadTemplate(m_reports, m_reports, &error));
        // The error names the full path that was looked for. It then lists, as "- " lines, the
        // three tasks that cannot run without the file.
        QVERIFY2(error.startsWith(QStringLiteral("Não foi localizado o arquivo '") + m_reports + QStringLiteral("9.lau'")), qPrintable(error));
        for (const QString &task : {QStringLiteral("- gerar pdf"), QStringLiteral("- imprimir"), QStringLiteral("- previsualização da impressão")})
            QVERIFY(error.contains(task));
    }

    // Builds a descriptive report with an abbreviated patient name, three stage texts (one empty),
    // a diagnosis, a coding text and a responsible block, exports it and reads the PDF back as
    // text. It then exports again with the clinic options switched off.
    void descriptivePdf()
    {
        if (!haveTool(QStringLiteral("pdftotext")))
            QSKIP("pdftotext (poppler-utils) is needed");
        PrintJob job;
        // DescriptiveLayout is the page layout for text reports; the image tests below pass
        // image-count layouts instead.
        job.setPageLayout(QString(), PrintJob::DescriptiveLayout);
        job.setExamNumber(QStringLiteral("24000123AP"));
        job.setHeaderField(QStringLiteral("PACIENTE"), QStringLiteral("MARIA DAS DORES DA SILVA"));
        // With abbreviation on, only the initials of the patient field may reach the PDF, never
        // the full name.
        job.setAbbreviatePatient(true);
        job.setDiagnosis(QStringLiteral("Adenocarcinoma moderadamente diferenciado."));
        job.setCodingText(PrintJob::codingText(QStringLiteral("8140/3"), QStringLiteral("C18.0")));
        QVERIFY(job.setResponsibleBlock(PrintJob::responsibleBlockRtf(QStringLiteral("Dr. Paulo Lima"), QStringLiteral("CRM 4321"))));
        QVERIFY(job.addStageText(QStringLiteral("Macroscopia"),
                                 QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Fragmento de \\b tecido\\b0  pardo.\\par}")));
        QVERIFY(job.addStageText(QStringLiteral("Vazia"), RtfDocuments::emptyReport()));
        QVERIFY(job.addStageText(QStringLiteral("Microscopia"),
                                 QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Gl\\'e2ndulas atípicas.\\par}")));
        QString error;
        QVERIFY2(job.loadTemplate(m_reports, m_reports, &error), qPrintable(error));
        const QString pdf = m_dir.filePath(QStringLiteral("descritivo.pdf"));
        QVERIFY2(job.exportPdf(pdf, &error), qPrintable(error));
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("M. D. S.")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("MARIA")));
        QVERIFY(text.contains(QStringLiteral("24000123AP")));
        const qsizetype macro = text.indexOf(QStringLiteral("Macroscopia"));
        const qsizetype micro = text.indexOf(QStringLiteral("Microscopia"));
        // Stages print in the order they were added, and each stage's text follows its title.
        QVERIFY(macro >= 0 && micro > macro);
        QVERIFY(text.indexOf(QStringLiteral("tecido pardo")) > macro);
        QVERIFY(text.indexOf(QStringLiteral("Glândulas atípicas")) > micro);
        QVERIFY(!text.contains(QStringLiteral("Vazia")));   // a stage without text is not printed
        // The diagnosis comes after the last stage text.
        QVERIFY(text.indexOf(QStringLiteral("Adenocarcinoma")) > micro);
        // pdftotext spaces words by their positions, so only the order is checked here.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("M=8140/3\\s+T=C18\\.0"))), qPrintable(text));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Dr\\. Paulo Lima\\s+CRM 4321"))));
        // The page number line is printed unless the options turn it off.
        QVERIFY(text.contains(QStringLiteral("Página 1")));

        // The clinic's options take the diagnosis and the responsible block away.
        ReportOptions options;
        options.printDiagnosis = false;
        options.printResponsible = false;
        options.printPageNumber = false;
        options.printStageTitles = false;
        job.setOptions(options);
        // The same job is exported to the same path again; only the options differ.
        QVERIFY(job.exportPdf(pdf, &error));
        const QString without = pdfText(pdf);
        QVERIFY(!without.contains(QStringLiteral("Adenocarcinoma")));
        QVERIFY(!without.contains(QStringLiteral("Paulo Lima")));
        QVERIFY(!without.contains(QStringLiteral("Página")));
        QVERIFY(!without.contains(QStringLiteral("Macroscopia")));
        // Turning off stage titles keeps the stage texts themselves.
        QVERIFY(without.contains(QStringLiteral("tecido pardo")));
    }

    // The stage-title format of the exam: the title opens the stage's first
    // line of text in bold, stands on a line of its own, or is left out; the
    // clinic's option not to print titles leaves every title out.
    void stageTitles_data()
    {
        // Kinds 0, 1 and 2 are title on the text line, title on its own line and no title. Kind 7
        // is not one of them and is expected to act as kind 0.
        QTest::addColumn<int>("storedKind");
        QTest::addColumn<bool>("clinicPrintsTitles");
        QTest::addColumn<QString>("expected");
        // A title that already ends in a colon, as "Conclusão:" does, gets no second colon on the
        // text line, while "Macroscopia" gets ": ".
        const QString onLine = QStringLiteral("Macroscopia: Fragmento de tecido pardo.\nConclusão: Glândulas atípicas.");
        const QString ownLine = QStringLiteral("Macroscopia\nFragmento de tecido pardo.\nConclusão:\nGlândulas atípicas.");
        const QString none = QStringLiteral("Fragmento de tecido pardo.\nGlândulas atípicas.");
        QTest::newRow("on the text line") << 0 << true << onLine;
        QTest::newRow("on a line of its own") << 1 << true << ownLine;
        QTest::newRow("no title") << 2 << true << none;
        QTest::newRow("a kind the tab does not offer") << 7 << true << onLine;
        // The clinic option wins over the stored kind: kind 1 with titles off prints no title at
        // all.
        QTest::newRow("clinic prints no titles") << 1 << false << none;
    }
    void stageTitles()
    {
        QFETCH(int, storedKind);
        QFETCH(bool, clinicPrintsTitles);
        QFETCH(QString, expected);
        PrintJob job;
        ReportOptions options;
        options.printStageTitles = clinicPrintsTitles;
        job.setOptions(options);
        job.setStageTitles(PrintJob::stageTitlesOf(storedKind));
        QVERIFY(job.addStageText(QStringLiteral("Macroscopia"),
                                 QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Fragmento de tecido pardo.}")));
        QVERIFY(job.addStageText(QStringLiteral("Vazia"), RtfDocuments::emptyReport()));
        // A stage whose text begins with a blank line: the title goes to its first words.
        QVERIFY(job.addStageText(QStringLiteral("Conclusão:"),
                                 QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\\par \\i Gl\\'e2ndulas at\\'edpicas.\\i0}")));
        // descriptiveText builds the stage text document without loading a template or writing a
        // PDF.
        const std::unique_ptr<QTextDocument> text = job.descriptiveText();
        QString plain = text->toPlainText();
        // Drops leading newlines and every newline that follows another, so blank lines between or
        // inside stages do not take part in the comparison; the second stage's opening \par is one
        // such blank line.
        plain.remove(QRegularExpression(QStringLiteral("^\\n+|(?<=\\n)\\n+")));   // blank lines are the stages' own
        QCOMPARE(plain, expected);
        // The format check below only applies when titles are printed on the text line.
        if (job.stageTitles() != PrintJob::StageTitles::OnTextLine || !clinicPrintsTitles)
            return;
        // Only the title is bold; the words after it keep their own format.
        for (const QString &words : {QStringLiteral("Fragmento"), QStringLiteral("Glândulas")}) {
            const QTextCursor at = text->find(words);
            QVERIFY(!at.isNull());
            // A cursor at the start of the found word's block, extended by one character, reads
            // the format of the title's first letter.
            QTextCursor title(at.block());
            title.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            QCOMPARE(title.charFormat().fontWeight(), int(QFont::Bold));
            QCOMPARE(at.charFormat().fontWeight(), int(QFont::Normal));
        }
        // The italic of the second stage's RTF must survive after a title is put in front of it.
        QVERIFY(text->find(QStringLiteral("Glândulas")).charFormat().fontItalic());
    }

    // A tag holds comma-separated fields, the fifth being the crop as left|top|width|height. Only
    // four non-negative numbers with a non-zero width give a rectangle; a zero width, fewer parts,
    // a non-number, a negative value, a tag too short to have the field, or no tag all give an
    // empty QRectF.
    void cropFromTag_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QRectF>("crop");
        const QString head = QStringLiteral("/img/24000123AP001.jpg,12,False,False,");
        QTest::newRow("crop") << head + QStringLiteral("40|30|200|100,") << QRectF(40, 30, 200, 100);
        QTest::newRow("no crop") << head + QStringLiteral("0|0|0|0,") << QRectF();
        QTest::newRow("no width") << head + QStringLiteral("40|30|0|100,") << QRectF();
        QTest::newRow("three parts") << head + QStringLiteral("40|30|200,") << QRectF();
        QTest::newRow("not a number") << head + QStringLiteral("40|x|200|100,") << QRectF();
        QTest::newRow("negative") << head + QStringLiteral("-40|30|200|100,") << QRectF();
        QTest::newRow("tag without a crop field") << QStringLiteral("/img/24000123AP001.jpg,12") << QRectF();
        QTest::newRow("no tag") << QString() << QRectF();
    }
    void cropFromTag()
    {
        QFETCH(QString, tag);
        QFETCH(QRectF, crop);
        QCOMPARE(PrintJob::cropFromTag(tag), crop);
    }

    // Only the cropped part of a picture goes into the PDF; a crop that
    // misses the picture prints it whole.
    void croppedPictures_data()
    {
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<QSize>("printed");
        // The picture is 400 by 300 pixels. A crop inside it prints at the crop's own size, 120 by
        // 90.
        QTest::newRow("inside") << QRectF(100, 50, 120, 90) << QSize(120, 90);
        // The crop is clipped to the picture: 400 - 300 = 100 wide and 300 - 200 = 100 high
        // remain.
        QTest::newRow("past the edge") << QRectF(300, 200, 200, 200) << QSize(100, 100);
        // A crop that does not overlap the picture at all, like no crop, prints the whole 400 by
        // 300 picture.
        QTest::newRow("outside the picture") << QRectF(500, 500, 50, 50) << QSize(400, 300);
        QTest::newRow("none") << QRectF() << QSize(400, 300);
    }
    void croppedPictures()
    {
        QFETCH(QRectF, crop);
        QFETCH(QSize, printed);
        if (!haveTool(QStringLiteral("pdfimages")))
            QSKIP("pdfimages (poppler-utils) is needed");
        PrintJob job;
        job.setPageLayout(QString(), 1);
        job.addImage({QStringLiteral("Recorte"), picture(QStringLiteral("recorte.jpg"), QSize(400, 300), Qt::darkCyan), crop});
        QString error;
        QVERIFY2(job.loadTemplate(m_reports, m_reports, &error), qPrintable(error));
        const QString pdf = m_dir.filePath(QStringLiteral("recorte.pdf"));
        QVERIFY2(job.exportPdf(pdf, &error), qPrintable(error));
        // After the two header lines, each listing row has the image type in column 2 and the
        // pixel width and height in columns 3 and 4; one row means only one image was embedded.
        const QStringList lines = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QCOMPARE(lines.size(), 1);
        const QStringList cols = lines.first().simplified().split(QLatin1Char(' '));
        QCOMPARE(QSize(cols.value(3).toInt(), cols.value(4).toInt()), printed);
    }

    // A PDF whose writing fails leaves the previous one whole and no
    // temporary file beside it.
    void failedWriteKeepsThePreviousPdf()
    {
        // Uses its own folder so the final listing shows every file the failed export left behind.
        const QString folder = m_dir.filePath(QStringLiteral("falha"));
        QVERIFY(QDir().mkpath(folder));
        // Fills the picture with colours that vary from pixel to pixel, so the embedded image, and
        // with it the first PDF, has a size that half of it can cut short.
        QImage noise(900, 700, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x * 31 + y * 17) % 253, (x * y) % 241));
        QVERIFY(noise.save(folder + QStringLiteral("/ruido.png")));
        PrintJob job;
        job.setPageLayout(QString(), 1);
        job.setExamNumber(QStringLiteral("24000125AP"));
        job.addImage({QStringLiteral("Ruído"), folder + QStringLiteral("/ruido.png"), {}});
        QString error;
        QVERIFY2(job.loadTemplate(m_reports, m_reports, &error), qPrintable(error));
        const QString pdf = folder + QStringLiteral("/24000125AP_01.pdf");
        QVERIFY2(job.exportPdf(pdf, &error), qPrintable(error));
        QFile previous(pdf);
        QVERIFY(previous.open(QIODevice::ReadOnly));
        const QByteArray before = previous.readAll();
        previous.close();

        // Changes the job so the second export differs from the first, so an unchanged file shows
        // the old PDF was kept, not rewritten.
        job.setDiagnosis(QStringLiteral("Revisado."));
        {
            // The limit is half the previous PDF's size, so the new PDF cannot be written whole.
            // The block ends before the checks, so the limit no longer applies to anything the
            // process writes afterwards.
            FileSizeLimit limit(rlim_t(before.size() / 2));
            QVERIFY(limit.isSet());
            QVERIFY(!job.exportPdf(pdf, &error));
        }
        // The error names the target path and says the file was not written in full.
        QCOMPARE(error, QStringLiteral("Não foi possível gravar '") + pdf + QStringLiteral("': o arquivo não foi gravado por inteiro."));
        QVERIFY(previous.open(QIODevice::ReadOnly));
        QCOMPARE(previous.readAll(), before);
        // Only the old PDF and the source picture remain: no temporary or partial file is left in
        // the folder.
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{QStringLiteral("24000125AP_01.pdf"), QStringLiteral("ruido.png")}));
    }

    // Rows pair a layout with the number of images added and whether a signature picture is set;
    // the six-image layout with three images checks that empty slots add no images.
    void imagePagePdf_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("images");
        QTest::addColumn<bool>("isSigned");
        QTest::newRow("two images, signed") << 2 << 2 << true;
        QTest::newRow("two images, not signed") << 2 << 2 << false;
        QTest::newRow("six-image layout with three") << 6 << 3 << false;
        QTest::newRow("four images, signed") << 4 << 4 << true;
        QTest::newRow("one image") << 1 << 1 << false;
    }

    void imagePagePdf()
    {
        QFETCH(int, layout);
        QFETCH(int, images);
        QFETCH(bool, isSigned);
        if (!haveTool(QStringLiteral("pdfimages")))
            QSKIP("pdfimages (poppler-utils) is needed");
        PrintJob job;
        job.setPageLayout(QString(), layout);
        job.setExamNumber(QStringLiteral("24000124AP"));
        for (int i = 0; i < images; ++i)
            job.addImage({QStringLiteral("Comentário %1").arg(i + 1),
                          picture(QStringLiteral("img%1.jpg").arg(i), QSize(160 + 8 * i, 120), QColor::fromHsv(40 * i, 255, 200)), {}});
        if (isSigned)
            job.setSignaturePicturePath(picture(QStringLiteral("assinatura.png"), QSize(90, 30), Qt::darkBlue));
        // The job offers at least six image fields, and more when more images are added: qMax(6,
        // 2) = 6.
        QCOMPARE(job.imageFieldCount(), qMax(6, images));
        QString error;
        QVERIFY2(job.loadTemplate(m_reports, m_reports, &error), qPrintable(error));
        const QString pdf = m_dir.filePath(QStringLiteral("imagens%1.pdf").arg(layout));
        QVERIFY2(job.exportPdf(pdf, &error), qPrintable(error));
        // Every added image is embedded once, plus one more for the signature when it is set.
        QCOMPARE(imageCount(pdf), images + (isSigned ? 1 : 0));
        const QString text = pdfText(pdf);
        for (int i = 0; i < images; ++i)
            QVERIFY(text.contains(QStringLiteral("Comentário %1").arg(i + 1)));
        // Widths in the listing follow the order of the images.
        const QStringList lines = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        int seen = 0;
        for (const QString &l : lines) {
            const QStringList cols = l.simplified().split(QLatin1Char(' '));
            // Skips non-image rows and anything after the expected number of images has been
            // matched.
            if (cols.value(2) != QStringLiteral("image") || seen >= images)
                continue;
            // The signature picture is the only one 90 pixels wide, so it is told apart by width
            // wherever it falls in the listing.
            if (cols.value(3).toInt() == 90)
                continue;   // the signature
            QCOMPARE(cols.value(3).toInt(), 160 + 8 * seen);
            ++seen;
        }
        QCOMPARE(seen, images);
    }

    void previewKeepsItsZoom()
    {
        PrintJob job;
        job.setPageLayout(QString(), PrintJob::DescriptiveLayout);
        job.setExamNumber(QStringLiteral("24000123AP"));
        QString error;
        QVERIFY2(job.loadTemplate(m_reports, m_reports, &error), qPrintable(error));
        // A settings file in the temporary folder, so the stored zoom starts at a known 80 and the
        // real settings stay untouched.
        SettingsStore settings(m_dir.filePath(QStringLiteral("vellumar.ini")));
        settings.setNumber(SettingKeys::PrintPreviewZoom, 80);

        QString title;
        double shownZoom = 0;
        // A zero-delay timer fires once the preview dialog's modal event loop is running. The
        // lambda reads the dialog's title and zoom, changes the zoom to 1.5, and rejects the
        // dialog. A QVERIFY failing inside it returns only from the lambda, but the failure is
        // still recorded for this test.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            title = dialog->windowTitle();
            auto *view = dialog->findChild<QPrintPreviewWidget *>();
            QVERIFY(view);
            shownZoom = view->zoomFactor();
            view->setZoomFactor(1.5);
            dialog->reject();
        });
        // PrintPreview::show returns false when the dialog is closed without printing; it must
        // still save the zoom last shown.
        QVERIFY(!PrintPreview::show(job, nullptr, &settings));   // closed without printing
        QCOMPARE(title, QStringLiteral("Pré-visualização da impressão"));
        // The stored 80 is a percentage, shown as a zoom factor of 0.8, and the 1.5 set in the
        // dialog is stored back as 150.
        QCOMPARE(shownZoom, 0.8);
        QCOMPARE(settings.number(SettingKeys::PrintPreviewZoom), 150);
        QVERIFY(job.lastPageCount() >= 1);
    }

    void clientHeaderLayout()
    {
        // Builds one header-layout row as a QSqlRecord with the column names the code reads:
        // FieldName and Caption, then position, size and font columns for Caption and Field. The
        // caption is bold, and the field sits 1440 twips to the right of it.
        auto row = [](const QString &field, const QString &caption, int top) {
            QSqlRecord r;
            auto add = [&r](const QString &name, const QVariant &v) {
                QSqlField f(name, v.metaType());
                f.setValue(v);
                r.append(f);
            };
            add(QStringLiteral("FieldName"), field);
            add(QStringLiteral("Caption"), caption);
            for (const QString &p : {QStringLiteral("Caption"), QStringLiteral("Field")}) {
                add(p + QStringLiteral("_Left"), p == QStringLiteral("Caption") ? 0 : 1440);
                add(p + QStringLiteral("_Top"), top);
                add(p + QStringLiteral("_Width"), 4320);
                add(p + QStringLiteral("_Height"), 300);
                add(p + QStringLiteral("_Font"), QStringLiteral("Arial"));
                add(p + QStringLiteral("_Size"), 9.0);
                add(p + QStringLiteral("_Bold"), p == QStringLiteral("Caption"));
                add(p + QStringLiteral("_Itálico"), false);
                add(p + QStringLiteral("_Underline"), false);
            }
            return r;
        };
        // Turns one row into a caption object and a value object; IDADE has an empty caption.
        const QList<ReportObject> objects = PrintJob::headerLayoutObjects(row(QStringLiteral("IDADE"), QString(), 2880), QStringLiteral("42"));
        QCOMPARE(objects.size(), 2);
        QCOMPARE(objects[0].text, QStringLiteral(" "));   // an empty caption still takes its place
        QVERIFY(objects[0].bold && !objects[1].bold);
        QCOMPARE(objects[1].text, QStringLiteral("42"));
        // Twips are converted to millimetres at 1440 twips per 25.4 mm: left 1440 → 25.4, top 2880
        // → 50.8, width 4320 → 76.2, and height 300 → about 5.29.
        QCOMPARE(objects[1].box, QRectF(25.4, 50.8, 76.2, 300 / (1440.0 / 25.4)));

        if (!haveTool(QStringLiteral("pdftotext")))
            QSKIP("pdftotext (poppler-utils) is needed");
        PrintJob job;
        job.setPageLayout(QString(), PrintJob::DescriptiveLayout);
        job.setAbbreviatePatient(true);
        // Rows added to the job print their caption followed by the value. Abbreviation still
        // applies to the PACIENTE value when it comes through a layout row.
        job.addHeaderLayoutRow(row(QStringLiteral("PACIENTE"), QStringLiteral("Nome do paciente:"), 1700), QStringLiteral("MARIA DAS DORES DA SILVA"));
        job.addHeaderLayoutRow(row(QStringLiteral("CONVÊNIO"), QStringLiteral("Convênio:"), 2000), QStringLiteral("Plano Saúde"));
        QString error;
        QVERIFY2(job.loadTemplate(m_reports, m_reports, &error), qPrintable(error));
        const QString pdf = m_dir.filePath(QStringLiteral("cabecalho.pdf"));
        QVERIFY2(job.exportPdf(pdf, &error), qPrintable(error));
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Nome do paciente:\\s+M\\. D\\. S\\."))), qPrintable(text));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Convênio:\\s+Plano Saúde"))));
    }

    // The signature offset is given in centimetres, and the template boxes are in millimetres: "3"
    // moves the ASSINATURA and RESPONSÁVEL boxes to a left edge of 30. The DIAGNÓSTICO box must
    // keep its own position.
    void signaturePosition()
    {
        PrintJob job;
        job.setPageLayout(QString(), PrintJob::DescriptiveLayout);
        job.setSignatureLeft(QStringLiteral("3"));
        QString error;
        QVERIFY2(job.loadTemplate(m_reports, m_reports, &error), qPrintable(error));
        // The template is only read here; the cast gives access to findObject on it.
        auto &t = const_cast<ReportTemplate &>(job.reportTemplate());
        QCOMPARE(t.findObject(QStringLiteral("ASSINATURA"))->box.left(), 30.0);
        QCOMPARE(t.findObject(QStringLiteral("RESPONSÁVEL"))->box.left(), 30.0);
        QVERIFY(t.findObject(QStringLiteral("DIAGNÓSTICO"))->box.left() != 30.0);
    }
};

QTEST_MAIN(tst_PrintJob)
#include "tst_printjob.moc"
