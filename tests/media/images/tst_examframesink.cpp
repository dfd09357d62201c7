/*
 * Drives ExamFrameSink through a CaptureController, with a stub ExamHost in place of the
 * workspace, and checks what each press of save-to-exam leaves on disk, in the exam's image rows
 * and in the list of Stored results. Each row runs on one engine from TestDatabases::engines()
 * with a fresh database and an ImageClinic, then builds a Capture that wires host, sink and
 * controller together and records every stored still. A press on a controller that is not live
 * only starts the live view, so tests either press twice or call startLive() first. Later presses
 * finish asynchronously and are awaited on stillPending(). The last test drives two sinks directly
 * on two connections to show that each handed-out name is held.
 */
#include "app/MessageService.h"
#include "app/Session.h"
#include "data/Database.h"
#include "app/StringTable.h"
#include "media/images/ExamFrameSink.h"
#include "CaptureFixture.h"
#include "ImageClinic.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

using BasVellumar::ImageTagField;

namespace {

// Shorthand for ImageClinic::Exam; expected file names below are this prefix plus a counter or an
// ending, e.g. E + "001.jpg".
const QString E = ImageClinic::Exam;

// The workspace side of the capture flow, storing into the exam through the sink.
class ExamHost : public CaptureHost
{
public:
    // Set by Capture to its own sink; examSink() hands it out only while exam is true, so clearing
    // exam leaves the controller with no sink.
    ExamFrameSink *sink = nullptr;
    bool exam = true;
    // Reported through examSigned(); Capture copies its own isSigned here so that host and sink
    // agree.
    bool isSigned = false;
    // Level returned for the capturarImagens item only, every other item gets 2; the refusals data
    // sets 0 to refuse and keeps 2 to allow.
    int capturePermission = 2;

    bool hasExam() const override { return exam; }
    bool examSigned() const override { return isSigned; }
    // Always succeeds, so a press never stops for want of a free slot.
    bool selectFirstEmptySlot() override { return true; }
    FrameSink *examSink() override { return exam ? sink : nullptr; }
    int permission(const QString &item) const override
    {
        return item == QLatin1String("capturarImagens") ? capturePermission : 2;
    }
    // Every area is allowed, so refusals here come only from exam, signature, permission or
    // format.
    bool areaAllowed(int) const override { return true; }
};

// Sets the still format whose choice name equals name, e.g. "JPG" or "BMP"; a name not on the
// board leaves the format unchanged, and with duplicate names the last match wins.
void selectFormat(CaptureController &controller, const QString &name)
{
    for (const CaptureChoice &choice : controller.board()->choices(CaptureList::StillFormat))
        if (choice.name == name)
            controller.setStillFormat(choice.id);
}

// The capture fixture's folders with the clinic's database.
struct Capture
{
    // Member order matters: f is declared before sink and controller because both initializers
    // read it, and host comes before controller because the controller is given its address.
    explicit Capture(ImageClinic &clinic, bool isSigned = false)
        : sink(clinic.db(), context(clinic, isSigned))
        , controller(f.board, &host, f.settings.get(), f.workspace.get())
    {
        host.sink = &sink;
        host.isSigned = isSigned;
        controller.setLiveRect(QRect(680, 100, 320, 240));
        // The lambda reads activeTag at call time, so a test can point the sink at an existing
        // slot after construction, as replaces and videoThenStill do.
        sink.setActiveTag([this] { return activeTag; });
        // Every still the sink reports is appended in order, so size() counts stored captures and
        // first() and last() pick them out.
        sink.setStoredHandler([this](const ExamFrameSink::Stored &s) { stored << s; });
    }

    // Starts from the clinic's context for the given signature and points its images and
    // local-video folders at the folders the capture side writes to, so sink and controller agree
    // on where files land.
    ExamImageOperations::Context context(ImageClinic &clinic, bool isSigned)
    {
        ExamImageOperations::Context c = clinic.context(isSigned);
        c.folders.images = f.imagesFolder();
        c.folders.localVideo = Session::current().localVideoFolder;
        return c;
    }

    // Both return folder prefixes that names are appended to directly, e.g. images() + E +
    // "001.jpg".
    QString images() const { return f.imagesFolder(); }
    QString clips() const { return Session::current().localVideoFolder; }

    CaptureFixture f;
    ExamHost host;
    ExamFrameSink sink;
    CaptureController controller;
    // Tag of the slot the sink treats as active; left empty, each still in capture gets a new name
    // and a new row.
    QString activeTag;
    QList<ExamFrameSink::Stored> stored;
};

} // namespace

