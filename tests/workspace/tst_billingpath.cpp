/*
 * Drives the billing of demo endoscopy exams through the real windows, once for each database
 * engine row that TestDatabases adds, and checks both the widgets and the stored rows. Small
 * helpers find widgets by object name and answer modal windows from a polling timer: whileModal
 * clicks whatever opens the window, and its callback ticks procedures, types quantities or picks
 * categories before closing it. Each test seeds the demo clinic and logs in as the demo physician,
 * keeping the program's windows in m_windows so that cleanup can end them. Money values are
 * checked as panel text and also as stored units.
 */
#include "app/demo/DemoClinic.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldPanel.h"
#include "components/fieldpanel/Money.h"
#include "media/view/ReportView.h"
#include "patients/billing/frmOperadoraProcedimento.h"
#include "patients/billing/ProcedureGridModel.h"
#include "patients/frmPaciente.h"
#include "report/stages/frmEtapas.h"
#include "report/stages/StageWindow.h"
#include "workspace/examedit/frmExameAlterar.h"
#include "workspace/frmPrincipal.h"
#include "workspace/mediaarea/ExamMediaArea.h"
#include "workspace/mediaarea/ExamReportTab.h"
#include "workspace/ProgramWindows.h"
#include "StartupFixture.h"
#include "TestDatabases.h"
#include "WorkspaceFixture.h"

#include <QAbstractButton>
#include <QToolButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A patient of the demo with the "Saúde Vida" plan "Essencial".
const QString PatientName = QStringLiteral("Maria Aparecida dos Santos");

using TestDatabases::scalar;

// Looks the widget up by object name among all descendants of the window; a null window gives null
// instead of a crash.
template<typename T> T *child(QObject *window, const char *name)
{
    return window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

// Runs `act` on the first modal window of type T that opens while `trigger` runs.
template<typename T> bool whileModal(const std::function<void()> &trigger, const std::function<void(T *)> &act)
{
    bool seen = false;
    // The timer only fires while an event loop runs, so it can answer only a window that runs its
    // own loop inside trigger, as a modal window opened with exec does; windows of other types
    // keep it polling.
    QTimer answerer;
    answerer.setInterval(5);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto *window = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!window)
            return;
        // Stopped before act runs, so that a window act opens itself is not taken for this one and
        // act runs at most once.
        answerer.stop();
        seen = true;
        act(window);
    });
    answerer.start();
    trigger();
    // False when no modal window of type T became active before trigger returned.
    return seen;
}

QTableView *procedureGrid(frmOperadoraProcedimento *w)
{
    return child<QTableView>(w, "dtGridProcedimento");
}

// Linear scan of the grid's description column for an exact, case-sensitive match; -1 when no row
// has that text.
int procedureRow(frmOperadoraProcedimento *w, const QString &description)
{
    QAbstractItemModel *model = procedureGrid(w)->model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, ProcedureGridModel::Description).data().toString() == description)
            return r;
    return -1;
}

void tick(frmOperadoraProcedimento *w, int row)
{
    QTableView *view = procedureGrid(w);
    // Clicks the centre of the row's tick cell on the viewport, as a user would, rather than
    // setting the model data.
    const QRect rect = view->visualRect(view->model()->index(row, ProcedureGridModel::Ticked));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

void setQuantity(frmOperadoraProcedimento *w, int row, const QString &quantity)
{
    QTableView *view = procedureGrid(w);
    view->setCurrentIndex(view->model()->index(row, ProcedureGridModel::Quantity));
    // The quantity editor is looked up under the view after the cell becomes current; when no line
    // edit of that name exists, nothing is typed and the quantity stays as it was.
    auto *box = view->findChild<QLineEdit *>(QStringLiteral("txtQTDE"));
    if (!box)
        return;
    QTest::keyClicks(box, quantity);
    QTest::keyClick(box, Qt::Key_Return);
    // Posted events are flushed three times so that events posted while earlier ones are handled
    // also arrive before the caller reads the total.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
}

QString shown(const ScriptedMessageService &messages)
{
    // Joins every text the message service received with '|', used as the failure message of the
    // checks.
    return messages.texts().join(QLatin1Char('|'));
}

} // namespace

