/*
 * Drives the performed-procedures window through a real frmEtapas, once for each database engine
 * that TestDatabases lists. Each test seeds a ProcedureCatalog into the fixture and builds one
 * exam: a procedures stage followed by a text stage. It opens the stage window on that exam and
 * reaches the procedures window through procedureWindow. Actions go through the window's grids,
 * buttons and search boxes, or straight to its handlers. Results are checked on screen and in the
 * exame_procedimento rows that stored reads back. A ScriptedMessageService records every message
 * box, so tests assert on the texts, titles and icons it kept.
 */
#include "app/exam/CurrentExam.h"
#include "app/MessageService.h"
#include "ProcedureCatalog.h"
#include "ReportFixture.h"
#include "report/procedures/frmExameTipoProcedimento.h"
#include "report/stages/frmEtapas.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

// The performed-procedures window of stage kind 8 in the stage window, on
// both engines, through its widgets: the warning of a patient without plan,
// the rows written by adding and removing, the two search boxes, the
// quantity's checks and the lock of a ready stage or a signed exam.
class tst_frmExameTipoProcedimento : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // These rows are built by hand, as are those of quantity_data and locked_data, because these
    // tests carry columns beyond the engine. The other _data slots take only the engine rows from
    // TestDatabases.
    void noPlanWarnsOnce_data();
    void noPlanWarnsOnce();
    void addAndRemove_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void addAndRemove();
    void searchBoxes_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void searchBoxes();
    void quantity_data();
    void quantity();
    void locked_data();
    void locked();
    void signedElsewhere_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void signedElsewhere();
};

