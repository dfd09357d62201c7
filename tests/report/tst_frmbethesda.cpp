/*
 * Drives the classic Bethesda questionnaire through the stage window it sits in, once per database
 * engine row from the data functions, with a scripted message service recording the messages the
 * window raises. Each test builds a stage group with a kind 5 stage and one exam, starts frmEtapas
 * on that exam, and takes the embedded frmBethesda by qobject_cast. It then clicks and types into
 * the widgets the form exposes. Proximo and Anterior move between steps 0 to 6; step 6 is the
 * text, and reaching it stores the answers in the exam's Bethesda row and writes the report.
 * Results are read from the widgets, from the recorded messages, and by direct SQL on the Bethesda
 * and Exame_Etapa tables.
 */
#include "app/MessageService.h"
#include "components/text/RtfDocuments.h"
#include "report/bethesda/BethesdaText.h"
#include "report/bethesda/frmBethesda.h"
#include "report/stages/frmEtapas.h"
#include "report/text/FormattingToolbar.h"
#include "report/text/RichText.h"
#include "report/text/RichTextBox.h"
#include "ReportFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// The classic Bethesda window (stage kind 5) through its widgets inside the
// stage window, on both engines: the walk forward with every refusal (its
// message, where the focus goes) and back along the visited steps, the
// hormonal boxes, the endocervical rule, what is stored and written, the
// reopening on the finished text, a failing update that keeps the answers
// unsaved and the user on the step, and a ready stage that cannot be changed.
class tst_frmBethesda : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test has a _data twin that adds the engine column and one row per engine, so the
    // QFETCH(engine) in the test body runs it once per database.
    void walk_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void walk();
    void unsatisfactoryAndBack_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void unsatisfactoryAndBack();
    void reopenOnTheText_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void reopenOnTheText();
    void failingUpdate_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void failingUpdate();
    void readyStageIsLocked_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void readyStageIsLocked();
};

namespace {

// Exam number shared by the tests here; bethesda() binds it, so a test on another exam has to
// query that exam directly.
const QString Number = QStringLiteral("24000001CP");

// Gives null when the stage window is not a frmBethesda, which is why walk checks the pointer
// before using it; tests call it again after selectStage, setStageReady or Iniciar instead of
// keeping the old pointer.
frmBethesda *bethesdaOf(const frmEtapas &stages)
{
    return qobject_cast<frmBethesda *>(stages.stageWindow());
}

// Picks an item by its exact visible text and then emits activated as a user pick would, since
// setCurrentIndex alone emits only the index-change signals. A missing item fails the test through
// QVERIFY2 with the item as the message; that QVERIFY2 returns from this helper only, so the
// caller carries on after the failure is recorded.
void choose(QComboBox *box, const QString &item)
{
    const int index = box->findText(item);
    QVERIFY2(index >= 0, qPrintable(item));
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

// Reads one column of this exam's Bethesda row through the fixture's scalar query; the column name
// is pasted into the SQL with arg, so it must be a literal column name, while the exam number is
// bound as a parameter.
QVariant bethesda(ReportFixture &fx, const QString &column)
{
    return fx.scalar(QStringLiteral("SELECT %1 FROM Bethesda WHERE Número_Exame = ?").arg(column), {Number});
}

// A refusal: the message shown with the title "Atenção!", the step kept and
// the focus on the control to fix.
#define VERIFY_REFUSED(form, messages, text, expectedStep, widget)                                    \
    do {                                                                                       \
        messages.clear();                                                                      \
        QVERIFY(!(form)->Proximo());                                                           \
        QCOMPARE(messages.texts(), QStringList{text});                                         \
        QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));                 \
        QCOMPARE((form)->step(), expectedStep);                                                \
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(widget));                 \
    } while (false)

// Adds a trigger that refuses every update of `table`.
bool refuseUpdates(ReportFixture &fx, const QString &table)
{
    // Builds each engine's own trigger syntax. PostgreSQL needs a plpgsql function that raises the
    // error and a row trigger that calls it, while SQLite aborts inside the trigger body. Both
    // carry the same message, which failingUpdate looks for in the error text shown to the user.
    // Only updates are blocked, and failingUpdate calls this after the first opening has already
    // made the exam's row.
    const QStringList sql = fx.isPostgres()
        ? QStringList{QStringLiteral("CREATE FUNCTION vl_recusa() RETURNS trigger AS $$ BEGIN "
                                     "RAISE EXCEPTION 'gravação recusada'; END $$ LANGUAGE plpgsql"),
                      QStringLiteral("CREATE TRIGGER vl_recusa BEFORE UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION vl_recusa()").arg(table)}
        : QStringList{QStringLiteral("CREATE TRIGGER vl_recusa BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'gravação recusada'); END")
                          .arg(table)};
    // Stops at the first statement that fails and returns false, so the caller can print
    // fx.error(); on PostgreSQL a failure at the trigger leaves the function created.
    for (const QString &statement : sql)
        if (!fx.exec(statement))
            return false;
    return true;
}