// Billing an exam as a clinic of the demo does: the value button opens the
// procedures of the patient's plan first, the ticks and quantities give the
// value; the performed procedures are recorded in their stage; a new exam
// given up takes its priced procedures with it; a clinic billing by category
// gets the value from the category at the button.
class tst_BillingPath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Points the XDG configuration folder at a temporary directory, so that settings the program
    // writes during the tests land there.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8()); }
    // Ends the program after each test row, so that the next row starts with no windows and a new
    // login.
    void cleanup() { endProgram(m_windows); }
    // Each test runs once for each engine row these calls add, with the engine name fetched in the
    // test.
    void endoscopyByProcedures_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void endoscopyByProcedures();
    void cancelledNewExam_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void cancelledNewExam();
    void valueByCategory_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void valueByCategory();
    void newBilledExam_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void newBilledExam();

private:
    frmPrincipal *logIn(StartupFixture &fixture);
    // Novo, the demo patient chosen in the patient window, the endoscopy type.
    QString startEndoscopyExam(frmPrincipal *main, const QSqlDatabase &db);

    QTemporaryDir m_home;
    std::unique_ptr<ProgramWindows> m_windows;
};

// Logs in as the demo physician through the login windows; the windows created are kept in
// m_windows for cleanup.
frmPrincipal *tst_BillingPath::logIn(StartupFixture &fixture)
{
    return logInThroughWindows(fixture, m_windows, DemoClinic::physicianLogin(),
                               QString::fromLatin1(StartupFixture::DemoPhysicianPassword));
}

QString tst_BillingPath::startEndoscopyExam(frmPrincipal *main, const QSqlDatabase &db)
{
    // The patient is found by full name, so the demo must hold exactly the expected patient for
    // the id to be right.
    const int patient = scalar(db, QStringLiteral("SELECT ID_Paciente FROM Paciente WHERE Nome_Completo = ?"), {PatientName}).toInt();
    whileModal<frmPaciente>([&] { QTest::mouseClick(child<QPushButton>(main, "Novo"), Qt::LeftButton); },
                            [&](frmPaciente *patients) {
                                // The patient list is narrowed to that one id before OK, so OK
                                // picks that patient whatever row was current before.
                                patients->Paciente_Lista_Atualizar(
                                    QStringLiteral("SELECT ID_Paciente, Nome_Completo FROM Paciente WHERE ID_Paciente = ?"), {patient});
                                QTest::mouseClick(child<QPushButton>(patients, "cmdOK"), Qt::LeftButton);
                            });
    // The offscreen platform gives the activation back to no one.
    QApplication::setActiveWindow(main->window());
    auto *type = qobject_cast<QComboBox *>(main->panel()->editor(QStringLiteral("Tipo_Exame")));
    // An editor that is not a combo box gives an empty number, which the callers' checks then
    // reject.
    if (!type)
        return {};
    // findText gives -1 when the demo lacks that type, and setCurrentIndex(-1) then leaves the
    // combo box without a selection.
    const int index = type->findText(QStringLiteral("Endoscopia Digestiva Alta"));
    type->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt only emits for user choices, so it is
    // emitted here to run the program's reaction to picking a type.
    Q_EMIT type->activated(index);
    // Read after the type is chosen, since the number shown in the panel is checked for the type's
    // suffix.
    return main->panel()->value(QStringLiteral("Número_Exame")).toString();
}

