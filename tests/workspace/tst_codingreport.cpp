/*
 * Walks the demo physician through coding an endoscopy exam and printing its report, for each
 * database engine row that TestDatabases adds. The test opens the newest unsigned endoscopy exam
 * from the exam list and opens the coding stage for it. pickCode types a code prefix and clicks
 * the wanted row of the search grid. Each add is checked against the grid and the Exame_CID rows,
 * and leaving the stage must write its text. A text page is then printed to PDF and read back with
 * pdftotext when that tool is present.
 */
#include "app/demo/DemoClinic.h"
#include "app/MessageService.h"
#include "media/view/ReportView.h"
#include "report/coding/frmCID.h"
#include "report/stages/frmEtapas.h"
#include "workspace/ExamListModel.h"
#include "workspace/frmPrincipal.h"
#include "workspace/mediaarea/ExamMediaArea.h"
#include "workspace/mediaarea/ExamReportTab.h"
#include "workspace/ProgramWindows.h"
#include "StartupFixture.h"
#include "TestDatabases.h"
#include "WorkspaceFixture.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// Finds the named widget among the window's descendants, or gives null for a null window.
template<typename T> T *child(QObject *window, const char *name)
{
    return window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

void typeText(QWidget *widget, const QString &text)
{
    // Sends one key click per character that carries only the character as text, so the box reacts
    // as it does to typing.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Types a code's beginning and picks its row in the search grid, as the user does.
bool pickCode(frmCID *window, const QString &typed, const QString &code)
{
    // Both boxes are cleared so that the search lists codes matching only the typed prefix.
    window->textBox()->clear();
    window->codeBox()->clear();
    typeText(window->codeBox(), typed);
    QTableWidget *grid = window->searchGrid();
    // Looks in the first column of the search grid for an exact match of the code.
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (grid->item(r, 0)->text() == code) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(r, 0)).center());
            // True only if the click made that row current.
            return grid->currentRow() == r;
        }
    }
    // False when the typed prefix does not list the code.
    return false;
}

using TestDatabases::scalar;

} // namespace

// Diagnosis codes on the demo clinic, as a new user tries them: the demo
// physician opens the endoscopy exam of the day, attaches two ICD-10 codes to
// the stomach in the coding stage and prints the report's text page to PDF.
class tst_CodingReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Settings go to a temporary configuration folder for the whole run.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8()); }
    // The program is ended after each engine row.
    void cleanup() { endProgram(m_windows); }
    void twoCodesOnOneOrgan_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void twoCodesOnOneOrgan();

private:
    QTemporaryDir m_home;
    std::unique_ptr<ProgramWindows> m_windows;
};

