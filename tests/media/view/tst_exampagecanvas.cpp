/*
 * Checks that ExamPageCanvas carries images from an exam's strip into its report pages, saves them
 * when the exam is left and shows the same arrangement again on reopening. Each database engine
 * row gets a fresh database. Fixture builds the schema, settings, folders and one exam whose
 * general page holds three JPEGs, the third marked as video. Workspace wires CurrentExam,
 * clsLaudo, ReportView, StripSelection and the canvas the way one open of the exam needs them. The
 * tests compare both the view's document and the Exame_Imagem and Exame_Página rows, for unsigned
 * exams and for signed exams with and without leave to change them.
 */
#include "app/BasVellumar.h"
#include "app/exam/CurrentExam.h"
#include "app/MessageService.h"
#include "app/SettingsStore.h"
#include "data/schema/SchemaBuilder.h"
#include "media/pages/clsLaudo.h"
#include "media/view/ExamPageCanvas.h"
#include "media/view/ReportView.h"
#include "media/view/StripSelection.h"
#include "TestDatabases.h"
#include "TestFolders.h"

#include <QDir>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Exam number; the stored image file names are built from it.
const QString kExam = QStringLiteral("24000001AP");

QString layoutsFolder()
{
    // Layouts come from the source tree, so VELLUMAR_SOURCE_DIR must be set when the tests run.
    return qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QStringLiteral("/resources/layouts/");
}

using TestDatabases::column;

// An exam with three stored images (the third stands for a video) on its
// general page, and no report pages yet.
struct Fixture
{
    // Holds the settings file and the image folders for the Fixture's whole life.
    QTemporaryDir dir;
    QSqlDatabase db;
    std::unique_ptr<SettingsStore> settings;
    ExamPageCanvas::Setup setup;

    // Returns false at the first failed step; the schema must exist before any insert.
    bool make(const QSqlDatabase &database)
    {
        db = database;
        QString error;
        if (!SchemaBuilder::apply(db, SchemaTarget::Shared, &error))
            return false;
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("s.ini")));
        // The default layout setting "2" gives page 1 the two-slot layout checked in the tests.
        settings->setText(SettingKeys::ReportViewDefaultLayouts, QStringLiteral("2"));
        setup.db = db;
        setup.folders = TestFolders::strip(dir.filePath(QStringLiteral("img/")), dir.filePath(QStringLiteral("orig/")),
                                           dir.filePath(QStringLiteral("pics/")));
        // The canvas user id (9) differs from the ID_Usuário 4 written in the rows.
        setup.userId = 9;
        // Only the images folder is created, because only it receives files.
        QDir().mkpath(setup.folders.images);
        QSqlQuery exam(db);
        exam.prepare(QStringLiteral("INSERT INTO Exame (Número_Exame, Tipo_Exame, Assinatura) VALUES (?, 1, 0)"));
        exam.addBindValue(kExam);
        if (!exam.exec())
            return false;
        QSqlQuery page(db);
        // Page -1 with layout -1 is the exam's general page, the one that holds the strip's
        // images.
        page.prepare(QStringLiteral("INSERT INTO Exame_Página (Número_Exame, Num_Página, Num_Layout, ID_Usuário) VALUES (?, -1, -1, 4)"));
        page.addBindValue(kExam);
        if (!page.exec())
            return false;
        // In a fresh database this is the page just inserted.
        const QVariant pageId = column(db, QStringLiteral("SELECT MAX(ID_Página) FROM Exame_Página")).value(0);
        for (const QString &name : names()) {
            QImage image(320, 240, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            image.save(setup.folders.images + name, "JPG");
            QSqlQuery row(db);
            row.prepare(QStringLiteral("INSERT INTO Exame_Imagem (ID_Página, Imagem_Path, Video, ID_Usuário) VALUES (?, ?, ?, 4)"));
            row.addBindValue(pageId);
            row.addBindValue(name);
            // Only the third image is flagged as a video.
            row.addBindValue(name.endsWith(QLatin1String("003.jpg")) ? 1 : 0);
            if (!row.exec())
                return false;
        }
        return true;
    }

    // Always the same three names, in insertion order, so an index means the same image
    // everywhere.
    static QStringList names()
    {
        return {kExam + QStringLiteral("001.jpg"), kExam + QStringLiteral("002.jpg"), kExam + QStringLiteral("003.jpg")};
    }
    QString path(int i) const { return setup.folders.images + names().at(i); }

    // Image names on one page of the exam, in image id order; an empty list means the page has no
    // images.
    QStringList pageImages(int page) const
    {
        return column(db, QStringLiteral("SELECT I.Imagem_Path FROM Exame_Imagem I INNER JOIN Exame_Página P ON P.ID_Página = "
                                         "I.ID_Página WHERE P.Número_Exame = ? AND P.Num_Página = ? ORDER BY I.ID_Imagem"),
                      {kExam, page});
    }
};