void tst_BillingPath::endoscopyByProcedures()
{
    QFETCH(QString, engine);
    StartupFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    DemoClinic::Folders folders;
    QVERIFY2(fixture.seedDemoClinic(&folders), qPrintable(fixture.error()));
    const QSqlDatabase db = fixture.sharedDb();
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY2(main, qPrintable(shown(messages)));
    // Kept to check the user id stored with the priced procedures and the signature.
    const int userId = Session::current().currentUserId;

    const QString number = startEndoscopyExam(main, db);
    // The exam number is expected to end in the endoscopy suffix once that type is chosen.
    QVERIFY2(number.endsWith(QStringLiteral("ED")), qPrintable(number));
    QVERIFY(main->isEditing());
    FieldPanel *panel = main->panel();
    QCOMPARE(panel->value(QStringLiteral("Convênio")).toString(), QStringLiteral("Saúde Vida"));

    // The value button: the procedures window first (the demo bills by
    // procedures), the plan chosen, two procedures ticked, one of them twice.
    QString heading, total;
    QStringList plans;
    // Everything is read inside the callback, while the procedures window still exists; after
    // cmdVoltar only the copied strings remain.
    const bool opened = whileModal<frmOperadoraProcedimento>(
        [&] { QTest::mouseClick(panel->fieldButton(QStringLiteral("Valor_Exame")), Qt::LeftButton); },
        [&](frmOperadoraProcedimento *w) {
            heading = child<QLabel>(w, "lblExamePaciente")->text();
            auto *list = child<QListWidget>(w, "lstOperadoraPlano");
            for (int i = 0; i < list->count(); ++i)
                plans << list->item(i)->text();
            // The plan is chosen only when exactly one item matches; otherwise the current plan
            // stays and the later totals show it.
            const QList<QListWidgetItem *> essencial = list->findItems(QStringLiteral("Saúde Vida - Essencial"), Qt::MatchExactly);
            if (essencial.size() == 1)
                list->setCurrentItem(essencial.first());
            tick(w, procedureRow(w, QStringLiteral("Endoscopia digestiva alta")));
            // The row is looked up again by description, so the quantity goes to the same
            // procedure whatever order the grid shows it in.
            setQuantity(w, procedureRow(w, QStringLiteral("Endoscopia digestiva alta")), QStringLiteral("2"));
            tick(w, procedureRow(w, QStringLiteral("Biópsia endoscópica (por segmento)")));
            // The total label is read after both ticks and the quantity, before going back.
            total = child<QLabel>(w, "lblValorTotal")->text();
            QTest::mouseClick(child<QPushButton>(w, "cmdVoltar"), Qt::LeftButton);
        });
    QVERIFY(opened);
    // Any message shown while billing fails the test with its text.
    QVERIFY2(messages.shown().isEmpty(), qPrintable(shown(messages)));
    QCOMPARE(heading, number + QStringLiteral(" - ") + PatientName);
    QCOMPARE(plans, (QStringList{QStringLiteral("Bem Estar Saúde - Apartamento"), QStringLiteral("Bem Estar Saúde - Enfermaria"),
                                 QStringLiteral("Saúde Vida - Essencial"), QStringLiteral("Saúde Vida - Executivo")}));
    // 2 x 310,00 + 42,00, in the window and then in the panel.
    QCOMPARE(total, QStringLiteral("662,00"));
    // The panel holds the value as a Money value; its text must equal the window's total.
    QCOMPARE(Money::fromValue(panel->value(QStringLiteral("Valor_Exame")))->text(), QStringLiteral("662,00"));
    QVERIFY(main->isEditing());

    // Save: the value is stored with the exam, the entries stay with it.
    QTest::mouseClick(child<QPushButton>(main, "Novo"), Qt::LeftButton);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(shown(messages)));
    QVERIFY(!main->isEditing());
    QCOMPARE(main->currentExamNumber(), number);
    // The stored value is compared in units: 662,00 is 6620000 units, 10000 units to one currency
    // unit.
    QCOMPARE(Money::fromValue(scalar(db, QStringLiteral("SELECT Valor_Exame FROM Exame WHERE Número_Exame = ?"), {number}))->units(),
             qint64(6620000));
    // One row per ticked procedure, both with the exam type and the logged-in user.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM ExameTabelaValor WHERE Número_Exame = ? AND IdExameTipo = 6 AND ID_Usuário = ?"),
                    {number, userId})
                 .toInt(),
             2);
    // The quantities add up as 2 for the endoscopy and 1 for the biopsy.
    QCOMPARE(scalar(db, QStringLiteral("SELECT SUM(QTDE) FROM ExameTabelaValor WHERE Número_Exame = ?"), {number}).toInt(), 3);

    // The performed-procedures stage: one procedure of the plan's fee table added.
    const int stageId = scalar(db, QStringLiteral("SELECT ID_Exame_Etapa FROM Exame_Etapa WHERE Número_Exame = ? AND ID_Etapa_Tipo = 8"),
                               {number})
                            .toInt();
    // The demo's exam must already have this stage row; 0 would mean none was found.
    QVERIFY(stageId > 0);
    // Opens the stage window on that stage directly by its id.
    QVERIFY2(main->frmEtapasAbrir(stageId), qPrintable(shown(messages)));
    frmEtapas *stages = main->stageWindow();
    QVERIFY(stages);
    QWidget *performed = stages->stageWindow();
    QVERIFY(performed);
    auto *offer = child<QTableView>(performed, "DtGridProcedimentoPlanoExame");
    QVERIFY(offer);
    // The grid offers five procedures of the plan's fee table; the first is made current and
    // added.
    QCOMPARE(offer->model()->rowCount(), 5);
    offer->setCurrentIndex(offer->model()->index(0, 0));
    QTest::mouseClick(child<QPushButton>(performed, "cmdAdicionar"), Qt::LeftButton);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(shown(messages)));
    // Adding one procedure stores one row with quantity 1 for this exam.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM exame_procedimento WHERE número_exame = ? AND Quantidade = 1"), {number}).toInt(), 1);
    // Sair must report that the stage window closed.
    QVERIFY(stages->Sair());

    // Signed through the report view; the priced procedures and the value stay.
    auto *tabs = child<QTabWidget>(main, "CtlTab1");
    tabs->setCurrentIndex(frmPrincipal::TabLaudo);
    // Signing runs from the report view's action, after the report tab is shown.
    main->mediaArea()->report()->view()->trigger(ReportView::Action::Sign);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(shown(messages)));
    QVERIFY(main->currentExam()->isSigned());
    // Signing keeps both priced procedure rows.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM ExameTabelaValor WHERE Número_Exame = ?"), {number}).toInt(), 2);
    // On a signed exam the procedures open from their own button.
    QAbstractButton *procedures = main->actionButton(QStringLiteral("btnProcedimentos"));
    // On a signed exam this button must exist and be enabled to reach the procedures window.
    QVERIFY(procedures && procedures->isEnabled());
    QString signedTotal;
    QVERIFY(whileModal<frmOperadoraProcedimento>([&] { QTest::mouseClick(procedures, Qt::LeftButton); },
                                                 [&](frmOperadoraProcedimento *w) {
                                                     signedTotal = child<QLabel>(w, "lblValorTotal")->text();
                                                     QTest::mouseClick(child<QPushButton>(w, "cmdVoltar"), Qt::LeftButton);
                                                 }));
    // The total shown for the signed exam is the one stored before signing.
    QCOMPARE(signedTotal, QStringLiteral("662,00"));

    // After signing: the category changed in the signed exam's window, its
    // CH quantity taken from the category, the value button showing the
    // procedures again, saved and signed anew.
    bool proceduresShown = false;
    QString editState;
    // A second timer is needed because whileModal stops its own timer once the edit window is
    // found, and the procedures window opens from inside that window's callback.
    QTimer procedureAnswerer;
    procedureAnswerer.setInterval(5);
    // Answers any procedures window that becomes active by going back, and records that it
    // appeared.
    connect(&procedureAnswerer, &QTimer::timeout, this, [&] {
        if (auto *w = qobject_cast<frmOperadoraProcedimento *>(QApplication::activeModalWidget())) {
            proceduresShown = true;
            QTest::mouseClick(child<QPushButton>(w, "cmdVoltar"), Qt::LeftButton);
        }
    });
    QVERIFY(whileModal<frmExameAlterar>(
        [&] { QTest::mouseClick(main->actionButton(QStringLiteral("btnAlterarAposAssinado")), Qt::LeftButton); },
        [&](frmExameAlterar *edit) {
            auto *category = qobject_cast<QComboBox *>(edit->panel()->editor(QStringLiteral("Categoria")));
            if (!category)
                return;
            // Particular is chosen and activated is emitted, so the program takes the category's
            // CH quantity into the panel.
            const int particular = category->findText(QStringLiteral("Particular"));
            category->setCurrentIndex(particular);
            Q_EMIT category->activated(particular);
            // Started just before the value button and stopped after, so it answers only the
            // procedures window that button opens.
            procedureAnswerer.start();
            QTest::mouseClick(edit->panel()->fieldButton(QStringLiteral("Valor_Exame")), Qt::LeftButton);
            procedureAnswerer.stop();
            // CH quantity and value are joined into one string so that one comparison checks both.
            editState = edit->panel()->value(QStringLiteral("qtd_ch")).toString() + QLatin1Char('/')
                        + Money::fromValue(edit->panel()->value(QStringLiteral("Valor_Exame")))->text();
            // Asking to sign again makes the save store a new signature, checked below with user
            // and date.
            child<QCheckBox>(edit, "chkExameReassinar")->setChecked(true);
            QTest::mouseClick(child<QPushButton>(edit, "cmdSalvar"), Qt::LeftButton);
        }));
    QVERIFY2(messages.shown().isEmpty(), qPrintable(shown(messages)));
    QVERIFY(proceduresShown);
    // The CH quantity of Particular is 150, and the value stays at the procedures total of 662,00.
    QCOMPARE(editState, QStringLiteral("150/662,00"));
    // Reads one column of the exam row; the column name is pasted into the query text.
    auto exam = [&](const char *column) {
        return scalar(db, QStringLiteral("SELECT ") + QString::fromUtf8(column) + QStringLiteral(" FROM Exame WHERE Número_Exame = ?"), {number});
    };
    // The category is stored by its code.
    QCOMPARE(exam("Categoria").toString(), QStringLiteral("PART"));
    QCOMPARE(exam("QTD_CH").toInt(), 150);
    QCOMPARE(Money::fromValue(exam("Valor_Exame"))->units(), qint64(6620000));
    QCOMPARE(exam("Assinatura").toInt(), 1);
    QCOMPARE(exam("ID_Usuário_Assinatura").toInt(), userId);
    QCOMPARE(exam("Data_Assinatura").toDate(), QDate::currentDate());
    QVERIFY(main->currentExam()->isSigned());
    QCOMPARE(main->currentExamNumber(), number);
}