namespace {

// Every test builds its exam under this number, and stored filters the exam_procedimento rows on
// it.
const QString kNumber = QStringLiteral("24000001AP");
// Compared whole against the full list of shown texts. A second showing of this warning therefore
// fails the check as surely as a missing one.
const QString kNoPlan = QStringLiteral(
    "No cadastro o convênio ou o plano de convênio do paciente estão em branco. Cadastre estes itens e assim conseguirá "
    "indicar os procedimentos que foram realizados neste exame.");
// The refusal expected when the exam was signed in the database after the window opened, shown
// once for each add or remove attempt.
const QString kSigned = QStringLiteral("Exame está assinado, portanto nenhuma alteração é permitida.");

// The exam of plan A with a procedures stage and a text stage after it.
QList<int> addExam(ReportFixture &fx, const ProcedureCatalog &catalog, bool isSigned = false)
{
    // Kind 8 makes the first stage open the procedures window. The second stage has no kind given
    // and is the one F11 moves to in addAndRemove.
    fx.addStageGroup({{QStringLiteral("Procedimentos"), 8}, {QStringLiteral("Conclusão")}});
    // The returned ids follow group order: ids.at(0) is the procedures stage that setStageReady
    // locks, and ids.at(1) is the text stage after it.
    const QList<int> ids = fx.addExam(kNumber, isSigned, QDate(2024, 3, 15), QStringLiteral("Unimed"));
    // The window lists offers only when the exam has both a health plan and a plan, as
    // noPlanWarnsOnce shows by clearing one of them.
    fx.exec(QStringLiteral("UPDATE Exame SET ID_Convenio_Plano = ? WHERE Número_Exame = ?"), {catalog.planA, kNumber});
    return ids;
}

frmExameTipoProcedimento *procedureWindow(const frmEtapas &stages)
{
    // Returns null whenever the selected stage's window is not a procedures window. addAndRemove
    // uses that to tell F11 left the stage, and other tests compare the pointer to prove the same
    // window survived a lock refresh.
    return qobject_cast<frmExameTipoProcedimento *>(stages.stageWindow());
}

QStringList column(const QTableView *grid, int column)
{
    // Reads the display text of each row in one column, so checks see what the grid shows rather
    // than what the table holds.
    QStringList out;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        out << grid->model()->index(row, column).data().toString();
    return out;
}

// The exam's rows as "code:quantity", in the order written.
QStringList stored(ReportFixture &fx)
{
    // The two joins turn each stored row into its catalog code, so checks can name procedures by
    // code. Ordering by the row id keeps the order of writes, which lets a double add show as two
    // equal entries.
    return TestDatabases::column(fx.db(),
                                 QStringLiteral("SELECT Procedimento.Codigo || ':' || CAST(exame_procedimento.Quantidade AS TEXT) "
                                                "FROM exame_procedimento "
                                                "INNER JOIN Procedimento_Prestado ON exame_procedimento.ID_Procedimento_Prestado "
                                                "= Procedimento_Prestado.ID_Procedimento_Prestado "
                                                "INNER JOIN Procedimento ON Procedimento_Prestado.ID_Procedimento = Procedimento.ID_Procedimento "
                                                "WHERE exame_procedimento.número_exame = ? ORDER BY exame_procedimento.id_exame_procedimento"),
                                 {kNumber});
}

void doubleClick(QTableView *grid, int row, int column)
{
    // visualRect gives viewport coordinates, which is why both clicks are sent to the viewport and
    // not to the view itself.
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    // A view takes a double click only on the cell the first click pressed.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

void selectRow(QTableView *grid, int row)
{
    // Sets the current index without any mouse event, so no double-click handler runs. The
    // window's add and remove act on this current row.
    grid->setCurrentIndex(grid->model()->index(row, 0));
}

// Types into the quantity's box of `row` and commits with Enter.
void editQuantity(frmExameTipoProcedimento *window, int row, const QString &typed)
{
    QTableView *grid = window->performedGrid();
    const QModelIndex index = grid->model()->index(row, frmExameTipoProcedimento::PerformedQuantity);
    grid->setCurrentIndex(index);
    grid->edit(index);
    // The delegate's editor is found as a child of the grid by its object name. If the cell did
    // not open an editor, none exists and the check fails.
    auto *box = grid->findChild<QLineEdit *>(QStringLiteral("txtQuantidade"));
    QVERIFY(box);
    // setText replaces the whole content in one step, so the window's checks see exactly the
    // case's string, blanks included.
    box->setText(typed);
    QTest::keyClick(box, Qt::Key_Return);
    // The delegate commits after the key, from the event loop.
    QCoreApplication::processEvents();
}

} // namespace

void tst_frmExameTipoProcedimento::noPlanWarnsOnce_data()
{
    // withHealthPlan true keeps the health plan but clears the plan id; false clears the health
    // plan itself. Either gap must give the same single warning.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("withHealthPlan");
    for (const QString &engine : TestDatabases::engines()) {
        QTest::newRow(qPrintable(engine + QStringLiteral(": no health plan"))) << engine << false;
        QTest::newRow(qPrintable(engine + QStringLiteral(": no plan"))) << engine << true;
    }
}

void tst_frmExameTipoProcedimento::noPlanWarnsOnce()
{
    QFETCH(QString, engine);
    QFETCH(bool, withHealthPlan);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    ProcedureCatalog catalog;
    QVERIFY2(catalog.seed(fx), qPrintable(fx.error()));
    const QList<int> ids = addExam(fx, catalog);
    if (withHealthPlan)
        QVERIFY(fx.exec(QStringLiteral("UPDATE Exame SET ID_Convenio_Plano = NULL WHERE Número_Exame = ?"), {kNumber}));
    else
        QVERIFY(fx.exec(QStringLiteral("UPDATE Exame SET Convênio = NULL WHERE Número_Exame = ?"), {kNumber}));
    // Recorded before: still shown, and still removable.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO exame_procedimento (número_exame, ID_Procedimento_Prestado, Quantidade) VALUES (?, ?, 2)"),
                    {kNumber, catalog.provided.value(QStringLiteral("40601110"))}));

    frmEtapas stages;
    QVERIFY(stages.Iniciar(kNumber));
    stages.show();
    frmExameTipoProcedimento *window = procedureWindow(stages);
    QVERIFY(window);
    // Exactly one text: the warning appears once while the stage window opens on the procedures
    // stage.
    QCOMPARE(messages.texts(), QStringList{kNoPlan});
    QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
    // Without both plan fields the offer grid stays empty. The row recorded earlier is still
    // listed with its count of 2.
    QCOMPARE(window->offerGrid()->model()->rowCount(), 0);
    QCOMPARE(column(window->performedGrid(), frmExameTipoProcedimento::PerformedQuantity), QStringList{QStringLiteral("2")});

    // Nothing to add; the lock refresh after a ready mark does not warn again.
    window->addButton()->click();
    // With an empty offer there is no row to add, so the click only shows a prompt to select one.
    QCOMPARE(messages.lastText(), QStringLiteral("Selecione o Procedimento que deseja adicionar."));
    // No row was picked in the performed grid, yet its only row is removed, so that grid opens
    // with its first row current.
    window->removeButton()->click();
    QVERIFY(stored(fx).isEmpty());
    messages.clear();
    // Marking the stage ready reapplies the lock to the same window object. The empty message list
    // then proves the plan check does not warn again on that refresh.
    stages.setStageReady(ids.at(0), true);
    QVERIFY(stages.isListedReady(ids.at(0)));
    QCOMPARE(procedureWindow(stages), window);
    QVERIFY(!window->addButton()->isEnabled());
    QVERIFY(messages.shown().isEmpty());
}

