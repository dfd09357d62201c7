/*
 * Drives the exam's procedure window offscreen through its named widgets and compares what it
 * shows with the entries the billing fixture reads back from the database. Each test builds the
 * same Scene of one exam type, two plans and four prices, and opens frmOperadoraProcedimento with
 * Iniciar. It then clicks ticks, types in the quantity box or changes the plan, and checks labels,
 * grid cells and fx.entries. ScriptedMessageService records the messages the window shows and
 * gives the scripted answer to the plan question. Most cases run once per engine row;
 * planReplacement runs each engine once with a yes answer and once with a no.
 */
#include "app/MessageService.h"
#include "patients/billing/frmOperadoraProcedimento.h"
#include "patients/billing/ProcedureGridModel.h"
#include "BillingFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QtTest>

// The procedures window offscreen, through its widgets: ticking, the plan
// replacement question, the quantity box, the total, the current row after
// a re-query, a signed exam and a missing one.
class tst_frmOperadoraProcedimento : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tickAndQuantity_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void tickAndQuantity();
    void planReplacement_data();
    void planReplacement();
    void signedExamReadOnly_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void signedExamReadOnly();
    void missingExam_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void missingExam();
};

namespace {

// Exam number that Scene::build stores and most tests open; missingExam uses other numbers for the
// exam that is not stored and for the new one.
const QString kExam = QStringLiteral("26000030EN");

// Ids returned by the fixture for one scene. planA holds three prices: Biópsia 45.50, Consulta
// 10.00 and Sedação 1234.50. planB holds one, Consulta apartamento at 80.00. All are of exam type
// 10 in the fixture's clinic, and the tests use the ids to build the expected entry strings.
struct Scene {
    int planA = 0, planB = 0;
    int consulta = 0, biopsia = 0, sedacao = 0, bConsulta = 0;

