/*
 * Tests clsPDF995, which drives the printer by rewriting its settings INI before and after a print
 * and by polling its progress INI, and clsPadrao_PDF995, the per-computer setting that is
 * validated and read from the database. A FakeClock shared into clsPDF995 makes waits instant and
 * recorded. Its onSleep hook lets a test flip the progress flag partway through the polling.
 * ScriptedMessageService captures what would be shown, so tests compare message texts and titles.
 */
#include "app/MessageService.h"
#include "printing/pdf/clsPDF995.h"
#include "printing/pdf/clsPadrao_PDF995.h"
#include "ExamDbFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// The output path written into the settings file before a print and emptied after it.
const QString Pdf = QStringLiteral("/clinica/pdf/24000123AP_01.pdf");
// Conversion parameters written only when the settings file has none; the rows compare them byte
// for byte.
const QString Default = QStringLiteral(
    "-sDEVICE=pdfwrite -q -dMargins=\"{ -200 0 }\" -dPDFSETTINGS=/prepress -dCompatibilityLevel=1.3 -dNOPAUSE -dBATCH");

// Waits that take no time: each sleep moves the clock on and may change the
// world (the printer's progress file) through `onSleep`.
class FakeClock : public PdfPrinterClock
{
public:
    // Records each requested wait, advances the clock by it, then calls onSleep with the 1-based
    // count of sleeps so far.
    void sleep(int milliseconds) override
    {
        sleeps << milliseconds;
        now += milliseconds;
        if (onSleep)
            onSleep(int(sleeps.size()));
    }
    // Milliseconds accumulated by sleep() since construction, starting at 0.
    qint64 elapsed() const override { return now; }

    QList<int> sleeps;
    qint64 now = 0;
    std::function<void(int)> onSleep;
};

// An unreadable or missing file reads as empty, so it compares equal to an empty buffer.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened, was truncated and took every byte.
bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