void tst_frmExameTipoProcedimento::addAndRemove()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    ProcedureCatalog catalog;
    QVERIFY2(catalog.seed(fx), qPrintable(fx.error()));
    const QList<int> ids = addExam(fx, catalog);

    frmEtapas stages;
    QVERIFY(stages.Iniciar(kNumber));
    stages.show();
    // Waits until the window is on screen, so the clicks in doubleClick land on laid-out cells.
    QVERIFY(QTest::qWaitForWindowExposed(&stages));
    frmExameTipoProcedimento *window = procedureWindow(stages);
    QVERIFY(window);
    QTableView *offer = window->offerGrid();
    QTableView *performed = window->performedGrid();
    // The offer follows ProcedureCatalog's order, which the row numbers below rely on: row 2 is
    // 40601110 and row 3 is 4060_1%.
    QCOMPARE(column(offer, frmExameTipoProcedimento::OfferName), ProcedureCatalog::offeredNames());
    QCOMPARE(performed->model()->rowCount(), 0);
    QVERIFY(window->addButton()->isEnabled());

    // A double click adds; the same procedure twice is two rows of one.
    doubleClick(offer, 2, frmExameTipoProcedimento::OfferName);
    // A double click writes the row with quantity 1 at once, with no save of the stage in between.
    QCOMPARE(stored(fx), QStringList{QStringLiteral("40601110:1")});
    selectRow(offer, 2);
    window->addButton()->click();
    selectRow(offer, 3);
    window->addButton()->click();
    // Adding 40601110 again appends a second row rather than raising the first row's count to 2.
    QCOMPARE(stored(fx), (QStringList{QStringLiteral("40601110:1"), QStringLiteral("40601110:1"), QStringLiteral("4060_1%:1")}));
    QCOMPARE(column(performed, frmExameTipoProcedimento::PerformedCode),
             (QStringList{QStringLiteral("40601110"), QStringLiteral("40601110"), QStringLiteral("4060_1%")}));
    QCOMPARE(column(performed, frmExameTipoProcedimento::PerformedName).last(), QStringLiteral("Citologia oncótica"));
    QCOMPARE(column(performed, frmExameTipoProcedimento::PerformedQuantity),
             (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}));
    // The newest row becomes the current row of the performed grid.
    QCOMPARE(performed->currentIndex().row(), 2);

    // A double click on a count edits it rather than removing the row.
    doubleClick(performed, 0, frmExameTipoProcedimento::PerformedQuantity);
    // The quantity column opens the txtQuantidade editor. Escape drops the edit, and all three
    // rows remain.
    QVERIFY(performed->findChild<QLineEdit *>(QStringLiteral("txtQuantidade")));
    QTest::keyClick(performed->findChild<QLineEdit *>(QStringLiteral("txtQuantidade")), Qt::Key_Escape);
    QCOMPARE(stored(fx).size(), 3);

    // The button removes the current row, a double click elsewhere the row clicked.
    selectRow(performed, 1);
    window->removeButton()->click();
    QCOMPARE(stored(fx), (QStringList{QStringLiteral("40601110:1"), QStringLiteral("4060_1%:1")}));
    // When row 1 goes, what was row 2 (4060_1%) slides up and stays current as row 1.
    QCOMPARE(performed->currentIndex().row(), 1);
    doubleClick(performed, 1, frmExameTipoProcedimento::PerformedName);
    // The double click on row 1's name column removes 4060_1%, leaving only the first 40601110.
    QCOMPARE(stored(fx), QStringList{QStringLiteral("40601110:1")});
    // The one remaining row is current, so the button removes it with no selection made.
    window->removeButton()->click();
    QVERIFY(stored(fx).isEmpty());
    QCOMPARE(performed->model()->rowCount(), 0);
    // Removals show nothing while rows exist; only the click on the empty grid asks the user to
    // select a procedure.
    QVERIFY(messages.shown().isEmpty());
    window->removeButton()->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Selecione o Procedimento que deseja remover.")});

    // The stage window's keys work from here: F11 goes to the next stage.
    QTest::keyClick(window->codeSearch(), Qt::Key_F11);
    // ids.at(1) is the text stage, so procedureWindow now finds no procedures window.
    QCOMPARE(stages.selectedStageId(), ids.at(1));
    QVERIFY(!procedureWindow(stages));
}