    // Adds the exam type before the plans and prices that refer to it, and the exam last. Only
    // addExam's result is returned, so the caller's QVERIFY checks just the exam. isSigned marks
    // the exam signed for signedExamReadOnly.
    bool build(BillingFixture &fx, bool isSigned = false)
    {
        fx.addExamType(10, QStringLiteral("Endoscopia"), fx.clinicId);
        planA = fx.addPlan(fx.addOperator(QStringLiteral("Unimed Sul Cooperativa"), QStringLiteral("Unimed Sul")),
                           QStringLiteral("Enfermaria"), fx.clinicId);
        planB = fx.addPlan(fx.addOperator(QStringLiteral("Vida Saúde S.A."), QStringLiteral("Vida Saúde")), QStringLiteral("Apartamento"),
                           fx.clinicId);
        biopsia = fx.addPrice(planA, fx.clinicId, 10, QStringLiteral("40202038"), QStringLiteral("Biópsia"), 1, QStringLiteral("45.5000"));
        consulta = fx.addPrice(planA, fx.clinicId, 10, QStringLiteral("10101012"), QStringLiteral("Consulta"), 1, QStringLiteral("10.0000"));
        sedacao = fx.addPrice(planA, fx.clinicId, 10, QStringLiteral("31602231"), QStringLiteral("Sedação"), 1, QStringLiteral("1234.5000"));
        bConsulta = fx.addPrice(planB, fx.clinicId, 10, QStringLiteral("10101012"), QStringLiteral("Consulta apartamento"), 1,
                                QStringLiteral("80.0000"));
        return fx.addExam(kExam, 10, QStringLiteral("Ana Maria"), isSigned);
    }
};

// Looks a widget up by object name and type. When the name is missing, qFatal ends the whole test
// run, not just the current test function.
template <typename T>
T *child(QWidget &w, const QString &name)
{
    T *found = w.findChild<T *>(name);
    if (!found)
        qFatal("no %s", qPrintable(name));
    return found;
}

QTableView *grid(QWidget &w)
{
    return child<QTableView>(w, QStringLiteral("dtGridProcedimento"));
}

// Display text of a grid cell read through the view's model, the same text the window shows (row
// 0's description is Biópsia).
QString cell(QWidget &w, int row, int column)
{
    return grid(w)->model()->index(row, column).data().toString();
}

// A row counts as ticked only when the Ticked column's check state equals Qt::Checked; any other
// state reads as unticked.
bool ticked(QWidget &w, int row)
{
    return grid(w)->model()->index(row, ProcedureGridModel::Ticked).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

// A click on the tick of a row, as the user gives it.
void clickTick(QWidget &w, int row)
{
    // Clicks the centre of the tick cell on the viewport. The view's own mouse handling then turns
    // the click into the model change, instead of the test setting the data directly.
    QTableView *view = grid(w);
    const QRect rect = view->visualRect(view->model()->index(row, ProcedureGridModel::Ticked));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

// The item view commits an editor through a posted call, and the window
// writes the quantity through another.
void runPostedCalls()
{
    // Three rounds, because one posted call can post the next; a single pass could leave the
    // quantity unwritten when the checks run.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
}

} // namespace

// Follows one procedure from untouched to ticked, given a new quantity and unticked, then filters
// to the selected rows. After each step it checks the stored entries, the total label and where
// the current row is.
void tst_frmOperadoraProcedimento::tickAndQuantity()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    Scene scene;
    QVERIFY(scene.build(fx));

    frmOperadoraProcedimento w;
    // The title is already set before Iniciar loads anything.
    QCOMPARE(w.windowTitle(), QStringLiteral("Operadoras e Procedimentos"));
    QVERIFY(w.Iniciar(kExam));
    w.show();
    // The key clicks into the quantity box below need the window active.
    QApplication::setActiveWindow(&w);
    QCOMPARE(child<QLabel>(w, QStringLiteral("lblExamePaciente"))->text(), QStringLiteral("26000030EN - Ana Maria"));
    QVERIFY(child<QLabel>(w, QStringLiteral("lblOperadoraPlano"))->text().isEmpty());
    auto *plans = child<QListWidget>(w, QStringLiteral("lstOperadoraPlano"));
    // Both plans are offered, but only planA's three prices fill the grid; planB's single price
    // appears only once that plan is chosen.
    QCOMPARE(plans->count(), 2);
    QCOMPARE(plans->currentItem()->text(), QStringLiteral("Unimed Sul - Enfermaria"));
    QCOMPARE(grid(w)->model()->rowCount(), 3);
    QCOMPARE(cell(w, 0, ProcedureGridModel::Description), QStringLiteral("Biópsia"));
    QVERIFY(grid(w)->isColumnHidden(ProcedureGridModel::TableId));
    QVERIFY(grid(w)->isColumnHidden(ProcedureGridModel::EntryId));
    auto *total = child<QLabel>(w, QStringLiteral("lblValorTotal"));
    // The total uses a comma for decimals and, as later checks show, a dot for thousands.
    QCOMPARE(total->text(), QStringLiteral("0,00"));

    // Tick "Sedação" (row 2): written at once, total shown, the plan read.
    clickTick(w, 2);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.lastText()));
    // The expected entry joins plan id, price id, quantity and value with slashes.
    QCOMPARE(fx.entries(kExam), QStringList{QStringLiteral("%1/%2/1/1234.5000").arg(scene.planA).arg(scene.sedacao)});
    // 1 × 1234.50 gives 1.234,50.
    QCOMPARE(total->text(), QStringLiteral("1.234,50"));
    QCOMPARE(child<QLabel>(w, QStringLiteral("lblOperadoraPlano"))->text(), QStringLiteral("Unimed Sul - Enfermaria"));
    QVERIFY(ticked(w, 2));
    QCOMPARE(grid(w)->currentIndex().row(), 2);

    // The quantity box over the ticked row's "QTDE." cell: digits only.
    grid(w)->setCurrentIndex(grid(w)->model()->index(2, ProcedureGridModel::Quantity));
    // The box is a child of the grid, found by object name, and only exists while a ticked row's
    // quantity cell is current.
    auto *qtde = grid(w)->findChild<QLineEdit *>(QStringLiteral("txtQTDE"));
    QVERIFY(qtde);
    QVERIFY(qtde->isVisible());
    // The current quantity starts out selected, so typing replaces it instead of appending to it.
    QCOMPARE(qtde->selectedText(), QStringLiteral("1"));
    QTest::keyClicks(qtde, QStringLiteral("3x"));
    // The letter is refused and only the digit reaches the box.
    QCOMPARE(qtde->text(), QStringLiteral("3"));
    QTest::keyClick(qtde, Qt::Key_Return);
    runPostedCalls();
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.lastText()));
    QCOMPARE(fx.entries(kExam), QStringList{QStringLiteral("%1/%2/3/1234.5000").arg(scene.planA).arg(scene.sedacao)});
    // 3 × 1234.50 gives 3.703,50, so the total follows the stored quantity.
    QCOMPARE(total->text(), QStringLiteral("3.703,50"));
    QCOMPARE(cell(w, 2, ProcedureGridModel::Quantity), QStringLiteral("3"));

    // An unticked row's quantity has no box.
    grid(w)->setCurrentIndex(grid(w)->model()->index(0, ProcedureGridModel::Quantity));
    // The previous box goes away through a deferred delete; unless that event is delivered here,
    // findChild would still find it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!grid(w)->findChild<QLineEdit *>(QStringLiteral("txtQTDE")));

    // Untick the last row: the grid keeps its place.
    grid(w)->setCurrentIndex(grid(w)->model()->index(2, ProcedureGridModel::Description));
    clickTick(w, 2);
    // Unticking the only entry deletes it, so the exam has no entries left.
    QVERIFY(fx.entries(kExam).isEmpty());
    QCOMPARE(total->text(), QStringLiteral("0,00"));
    QVERIFY(child<QLabel>(w, QStringLiteral("lblOperadoraPlano"))->text().isEmpty());
    QCOMPARE(grid(w)->currentIndex().row(), 2);

    // "Exibir Selecionados" with one entry: the grid gets shorter and the
    // current row is its last.
    clickTick(w, 0);
    // Row 2 is current when the filter is switched on. The filtered grid has one row, so the
    // current row moves to row 0 instead of pointing past the end.
    grid(w)->setCurrentIndex(grid(w)->model()->index(2, ProcedureGridModel::Description));
    child<QCheckBox>(w, QStringLiteral("chkExibirSelecionados"))->setChecked(true);
    QCOMPARE(grid(w)->model()->rowCount(), 1);
    QCOMPARE(grid(w)->currentIndex().row(), 0);
    // Only the Biópsia entry remains: 1 × 45.50.
    QCOMPARE(total->text(), QStringLiteral("45,50"));
    QVERIFY(messages.shown().isEmpty());
}

