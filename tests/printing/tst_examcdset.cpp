/*
 * Tests ExamCdSet, which prints an exam's report pages to PDF and copies them into a fixed folder
 * under the program-files folder. It also tests ExamCdRecording, whose command checks the selected
 * exam, the user's permission, a video among the strip's pictures and the recording program before
 * making that set and starting the program. Each case builds a fresh database through the fixture,
 * with one exam of two report pages and another exam whose PDF already sits in the PDF folder, and
 * watches the messages through ScriptedMessageService. init empties the PDF and program-files
 * folders before each case, so files from one case never reach the next. The recording program is
 * a small shell script written per case, which leaves a marker file or records its arguments and
 * the set it found.
 */
#include "app/MessageService.h"
#include "printing/ExamPrinting.h"
#include "printing/pdf/ExamCdRecording.h"
#include "printing/pdf/ExamCdSet.h"
#include "ExamDbFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The exam under test, and another exam whose PDF must survive every run untouched.
const QString Exam = QStringLiteral("24000123AP");
const QString Other = QStringLiteral("24000999AP");

// Gives an empty array when the file can't be opened, so a missing file compares as different
// instead of stopping the test.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QStringList files(const QString &folder)
{
    // Lists hidden files too, so a leftover dot-file in the set folder would show up. Names come
    // sorted, which is what lets them be compared with fixed lists.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// An exam's PDF set for a CD, and the record-to-CD command that makes it and
// starts the clinic's recording program.
class tst_ExamCdSet : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Ids and folders are set once in initTestCase; only the PDF folder is reset before each case.
    ExamPrinting::Context m_context;

    // Creates the folder and returns it with a trailing slash, the form the context and the
    // expected paths add file names onto.
    QString folder(const QString &name) const
    {
        QDir().mkpath(m_dir.filePath(name));
        return m_dir.filePath(name) + QLatin1Char('/');
    }
    QString programFiles() const { return m_dir.filePath(QStringLiteral("programas")) + QLatin1Char('/'); }
    // The folder ExamCdSet is expected to fill; setOfTheExam checks that set.folder() returns
    // exactly this path.
    QString setFolder() const { return programFiles() + QStringLiteral("Vellumar/CDROM/Temp/PDF/"); }

    // Two text pages for the exam; another exam with a PDF of its own in the PDF folder.
    void fill(const QSqlDatabase &db)
    {
        // Pages 1 and 2 become Exam_01.pdf and Exam_02.pdf. The page added with -1, -1 produces no
        // file, as examWithoutPages shows.
        ExamDb::addExam(db, Exam, QDate(2024, 1, 10));
        ExamDb::addPage(db, Exam, 1, 11);
        ExamDb::addPage(db, Exam, 2, 11);
        ExamDb::addPage(db, Exam, -1, -1);
        ExamDb::addStage(db, Exam, 1, QStringLiteral("Microscopia"), QString(), QStringLiteral("Gastrite crônica leve."));
        ExamDb::addExam(db, Other, QDate(2024, 1, 11));
        ExamDb::addPage(db, Other, 1, 11);
        // Another exam's PDF already in the PDF folder: a run for Exam must neither copy it nor
        // remove it.
        QVERIFY(write(m_context.folders.pdf + Other + QStringLiteral("_01.pdf"), "%PDF-1.4 outro exame"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Report files, templates and page layouts come from the source tree, so the pages are
        // printed with the real templates.
        const QString source = qEnvironmentVariable("VELLUMAR_SOURCE_DIR");
        QVERIFY2(!source.isEmpty(), "VELLUMAR_SOURCE_DIR names the source tree");
        m_context.userId = 1;
        m_context.clinicId = 1;
        m_context.workstationId = 1;
        m_context.folders.images = folder(QStringLiteral("imagens"));
        m_context.folders.signatures = folder(QStringLiteral("assinaturas"));
        m_context.folders.reportFiles = source + QStringLiteral("/resources/reports/");
        m_context.folders.reportPrintTemplates = source + QStringLiteral("/resources/reports/");
        m_context.folders.pageLayouts = source + QStringLiteral("/resources/layouts/");
    }

    void init()
    {
        // Both folders are removed before each case, so a set or PDF left by one case can't make
        // the next one pass.
        QDir(m_dir.filePath(QStringLiteral("pdf"))).removeRecursively();
        QDir(programFiles()).removeRecursively();
        m_context.folders.pdf = folder(QStringLiteral("pdf"));
        // The set folder exists at the start of each case; folderRefusals removes it itself to
        // reach the missing-folder message.
        QVERIFY(QDir().mkpath(setFolder()));
    }

    // The folder ends up holding exactly this exam's pages, as the print run
    // wrote them: what an earlier exam left is gone, another exam's PDFs
    // stay where they are.
    void setOfTheExam_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void setOfTheExam()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        fill(fresh.db());
        // An earlier exam's page and a hidden file left in the set folder; both must be gone after
        // the run.
        QVERIFY(write(setFolder() + QStringLiteral("99000001AP_01.pdf"), "velho"));
        QVERIFY(write(setFolder() + QStringLiteral(".escondido"), "velho"));

        ScriptedMessageService messages;
        ExamPrinting printing(fresh.db(), m_context);
        ExamCdSet set(fresh.db(), printing, programFiles());
        QCOMPARE(set.folder(), setFolder());
        // The set must hold byte-for-byte copies of the pages printed into the PDF folder, and no
        // warning may be shown.
        QVERIFY(set.Gerar_PDF(Exam));
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
        const QStringList pages{Exam + QStringLiteral("_01.pdf"), Exam + QStringLiteral("_02.pdf")};
        QCOMPARE(files(setFolder()), pages);
        for (const QString &page : pages) {
            QVERIFY(read(setFolder() + page).startsWith("%PDF"));
            QCOMPARE(read(setFolder() + page), read(m_context.folders.pdf + page));
        }
        QVERIFY(files(m_context.folders.pdf).contains(Other + QStringLiteral("_01.pdf")));
        // The PDF run records the exit date.
        QVERIFY(!ExamDb::scalar(fresh.db(), QStringLiteral("SELECT Data_Saída FROM Exame WHERE Número_Exame = ?"), {Exam}).isNull());
    }

    // A page without its PDF is said and the set is not complete: an older
    // PDF of that page in the PDF folder is not taken for it; the other
    // pages are still copied.
    void incompleteSet_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void incompleteSet()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        fill(fresh.db());
        // Page 2 on a layout the installation has no template for.
        QVERIFY(ExamDb::exec(fresh.db(), QStringLiteral("UPDATE Exame_Página SET Num_Layout = 97 WHERE Número_Exame = ? AND Num_Página = 2"), {Exam}));
        // A stale page 2 from an earlier run. Gerar_PDF must not take it for the new page, so it
        // returns false and names the file that wasn't made.
        QVERIFY(write(m_context.folders.pdf + Exam + QStringLiteral("_02.pdf"), "%PDF-1.4 de ontem"));

        ScriptedMessageService messages;
        ExamPrinting printing(fresh.db(), m_context);
        ExamCdSet set(fresh.db(), printing, programFiles());
        QVERIFY(!set.Gerar_PDF(Exam));
        QCOMPARE(messages.lastText(), QStringLiteral("O arquivo '") + m_context.folders.pdf + Exam + QStringLiteral("_02.pdf' não foi criado"));
        QCOMPARE(messages.shown().last().title, QStringLiteral("Atenção!"));
        // Page 1 is still copied although the set is incomplete.
        QCOMPARE(files(setFolder()), QStringList{Exam + QStringLiteral("_01.pdf")});
    }

    // An exam without report pages has no set: page 01 is missing.
    void examWithoutPages_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void examWithoutPages()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        fill(fresh.db());
        const QString bare = QStringLiteral("24000555AP");
        ExamDb::addExam(fresh.db(), bare, QDate(2024, 2, 1));
        // The new exam has only a -1 page, so nothing is printed: page 01 is reported missing and
        // nothing is copied.
        ExamDb::addPage(fresh.db(), bare, -1, -1);
        ScriptedMessageService messages;
        ExamPrinting printing(fresh.db(), m_context);
        ExamCdSet set(fresh.db(), printing, programFiles());
        QVERIFY(!set.Gerar_PDF(bare));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("O arquivo '") + m_context.folders.pdf + bare + QStringLiteral("_01.pdf' não foi criado")});
        QVERIFY(files(setFolder()).isEmpty());
    }

    // Without the program-files folder the set's folder would be taken from
    // the working folder: nothing is cleared there. A set folder that is not
    // there is said too.
    void folderRefusals_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void folderRefusals()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        fill(fresh.db());
        // The working folder is switched to a scratch folder holding the relative set path, so a
        // set folder resolved from an empty program-files path would land on the saved file. The
        // working folder is restored before any check, so a failed check can't leave the process
        // in the scratch folder.
        const QString working = QDir::currentPath();
        QTemporaryDir elsewhere;
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        QVERIFY(QDir().mkpath(QStringLiteral("Vellumar/CDROM/Temp/PDF")));
        QVERIFY(write(QStringLiteral("Vellumar/CDROM/Temp/PDF/guardado.pdf"), "guardado"));
        ScriptedMessageService messages;
        ExamPrinting printing(fresh.db(), m_context);
        // An empty program-files path is refused with the not-configured message before anything
        // is printed. Afterwards the PDF folder still holds only the other exam's file.
        const bool made = ExamCdSet(fresh.db(), printing, QString()).Gerar_PDF(Exam);
        const bool kept = QFile::exists(QStringLiteral("Vellumar/CDROM/Temp/PDF/guardado.pdf"));
        QDir::setCurrent(working);
        QVERIFY(!made);
        QVERIFY(kept);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("A pasta de programas ('ProgramFilesFolder') não está configurada, portanto os "
                                                             "PDF do exame para o CD não serão gerados.")});
        QVERIFY(files(m_context.folders.pdf) == QStringList{Other + QStringLiteral("_01.pdf")});

        messages.clear();
        // With the program-files folder gone, the missing-path message names the full set folder.
        QDir(programFiles()).removeRecursively();
        QVERIFY(!ExamCdSet(fresh.db(), printing, programFiles()).Gerar_PDF(Exam));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Não foi localizado o caminho '") + setFolder() + QLatin1Char('\'')});
    }

    // The command refuses, in order, without an exam, without the
    // permission, without a video among the strip's pictures and without the
    // recording program; a refusal neither makes the set nor starts anything.
    void recordingRefusals_data()
    {
        QTest::addColumn<QString>("exam");
        QTest::addColumn<int>("permission");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("program");   // "": none, "plain": not executable, "ok": executable
        QTest::addColumn<QString>("message");
        // The two lists differ in which tag fields are True. The command takes the strip in video
        // as having a video and the strip in stills as having none.
        const QStringList video{QStringLiteral("/img/24000123AP001.jpg,5,False,False,0|0|0|0,"),
                                QStringLiteral("/img/24000123AP002.jpg,6,False,True,0|0|0|0,")};
        const QStringList stills{QStringLiteral("/img/24000123AP001.jpg,5,False,False,0|0|0|0,"),
                                 QStringLiteral("/img/24000123AP002.jpg,6,True,False,0|0|0|0,")};
        // '@' is replaced by the row's server folder when the messages are compared. The double
        // blank after the comma is part of the expected text.
        const QString noProgram = QStringLiteral("Não foi localizado o arquivo '@VideoBackup',  portanto não será possível executá-lo.");
        // Rows follow the order of the checks. Each breaks only the check it targets; the
        // empty-strip row also lowers permission to 1, which still passes that check.
        QTest::addRow("no exam") << QString() << 2 << video << "ok" << QStringLiteral("Selecione um exame.");
        QTest::addRow("no permission") << Exam << 0 << video << "ok" << QStringLiteral("Usuário não tem permissão para gravar CD.");
        QTest::addRow("no video") << Exam << 2 << stills << "ok"
                                  << QStringLiteral("Exame não tem vídeo associado, para gravar um CD\\DVD selecione um exame com vídeo associado.");
        QTest::addRow("empty strip") << Exam << 1 << QStringList() << "ok"
                                     << QStringLiteral("Exame não tem vídeo associado, para gravar um CD\\DVD selecione um exame com vídeo associado.");
        QTest::addRow("no program") << Exam << 2 << video << "" << noProgram;
        QTest::addRow("program not executable") << Exam << 2 << video << "plain" << noProgram;
    }
    void recordingRefusals()
    {
        QFETCH(QString, exam);
        QFETCH(int, permission);
        QFETCH(QStringList, tags);
        QFETCH(QString, program);
        QFETCH(QString, message);
        VL_FRESH_DB(fresh, QStringLiteral("sqlite"));
        VL_SCHEMA(fresh);
        fill(fresh.db());
        // Each row gets its own server folder, named after its data tag, so a marker left by one
        // row can't satisfy another.
        const QString server = folder(QStringLiteral("servidor-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        const QString ran = server + QStringLiteral("rodou");
        if (!program.isEmpty()) {
            // The script only touches the marker file, so the marker exists if and only if the
            // program was started.
            QVERIFY(write(server + QStringLiteral("VideoBackup"), "#!/bin/sh\ntouch '" + ran.toUtf8() + "'\n"));
            // Only the "ok" row makes the script executable; "plain" leaves a file the command
            // must still refuse.
            if (program == QLatin1String("ok"))
                QVERIFY(QFile::setPermissions(server + QStringLiteral("VideoBackup"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        // A file already in the set folder must still be there afterwards, showing that a refusal
        // doesn't touch the set.
        QVERIFY(write(setFolder() + QStringLiteral("anterior.pdf"), "anterior"));

        ScriptedMessageService messages;
        ExamPrinting printing(fresh.db(), m_context);
        ExamCdSet set(fresh.db(), printing, programFiles());
        ExamCdRecording::Setup setup;
        setup.serverProgramFolder = server;
        setup.userLogin = QStringLiteral("ana");
        setup.userName = QStringLiteral("Ana Souza");
        // Only the CD permission item gets the row's level; every other item is granted level 2.
        setup.permission = [permission](const QString &item) { return item == ExamCdRecording::Permission ? permission : 2; };
        setup.examNumber = [exam] { return exam; };
        setup.stripTags = [tags] { return tags; };
        QVERIFY(!ExamCdRecording(setup, set).cmdLaudo_GravarCD());
        QCOMPARE(messages.texts(), QStringList{message.replace(QLatin1Char('@'), server)});
        QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
        QCOMPARE(files(setFolder()), QStringList{QStringLiteral("anterior.pdf")});
        // A short wait gives a wrongly started program time to create its marker before the
        // marker's absence is checked.
        QTest::qWait(50);
        QVERIFY(!QFile::exists(ran));
    }

    // The set is made, then the program runs on its own with one argument:
    // "login,name,exam", however many blanks and commas the name holds.
    void recordingStartsTheProgram_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void recordingStartsTheProgram()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        fill(fresh.db());
        // A server folder name with blanks, to show the program path is passed whole rather than
        // split.
        const QString server = folder(QStringLiteral("servidor com espaço ") + engine);
        const QString argv = server + QStringLiteral("argv.txt");
        const QString listing = server + QStringLiteral("conjunto.txt");
        // Removes any earlier record so the wait below sees only this run's file.
        QFile::remove(argv);
        // Records its arguments, one a line after their count, and the set it found.
        QVERIFY(write(server + QStringLiteral("VideoBackup"),
                      "#!/bin/sh\nls '" + setFolder().toUtf8() + "' > '" + listing.toUtf8() + "'\nprintf '%s\\n' \"$#\" \"$@\" > '"
                          + argv.toUtf8() + ".tmp'\nmv '" + argv.toUtf8() + ".tmp' '" + argv.toUtf8() + "'\n"));
        // The script writes the argument count and then each argument on its own line to a
        // temporary file and renames it, so the test never reads a half-written record.
        QVERIFY(QFile::setPermissions(server + QStringLiteral("VideoBackup"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        ScriptedMessageService messages;
        ExamPrinting printing(fresh.db(), m_context);
        ExamCdSet set(fresh.db(), printing, programFiles());
        ExamCdRecording::Setup setup;
        setup.serverProgramFolder = server;
        setup.userLogin = QStringLiteral("ana");
        // A name with commas, a semicolon, a command substitution and quotes; the expected record
        // shows it arrives unchanged inside one argument.
        setup.userName = QStringLiteral("Ana Maria, de Souza; $(rm -rf x) 'Jr'");
        setup.permission = [](const QString &) { return 2; };
        setup.examNumber = [] { return Exam; };
        setup.stripTags = [] { return QStringList{QStringLiteral("/img/24000123AP002.jpg,6,False,True,0|0|0|0,")}; };
        // The command returns once the program has started. The program runs on its own, so its
        // record is awaited by polling.
        QVERIFY(ExamCdRecording(setup, set).cmdLaudo_GravarCD());
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
        // Up to 20 seconds for the detached program to write its record.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(argv), 20000);
        // Count 1: login, name and exam joined by commas into one argument, with the name neither
        // split nor quoted.
        QCOMPARE(QString::fromUtf8(read(argv)), QStringLiteral("1\nana,Ana Maria, de Souza; $(rm -rf x) 'Jr',24000123AP\n"));
        // The listing shows the set was already complete, with exactly the two pages, when the
        // program started.
        QCOMPARE(QString::fromUtf8(read(listing)), Exam + QStringLiteral("_01.pdf\n") + Exam + QStringLiteral("_02.pdf\n"));
    }
};

QTEST_MAIN(tst_ExamCdSet)
#include "tst_examcdset.moc"