// Drops only the trigger. PostgreSQL names the trigger on its table, while SQLite takes the
// trigger name alone; on PostgreSQL the vl_recusa function is left in place.
bool allowUpdates(ReportFixture &fx, const QString &table)
{
    return fx.exec(fx.isPostgres() ? QStringLiteral("DROP TRIGGER vl_recusa ON %1").arg(table)
                                   : QStringLiteral("DROP TRIGGER vl_recusa"));
}

} // namespace

void tst_frmBethesda::walk()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    // Records the messages the window raises. Tests read them through texts(), shown() and
    // lastText(), and reset them with clear() before each action whose messages they check.
    ScriptedMessageService messages;
    // Two configured stages: the first is kind 5, so its window is a frmBethesda; the second has
    // no kind. configs is only marked unused at the end.
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Citologia oncótica"), 5}, {QStringLiteral("Observações")}});
    // ids.at(0) is used below as the Bethesda stage's Exame_Etapa id when reading the stored text.
    const QList<int> ids = fx.addExam(Number);

    frmEtapas stages;
    QVERIFY(stages.Iniciar(Number));
    stages.show();
    // The refusal checks compare QApplication::focusWidget, which follows focus only inside the
    // active window, so the stage window is made active first.
    QApplication::setActiveWindow(&stages);
    frmBethesda *form = bethesdaOf(stages);
    QVERIFY(form);
    QVERIFY(messages.shown().isEmpty());

    // The first opening made the exam's row with the empty document.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Bethesda WHERE Número_Exame = ?"), {Number}).toInt(), 1);
    // The first opening stores the RTF of an empty report as the conclusion, and it leaves the
    // evaluation NULL until the first store at step 6.
    QCOMPARE(bethesda(fx, QStringLiteral("Conclusão")).toString(), RtfDocuments::emptyReport());
    QVERIFY(bethesda(fx, QStringLiteral("Avaliação_Amostra")).isNull());
    QCOMPARE(form->step(), 0);
    QCOMPARE(form->panelTitle()->text(), QStringLiteral("Avaliação da amostra:"));
    QVERIFY(!form->previousButton()->isEnabled());
    QVERIFY(form->nextButton()->isEnabled());
    QVERIFY(!form->limitedList()->isEnabled());
    // Bethesda_Falta_Salvar reports unsaved answers. It is false on opening, turns true on the
    // first change, and is false again once reaching the text stores the row.
    QVERIFY(!form->Bethesda_Falta_Salvar());

    // Step 0.
    VERIFY_REFUSED(form, messages, QStringLiteral("Escolha uma das opções."), 0, form->evaluationOption(0));
    // Option 1 is the limited sample: it enables only its own list, and the free text and the
    // unsatisfactory list stay disabled.
    form->evaluationOption(1)->click();
    QVERIFY(form->Bethesda_Falta_Salvar());
    QVERIFY(form->limitedList()->isEnabled());
    QVERIFY(!form->limitedText()->isEnabled());
    QVERIFY(!form->unsatisfactoryList()->isEnabled());
    VERIFY_REFUSED(form, messages, QStringLiteral("Escolha um dos itens que justifique sua resposta."), 0, form->limitedList());
    // Only "Outros" enables the free text, and Proximo then demands that the text be filled.
    choose(form->limitedList(), QStringLiteral("Outros"));
    QVERIFY(form->limitedText()->isEnabled());
    VERIFY_REFUSED(form, messages, QStringLiteral("Especifique o porquê desta opção."), 0, form->limitedText());
    // keyClicks types key by key into the box as a user would, so the form's text-change handlers
    // run.
    QTest::keyClicks(form->limitedText(), QStringLiteral("lubrificante"));
    // Another item: its text goes.
    choose(form->limitedList(), QStringLiteral("ausência de células endocervicais"));
    QVERIFY(form->limitedText()->text().isEmpty());
    QVERIFY(!form->limitedText()->isEnabled());
    messages.clear();
    // With all three refusals answered, the step advances and no message is raised.
    QVERIFY(form->Proximo());
    QVERIFY(messages.shown().isEmpty());

    // Step 1: the hormonal boxes as the user types them.
    QCOMPARE(form->step(), 1);
    QCOMPARE(form->panelTitle()->text(), QStringLiteral("Avaliação hormonal:"));
    QVERIFY(form->previousButton()->isEnabled());
    // The reasons list stays hidden while the hormonal evaluation is not impaired.
    QVERIFY(!form->hormonalList()->isVisible());
    // Impaired: the boxes at 0, the reasons instead of them; the limited
    // sample's reason comes from step 0.
    form->impairedBox()->click();
    QVERIFY(form->hormonalList()->isVisible());
    QVERIFY(!form->hormonalBox(0)->isVisible());
    // While impaired, all eight boxes read 0 and the cell sum label shows 0%.
    for (int i = 0; i < 8; ++i)
        QCOMPARE(form->hormonalBox(i)->text(), QStringLiteral("0"));
    QCOMPARE(form->cellSumLabel()->text(), QStringLiteral("0%"));
    // This reason copies the step 0 list item into the text and enables it; a reason with no text,
    // as the next pick shows, disables the text and empties it.
    choose(form->hormonalList(), QStringLiteral("amostra satisfatória mas limitada por:"));
    QVERIFY(form->hormonalText()->isEnabled());
    QCOMPARE(form->hormonalText()->text(), QStringLiteral("ausência de células endocervicais"));
    choose(form->hormonalList(), QStringLiteral("intensa citólise"));
    QVERIFY(!form->hormonalText()->isEnabled());
    QVERIFY(form->hormonalText()->text().isEmpty());
    // Unchecked: the list and the text cleared, the boxes back.
    form->impairedBox()->click();
    QCOMPARE(form->hormonalList()->currentIndex(), -1);
    QVERIFY(form->hormonalBox(0)->isVisible());
    // The boxes still hold the zeros set while impaired, so they are cleared before the derived
    // boxes are traced from fresh input.
    for (int i = 0; i < 8; ++i)
        form->hormonalBox(i)->clear();
    QVERIFY(messages.shown().isEmpty());
    // Traced values: after 40 and 30 in boxes 0 and 1, box 4 reads 70 (40 + 30). After 20 in box
    // 2, box 3 reads 10, the rest of 100 after 40 + 30 + 20, and the cell sum shows 100%.
    QTest::keyClicks(form->hormonalBox(0), QStringLiteral("40"));
    QTest::keyClicks(form->hormonalBox(1), QStringLiteral("30"));
    QCOMPARE(form->hormonalBox(4)->text(), QStringLiteral("70"));
    QTest::keyClicks(form->hormonalBox(2), QStringLiteral("20"));
    QCOMPARE(form->hormonalBox(3)->text(), QStringLiteral("10"));
    QCOMPARE(form->cellSumLabel()->text(), QStringLiteral("100%"));
    QCOMPARE(form->hormonalBox(7)->text(), QStringLiteral("70"));
    QCOMPARE(form->hormonalBox(6)->text(), QStringLiteral("30"));
    // Box 6 is the rest of the maturation index: 100 - 70 = 30 while box 5 is empty, then 100 - 70
    // - 10 = 20 once box 5 holds 10, so the maturation sum shows 100%.
    QTest::keyClicks(form->hormonalBox(5), QStringLiteral("10"));
    QCOMPARE(form->hormonalBox(6)->text(), QStringLiteral("20"));
    QCOMPARE(form->maturationSumLabel()->text(), QStringLiteral("100%"));
    // The derived boxes 3, 6 and 7 are read-only; the user types only the other five.
    QVERIFY(form->hormonalBox(3)->isReadOnly());
    QVERIFY(form->hormonalBox(6)->isReadOnly());
    QVERIFY(form->hormonalBox(7)->isReadOnly());
    QVERIFY(messages.shown().isEmpty());
    // A letter: the message, the focus back on the box.
    form->hormonalBox(4)->setFocus();
    QTest::keyClicks(form->hormonalBox(2), QStringLiteral("x"));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Digite um valor numérico.")});
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form->hormonalBox(2)));
    messages.clear();
    // The message for box 4 is compared with its own exact text, which differs from box 2's by the
    // final period.
    QTest::keyClicks(form->hormonalBox(4), QStringLiteral("y"));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Digite um valor numérico")});
    // The letters did stay in the boxes; box 3 reads 10 again later only because Backspace leaves
    // box 2 at 20.
    QTest::keyClick(form->hormonalBox(4), Qt::Key_Backspace);
    QTest::keyClick(form->hormonalBox(2), Qt::Key_Backspace);
    messages.clear();
    // A negative value passes the arithmetic, not the step.
    form->hormonalBox(0)->clear();
    // Typing -40 raises no message; the sign is checked only by Proximo, which keeps step 1 and
    // puts the focus on box 0.
    QTest::keyClicks(form->hormonalBox(0), QStringLiteral("-40"));
    messages.clear();
    VERIFY_REFUSED(form, messages, QStringLiteral("Apenas são aceitos valores positivos."), 1, form->hormonalBox(0));
    form->hormonalBox(0)->clear();
    QTest::keyClicks(form->hormonalBox(0), QStringLiteral("40"));
    // Back at 40, box 3 returns to 10, so the derived boxes are recomputed on each edit.
    QCOMPARE(form->hormonalBox(3)->text(), QStringLiteral("10"));
    messages.clear();
    QVERIFY(form->Proximo());

    // Step 2.
    QCOMPARE(form->step(), 2);
    // The finding boxes stay disabled until the inflammatory box enables them, and Proximo then
    // demands at least one of them.
    QVERIFY(!form->findingBox(0)->isEnabled());
    form->inflammatoryBox()->click();
    QVERIFY(form->findingBox(0)->isEnabled());
    QVERIFY(!form->findingsText()->isEnabled());
    VERIFY_REFUSED(form, messages, QStringLiteral("Escolha uma opção que justifique a escolha anterior."), 2, form->findingBox(0));
    form->findingBox(0)->click();
    // Finding box 6 enables the free text, which becomes the "Exsudato" after "Inflamação, " in
    // the written report.
    form->findingBox(6)->click();
    QVERIFY(form->findingsText()->isEnabled());
    QTest::keyClicks(form->findingsText(), QStringLiteral("Exsudato"));
    messages.clear();
    QVERIFY(form->Proximo());

    // Step 3.
    QCOMPARE(form->step(), 3);
    VERIFY_REFUSED(form, messages, QStringLiteral("Escolha uma das opções."), 3, form->squamousAbsentBox());
    // Herpes and the list item are stored as Células_Escamosas1 and Células_Escamosas_Combo, with
    // Células_Escamosas0 left at 0.
    form->herpesBox()->click();
    choose(form->squamousList(), QStringLiteral("Displasia leve (NIC I) TBS Baixo grau"));
    messages.clear();
    QVERIFY(form->Proximo());

    // Step 4: "ausência de células endocervicais" at step 0 locks the endocervical pair on "Ausentes".
    QCOMPARE(form->step(), 4);
    QVERIFY(form->endocervicalOption(0)->isChecked());
    QVERIFY(!form->endocervicalOption(0)->isEnabled());
    QVERIFY(!form->endocervicalOption(1)->isEnabled());
    // Only the endocervical pair is locked; the endometrial pair stays free.
    QVERIFY(form->endometrialOption(0)->isEnabled());
    VERIFY_REFUSED(form, messages, QStringLiteral("Escolha uma das opções."), 4, form->glandularAbsentBox());
    form->glandularOption(2)->click();
    // Checking the glandular absent box unchecks and disables the glandular option picked just
    // before.
    form->glandularAbsentBox()->click();
    QVERIFY(!form->glandularOption(2)->isChecked());
    QVERIFY(!form->glandularOption(2)->isEnabled());
    // Transition cells: at most one of the two.
    form->transitionBox(1)->click();
    form->transitionBox(0)->click();
    QVERIFY(form->transitionBox(0)->isChecked());
    QVERIFY(!form->transitionBox(1)->isChecked());
    messages.clear();
    QVERIFY(form->Proximo());

    // Step 5, then the text: answers stored, text written.
    QCOMPARE(form->step(), 5);
    // Box 0 enables no text, while box 8 does; its text is stored in Outros_Texto and is appended
    // to the microbiology line.
    form->microbiologyBox(0)->click();
    QVERIFY(!form->microbiologyText()->isEnabled());
    form->microbiologyBox(8)->click();
    QTest::keyClicks(form->microbiologyText(), QStringLiteral("Leptothrix"));
    QVERIFY(form->Bethesda_Falta_Salvar());
    // Proximo from step 5 stores the row and writes the text in the same call, which is why
    // Bethesda_Falta_Salvar is false at step 6.
    QVERIFY(form->Proximo());
    QVERIFY(messages.shown().isEmpty());
    QCOMPARE(form->step(), 6);
    QCOMPARE(form->panelTitle()->text(), QStringLiteral("Bethesda:"));
    QVERIFY(!form->nextButton()->isEnabled());
    QVERIFY(!form->Bethesda_Falta_Salvar());
    // Anterior walks back along this list of visited steps.
    QCOMPARE(form->visitedSteps(), (QList<int>{0, 1, 2, 3, 4, 5}));

    // 1 is the index of the limited option; the free text is NULL because choosing another item
    // emptied it.
    QCOMPARE(bethesda(fx, QStringLiteral("Avaliação_Amostra")).toInt(), 1);
    QCOMPARE(bethesda(fx, QStringLiteral("Avaliação_Combo")).toString(), QStringLiteral("ausência de células endocervicais"));
    QVERIFY(bethesda(fx, QStringLiteral("Avaliação_texto")).isNull());
    QCOMPARE(bethesda(fx, QStringLiteral("Avaliação_Hormonal_Prejudicada")).toInt(), 0);
    QCOMPARE(bethesda(fx, QStringLiteral("Avaliação_Hormonal4")).toString(), QStringLiteral("70"));
    QCOMPARE(bethesda(fx, QStringLiteral("Avaliação_Hormonal3")).toString(), QStringLiteral("10"));
    // Columns 1 and 7 line up with finding boxes 0 and 6, one column after their index. Column 0
    // holds 1 here, 0 after "Dentro dos limites" in failingUpdate, and 100 for an unsatisfactory
    // sample.
    QCOMPARE(bethesda(fx, QStringLiteral("Diagnóstico_Citológico0")).toInt(), 1);
    QCOMPARE(bethesda(fx, QStringLiteral("Diagnóstico_Citológico1")).toInt(), 1);
    QCOMPARE(bethesda(fx, QStringLiteral("Diagnóstico_Citológico2")).toInt(), 0);
    QCOMPARE(bethesda(fx, QStringLiteral("Diagnóstico_Citológico7")).toInt(), 1);
    QCOMPARE(bethesda(fx, QStringLiteral("Diagnóstico_Citológico_Texto")).toString(), QStringLiteral("Exsudato"));
    QCOMPARE(bethesda(fx, QStringLiteral("Células_Escamosas0")).toInt(), 0);
    QCOMPARE(bethesda(fx, QStringLiteral("Células_Escamosas1")).toInt(), 1);
    QCOMPARE(bethesda(fx, QStringLiteral("Células_Escamosas_Combo")).toString(), QStringLiteral("Displasia leve (NIC I) TBS Baixo grau"));
    // 0 records the "Ausentes" answer that step 0 locked in.
    QCOMPARE(bethesda(fx, QStringLiteral("Células_Endocervicais")).toInt(), 0);
    // Nothing chosen is 100, never 0.
    QCOMPARE(bethesda(fx, QStringLiteral("Células_Endometriais")).toInt(), 100);
    QCOMPARE(bethesda(fx, QStringLiteral("Células_Transição")).toInt(), 0);
    QCOMPARE(bethesda(fx, QStringLiteral("Células_Glandulares0")).toInt(), 1);
    QCOMPARE(bethesda(fx, QStringLiteral("Células_Glandulares1")).toInt(), 100);
    QCOMPARE(bethesda(fx, QStringLiteral("Bacilos")).toInt(), 1);
    QCOMPARE(bethesda(fx, QStringLiteral("Outros_Texto")).toString(), QStringLiteral("Leptothrix"));

    // The report uses CR LF line ends and tabs to line up the hormonal table.
    const QString N = QStringLiteral("\r\n");
    const QString T = QStringLiteral("\t");
    // The maturation index lists boxes 5, 6 and 7 as "10% / 20% / 70%", and "Inflamação, Exsudato"
    // joins finding box 0 with the typed text.
    const QString expected =
        N + N + QStringLiteral("Avaliação da amostra satisfatória mas limitada por ausência de células endocervicais") + N + N
        + QStringLiteral("Avaliação hormonal") + N
        + T + QStringLiteral("Células sup. corneificadas") + T + QStringLiteral("40%") + T
        + QStringLiteral("Células sup. pré-corneificadas") + T + QStringLiteral("30%") + N
        + T + QStringLiteral("Células intermediárias") + T + T + QStringLiteral("20%") + T + QStringLiteral("Células profundas") + T + T
        + QStringLiteral("10%") + N
        + T + QStringLiteral("Índice de cariopicnose") + T + T + QStringLiteral("70%") + T + QStringLiteral("*Índice de maturação") + T
        + T + QStringLiteral("10% / 20% / 70%") + N + N
        + QStringLiteral("Citológico descritivo ") + N + QStringLiteral("Alterações inflamatórias ou reparativas") + N
        + T + QStringLiteral("Inflamação, Exsudato") + N + N
        + QStringLiteral("Anormalidades em células epiteliais escamosas ") + N
        + T + QStringLiteral("Sugestivas de efeito citopático compatível com Herpes virus") + N
        + T + QStringLiteral("Displasia leve (NIC I) TBS Baixo grau") + N + N
        + QStringLiteral("Células glandulares ") + N + T + QStringLiteral("Células endocervicais ausentes") + N
        + T + QStringLiteral("Células de transição ausentes") + N + N
        + QStringLiteral("Microbiologia Bacilos, Leptothrix") + N;
    // plainTwin has no trailing line ends; each loop pass chops one CR LF pair, so the expected
    // text loses its final pair.
    QString twin = expected;
    while (twin.endsWith(N))
        twin.chop(2);
    QCOMPARE(form->textBox()->plainTwin(), twin);
    // The freshly written text counts as a change, which Sair stores into the stage.
    QVERIFY(form->textBox()->isChanged());

    // Back along the visited steps, then forward again without a change: no store.
    for (int step : {5, 4, 3, 2, 1, 0}) {
        // Anterior pops the visited steps in reverse order; at step 0 it leaves the step unchanged
        // and the previous button is disabled.
        form->Anterior();
        QCOMPARE(form->step(), step);
    }
    QVERIFY(!form->previousButton()->isEnabled());
    form->Anterior();
    QCOMPARE(form->step(), 0);
    // Six calls reach step 6 again, each step still satisfied by the answers kept from the first
    // pass.
    for (int i = 0; i < 6; ++i)
        QVERIFY(form->Proximo());
    QCOMPARE(form->step(), 6);
    QVERIFY(messages.shown().isEmpty());

    // Leaving stores the text in the stage, plain twin beside it.
    QVERIFY(stages.Sair());
    const QString stored = fx.scalar(QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toString();
    QCOMPARE(stored, twin);
    const QString rtf = fx.scalar(QStringLiteral("SELECT Descritivo_RTF FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toString();
    // The plain text of the stored RTF must equal the plain column, so both columns describe the
    // same text.
    QCOMPARE(RichText::plain(rtf), twin);
    Q_UNUSED(configs)
}

// An unsatisfactory sample goes straight to the text, which holds the sample
// block only; "&Anterior" comes back to step 0 and the other way round works.
void tst_frmBethesda::unsatisfactoryAndBack()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addStageGroup({{QStringLiteral("Citologia oncótica"), 5}});
    fx.addExam(Number);
    // A Padrão_Bethesda row for this user with DoisPontosApos ':' and ParagrafoEntreTitulos 0
    // changes the layout: titles gain a colon and the blank line between blocks goes, as the
    // expected texts below show against walk's.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Padrão_Bethesda (ID_Usuário, DoisPontosApos, ParagrafoEntreTitulos) VALUES (?, ':', 0)"),
                    {fx.userId}));

    frmEtapas stages;
    QVERIFY(stages.Iniciar(Number));
    stages.show();
    QApplication::setActiveWindow(&stages);
    frmBethesda *form = bethesdaOf(stages);
    // Option 2 is the unsatisfactory sample; it enables its own list and disables the limited one.
    form->evaluationOption(2)->click();
    QVERIFY(form->unsatisfactoryList()->isEnabled());
    QVERIFY(!form->limitedList()->isEnabled());
    VERIFY_REFUSED(form, messages, QStringLiteral("Escolha um dos itens que justifique sua resposta."), 0, form->unsatisfactoryList());
    choose(form->unsatisfactoryList(), QStringLiteral("lâmina danificada ou ausente"));
    messages.clear();
    // An unsatisfactory sample skips steps 1 to 5, so step 0 is the only visited step.
    QVERIFY(form->Proximo());
    QCOMPARE(form->step(), 6);
    QCOMPARE(form->visitedSteps(), QList<int>{0});
    const QString N = QStringLiteral("\r\n");
    QCOMPARE(form->textBox()->plainTwin(), N + QStringLiteral("Avaliação da amostra: insatisfatória - lâmina danificada ou ausente"));
    QCOMPARE(bethesda(fx, QStringLiteral("Avaliação_Amostra")).toInt(), 2);
    // Skipped answers are stored as 100, as unchosen ones are.
    QCOMPARE(bethesda(fx, QStringLiteral("Diagnóstico_Citológico0")).toInt(), 100);
    QCOMPARE(bethesda(fx, QStringLiteral("Células_Transição")).toInt(), 100);

    // Back to step 0 and on to a satisfactory sample: choosing it clears the list.
    form->Anterior();
    QCOMPARE(form->step(), 0);
    // Option 0 needs no list item, so step 0 passes with nothing else chosen.
    form->evaluationOption(0)->click();
    QCOMPARE(form->unsatisfactoryList()->currentIndex(), -1);
    QVERIFY(!form->unsatisfactoryList()->isEnabled());
    QVERIFY(form->Proximo());
    QCOMPARE(form->step(), 1);
    // "Dentro dos limites da normalidade" on step 2 goes to step 4 and means squamous "Ausentes".
    QVERIFY(form->Proximo());
    form->inflammatoryBox()->click();
    form->findingBox(1)->click();
    // normalBox unchecks and disables the inflammatory box and its findings, and Proximo then
    // skips step 3.
    form->normalBox()->click();
    QVERIFY(!form->inflammatoryBox()->isChecked());
    QVERIFY(!form->findingBox(1)->isChecked());
    QVERIFY(!form->findingBox(1)->isEnabled());
    QVERIFY(form->Proximo());
    QCOMPARE(form->step(), 4);
    // The squamous absent box is checked by the skip itself, since step 3 was never shown.
    QVERIFY(form->squamousAbsentBox()->isChecked());
    // Without the endocervical reason the pair is free.
    QVERIFY(form->endocervicalOption(1)->isEnabled());
    form->endocervicalOption(1)->click();
    form->glandularAbsentBox()->click();
    QVERIFY(form->Proximo());
    QVERIFY(form->Proximo());
    QCOMPARE(form->step(), 6);
    // Step 3 is missing from the visited list, so Anterior from step 4 goes straight to 2.
    QCOMPARE(form->visitedSteps(), (QList<int>{0, 1, 2, 4, 5}));
    // Empty hormonal boxes leave bare percent signs, and endocervical option 1 is written as
    // "presentes"; no microbiology line appears since nothing was chosen at step 5.
    QCOMPARE(form->textBox()->plainTwin(),
             N + QStringLiteral("Avaliação da amostra: satisfatória") + N + QStringLiteral("Avaliação hormonal:") + N
                 + QStringLiteral("\tCélulas sup. corneificadas:\t%\tCélulas sup. pré-corneificadas:\t%") + N
                 + QStringLiteral("\tCélulas intermediárias:\t\t%\tCélulas profundas:\t\t%") + N
                 + QStringLiteral("\tÍndice de cariopicnose:\t\t%\t*Índice de maturação:\t\t% / % / %") + N
                 + QStringLiteral("Citológico descritivo: ") + N + QStringLiteral("Dentro dos limites da normalidade.") + N
                 + QStringLiteral("Células glandulares: ") + N + QStringLiteral("\tCélulas endocervicais: presentes"));
    QCOMPARE(bethesda(fx, QStringLiteral("Células_Escamosas0")).toInt(), 1);
    // Anterior follows the visited list, jumping from 4 to 2 over the skipped step.
    for (int step : {5, 4, 2, 1, 0}) {
        form->Anterior();
        QCOMPARE(form->step(), step);
    }
    QVERIFY(messages.shown().isEmpty());
}