void tst_frmExameTipoProcedimento::searchBoxes()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    ProcedureCatalog catalog;
    QVERIFY2(catalog.seed(fx), qPrintable(fx.error()));
    addExam(fx, catalog);
    frmEtapas stages;
    QVERIFY(stages.Iniciar(kNumber));
    stages.show();
    frmExameTipoProcedimento *window = procedureWindow(stages);
    QVERIFY(window);
    QTableView *offer = window->offerGrid();

    // The name search ignores case: lowercase 'ana' leaves only the title beginning
    // 'Anatomopatológico'.
    QTest::keyClicks(window->nameSearch(), QStringLiteral("ana"));
    QCOMPARE(column(offer, frmExameTipoProcedimento::OfferName), QStringList{QStringLiteral("Anatomopatológico de peça")});
    // Typing a code empties the name box, and the emptied box searches nothing.
    QTest::keyClicks(window->codeSearch(), QStringLiteral("406011"));
    QCOMPARE(window->nameSearch()->text(), QString());
    QCOMPARE(window->codeSearch()->text(), QStringLiteral("406011"));
    // '406011' leaves only 40601110; 40601700 does not contain those six digits.
    QCOMPARE(column(offer, frmExameTipoProcedimento::OfferName), QStringList{QStringLiteral("biópsia simples")});
    QTest::keyClicks(window->nameSearch(), QStringLiteral("CIT"));
    QCOMPARE(window->codeSearch()->text(), QString());
    QCOMPARE(window->nameSearch()->text(), QStringLiteral("CIT"));
    QCOMPARE(column(offer, frmExameTipoProcedimento::OfferName), QStringList{QStringLiteral("Citologia oncótica")});
    // Wildcards are typed characters.
    QTest::keyClicks(window->codeSearch(), QStringLiteral("4060_"));
    // If _ were a LIKE wildcard, 40601110 and 40601700 would also match '4060_'. Only 4060_1%
    // remains, so the underscore is matched as itself.
    QCOMPARE(column(offer, frmExameTipoProcedimento::OfferCode), QStringList{QStringLiteral("4060_1%")});
    // Clearing the code box brings back the full offer: an empty search filters nothing.
    window->codeSearch()->clear();
    QCOMPARE(column(offer, frmExameTipoProcedimento::OfferName), ProcedureCatalog::offeredNames());
    QVERIFY(messages.shown().isEmpty());
}

void tst_frmExameTipoProcedimento::quantity_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("stored");
    // The blank message ends with a space, and messages are compared whole, so the space is part
    // of the check.
    const QString blank = QStringLiteral("O campo Quantidade não pode conter valor em branco, Favor preencher ");
    const QString numbers = QStringLiteral("Digite somente números para o campo 'Quantidade'");
    const QString positive = QStringLiteral("Digite somente números positivos para o campo 'Quantidade'");
    struct Case
    {
        const char *name;
        QString typed;
        QString message;
        int stored;
    };
    // Each refused case keeps the count 1 from the add. 99999999999 has eleven digits, more than
    // 2147483647, the largest 32-bit int. Zero is accepted and stored as 0, and ' 7 ' is trimmed
    // and stored as 7.
    const Case cases[] = {
        {"empty", QString(), blank, 1},
        {"blanks", QStringLiteral("  "), blank, 1},
        {"letters", QStringLiteral("abc"), numbers, 1},
        {"decimal comma", QStringLiteral("1,5"), numbers, 1},
        {"decimal point", QStringLiteral("1.5"), numbers, 1},
        {"negative", QStringLiteral("-1"), positive, 1},
        {"too large", QStringLiteral("99999999999"), QStringLiteral("Digite um número menor para o campo 'Quantidade'"), 1},
        {"zero", QStringLiteral("0"), QString(), 0},
        {"four", QStringLiteral("4"), QString(), 4},
        {"blanks around", QStringLiteral(" 7 "), QString(), 7},
    };
    for (const QString &engine : TestDatabases::engines())
        for (const Case &c : cases)
            QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(c.name))) << engine << c.typed << c.message << c.stored;
}