// A new exam given up: the procedures priced for its number go with it; the
// procedures of a stored exam stay.
void tst_BillingPath::cancelledNewExam()
{
    QFETCH(QString, engine);
    StartupFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    DemoClinic::Folders folders;
    QVERIFY2(fixture.seedDemoClinic(&folders), qPrintable(fixture.error()));
    const QSqlDatabase db = fixture.sharedDb();
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY2(main, qPrintable(shown(messages)));

    // The exam current after login is the stored exam whose procedure rows must survive.
    const QString stored = main->currentExamNumber();
    QVERIFY(!stored.isEmpty());
    // Gives the stored exam one priced procedure row of its own, to show that cancelling the new
    // exam leaves it in place.
    QVERIFY(fixture.exec(QStringLiteral("INSERT INTO ExameTabelaValor (Número_Exame, IdOperadoraPlano, IdTabela, QTDE, Valor, ID_Usuário) "
                                        "VALUES (?, 1, 1, 1, 10, ?)"),
                         {stored, Session::current().currentUserId}));

    const QString number = startEndoscopyExam(main, db);
    QVERIFY(!number.isEmpty());
    QVERIFY(whileModal<frmOperadoraProcedimento>(
        [&] { QTest::mouseClick(main->panel()->fieldButton(QStringLiteral("Valor_Exame")), Qt::LeftButton); },
        [&](frmOperadoraProcedimento *w) {
            // Ticking the first procedure is enough to make one priced row for the new number.
            tick(w, 0);
            QTest::mouseClick(child<QPushButton>(w, "cmdVoltar"), Qt::LeftButton);
        }));
    // The row is stored at once, before the exam itself is saved.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM ExameTabelaValor WHERE Número_Exame = ?"), {number}).toInt(), 1);

    // Cancelling the new exam deletes the rows of its number only.
    QTest::mouseClick(child<QPushButton>(main, "Cancelar"), Qt::LeftButton);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(shown(messages)));
    QVERIFY(!main->isEditing());
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM ExameTabelaValor WHERE Número_Exame = ?"), {number}).toInt(), 0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM ExameTabelaValor WHERE Número_Exame = ?"), {stored}).toInt(), 1);

    // Editing the stored exam and cancelling keeps its procedures.
    QCOMPARE(main->currentExamNumber(), stored);
    // Marking the panel as changed by the user comes before entering editing on the stored exam.
    main->panel()->setChangedByUser(true);
    main->Exame_Edicao_Iniciar();
    QVERIFY(main->isEditing());
    QTest::mouseClick(child<QPushButton>(main, "Cancelar"), Qt::LeftButton);
    // Cancelling an edit of a stored exam leaves its procedure row.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM ExameTabelaValor WHERE Número_Exame = ?"), {stored}).toInt(), 1);
}

