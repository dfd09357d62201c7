/*
 * Runs Qt Test cases that drive the exam media area (report tab, image strip and capture tab)
 * against a fresh database for each engine row. Each test builds a Clinic through VL_CLINIC: it
 * applies the shared schema, adds a physician, two users and one exam, writes a settings file,
 * shows a workspace widget, and fills an ExamMediaArea::Setup whose folders live in a temporary
 * directory. The test then makes an area, opens the exam through CurrentExam and checks database
 * columns, files on disk, the texts caught by ScriptedMessageService and the CurrentExam::changed
 * signals. In every test the clinic is made first, then the message service, then the area, and
 * the exam is opened last.
 */
#include "app/BasVellumar.h"
#include "app/MessageService.h"
#include "app/SettingsStore.h"
#include "components/text/RtfDocuments.h"
#include "media/CaptureBoard.h"
#include "media/CaptureController.h"
#include "media/pages/clsLaudo.h"
#include "media/pages/clsLayouts.h"
#include "media/view/ExamPageCanvas.h"
#include "media/view/ReportView.h"
#include "media/view/StripSelectionView.h"
#include "workspace/mediaarea/ExamCaptureTab.h"
#include "workspace/mediaarea/ExamImagePreview.h"
#include "workspace/mediaarea/ExamMediaArea.h"
#include "workspace/mediaarea/ExamReportTab.h"
#include "workspace/mediaarea/ExamStageGrid.h"
#include "workspace/mediaarea/ExamStripArea.h"
#include "ExamDbFixture.h"
#include "PrintingTestTools.h"
#include "TestFolders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPrinterInfo>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The exam number used as the key of every query and as the prefix of the file names the tests
// expect, such as Exam + "001.jpg" for a capture and Exam + "_01.pdf" for page 1's PDF.
const QString Exam = QStringLiteral("24000123AP");
// Written into the exam row; the pdf test looks for this text and Doctor in the text pulled out of
// the PDF.
const QString Patient = QStringLiteral("MARIA DAS DORES DA SILVA");
const QString Doctor = QStringLiteral("Dra. Ana Souza");

// Builds "<VELLUMAR_SOURCE_DIR>/resources/<name>/" with a trailing slash, so layout and report
// templates are read from the source tree rather than copied. When the variable is unset,
// qEnvironmentVariable returns an empty string and the path starts at "/resources/".
QString sourceFolder(const QString &name)
{
    return qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QStringLiteral("/resources/") + name + QLatin1Char('/');
}

// A clinic with one physician user and one exam, its folders in a temporary
// directory, and the main window's media area over it.
struct Clinic
{
    // Every folder the clinic makes is a subfolder of this directory, and QTemporaryDir removes it
    // when the Clinic is destroyed, so no files carry over between tests.
    QTemporaryDir dir;
    QSqlDatabase db;
    // setup.settings holds only the raw pointer taken from here. Each test declares the area after
    // the clinic, so C++ scope destroys the area first.
    std::unique_ptr<SettingsStore> settings;
    // A shown top-level widget that area() makes the parent of the three tab widgets; the capture
    // test destroys it before the area.
    std::unique_ptr<QWidget> workspace;
    // Opening the exam goes through this object; tests spy on its changed signal to count
    // reopenings and read ExamChange flags.
    std::unique_ptr<CurrentExam> current;
    // make() fills this and area() hands it to each new ExamMediaArea, so fields such as
    // signing.master must be changed between make() and area() to take effect.
    ExamMediaArea::Setup setup;
    // Per-item overrides read by setup.permission; an item not listed counts as 2, which sign_data
    // treats as the right to sign and withdraw, with 1 as view only and 0 as none.
    QHash<QString, int> permissions;
    int user = 0;
    // A second user, used as another signer, another ready marker and the owner of a preferred
    // layout that must stay untouched.
    int otherUser = 0;

    // mkpath succeeds when the folder already exists, so the same name may be asked for twice; the
    // trailing slash lets callers append a file name directly.
    QString folder(const QString &name) const
    {
        QDir().mkpath(dir.filePath(name));
        return dir.filePath(name) + QLatin1Char('/');
    }
    // Reads back what make() stored in setup, so it returns an empty string before make() has run.
    QString images() const { return setup.folders.images; }
    QString pdfs() const { return setup.printing.folders.pdf; }

    // The order matters: schema, then rows, then the CurrentExam over them, then settings and the
    // exposed workspace, and only then the Setup the area reads. A failing QVERIFY here returns
    // from make() alone, which is why VL_CLINIC checks currentTestFailed() afterwards.
    void make(const QSqlDatabase &database)
    {
        db = database;
        QString schemaError;
        // The schema builder's error text becomes the failure message.
        QVERIFY2(SchemaBuilder::apply(db, SchemaTarget::Shared, &schemaError), qPrintable(schemaError));
        // The physician's id is passed to addUser for "ana", and Doctor also goes into the exam
        // row below.
        const int doctor = ExamDb::addPhysician(db, Doctor, QStringLiteral("CRM 1234"), QString());
        user = ExamDb::addUser(db, QStringLiteral("ana"), true, doctor);
        otherUser = ExamDb::addUser(db, QStringLiteral("bia"), false, 0);
        // The exam is dated today; the only exam in the database, so queries keyed by Exam each
        // see one row.
        ExamDb::addExam(db, Exam, QDate::currentDate(), Patient, Doctor);

        current = std::make_unique<CurrentExam>(db);
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("usuario.ini")));
        // The test-pattern board lets the capture tab go live without capture hardware.
        settings->setText(CaptureBoards::boardSetting(), QString::fromLatin1(CaptureBoards::TestPatternId));
        // No delay by default; the capture test raises it to 300 to keep a still pending long
        // enough to test.
        settings->setNumber(SettingKeys::CaptureDelay, 0);
        settings->setText(SettingKeys::ReportViewDefaultLayouts, QStringLiteral("2"));
        workspace = std::make_unique<QWidget>();
        workspace->resize(1024, 768);
        workspace->show();
        // Fails the test if the window is not exposed in time, so the widgets later parented to it
        // are realized before any test drives them.
        QVERIFY(QTest::qWaitForWindowExposed(workspace.get()));

        setup.db = db;
        setup.settings = settings.get();
        // TestFolders::strip fills the strip's three folders from the "img", "orig" and "pics"
        // subfolders; images() reads whichever of them it sets as images.
        setup.folders = TestFolders::strip(folder(QStringLiteral("img")), folder(QStringLiteral("orig")), folder(QStringLiteral("pics")));
        setup.folders.localVideo = folder(QStringLiteral("avi"));
        setup.folders.video = folder(QStringLiteral("video"));
        // Page layouts and the print layout XML come from the same shipped folder.
        setup.folders.pageLayouts = sourceFolder(QStringLiteral("layouts"));
        setup.folders.printLayoutsXml = sourceFolder(QStringLiteral("layouts"));
        setup.resolutionType = 1;
        setup.printing.userId = user;
        setup.printing.clinicId = 1;
        setup.printing.folders.pdf = folder(QStringLiteral("pdf"));
        // Printing reads images from the same folder the strip writes to, so captured and inserted
        // images appear on printed pages.
        setup.printing.folders.images = images();
        setup.printing.folders.signatures = folder(QStringLiteral("assinaturas"));
        setup.printing.folders.reportFiles = sourceFolder(QStringLiteral("reports"));
        setup.printing.folders.reportPrintTemplates = sourceFolder(QStringLiteral("reports"));
        setup.printing.folders.pageLayouts = sourceFolder(QStringLiteral("layouts"));
        setup.signing.userId = user;
        setup.signing.userLogin = QStringLiteral("ana");
        setup.signing.clinicId = 1;
        // Signing reuses the printing folders, so the certificate signedPdf puts in the signatures
        // folder and the PDFs it checks are at the same paths for both.
        setup.signing.folders.signatures = setup.printing.folders.signatures;
        setup.signing.folders.pdf = setup.printing.folders.pdf;
        // The lambda captures this and reads permissions at call time, so items a test inserts
        // after make() still take effect; the Clinic must stay where VL_CLINIC declared it.
        setup.permission = [this](const QString &item) { return permissions.value(item, 2); };
        // Every area is allowed, so no test is stopped by area rights.
        setup.areaAllowed = [](int) { return true; };
    }

    // Report page 1 (two-image layout) holds the first image, the general page the others.
    QStringList addImages()
    {
        // The second argument is the page number and the third its layout, as openExam's checks of
        // page 1 with layout 2 show; -1, -1 is the general page, which capture's query finds as
        // Num_Página = -1.
        const int page = ExamDb::addPage(db, Exam, 1, 2);
        const int general = ExamDb::addPage(db, Exam, -1, -1);
        QStringList names;
        for (int i = 1; i <= 3; ++i) {
            // Names come out as Exam + "001.jpg", "002.jpg" and "003.jpg", in the order the strip
            // is expected to list them.
            const QString name = Exam + QStringLiteral("00%1.jpg").arg(i);
            QImage picture(320, 240, QImage::Format_RGB32);
            // Hues 90, 180 and 270 make each picture differ.
            picture.fill(QColor::fromHsv(i * 90, 200, 200));
            // qFatal ends the whole run; QVERIFY cannot be used here because it returns without a
            // value from a function that must return a list.
            if (!picture.save(images() + name, "JPG"))
                qFatal("cannot write %s", qPrintable(name));
            // Only the first image goes on page 1; the other two sit on the general page, so page
            // 1's second slot starts empty.
            ExamDb::addImage(db, i == 1 ? page : general, name, QString());
            names << name;
        }
        return names;
    }

    // The column name is concatenated into the SQL unbound, so only the test's own column names
    // are passed; a NULL column comes back as a null QVariant, which the tests check with
    // isNull().
    QVariant exam(const QString &column) const
    {
        return ExamDb::scalar(db, QStringLiteral("SELECT ") + column + QStringLiteral(" FROM Exame WHERE Número_Exame = ?"), {Exam});
    }

    // The exam opened as the main window opens it; true when its strip and
    // pages were shown.
    bool open(ExamMediaArea &area)
    {
        // open() is tried first; when it fails, examShown() is not called and the result is false.
        return current->open(Exam) && area.examShown();
    }

    // The tab widgets are moved under the shown workspace so they are visible; capture checks that
    // destroying the workspace leaves each widget() returning null.
    std::unique_ptr<ExamMediaArea> area()
    {
        auto a = std::make_unique<ExamMediaArea>(setup, current.get(), workspace.get());
        a->report()->widget()->setParent(workspace.get());
        a->strip()->widget()->setParent(workspace.get());
        a->capture()->widget()->setParent(workspace.get());
        return a;
    }
};