// Two rows per engine, one answering the plan question with yes and one with no, so both branches
// run on every database.
void tst_frmOperadoraProcedimento::planReplacement_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("yes");
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" yes"))) << e << true;
        QTest::newRow(qPrintable(e + QStringLiteral(" no"))) << e << false;
    }
}

// The exam is already billed on planA and gets a tick in planB's grid. The window asks about
// moving the exam to the other plan, and then either replaces the entries or leaves everything as
// it was.
void tst_frmOperadoraProcedimento::planReplacement()
{
    QFETCH(QString, engine);
    QFETCH(bool, yes);
    VL_BILLING_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    Scene scene;
    QVERIFY(scene.build(fx));
    // 3 × 10.00 + 1 × 45.50 gives the 75,50 total checked after opening.
    fx.addEntry(kExam, scene.planA, scene.consulta, 3, QStringLiteral("10.0000"));
    fx.addEntry(kExam, scene.planA, scene.biopsia, 1, QStringLiteral("45.5000"));
    // Snapshot that shows the no answer leaves the stored entries untouched.
    const QStringList before = fx.entries(kExam);

    frmOperadoraProcedimento w;
    QVERIFY(w.Iniciar(kExam));
    w.show();
    auto *plans = child<QListWidget>(w, QStringLiteral("lstOperadoraPlano"));
    // The exam's plan is the one selected.
    QCOMPARE(plans->currentItem()->text(), QStringLiteral("Unimed Sul - Enfermaria"));
    QCOMPARE(child<QLabel>(w, QStringLiteral("lblValorTotal"))->text(), QStringLiteral("75,50"));
    // Switching to planB shows its single price unticked, because the exam's entries belong to
    // planA.
    plans->setCurrentRow(1);
    QCOMPARE(grid(w)->model()->rowCount(), 1);
    QVERIFY(!ticked(w, 0));

    // The answer is queued before the click because the question is shown while the click is being
    // handled, as the count right after it shows.
    messages.answer(yes ? MessageService::Yes : MessageService::No);
    clickTick(w, 0);
    QCOMPARE(messages.shown().size(), 1);
    QVERIFY(messages.lastText().startsWith(QStringLiteral("O exame '26000030EN' está associado a operadora\\plano 'Unimed Sul - Enfermaria'.")));
    auto *planHeading = child<QLabel>(w, QStringLiteral("lblOperadoraPlano"));
    auto *total = child<QLabel>(w, QStringLiteral("lblValorTotal"));
    if (yes) {
        // Yes drops both planA entries and keeps only the new planB one, at quantity 1 and
        // 80.0000.
        QCOMPARE(fx.entries(kExam), QStringList{QStringLiteral("%1/%2/1/80.0000").arg(scene.planB).arg(scene.bConsulta)});
        QVERIFY(ticked(w, 0));
        QCOMPARE(planHeading->text(), QStringLiteral("Vida Saúde - Apartamento"));
        QCOMPARE(total->text(), QStringLiteral("80,00"));
    } else {
        QCOMPARE(fx.entries(kExam), before);
        QVERIFY(!ticked(w, 0));
        QCOMPARE(planHeading->text(), QStringLiteral("Unimed Sul - Enfermaria"));
        QCOMPARE(total->text(), QStringLiteral("75,50"));
    }
}