// A refused count is told and nothing is stored; an accepted one is stored at once.
void tst_frmExameTipoProcedimento::quantity()
{
    QFETCH(QString, engine);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(int, stored);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    ProcedureCatalog catalog;
    QVERIFY2(catalog.seed(fx), qPrintable(fx.error()));
    addExam(fx, catalog);
    frmEtapas stages;
    QVERIFY(stages.Iniciar(kNumber));
    stages.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stages));
    frmExameTipoProcedimento *window = procedureWindow(stages);
    QVERIFY(window);
    // Offer row 2 (40601110) is added first and row 0 (40601700) second. Performed row 0 is
    // therefore the one edited, and row 1 shows the other count untouched.
    selectRow(window->offerGrid(), 2);
    window->addButton()->click();
    selectRow(window->offerGrid(), 0);
    window->addButton()->click();

    editQuantity(window, 0, typed);
    // An accepted value shows nothing; a refused one shows exactly one information box titled
    // 'Atenção!'.
    if (message.isEmpty()) {
        QVERIFY(messages.shown().isEmpty());
    } else {
        QCOMPARE(messages.texts(), QStringList{message});
        QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
        QCOMPARE(messages.shown().first().icon, MessageService::Icon::Information);
    }
    // The :: prefix names the helper, because the local int stored hides it inside this function.
    QCOMPARE(::stored(fx), (QStringList{QStringLiteral("40601110:%1").arg(stored), QStringLiteral("40601700:1")}));
    // The grid must show the same counts as the table, both after a refusal and after an accepted
    // edit.
    QCOMPARE(column(window->performedGrid(), frmExameTipoProcedimento::PerformedQuantity),
             (QStringList{QString::number(stored), QStringLiteral("1")}));
}

void tst_frmExameTipoProcedimento::locked_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("locked");
    for (const QString &engine : TestDatabases::engines()) {
        // Four ways lock the window. The fifth row opens a signed exam with the
        // AlterarLaudoAposAssinado permission set, and the window must stay writable.
        for (const char *how : {"ready at opening", "marked ready while open", "signed at opening", "signed while open"})
            QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(how))) << engine << QString::fromLatin1(how) << true;
        QTest::newRow(qPrintable(engine + QStringLiteral(": signed, may alter signed reports")))
            << engine << QStringLiteral("may alter signed") << false;
    }
}