// Each slot has a _data function whose rows repeat per engine; QFETCH reads the columns in the
// order they were added.
class tst_ExamFrameSink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void capture_data();
    void capture();
    void refusals_data();
    void refusals();
    void replaces_data();
    void replaces();
    void videoThenStill_data();
    void videoThenStill();
    void noFreeName_data();
    void noFreeName();
    void twoWorkstations_data();
    void twoWorkstations();
};

void tst_ExamFrameSink::capture_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("namesTaken");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // With nothing taken, the two stills become 001 and 002; with 001 to 003 held elsewhere they
    // become 004 and 005, showing that files, clips and other exams' rows all take a name.
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + " empty exam")) << e << false << E + "001.jpg" << E + "002.jpg";
        // 001 is a file, 002 a clip on this computer, 003 another exam's row.
        QTest::newRow(qPrintable(e + " names taken")) << e << true << E + "004.jpg" << E + "005.jpg";
    }
}

// The first press only starts the live view; each next press stores a real
// JPEG under the exam's next free name with its row on the general page.
void tst_ExamFrameSink::capture()
{
    QFETCH(QString, engine);
    QFETCH(bool, namesTaken);
    QFETCH(QString, first);
    QFETCH(QString, second);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    Capture c(clinic);
    QStringList files;
    // files lists only what the images folder holds beforehand: the clip lives in the clips folder
    // and the 003 row has no file, so only 001.jpg is expected beside the new stills.
    if (namesTaken) {
        ImageClinic::writeJpeg(c.images() + E + "001.jpg", Qt::red);
        ImageClinic::writeJpeg(c.clips() + E + "002.avi", Qt::red);
        clinic.image(clinic.page(ImageClinic::OtherExam, -1), E + "003.jpg", false, false);
        files << E + "001.jpg";
    }
    // Includes the other exam's row when names are taken, so later counts compare against this
    // base, not zero.
    const int rowsBefore = clinic.imageRows();

    // First press on a fresh controller; the checks below confirm that no file, row or Stored
    // entry appeared.
    c.controller.saveToExam(0);
    QVERIFY(c.controller.isLive());
    QCOMPARE(ImageClinic::filesIn(c.images()), files);
    QCOMPARE(clinic.imageRows(), rowsBefore);
    QVERIFY(c.stored.isEmpty());

    c.controller.saveToExam(0);
    // The capture completes asynchronously; wait up to five seconds for the pending still before
    // looking at files and rows.
    QTRY_VERIFY_WITH_TIMEOUT(!c.controller.stillPending(), 5000);
    QCOMPARE(c.f.messages->texts(), QStringList());
    QCOMPARE(ImageClinic::filesIn(c.images()), QStringList(files) << first);
    QCOMPARE(ImageClinic::formatOf(c.images() + first), QByteArray("jpeg"));
    QCOMPARE(c.stored.size(), 1);
    const qint64 id = c.stored.first().id;
    // The row holds the bare file name, not the folder, and hangs on the exam's page numbered -1,
    // the general page.
    QCOMPARE(clinic.scalar("SELECT I.Imagem_Path FROM Exame_Imagem I INNER JOIN Exame_Página P ON P.ID_Página = "
                           "I.ID_Página WHERE P.Número_Exame = ? AND P.Num_Página = -1 AND I.ID_Imagem = ?",
                           {E, id})
                 .toString(),
             first);
    QCOMPARE(clinic.scalar("SELECT Video FROM Exame_Imagem WHERE ID_Imagem = ?", {id}).toInt(), 0);
    QCOMPARE(clinic.scalar("SELECT ID_Usuário FROM Exame_Imagem WHERE ID_Imagem = ?", {id}).toInt(), ImageClinic::User);
    // The reported tag is the one BuildImageTag gives for the full path and the new id, with both
    // flags false and empty extra fields.
    QCOMPARE(c.stored.first().tag, BasVellumar::BuildImageTag(c.images() + first, id, false, false, QString(), QString()));
    QVERIFY(!c.stored.first().replaced);

    c.controller.saveToExam(0);
    QTRY_VERIFY_WITH_TIMEOUT(!c.controller.stillPending(), 5000);
    QCOMPARE(ImageClinic::filesIn(c.images()), QStringList(files) << first << second);
    QCOMPARE(c.stored.size(), 2);
    QCOMPARE(clinic.imageRows(), rowsBefore + 2);
    // Both on the one general page of the exam.
    QCOMPARE(clinic.scalar("SELECT COUNT(*) FROM Exame_Página WHERE Número_Exame = ?", {E}).toInt(), 1);
}