// Declares the Clinic in the calling test's scope and leaves the test when make() failed; `fresh`
// is the database handle VL_FRESH_DB declared just before.
#define VL_CLINIC(clinic, fresh)  \
    Clinic clinic;                \
    clinic.make(fresh.db());      \
    if (QTest::currentTestFailed()) \
        return;

// The PATH of each strip slot holding a picture, without the folder.
QStringList stripNames(const StripSelection &strip)
{
    // Slots are walked in index order and empty ones are skipped, so the list holds only the
    // pictures, e.g. the three names from addImages after opening the exam.
    QStringList names;
    for (int i = 0; i < strip.count(); ++i)
        if (strip.hasPicture(i))
            names << QFileInfo(BasVellumar::ImageTagField(strip.tag(i), QStringLiteral("PATH"))).fileName();
    return names;
}

// Unlike stripNames, an empty slot gives an empty string, so comparisons pin each image to its
// slot position, e.g. {first name, ""} for a two-slot page with one image.
QStringList slotNames(const ReportView &view, int page)
{
    QStringList names;
    for (const QString &path : view.slotPaths(page))
        names << QFileInfo(path).fileName();
    return names;
}

} // namespace

// Each test has a _data function that gives it one row per database engine, except signButton,
// which runs on sqlite only.
class tst_ExamMediaArea : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openExam_data();
    void openExam();
    void sign_data();
    void sign();
    void signButton_data();
    void signButton();
    void ready_data();
    void ready();
    void pdf_data();
    void pdf();
    void failedPageSave_data();
    void failedPageSave();
    void capture_data();
    void capture();
    void deferredPreview_data();
    void deferredPreview();
    void reportOptions_data();
    void reportOptions();
    void imageMenu_data();
    void imageMenu();
    void signedPdf_data();
    void signedPdf();
    void print_data();
    void print();
    void stageGrid_data();
    void stageGrid();
    void imageComment_data();
    void imageComment();
    void preferredLayouts_data();
    void preferredLayouts();
};

void tst_ExamMediaArea::openExam_data()
{
    // Adds the "engine" column and one row per engine the test databases support.
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// Opening an exam fills the strip with its images and the pages with the
// stored arrangement and title format; a double click places an image only
// while the report tab shows; F11 and F10 walk the strip.
void tst_ExamMediaArea::openExam()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_CLINIC(clinic, fresh);
    const QStringList names = clinic.addImages();
    // Stores title format 2 for the exam, which the later check of ConfigurarFormatacaoEtapaTitulo
    // expects to read back.
    QVERIFY(ExamDb::exec(clinic.db, QStringLiteral("INSERT INTO Exame_Descritivo_Impressão_Tipo (Número_Exame, Descritivo_Impressão_Tipo) "
                                                   "VALUES (?, 2)"),
                         {Exam}));
    ScriptedMessageService messages;
    auto area = clinic.area();

    QVERIFY(clinic.open(*area));
    // Any message shown fails the test, with the joined texts as the reason.
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('\n'))));
    QCOMPARE(stripNames(*area->strip()->model()), names);
    QCOMPARE(area->strip()->model()->active(), 0);
    const ReportView &view = *area->report()->view();
    // The general page is not counted: only report page 1 is, holding two slots under layout 2.
    QCOMPARE(view.pageCount(), 1);
    QCOMPARE(view.pageLayout(1), 2);
    QCOMPARE(slotNames(view, 1), (QStringList{names.at(0), QString()}));
    QCOMPARE(area->report()->laudo()->ConfigurarFormatacaoEtapaTitulo(), 2);

    // With the report tab not yet shown, the double click leaves the page as it was.
    Q_EMIT area->strip()->view()->doubleClicked(1);
    QCOMPARE(slotNames(view, 1), (QStringList{names.at(0), QString()}));
    area->reportTabShown();
    Q_EMIT area->strip()->view()->doubleClicked(1);
    // Once the report tab has been shown, strip slot 1's image fills the page's empty second slot.
    QCOMPARE(slotNames(view, 1), (QStringList{names.at(0), names.at(1)}));

    // F11 moves the strip from slot 0 to slot 1; keyReleased returns true for the keys the area
    // handles.
    QVERIFY(area->keyReleased(Qt::Key_F11));
    QCOMPARE(area->strip()->model()->active(), 1);
    QVERIFY(area->keyReleased(Qt::Key_F10));
    QVERIFY(area->keyReleased(Qt::Key_F10));
    // After the two F10 presses the test expects slot 2.
    QCOMPARE(area->strip()->model()->active(), 2);
    // F5 is not handled, so keyReleased returns false.
    QVERIFY(!area->keyReleased(Qt::Key_F5));

    // The new arrangement is stored when the exam is left, and comes back.
    QVERIFY(area->leaveExam());
    QVERIFY(clinic.open(*area));
    QCOMPARE(slotNames(*area->report()->view(), 1), (QStringList{names.at(0), names.at(1)}));
}