// Locked, nothing is added, removed or counted again, whichever way it is
// asked: buttons, double clicks, the count's box or the handlers themselves.
void tst_frmExameTipoProcedimento::locked()
{
    QFETCH(QString, engine);
    QFETCH(QString, how);
    QFETCH(bool, locked);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    ProcedureCatalog catalog;
    QVERIFY2(catalog.seed(fx), qPrintable(fx.error()));
    // 'may alter signed' also starts signed, so it differs from 'signed at opening' only by the
    // permission.
    const bool signedAtOpening = how == QLatin1String("signed at opening") || how == QLatin1String("may alter signed");
    const QList<int> ids = addExam(fx, catalog, signedAtOpening);
    if (how == QLatin1String("may alter signed"))
        QVERIFY(fx.setPermission(QStringLiteral("AlterarLaudoAposAssinado"), 2));
    if (how == QLatin1String("ready at opening"))
        QVERIFY(fx.setStage(ids.at(0), QStringLiteral("Pronto"), 1));
    // One stored 40601110 row with count 2. A lock that let anything through would change either
    // the list or the count.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO exame_procedimento (número_exame, ID_Procedimento_Prestado, Quantidade) VALUES (?, ?, 2)"),
                    {kNumber, catalog.provided.value(QStringLiteral("40601110"))}));

    // A CurrentExam is given to frmEtapas here. 'signed while open' goes through it: the signature
    // written to the table reaches the window when exam.reload() runs.
    CurrentExam exam(fx.db());
    QVERIFY(exam.open(kNumber));
    frmEtapas stages;
    stages.setExam(&exam);
    QVERIFY(stages.Iniciar(kNumber));
    stages.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stages));
    frmExameTipoProcedimento *window = procedureWindow(stages);
    QVERIFY(window);
    if (how == QLatin1String("marked ready while open")) {
        QVERIFY(window->addButton()->isEnabled());
        stages.setStageReady(ids.at(0), true);
        QVERIFY(stages.isListedReady(ids.at(0)));
    } else if (how == QLatin1String("signed while open")) {
        QVERIFY(window->addButton()->isEnabled());
        QVERIFY(fx.exec(QStringLiteral("UPDATE Exame SET Assinatura = 1 WHERE Número_Exame = ?"), {kNumber}));
        QVERIFY(exam.reload());
    }
    // Whatever locked it, the stage window keeps the same procedures window object.
    QCOMPARE(procedureWindow(stages), window);
    QCOMPARE(window->addButton()->isEnabled(), !locked);
    QCOMPARE(window->removeButton()->isEnabled(), !locked);
    // The lock also reaches the model: the count cell carries ItemIsEditable only when unlocked.
    const QModelIndex count = window->performedGrid()->model()->index(0, frmExameTipoProcedimento::PerformedQuantity);
    QCOMPARE(bool(count.flags() & Qt::ItemIsEditable), !locked);
    // The offer is still there to look at.
    QCOMPARE(window->offerGrid()->model()->rowCount(), ProcedureCatalog::offeredNames().size());

    // Each kind of write is tried. A double click on offer row 0 tries to add 40601700. Adicionar
    // runs with row 3 (4060_1%) current. commitQuantity tries to set row 0 to 5.
    doubleClick(window->offerGrid(), 0, frmExameTipoProcedimento::OfferName);
    selectRow(window->offerGrid(), 3);
    window->Adicionar();
    window->commitQuantity(0, QStringLiteral("5"));
    // When locked, the row stays 40601110:2 on screen and in the table, and no message is shown.
    if (locked) {
        doubleClick(window->performedGrid(), 0, frmExameTipoProcedimento::PerformedName);
        selectRow(window->performedGrid(), 0);
        window->Remover();
        QCOMPARE(stored(fx), QStringList{QStringLiteral("40601110:2")});
        QCOMPARE(column(window->performedGrid(), frmExameTipoProcedimento::PerformedQuantity), QStringList{QStringLiteral("2")});
    } else {
        // Read signed by one who may alter it: written without the guard.
        QCOMPARE(stored(fx), (QStringList{QStringLiteral("40601110:5"), QStringLiteral("40601700:1"),
                                          QStringLiteral("4060_1%:1")}));
    }
    // Neither the refusals of a locked window nor the writes of the permitted case show any
    // message.
    QVERIFY(messages.shown().isEmpty());
}

// Signed on another workstation after the window opened: the write is
// refused with the signed-exam message and nothing is stored.
void tst_frmExameTipoProcedimento::signedElsewhere()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    ProcedureCatalog catalog;
    QVERIFY2(catalog.seed(fx), qPrintable(fx.error()));
    addExam(fx, catalog);
    frmEtapas stages;
    QVERIFY(stages.Iniciar(kNumber));
    stages.show();
    frmExameTipoProcedimento *window = procedureWindow(stages);
    QVERIFY(window);
    // No offer row was picked, yet the first offered row, 40601700, is added.
    window->addButton()->click();
    QCOMPARE(stored(fx), QStringList{QStringLiteral("40601700:1")});

    // Signed only in the table, with no CurrentExam set, so the window meets the signature only
    // when it tries to write.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Exame SET Assinatura = 1 WHERE Número_Exame = ?"), {kNumber}));
    window->addButton()->click();
    QCOMPARE(messages.texts(), QStringList{kSigned});
    window->removeButton()->click();
    // Each attempt shows its own message, so two clicks give two texts.
    QCOMPARE(messages.texts(), (QStringList{kSigned, kSigned}));
    QCOMPARE(stored(fx), QStringList{QStringLiteral("40601700:1")});
    // The listed row stays as well as the stored one.
    QCOMPARE(window->performedGrid()->model()->rowCount(), 1);
}

// QTEST_MAIN supplies main and, with the widgets module in the build, the QApplication that the
// windows need. It runs each private slot once for each of its data rows.
QTEST_MAIN(tst_frmExameTipoProcedimento)
#include "tst_frmexametipoprocedimento.moc"