void tst_ExamFrameSink::refusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<int>("permission");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("exam");
    QTest::addColumn<QString>("message");
    // Each row trips exactly one refusal while the rest stay permissive: signed exam, permission
    // 0, BMP format or no exam; message is the only text the press may show.
    for (const QString &e : TestDatabases::engines()) {
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name))) << e;
        };
        row("signed") << true << 2 << "JPG" << true << "O exame já está assinado, portanto não será possível modificá-lo";
        row("no permission") << false << 0 << "JPG" << true << "Usuário não tem permissão para capturar imagens.";
        row("not JPEG") << false << 2 << "BMP" << true
                        << "Para salvar imagens em formatos diferente de 'JPG' clique no botão 'Diretório'";
        row("no exam") << false << 2 << "JPG" << false
                       << "Para salvar imagens relacionadas com um exame cadastre primeiro o exame.";
    }
}

void tst_ExamFrameSink::refusals()
{
    QFETCH(QString, engine);
    QFETCH(bool, isSigned);
    QFETCH(int, permission);
    QFETCH(QString, format);
    QFETCH(bool, exam);
    QFETCH(QString, message);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    // isSigned goes into both the sink's context and the host, so either side can refuse.
    Capture c(clinic, isSigned);
    c.host.capturePermission = permission;
    c.host.exam = exam;
    selectFormat(c.controller, format);
    // Starting live first makes the single press below a capture attempt rather than only starting
    // the view.
    c.controller.startLive();

    c.controller.saveToExam(0);
    QTRY_VERIFY_WITH_TIMEOUT(!c.controller.stillPending(), 5000);
    QCOMPARE(c.f.messages->texts(), QStringList{message});
    QVERIFY(ImageClinic::filesIn(c.images()).isEmpty());
    QCOMPARE(clinic.imageRows(), 0);
    // No page row either, so the refusal comes before a general page would be created.
    QCOMPARE(clinic.scalar("SELECT COUNT(*) FROM Exame_Página").toInt(), 0);
    QVERIFY(c.stored.isEmpty());
}

void tst_ExamFrameSink::replaces_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<int>("pageNumber");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("question");
    // pageNumber places the old image on report page 1 or on the general page -1; newName is what
    // the capture must end up as, and question is the single prompt, with %images% standing for
    // the images folder.
    for (const QString &e : TestDatabases::engines()) {
        // A name of this exam is kept, with the row's id and page.
        QTest::newRow(qPrintable(e + " own name on the report"))
            << e << E + "007.jpg" << 1 << E + "007.jpg"
            << "A imagem a ser substituida pertence ao laudo. Portanto ao substitui-la a nova imagem fará parte do "
               "laudo.\nTem certeza que deseja substitui-la?";
        // Another pattern gets a fresh name instead of being written over.
        QTest::newRow(qPrintable(e + " other pattern on the general page"))
            << e << "foto_antiga.jpg" << -1 << E + "001.jpg"
            << "Existe uma imagem salva com este nome '%images%foto_antiga.jpg'. Salvar por cima?";
    }
}

