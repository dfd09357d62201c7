/*
 * Tests the report printing of one exam: ExamPrinting reads the exam's pages, images, stages and
 * settings from the database and turns each page into a PrintJob, then a PDF, a preview or a
 * printer run. Each data-driven test builds a fresh schema for one database engine and fills the
 * same exam through fillExam. It then builds an ExamPrinting over the shared Context and checks
 * the prepared jobs, the rows the run writes back and the PDFs, read back with the poppler tools
 * pdftotext and pdfimages. initTestCase writes the pictures and signature once, init empties the
 * PDF folder before every run, and a ScriptedMessageService collects every message the printing
 * shows.
 */
#include "app/MessageService.h"
#include "printing/ExamPrinting.h"
#include "ExamDbFixture.h"
#include "PrintingTestTools.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace {

const QString Exam = QStringLiteral("24000123AP");
const QString StageRtf = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 Mucosa g\\u225?strica com "
                                        "{\\b gastrite cr\\u244?nica} leve.\\par}");

// The text pdftotext reads from a file (-layout keeps the blanks between words).
QString pdfText(const QString &path)
{
    // The trailing "-" makes pdftotext write the text to standard output, which runTool returns as
    // a string.
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

// The pictures of a PDF as pdfimages lists them: one line per picture.
int pdfImageCount(const QString &path)
{
    // Empty lines are dropped, so trailing newlines do not count as pictures.
    const QStringList lines = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // pdfimages -list prints a column header and a dashed rule before the rows, so a PDF with no
    // pictures gives 2 lines and a count of 0. Empty tool output gives -2, which matches no
    // expected count.
    return int(lines.size()) - 2;   // two header lines
}

} // namespace