// A stage with its text opens on the text at the end of the steps walked,
// asking nothing; a text written without the questionnaire opens there too.
void tst_frmBethesda::reopenOnTheText()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    // Two kind 5 stages on one exam; both read the exam's single Bethesda row.
    fx.addStageGroup({{QStringLiteral("Citologia oncótica"), 5}, {QStringLiteral("Citologia anterior"), 5}});
    const QList<int> ids = fx.addExam(Number);
    {
        frmEtapas stages;
        QVERIFY(stages.Iniciar(Number));
        stages.show();
        frmBethesda *form = bethesdaOf(stages);
        form->evaluationOption(0)->click();
        QVERIFY(form->Proximo());
        // While impaired, the reason text stays disabled until a reason that takes a text is
        // picked: "gravidez" does not, "Outros" does.
        form->impairedBox()->click();
        QCOMPARE(form->hormonalBox(0)->text(), QStringLiteral("0"));
        QVERIFY(!form->hormonalText()->isEnabled());
        choose(form->hormonalList(), QStringLiteral("gravidez"));
        QVERIFY(!form->hormonalText()->isEnabled());
        choose(form->hormonalList(), QStringLiteral("Outros"));
        QVERIFY(form->hormonalText()->isEnabled());
        QTest::keyClicks(form->hormonalText(), QStringLiteral("uso de progesterona"));
        QVERIFY(form->Proximo());
        form->normalBox()->click();
        QVERIFY(form->Proximo());
        form->glandularAbsentBox()->click();
        QVERIFY(form->Proximo());
        QVERIFY(form->Proximo());
        QCOMPARE(form->step(), 6);
        // The user adds a line of their own to the text.
        QTextCursor end(form->textBox()->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("Revisado."));
        QVERIFY(stages.Sair());
    }
    const QString stored = fx.scalar(QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toString();
    // The impaired hormonal block reads "prejudicada por" followed by the typed reason.
    QVERIFY2(stored.contains(QStringLiteral("Avaliação hormonal prejudicada por uso de progesterona")), qPrintable(stored));
    QVERIFY(stored.endsWith(QStringLiteral("Revisado.")));
    // A new frmEtapas on the same exam opens the stage afresh from the database.
    frmEtapas stages;
    QVERIFY(stages.Iniciar(Number));
    stages.show();
    frmBethesda *form = bethesdaOf(stages);
    QCOMPARE(form->step(), 6);
    // The visited list matches the first walk, with step 3 again left out after "Dentro dos
    // limites".
    QCOMPARE(form->visitedSteps(), (QList<int>{0, 1, 2, 4, 5}));
    QVERIFY(!form->nextButton()->isEnabled());
    QVERIFY(!form->Bethesda_Falta_Salvar());
    // The text as stored, the user's line kept.
    QCOMPARE(form->textBox()->plainTwin(), stored);
    // A text that has just been opened does not count as a change.
    QVERIFY(!form->textBox()->isChanged());
    QVERIFY(form->impairedBox()->isChecked());
    QCOMPARE(form->hormonalList()->currentText(), QStringLiteral("Outros"));
    QCOMPARE(form->hormonalText()->text(), QStringLiteral("uso de progesterona"));
    // From the text, Anterior goes to the last visited step.
    form->Anterior();
    QCOMPARE(form->step(), 5);
    // The exam's answers serve each of its Bethesda stages.
    stages.selectStage(ids.at(1));
    form = bethesdaOf(stages);
    QCOMPARE(form->step(), 0);
    QVERIFY(form->evaluationOption(0)->isChecked());
    QVERIFY(form->impairedBox()->isChecked());
    QVERIFY(messages.shown().isEmpty());

    // A stage without a text starts at step 0.
    QVERIFY(fx.setStage(ids.at(0), QStringLiteral("Descritivo_RTF"), RtfDocuments::emptyReport()));
    stages.selectStage(ids.at(0));
    QCOMPARE(bethesdaOf(stages)->step(), 0);
    QVERIFY(bethesdaOf(stages)->evaluationOption(0)->isChecked());

    // Another exam whose text was typed without the questionnaire: its new
    // row has no evaluation, and the window opens on the text.
    const QString other = QStringLiteral("24000002CP");
    // The second exam gets its own stage ids; its first stage gets a free text RTF before the
    // window opens on it.
    const QList<int> otherIds = fx.addExam(other);
    QVERIFY(fx.setStage(otherIds.at(0), QStringLiteral("Descritivo_RTF"), RichText::rtf(QTextDocument(QStringLiteral("Texto livre.")))));
    // Iniciar is called again on the same frmEtapas to switch to the other exam.
    QVERIFY(stages.Iniciar(other));
    form = bethesdaOf(stages);
    QCOMPARE(form->step(), 6);
    QCOMPARE(form->visitedSteps(), QList<int>{0});
    // toPlainText is checked here, since this text was typed and not produced by the
    // questionnaire.
    QCOMPARE(form->textBox()->toPlainText(), QStringLiteral("Texto livre."));
    QVERIFY(messages.shown().isEmpty());
}

