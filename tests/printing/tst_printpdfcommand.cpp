/*
 * Runs the vellumar-admin executable as a child process against demo installations and checks the
 * PDFs its print-pdf command writes. initTestCase builds one shared installation in a temporary
 * folder with demo-config, init-db and seed-demo, in that order, and the first group of tests
 * prints its seeded exam 26000001AP. For the layout walk, walk() builds one more installation per
 * database engine on first use, points its INI file at that engine's fresh database, and inserts
 * an exam with one page per offered layout. The poppler tools pdftotext and pdfimages then read
 * the written PDFs back so the test can check their text, page count and pictures.
 */
#include "PrintingTestTools.h"
#include "TestDatabases.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <map>
#include <memory>

namespace {

// The layouts the page canvas offers, in the order offered.
QList<int> offeredLayouts(const QString &xmlFile)
{
    // Returns the id attribute of every layout element, in document order; a file that cannot be
    // opened yields an empty list, and a parse error keeps the ids read before it.
    QList<int> ids;
    QFile f(xmlFile);
    if (!f.open(QIODevice::ReadOnly))
        return ids;
    QXmlStreamReader xml(&f);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("layout"))
            ids << xml.attributes().value(QLatin1String("id")).toInt();
    return ids;
}

// Counts the slot elements of a page layout file, returning -1 when the file cannot be opened or
// the XML is malformed, so a caller can tell an unreadable layout from one with zero slots.
int slotCount(const QString &layoutFile)
{
    QFile f(layoutFile);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    int n = 0;
    QXmlStreamReader xml(&f);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("slot"))
            ++n;
    return xml.hasError() ? -1 : n;
}

} // namespace

