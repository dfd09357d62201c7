/*
 * Runs one exam from start to finish through the program's real windows, once for each test
 * database engine. StartupFixture seeds the demo clinic and its folders. The test logs in and
 * registers a patient through the modal patient window, which a polling timer drives. It then
 * saves the exam, inserts two images, writes a stage from a template, lays out two pages, signs,
 * marks the exam ready and produces both PDFs. Each step relies on the one before it, above all
 * the exam number that the chosen type produces. After each step the ScriptedMessageService must
 * show no message box, and the database rows are checked directly. The PDF contents are checked
 * with the poppler tools last, so a missing tool skips only that part.
 */
#include "app/ConfigReader.h"
#include "app/demo/DemoClinic.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/startup/frmAbout.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/fieldpanel/FieldPanel.h"
#include "media/images/frmImagem.h"
#include "media/view/ExamPageCanvas.h"
#include "media/view/ReportView.h"
#include "media/view/StripSelectionView.h"
#include "patients/frmPaciente.h"
#include "report/stages/frmEtapas.h"
#include "report/text/frmTexto.h"
#include "report/text/RichText.h"
#include "report/text/RichTextBox.h"
#include "workspace/frmPrincipal.h"
#include "workspace/mediaarea/ExamCaptureTab.h"
#include "workspace/mediaarea/ExamMediaArea.h"
#include "workspace/mediaarea/ExamReportTab.h"
#include "workspace/mediaarea/ExamStripArea.h"
#include "workspace/ProgramWindows.h"
#include "StartupFixture.h"
#include "TestDatabases.h"
#include "WorkspaceFixture.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The name has a letter outside ASCII, so entering it goes through the text-event branch of
// typeText. The same string is later looked up in Paciente and searched for in the PDF text.
const QString PatientName = QStringLiteral("Heloísa Prado Nogueira");
// Typed in dd/MM/yyyy form and read back as a QDate from Paciente and from the panel, so day and
// month must survive the text editor.
const QDate BirthDate(1968, 7, 14);
// The demo physician who logs in, signs and is the exam's responsible.
const QString Physician = QStringLiteral("Dra. Carla Mendes Ribeiro");
// The PDF check expects this right after the physician's name with only whitespace between them,
// so a line break from pdftotext -layout still matches.
const QString PhysicianCrm = QStringLiteral("CRM-SP 112233");

// A null window yields null instead of crashing. findChild searches all descendants by objectName
// and returns null when none has that name.
template<typename T> T *child(QObject *window, const char *name)
{
    return window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

// Output of a poppler tool; empty when it is missing or fails.
QString runTool(const QString &program, const QStringList &arguments)
{
    // A missing program gives empty output, the same result as a failed run.
    if (QStandardPaths::findExecutable(program).isEmpty())
        return QString();
    QProcess process;
    process.start(program, arguments);
    // Waits up to 30 s. A timeout or a non-zero exit gives empty output, and the output is read
    // only once the process has finished.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The pictures `pdfimages -list` lists, as "width x height"; soft masks
// (the alpha of a picture) are not pictures of their own.
QStringList pictures(const QString &listing)
{
    QStringList found;
    const QStringList lines = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first two lines of the listing are the column titles and a dashed rule. For a row such
    // as "1 0 image 640 480 ...", column 2 is the type and columns 3 and 4 give "640 x 480".
    for (const QString &line : lines.mid(2)) {
        const QStringList columns = line.simplified().split(QLatin1Char(' '));
        // Rows of type smask, and rows too short to hold a size, are left out.
        if (columns.size() > 4 && columns.at(2) == QLatin1String("image"))
            found << columns.at(3) + QStringLiteral(" x ") + columns.at(4);
    }
    return found;
}

// Keys as a user types them; letters outside ASCII come as text events.
void typeText(QWidget *widget, const QString &text)
{
    // ASCII characters become key clicks. Any other character is sent as a click of
    // Qt::Key_unknown that carries the character as its text, which a line edit inserts as typed.
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::KeyAction::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

using TestDatabases::scalar;

} // namespace

// The first full path of a typical exam on the demo clinic, through the real
// windows: login, a new exam for a new patient, two images from disk, a stage
// written from a template and marked ready, the images placed on page 1,
// signing and the PDF of the page.
class tst_FirstReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before any row opens a window.
    void initTestCase();
    void cleanup();
    void typicalExam_data();
    void typicalExam();

private:
    // Enters a value as the user does: typed into a line, chosen in a list.
    static void enter(FieldPanel *panel, const QString &field, const QString &text);

    // Lives as long as the test object, so every row shares this config directory until the object
    // is destroyed.
    QTemporaryDir m_home;
    // Owned across a row and handed to logInThroughWindows. cleanup ends it after every row, even
    // when a check failed partway through.
    std::unique_ptr<ProgramWindows> m_windows;
};

void tst_FirstReport::initTestCase()
{
    // On Linux QSettings reads and writes under XDG_CONFIG_HOME, so settings go to the temporary
    // directory and not to the real user's config.
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
}

void tst_FirstReport::cleanup()
{
    // Each engine's row starts as a user who never worked on this workstation.
    endProgram(m_windows);
}

// Only combo boxes and line edits are handled; any other editor is left untouched.
void tst_FirstReport::enter(FieldPanel *panel, const QString &field, const QString &text)
{
    QWidget *editor = panel->editor(field);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // MatchFixedString compares whole text without regard to case, so "f" would also pick "F".
        const int index = combo->findText(text, Qt::MatchFixedString);
        if (index >= 0) {
            combo->setCurrentIndex(index);
            // setCurrentIndex alone does not emit activated, which only user interaction emits.
            // The signal is raised here so the panel reacts as it would to a user's choice.
            Q_EMIT combo->activated(index);
            return;
        }
        // When the text is not among the items, an editable combo gets it typed and committed with
        // Return. A non-editable combo silently keeps its value.
        if (combo->isEditable()) {
            combo->setFocus();
            combo->lineEdit()->selectAll();
            typeText(combo->lineEdit(), text);
            QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        }
        return;
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // selectAll first, so the typed text replaces the current content rather than being added
        // to it. Return then commits it.
        line->setFocus();
        line->selectAll();
        typeText(line, text);
        QTest::keyClick(line, Qt::Key_Return);
    }
}