// Billing by category: the button computes the value per CH x CH x exams
// into the panel and the window enters editing; a refusal focuses its field.
void tst_BillingPath::valueByCategory()
{
    QFETCH(QString, engine);
    StartupFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    DemoClinic::Folders folders;
    QVERIFY2(fixture.seedDemoClinic(&folders), qPrintable(fixture.error()));
    // Switches the demo clinic to billing by category.
    QVERIFY(fixture.exec(QStringLiteral("UPDATE IntegracaoInstalacao SET Financeiro_Tipo_Calculo = 1")));
    // Every unsigned demo exam in category CONV (0,50 per CH), 120 CH, two exams.
    QVERIFY(fixture.exec(QStringLiteral("UPDATE Exame SET Categoria = 'CONV', QTD_CH = NULL, QTD_Exames = 2 "
                                        "WHERE Assinatura IS NULL OR Assinatura = 0")));
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY2(main, qPrintable(shown(messages)));
    QVERIFY(!main->currentExam()->isSigned());
    FieldPanel *panel = main->panel();
    QAbstractButton *button = panel->fieldButton(QStringLiteral("Valor_Exame"));
    QVERIFY(button);

    // No CH quantity: the calculation says which field, nothing changes.
    const QVariant before = panel->value(QStringLiteral("Valor_Exame"));
    // With no CH quantity the button refuses, names the missing field and leaves the value as it
    // was.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Valor do exame não calculado. Para se calcular o valor do exame é obrigatório "
                                                          "especificar o campo 'Qtde. de CH'.")});
    QCOMPARE(panel->value(QStringLiteral("Valor_Exame")), before);
    // The refusal moves the focus to the CH field.
    QCOMPARE(QApplication::focusWidget(), panel->editor(QStringLiteral("qtd_ch")));

    // Cleared so that the next check sees only messages from the second try.
    messages.clear();
    auto *ch = qobject_cast<QLineEdit *>(panel->editor(QStringLiteral("qtd_ch")));
    QVERIFY(ch);
    // Selecting all first makes the typed 120 replace whatever the field held.
    ch->selectAll();
    QTest::keyClicks(ch, QStringLiteral("120"));
    QTest::keyClick(ch, Qt::Key_Return);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(shown(messages)));
    // 0,50 per CH times 120 CH times 2 exams gives 120,00.
    QCOMPARE(Money::fromValue(panel->value(QStringLiteral("Valor_Exame")))->text(), QStringLiteral("120,00"));
    QVERIFY(main->isEditing());
    // The number is kept before saving, to look up the stored value afterwards.
    const QString number = main->currentExamNumber();
    QTest::mouseClick(child<QPushButton>(main, "Novo"), Qt::LeftButton);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(shown(messages)));
    // 120,00 is stored as 1200000 units.
    QCOMPARE(Money::fromValue(scalar(fixture.sharedDb(), QStringLiteral("SELECT Valor_Exame FROM Exame WHERE Número_Exame = ?"), {number}))
                 ->units(),
             qint64(1200000));
}