void tst_ExamMediaArea::sign_data()
{
    // refusal holds the message expected when signing is refused, empty where signing succeeds.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("permission");
    QTest::addColumn<QString>("refusal");
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + " may sign")) << e << 2 << QString();
        QTest::newRow(qPrintable(e + " view only signs")) << e << 1 << QString();
        QTest::newRow(qPrintable(e + " no permission")) << e << 0 << QStringLiteral("Usuário não tem permissão para assinar o laudo.");
    }
}

void tst_ExamMediaArea::signButton_data()
{
    QTest::addColumn<int>("permission");
    // signer is empty for an unsigned exam, "user" or "other" for a signature by one of the two
    // users, and "null" for a signature with no signer id.
    QTest::addColumn<QString>("signer");
    QTest::addColumn<bool>("master");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("unsigned, view only") << 1 << QString() << false << true;
    QTest::newRow("unsigned, no permission") << 0 << QString() << false << false;
    QTest::newRow("signed by the user") << 2 << QStringLiteral("user") << false << true;
    QTest::newRow("signed by the user, view only") << 1 << QStringLiteral("user") << false << false;
    QTest::newRow("signed by another") << 2 << QStringLiteral("other") << false << false;
    QTest::newRow("signed by another, master") << 2 << QStringLiteral("other") << true << true;
    QTest::newRow("signed, signer unknown (the user)") << 2 << QStringLiteral("null") << false << true;
}

// The sign button may be used on an unsigned exam by whoever may sign, and
// on a signed one by its signer or the master only; it follows each exam.
void tst_ExamMediaArea::signButton()
{
    QFETCH(int, permission);
    QFETCH(QString, signer);
    QFETCH(bool, master);
    QFETCH(bool, enabled);
    // This row set has no engine column, so it runs on sqlite only.
    VL_FRESH_DB(fresh, QStringLiteral("sqlite"));
    VL_CLINIC(clinic, fresh);
    clinic.permissions.insert(QStringLiteral("AssinarLaudo"), permission);
    clinic.setup.signing.master = master;
    // Only signed rows are written; a null int QVariant writes SQL NULL into
    // ID_Usuário_Assinatura.
    if (!signer.isEmpty())
        QVERIFY(ExamDb::exec(clinic.db, QStringLiteral("UPDATE Exame SET Assinatura = 1, ID_Usuário_Assinatura = ? WHERE Número_Exame = ?"),
                             {signer == QLatin1String("null") ? QVariant(QMetaType::fromType<int>())
                                                              : QVariant(signer == QLatin1String("user") ? clinic.user : clinic.otherUser),
                              Exam}));
    ScriptedMessageService messages;
    auto area = clinic.area();
    QVERIFY(clinic.open(*area));
    // The state is taken right after opening, so it shows the rule as the open applies it.
    QCOMPARE(area->report()->view()->button(ReportView::Action::Sign)->isEnabled(), enabled);
}

// The view's sign button signs the exam with its signer and date, or is
// refused and shows the stored state again; a second press withdraws.
void tst_ExamMediaArea::sign()
{
    QFETCH(QString, engine);
    QFETCH(int, permission);
    QFETCH(QString, refusal);
    VL_FRESH_DB(fresh, engine);
    VL_CLINIC(clinic, fresh);
    clinic.addImages();
    clinic.permissions.insert(QStringLiteral("AssinarLaudo"), permission);
    ScriptedMessageService messages;
    auto area = clinic.area();
    QVERIFY(clinic.open(*area));
    // Created after the open, so the open's own change signals are not counted.
    QSignalSpy signedState(clinic.current.get(), &CurrentExam::changed);
    ReportView &view = *area->report()->view();

    if (!refusal.isEmpty()) {
        // The button is off, and the handler itself asks again when it runs.
        QVERIFY(!view.button(ReportView::Action::Sign)->isEnabled());
        bool assinado = true;
        // The handler reports through the pointer: it sets assinado to false when it refuses, even
        // though the button is already off.
        Q_EMIT area->report()->laudo()->Assinar(&assinado);
        QVERIFY(!assinado);
        QCOMPARE(messages.texts(), QStringList{refusal});
        // A refused signature leaves the row unsigned and with no signer.
        QCOMPARE(clinic.exam(QStringLiteral("Assinatura")).toInt(), 0);
        QVERIFY(clinic.exam(QStringLiteral("ID_Usuário_Assinatura")).isNull());
        QVERIFY(!view.state().Assinado);
        QVERIFY(!view.button(ReportView::Action::Sign)->isChecked());
        QVERIFY(signedState.isEmpty());
        return;
    }
    // The button is pressed as the user would, running the same handler as the Assinar signal.
    view.trigger(ReportView::Action::Sign);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('\n'))));
    QCOMPARE(clinic.exam(QStringLiteral("Assinatura")).toInt(), 1);
    QCOMPARE(clinic.exam(QStringLiteral("ID_Usuário_Assinatura")).toInt(), clinic.user);
    // Data_Assinatura is compared as a date only, so the time of day does not matter.
    QCOMPARE(clinic.exam(QStringLiteral("Data_Assinatura")).toDate(), QDate::currentDate());
    QVERIFY(view.state().Assinado);
    QVERIFY(view.button(ReportView::Action::Sign)->isChecked());
    QVERIFY(clinic.current->isSigned());
    QCOMPARE(signedState.size(), 1);
    // The signal's first argument carries ExamChanges flags; the Signature flag must be among
    // them.
    QVERIFY(signedState.first().first().value<ExamChanges>().testFlag(ExamChange::Signature));

    // Only full access withdraws a signature.
    QCOMPARE(view.button(ReportView::Action::Sign)->isEnabled(), permission == 2);
    if (permission != 2)
        return;
    view.trigger(ReportView::Action::Sign);
    QCOMPARE(clinic.exam(QStringLiteral("Assinatura")).toInt(), 0);
    // Withdrawing clears the flag but the signer id stays the same user.
    QCOMPARE(clinic.exam(QStringLiteral("ID_Usuário_Assinatura")).toInt(), clinic.user);
    QVERIFY(!view.state().Assinado);
    QVERIFY(!clinic.current->isSigned());
    // One change signal for signing and one for withdrawing.
    QCOMPARE(signedState.size(), 2);
}

void tst_ExamMediaArea::ready_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("markedByOther");
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + " own mark")) << e << false;
        QTest::newRow(qPrintable(e + " another user's mark")) << e << true;
    }
}