// Steering the PDF995 printer through its INI files, and this computer's
// setting of it.
class tst_PdfPrinter : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // Before a print the settings file names the PDF, turns AutoLaunch off
    // and gets the default conversion only when it has none; after the print
    // the name is emptied. Every other line, comment and blank stays.
    void settingsAroundAPrint_data()
    {
        // The rows show what the rewrite keeps. CRLF endings, comments, other sections, an
        // upper-case section name and spaces around "=" all survive. Only the values of the three
        // keys change.
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray def = Default.toUtf8();
        QTest::newRow("empty conversion gets the default")
            << QByteArray("; PDF995 settings\r\n[Parameters]\r\nOutput File=\r\nUse GPL Ghostscript=1\r\nAutoLaunch=1\r\n"
                          "Conversion Parameters=\r\nInitial Dir=C:\\Users\r\n\r\n[OmniFormat]\r\nKey=Value\r\n")
            << QByteArray("; PDF995 settings\r\n[Parameters]\r\nOutput File=") + Pdf.toUtf8()
                   + QByteArray("\r\nUse GPL Ghostscript=1\r\nAutoLaunch=0\r\nConversion Parameters=") + def
                   + QByteArray("\r\nInitial Dir=C:\\Users\r\n\r\n[OmniFormat]\r\nKey=Value\r\n")
            << QByteArray("; PDF995 settings\r\n[Parameters]\r\nOutput File=\r\nUse GPL Ghostscript=1\r\nAutoLaunch=0\r\n"
                          "Conversion Parameters=") + def + QByteArray("\r\nInitial Dir=C:\\Users\r\n\r\n[OmniFormat]\r\nKey=Value\r\n");
        QTest::newRow("the user's conversion stays")
            << QByteArray("[PARAMETERS]\nOutput File = C:\\antigo.pdf\nAutoLaunch = 1\nConversion Parameters = -sDEVICE=pdfwrite -r600\n; fim\n")
            << QByteArray("[PARAMETERS]\nOutput File = ") + Pdf.toUtf8()
                   + QByteArray("\nAutoLaunch = 0\nConversion Parameters = -sDEVICE=pdfwrite -r600\n; fim\n")
            << QByteArray("[PARAMETERS]\nOutput File = \nAutoLaunch = 0\nConversion Parameters = -sDEVICE=pdfwrite -r600\n; fim\n");
        // Missing keys are appended at the end of their section, in the order Output File,
        // AutoLaunch, Conversion Parameters, ahead of the blank line before the next section.
        QTest::newRow("missing keys are added to the section")
            << QByteArray("[Parameters]\nDocument Name=Laudo\n\n[Outro]\nA=1\n")
            << QByteArray("[Parameters]\nDocument Name=Laudo\nOutput File=") + Pdf.toUtf8() + QByteArray("\nAutoLaunch=0\nConversion Parameters=")
                   + def + QByteArray("\n\n[Outro]\nA=1\n")
            << QByteArray("[Parameters]\nDocument Name=Laudo\nOutput File=\nAutoLaunch=0\nConversion Parameters=") + def
                   + QByteArray("\n\n[Outro]\nA=1\n");
    }
    void settingsAroundAPrint()
    {
        QFETCH(QByteArray, original);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QString ini = path(QStringLiteral("pdf995.ini"));
        const QString sync = path(QStringLiteral("pdfsync.ini"));
        QVERIFY(write(ini, original));
        // The progress flag already reads 0, so the after-print wait ends after its fixed first
        // sleep.
        QVERIFY(write(sync, "[Parameters]\r\nGenerating PDF CS=0\r\n"));
        ScriptedMessageService messages;
        auto clock = std::make_shared<FakeClock>();
        clsPDF995 printer(clock);
        QVERIFY(printer.PDFAntesImprimir(ini, Pdf));
        QCOMPARE(read(ini), before);
        QVERIFY(printer.PDFDepoisImprimir(ini, sync, Pdf));
        QCOMPARE(read(ini), after);
        // On failure, the message texts are printed joined by "|".
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    }

    // A settings file that is not there is said, before and after, and
    // nothing is waited for or written.
    void missingSettingsFile()
    {
        // Its folder does not exist, so the file cannot exist either.
        const QString ini = path(QStringLiteral("nao-existe/pdf995.ini"));
        ScriptedMessageService messages;
        auto clock = std::make_shared<FakeClock>();
        clsPDF995 printer(clock);
        QVERIFY(!printer.PDFAntesImprimir(ini, Pdf));
        QVERIFY(!printer.PDFDepoisImprimir(ini, path(QStringLiteral("pdfsync.ini")), Pdf));
        // The same message is shown once by each call.
        const QString text = QStringLiteral("Caminho '") + ini
                             + QStringLiteral("' do INI da impressora PDF995 não existe, PDF não será gerado.\r\n"
                                              "Vá para Padrão | PDF995 e indique o caminho correto.");
        QCOMPARE(messages.texts(), (QStringList{text, text}));
        QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
        // Neither call waits, not even the after-print one.
        QVERIFY(clock->sleeps.isEmpty());
        // The missing settings file is not created by either call.
        QVERIFY(!QFile::exists(ini));
    }

    // After the print: one second, then a second more while the printer's
    // flag reads "1", for at most a minute; the settings file is reset either way.
    void pollingTheProgressFile_data()
    {
        QTest::addColumn<QByteArray>("progress");
        QTest::addColumn<int>("clearsAfterPolls");   // -1: never
        QTest::addColumn<int>("sleeps");
        // A flag that never clears costs 1 fixed second plus 60 polls, 61 sleeps of 1000 ms, the
        // one-minute cap.
        QTest::addRow("flag never clears") << QByteArray("[PARAMETERS]\nGenerating PDF CS=1\n") << -1 << 61;
        // onSleep writes 0 on sleep 4 (1 + 3), so the check after it sees the flag cleared and
        // stops at 4 sleeps.
        QTest::addRow("clears after three polls") << QByteArray("[PARAMETERS]\nGenerating PDF CS=1\n") << 3 << 4;
        QTest::addRow("already clear") << QByteArray("[PARAMETERS]\nGenerating PDF CS=0\n") << -1 << 1;
        // A missing progress file counts as not generating: one fixed wait only.
        QTest::addRow("no progress file") << QByteArray() << -1 << 1;
    }
    void pollingTheProgressFile()
    {
        QFETCH(QByteArray, progress);
        QFETCH(int, clearsAfterPolls);
        QFETCH(int, sleeps);
        const QString ini = path(QStringLiteral("poll.ini"));
        const QString sync = path(QStringLiteral("pollsync.ini"));
        // The folder is shared across rows, so the previous row's progress file is removed first.
        QFile::remove(sync);
        QVERIFY(write(ini, "[PARAMETERS]\nOutput File=" + Pdf.toUtf8() + "\nAutoLaunch=0\n"));
        if (!progress.isEmpty())
            QVERIFY(write(sync, progress));
        auto clock = std::make_shared<FakeClock>();
        clock->onSleep = [&](int count) {
            // The first sleep is the fixed wait; the ones after it are polls.
            if (clearsAfterPolls >= 0 && count == 1 + clearsAfterPolls)
                write(sync, "[PARAMETERS]\nGenerating PDF CS=0\n");
        };
        ScriptedMessageService messages;
        clsPDF995 printer(clock);
        QVERIFY(printer.PDFDepoisImprimir(ini, sync, Pdf));
        QCOMPARE(clock->sleeps, QList<int>(sleeps, 1000));
        // The output name is emptied even when the flag never cleared.
        QCOMPARE(read(ini), QByteArray("[PARAMETERS]\nOutput File=\nAutoLaunch=0\n"));
        QVERIFY(messages.shown().isEmpty());
    }

    // The setting is checked in the order of its fields, each with its own
    // message; not in use, empty paths are accepted.
    void validation_data()
    {
        QTest::addColumn<bool>("use");
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("sync");
        QTest::addColumn<QString>("message");   // empty: valid
        // "@" stands for the temporary folder and is replaced in both paths and the expected
        // message.
        const QString ini = QStringLiteral("@/pdf995.ini");
        const QString sync = QStringLiteral("@/pdfsync.ini");
        const QString gone = QStringLiteral("@/sumiu.ini");
        QTest::addRow("not in use, empty paths") << false << QString() << QString() << QString();
        // While not in use, the paths are not checked at all, even when they point at missing
        // files.
        QTest::addRow("not in use, missing files") << false << gone << gone << QString();
        // The settings path is checked before the progress path, and an empty path and a missing
        // file each have their own message.
        QTest::addRow("settings path empty") << true << QString() << sync << QStringLiteral("Caminho do INI da impressora PDF995 não especificado");
        QTest::addRow("settings file missing") << true << gone << sync
                                               << QStringLiteral("Caminho do INI da impressora PDF995 '@/sumiu.ini' não localizado.");
        QTest::addRow("progress path empty") << true << ini << QString()
                                             << QStringLiteral("Caminho do INI de sincronização 'PDFSync.ini' da impressora PDF995 não especificado");
        QTest::addRow("progress file missing") << true << ini << gone
                                               << QStringLiteral("Caminho do INI de sincronização da impressora PDF995 '@/sumiu.ini' não localizado.");
        QTest::addRow("both there") << true << ini << sync << QString();
    }
    void validation()
    {
        QFETCH(bool, use);
        QFETCH(QString, ini);
        QFETCH(QString, sync);
        QFETCH(QString, message);
        // Both real files are written for every row so that only the configured paths decide the
        // outcome.
        QVERIFY(write(path(QStringLiteral("pdf995.ini")), "[PARAMETERS]\n"));
        QVERIFY(write(path(QStringLiteral("pdfsync.ini")), "[PARAMETERS]\n"));
        const QString root = m_dir.path();
        // Validar runs here with no working database connection.
        clsPadrao_PDF995 setting{QSqlDatabase()};
        setting.UtilizarPDF995 = use;
        // QString::replace changes ini in place and returns it, so the field gets the expanded
        // path.
        setting.PDF995Ini = ini.replace(QLatin1Char('@'), root);
        setting.PDF995SyncINI = sync.replace(QLatin1Char('@'), root);
        ScriptedMessageService messages;
        QCOMPARE(setting.Validar(), message.isEmpty());
        if (message.isEmpty()) {
            QVERIFY(messages.shown().isEmpty());
            return;
        }
        QCOMPARE(messages.texts(), QStringList{message.replace(QLatin1Char('@'), root)});
        QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
    }

    // This computer's row only; a computer without one reads as not in use,
    // and a failed read changes nothing.
    void findsThisComputersRow_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void findsThisComputersRow()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        // A row for computer 7 serves as a decoy that must not be picked up for computer 3.
        QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Padrao_PDF995 (idComputador, utilizarPDF995, PDF995Ini, PDF995SyncINI) VALUES (?, ?, ?, ?)"),
                             {7, 0, QStringLiteral("/outra/pdf995.ini"), QStringLiteral("/outra/pdfsync.ini")}));
        // Computer 3's progress path is stored as NULL, which must read back as an empty QString.
        QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Padrao_PDF995 (idComputador, utilizarPDF995, PDF995Ini, PDF995SyncINI) VALUES (?, ?, ?, ?)"),
                             {3, 1, QStringLiteral("/pdf995/res/pdf995.ini"), QVariant(QMetaType::fromType<QString>())}));
        // The key of the last insert, computer 3's row.
        const int id = ExamDb::lastId(db, QStringLiteral("Padrao_PDF995"), QStringLiteral("IdPadrao_PDF995"));

        ScriptedMessageService messages;
        clsPadrao_PDF995 setting(db);
        QVERIFY(setting.Localizar(3));
        QCOMPARE(setting.idPadrao_PDF995, id);
        QCOMPARE(setting.IdComputador, 3);
        QVERIFY(setting.UtilizarPDF995);
        QCOMPARE(setting.PDF995Ini, QStringLiteral("/pdf995/res/pdf995.ini"));
        QCOMPARE(setting.PDF995SyncINI, QString());

        // A computer id is a bound value, never SQL text.
        QVERIFY(!setting.Localizar(5));
        QVERIFY(!setting.failed());
        // A computer without a row is not a failure and resets the fields to not in use, with id 0
        // and empty paths.
        QCOMPARE(setting.idPadrao_PDF995, 0);
        QVERIFY(!setting.UtilizarPDF995);
        QVERIFY(setting.PDF995Ini.isEmpty());
        QVERIFY(messages.shown().isEmpty());

        // Reloads computer 3, then drops the table so the next read fails.
        QVERIFY(setting.Localizar(3));
        QSqlQuery drop(db);
        QVERIFY(drop.exec(QStringLiteral("DROP TABLE Padrao_PDF995")));
        QVERIFY(!setting.Localizar(3));
        QVERIFY(setting.failed());
        // A failed read keeps the values from the last good read, sets failed() and shows exactly
        // one message with a fixed lead-in.
        QCOMPARE(setting.PDF995Ini, QStringLiteral("/pdf995/res/pdf995.ini"));
        QCOMPARE(messages.shown().size(), 1);
        QVERIFY(messages.lastText().startsWith(QStringLiteral("Ao ler a configuração da impressora PDF995, ocorreu o seguinte erro:")));
    }

    // The files are found where the printer installs them, or not at all.
    void findingTheFiles()
    {
        // INICaminhoObter gives the settings file under "<install>/pdf995/res" only when it
        // exists, accepts a trailing slash, and returns empty for an empty or bare folder.
        const QString install = path(QStringLiteral("Arquivos de Programas"));
        QCOMPARE(clsPDF995::INICaminhoObter(install), QString());
        QVERIFY(QDir().mkpath(install + QStringLiteral("/pdf995/res")));
        QVERIFY(write(install + QStringLiteral("/pdf995/res/pdf995.ini"), "[PARAMETERS]\n"));
        QCOMPARE(clsPDF995::INICaminhoObter(install), install + QStringLiteral("/pdf995/res/pdf995.ini"));
        QCOMPARE(clsPDF995::INICaminhoObter(install + QLatin1Char('/')), install + QStringLiteral("/pdf995/res/pdf995.ini"));
        QCOMPARE(clsPDF995::INICaminhoObter(QString()), QString());

        // SyncINICaminhoObter checks "<all>/pdf995/pdfsync.ini" before "<all>/dados de
        // aplicativos/pdf995/pdfsync.ini", and returns empty when neither exists or the folder is
        // empty.
        const QString all = path(QStringLiteral("Todos os Usuários"));
        QCOMPARE(clsPDF995::SyncINICaminhoObter(QString()), QString());
        QCOMPARE(clsPDF995::SyncINICaminhoObter(all), QString());
        QVERIFY(QDir().mkpath(all + QStringLiteral("/dados de aplicativos/pdf995")));
        QVERIFY(write(all + QStringLiteral("/dados de aplicativos/pdf995/pdfsync.ini"), "[PARAMETERS]\n"));
        QCOMPARE(clsPDF995::SyncINICaminhoObter(all), all + QStringLiteral("/dados de aplicativos/pdf995/pdfsync.ini"));
        // The first candidate wins.
        QVERIFY(QDir().mkpath(all + QStringLiteral("/pdf995")));
        QVERIFY(write(all + QStringLiteral("/pdf995/pdfsync.ini"), "[PARAMETERS]\n"));
        // With both files present and a trailing slash, the first candidate is still the one
        // returned.
        QCOMPARE(clsPDF995::SyncINICaminhoObter(all + QLatin1Char('/')), all + QStringLiteral("/pdf995/pdfsync.ini"));
    }
};

QTEST_GUILESS_MAIN(tst_PdfPrinter)
#include "tst_pdfprinter.moc"