// A new exam billed to someone gets its value when it is saved, as the
// financial system will read it; what the value needs is asked for first.
void tst_BillingPath::newBilledExam()
{
    QFETCH(QString, engine);
    StartupFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    DemoClinic::Folders folders;
    QVERIFY2(fixture.seedDemoClinic(&folders), qPrintable(fixture.error()));
    // Turns on the financial integration and billing by category, so that saving the exam computes
    // its value.
    QVERIFY(fixture.exec(QStringLiteral("UPDATE IntegracaoInstalacao SET Financeiro_Ativo = 1, Financeiro_Tipo_Calculo = 1")));
    const QSqlDatabase db = fixture.sharedDb();
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY2(main, qPrintable(shown(messages)));
    const QString number = startEndoscopyExam(main, db);
    QVERIFY(!number.isEmpty());
    FieldPanel *panel = main->panel();
    Recordset *exam = DataEnvironment::instance().recordset(QStringLiteral("rsExame"));
    QVERIFY(exam);
    // The billed-to field is set on the exam recordset directly, not through a widget.
    exam->setValue(QStringLiteral("ID_FaturarPor"), 2);
    auto *salvar = child<QPushButton>(main, "Novo");

    // The first save is refused for lack of a category; the exam stays in editing and is not
    // stored.
    QTest::mouseClick(salvar, Qt::LeftButton);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Valor do exame não calculado. Para se calcular o valor do exame é obrigatório "
                                                          "especificar o campo 'Categoria'.")});
    QVERIFY(main->isEditing());
    QCOMPARE(QApplication::focusWidget(), panel->editor(QStringLiteral("Categoria")));
    // No exam row with this number exists after the refusal.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Número_Exame = ?"), {number}).toInt(), 0);

    messages.clear();
    auto *category = qobject_cast<QComboBox *>(panel->editor(QStringLiteral("Categoria")));
    QVERIFY(category);
    const int convenios = category->findText(QStringLiteral("Convênios"));
    QVERIFY(convenios >= 0);
    category->setCurrentIndex(convenios);
    // activated is emitted by hand because setCurrentIndex does not emit it.
    Q_EMIT category->activated(convenios);
    // One exam, so the value is the category's CH at its price with no multiplier.
    panel->setValue(QStringLiteral("qtd_exames"), 1);
    QTest::mouseClick(salvar, Qt::LeftButton);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(shown(messages)));
    QVERIFY(!main->isEditing());
    // The category's 120 CH at 0,50, one exam.
    QCOMPARE(scalar(db, QStringLiteral("SELECT QTD_CH FROM Exame WHERE Número_Exame = ?"), {number}).toInt(), 120);
    // 120 CH at 0,50 for one exam gives 60,00.
    QCOMPARE(Money::fromValue(scalar(db, QStringLiteral("SELECT Valor_Exame FROM Exame WHERE Número_Exame = ?"), {number}))->text(),
             QStringLiteral("60,00"));
}

// Generates the main function that creates the application and runs the test slots.
QTEST_MAIN(tst_BillingPath)
#include "tst_billingpath.moc"