// The ready button marks the exam; only who marked it (or the master) may
// take the mark off, and a refusal turns the button back.
void tst_ExamMediaArea::ready()
{
    QFETCH(QString, engine);
    QFETCH(bool, markedByOther);
    VL_FRESH_DB(fresh, engine);
    VL_CLINIC(clinic, fresh);
    ScriptedMessageService messages;
    auto area = clinic.area();
    QVERIFY(clinic.open(*area));
    // Created after the open so only the ready presses are counted.
    QSignalSpy reopened(clinic.current.get(), &CurrentExam::changed);
    ReportView &view = *area->report()->view();

    view.trigger(ReportView::Action::Ready);
    QCOMPARE(clinic.exam(QStringLiteral("Pronto")).toInt(), 1);
    // The mark records who set it, which the second press is checked against.
    QCOMPARE(clinic.exam(QStringLiteral("ID_Usuário_Pronto")).toInt(), clinic.user);
    QVERIFY(!clinic.exam(QStringLiteral("Data_Pronto")).isNull());
    QVERIFY(view.state().LaudoMarcadoComoPronto);
    QCOMPARE(reopened.size(), 1);
    QVERIFY(clinic.current->isReady());

    // The marker is changed straight in the database, so the next press is an unmark attempt by a
    // user who did not mark.
    if (markedByOther)
        QVERIFY(ExamDb::exec(clinic.db, QStringLiteral("UPDATE Exame SET ID_Usuário_Pronto = ? WHERE Número_Exame = ?"),
                             {clinic.otherUser, Exam}));
    view.trigger(ReportView::Action::Ready);
    if (markedByOther) {
        // Neither user is the master here, so the other user's mark cannot be taken off and stays
        // set.
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Só o usuário Master ou o proprio usuário que marcou o exame como "
                                                              "pronto podem desmarca-lo.")});
        QCOMPARE(clinic.exam(QStringLiteral("Pronto")).toInt(), 1);
        QVERIFY(view.state().LaudoMarcadoComoPronto);
    } else {
        QVERIFY(messages.shown().isEmpty());
        QCOMPARE(clinic.exam(QStringLiteral("Pronto")).toInt(), 0);
        // An unmark records Data_Pronto_Alteração.
        QVERIFY(!clinic.exam(QStringLiteral("Data_Pronto_Alteração")).isNull());
        QVERIFY(!view.state().LaudoMarcadoComoPronto);
    }
}

void tst_ExamMediaArea::pdf_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// The PDF button writes the current page as exam + "_01.pdf" and marks the
// exam printed with its exit date; a page past the last says so and writes nothing.
void tst_ExamMediaArea::pdf()
{
    QFETCH(QString, engine);
    // The PDF's text is read with pdftotext, so the test is skipped where it is not installed.
    if (!haveTool(QStringLiteral("pdftotext")))
        QSKIP("pdftotext (poppler-utils) is needed");
    VL_FRESH_DB(fresh, engine);
    VL_CLINIC(clinic, fresh);
    clinic.addImages();
    ScriptedMessageService messages;
    auto area = clinic.area();
    QVERIFY(clinic.open(*area));
    QSignalSpy reopened(clinic.current.get(), &CurrentExam::changed);

    // The exam has one report page, so page 2 does not exist; the message names the exam, no file
    // is written and the exam is not reopened.
    area->report()->producePdf(2);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Página que deseja imprimir não existe, é maior que o total de páginas do "
                                                          "exame '24000123AP'.")});
    QVERIFY(QDir(clinic.pdfs()).entryList(QDir::Files).isEmpty());
    QVERIFY(reopened.isEmpty());
    // Clears the caught messages so the next check sees only new ones.
    messages.clear();

    // The toolbar button writes page 1, named with the exam and "_01".
    area->report()->pdfButton()->click();
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('\n'))));
    QCOMPARE(QDir(clinic.pdfs()).entryList(QDir::Files), QStringList{Exam + QStringLiteral("_01.pdf")});
    // "-layout" keeps the page layout in the text and "-" sends it to standard output, which
    // runTool returns.
    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), clinic.pdfs() + Exam + QStringLiteral("_01.pdf"),
                                                               QStringLiteral("-")});
    QVERIFY2(text.contains(Patient), qPrintable(text));
    QVERIFY(text.contains(Doctor));
    QCOMPARE(clinic.exam(QStringLiteral("Imprimiu")).toInt(), 1);
    QVERIFY(!clinic.exam(QStringLiteral("Data_Saída")).isNull());
    // Producing the PDF reopens the exam once, after marking it printed.
    QCOMPARE(reopened.size(), 1);
}

void tst_ExamMediaArea::failedPageSave_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// When the arrangement cannot be stored (an image on the page was removed
// elsewhere), the exam is not left, not signed and not turned into a PDF.
void tst_ExamMediaArea::failedPageSave()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_CLINIC(clinic, fresh);
    const QStringList names = clinic.addImages();
    ScriptedMessageService messages;
    auto area = clinic.area();
    QVERIFY(clinic.open(*area));
    // A page with layout 11 is added so the view holds an arrangement to store.
    QVERIFY(area->report()->view()->addPage(11));
    // Removing the first image's row while it still sits on page 1 makes storing the arrangement
    // fail.
    QVERIFY(ExamDb::exec(clinic.db, QStringLiteral("DELETE FROM Exame_Imagem WHERE Imagem_Path = ?"), {names.at(0)}));
    // The message names the image by its full path in the images folder.
    const QString refusal = QStringLiteral("No banco de dados não foi localizado a imagem '") + clinic.images() + names.at(0)
                            + QStringLiteral("', portanto não será possível salvar o layout das páginas.");

    QVERIFY(!area->leaveExam());
    QCOMPARE(messages.texts(), QStringList{refusal});
    messages.clear();

    // Signing stores the arrangement first, so it stops on the same message and the exam stays
    // unsigned.
    area->report()->view()->trigger(ReportView::Action::Sign);
    QCOMPARE(messages.texts(), QStringList{refusal});
    QCOMPARE(clinic.exam(QStringLiteral("Assinatura")).toInt(), 0);
    QVERIFY(!area->report()->view()->state().Assinado);
    messages.clear();

    // A PDF also stores the arrangement first: same message, no file, and Imprimiu stays 0.
    area->report()->producePdf(1);
    QCOMPARE(messages.texts(), QStringList{refusal});
    QVERIFY(QDir(clinic.pdfs()).entryList(QDir::Files).isEmpty());
    QCOMPARE(clinic.exam(QStringLiteral("Imprimiu")).toInt(), 0);
}

void tst_ExamMediaArea::capture_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// The capture tab starts the test pattern live; the save button stores the
// still as the exam's "001.jpg" with its row on the general page, and the
// strip shows it at once. While the still is pending the exam must stay.
void tst_ExamMediaArea::capture()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_CLINIC(clinic, fresh);
    // A delay before the grab keeps the still pending for a while.
    clinic.settings->setNumber(SettingKeys::CaptureDelay, 300);
    ScriptedMessageService messages;
    auto area = clinic.area();
    QVERIFY(clinic.open(*area));
    // Created after the open, so it counts only the pending-still changes of the capture.
    QSignalSpy pending(area.get(), &ExamMediaArea::stillPendingChanged);

    area->captureTabShown();
    QVERIFY(area->capture()->controller()->isLive());
    // Saves the live picture to the exam; the grab waits for the delay set above.
    area->capture()->controller()->saveToExam(0);
    QVERIFY(area->isStillPending());
    QCOMPARE(pending.size(), 1);
    // The signal's argument is true when a still becomes pending.
    QCOMPARE(pending.first().first().toBool(), true);
    // A second press meanwhile is not a second still, and the exam is not left.
    area->capture()->controller()->saveToExam(0);
    // leaveExam refuses while the still is pending.
    QVERIFY(!area->leaveExam());
    // QTRY_VERIFY_WITH_TIMEOUT keeps the event loop running up to 5000 ms so the delayed grab can
    // finish.
    QTRY_VERIFY_WITH_TIMEOUT(!area->isStillPending(), 5000);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('\n'))));

    const QString name = Exam + QStringLiteral("001.jpg");
    // Only one file exists, so the second press made no second still.
    QCOMPARE(QDir(clinic.images()).entryList(QDir::Files), QStringList{name});
    // QImageReader reads the format from the file's contents, so this checks real JPEG data, not
    // the extension.
    QCOMPARE(QImageReader(clinic.images() + name).format(), QByteArray("jpeg"));
    // The image's row must hang on the exam's general page.
    QCOMPARE(ExamDb::scalar(clinic.db, QStringLiteral("SELECT I.Imagem_Path FROM Exame_Imagem I INNER JOIN Exame_Página P ON "
                                                      "P.ID_Página = I.ID_Página WHERE P.Número_Exame = ? AND P.Num_Página = -1"),
                            {Exam})
                 .toString(),
             name);
    QCOMPARE(stripNames(*area->strip()->model()), QStringList{name});
    QVERIFY(!area->strip()->model()->picture(0).isNull());
    // The next capture goes to the next slot.
    QCOMPARE(area->strip()->model()->active(), 1);
    QVERIFY(!area->strip()->model()->hasPicture(1));

    // Logging off stops the live capture.
    area->logOff();
    QVERIFY(!area->capture()->controller()->isLive());
    // The main window may go first, taking the widgets it holds with it.
    clinic.workspace.reset();
    QVERIFY(!area->report()->widget() && !area->strip()->widget() && !area->capture()->widget());
    // The area is destroyed after its widgets are gone and must not touch them.
    area.reset();
}