// One open of the exam: the objects the workspace holds.
struct Workspace
{
    // Members are built in declaration order, so exam, laudo, view and strip exist before images
    // takes their addresses, and images is destroyed first.
    CurrentExam exam;
    clsLaudo laudo;
    ReportView view;
    StripSelection strip;
    ExamPageCanvas images;

    explicit Workspace(Fixture &f)
        : exam(f.db)
        , laudo(f.settings.get())
        , images(&exam, &laudo, &view, &strip)
    {
        view.setLayoutsFolder(layoutsFolder());
        view.attach(&laudo);
        laudo.Iniciar(QString(), QStringLiteral("ZazudUrodu"), f.setup.userId, true, false, false, true, true, true, true,
                      true, QString(), 1);
        images.setSetup(f.setup);
        // An empty disc prompt: no backup disc is asked for here.
        images.setDiscPrompt({});
    }

    // The exam becomes current, then its strip and pages show.
    bool open(bool mayChangeSigned = false) { return exam.open(kExam) && images.openExam(mayChangeSigned); }
};

} // namespace

class TestExamPageCanvas : public QObject
{
    Q_OBJECT

private slots:
    void arrangeLeaveReturn_data();
    void arrangeLeaveReturn();
    void leaveSigned_data();
    void leaveSigned();
};

void TestExamPageCanvas::arrangeLeaveReturn_data()
{
    // One row per database engine, from the shared helpers.
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// Images dragged into the two-image layout of page 1, page 2 added, the exam
// left and opened again: the same arrangement. A video still is refused.
void TestExamPageCanvas::arrangeLeaveReturn()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    Fixture f;
    QVERIFY(f.make(fresh.db()));
    // messages holds the texts shown while it lives; the checks below read and clear it.
    ScriptedMessageService messages;

    QString arranged;
    {
        Workspace w(f);
        QVERIFY(w.open());
        QCOMPARE(w.strip.count(), 8);
        // The pictures arrive after the tags, decoded at thumbnail size.
        QTRY_VERIFY(w.images.picturesDone());
        for (int i = 0; i < 3; ++i) {
            // 320x240 images become 100x75 thumbnails; the centre must stay within 12 of dark
            // green despite the JPEG.
            QCOMPARE(w.strip.picture(i).size(), QSize(100, 75));
            QVERIFY(qAbs(w.strip.picture(i).pixelColor(50, 37).green() - QColor(Qt::darkGreen).green()) < 12);
        }
        QCOMPARE(w.images.stripImages().size(), 3);
        QVERIFY(w.view.isNewExam());
        QCOMPARE(w.view.pageLayout(1), 2);
        QCOMPARE(w.view.slotCount(1), 2);

        // Dragging image 1 onto slot 1 of page 1; the drop ends the drag state.
        w.images.startDrag(1);
        QVERIFY(w.laudo.Dragando());
        QVERIFY(w.view.dropThumbnail(1, 1));
        QVERIFY(!w.laudo.Dragando());
        // Dropping the video image reports true, but only the message follows; placing it by
        // placeInNextSlot is refused outright.
        w.images.startDrag(2);
        QVERIFY(w.view.dropThumbnail(1, 2));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Está imagem representa o video e não pode ser adicionada ao laudo.")});
        QVERIFY(!w.images.placeInNextSlot(2));
        QCOMPARE(messages.lastText(), QStringLiteral("Esta imagem representa o vídeo e não pode ser adicionada ao laudo."));
        // Image 0 takes the next free slot, slot 2, so the slots read image 1 then image 0.
        QVERIFY(w.images.placeInNextSlot(0));
        // A second page with layout 11, left empty, so it gets no image rows.
        QVERIFY(w.view.addPage(11));
        QCOMPARE(w.view.slotPaths(1), (QStringList{f.path(1), f.path(0)}));
        // Snapshot of the document, compared after reopening.
        arranged = w.view.document();

        // A click on a placed image selects its thumbnail.
        Q_EMIT w.view.ImagemSelecionada(Fixture::names().at(0).toLower());
        QCOMPARE(w.strip.active(), 0);

        messages.clear();
        // Leaving saves without showing any message.
        QVERIFY(w.images.leaveExam());
        QCOMPARE(messages.texts(), QStringList());
        // The strip's tags carry the images' new ids.
        const QString idOfSecond = BasVellumar::ImageTagField(w.strip.tag(1), QStringLiteral("ID"));
        QCOMPARE(column(f.db, QStringLiteral("SELECT ID_Imagem FROM Exame_Imagem WHERE Imagem_Path = ?"), {Fixture::names().at(1)}),
                 QStringList{idOfSecond});
    }
    // Page 1 holds images 1 and 0 in slot order, and the video stays on the general page.
    QCOMPARE(f.pageImages(1), (QStringList{Fixture::names().at(1), Fixture::names().at(0)}));
    QCOMPARE(f.pageImages(2), QStringList());
    QCOMPARE(f.pageImages(-1), QStringList{Fixture::names().at(2)});

    Workspace again(f);
    QVERIFY(again.open());
    // The reopened exam shows the same document, as a stored exam with no changes.
    QCOMPARE(again.view.document(), arranged);
    QVERIFY(!again.view.isNewExam());
    QVERIFY(!again.view.isChanged());
    // Leaving an unchanged exam writes nothing.
    const QStringList ids = column(f.db, QStringLiteral("SELECT ID_Imagem FROM Exame_Imagem ORDER BY ID_Imagem"));
    QVERIFY(again.images.leaveExam());
    QCOMPARE(column(f.db, QStringLiteral("SELECT ID_Imagem FROM Exame_Imagem ORDER BY ID_Imagem")), ids);
}