// A failed update of the Bethesda row shows the error form and keeps the
// answers unsaved and the user on the step; leaving is refused meanwhile.
void tst_frmBethesda::failingUpdate()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addStageGroup({{QStringLiteral("Citologia oncótica"), 5}});
    const QList<int> ids = fx.addExam(Number);

    frmEtapas stages;
    QVERIFY(stages.Iniciar(Number));
    stages.show();
    // The shortest walk to step 5: option 0, hormonal boxes left empty, normal at step 2 (which
    // skips step 3), and glandular absent at step 4.
    frmBethesda *form = bethesdaOf(stages);
    form->evaluationOption(0)->click();
    QVERIFY(form->Proximo());
    QVERIFY(form->Proximo());
    form->normalBox()->click();
    QVERIFY(form->Proximo());
    form->glandularAbsentBox()->click();
    QVERIFY(form->Proximo());
    QCOMPARE(form->step(), 5);
    // Updates are blocked only now, once the row exists, so the store at the end of step 5 fails
    // as an update.
    QVERIFY2(refuseUpdates(fx, QStringLiteral("Bethesda")), qPrintable(fx.error()));

    messages.clear();
    // Proximo returns false and raises one message: the error prefix, a blank line, and then the
    // database's error text.
    QVERIFY(!form->Proximo());
    QCOMPARE(messages.shown().size(), 1);
    QVERIFY2(messages.lastText().startsWith(QStringLiteral("Ao salvar o Bethesda, ocorreu o seguinte erro:\n\n")), qPrintable(messages.lastText()));
    QVERIFY2(messages.lastText().contains(QStringLiteral("gravação recusada")), qPrintable(messages.lastText()));
    QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
    QCOMPARE(form->step(), 5);
    QVERIFY(form->Bethesda_Falta_Salvar());
    // The form stays on step 5 with next enabled, so the same step can be tried again.
    QVERIFY(form->nextButton()->isEnabled());
    // No text was written, and the evaluation column keeps the NULL from the first opening.
    QVERIFY(form->textBox()->toPlainText().trimmed().isEmpty());
    QVERIFY(bethesda(fx, QStringLiteral("Avaliação_Amostra")).isNull());

    // Leaving saves the window: refused, the window stays with the answers.
    messages.clear();
    // Sair tries the same store, and its failure keeps the stage window and writes no Descritivo.
    QVERIFY(!stages.Sair());
    QCOMPARE(messages.shown().size(), 1);
    QVERIFY(messages.lastText().startsWith(QStringLiteral("Ao salvar o Bethesda, ocorreu o seguinte erro:")));
    // The same object is still the stage window, so it was neither rebuilt nor closed.
    QCOMPARE(bethesdaOf(stages), form);
    QVERIFY(form->Bethesda_Falta_Salvar());
    QCOMPARE(form->step(), 5);
    QVERIFY(fx.scalar(QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toString().isEmpty());

    // Once the row takes updates again, the same step goes through.
    QVERIFY(allowUpdates(fx, QStringLiteral("Bethesda")));
    messages.clear();
    // The retry on the same form succeeds with the answers kept since the refusal.
    QVERIFY(form->Proximo());
    QVERIFY(messages.shown().isEmpty());
    QCOMPARE(form->step(), 6);
    QVERIFY(!form->Bethesda_Falta_Salvar());
    // Option 0 is stored as 0, and the normal diagnosis as Diagnóstico_Citológico0 = 0.
    QCOMPARE(bethesda(fx, QStringLiteral("Avaliação_Amostra")).toInt(), 0);
    QCOMPARE(bethesda(fx, QStringLiteral("Diagnóstico_Citológico0")).toInt(), 0);
    QVERIFY(stages.Sair());
    QVERIFY(fx.scalar(QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)})
                .toString()
                .contains(QStringLiteral("Dentro dos limites da normalidade.")));
}

