/*
 * Drives the media area's CD-recording button once per database engine row, against a throwaway
 * folder tree and a one-exam database. A still and a clip picture are stored, and the clip's bytes
 * are copied to an .avi. The button is then checked disabled without the permission and enabled
 * with it. A first click with no recording program must only show a message and write no PDF. A
 * second click, with a shell script standing in as the program, must pass one argument to it,
 * leave one PDF in the set folder and record the exam's exit date.
 */
#include "app/exam/CurrentExam.h"
#include "app/MessageService.h"
#include "app/SettingsStore.h"
#include "media/CaptureBoard.h"
#include "media/view/ReportView.h"
#include "workspace/mediaarea/ExamMediaArea.h"
#include "workspace/mediaarea/ExamReportTab.h"
#include "workspace/mediaarea/ExamStripArea.h"
#include "workspace/mediaarea/ExamCaptureTab.h"
#include "ExamDbFixture.h"
#include "TestFolders.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Exam = QStringLiteral("24000123AP");
// The name holds a comma, and it stays inside the single comma-joined argument that the recorder
// receives.
const QString Name = QStringLiteral("Ana Maria, de Souza");

QString resources(const QString &name)
{
    // The path ends in a slash so callers append file names directly; if the variable is unset it
    // becomes "/resources/<name>/".
    return qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QStringLiteral("/resources/") + name + QLatin1Char('/');
}