void TestExamPageCanvas::leaveSigned_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("examSigned");
    QTest::addColumn<bool>("mayChangeSigned");
    QTest::addColumn<bool>("saved");
    // Three rows per engine: unsigned, signed without leave, and signed with leave to change;
    // saved tells whether page 1 should reach the database.
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" unsigned"))) << e << false << false << true;
        QTest::newRow(qPrintable(e + QStringLiteral(" signed"))) << e << true << false << false;
        QTest::newRow(qPrintable(e + QStringLiteral(" signed, AlterarLaudoAposAssinado"))) << e << true << true << true;
    }
}

// A signed exam the user may not change keeps its pages: the canvas refuses
// the edit and leaving writes nothing.
void TestExamPageCanvas::leaveSigned()
{
    QFETCH(QString, engine);
    QFETCH(bool, examSigned);
    QFETCH(bool, mayChangeSigned);
    QFETCH(bool, saved);
    VL_FRESH_DB(fresh, engine);
    Fixture f;
    QVERIFY(f.make(fresh.db()));
    ScriptedMessageService messages;
    // Marks the exam signed or unsigned before it is opened.
    QVERIFY(TestDatabases::exec(f.db, QStringLiteral("UPDATE Exame SET Assinatura = ? WHERE Número_Exame = ?"),
                                {examSigned ? 1 : 0, kExam}));
    Workspace w(f);
    QVERIFY(w.open(mayChangeSigned));
    // Placing the image reports true in every row; whether it is saved is decided on leaving.
    QCOMPARE(w.images.placeInNextSlot(0), true);
    QVERIFY(w.images.leaveExam());
    // Without saving, page 1 has neither image rows nor a page row.
    QCOMPARE(f.pageImages(1), saved ? QStringList{Fixture::names().at(0)} : QStringList());
    // column returns text, so the count is compared as a string.
    QCOMPARE(column(f.db, QStringLiteral("SELECT COUNT(*) FROM Exame_Página WHERE Num_Página = 1")).value(0),
             saved ? QStringLiteral("1") : QStringLiteral("0"));
}

QTEST_MAIN(TestExamPageCanvas)
#include "tst_exampagecanvas.moc"