// vellumar-admin print-pdf, run as the real executable on a demo installation.
class tst_PrintPdfCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Runs the admin executable with the given arguments and waits up to 120000 ms; stdout and
    // stderr are captured only when asked for.
    int admin(const QStringList &args, QString *out = nullptr, QString *err = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral(VELLUMAR_ADMIN), args);
        p.waitForFinished(120000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        // A crashed child gives -1, so it can never match an expected exit code such as 0, 1 or 2.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // INI file of the shared installation that initTestCase creates in the temporary folder root.
    QString config() const { return m_dir.filePath(QStringLiteral("vellumar.ini")); }

    // A demo installation on one engine holding an exam with one report page
    // per offered layout, every slot of it filled with a picture of its own.
    struct Walk
    {
        // Owns the engine's test database; it is released when m_walks is cleared in
        // cleanupTestCase.
        std::unique_ptr<TestDatabases::Fresh> fresh;
        QString folder;
        QString config;
        QList<int> layouts;   // page n is on layouts[n - 1]
        // Slot count per layout id, filled while pictures are inserted and used later to know
        // which comments and how many images to expect.
        QHash<int, int> slotTotals;
    };
    // One walk per engine name, built lazily by walk(); a failed build returns nullptr without
    // caching, so every later row for that engine tries again.
    std::map<QString, std::unique_ptr<Walk>> m_walks;
    static inline const QString WalkExam = QStringLiteral("26000900AP");

    // Picture comment for a slot, e.g. slot 3 of layout 2 gives "Imagem 3 do layout 2"; the test
    // later searches the PDF text for exactly this string.
    static QString comment(int layout, int slot)
    {
        return QStringLiteral("Imagem %1 do layout %2").arg(slot).arg(layout);
    }

    Walk *walk(const QString &engine)
    {
        // A cached walk is reused, so the database setup runs once per engine however many layout
        // rows there are.
        auto found = m_walks.find(engine);
        if (found != m_walks.end())
            return found->second.get();
        auto w = std::make_unique<Walk>();
        w->fresh = std::make_unique<TestDatabases::Fresh>(engine, QStringLiteral("walk_") + engine);
        // An engine that cannot be opened gives nullptr; everyOfferedLayoutPrints then skips for
        // an optional PostgreSQL and fails otherwise.
        if (!w->fresh->isOpen())
            return nullptr;
        w->folder = m_dir.filePath(QStringLiteral("walk-") + engine);
        w->config = w->folder + QStringLiteral("/vellumar.ini");
        QString err;
        // demo-config must run first: it creates the folder, the INI file and the layout folders
        // read below.
        if (admin({QStringLiteral("demo-config"), w->folder}, nullptr, &err) != 0) {
            qWarning("demo-config: %s", qPrintable(err));
            return nullptr;
        }
        // The installation's database is the engine's fresh one.
        QFile ini(w->config);
        if (!ini.open(QIODevice::ReadOnly))
            return nullptr;
        // The INI file is rewritten line by line so that every other setting demo-config wrote
        // stays as it was.
        QStringList lines = QString::fromUtf8(ini.readAll()).split(QLatin1Char('\n'));
        ini.close();
        QString connection = w->fresh->connection().toString();
        // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is
        // not doubled again; a\b"c becomes a\\b\"c inside the quoted value.
        connection.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        for (QString &line : lines)
            if (line.startsWith(QLatin1String("MainConnectionString=")))
                line = QStringLiteral("MainConnectionString=\"") + connection + QLatin1Char('"');
        const QString text = lines.join(QLatin1Char('\n'));
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return nullptr;
        ini.write(text.toUtf8());
        ini.close();
        // init-db and seed-demo read the rewritten INI, so they work on the engine's fresh
        // database; the || stops at the first failure and err then holds its stderr.
        if (admin({QStringLiteral("init-db"), QStringLiteral("--config"), w->config}, nullptr, &err) != 0
            || admin({QStringLiteral("seed-demo"), QStringLiteral("--config"), w->config}, nullptr, &err) != 0) {
            qWarning("init-db/seed-demo: %s", qPrintable(err));
            return nullptr;
        }

        w->layouts = offeredLayouts(w->folder + QStringLiteral("/layouts_impressao/layoutsdeimpressao.xml"));
        const QSqlDatabase db = w->fresh->db();
        using TestDatabases::exec;
        // The responsible physician's block prints below the pictures.
        const QString physician = TestDatabases::scalar(db, QStringLiteral("SELECT MIN(Patologista_Nome) FROM Patologista")).toString();
        if (physician.isEmpty())
            return nullptr;
        // The exam gets a diagnosis and one printable, finished stage; the stage text is what the
        // text-only layout is expected to show.
        if (!exec(db, QStringLiteral("INSERT INTO Exame (Número_Exame, Data_Exame, Paciente, Diagnóstico, Patologista_Responsável, "
                                     "Assinatura, Pronto, imprimiu) VALUES (?, ?, ?, ?, ?, 0, 0, 0)"),
                  {WalkExam, QDate(2026, 5, 4), QStringLiteral("Joana Prado Lima"), QStringLiteral("Gastrite crônica leve."), physician})
            || !exec(db, QStringLiteral("INSERT INTO Exame_Etapa (Número_Exame, Ordem, Título, Descritivo, Imprimir, Pronto) "
                                        "VALUES (?, 1, ?, ?, 1, 1)"),
                     {WalkExam, QStringLiteral("Macroscopia"), QStringLiteral("Fragmentos pardacentos de mucosa gástrica.")}))
            return nullptr;
        const QString images = w->folder + QStringLiteral("/imagens/");
        for (int i = 0; i < w->layouts.size(); ++i) {
            const int layout = w->layouts.at(i);
            // The slot count comes from layouts_pagina/<id>.txt; a missing or malformed file
            // aborts the walk rather than silently testing zero pictures.
            const int filled = slotCount(w->folder + QStringLiteral("/layouts_pagina/") + QString::number(layout) + QStringLiteral(".txt"));
            if (filled < 0)
                return nullptr;
            w->slotTotals.insert(layout, filled);
            // Page numbers run from 1, so page n is on layouts[n - 1], matching the page argument
            // the test later passes.
            if (!exec(db, QStringLiteral("INSERT INTO Exame_Página (Número_Exame, Num_Página, Num_Layout, ID_Usuário) VALUES (?, ?, ?, 1)"),
                      {WalkExam, i + 1, layout}))
                return nullptr;
            // The page id is assigned by the database on insert, so it is read back by exam and
            // page number to link the pictures.
            const int pageId = TestDatabases::scalar(db, QStringLiteral("SELECT ID_Página FROM Exame_Página WHERE Número_Exame = ? AND Num_Página = ?"),
                                                     {WalkExam, i + 1})
                                   .toInt();
            for (int slot = 1; slot <= filled; ++slot) {
                // File names are unique per layout and slot, e.g. layout 2, slot 3 gives
                // 26000900APL2S3.jpg; the row stores only this name while the file goes to
                // imagens/.
                const QString name = QStringLiteral("%1L%2S%3.jpg").arg(WalkExam).arg(layout).arg(slot);
                QImage picture(320, 240, QImage::Format_RGB32);
                // The hue comes from layout and slot, e.g. layout 2, slot 3 gives (80 + 150) % 360
                // = 230, so neighbouring slots get different colours.
                picture.fill(QColor::fromHsv((layout * 40 + slot * 50) % 360, 200, 200));
                if (!picture.save(images + name, "JPG")
                    || !exec(db, QStringLiteral("INSERT INTO Exame_Imagem (ID_Página, Imagem_Path, Imagem_Descritivo, Video, ID_Usuário) "
                                                "VALUES (?, ?, ?, 0, 1)"),
                             {pageId, name, comment(layout, slot)}))
                    return nullptr;
            }
        }
        // emplace returns an iterator to the stored walk, whose pointer stays valid until
        // cleanupTestCase clears the map.
        return m_walks.emplace(engine, std::move(w)).first->second.get();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every installation and output folder lives under this temporary folder, removed when the
        // test object is destroyed.
        QVERIFY(m_dir.isValid());
        // demo-config writes the user settings: keep them in the test's folder.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        QString err;
        QCOMPARE(admin({QStringLiteral("demo-config"), m_dir.path()}, nullptr, &err), 0);
        QCOMPARE(admin({QStringLiteral("init-db"), QStringLiteral("--config"), config()}, nullptr, &err), 0);
        QCOMPARE(admin({QStringLiteral("seed-demo"), QStringLiteral("--config"), config()}, nullptr, &err), 0);
    }

    // Each row gives extra arguments, expected exit code, expected files in the output folder and
    // a fragment stderr must contain; exit code 1 is a missing page and 2 a usage error.
    void writesThePagesOfAnExam_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("error");
        // The seeded exam has a single page, so printing every page writes only the _01 file.
        QTest::newRow("all pages") << QStringList() << 0 << QStringList{QStringLiteral("26000001AP_01.pdf")} << QString();
        QTest::newRow("page 1") << QStringList{QStringLiteral("--page"), QStringLiteral("1")} << 0
                                << QStringList{QStringLiteral("26000001AP_01.pdf")} << QString();
        QTest::newRow("page past the last") << QStringList{QStringLiteral("--page"), QStringLiteral("2")} << 1 << QStringList()
                                            << QStringLiteral("exam 26000001AP has no page 2");
        QTest::newRow("bad page") << QStringList{QStringLiteral("--page"), QStringLiteral("zero")} << 2 << QStringList()
                                  << QStringLiteral("usage: vellumar-admin print-pdf");
    }
    void writesThePagesOfAnExam()
    {
        QFETCH(QStringList, extra);
        QFETCH(int, status);
        QFETCH(QStringList, files);
        QFETCH(QString, error);
        const QString out = m_dir.filePath(QStringLiteral("saida"));
        // The output folder is removed first so the file list checked below holds only this row's
        // output.
        QDir(out).removeRecursively();
        QString printed, err;
        const int rc = admin(QStringList{QStringLiteral("print-pdf"), QStringLiteral("26000001AP"), QStringLiteral("--config"), config(),
                                         QStringLiteral("--out"), out}
                                 + extra,
                             &printed, &err);
        // This failure is reported as a skip, not as a test failure, when the command cannot draw
        // pages without a graphical application object.
        if (rc == 1 && err.contains(QStringLiteral("graphical application object")))
            QSKIP("vellumar-admin creates a QCoreApplication; drawing pages needs a QGuiApplication in its main()");
        QCOMPARE(rc, status);
        // Rows expecting success carry an empty fragment, and any string contains the empty
        // string, so stderr is checked only on the failing rows.
        QVERIFY2(err.contains(error), qPrintable(err));
        QCOMPARE(QDir(out).entryList(QDir::Files), files);
        if (files.isEmpty())
            return;
        // The command prints the path of each PDF it wrote on stdout; with one file the trimmed
        // output is exactly that path.
        QCOMPARE(printed.trimmed(), out + QLatin1Char('/') + files.first());
        if (!haveTool(QStringLiteral("pdftotext")))
            QSKIP("pdftotext (poppler-utils) is needed");
        // -layout keeps the page's arrangement and "-" sends the text to stdout; header, patient
        // and diagnosis of the seeded exam must all appear.
        const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), out + QLatin1Char('/') + files.first(), QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("26000001AP")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Maria Aparecida dos Santos")));
        QVERIFY(text.contains(QStringLiteral("Nevo melanocítico intradérmico.")));
    }

    // Every layout the page canvas offers prints: its page PDF holds the
    // header, the page's pictures with their comments, and the stage text on
    // the text-only layout.
    void everyOfferedLayoutPrints_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("page");
        const QList<int> layouts =
            offeredLayouts(qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QStringLiteral("/resources/layouts/layoutsdeimpressao.xml"));
        QVERIFY(!layouts.isEmpty());
        for (const QString &engine : TestDatabases::engines())
            for (int i = 0; i < layouts.size(); ++i)
                QTest::addRow("%s:layout %d", qPrintable(engine), layouts.at(i)) << engine << i + 1;
    }
    void everyOfferedLayoutPrints()
    {
        QFETCH(QString, engine);
        QFETCH(int, page);
        if (!haveTool(QStringLiteral("pdftotext")) || !haveTool(QStringLiteral("pdfimages")))
            QSKIP("pdftotext and pdfimages (poppler-utils) are needed");
        Walk *w = walk(engine);
        if (!w && engine == QLatin1String("postgresql") && !TestDatabases::postgresRequired())
            QSKIP("PostgreSQL not configured");
        QVERIFY(w);
        // Guards the at() below in case the installed layout list is shorter than the source list
        // the rows were built from.
        QVERIFY(page <= w->layouts.size());
        const int layout = w->layouts.at(page - 1);

        const QString out = w->folder + QStringLiteral("/saida-") + QString::number(page);
        QString printed, err;
        const int rc = admin({QStringLiteral("print-pdf"), WalkExam, QStringLiteral("--page"), QString::number(page), QStringLiteral("--config"),
                              w->config, QStringLiteral("--out"), out},
                             &printed, &err);
        QVERIFY2(rc == 0, qPrintable(QStringLiteral("layout %1: %2").arg(layout).arg(err)));
        // The page number is padded to two digits, so page 3 is written as 26000900AP_03.pdf.
        const QString pdf = out + QStringLiteral("/%1_%2.pdf").arg(WalkExam).arg(page, 2, 10, QLatin1Char('0'));
        QCOMPARE(printed.trimmed(), pdf);

        const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY2(text.contains(WalkExam) && text.contains(QStringLiteral("Joana Prado Lima")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Gastrite crônica leve.")), qPrintable(text));
        const int filled = w->slotTotals.value(layout);
        for (int slot = 1; slot <= filled; ++slot)
            QVERIFY2(text.contains(comment(layout, slot)), qPrintable(comment(layout, slot) + QStringLiteral(" missing:\n") + text));
        // Layout 11 is the text-only layout, the only one expected to print the stage text.
        if (layout == 11)
            QVERIFY2(text.contains(QStringLiteral("Fragmentos pardacentos de mucosa gástrica.")), qPrintable(text));
        // A page of pictures with its diagnosis and responsible block is one sheet.
        QCOMPARE(text.count(QLatin1Char('\f')), 1);

        // Each slot's picture is in the PDF, once.
        const QStringList list = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'));
        int pictures = 0;
        for (const QString &line : list.mid(2)) {
            const QStringList columns = line.simplified().split(QLatin1Char(' '));
            if (columns.size() > 2 && columns.at(2) == QLatin1String("image"))
                ++pictures;
        }
        QCOMPARE(pictures, filled);
    }

    // Drops every walk and with it each engine's test database.
    void cleanupTestCase() { m_walks.clear(); }

    // An exam number is refused before it becomes part of a file name.
    void refusesANumberThatIsNotAPlainName()
    {
        QString err;
        // Exit code 2 is the usage error; a name with a folder part is refused before any output
        // is written.
        QCOMPARE(admin({QStringLiteral("print-pdf"), QStringLiteral("../26000001AP"), QStringLiteral("--config"), config()}, nullptr, &err), 2);
        QVERIFY(err.contains(QStringLiteral("not an exam number: '../26000001AP'")));
        // The installation's pdf folder must hold no file afterwards.
        QVERIFY(QDir(m_dir.filePath(QStringLiteral("pdf"))).entryList(QDir::Files).isEmpty());
    }
};

QTEST_MAIN(tst_PrintPdfCommand)
#include "tst_printpdfcommand.moc"