void tst_CodingReport::twoCodesOnOneOrgan()
{
    QFETCH(QString, engine);
    StartupFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    DemoClinic::Folders folders;
    QVERIFY2(fixture.seedDemoClinic(&folders), qPrintable(fixture.error()));
    // The folder where the program is expected to write the PDF files.
    const QString pdfFolder = fixture.folder() + QStringLiteral("PdfFolder/");
    const QSqlDatabase db = fixture.sharedDb();

    ScriptedMessageService messages;
    frmPrincipal *main = logInThroughWindows(fixture, m_windows, DemoClinic::physicianLogin(),
                                             QString::fromLatin1(StartupFixture::DemoPhysicianPassword));
    QVERIFY2(main, qPrintable(messages.texts().join(QLatin1Char('|'))));

    // The endoscopy exam still being written, clicked in the exam list.
    const QString number = scalar(db, QStringLiteral("SELECT MAX(Número_Exame) FROM Exame WHERE Tipo_Exame = 6 AND "
                                                     "COALESCE(Assinatura, 0) = 0")).toString();
    // The demo must hold an unsigned exam of that type; MAX gives the highest exam number among
    // them.
    QVERIFY(!number.isEmpty());
    auto *list = child<QListView>(main, "DBList_Exame");
    auto *model = qobject_cast<ExamListModel *>(list->model());
    QVERIFY(model);
    // The row of the exam in the list's model, or negative when the list does not show it.
    const int row = model->rowOf(number);
    QVERIFY2(row >= 0, qPrintable(number));
    const QModelIndex index = model->index(row);
    // Scrolled into view first, so that the clicked rectangle lies inside the viewport.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    QCOMPARE(main->currentExamNumber(), number);

    // The coding stage, chosen in the stage list.
    const int stageId = scalar(db, QStringLiteral("SELECT ID_Exame_Etapa FROM Exame_Etapa WHERE Número_Exame = ? AND ID_Etapa_Tipo = 2"),
                               {number})
                            .toInt();
    // The exam must already have a coding stage row.
    QVERIFY(stageId > 0);
    // Opens the stage window without a stage; the coding stage is then chosen from its list by id.
    QVERIFY2(main->frmEtapasAbrir(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    frmEtapas *stages = main->stageWindow();
    QVERIFY(stages);
    stages->selectStage(stageId);
    auto *window = qobject_cast<frmCID *>(stages->stageWindow());
    QVERIFY(window);
    QVERIFY(window->addButton()->isEnabled());

    // The demo asks for an organ: the first try without one is refused.
    QVERIFY(pickCode(window, QStringLiteral("k29"), QStringLiteral("K29.5")));
    // K29.5 is selected but no organ is chosen yet, so the add is refused with that one message.
    QTest::mouseClick(window->addButton(), Qt::LeftButton);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Selecione o orgão que deseja adicionar.")});
    messages.clear();
    QComboBox *organs = window->organBox();
    QVERIFY(organs->findText(QStringLiteral("Estômago")) >= 0);
    organs->setCurrentIndex(organs->findText(QStringLiteral("Estômago")));
    // The code picked before is still selected, so this add stores K29.5 for the stomach.
    QTest::mouseClick(window->addButton(), Qt::LeftButton);
    QVERIFY(pickCode(window, QStringLiteral("K25"), QStringLiteral("K25.9")));
    QTest::mouseClick(window->addButton(), Qt::LeftButton);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    // Two rows in the window's grid and two stored rows, both for the stomach organ of this exam
    // type.
    QCOMPARE(window->examGrid()->rowCount(), 2);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame_CID WHERE Número_Exame = ? AND Tabela_Origem = 2 AND ID_Orgão = "
                                       "(SELECT id_orgão FROM Orgão WHERE orgão = 'Estômago' AND ID_Exame_Tipo = 6)"),
                    {number})
                 .toInt(),
             2);

    // Leaving the stage window writes the stage's text: the organ once.
    QVERIFY(stages->Sair());
    const QString gastritis = QStringLiteral("Estômago, K29.5, Gastrite crônica, sem outra especificação");
    const QString ulcer = QStringLiteral("K25.9, Úlcera gástrica não especificada como aguda ou crônica, sem hemorragia ou perfuração");
    // One line per code joined by CRLF, the organ named only before the first.
    QCOMPARE(scalar(db, QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {stageId}).toString(),
             gastritis + QStringLiteral("\r\n") + ulcer);

    // A text page, printed to PDF.
    auto *tabs = child<QTabWidget>(main, "CtlTab1");
    tabs->setCurrentIndex(frmPrincipal::TabLaudo);
    ReportView *view = main->mediaArea()->report()->view();
    // The page added next gets the number after the current last page.
    const int page = view->pageCount() + 1;
    QVERIFY(view->addPage(11));
    main->mediaArea()->report()->producePdf(page);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    // The file name pads the page number to two digits, so page 3 gives _03.pdf.
    const QString pdf = pdfFolder + number + QStringLiteral("_%1.pdf").arg(page, 2, 10, QLatin1Char('0'));
    QVERIFY2(QFile::exists(pdf), qPrintable(QDir(pdfFolder).entryList().join(QLatin1Char(' '))));
    // Without pdftotext the text checks are skipped, after the file itself has been checked.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is needed");
    QProcess tool;
    // The dash makes pdftotext write the text to standard output, which is read back here.
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(tool.waitForFinished(30000) && tool.exitCode() == 0);
    // Runs of whitespace are made single spaces, so line breaks in the layout do not split the
    // expected strings.
    const QString text = QString::fromUtf8(tool.readAllStandardOutput()).simplified();
    QVERIFY2(text.contains(gastritis), qPrintable(text));
    QVERIFY2(text.contains(ulcer), qPrintable(text));
    // The organ with its comma appears once in the page, matching the stored text.
    QCOMPARE(text.count(QStringLiteral("Estômago,")), 1);
    // The page must show plain text, not the RTF control word.
    QVERIFY2(!text.contains(QStringLiteral("\\rtf")), qPrintable(text));
}

// Generates the main function that runs this test class.
QTEST_MAIN(tst_CodingReport)
#include "tst_codingreport.moc"