QByteArray read(const QString &path)
{
    QFile f(path);
    // An unreadable file yields an empty array, so the later comparisons fail instead of aborting.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The page canvas's CD button on the main window's media area: it follows
// the user's permission, and pressed on an exam with a clip it makes the PDF
// set and starts the recording program of the server's program folder.
class tst_RecordCd : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Permission levels by item, read through the setup's permission callback; items not listed
    // count as 2.
    QHash<QString, int> m_permissions;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<QWidget> m_workspace;

    // Creates the folder under the temporary directory on every call and returns it with a
    // trailing slash.
    QString folder(const QString &name) const
    {
        QDir().mkpath(m_dir.filePath(name));
        return m_dir.filePath(name) + QLatin1Char('/');
    }
    // The PDF set is expected in this folder nested inside the program-files folder given to the
    // area.
    QString setFolder() const { return folder(QStringLiteral("programas")) + QStringLiteral("Vellumar/CDROM/Temp/PDF/"); }

    ExamMediaArea::Setup setup(const QSqlDatabase &db, int user)
    {
        ExamMediaArea::Setup s;
        s.db = db;
        s.settings = m_settings.get();
        s.folders = TestFolders::strip(folder(QStringLiteral("img")), folder(QStringLiteral("orig")), folder(QStringLiteral("pics")));
        s.folders.localVideo = folder(QStringLiteral("avi"));
        s.folders.video = folder(QStringLiteral("video"));
        s.folders.pageLayouts = resources(QStringLiteral("layouts"));
        s.folders.printLayoutsXml = resources(QStringLiteral("layouts"));
        s.folders.programFiles = folder(QStringLiteral("programas"));
        s.folders.serverProgram = folder(QStringLiteral("servidor"));
        s.resolutionType = 1;
        s.userName = Name;
        s.printing.userId = user;
        s.printing.clinicId = 1;
        s.printing.workstationId = 1;
        s.printing.folders.pdf = folder(QStringLiteral("pdf"));
        s.printing.folders.images = s.folders.images;
        s.printing.folders.signatures = folder(QStringLiteral("assinaturas"));
        s.printing.folders.reportFiles = resources(QStringLiteral("reports"));
        s.printing.folders.reportPrintTemplates = resources(QStringLiteral("reports"));
        s.printing.folders.pageLayouts = resources(QStringLiteral("layouts"));
        s.signing.userId = user;
        s.signing.userLogin = QStringLiteral("ana");
        s.signing.clinicId = 1;
        s.signing.folders.pdf = s.printing.folders.pdf;
        // Looks the map up at call time, so a value inserted before an area is built is the one
        // that area sees.
        s.permission = [this](const QString &item) { return m_permissions.value(item, 2); };
        s.areaAllowed = [](int) { return true; };
        return s;
    }

    std::unique_ptr<ExamMediaArea> area(const ExamMediaArea::Setup &s, CurrentExam *exam)
    {
        // The tab widgets are moved under the shown workspace widget, which becomes their Qt
        // parent.
        auto a = std::make_unique<ExamMediaArea>(s, exam, m_workspace.get());
        a->report()->widget()->setParent(m_workspace.get());
        a->strip()->widget()->setParent(m_workspace.get());
        a->capture()->widget()->setParent(m_workspace.get());
        return a;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("usuario.ini")));
        // Stores the test-pattern board id before any area is built.
        m_settings->setText(CaptureBoards::boardSetting(), QString::fromLatin1(CaptureBoards::TestPatternId));
        m_workspace = std::make_unique<QWidget>();
        m_workspace->resize(1024, 768);
        m_workspace->show();
        // Waits until the window is exposed so the later mouse clicks reach a mapped window.
        QVERIFY(QTest::qWaitForWindowExposed(m_workspace.get()));
    }

    void recordsTheOpenExam_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void recordsTheOpenExam()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        const int user = ExamDb::addUser(db, QStringLiteral("ana"), false, 0);
        ExamDb::addExam(db, Exam, QDate::currentDate());
        ExamDb::addPage(db, Exam, 1, 11);
        // The general page, added with -1 values, is the page that both picture rows belong to.
        const int general = ExamDb::addPage(db, Exam, -1, -1);
        ExamDb::addStage(db, Exam, 1, QStringLiteral("Macroscopia"), QString(), QStringLiteral("Fragmento de mucosa gástrica."));
        const ExamMediaArea::Setup s = setup(db, user);
        // A still and the clip's picture.
        for (int i = 1; i <= 2; ++i) {
            // Picture 1 (hue 120) is a plain still; picture 2 (hue 240) is flagged as video.
            QImage picture(160, 120, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 120, 200, 200));
            QVERIFY(picture.save(s.folders.images + Exam + QStringLiteral("00%1.jpg").arg(i), "JPG"));
            QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Exame_Imagem (ID_Página, Imagem_Path, Imagem_Descritivo, Video, ID_Usuário) "
                                                    "VALUES (?, ?, '', ?, 1)"),
                                 {general, Exam + QStringLiteral("00%1.jpg").arg(i), i == 2 ? 1 : 0}));
        }
        // QFile::copy does not overwrite, so any leftover clip from an earlier row is removed
        // first.
        QFile::remove(s.folders.localVideo + Exam + QStringLiteral("002.avi"));
        QVERIFY(QFile::copy(s.folders.images + Exam + QStringLiteral("002.jpg"), s.folders.localVideo + Exam + QStringLiteral("002.avi")));
        // Emptying the set folder leaves only this run's PDF for the later checks.
        QDir(setFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(setFolder()));
        const QString recorder = s.folders.serverProgram + QStringLiteral("VideoBackup");
        const QString argv = s.folders.serverProgram + QStringLiteral("argv-") + engine;
        // Leftover recorder and argument files are removed so the first click sees no program and
        // the wait sees only this row's output.
        QFile::remove(recorder);
        QFile::remove(argv);

        ScriptedMessageService messages;
        CurrentExam current(db);
        // Without the permission the button is off.
        m_permissions.insert(QStringLiteral("gravarcdrom"), 0);
        {
            auto denied = area(s, &current);
            QVERIFY(current.open(Exam) && denied->examShown());
            QVERIFY(!denied->report()->view()->button(ReportView::Action::RecordCd)->isEnabled());
            // The exam is cleared while the denied area still exists.
            current.clear();
        }
        m_permissions.insert(QStringLiteral("gravarcdrom"), 2);
        auto media = area(s, &current);
        QVERIFY(current.open(Exam) && media->examShown());
        QAbstractButton *cd = media->report()->view()->button(ReportView::Action::RecordCd);
        QVERIFY(cd && cd->isEnabled());

        // No recording program yet.
        QTest::mouseClick(cd, Qt::LeftButton);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Não foi localizado o arquivo '") + s.folders.serverProgram
                                               + QStringLiteral("VideoBackup',  portanto não será possível executá-lo.")});
        // A missing program writes no PDF.
        QVERIFY(QDir(setFolder()).isEmpty());

        messages.clear();
        QFile script(recorder);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes its argument count and then each argument on its own line to a .tmp
        // file, then renames it, so the file appears complete.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + argv.toUtf8() + ".tmp'\nmv '" + argv.toUtf8() + ".tmp' '" + argv.toUtf8() + "'\n");
        script.close();
        // Owner execute permission lets the area start the script.
        QVERIFY(QFile::setPermissions(recorder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QTest::mouseClick(cd, Qt::LeftButton);
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
        // The program starts asynchronously, so its output is awaited for up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(argv), 20000);
        // Expected content is "1", then "ana,Ana Maria, de Souza,24000123AP", meaning exactly one
        // argument.
        QCOMPARE(QString::fromUtf8(read(argv)), QStringLiteral("1\nana,") + Name + QLatin1Char(',') + Exam + QLatin1Char('\n'));
        // Exactly one file, named from the exam number plus "_01.pdf".
        QCOMPARE(QDir(setFolder()).entryList(QDir::Files), QStringList{Exam + QStringLiteral("_01.pdf")});
        // Checks only the PDF header bytes.
        QVERIFY(read(setFolder() + Exam + QStringLiteral("_01.pdf")).startsWith("%PDF"));
        // The PDF run recorded the exit date, and the open exam shows it.
        QVERIFY(!ExamDb::scalar(db, QStringLiteral("SELECT Data_Saída FROM Exame WHERE Número_Exame = ?"), {Exam}).isNull());
        // The exam is cleared before the area and CurrentExam go out of scope.
        current.clear();
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_RecordCd)
#include "tst_recordcd.moc"