// A signed exam, with the AlterarCadastroAposAssinado item given value 1, opens with editing not
// permitted. Each way the test tries to change the grid leaves the stored entries as they were.
void tst_frmOperadoraProcedimento::signedExamReadOnly()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    Scene scene;
    QVERIFY(scene.build(fx, true));
    QVERIFY(fx.setPermission(QStringLiteral("AlterarCadastroAposAssinado"), 1));
    fx.addEntry(kExam, scene.planA, scene.consulta, 3, QStringLiteral("10.0000"));
    const QStringList before = fx.entries(kExam);

    frmOperadoraProcedimento w;
    QVERIFY(w.Iniciar(kExam));
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(!w.procedures().editingPermitted());
    // Shown, but neither a tick, an untick, activation nor a quantity box changes anything.
    QCOMPARE(grid(w)->model()->rowCount(), 3);
    const int consultaRow = 1;
    // Row 1 is Consulta, ticked because of the stored planA entry.
    QVERIFY(ticked(w, consultaRow));
    clickTick(w, consultaRow);
    clickTick(w, 0);
    grid(w)->setCurrentIndex(grid(w)->model()->index(2, ProcedureGridModel::Description));
    // The Return key on the grid and a directly emitted activated signal cover both keyboard and
    // programmatic activation of a row.
    QTest::keyClick(grid(w), Qt::Key_Return);
    Q_EMIT grid(w)->activated(grid(w)->model()->index(2, ProcedureGridModel::Description));
    grid(w)->setCurrentIndex(grid(w)->model()->index(consultaRow, ProcedureGridModel::Quantity));
    QVERIFY(!grid(w)->findChild<QLineEdit *>(QStringLiteral("txtQTDE")));
    // Even an explicit edit() on the ticked row's quantity cell opens no box.
    grid(w)->edit(grid(w)->model()->index(consultaRow, ProcedureGridModel::Quantity));
    QVERIFY(!grid(w)->findChild<QLineEdit *>(QStringLiteral("txtQTDE")));
    // Posted calls are flushed so that any deferred write would have reached the database before
    // the comparison.
    runPostedCalls();
    QCOMPARE(fx.entries(kExam), before);
    QVERIFY(messages.shown().isEmpty());
    // 3 × 10.00 gives 30,00, the value of the one stored entry.
    QCOMPARE(child<QLabel>(w, QStringLiteral("lblValorTotal"))->text(), QStringLiteral("30,00"));
}

// Iniciar with an exam number the fixture never stored returns false and shows one warning. The
// new-exam mode instead starts from an exam number, type, patient name and clinic, with no stored
// exam.
void tst_frmOperadoraProcedimento::missingExam()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    frmOperadoraProcedimento w;
    QVERIFY(!w.Iniciar(QStringLiteral("26999999EN")));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Número de Exame '26999999EN', não localizado.")});
    QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção"));

    // A new exam, not stored yet, starts without the exam row.
    messages.clear();
    Scene scene;
    // planA has a single price here, so the new exam's grid shows one row.
    fx.addExamType(10, QStringLiteral("Endoscopia"), fx.clinicId);
    scene.planA = fx.addPlan(fx.addOperator(QStringLiteral("Unimed"), QStringLiteral("Unimed")), QStringLiteral("Enfermaria"), fx.clinicId);
    fx.addPrice(scene.planA, fx.clinicId, 10, QStringLiteral("1"), QStringLiteral("Consulta"), 1, QStringLiteral("10.0000"));
    frmOperadoraProcedimento fresh;
    QVERIFY(fresh.IniciarModoExameNovo(QStringLiteral("26000031EN"), 10, QStringLiteral("Bia"), fx.clinicId));
    QCOMPARE(grid(fresh)->model()->rowCount(), 1);
    QVERIFY(messages.shown().isEmpty());
}

// Creates the QApplication the widgets need and runs each test slot of the class.
QTEST_MAIN(tst_frmOperadoraProcedimento)
#include "tst_frmoperadoraprocedimento.moc"