void tst_FirstReport::typicalExam_data()
{
    // One row per engine from TestDatabases, each filling the "engine" column.
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

void tst_FirstReport::typicalExam()
{
    QFETCH(QString, engine);
    StartupFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    DemoClinic::Folders folders;
    // Fills folders with the images and signatures paths used later to check stored files and the
    // signature picture.
    QVERIFY2(fixture.seedDemoClinic(&folders), qPrintable(fixture.error()));
    // Both PDFs must land here, and at the end this folder must hold exactly those two files.
    const QString pdfFolder = fixture.folder() + QStringLiteral("PdfFolder/");
    const QSqlDatabase db = fixture.sharedDb();

    // Two photographs on disk, of different sizes so the PDF tells them apart.
    QTemporaryDir disk;
    QStringList photos;
    for (int i = 0; i < 2; ++i) {
        // i = 0 gives 640 x 480 and i = 1 gives 480 x 360. These are the sizes expected later in
        // the pdfimages listing.
        QImage picture(640 - 160 * i, 480 - 120 * i, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(40 + 150 * i, 180, 210));
        photos << disk.filePath(QStringLiteral("foto%1.jpg").arg(i + 1));
        // Saving as JPG needs Qt's jpeg image plugin; without it this check fails.
        QVERIFY(picture.save(photos.last(), "JPG"));
    }

    // Log in as the demo physician through the login window.
    ScriptedMessageService messages;
    // Returns the main window, or null when login failed, in which case the recorded message texts
    // explain the failure.
    frmPrincipal *main = logInThroughWindows(fixture, m_windows, DemoClinic::physicianLogin(),
                                             QString::fromLatin1(StartupFixture::DemoPhysicianPassword));
    QVERIFY2(main, qPrintable(messages.texts().join(QLatin1Char('|'))));
    // Later compared with ID_Usuário_Assinatura and ID_Usuário_Pronto.
    const int userId = Session::current().currentUserId;
    QVERIFY(userId > 0);
    // Any unexpected box fails here with its texts joined by '|'; the same check follows each
    // later step.
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));

    // "Novo": the patient window registers the new patient and hands it back.
    QString patientStep;
    // Clicking Novo blocks inside the patient window's modal loop until it closes. So a 5 ms timer
    // polls from inside that loop for the active modal widget and drives it, stopping at the first
    // hit so it acts once.
    QTimer answerer;
    answerer.setInterval(5);
    connect(&answerer, &QTimer::timeout, this, [&] {
        auto *patients = qobject_cast<frmPaciente *>(QApplication::activeModalWidget());
        if (!patients)
            return;
        answerer.stop();
        auto *add = child<QPushButton>(patients, "cmdAdicionar");
        // The first click of cmdAdicionar puts the window into Adding; the second click saves and
        // should return it to Browsing.
        QTest::mouseClick(add, Qt::LeftButton);
        if (patients->state() != frmPaciente::Adding) {
            patientStep = QStringLiteral("not adding");
            // Closing ends the modal loop, so the Novo click returns and the QCOMPARE below
            // reports the step.
            patients->close();
            return;
        }
        FieldPanel *panel = child<FieldPanel>(patients, "pnlPaciente");
        enter(panel, QStringLiteral("Nome_Completo"), PatientName);
        enter(panel, QStringLiteral("Sexo"), QStringLiteral("F"));
        enter(panel, QStringLiteral("Data_Nascimento"), BirthDate.toString(QStringLiteral("dd/MM/yyyy")));
        QTest::mouseClick(add, Qt::LeftButton);
        if (patients->state() != frmPaciente::Browsing) {
            patientStep = QStringLiteral("not saved");
            return;
        }
        patientStep = QStringLiteral("saved");
        // cmdOK hands the new patient back to the main window, whose panel then shows Paciente and
        // Data_Nascimento.
        QTest::mouseClick(child<QPushButton>(patients, "cmdOK"), Qt::LeftButton);
    });
    answerer.start();
    auto *novo = child<QPushButton>(main, "Novo");
    // Returns only after the patient window has closed.
    QTest::mouseClick(novo, Qt::LeftButton);
    QCOMPARE(patientStep, QStringLiteral("saved"));
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    // The exam itself is still unsaved at this point.
    QVERIFY(main->isEditing());
    // scalar yields the first row's value. The id must then point to a row carrying the typed
    // birth date.
    const int patientId = scalar(db, QStringLiteral("SELECT ID_Paciente FROM Paciente WHERE Nome_Completo = ?"), {PatientName}).toInt();
    QVERIFY(patientId > 0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT Data_Nascimento FROM Paciente WHERE ID_Paciente = ?"), {patientId}).toDate(), BirthDate);
    FieldPanel *panel = main->panel();
    QCOMPARE(panel->value(QStringLiteral("Paciente")).toString(), PatientName);
    QCOMPARE(panel->value(QStringLiteral("Data_Nascimento")).toDate(), BirthDate);

    // The exam type gives the automatic number: two-digit year, counter, Sigla.
    auto *type = qobject_cast<QComboBox *>(panel->editor(QStringLiteral("Tipo_Exame")));
    QVERIFY(type);
    const QString typeName = scalar(db, QStringLiteral("SELECT Exame_Tipo FROM Exame_Tipo WHERE Sigla = 'AP'")).toString();
    const int typeIndex = type->findText(typeName);
    QVERIFY2(typeIndex >= 0, qPrintable(typeName));
    // Emitting activated as a user choice would makes the panel produce Número_Exame: two year
    // digits from the current date, six digits, then AP.
    type->setCurrentIndex(typeIndex);
    Q_EMIT type->activated(typeIndex);
    const QString number = panel->value(QStringLiteral("Número_Exame")).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^") + QDate::currentDate().toString(QStringLiteral("yy")) + QStringLiteral("\\d{6}AP$"))
                 .match(number)
                 .hasMatch(),
             qPrintable(number));
    // The demo gives a new user's first exam its logo and physician: Salvar
    // goes through at once.
    const int client = scalar(db, QStringLiteral("SELECT Número_Cliente FROM Cliente ORDER BY Número_Cliente")).toInt();
    QCOMPARE(panel->value(QStringLiteral("ID_Cliente")).toInt(), client);
    QCOMPARE(panel->value(QStringLiteral("Patologista_Responsável")).toString(), Physician);
    // A second click of the same button saves the exam being edited. No box and no longer editing
    // means the save went through.
    QTest::mouseClick(novo, Qt::LeftButton);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QVERIFY(!main->isEditing());
    QCOMPARE(main->currentExamNumber(), number);
    QCOMPARE(scalar(db, QStringLiteral("SELECT ID_Paciente FROM Exame WHERE Número_Exame = ?"), {number}).toInt(), patientId);
    const int stageCount = scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame_Etapa WHERE Número_Exame = ?"), {number}).toInt();
    QVERIFY(stageCount > 0);
    // Every stage comes from a stage configuration of the exam's own type.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame_Etapa ee INNER JOIN Etapa_Configuração ec "
                                       "ON ec.ID_Etapa_Configuração = ee.ID_Etapa_Configuração INNER JOIN Etapa_Grupo g "
                                       "ON g.ID_Etapa_Grupo = ec.ID_Etapa_Grupo INNER JOIN Exame e ON e.Número_Exame = ee.Número_Exame "
                                       "INNER JOIN Exame_Tipo t ON t.Código_Tipo = e.Tipo_Exame "
                                       "WHERE ee.Número_Exame = ? AND g.ID_Exame_Tipo = e.Tipo_Exame AND t.Sigla = 'AP'"),
                    {number})
                 .toInt(),
             stageCount);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame_Responsável WHERE Número_Exame = ?"), {number}).toInt(), 1);
    // One general page, numbered -1 with layout -1, is created with the exam. Images land there
    // before they are placed, and none may remain on it at the end.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame_Página WHERE Número_Exame = ? AND Num_Página = -1 AND Num_Layout = -1"),
                    {number})
                 .toInt(),
             1);

    // Two images from disk through the image menu of empty strip slots.
    ExamMediaArea *area = main->mediaArea();
    QVERIFY(area);
    QString chosen;
    // The chooser captures chosen by reference, so each Inserir call picks up the photo set just
    // before it.
    area->strip()->setFileChooser([&](const frmImagem::FileRequest &) { return QStringList{chosen}; });
    for (const QString &photo : photos) {
        int empty = 0;
        // Finds the first strip slot without a picture. If the strip is full, the check below
        // fails.
        while (empty < area->strip()->model()->count() && area->strip()->model()->hasPicture(empty))
            ++empty;
        QVERIFY(empty < area->strip()->model()->count());
        chosen = photo;
        frmImagem *menu = area->strip()->imageMenu(empty);
        QVERIFY(menu);
        menu->Inserir();
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT i.ID_Imagem, i.Imagem_Path FROM Exame_Imagem i INNER JOIN Exame_Página p ON p.ID_Página = i.ID_Página "
                             "WHERE p.Número_Exame = ? ORDER BY i.ID_Imagem"));
    q.addBindValue(number);
    QVERIFY(q.exec());
    QStringList stored;
    while (q.next())
        stored << q.value(1).toString();
    q.finish();
    QCOMPARE(stored.size(), 2);
    for (const QString &name : stored) {
        // Stored names start with the exam number, end in .jpg and exist under the images folder.
        // Two different names show that the second photo did not overwrite the first.
        QVERIFY2(name.startsWith(number) && name.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive), qPrintable(name));
        QVERIFY2(QFile::exists(folders.images + name), qPrintable(name));
    }
    QVERIFY(stored.at(0) != stored.at(1));

    // The first stage written from a template and marked ready.
    QVERIFY2(main->frmEtapasAbrir(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    frmEtapas *stages = main->stageWindow();
    QVERIFY(stages);
    const int stageId = stages->selectedStageId();
    // The window opens on the exam's first stage by Ordem.
    QCOMPARE(stageId, scalar(db, QStringLiteral("SELECT ID_Exame_Etapa FROM Exame_Etapa WHERE Número_Exame = ? ORDER BY Ordem"), {number}).toInt());
    auto *text = qobject_cast<frmTexto *>(stages->stageWindow());
    QVERIFY(text);
    QVERIFY(text->templateList()->count() > 0);
    text->templateList()->setCurrentRow(0);
    // Inserts the first template of the list into the stage's report box.
    text->insertSelectedTemplate();
    const QString written = text->reportBox()->toPlainText().trimmed();
    QVERIFY(!written.isEmpty());
    // The inserted text is one of this stage's templates.
    const int configuration = scalar(db, QStringLiteral("SELECT ID_Etapa_Configuração FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"),
                                     {stageId})
                                  .toInt();
    // Only Modelo_Tipo = 0 rows of the stage's configuration are searched. The one whose
    // simplified text equals the box text is kept raw for the PDF and RTF checks, since rich text
    // conversion may change whitespace.
    q.prepare(QStringLiteral("SELECT Modelo FROM Modelo WHERE ID_Etapa_Configuração = ? AND Modelo_Tipo = 0"));
    q.addBindValue(configuration);
    QVERIFY(q.exec());
    QString templateText;
    while (q.next())
        if (q.value(0).toString().simplified() == written.simplified())
            templateText = q.value(0).toString();
    q.finish();
    QVERIFY2(!templateText.isEmpty(), qPrintable(written));
    stages->setStageReady(stageId, true);
    QVERIFY(stages->isListedReady(stageId));
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    // Sair returns true when the stage window closes. Afterwards the main window no longer holds
    // it and still shows the same exam.
    QVERIFY(stages->Sair());
    QVERIFY(!main->stageWindow());
    QCOMPARE(main->currentExamNumber(), number);

    // The report tab: page 1 in the two-image layout holding both images.
    auto *tabs = child<QTabWidget>(main, "CtlTab1");
    tabs->setCurrentIndex(frmPrincipal::TabLaudo);
    QCOMPARE(tabs->currentIndex(), int(frmPrincipal::TabLaudo));
    ReportView *view = area->report()->view();
    // An exam with no pages gets page 1 added in layout 2. Otherwise the existing page 1 is
    // switched to layout 2.
    if (view->pageCount() == 0)
        QVERIFY(view->addPage(2));
    else
        QVERIFY(view->setPageLayout(1, 2));
    view->setCurrentPage(1);
    QCOMPARE(view->pageLayout(1), 2);
    // Filled strip slots are placed in strip order, so the file names in page 1's slots must equal
    // stored in ID order.
    for (int i = 0; i < area->strip()->model()->count(); ++i)
        if (area->strip()->model()->hasPicture(i))
            QVERIFY(area->pages()->placeInNextSlot(i));
    QStringList placed;
    for (const QString &path : view->slotPaths(1))
        placed << QFileInfo(path).fileName();
    QCOMPARE(placed, stored);
    // Image layouts print no stage text: a text-only page 2 carries it.
    QVERIFY(view->addPage(11));
    QCOMPARE(view->pageCount(), 2);
    QCOMPARE(view->pageLayout(2), 11);

    // Signed, then marked ready, through the view's button events.
    view->trigger(ReportView::Action::Sign);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QVERIFY(main->currentExam()->isSigned());
    view->trigger(ReportView::Action::Ready);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QVERIFY(main->currentExam()->isReady());
    QCOMPARE(main->currentExamNumber(), number);

    // The PDFs of page 1 and page 2.
    area->report()->producePdf(1);
    area->report()->producePdf(2);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    const QString pdf = pdfFolder + number + QStringLiteral("_01.pdf");
    const QString textPdf = pdfFolder + number + QStringLiteral("_02.pdf");
    // entryList sorts by name by default, so _01 comes before _02, and no other file may be
    // present.
    QCOMPARE(QDir(pdfFolder).entryList(QDir::Files), (QStringList{number + QStringLiteral("_01.pdf"), number + QStringLiteral("_02.pdf")}));

    // The exam row: signed by the physician today, printed with its exit date.
    auto exam = [&](const char *column) {
        return scalar(db, QStringLiteral("SELECT ") + QString::fromUtf8(column) + QStringLiteral(" FROM Exame WHERE Número_Exame = ?"), {number});
    };
    QCOMPARE(exam("Assinatura").toInt(), 1);
    QCOMPARE(exam("ID_Usuário_Assinatura").toInt(), userId);
    QCOMPARE(exam("Data_Assinatura").toDate(), QDate::currentDate());
    QCOMPARE(exam("Pronto").toInt(), 1);
    QCOMPARE(exam("ID_Usuário_Pronto").toInt(), userId);
    QCOMPARE(exam("Data_Pronto").toDate(), QDate::currentDate());
    QCOMPARE(exam("Imprimiu").toInt(), 1);
    QCOMPARE(exam("Data_Saída").toDate(), QDate::currentDate());
    QCOMPARE(exam("Patologista_Responsável").toString(), Physician);

    // The stage: ready by the physician today, its text the template's.
    q.prepare(QStringLiteral("SELECT Pronto, ID_Usuário_Pronto, Data_Pronto, Descritivo_RTF FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"));
    q.addBindValue(stageId);
    QVERIFY(q.exec() && q.next());
    QVERIFY(q.value(0).toInt() != 0);
    QCOMPARE(q.value(1).toInt(), userId);
    QCOMPARE(q.value(2).toDate(), QDate::currentDate());
    const QString rtf = q.value(3).toString();
    q.finish();
    QVERIFY(rtf.startsWith(QStringLiteral("{\\rtf")));
    QTextDocument storedText;
    RichText::load(&storedText, rtf);
    QCOMPARE(storedText.toPlainText().simplified(), templateText.simplified());

    // Page 1 in layout 2 holds both images; nothing is left on the general page.
    const int page = scalar(db, QStringLiteral("SELECT ID_Página FROM Exame_Página WHERE Número_Exame = ? AND Num_Página = 1 AND Num_Layout = 2"),
                            {number})
                         .toInt();
    QVERIFY(page > 0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT Num_Layout FROM Exame_Página WHERE Número_Exame = ? AND Num_Página = 2"), {number}).toInt(), 11);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame_Página WHERE Número_Exame = ? AND Num_Página > 0"), {number}).toInt(), 2);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame_Imagem WHERE ID_Página = ?"), {page}).toInt(), 2);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame_Imagem i INNER JOIN Exame_Página p ON p.ID_Página = i.ID_Página "
                                       "WHERE p.Número_Exame = ? AND p.Num_Página = -1"),
                    {number})
                 .toInt(),
             0);

    // The image page: header, the physician's block and the signature, with
    // the stored RTF of diagnosis and comments reduced to their text.
    const QString pdfText = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (pdfText.isEmpty())
        QSKIP("pdftotext and pdfimages (poppler-utils) are needed");
    const QString flat = pdfText.simplified();
    QVERIFY2(flat.contains(PatientName), qPrintable(pdfText));
    QVERIFY2(flat.contains(number), qPrintable(pdfText));
    // Both strings are escaped so their dot and spaces match literally; \s+ allows spaces or a
    // line break between them.
    QVERIFY2(QRegularExpression(QRegularExpression::escape(Physician) + QStringLiteral("\\s+") + QRegularExpression::escape(PhysicianCrm))
                 .match(pdfText)
                 .hasMatch(),
             qPrintable(pdfText));
    QVERIFY2(!flat.contains(QStringLiteral("\\rtf")), qPrintable(pdfText));
    // The stage text belongs on page 2, so the image page must not show it.
    QVERIFY2(!flat.contains(templateText.simplified()), qPrintable(pdfText));
    // Its pictures: the two photographs and the signature.
    const QImage signature(folders.signatures
                           + scalar(db, QStringLiteral("SELECT Path_Assinatura FROM Patologista WHERE Patologista_Nome = ?"), {Physician})
                                 .toString());
    QVERIFY(!signature.isNull());
    // The photographs' sizes plus the signature file's own size. Both lists are sorted because the
    // PDF's picture order is not fixed.
    QStringList expected{QStringLiteral("640 x 480"), QStringLiteral("480 x 360"),
                         QStringLiteral("%1 x %2").arg(signature.width()).arg(signature.height())};
    QStringList found = pictures(runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}));
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);

    // The text page: the stage written from the template.
    const QString stageText = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), textPdf, QStringLiteral("-")}).simplified();
    QVERIFY2(stageText.contains(templateText.simplified()), qPrintable(stageText));
    QVERIFY2(stageText.contains(PatientName), qPrintable(stageText));
    QVERIFY2(!stageText.contains(QStringLiteral("\\rtf")), qPrintable(stageText));

    // Another exam and back: the same pages with the same images.
    const QString arrangement = view->document();
    auto *list = child<QListView>(main, "DBList_Exame");
    list->setFocus();
    const int row = list->currentIndex().row();
    // F6 is pressed when a row follows the current one, otherwise F7. The second press uses the
    // opposite key to return to the same exam.
    QTest::keyClick(list, row + 1 < list->model()->rowCount() ? Qt::Key_F6 : Qt::Key_F7);
    QVERIFY(main->currentExamNumber() != number);
    QTest::keyClick(list, row + 1 < list->model()->rowCount() ? Qt::Key_F7 : Qt::Key_F6);
    QCOMPARE(main->currentExamNumber(), number);
    QCOMPARE(view->document(), arrangement);
    QCOMPARE(view->pageLayout(1), 2);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
}

// QTEST_MAIN builds a full QApplication, which the real windows need.
QTEST_MAIN(tst_FirstReport)
#include "tst_firstreport.moc"