void tst_ExamMediaArea::deferredPreview_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// The view's preview and printer set-up run from the deferred action a
// moment later, not inside the view's event.
void tst_ExamMediaArea::deferredPreview()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_CLINIC(clinic, fresh);
    clinic.addImages();
    ScriptedMessageService messages;
    auto area = clinic.area();
    QVERIFY(clinic.open(*area));
    QList<int> previewed;
    // The preview callback records the layout of each job and returns false, which stands for a
    // preview not printed from.
    area->report()->printing().setPreview([&](PrintJob &job) {
        previewed << job.layout();
        return false;
    });
    int setups = 0;
    // Counts printer set-up runs in place of a real dialog.
    area->report()->setPrinterSetup([&] { ++setups; });

    area->report()->view()->trigger(ReportView::Action::Preview);
    // Right after the trigger the action is only queued, so the callback has not run yet.
    QVERIFY(area->report()->deferredActionPending());
    QVERIFY(previewed.isEmpty());
    // QTRY_COMPARE runs the event loop until the deferred preview has run with the page's layout
    // 2.
    QTRY_COMPARE(previewed, QList<int>{2});
    QVERIFY(!area->report()->deferredActionPending());
    // A preview the user did not print from records nothing.
    QVERIFY(clinic.exam(QStringLiteral("Data_Saída")).isNull());
    QCOMPARE(clinic.exam(QStringLiteral("Imprimiu")).toInt(), 0);

    area->report()->view()->trigger(ReportView::Action::PrinterSetup);
    QVERIFY(area->report()->deferredActionPending());
    QCOMPARE(setups, 0);
    QTRY_COMPARE(setups, 1);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('\n'))));
}

void tst_ExamMediaArea::reportOptions_data()
{
    QTest::addColumn<QString>("engine");
    // tablesGone drops the two tables the choices are stored in, so both stores fail.
    QTest::addColumn<bool>("tablesGone");
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + " stored")) << e << false;
        QTest::newRow(qPrintable(e + " tables gone")) << e << true;
    }
}

// The view's logo and stage-title choices are stored for the user and the
// exam; a failed store says so and the logo box shows the old choice. The CD
// button is on for a user allowed to record, a stage of the grid asks for the
// stage window, and the strip size buttons store their size.
void tst_ExamMediaArea::reportOptions()
{
    QFETCH(QString, engine);
    QFETCH(bool, tablesGone);
    VL_FRESH_DB(fresh, engine);
    VL_CLINIC(clinic, fresh);
    ScriptedMessageService messages;
    auto area = clinic.area();
    QVERIFY(clinic.open(*area));
    ReportView &view = *area->report()->view();
    // The CD button follows the user's "gravarcdrom" permission.
    QVERIFY(view.button(ReportView::Action::RecordCd)->isEnabled());
    if (tablesGone) {
        QSqlQuery drop(clinic.db);
        // Dropped after the open, so the exam opened normally and only the later stores fail.
        QVERIFY(drop.exec(QStringLiteral("DROP TABLE Padrão_Impressão")));
        QVERIFY(drop.exec(QStringLiteral("DROP TABLE Exame_Descritivo_Impressão_Tipo")));
    }

    // Both logo options start on (no print settings row); the first box is the descriptive one.
    QCheckBox *textLogo = view.findChildren<QCheckBox *>().value(0);
    QVERIFY(textLogo && textLogo->isChecked());
    textLogo->click();
    // The title-format box is found as the combo box with exactly three items, one holding data 2;
    // if several match, the last one is kept.
    QComboBox *format = nullptr;
    for (QComboBox *combo : view.findChildren<QComboBox *>())
        if (combo->findData(2) >= 0 && combo->count() == 3)
            format = combo;
    QVERIFY(format);
    // Emitting activated runs the same handler as a user's pick of format 2.
    Q_EMIT format->activated(format->findData(2));

    if (tablesGone) {
        // One message for the logo store and one for the title format store, in that order.
        QCOMPARE(messages.shown().size(), 2);
        QVERIFY2(messages.texts().at(0).startsWith(QStringLiteral("Ao configurar impressão de layout descritivo com logotipo, "
                                                                  "ocorreu o seguinte erro:\n\n")),
                 qPrintable(messages.texts().at(0)));
        QVERIFY2(messages.texts().at(1).startsWith(QStringLiteral("Ao atualizar a forma como o título das etapas serão impressas, "
                                                                  "ocorreu o seguinte erro:\n\n")),
                 qPrintable(messages.texts().at(1)));
        // The failed store leaves the stored choice in force and the box checked again.
        QVERIFY(area->report()->laudo()->ImprimirLaudoComLogotipoDescritivo());
        QVERIFY(textLogo->isChecked());
    } else {
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('\n'))));
        // The unticked logo option is stored as 0 on the user's print row.
        QCOMPARE(ExamDb::scalar(clinic.db, QStringLiteral("SELECT Descritivo_com_Logotipo FROM Padrão_Impressão WHERE ID_Usuário = ?"),
                                {clinic.user})
                     .toInt(),
                 0);
        QCOMPARE(ExamDb::scalar(clinic.db, QStringLiteral("SELECT Descritivo_Impressão_Tipo FROM Exame_Descritivo_Impressão_Tipo "
                                                          "WHERE Número_Exame = ?"),
                                {Exam})
                     .toInt(),
                 2);
        // A second choice changes the exam's one record.
        Q_EMIT format->activated(format->findData(1));
        QCOMPARE(ExamDb::scalar(clinic.db, QStringLiteral("SELECT COUNT(*) FROM Exame_Descritivo_Impressão_Tipo")).toInt(), 1);
        QCOMPARE(ExamDb::scalar(clinic.db, QStringLiteral("SELECT Descritivo_Impressão_Tipo FROM Exame_Descritivo_Impressão_Tipo")).toInt(),
                 1);
    }

    QSignalSpy stages(area.get(), &ExamMediaArea::stageRequested);
    // The grid text has '|' between stages and ',' between fields: id, ready flag, name, login and
    // date, the same form ExamStageGrid::text builds in stageGrid.
    area->report()->laudo()->GridEtapas(QStringLiteral("17,1,Macroscopia,ana,02/01/2024|18,0,Microscopia,ana,03/01/2024"));
    auto *grid = view.findChild<QTreeWidget *>();
    QVERIFY(grid);
    // Double-clicking the second row asks for stage 18, the id at the start of that row's text.
    Q_EMIT grid->itemDoubleClicked(grid->topLevelItem(1), 0);
    QCOMPARE(stages.size(), 1);
    QCOMPARE(stages.first().first().toInt(), 18);

    // The size button found by object name; its click stores size 0 in the settings and switches
    // the strip to grid(0, 1).
    auto *small = area->strip()->widget()->findChild<QToolButton *>(QStringLiteral("cmdTamanho0"));
    QVERIFY(small);
    small->click();
    QCOMPARE(clinic.settings->number(SettingKeys::ThumbnailSize), 0);
    QCOMPARE(area->strip()->model()->currentGrid(), StripSelection::grid(0, 1));
}