class tst_ExamPrinting : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared by every test: the user and clinic ids and the folders that initTestCase fills.
    // logoOnPdfPages copies it rather than changing it, so the other tests keep no logo path.
    ExamPrinting::Context m_context;
    // User id of the signing user that the latest fillExam created. signaturePicture uses it as
    // the signer when the responsible physician signs.
    int m_signer = 0;

    // Pictures go into the images folder under the name the database rows use.
    void writePicture(const QString &name, const QColor &colour)
    {
        // 320x240 with a white 100x80 block at (40,40). stripCropsReachThePage crops exactly that
        // block, so pdfimages reads back 100x80 for a cropped picture and 320x240 for a whole one.
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(colour);
        QPainter(&image).fillRect(40, 40, 100, 80, Qt::white);
        QVERIFY(image.save(m_context.folders.images + name, "JPG"));
    }

    // Three report pages: one image, two images and the text layout.
    void fillExam(const QSqlDatabase &db)
    {
        // The physician's signature file is ana.png, which initTestCase writes into the signatures
        // folder.
        const int doctor = ExamDb::addPhysician(db, QStringLiteral("Dra. Ana Souza"), QStringLiteral("CRM 1234"), QStringLiteral("ana.png"));
        m_signer = ExamDb::addUser(db, QStringLiteral("ana"), true, doctor);
        ExamDb::addExam(db, Exam, QDate(2024, 1, 10), QStringLiteral("MARIA DAS DORES DA SILVA"), QStringLiteral("Dra. Ana Souza"));
        // Arguments after the exam are the page number and its layout, going by the checks: page 2
        // prepares with layout 2, and the preview sees layouts 1, 2 and 11.
        const int p1 = ExamDb::addPage(db, Exam, 1, 1);
        const int p2 = ExamDb::addPage(db, Exam, 2, 2);
        ExamDb::addPage(db, Exam, 3, 11);
        // A page numbered -1 holds the loose picture 004.jpg. No file is written for it, and no
        // printed page counts it.
        const int general = ExamDb::addPage(db, Exam, -1, -1);
        ExamDb::addImage(db, p1, Exam + QStringLiteral("001.jpg"), QStringLiteral("Antro"));
        // 003.jpg is added before 002.jpg, so the page's id order differs from the file-name
        // order. pageContent relies on this to show that images come in id order.
        ExamDb::addImage(db, p2, Exam + QStringLiteral("003.jpg"), QStringLiteral("Corpo"));
        ExamDb::addImage(db, p2, Exam + QStringLiteral("002.jpg"), QStringLiteral("Fundo"));
        ExamDb::addImage(db, general, Exam + QStringLiteral("004.jpg"), QStringLiteral("Solta"));
        // The stage is stored both as RTF and as its plain text. The tests look for the plain
        // words in the PDFs.
        ExamDb::addStage(db, Exam, 1, QStringLiteral("Microscopia"), StageRtf, QStringLiteral("Mucosa gástrica com gastrite crônica leve."));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // QVERIFY here returns from initTestCase, so a failure stops the whole test case before
        // any folder is used.
        QVERIFY(m_dir.isValid());
        const QString source = qEnvironmentVariable("VELLUMAR_SOURCE_DIR");
        QVERIFY2(!source.isEmpty(), "VELLUMAR_SOURCE_DIR names the source tree");
        // Each folder ends with '/' because the Context folders are joined to file names by plain
        // concatenation.
        auto folder = [this](const QString &name) {
            QDir().mkpath(m_dir.filePath(name));
            return m_dir.filePath(name) + QLatin1Char('/');
        };
        m_context.userId = 1;
        m_context.clinicId = 1;
        m_context.folders.pdf = folder(QStringLiteral("pdf"));
        m_context.folders.images = folder(QStringLiteral("imagens"));
        m_context.folders.signatures = folder(QStringLiteral("assinaturas"));
        // The report files and the print templates share one source folder. failedPageFailsTheRun
        // expects the missing-layout message to name reportFiles plus "9.lau".
        m_context.folders.reportFiles = source + QStringLiteral("/resources/reports/");
        m_context.folders.reportPrintTemplates = source + QStringLiteral("/resources/reports/");
        m_context.folders.pageLayouts = source + QStringLiteral("/resources/layouts/");
        // Only 001 to 003 are written. 004.jpg, on the page numbered -1, has no file.
        writePicture(Exam + QStringLiteral("001.jpg"), Qt::darkRed);
        writePicture(Exam + QStringLiteral("002.jpg"), Qt::darkGreen);
        writePicture(Exam + QStringLiteral("003.jpg"), Qt::darkBlue);
        // The signature is a white picture with one drawn line. Its copy, bia.png, serves the
        // second physician, and logoOnPdfPages reuses it as the logo picture.
        QImage signature(200, 60, QImage::Format_RGB32);
        signature.fill(Qt::white);
        QPainter(&signature).drawLine(10, 50, 190, 10);
        QVERIFY(signature.save(m_context.folders.signatures + QStringLiteral("ana.png")));
    }

    void init()
    {
        // Runs before every test function and every data row, so each check of the PDF folder sees
        // only that run's files.
        QDir(m_context.folders.pdf).removeRecursively();
        QDir().mkpath(m_context.folders.pdf);
    }

    // All pages give one PDF each in page order; a page past the last and an
    // exam without pages give their codes and write nothing.
    void pagesAndResults_data()
    {
        // One data row per database engine. Each test body then builds its own fresh database for
        // that engine.
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void pagesAndResults()
    {
        QFETCH(QString, engine);
        if (!haveTool(QStringLiteral("pdftotext")) || !haveTool(QStringLiteral("pdfimages")))
            QSKIP("pdftotext and pdfimages (poppler-utils) are needed");
        // Each row gets a new database, so the ids from fillExam and the exam's printed marks
        // never leak between rows or tests.
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        fillExam(db);
        // A second exam with no pages, used for the NoPages result.
        ExamDb::addExam(db, QStringLiteral("24000124AP"), QDate(2024, 1, 10));
        ExamPrinting printing(db, m_context);
        ScriptedMessageService messages;

        // Page 4 is past the last page, page 3. Page 0 for the second exam asks for all of its
        // pages, and it has none.
        QCOMPARE(printing.Exame_Imprimir(Exam, 4, ExamPrinting::Action::Pdf, 0, false), ExamPrinting::Result::PageBeyondLast);
        QCOMPARE(printing.Exame_Imprimir(QStringLiteral("24000124AP"), 0, ExamPrinting::Action::Pdf, 0, false), ExamPrinting::Result::NoPages);
        // Neither failed call may write a PDF or set the exam's exit date.
        QVERIFY(QDir(m_context.folders.pdf).entryList(QDir::Files).isEmpty());
        QVERIFY(ExamDb::scalar(db, QStringLiteral("SELECT Data_Saída FROM Exame WHERE Número_Exame = ?"), {Exam}).isNull());

        // Page 0 prints every page. printAndMark also marks the exam as printed, which the checks
        // of Data_Saída and imprimiu below confirm.
        QCOMPARE(printing.printAndMark(Exam, 0, ExamPrinting::Action::Pdf), ExamPrinting::Result::Ok);
        // On failure, the message lists every text the printing showed.
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('\n'))));
        // One file per page, named by the exam and a two-digit page number. Page -1 gives no file.
        const QStringList expected = {Exam + QStringLiteral("_01.pdf"), Exam + QStringLiteral("_02.pdf"), Exam + QStringLiteral("_03.pdf")};
        // Sorting by name matches the page order because of the two-digit numbers.
        QCOMPARE(QDir(m_context.folders.pdf).entryList(QDir::Files, QDir::Name), expected);
        QCOMPARE(printing.writtenPdfs().size(), 3);
        // Page 1 has 1 picture, page 2 has 2, and page 3 is the text layout with none. The loose
        // picture is not printed.
        QCOMPARE(pdfImageCount(m_context.folders.pdf + expected.at(0)), 1);
        QCOMPARE(pdfImageCount(m_context.folders.pdf + expected.at(1)), 2);
        QCOMPARE(pdfImageCount(m_context.folders.pdf + expected.at(2)), 0);
        // The text page carries the stage title and text, the patient's full name and the
        // responsible physician's name and registration.
        const QString text = pdfText(m_context.folders.pdf + expected.at(2));
        QVERIFY2(text.contains(QStringLiteral("Mucosa gástrica com gastrite crônica leve.")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Microscopia")));
        QVERIFY(text.contains(QStringLiteral("MARIA DAS DORES DA SILVA")));
        QVERIFY(text.contains(QStringLiteral("Dra. Ana Souza")));
        QVERIFY(text.contains(QStringLiteral("CRM 1234")));
        QVERIFY(pdfText(m_context.folders.pdf + expected.at(0)).contains(QStringLiteral("Antro")));

        // Only the full run that succeeds records the exit date and sets imprimiu to 1.
        QVERIFY(!ExamDb::scalar(db, QStringLiteral("SELECT Data_Saída FROM Exame WHERE Número_Exame = ?"), {Exam}).isNull());
        QCOMPARE(ExamDb::scalar(db, QStringLiteral("SELECT imprimiu FROM Exame WHERE Número_Exame = ?"), {Exam}).toInt(), 1);
        // The clinic's report options were added with their defaults.
        QCOMPARE(ExamDb::scalar(db, QStringLiteral("SELECT Responsável FROM Padrão_Laudo WHERE ID_Clinica = 1")).toInt(), 1);

        // One page alone.
        QDir(m_context.folders.pdf).removeRecursively();
        // Only page 2 is written. Exame_Imprimir is not the marking call, and the checks here
        // cover only the file list.
        QCOMPARE(printing.Exame_Imprimir(Exam, 2, ExamPrinting::Action::Pdf, 0, false), ExamPrinting::Result::Ok);
        QCOMPARE(QDir(m_context.folders.pdf).entryList(QDir::Files), QStringList{Exam + QStringLiteral("_02.pdf")});
    }

    // The page's images in their id order, the abbreviated patient and the
    // responsible block, as the page's job holds them and as the PDF shows them.
    void pageContent_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void pageContent()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        fillExam(db);
        ExamPrinting printing(db, m_context);
        ScriptedMessageService messages;

        // The last argument true is the abbreviated-name case, as the PDF check below confirms.
        std::unique_ptr<PrintJob> job = printing.preparePage(Exam, 2, 0, true);
        QVERIFY(job);
        // Page 2 was created with layout 2.
        QCOMPARE(job->layout(), 2);
        QCOMPARE(job->images().size(), 2);
        // The job holds full paths in image-id order, so 003.jpg comes before 002.jpg.
        QCOMPARE(job->images().at(0).path, m_context.folders.images + Exam + QStringLiteral("003.jpg"));
        QCOMPARE(job->images().at(0).comment, QStringLiteral("Corpo"));
        QCOMPARE(job->images().at(1).path, m_context.folders.images + Exam + QStringLiteral("002.jpg"));
        QVERIFY(job->responsibleBlock());
        // The responsible block holds the name and registration separated by four blanks.
        QCOMPARE(job->responsibleBlock()->toPlainText().trimmed(), QStringLiteral("Dra. Ana Souza    CRM 1234"));
        // No signature is set on the exam, so there is no signature picture.
        QVERIFY(job->signaturePicturePath().isEmpty());

        // The job checks above need no tool. Only the PDF part is skipped without pdftotext.
        if (!haveTool(QStringLiteral("pdftotext")))
            QSKIP("pdftotext (poppler-utils) is needed");
        QCOMPARE(printing.Exame_Imprimir(Exam, 1, ExamPrinting::Action::Pdf, 0, true), ExamPrinting::Result::Ok);
        const QString text = pdfText(m_context.folders.pdf + Exam + QStringLiteral("_01.pdf"));
        QVERIFY2(text.contains(QStringLiteral("M. D. S.")), qPrintable(text));
        // The full name must not appear anywhere on the page when the name is abbreviated.
        QVERIFY(!text.contains(QStringLiteral("MARIA")));
        // Blanks are gaps between placed glyphs in a PDF: four blanks read back
        // as a gap several blanks wide, where one blank reads as one.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Dra\\. Ana Souza {3,}CRM 1234"))), qPrintable(text));
    }

    // The header names what the exam row holds as codes: the exam type, the
    // system, the category, the origin and the patient's parents, in the
    // template's fields and in the client's header layout. A code that names
    // nothing prints nothing.
    void headerNamesTheExamsCodes_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void headerNamesTheExamsCodes()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        fillExam(db);
        // Type code 7 is the one the exam row points at below.
        QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Exame_Tipo (Código_Tipo, Exame_Tipo, Sigla, Título, Removido) VALUES (7, ?, 'AP', ?, 0)"),
                             {QStringLiteral("Anatomopatológico"), QStringLiteral("LAUDO ANATOMOPATOLÓGICO")}));
        QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Sistema (Sistema) VALUES (?)"), {QStringLiteral("Digestório")}));
        // Reads back the generated id so the exam row can point at the new system.
        const int system = ExamDb::lastId(db, QStringLiteral("Sistema"), QStringLiteral("Id_Sistema"));
        QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Categoria (Categoria_Código, Nome) VALUES ('P', 'Particular')")));
        QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Procedência (Procedência_Código, Nome) VALUES ('HSC', ?)"),
                             {QStringLiteral("Hospital Santa Clara")}));
        // The parents' names come from the patient row that the exam is linked to below.
        QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Paciente (Nome_Completo, MaeNome, PaiNome) VALUES (?, ?, ?)"),
                             {QStringLiteral("MARIA DAS DORES DA SILVA"), QStringLiteral("Rosa Amélia da Silva"), QStringLiteral("João Batista da Silva")}));
        const int patient = ExamDb::lastId(db, QStringLiteral("Paciente"), QStringLiteral("ID_Paciente"));
        // Client 5 is the client whose header layout rows are inserted further down.
        QVERIFY(ExamDb::exec(db, QStringLiteral("UPDATE Exame SET Tipo_Exame = 7, ID_Sistema = ?, Categoria = 'P', Procedência = 'HSC', "
                                                "ID_Paciente = ?, ID_Cliente = 5 WHERE Número_Exame = ?"),
                             {system, patient, Exam}));
        // Codes that name nothing.
        const QString other = QStringLiteral("24000124AP");
        ExamDb::addExam(db, other, QDate(2024, 1, 11));
        ExamDb::addPage(db, other, 1, 11);
        // Every code points at a row that does not exist, so each name field must come out empty.
        QVERIFY(ExamDb::exec(db, QStringLiteral("UPDATE Exame SET Tipo_Exame = 99, ID_Sistema = 99, Categoria = 'X', Procedência = 'NADA', "
                                                "ID_Paciente = 99, ID_Cliente = 5 WHERE Número_Exame = ?"),
                             {other}));

        // Each header field paired with the name it must resolve to.
        const QList<std::pair<QString, QString>> names = {
            {QStringLiteral("TIPO_EXAME_NOME"), QStringLiteral("Anatomopatológico")},
            {QStringLiteral("TIPO_EXAME_TÍTULO"), QStringLiteral("LAUDO ANATOMOPATOLÓGICO")},
            {QStringLiteral("SISTEMA"), QStringLiteral("Digestório")},
            {QStringLiteral("CATEGORIA_NOME"), QStringLiteral("Particular")},
            {QStringLiteral("PROCEDÊNCIA_NOME"), QStringLiteral("Hospital Santa Clara")},
            {QStringLiteral("MAENOME"), QStringLiteral("Rosa Amélia da Silva")},
            {QStringLiteral("PAINOME"), QStringLiteral("João Batista da Silva")},
        };
        // The client's header layout places each name in the logo's corner (twips).
        constexpr double Twips = 1440.0 / 25.4;
        // i keeps counting over the skipped fields, so the inserted rows sit at 0, 8, 12, 20 and
        // 24 mm and never overlap.
        for (int i = 0; i < names.size(); ++i) {
            if (names.at(i).first == QLatin1String("TIPO_EXAME_TÍTULO") || names.at(i).first == QLatin1String("PROCEDÊNCIA_NOME"))
                continue;   // the shipped template prints these two
            // Field names are stored in lower case while the job is asked in upper case, so the
            // lookup must reach them in spite of the case. Field_Size 7 is the font size.
            QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Cliente_Cabeçalho (Número_Cliente, FieldName, Caption, Field_Left, Field_Top, "
                                                    "Field_Width, Field_Height, Field_Size) VALUES (5, ?, '', 0, ?, ?, ?, 7)"),
                                 {names.at(i).first.toLower(), qRound(i * 4 * Twips), qRound(44 * Twips), qRound(4 * Twips)}));
        }
        ExamPrinting printing(db, m_context);
        ScriptedMessageService messages;

        // Page 3 uses layout 11, the text layout that shows the header.
        std::unique_ptr<PrintJob> job = printing.preparePage(Exam, 3, 0, false);
        QVERIFY(job);
        std::unique_ptr<PrintJob> unnamed = printing.preparePage(other, 1, 0, false);
        QVERIFY(unnamed);
        for (const auto &[field, name] : names) {
            // Every name resolves for the first exam and is empty for the exam whose codes name
            // nothing.
            QCOMPARE(job->headerField(field), name);
            QCOMPARE(unnamed->headerField(field), QString());
        }
        // The codes themselves stay under their own columns.
        QCOMPARE(job->headerField(QStringLiteral("PROCEDÊNCIA")), QStringLiteral("HSC"));

        if (!haveTool(QStringLiteral("pdftotext")))
            QSKIP("pdftotext (poppler-utils) is needed");
        QCOMPARE(printing.Exame_Imprimir(Exam, 3, ExamPrinting::Action::Pdf, 0, false), ExamPrinting::Result::Ok);
        const QString text = pdfText(m_context.folders.pdf + Exam + QStringLiteral("_03.pdf"));
        // Every name, including the two that only the template prints, must reach the page.
        for (const auto &[field, name] : names)
            QVERIFY2(text.contains(name), qPrintable(field + QStringLiteral(": ") + text));
        // The template prints the origin with its caption.
        QVERIFY2(text.contains(QStringLiteral("Procedência: Hospital Santa Clara")), qPrintable(text));
        QCOMPARE(printing.Exame_Imprimir(other, 1, ExamPrinting::Action::Pdf, 0, false), ExamPrinting::Result::Ok);
        // When the origin code names nothing, not even the caption is printed.
        QVERIFY(!pdfText(m_context.folders.pdf + other + QStringLiteral("_01.pdf")).contains(QStringLiteral("Procedência")));
        QVERIFY(messages.shown().isEmpty());
    }

    // The stage-title format chosen in the report tab reaches the printed
    // text; without a choice stored the title opens the text's line, as the
    // tab shows it.
    void stageTitleFormat_data()
    {
        QTest::addColumn<QString>("engine");
        // -1 inserts no row. 0, 1 and 2 are the stored formats the data rows try.
        QTest::addColumn<int>("stored");   // -1: no record
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("titled");
        // The patterns run in multiline mode, so ^ is the start of a line. Leading blanks are
        // allowed because pdftotext -layout keeps the page's indentation.
        const QString onLine = QStringLiteral("^ *Microscopia: Mucosa gástrica");
        // The title stands on its own line, with one or more line breaks before the text.
        const QString ownLine = QStringLiteral("^ *Microscopia *\\n+ *Mucosa gástrica");
        const QString alone = QStringLiteral("^ *Mucosa gástrica");
        for (const QString &engine : TestDatabases::engines()) {
            QTest::addRow("%s:no choice stored", qPrintable(engine)) << engine << -1 << onLine << true;
            QTest::addRow("%s:title on the text line", qPrintable(engine)) << engine << 0 << onLine << true;
            QTest::addRow("%s:title on its own line", qPrintable(engine)) << engine << 1 << ownLine << true;
            // Without a title, the text opens the line and the word Microscopia appears nowhere.
            QTest::addRow("%s:no title", qPrintable(engine)) << engine << 2 << alone << false;
        }
    }
    void stageTitleFormat()
    {
        QFETCH(QString, engine);
        QFETCH(int, stored);
        QFETCH(QString, pattern);
        QFETCH(bool, titled);
        if (!haveTool(QStringLiteral("pdftotext")))
            QSKIP("pdftotext (poppler-utils) is needed");
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        fillExam(db);
        // Without a row, the printing falls back to the title on the text line, the same as format
        // 0.
        if (stored >= 0)
            QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Exame_Descritivo_Impressão_Tipo (Número_Exame, Descritivo_Impressão_Tipo) VALUES (?, ?)"),
                                 {Exam, stored}));
        ExamPrinting printing(db, m_context);
        ScriptedMessageService messages;
        QCOMPARE(printing.Exame_Imprimir(Exam, 3, ExamPrinting::Action::Pdf, 0, false), ExamPrinting::Result::Ok);
        const QString text = pdfText(m_context.folders.pdf + Exam + QStringLiteral("_03.pdf"));
        // On failure, the message shows the whole extracted text.
        QVERIFY2(text.contains(QRegularExpression(pattern, QRegularExpression::MultilineOption)), qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral("Microscopia")), titled);
    }

    // The crop each thumbnail tag of the strip holds cuts its picture on the
    // printed page; a picture without a tag, or with "0|0|0|0", prints whole.
    void stripCropsReachThePage_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void stripCropsReachThePage()
    {
        QFETCH(QString, engine);
        if (!haveTool(QStringLiteral("pdfimages")))
            QSKIP("pdfimages (poppler-utils) is needed");
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        fillExam(db);
        ExamPrinting printing(db, m_context);
        ScriptedMessageService messages;
        // The strip names its files by their full path, in any case.
        printing.setStripTags([this] {
            // Lower-case exam and upper-case extension, while the database row names 003.jpg. This
            // shows that tags match files regardless of case.
            return QStringList{m_context.folders.images + Exam.toLower() + QStringLiteral("003.JPG,7,False,False,40|40|100|80,"),
                               m_context.folders.images + Exam + QStringLiteral("002.jpg,8,False,False,0|0|0|0,"),
                               m_context.folders.images + Exam + QStringLiteral("001.jpg,6,True,False,10|10|60|60,")};
        });

        std::unique_ptr<PrintJob> job = printing.preparePage(Exam, 2, 0, false);
        QVERIFY(job);
        // Page 2 lists 003.jpg first, in id order, and its tag crop reaches the job as a
        // rectangle.
        QCOMPARE(job->images().at(0).crop, QRectF(40, 40, 100, 80));
        // A crop of 0|0|0|0 comes out as an empty QRectF, which means the whole picture.
        QCOMPARE(job->images().at(1).crop, QRectF());

        QCOMPARE(printing.Exame_Imprimir(Exam, 2, ExamPrinting::Action::Pdf, 0, false), ExamPrinting::Result::Ok);
        QStringList sizes;
        const QStringList lines = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), m_context.folders.pdf + Exam + QStringLiteral("_02.pdf")})
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                      .mid(2);
        for (const QString &line : lines) {
            // simplified collapses the column padding, so one blank splits the columns. Columns 3
            // and 4 are the width and height.
            const QStringList cols = line.simplified().split(QLatin1Char(' '));
            sizes << cols.value(3) + QLatin1Char('x') + cols.value(4);
        }
        // The cropped 003.jpg keeps only its 100x80 white block. 002.jpg prints at its full
        // 320x240.
        QCOMPARE(sizes, (QStringList{QStringLiteral("100x80"), QStringLiteral("320x240")}));
    }

    // The signature picture is printed only on a signed report, the signer's
    // own when another physician signed.
    void signaturePicture_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("isSigned");
        QTest::addColumn<bool>("byAnother");
        for (const QString &engine : TestDatabases::engines()) {
            QTest::newRow(qPrintable(engine + QStringLiteral(":not signed"))) << engine << false << false;
            QTest::newRow(qPrintable(engine + QStringLiteral(":signed by the responsible"))) << engine << true << false;
            QTest::newRow(qPrintable(engine + QStringLiteral(":signed by another physician"))) << engine << true << true;
        }
    }
    void signaturePicture()
    {
        QFETCH(QString, engine);
        QFETCH(bool, isSigned);
        QFETCH(bool, byAnother);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        fillExam(db);
        int signer = m_signer;
        if (byAnother) {
            // The second physician needs a signature file of their own in the signatures folder.
            QFile::copy(m_context.folders.signatures + QStringLiteral("ana.png"), m_context.folders.signatures + QStringLiteral("bia.png"));
            signer = ExamDb::addUser(db, QStringLiteral("bia"), true,
                                     ExamDb::addPhysician(db, QStringLiteral("Dra. Bia"), QStringLiteral("CRM 99"), QStringLiteral("bia.png")));
        }
        // There is no WHERE clause, so every exam row is updated. Here that is only the exam that
        // fillExam created.
        QVERIFY(ExamDb::exec(db, QStringLiteral("UPDATE Exame SET Assinatura = ?, ID_Usuário_Assinatura = ?"), {isSigned ? 1 : 0, signer}));
        ExamPrinting printing(db, m_context);
        ScriptedMessageService messages;

        std::unique_ptr<PrintJob> job = printing.preparePage(Exam, 1, 0, false);
        QVERIFY(job);
        // Unsigned gives no path. Signed gives the signing user's physician file: bia.png when the
        // second physician signed, otherwise ana.png.
        const QString expected = !isSigned ? QString() : m_context.folders.signatures + (byAnother ? QStringLiteral("bia.png") : QStringLiteral("ana.png"));
        QCOMPARE(job->signaturePicturePath(), expected);
        // Signing by a user who is not the responsible physician is reported as signed by another.
        QCOMPARE(job->signedByAnotherPathologist(), byAnother);
        // The responsible block stays the responsible physician's.
        QCOMPARE(job->responsibleBlock()->toPlainText().trimmed(), QStringLiteral("Dra. Ana Souza    CRM 1234"));

        if (!haveTool(QStringLiteral("pdfimages")))
            QSKIP("pdfimages (poppler-utils) is needed");
        QCOMPARE(printing.Exame_Imprimir(Exam, 1, ExamPrinting::Action::Pdf, 0, false), ExamPrinting::Result::Ok);
        // Page 1 has one picture. The signature adds a second only on a signed report.
        QCOMPARE(pdfImageCount(m_context.folders.pdf + Exam + QStringLiteral("_01.pdf")), isSigned ? 2 : 1);
    }

    // A page that cannot be printed fails the run: the other pages are still
    // written, and the exam is not marked printed.
    void failedPageFailsTheRun_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void failedPageFailsTheRun()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        fillExam(db);
        // Layout 9 has no report file, so page 4 fails while pages 1 to 3 still print.
        ExamDb::addPage(db, Exam, 4, 9);   // no template for layout 9
        ExamPrinting printing(db, m_context);
        ScriptedMessageService messages;

        QCOMPARE(printing.printAndMark(Exam, 0, ExamPrinting::Action::Pdf), ExamPrinting::Result::PageFailed);
        // The three pages that can print are still written despite the failure.
        QCOMPARE(QDir(m_context.folders.pdf).entryList(QDir::Files).size(), 3);
        QCOMPARE(messages.texts().size(), 1);
        // Exactly one message, naming the missing file under reportFiles and the action that was
        // running.
        QVERIFY(messages.lastText().startsWith(QStringLiteral("Não foi localizado o arquivo '") + m_context.folders.reportFiles + QStringLiteral("9.lau'")));
        QVERIFY(messages.lastText().contains(QStringLiteral("- gerar pdf")));
        // A failed run leaves imprimiu at 0.
        QCOMPARE(ExamDb::scalar(db, QStringLiteral("SELECT imprimiu FROM Exame WHERE Número_Exame = ?"), {Exam}).toInt(), 0);
    }

    // A preview records the exit date only when the user printed from it.
    void previewRecordsTheExitDateWhenPrinted_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("printed");
        for (const QString &engine : TestDatabases::engines()) {
            QTest::newRow(qPrintable(engine + QStringLiteral(":printed from the preview"))) << engine << true;
            QTest::newRow(qPrintable(engine + QStringLiteral(":closed"))) << engine << false;
        }
    }
    void previewRecordsTheExitDateWhenPrinted()
    {
        QFETCH(QString, engine);
        QFETCH(bool, printed);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        fillExam(db);
        ExamPrinting printing(db, m_context);
        QList<int> shown;
        // The preview callback receives each page's job and returns whether the user printed from
        // it. Its result drives the exit date.
        printing.setPreview([&](PrintJob &job) {
            shown << job.layout();
            return printed;
        });
        ScriptedMessageService messages;
        // Page 0 previews every page.
        QCOMPARE(printing.Exame_Imprimir(Exam, 0, ExamPrinting::Action::Preview, 0, false), ExamPrinting::Result::Ok);
        // Every page is previewed in page order: layouts 1, 2 and 11.
        QCOMPARE(shown, (QList<int>{1, 2, 11}));
        QCOMPARE(ExamDb::scalar(db, QStringLiteral("SELECT Data_Saída FROM Exame WHERE Número_Exame = ?"), {Exam}).isNull(), !printed);
        // A preview writes no PDF, whether or not the user printed.
        QVERIFY(QDir(m_context.folders.pdf).entryList(QDir::Files).isEmpty());
    }

    // Printers and logos of the user's print settings; choosing a logo option
    // adds the user's row when it is missing.
    void printSettings_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void printSettings()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        fillExam(db);
        ExamPrinting printing(db, m_context);
        ScriptedMessageService messages;

        // The user has no settings row yet, so these values are the defaults: 1 for a logo on
        // image pages, 0 for the signature on the left.
        QCOMPARE(printing.Retorna_Padrao_Impressao(QStringLiteral("Imagem_com_Logotipo")), QStringLiteral("1"));
        QCOMPARE(printing.Retorna_Padrao_Impressao(QStringLiteral("EsquerdaAssinatura")), QStringLiteral("0"));
        // The first argument picks the kind: true for the text layouts, false for the image
        // layouts. The second is the new value, going by the reads that follow.
        QVERIFY(printing.setLogoOption(true, false));
        // Setting an option creates the user's missing row.
        QCOMPARE(ExamDb::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Padrão_Impressão WHERE ID_Usuário = 1")).toInt(), 1);
        QCOMPARE(printing.Retorna_Padrao_Impressao(QStringLiteral("Descritivo_com_Logotipo")), QStringLiteral("0"));
        // Changing the text layouts' option leaves the image option at its default.
        QCOMPARE(printing.Retorna_Padrao_Impressao(QStringLiteral("Imagem_com_Logotipo")), QStringLiteral("1"));
        QVERIFY(printing.setLogoOption(false, false));
        // A second change updates the same row. No duplicate row is added.
        QCOMPARE(ExamDb::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Padrão_Impressão WHERE ID_Usuário = 1")).toInt(), 1);
        QCOMPARE(printing.Retorna_Padrao_Impressao(QStringLiteral("Imagem_com_Logotipo")), QStringLiteral("0"));

        // The image printer is set to '<nenhuma>' and the text printer to Laser2.
        QVERIFY(ExamDb::exec(db, QStringLiteral("UPDATE Padrão_Impressão SET Imagem_Impressora = '<nenhuma>', Descritivo_Impressora = 'Laser2'")));
        QString printer;
        printing.setLogoOption(false, true);   // re-reads the settings
        // The optional out parameter receives the printer chosen for the page's kind. Page 1 is an
        // image layout, so '<nenhuma>' falls back to the system default printer.
        QVERIFY(printing.preparePage(Exam, 1, 0, false, &printer));
        QCOMPARE(printer, QPrinterInfo::defaultPrinterName());
        // Page 3 uses layout 11, a text layout, so it takes the text printer.
        QVERIFY(printing.preparePage(Exam, 3, 0, false, &printer));
        QCOMPARE(printer, QStringLiteral("Laser2"));
        QVERIFY(messages.shown().isEmpty());
    }

    // The logo follows the user's choice for the layout's kind, and the
    // clinic's PDF logo option puts it on every PDF page.
    void logoOnPdfPages_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("userLogo");
        QTest::addColumn<bool>("pdfLogo");
        QTest::addColumn<int>("pictures");
        for (const QString &engine : TestDatabases::engines()) {
            QTest::newRow(qPrintable(engine + QStringLiteral(":user's logo"))) << engine << true << false << 2;
            QTest::newRow(qPrintable(engine + QStringLiteral(":no logo"))) << engine << false << false << 1;
            QTest::newRow(qPrintable(engine + QStringLiteral(":clinic's PDF logo"))) << engine << false << true << 2;
        }
    }
    void logoOnPdfPages()
    {
        QFETCH(QString, engine);
        QFETCH(bool, userLogo);
        QFETCH(bool, pdfLogo);
        QFETCH(int, pictures);
        if (!haveTool(QStringLiteral("pdfimages")))
            QSKIP("pdfimages (poppler-utils) is needed");
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        fillExam(db);
        // The clinic's PDF logo switch follows the row's data value.
        QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Padrão_Laudo (ID_Clinica, Diagnóstico, Responsável, PDF_Logotipo_Habilitar, PDF_Logotipo) "
                                                "VALUES (1, 1, 1, 1, ?)"),
                             {pdfLogo ? 1 : 0}));
        ExamPrinting::Context context = m_context;
        // The logo picture is the signature file. It only has to be a readable image for pdfimages
        // to count.
        context.logoPath = m_context.folders.signatures + QStringLiteral("ana.png");
        ExamPrinting printing(db, context);
        ScriptedMessageService messages;
        // Sets the logo option for image layouts. Page 1 is an image layout.
        QVERIFY(printing.setLogoOption(false, userLogo));
        QCOMPARE(printing.Exame_Imprimir(Exam, 1, ExamPrinting::Action::Pdf, 0, false), ExamPrinting::Result::Ok);
        // Page 1 holds one picture. A logo from either the user's option or the clinic's PDF
        // option adds a second.
        QCOMPARE(pdfImageCount(m_context.folders.pdf + Exam + QStringLiteral("_01.pdf")), pictures);
    }
};

// Supplies main. It creates the application object that painting and printing need, then runs the
// private slots in order with their data rows.
QTEST_MAIN(tst_ExamPrinting)
#include "tst_examprinting.moc"