void tst_ExamFrameSink::replaces()
{
    QFETCH(QString, engine);
    QFETCH(QString, oldName);
    QFETCH(int, pageNumber);
    QFETCH(QString, newName);
    QFETCH(QString, question);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    Capture c(clinic);
    // The old image gets a row, a backup row and the files below, so the dependents check can show
    // that all four kinds are cleared.
    const qint64 page = clinic.page(E, pageNumber);
    const qint64 old = clinic.image(page, oldName, true, false);
    clinic.exec("INSERT INTO Exame_Imagem_Backup (Id_Imagem, ID_DiscoBackup) VALUES (?, 4)", {old});
    // A 10x10 old file lets the size check show that the frame was written over it.
    ImageClinic::writeJpeg(c.images() + oldName, Qt::red, QSize(10, 10));
    ImageClinic::writeJpeg(clinic.unedited() + "orig_" + oldName, Qt::red);
    // A clip with the old base name sits in the clips folder, e.g. foto_antiga.avi for
    // foto_antiga.jpg.
    const QString oldClip = c.clips() + BasVellumar::FileBaseName(oldName) + ".avi";
    ImageClinic::writeJpeg(oldClip, Qt::red);
    // The active tag marks the slot as holding the old image, with both flags set, a CORTE value
    // of 1|2|3|4 and its unedited path, so the capture replaces it.
    c.activeTag = BasVellumar::BuildImageTag(c.images() + oldName, old, true, true, "1|2|3|4",
                                             clinic.unedited() + "orig_" + oldName);
    c.controller.startLive();

    c.controller.saveToExam(0);
    QTRY_VERIFY_WITH_TIMEOUT(!c.controller.stillPending(), 5000);
    // Exactly one prompt, with the placeholder swapped for the real images folder path.
    QCOMPARE(c.f.messages->texts(), QStringList{QString(question).replace("%images%", c.images())});
    QCOMPARE(c.stored.size(), 1);
    const ExamFrameSink::Stored &stored = c.stored.first();
    QVERIFY(stored.replaced);
    QCOMPARE(stored.replacedPath, c.images() + oldName);
    QCOMPARE(stored.fullPath, c.images() + newName);
    // Only the new name remains: when the name changes, the old file is removed.
    QCOMPARE(ImageClinic::filesIn(c.images()), QStringList{newName});
    QCOMPARE(QImage(c.images() + newName).size(), QSize(640, 480));
    // One row in the whole table, so the old row is either reused or deleted, never left beside
    // the new one.
    QCOMPARE(clinic.column("SELECT Imagem_Path FROM Exame_Imagem"), QStringList{newName});
    QCOMPARE(clinic.scalar("SELECT ID_Página FROM Exame_Imagem WHERE ID_Imagem = ?", {stored.id}).toLongLong(), page);
    QCOMPARE(clinic.scalar("SELECT Video FROM Exame_Imagem WHERE ID_Imagem = ?", {stored.id}).toInt(), 0);
    QCOMPARE(clinic.dependents(old), (QList<int>{0, 0, 0, 0}));
    QVERIFY(!QFileInfo::exists(clinic.unedited() + "orig_" + oldName));
    const bool sameName = oldName == newName;
    // The id survives only with the name: E + "007.jpg" keeps both, while foto_antiga.jpg gives
    // way to an E + "001.jpg" row with a new id.
    QCOMPARE(stored.id == old, sameName);
    // A still taken over a video's still leaves no clip of that name behind.
    QCOMPARE(QFileInfo::exists(oldClip), !sameName);
    // The crop carries over only with the name and otherwise resets to 0|0|0|0; VIDEO and APLIQUE
    // read False either way.
    QCOMPARE(ImageTagField(stored.tag, "CORTE"), sameName ? QStringLiteral("1|2|3|4") : QStringLiteral("0|0|0|0"));
    QCOMPARE(ImageTagField(stored.tag, "VIDEO"), QStringLiteral("False"));
    QCOMPARE(ImageTagField(stored.tag, "APLIQUE"), QStringLiteral("False"));
}

void tst_ExamFrameSink::videoThenStill_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// A clip is stored as its still with the video flag; a still taken over it
// keeps the name and the id, clears the flag and drops the clip.
void tst_ExamFrameSink::videoThenStill()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    Capture c(clinic);
    // In video mode, the first press after startLive begins recording and the second one stops it.
    c.controller.setCaptureKind(CaptureController::Kind::Video);
    c.controller.startLive();

    c.controller.saveToExam(0);
    QVERIFY(c.controller.isRecording());
    // Lets the recording run briefly before the stopping press.
    QTest::qWait(200);
    c.controller.saveToExam(0);
    QTRY_VERIFY_WITH_TIMEOUT(!c.controller.stillPending(), 5000);
    QCOMPARE(c.stored.size(), 1);
    const ExamFrameSink::Stored video = c.stored.first();
    const QString clip = c.clips() + E + "001.avi";
    // The clip is stored as a .jpg still in the images folder, with its .avi of the same number in
    // the clips folder.
    QCOMPARE(video.fullPath, c.images() + E + "001.jpg");
    QVERIFY(QFileInfo::exists(clip));
    QCOMPARE(clinic.scalar("SELECT Video FROM Exame_Imagem WHERE ID_Imagem = ?", {video.id}).toInt(), 1);
    QCOMPARE(ImageTagField(video.tag, "VIDEO"), QStringLiteral("True"));

    // Selecting the video's slot makes the next still target the same name, which raises the
    // overwrite prompt checked below.
    c.activeTag = video.tag;
    c.controller.setCaptureKind(CaptureController::Kind::Still);
    c.controller.saveToExam(0);
    QTRY_VERIFY_WITH_TIMEOUT(!c.controller.stillPending(), 5000);
    QCOMPARE(c.f.messages->texts(),
             QStringList{"Existe uma imagem salva com este nome '" + video.fullPath + "'. Salvar por cima?"});
    QCOMPARE(c.stored.size(), 2);
    QCOMPARE(c.stored.last().id, video.id);
    QCOMPARE(clinic.imageRows(), 1);
    QCOMPARE(clinic.scalar("SELECT Video FROM Exame_Imagem WHERE ID_Imagem = ?", {video.id}).toInt(), 0);
    QVERIFY(!QFileInfo::exists(clip));
    QCOMPARE(ImageClinic::formatOf(video.fullPath), QByteArray("jpeg"));
}