void tst_ExamMediaArea::imageMenu_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// The image menu's removal empties the strip slot and the page slot; an
// insertion into an empty slot shows there, one over a placed image takes its
// place on the page too.
void tst_ExamMediaArea::imageMenu()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_CLINIC(clinic, fresh);
    const QStringList names = clinic.addImages();
    const QString source = clinic.folder(QStringLiteral("origem")) + QStringLiteral("nova.jpg");
    QImage picture(200, 150, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    QVERIFY(picture.save(source, "JPG"));
    ScriptedMessageService messages;
    auto area = clinic.area();
    // The chooser answers every request with the yellow picture, so Inserir needs no dialog.
    area->strip()->setFileChooser([&](const frmImagem::FileRequest &) { return QStringList{source}; });
    QVERIFY(clinic.open(*area));
    ReportView &view = *area->report()->view();

    // Removing slot 0 drops the first image from the strip, empties its place on page 1 and
    // deletes its file.
    area->strip()->imageMenu(0)->Remover();
    QCOMPARE(stripNames(*area->strip()->model()), (QStringList{names.at(1), names.at(2)}));
    QCOMPARE(slotNames(view, 1), (QStringList{QString(), QString()}));
    QVERIFY(!QFile::exists(clinic.images() + names.at(0)));

    // After the removal the last slot is the strip's empty one.
    const int empty = area->strip()->model()->count() - 1;
    QVERIFY(!area->strip()->model()->hasPicture(empty));
    area->strip()->imageMenu(empty)->Inserir();
    // The inserted copy is named with the exam number and "ins.jpg".
    const QString inserted = Exam + QStringLiteral("ins.jpg");
    QCOMPARE(stripNames(*area->strip()->model()), (QStringList{names.at(1), names.at(2), inserted}));
    // The slot's tag carries the id of the new Exame_Imagem row, compared as text.
    QCOMPARE(BasVellumar::ImageTagField(area->strip()->model()->tag(empty), QStringLiteral("ID")),
             ExamDb::scalar(clinic.db, QStringLiteral("SELECT ID_Imagem FROM Exame_Imagem WHERE Imagem_Path = ?"), {inserted}).toString());
    QVERIFY(!area->strip()->model()->picture(empty).isNull());

    area->reportTabShown();
    // Slot 0 now holds the second image, and it goes into page 1's first slot.
    Q_EMIT area->strip()->view()->doubleClicked(0);
    QCOMPARE(slotNames(view, 1), (QStringList{names.at(1), QString()}));
    messages.clear();
    // Inserting over an image already on a page replaces it there too, and some message is shown;
    // its text is not checked.
    area->strip()->imageMenu(0)->Inserir();
    const QString replacement = QFileInfo(BasVellumar::ImageTagField(area->strip()->model()->tag(0), QStringLiteral("PATH"))).fileName();
    // The replacement gets a new name, so the old and new file do not clash.
    QVERIFY(replacement != names.at(1));
    QCOMPARE(slotNames(view, 1), (QStringList{replacement, QString()}));
    QVERIFY(!messages.shown().isEmpty());
}

void tst_ExamMediaArea::signedPdf_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("signFirst");
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + " signed exam")) << e << true;
        QTest::newRow(qPrintable(e + " unsigned exam")) << e << false;
    }
}

// The PDF of a signed exam is signed with the signer's certificate; the
// password typed is held until log-off. An unsigned exam's PDF stays plain.
void tst_ExamMediaArea::signedPdf()
{
    QFETCH(QString, engine);
    QFETCH(bool, signFirst);
    // Certificates are made with openssl and signatures read with pdfsig, so the test is skipped
    // without both.
    if (!haveTool(QStringLiteral("openssl")) || !haveTool(QStringLiteral("pdfsig")))
        QSKIP("openssl and pdfsig (poppler-utils) are needed");
    VL_FRESH_DB(fresh, engine);
    VL_CLINIC(clinic, fresh);
    clinic.addImages();
    // Certificate files are used only from the signatures folder.
    const QString p12 = clinic.setup.printing.folders.signatures + QStringLiteral("ana.p12");
    // The certificate is made with the password "certa", which the prompt below always returns.
    QVERIFY(makeTestPkcs12(clinic.dir.path(), p12, QStringLiteral("certa")));
    // Mode 3: the password is asked again only after an hour.
    QVERIFY(ExamDb::exec(clinic.db, QStringLiteral("INSERT INTO Usuario_Assinatura_Digital (ID_Usuario, Em_Uso, Tipo_Certificado, "
                                                   "Certificado, Senha_Modo) VALUES (?, 1, 2, ?, 3)"),
                         {clinic.user, p12}));
    ScriptedMessageService messages;
    auto area = clinic.area();
    int prompts = 0;
    // Counts the password prompts; each returns the right password.
    area->report()->setPasswordPrompt([&](const QString &) -> std::optional<QString> {
        ++prompts;
        return QStringLiteral("certa");
    });
    QVERIFY(clinic.open(*area));
    if (signFirst)
        area->report()->view()->trigger(ReportView::Action::Sign);
    const QString pdf = clinic.pdfs() + Exam + QStringLiteral("_01.pdf");
    // A signature counts as valid only when pdfsig's output says so.
    auto validSignature = [&] { return runTool(QStringLiteral("pdfsig"), {pdf}).contains(QStringLiteral("Signature is Valid")); };

    area->report()->producePdf(1);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('\n'))));
    QCOMPARE(QDir(clinic.pdfs()).entryList(QDir::Files), QStringList{Exam + QStringLiteral("_01.pdf")});
    QCOMPARE(validSignature(), signFirst);
    // The unsigned exam's PDF asks for no password at all.
    QCOMPARE(prompts, signFirst ? 1 : 0);
    if (!signFirst)
        return;

    area->report()->producePdf(1);
    QVERIFY(validSignature());
    // The second PDF reuses the password held from the first prompt.
    QCOMPARE(prompts, 1);
    area->logOff();
    // Logging off drops the held password for the user, so the next PDF prompts again.
    QVERIFY(!ExamPdfSigning::sessionHolder().password(clinic.user).has_value());
    area->report()->producePdf(1);
    QVERIFY(validSignature());
    QCOMPARE(prompts, 2);
    // Logs off again so no password stays held when the test ends.
    area->logOff();
}

void tst_ExamMediaArea::print_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("withExam");
    QTest::addColumn<bool>("confirm");
    // shown is the exact list of message texts expected; exitDate tells whether Data_Saída is set
    // afterwards.
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("exitDate");
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + " no exam")) << e << false << false << QStringList{QStringLiteral("Escolha um exame.")} << false;
        QTest::newRow(qPrintable(e + " confirmation cancelled"))
            << e << true << true << QStringList{QStringLiteral("Tem certeza que deseja imprimir?")} << false;
        // The exit date is recorded before the pages go to the printer.
        QTest::newRow(qPrintable(e + " no printer"))
            << e << true << false << QStringList{QStringLiteral("Não há impressora instalada neste computador.")} << true;
    }
}

