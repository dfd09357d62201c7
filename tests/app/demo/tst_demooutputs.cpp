/*
 * Runs the admin tool named by VELLUMAR_ADMIN as a child process to build a demo folder, create
 * its database and seed it, then checks the files the tool and the demo's recorder write.
 * initTestCase does this setup once and reads the first workstation, the single clip exam and the
 * lowest exam number from the SQLite database, using a named connection it removes again. The
 * later slots rely on those fields and on the shared temporary folder, so they must run after
 * initTestCase.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Yields an empty array when the file cannot be opened, so a missing file surfaces as a failed
// comparison later.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits up to 120000 ms (two minutes) for the process. Standard error is captured only when err is
// given, and a crash returns -1 instead of an exit code.
int run(const QString &program, const QStringList &args, QString *err = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

// What a demo installation prepared by vellumar-admin writes outside its
// database: the label buttons print into files of its label folder, an
// endoscopy exam has a clip, and the stand-in recorder copies an exam's CD set
// into the demo.
class tst_DemoOutputs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled by initTestCase from the seeded database and used as the label exam, the recorder's
    // exam and the clip's file name.
    QString m_workstation;
    QString m_clipExam;
    QString m_clip;
    QString m_firstExam;

    // demo-config writes vellumar.ini at the top of the demo folder, and each tool call passes it
    // through --config.
    QString config() const { return m_dir.filePath(QStringLiteral("vellumar.ini")); }
    QString demo(const QString &relative) const { return m_dir.filePath(relative); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Points XDG_CONFIG_HOME into the temporary folder, so per-user configuration looked up by
        // the child processes stays inside it.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        const QString admin = QStringLiteral(VELLUMAR_ADMIN);
        QString err;
        // The three steps must run in this order, each exiting with 0; only the seed step reports
        // its standard error on failure.
        QCOMPARE(run(admin, {QStringLiteral("demo-config"), m_dir.path()}, &err), 0);
        QCOMPARE(run(admin, {QStringLiteral("init-db"), QStringLiteral("--config"), config()}, &err), 0);
        QVERIFY2(run(admin, {QStringLiteral("seed-demo"), QStringLiteral("--config"), config()}, &err) == 0, qPrintable(err));

        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo"));
        db.setDatabaseName(m_dir.filePath(QStringLiteral("clinica.db")));
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT Nome FROM Computador ORDER BY ID_Computador")) && q.next());
            m_workstation = q.value(0).toString();
            // Rows with a nonzero Video flag are clips; the join to the page supplies the exam
            // number. The clip's file name is the stored path's complete base name plus .avi, so a
            // stored "x/clip.jpg" gives "clip.avi".
            QVERIFY(q.exec(QStringLiteral("SELECT P.Número_Exame, I.Imagem_Path FROM Exame_Imagem I JOIN Exame_Página P ON P.ID_Página = I.ID_Página "
                                          "WHERE I.Video <> 0")));
            QVERIFY(q.next());
            m_clipExam = q.value(0).toString();
            m_clip = QFileInfo(q.value(1).toString()).completeBaseName() + QStringLiteral(".avi");
            // The seed must produce exactly one clip row.
            QVERIFY2(!q.next(), "one clip");
            QVERIFY(q.exec(QStringLiteral("SELECT MIN(Número_Exame) FROM Exame")) && q.next());
            m_firstExam = q.value(0).toString();
        }
        db.close();
        // The handle is cleared before removeDatabase so that no QSqlDatabase object still refers
        // to the "demo" connection.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("demo"));
    }

    // Each button's job lands in its own file of the label folder, appended
    // one press after another.
    void labelButtonsLandInFiles_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("starts");
        QTest::addRow("identification") << 1 << QStringLiteral("identificacao.txt") << QByteArray("^XA\r\n^FO30,20^A0N,28,28^FD");
        QTest::addRow("slide") << 2 << QStringLiteral("laminas.txt") << QByteArray("^XA\r\n^FO10,10^A0N,22,22^FD");
        QTest::addRow("matrix") << 3 << QStringLiteral("matricial.txt") << QByteArray("\r\nPaciente: ");
        QTest::addRow("reception") << 4 << QStringLiteral("recepcao.txt") << QByteArray("^XA\r\n^FO30,20^A0N,28,28^FD");
    }
    void labelButtonsLandInFiles()
    {
        QFETCH(int, button);
        QFETCH(QString, file);
        QFETCH(QByteArray, starts);
        const QString path = demo(QStringLiteral("etiquetas/") + file);
        QDir labels(demo(QStringLiteral("etiquetas")));
        // The label folder is emptied first, so the final listing shows only this button's file.
        for (const QString &name : labels.entryList(QDir::Files))
            QVERIFY(labels.remove(name));
        const QStringList args{QStringLiteral("label"), m_firstExam, QStringLiteral("--button"), QString::number(button),
                               QStringLiteral("--computer"), m_workstation, QStringLiteral("--config"), config()};
        QString err;
        QVERIFY2(run(QStringLiteral(VELLUMAR_ADMIN), args, &err) == 0, qPrintable(err));
        const QByteArray once = read(path);
        QVERIFY2(once.startsWith(starts), once.constData());
        QVERIFY(once.contains(m_firstExam.toLatin1()));
        QVERIFY(!once.contains("@@"));
        QVERIFY2(run(QStringLiteral(VELLUMAR_ADMIN), args, &err) == 0, qPrintable(err));
        // A second press appends an identical job, so the file becomes the first output twice
        // over.
        QCOMPARE(read(path), once + once);
        QCOMPARE(QDir(demo(QStringLiteral("etiquetas"))).entryList(QDir::Files), QStringList{file});
    }

    // The clip is a Motion-JPEG AVI beside the archive's videos; the recorder
    // copies the CD set and the exam's clip into a folder of the demo and
    // takes its one argument apart at the last comma.
    void clipAndRecorder()
    {
        QVERIFY(!m_clipExam.isEmpty());
        const QByteArray clip = read(demo(QStringLiteral("video/")) + m_clip);
        QVERIFY(clip.startsWith("RIFF"));
        // A RIFF file carries its form type at bytes 8 to 11, after the four-byte size, and an AVI
        // file uses "AVI " there.
        QCOMPARE(clip.mid(8, 4), QByteArray("AVI "));

        const QString recorder = demo(QStringLiteral("servidor/VideoBackup"));
        QVERIFY(QFileInfo(recorder).isExecutable());
        QVERIFY(read(recorder).contains("stand-in"));
        const QString set = demo(QStringLiteral("programas/Vellumar/CDROM/Temp/PDF/"));
        QVERIFY(QFileInfo(set).isDir());
        // A page named after the exam is placed in the set folder, so the copy has a PDF to carry
        // along.
        QFile page(set + m_clipExam + QStringLiteral("_01.pdf"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("%PDF-1.4 página");
        page.close();

        // Split at the last comma, this argument gives the exam m_clipExam, leaving "carla,Carla
        // de Souza, Jr. 'Dra'" with its inner commas as the rest.
        const QString argument = QStringLiteral("carla,Carla de Souza, Jr. 'Dra',") + m_clipExam;
        QCOMPARE(run(recorder, {argument}), 0);
        const QString disc = demo(QStringLiteral("programas/Vellumar/CDROM/Gravados/")) + m_clipExam + QLatin1Char('/');
        QStringList expected{m_clipExam + QStringLiteral("_01.pdf"), m_clip, QStringLiteral("gravacao.txt")};
        // Sorted to match the QDir::Name order of the listing below.
        expected.sort();
        QCOMPARE(QDir(disc).entryList(QDir::Files, QDir::Name), expected);
        QCOMPARE(read(disc + m_clip), clip);
        QCOMPARE(QString::fromUtf8(read(disc + QStringLiteral("gravacao.txt"))), argument + QLatin1Char('\n'));
        // An exam that is not a plain number is refused, nothing copied.
        QCOMPARE(run(recorder, {QStringLiteral("carla,Carla,../fora")}), 2);
        // Resolved from Gravados/, "../fora" would land in CDROM/fora, so its absence shows the
        // refused argument wrote nothing there.
        QVERIFY(!QFileInfo::exists(demo(QStringLiteral("programas/Vellumar/CDROM/fora"))));
    }
};

QTEST_GUILESS_MAIN(tst_DemoOutputs)
#include "tst_demooutputs.moc"