void tst_ExamFrameSink::noFreeName_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// With 001 to 999 all taken the capture is refused: "999" is not written over.
void tst_ExamFrameSink::noFreeName()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    Capture c(clinic);
    // Fills every three-digit name: arg(n, 3, 10, '0') pads 7 to "007". Each QFile is opened
    // write-only to create an empty file and is closed when it leaves scope.
    for (int n = 1; n <= 999; ++n) {
        QFile file(c.images() + E + QStringLiteral("%1.jpg").arg(n, 3, 10, QLatin1Char('0')));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    c.controller.startLive();

    c.controller.saveToExam(0);
    QTRY_VERIFY_WITH_TIMEOUT(!c.controller.stillPending(), 5000);
    QCOMPARE(c.f.messages->texts(), QStringList{"Não há mais nomes livres para as imagens deste exame."});
    // Still zero bytes, so the last name was not written over.
    QCOMPARE(QFileInfo(c.images() + E + "999.jpg").size(), 0);
    // No 1000th file appeared either.
    QCOMPARE(ImageClinic::filesIn(c.images()).size(), 999);
    QCOMPARE(clinic.imageRows(), 0);
    QVERIFY(c.stored.isEmpty());
}

void tst_ExamFrameSink::twoWorkstations_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// Two workstations capturing into one exam at once each hold their name from
// the moment they are given it: both stills stay, under different names, each
// with its row; a name given out for a capture that never came goes again.
void tst_ExamFrameSink::twoWorkstations()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    // A second named connection to the same database stands for the other workstation; the scope
    // guard closes it whatever happens.
    Database::Error openError;
    const QString otherName = QStringLiteral("other_") + engine;
    QVERIFY2(Database::open(otherName, fresh.connection(), &openError), qPrintable(openError.text));
    const auto closeOther = qScopeGuard([&] { Database::close(otherName); });
    ScriptedMessageService messages;
    // Both sinks share a context but use separate connections, so only the database can tell each
    // one about the other's names.
    ExamFrameSink here(fresh.db(), clinic.context());
    ExamFrameSink there(QSqlDatabase::database(otherName), clinic.context());

    // Names are handed out before any file is written, yet the second call gets 002, so the first
    // reservation is already visible to the other connection.
    const QString mine = here.stillTarget();
    const QString theirs = there.stillTarget();
    QCOMPARE(mine, clinic.images() + E + "001.jpg");
    QCOMPARE(theirs, clinic.images() + E + "002.jpg");
    // Files are written and stored in crossed order to show that the order of completion does not
    // matter.
    ImageClinic::writeJpeg(theirs, Qt::blue);
    ImageClinic::writeJpeg(mine, Qt::red);
    QVERIFY(there.stillStored(theirs, false));
    QVERIFY(here.stillStored(mine, false));
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(clinic.column("SELECT Imagem_Path FROM Exame_Imagem ORDER BY Imagem_Path"),
             (QStringList{E + "001.jpg", E + "002.jpg"}));
    // Each file still holds its own colour, so neither still overwrote the other.
    QCOMPARE(QImage(mine).pixelColor(8, 8).red() > 200, true);
    QCOMPARE(QImage(theirs).pixelColor(8, 8).blue() > 200, true);

    // The board never answered: the empty name is given back.
    const QString abandoned = here.stillTarget();
    QCOMPARE(abandoned, clinic.images() + E + "003.jpg");
    // stillTarget leaves a file at the reserved name, which is why abandoning the name has to
    // delete it.
    QVERIFY(QFileInfo::exists(abandoned));
    here.stillAbandoned(abandoned);
    QCOMPARE(ImageClinic::filesIn(clinic.images()), (QStringList{E + "001.jpg", E + "002.jpg"}));

    // A still whose row cannot be written does not stay behind.
    const QString orphan = here.stillTarget();
    ImageClinic::writeJpeg(orphan, Qt::green);
    // With the page table gone, the row cannot be written, so stillStored fails and must remove
    // the still it was given.
    clinic.exec("DROP TABLE Exame_Página");
    QVERIFY(!here.stillStored(orphan, false));
    QCOMPARE(ImageClinic::filesIn(clinic.images()), (QStringList{E + "001.jpg", E + "002.jpg"}));
}

QTEST_MAIN(tst_ExamFrameSink)
#include "tst_examframesink.moc"