// The view's print button: without an exam, after a cancelled confirmation or
// without a printer nothing is marked printed and the exam is not reopened.
void tst_ExamMediaArea::print()
{
    QFETCH(QString, engine);
    QFETCH(bool, withExam);
    QFETCH(bool, confirm);
    QFETCH(QStringList, shown);
    QFETCH(bool, exitDate);
    // On a computer with a printer the print run would reach it, so the test runs only where none
    // is installed.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("this computer has printers: the print run would reach one");
    VL_FRESH_DB(fresh, engine);
    VL_CLINIC(clinic, fresh);
    clinic.addImages();
    ScriptedMessageService messages;
    // Every question is answered with Cancel, which turns the confirmation row into a cancelled
    // print.
    messages.answer(MessageService::Cancel);
    auto area = clinic.area();
    area->report()->setPrintConfirmation(confirm);
    // In the "no exam" row the area never opens the exam.
    if (withExam)
        QVERIFY(clinic.open(*area));
    QSignalSpy reopened(clinic.current.get(), &CurrentExam::changed);

    area->report()->view()->trigger(ReportView::Action::Print);
    QCOMPARE(messages.texts(), shown);
    // The first message shown carries the title "Atenção!" in every row.
    QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
    QCOMPARE(clinic.exam(QStringLiteral("Imprimiu")).toInt(), 0);
    // Only the "no printer" row records the exit date, since it is written before the pages go to
    // the printer.
    QCOMPARE(!clinic.exam(QStringLiteral("Data_Saída")).isNull(), exitDate);
    QVERIFY(reopened.isEmpty());
}

void tst_ExamMediaArea::stageGrid_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// The stage grid lists the stages by position up to the first gap: a ready
// stage with who marked it and when, another with its last change; the
// configuration's name before the stage's own title, logins with their
// brackets escaped.
void tst_ExamMediaArea::stageGrid()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_CLINIC(clinic, fresh);
    // A login with angle brackets checks that the grid text escapes it.
    const int odd = ExamDb::addUser(clinic.db, QStringLiteral("<bia>"), false, 0);
    // A stage configuration whose name is expected to replace the title of the stage that points
    // to it.
    QVERIFY(ExamDb::exec(clinic.db, QStringLiteral("INSERT INTO Etapa_Configuração (Etapa, Ordem) VALUES ('Macroscopia', 0)")));
    const int configuration = ExamDb::lastId(clinic.db, QStringLiteral("Etapa_Configuração"), QStringLiteral("ID_Etapa_Configuração"));
    const QString insert = QStringLiteral("INSERT INTO Exame_Etapa (Número_Exame, Ordem, ID_Etapa_Configuração, Título, Pronto, "
                                          "ID_Usuário_Pronto, Data_Pronto, ID_Usuário_Alteração, Data_Alteração) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QDateTime marked(QDate(2024, 1, 2), QTime(10, 30));
    const QDateTime changed(QDate(2024, 1, 3), QTime(11, 0));
    // Stages are inserted out of order, at positions 1, 0, 4 and 2; with position 3 absent,
    // position 4 lies past the first gap and is left out.
    QVERIFY(ExamDb::exec(clinic.db, insert, {Exam, 1, QVariant(), QStringLiteral("Microscopia"), 0, clinic.user, marked, odd, changed}));
    // Position 0 is ready, so its grid line shows the marker "ana" and the marked date 02/01/2024;
    // the other stages are not ready and show the changer and 03/01/2024.
    QVERIFY(ExamDb::exec(clinic.db, insert, {Exam, 0, configuration, QStringLiteral("Macro"), 1, clinic.user, marked, odd, changed}));
    QVERIFY(ExamDb::exec(clinic.db, insert, {Exam, 4, QVariant(), QStringLiteral("Conclusão"), 0, odd, marked, odd, changed}));
    // The grid's own separators in a title stay in the title.
    const QString separators = QStringLiteral("Lâmina 1, corte A|B & <C>");
    QVERIFY(ExamDb::exec(clinic.db, insert, {Exam, 2, QVariant(), separators, 0, odd, marked, odd, changed}));
    const int first = ExamDb::scalar(clinic.db, QStringLiteral("SELECT ID_Exame_Etapa FROM Exame_Etapa WHERE Ordem = 0")).toInt();
    const int second = ExamDb::scalar(clinic.db, QStringLiteral("SELECT ID_Exame_Etapa FROM Exame_Etapa WHERE Ordem = 1")).toInt();
    const int third = ExamDb::scalar(clinic.db, QStringLiteral("SELECT ID_Exame_Etapa FROM Exame_Etapa WHERE Ordem = 2")).toInt();

    bool ok = false;
    // The expected text escapes ',' as &#44;, '|' as &#124;, '&' as &amp; and the angle brackets
    // as &lt; and &gt;, so the separators in the title cannot split the record.
    QCOMPARE(ExamStageGrid::text(clinic.db, Exam, &ok),
             QStringLiteral("%1,1,Macroscopia,ana,02/01/2024|%2,0,Microscopia,&lt;bia&gt;,03/01/2024|"
                            "%3,0,Lâmina 1&#44; corte A&#124;B &amp; &lt;C&gt;,&lt;bia&gt;,03/01/2024")
                 .arg(first)
                 .arg(second)
                 .arg(third));
    QVERIFY(ok);
    // An exam with no stages gives an empty text and still reports success.
    QCOMPARE(ExamStageGrid::text(clinic.db, QStringLiteral("24000999AP"), &ok), QString());
    QVERIFY(ok);

    ScriptedMessageService messages;
    auto area = clinic.area();
    QVERIFY(clinic.open(*area));
    const ReportView &view = *area->report()->view();
    // Three stages are shown: positions 0, 1 and 2.
    QCOMPARE(view.stageCount(), 3);
    // obterIDEtapa takes the position as text and returns the stage id as text.
    QCOMPARE(area->report()->laudo()->obterIDEtapa(QStringLiteral("0")), QString::number(first));
    QCOMPARE(area->report()->laudo()->obterIDEtapa(QStringLiteral("2")), QString::number(third));
    // The view holds the unescaped title and login.
    QCOMPARE(view.stageName(2), separators);
    QCOMPARE(view.stageLogin(1), QStringLiteral("<bia>"));
    const QTreeWidget *grid = view.findChild<QTreeWidget *>();
    QVERIFY(grid);
    QCOMPARE(grid->topLevelItemCount(), 3);
    QCOMPARE(grid->topLevelItem(2)->text(0), separators);
    QCOMPARE(grid->topLevelItem(2)->text(1), QStringLiteral("<bia>"));
}