// A ready stage opens on its text, every answer and the text locked.
void tst_frmBethesda::readyStageIsLocked()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addStageGroup({{QStringLiteral("Citologia oncótica"), 5}});
    const QList<int> ids = fx.addExam(Number);
    frmEtapas stages;
    QVERIFY(stages.Iniciar(Number));
    stages.show();
    frmBethesda *form = bethesdaOf(stages);
    // An unsatisfactory sample is the shortest walk to the text.
    form->evaluationOption(2)->click();
    choose(form->unsatisfactoryList(), QStringLiteral("dessecamento"));
    QVERIFY(form->Proximo());
    // The form pointer is fetched again after marking; the text and title boxes are then
    // read-only.
    stages.setStageReady(ids.at(0), true);
    QVERIFY(stages.isListedReady(ids.at(0)));
    form = bethesdaOf(stages);
    QVERIFY(form->textBox()->isReadOnly());
    QVERIFY(form->titleBox()->isReadOnly());
    // Anterior still moves between steps on a ready stage, but the answer controls and the toolbar
    // are disabled.
    form->Anterior();
    QCOMPARE(form->step(), 0);
    QVERIFY(!form->evaluationOption(0)->isEnabled());
    QVERIFY(!form->unsatisfactoryList()->isEnabled());
    QVERIFY(!form->toolbar()->isEnabled());
    QVERIFY(messages.shown().isEmpty());

    // Reopened: on the text, still locked; unmarked: editable again.
    stages.selectStage(ids.at(0));
    // Iniciar reloads the exam; the ready stage opens on step 6, still read-only.
    QVERIFY(stages.Iniciar(Number));
    form = bethesdaOf(stages);
    QCOMPARE(form->step(), 6);
    QVERIFY(form->textBox()->isReadOnly());
    // Unmarking makes the text editable again and re-enables the answers.
    stages.setStageReady(ids.at(0), false);
    form = bethesdaOf(stages);
    QVERIFY(!form->textBox()->isReadOnly());
    form->Anterior();
    QVERIFY(form->evaluationOption(0)->isEnabled());
    QVERIFY(messages.shown().isEmpty());
}

// QTEST_MAIN supplies a main with a QApplication, which the widgets and the focus checks need.
QTEST_MAIN(tst_frmBethesda)
#include "tst_frmbethesda.moc"