void tst_ExamMediaArea::imageComment_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// Selecting an image shows it large with its comment; what is typed in the box
// lands in the image's row when another image is chosen or the exam is left,
// and shows again when the image is chosen again. A signed exam's comments
// stay as they are.
void tst_ExamMediaArea::imageComment()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_CLINIC(clinic, fresh);
    const QStringList names = clinic.addImages();
    ScriptedMessageService messages;
    auto area = clinic.area();
    QVERIFY(clinic.open(*area));
    StripSelection &strip = *area->strip()->model();
    ExamImagePreview *preview = area->strip()->preview();
    // The comment box is part of the preview and is the same widget as the strip's "Comentário"
    // text box.
    QVERIFY(preview->isAncestorOf(preview->commentBox()));
    QTextEdit *box = area->strip()->widget()->findChild<QTextEdit *>(QStringLiteral("Comentário"));
    QCOMPARE(box, preview->commentBox());
    // Comments are stored as RTF in Imagem_Descritivo; plainText turns them back into text for
    // comparison.
    auto commentOf = [&](const QString &name) {
        return RtfDocuments::plainText(
            ExamDb::scalar(clinic.db, QStringLiteral("SELECT Imagem_Descritivo FROM Exame_Imagem WHERE Imagem_Path = ?"), {name})
                .toString());
    };

    QCOMPARE(strip.active(), 0);
    QVERIFY(!box->isReadOnly());
    const QPixmap large = area->strip()->widget()->findChild<QLabel *>(QStringLiteral("picImagem"))->pixmap();
    QVERIFY(!large.isNull());
    // The large view must be wider than a thumbnail at the strip's current size.
    QVERIFY(large.width() > StripSelection::grid(area->strip()->stripSize(), 1).thumbnail.width());

    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("Lesao ulcerada"));
    // Text inserted without key presses counts as typed too.
    box->insertPlainText(QStringLiteral(", região"));
    // Choosing another image writes the first image's comment and clears the box, since the second
    // image has none.
    strip.setActive(1);
    QCOMPARE(commentOf(names.at(0)).trimmed(), QStringLiteral("Lesao ulcerada, região"));
    QCOMPARE(box->toPlainText().trimmed(), QString());

    QTest::keyClicks(box, QStringLiteral("Polipo"));
    // Leaving the exam writes the pending comment of the image shown.
    QVERIFY(area->leaveExam());
    QCOMPARE(commentOf(names.at(1)).trimmed(), QStringLiteral("Polipo"));
    // Coming back to the first image shows its stored comment again.
    strip.setActive(0);
    QCOMPARE(box->toPlainText().trimmed(), QStringLiteral("Lesao ulcerada, região"));
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('\n'))));

    // The exam's data being edited: a changed comment is written first, then
    // the box is locked until the editing ends.
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, QStringLiteral(" antral"));
    // Starting to edit the exam writes the changed comment before the box locks.
    preview->setEditing(true);
    QVERIFY(box->isReadOnly());
    QCOMPARE(commentOf(names.at(0)).trimmed(), QStringLiteral("Lesao ulcerada, região antral"));
    preview->setEditing(false);
    QVERIFY(!box->isReadOnly());

    // Signed: the box is locked and nothing typed reaches the row.
    QVERIFY(ExamDb::exec(clinic.db, QStringLiteral("UPDATE Exame SET Assinatura = 1, ID_Usuário_Assinatura = ? WHERE Número_Exame = ?"),
                         {clinic.user, Exam}));
    // The signature was written straight to the row, so the exam is reloaded for the area to see
    // it.
    QVERIFY(clinic.current->reload());
    QVERIFY(box->isReadOnly());
    QTest::keyClicks(box, QStringLiteral(" maligna"));
    // Text typed into the locked box never reaches the row, whether another image is chosen or the
    // exam is left.
    strip.setActive(2);
    QVERIFY(area->leaveExam());
    QCOMPARE(commentOf(names.at(0)).trimmed(), QStringLiteral("Lesao ulcerada, região antral"));

    // An empty slot has no comment to edit.
    strip.setActive(strip.count());
    QVERIFY(box->isReadOnly());
}

void tst_ExamMediaArea::preferredLayouts_data()
{
    QTest::addColumn<QString>("engine");
    // 2 lets the user choose preferred layouts, 0 does not.
    QTest::addColumn<int>("permission");
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" may choose"))) << e << 2;
        QTest::newRow(qPrintable(e + QStringLiteral(" may not choose"))) << e << 0;
    }
}

// The layout list offers the user's preferred layouts, in the order chosen
// (every layout while there are none); marking one in the canvas's menu stores
// it for this user only, and a new page takes an offered layout.
void tst_ExamMediaArea::preferredLayouts()
{
    QFETCH(QString, engine);
    QFETCH(int, permission);
    VL_FRESH_DB(fresh, engine);
    VL_CLINIC(clinic, fresh);
    clinic.permissions.insert(QStringLiteral("selecionarlayoutspreferidos"), permission);
    const QString insert = QStringLiteral("INSERT INTO Layout_Preferido (ID_Usuário, Posição, Num_Layout) VALUES (?, ?, ?)");
    // The user prefers layout 4 at position 0 and layout 2 at position 1; the other user's layout
    // 6 must not be offered.
    QVERIFY(ExamDb::exec(clinic.db, insert, {clinic.user, 0, 4}));
    QVERIFY(ExamDb::exec(clinic.db, insert, {clinic.user, 1, 2}));
    QVERIFY(ExamDb::exec(clinic.db, insert, {clinic.otherUser, 0, 6}));
    ScriptedMessageService messages;
    auto area = clinic.area();
    QVERIFY(clinic.open(*area));
    ReportView &view = *area->report()->view();
    // Offered in position order: 4, then 2.
    QCOMPARE(view.offeredLayouts(), (QList<int>{4, 2}));
    QCOMPARE(view.findChild<QComboBox *>(QStringLiteral("cboLayout"))->count(), 2);
    QToolButton *button = view.preferredLayoutsButton();
    // The button is enabled only when the permission is not 0.
    QCOMPARE(button->isEnabled(), permission != 0);

    // Finds the menu action whose data is the layout number, or nullptr when the menu has none.
    auto mark = [&](int layout) -> QAction * {
        for (QAction *action : button->menu()->actions())
            if (action->data().toInt() == layout)
                return action;
        return nullptr;
    };
    QVERIFY(mark(11) && mark(4));
    // The menu shows the user's preferred layouts as checked.
    QVERIFY(mark(4)->isChecked());
    QVERIFY(!mark(11)->isChecked());
    mark(11)->trigger();
    // Delivers pending deferred deletions before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With the permission, layout 11 is added after the existing ones; without it, the list stays
    // as stored.
    const QList<int> expected = permission != 0 ? QList<int>{4, 2, 11} : QList<int>{4, 2};
    QCOMPARE(view.offeredLayouts(), expected);
    QCOMPARE(area->report()->preferredLayouts().preferred(), expected);
    QCOMPARE(mark(11)->isChecked(), permission != 0);
    if (permission == 0)
        return;

    // Taking every mark off offers every layout again.
    for (int layout : expected)
        mark(layout)->trigger();
    // Unmarking every layout deletes all the user's rows and leaves the other user's row in place.
    QCOMPARE(ExamDb::scalar(clinic.db, QStringLiteral("SELECT COUNT(*) FROM Layout_Preferido WHERE ID_Usuário = ?"), {clinic.user}).toInt(), 0);
    QCOMPARE(ExamDb::scalar(clinic.db, QStringLiteral("SELECT COUNT(*) FROM Layout_Preferido WHERE ID_Usuário = ?"), {clinic.otherUser}).toInt(), 1);
    // More than three layouts are offered, the full list shown when none is preferred.
    QVERIFY(view.offeredLayouts().size() > 3);
    QVERIFY(messages.shown().isEmpty());

    // A page added takes the layout chosen in the list.
    mark(3)->trigger();
    QCOMPARE(view.offeredLayouts(), QList<int>{3});
    const int pages = view.pageCount();
    // The new page takes layout 3, the only one offered.
    view.trigger(ReportView::Action::AddPage);
    QCOMPARE(view.pageCount(), pages + 1);
    QCOMPARE(view.pageLayout(pages + 1), 3);
}

// QTEST_MAIN builds the application object the widgets need and runs every private slot of the
// class in turn.
QTEST_MAIN(tst_ExamMediaArea)
#include "tst_exammediaarea.moc"
