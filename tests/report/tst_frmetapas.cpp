/*
 * Tests drive the stage window frmEtapas through its public widgets and accessors, and most of
 * them run once for each database engine row. Each test builds a fixture database with
 * VL_REPORT_FIXTURE, adds a stage group and an exam, and starts a frmEtapas with Iniciar. It then
 * acts through selectStage, setStageReady, key clicks or checkbox clicks, and reads the stored
 * rows back with fx.scalar. ScriptedMessageService collects every message shown, so each test can
 * assert exactly which texts appeared, or that none did. A local NoteWindow kind is registered in
 * the global StageKinds registry to show how a new kind plugs in, and a scope guard puts the
 * registry back afterwards.
 */
#include "app/exam/CurrentExam.h"
#include "app/MessageService.h"
#include "report/stages/frmEtapas.h"
#include "report/stages/StageKinds.h"
#include "report/stages/StageWindow.h"
#include "report/text/frmTexto.h"
#include "report/text/RichTextBox.h"
#include "ReportFixture.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QtTest>

// The stage window through its widgets, on both engines: the list with its
// access levels, the ready mark under the order rule, the lock it puts on
// every stage window, the print and highlight marks, the page strip, the keys,
// the stage kinds it finds in the registry and the exam it observes.
class tst_frmEtapas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The area check runs on sqlite alone and has no data slot.
    void areaSix();
    // Each inline data slot adds the engine column and the engine rows from TestDatabases, so the
    // matching test needs only QFETCH(QString, engine).
    void listAndAccess_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void listAndAccess();
    void noStageToShow_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void noStageToShow();
    // Declared apart because its rows carry the ready-mark columns beside the engine, built per
    // engine in a loop.
    void readyMark_data();
    void readyMark();
    void readyLocksTheOpenWindow_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void readyLocksTheOpenWindow();
    void permitRules_data();
    void permitRules();
    void emptyTitleIsOneBlank_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void emptyTitleIsOneBlank();
    void printAndHighlight_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void printAndHighlight();
    // The page strip rows vary the page count, not the engine; the test itself fixes sqlite.
    void pageStrip_data();
    void pageStrip();
    void keysAndLeaving_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void keysAndLeaving();
    void caretsByPosition_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void caretsByPosition();
    void failedSaveKeepsTheWindow_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void failedSaveKeepsTheWindow();
    void aKindPlugsIn_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void aKindPlugsIn();
    void examValues_data();
    void examValues();
    void followsTheSignature_data();
    void followsTheSignature();
};

namespace {

// qobject_cast yields null both when no stage window is open and when the open one is another
// class, such as a NoteWindow, so callers check it with QVERIFY before using it.
frmTexto *textWindow(const frmEtapas &stages)
{
    return qobject_cast<frmTexto *>(stages.stageWindow());
}

// A stage kind of the test's own, as a new kind would bring it: one box for the
// stage's text, saved and locked by the base class.
class NoteWindow : public StageWindow
{
public:
    // The box is a child of this widget, so it is deleted with the window, and the layout installs
    // itself on this widget because the widget is given as its parent.
    NoteWindow(StageContext *context, QWidget *parent)
        : StageWindow(context, parent)
        , box(new RichTextBox(this))
    {
        (new QVBoxLayout(this))->addWidget(box);
    }
    // Start-up goes through Exame_Etapa_Controles, so the first load and every later relock take
    // the same path, and relocks counts the first load too.
    bool Iniciar() override
    {
        Exame_Etapa_Controles();
        return true;
    }
    // This kind has only one text box, so the title slot of saveStageTexts is given nullptr; the
    // returned bool is what frmEtapas receives from the save.
    bool Exame_Etapa_Salvar() override { return saveStageTexts(nullptr, box); }
    void Exame_Etapa_Controles() override
    {
        // The base class loads the stored text and applies the read-only rules; relocks lets
        // aKindPlugsIn see that marking ready calls this again on the same instance.
        loadAndLockStageTexts(nullptr, box);
        ++relocks;
    }

    // Public so the test can type into it and read its read-only state directly.
    RichTextBox *box;
    // Counts Exame_Etapa_Controles calls on this instance; the test compares it only before and
    // after an action, never against a fixed number.
    int relocks = 0;
};

// NoteWindow declares no Q_OBJECT, so it is told apart from other StageWindow classes with
// dynamic_cast; the result is null when nothing or another class is open.
NoteWindow *noteWindow(const frmEtapas &stages)
{
    return dynamic_cast<NoteWindow *>(stages.stageWindow());
}

// Factory in the shape StageKinds::registerKind takes; frmEtapas passes itself as the context,
// which aKindPlugsIn checks.
StageWindow *makeNote(StageContext *context, QWidget *parent)
{
    return new NoteWindow(context, parent);
}

// Four stages in order; the third carries kind 6, which has no window, and the others keep the
// StageDef default kind, which the tests expect to open a frmTexto.
QList<ReportFixture::StageDef> fourStages()
{
    return {{QStringLiteral("Macroscopia")}, {QStringLiteral("Microscopia")}, {QStringLiteral("Códigos"), 6},
            {QStringLiteral("Conclusão")}};
}

} // namespace

// The first refusal shows one message titled Atenção!, and allowArea then flips the answer both
// ways, so areaAllowed follows the current permission on each call.
void tst_frmEtapas::areaSix()
{
    VL_REPORT_FIXTURE(fx, QStringLiteral("sqlite"));
    ScriptedMessageService messages;
    QVERIFY(!frmEtapas::areaAllowed());
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Usuário não tem permissão para acessar a área de etapas.")});
    QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
    QVERIFY(fx.allowArea(6));
    QVERIFY(frmEtapas::areaAllowed());
    QVERIFY(fx.allowArea(6, false));
    QVERIFY(!frmEtapas::areaAllowed());
}

// Stage 1 gets access 0 and is hidden, stage 3 gets level 1 and is shown read-only, and stage 0 is
// ready; asking for hidden stage 1 falls back to the first listed one, so the list holds positions
// 0, 2 and 3 and stage 0 opens.
void tst_frmEtapas::listAndAccess()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    const QList<int> configs = fx.addStageGroup(fourStages());
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));
    QVERIFY(fx.setStageAccess(configs.at(1), 0));
    QVERIFY(fx.setStageAccess(configs.at(3), 1));
    QVERIFY(fx.setStage(ids.at(0), QStringLiteral("Pronto"), 1));

    frmEtapas stages;
    // The spy exists before Iniciar so the single stageOpened for the fallback stage is counted.
    QSignalSpy opened(&stages, &frmEtapas::stageOpened);
    // A hidden stage asked for opens the first listed one.
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP"), ids.at(1)));
    stages.show();
    QCOMPARE(stages.listedStageIds(), (QList<int>{ids.at(0), ids.at(2), ids.at(3)}));
    QVERIFY(stages.isListedReady(ids.at(0)));
    QVERIFY(!stages.isListedReady(ids.at(3)));
    // The list selection and the stage record behind the window must agree on the same id.
    QCOMPARE(stages.selectedStageId(), ids.at(0));
    QCOMPARE(stages.cmdExame_Etapa().id(), ids.at(0));
    QCOMPARE(opened.size(), 1);
    // The header values come from the exam row read at Iniciar.
    QCOMPARE(stages.Número_Exame(), QStringLiteral("24000001AP"));
    QCOMPARE(stages.ID_Exame_Tipo(), fx.examType);
    QCOMPARE(stages.Data_Exame(), QDate(2024, 3, 15));
    // The ready stage opens read-only.
    QVERIFY(textWindow(stages));
    QVERIFY(textWindow(stages)->reportBox()->isReadOnly());

    // Kind 6 has no window: nothing opens.
    stages.selectStage(ids.at(2));
    // The selection and the stage record still move to the kind 6 stage even though no window is
    // made for it.
    QCOMPARE(stages.cmdExame_Etapa().id(), ids.at(2));
    QVERIFY(!stages.stageWindow());

    // Level 1: shown, never editable.
    stages.selectStage(ids.at(3));
    QVERIFY(textWindow(stages));
    QVERIFY(textWindow(stages)->reportBox()->isReadOnly());
    QVERIFY(textWindow(stages)->titleBox()->isReadOnly());
    // Level 1 also makes the permission query answer false, not only the boxes.
    QVERIFY(!stages.Exame_Etapa_Permitir_Alterar());

    // The initial stage is honoured when it is listed.
    frmEtapas again;
    QVERIFY(again.Iniciar(QStringLiteral("24000001AP"), ids.at(3)));
    QCOMPARE(again.selectedStageId(), ids.at(3));
    // None of the steps above, the hidden-stage fallback included, may show a message.
    QVERIFY(messages.shown().isEmpty());
}

// One frmEtapas is reused for three failing starts, each of which must return false and leave
// nothing listed or open.
void tst_frmEtapas::noStageToShow()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Macroscopia")}});
    frmEtapas stages;
    // Unknown exam, an exam without stages, and one whose stages are all hidden.
    QVERIFY(!stages.Iniciar(QStringLiteral("24999999AP")));
    // Inserted straight into Exame, with none of the stage rows addExam creates, so the exam has
    // no stages to list.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Exame (Número_Exame, Tipo_Exame) VALUES ('24000009AP', 99)")));
    QVERIFY(!stages.Iniciar(QStringLiteral("24000009AP")));
    QVERIFY(stages.listedStageIds().isEmpty());
    fx.addExam(QStringLiteral("24000001AP"));
    // Here the exam exists and has a stage, but the group's only stage is hidden, so the list is
    // still empty.
    QVERIFY(fx.setStageAccess(configs.at(0), 0));
    QVERIFY(!stages.Iniciar(QStringLiteral("24000001AP")));
    QVERIFY(!stages.stageWindow());
}

// readyBefore lists the positions already ready among the three stages, position is the stage
// toggled, mark is the state asked for, and message is the one refusal text expected, or empty
// when the change must go through.
void tst_frmEtapas::readyMark_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("obeyOrder");
    QTest::addColumn<bool>("examSigned");
    QTest::addColumn<QList<int>>("readyBefore");   // positions ready before
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<QString>("message");
    const QString previous = QStringLiteral(
        "Este exame está configurado para obedecer a ordem das etapas, portanto para marcar está etapa como pronta a anterior "
        "já deve estar concluída.");
    const QString later = QStringLiteral(
        "Este exame está configurado para obedecer a ordem das etapas, portanto não poderá ser marcada como não pronta se as "
        "etapas posteriores estiverem marcadas como prontas.");
    const QString signedText = QStringLiteral("Exame está assinado, portanto nenhuma alteração é permitida.");
    for (const QString &engine : TestDatabases::engines()) {
        const QByteArray name = engine.toUtf8();
        const char *e = name.constData();
        // Without the order rule, position 2 can be marked while nothing before it is ready.
        QTest::addRow("%s: free order, mark the last", e) << engine << false << false << QList<int>{} << 2 << true << QString();
        QTest::addRow("%s: order, mark the first", e) << engine << true << false << QList<int>{} << 0 << true << QString();
        // Position 1 with position 0 still open breaks the order rule and is refused with the
        // previous text.
        QTest::addRow("%s: order, mark with previous open", e) << engine << true << false << QList<int>{} << 1 << true << previous;
        QTest::addRow("%s: order, mark with previous ready", e) << engine << true << false << QList<int>{0} << 1 << true << QString();
        // Unmarking position 0 while position 1 is ready would leave a ready stage after an open
        // one, so the later text is shown.
        QTest::addRow("%s: order, unmark with next ready", e) << engine << true << false << QList<int>{0, 1} << 0 << false << later;
        // Nothing follows position 2, so unmarking it passes even under the order rule.
        QTest::addRow("%s: order, unmark the last", e) << engine << true << false << QList<int>{0, 1, 2} << 2 << false << QString();
        // The order rule is off in both signed rows, so the signature alone causes the refusal, in
        // either direction.
        QTest::addRow("%s: signed exam", e) << engine << false << true << QList<int>{} << 0 << true << signedText;
        QTest::addRow("%s: signed exam, unmark", e) << engine << false << true << QList<int>{0} << 0 << false << signedText;
    }
}

void tst_frmEtapas::readyMark()
{
    QFETCH(QString, engine);
    QFETCH(bool, obeyOrder);
    QFETCH(bool, examSigned);
    QFETCH(QList<int>, readyBefore);
    QFETCH(int, position);
    QFETCH(bool, mark);
    QFETCH(QString, message);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addStageGroup({{QStringLiteral("Macroscopia")}, {QStringLiteral("Microscopia")}, {QStringLiteral("Conclusão")}},
                     obeyOrder);
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"), examSigned);
    // Ready states are written to the table before the window opens, so the window reads them at
    // Iniciar.
    for (int p : readyBefore)
        QVERIFY(fx.setStage(ids.at(p), QStringLiteral("Pronto"), 1));

    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    stages.show();
    // The spy starts after Iniciar and show, so only the toggle's readyChanged can be counted.
    QSignalSpy changed(&stages, &frmEtapas::readyChanged);
    const int stage = ids.at(position);
    stages.setStageReady(stage, mark);

    // An empty expected message means the change is accepted.
    const bool refused = !message.isEmpty();
    QCOMPARE(messages.texts(), refused ? QStringList{message} : QStringList{});
    // The toggled stage became the selected one either way.
    QCOMPARE(stages.selectedStageId(), stage);
    const bool stored = fx.scalar(QStringLiteral("SELECT Pronto FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {stage}).toInt() != 0;
    const bool before = readyBefore.contains(position);
    // For "order, mark with previous open" the change is refused and position 1 is not in
    // readyBefore, so Pronto stays 0; for "order, unmark the last" it is accepted and stored
    // equals mark, false.
    QCOMPARE(stored, refused ? before : mark);
    QCOMPARE(stages.isListedReady(stage), stored);
    QCOMPARE(changed.size(), refused ? 0 : 1);
    const QVariant user = fx.scalar(QStringLiteral("SELECT ID_Usuário_Pronto FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {stage});
    const QVariant date = fx.scalar(QStringLiteral("SELECT Data_Pronto FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {stage});
    // A refusal must stamp neither user nor date, even in "signed exam, unmark", where Pronto was
    // already 1 through setStage.
    if (refused) {
        QVERIFY(user.isNull());
        QVERIFY(date.isNull());
    } else {
        QCOMPARE(user.toInt(), fx.userId);
        // Any stamp within a minute of now is accepted, which absorbs slow engines.
        QVERIFY(qAbs(date.toDateTime().secsTo(QDateTime::currentDateTime())) < 60);
    }
}

// Text typed but never saved must reach Descritivo when the stage is marked ready, so the save
// happens before the lock.
void tst_frmEtapas::readyLocksTheOpenWindow()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addStageGroup({{QStringLiteral("Macroscopia")}});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    stages.show();
    frmTexto *text = textWindow(stages);
    QVERIFY(text);
    QVERIFY(!text->reportBox()->isReadOnly());
    QTextCursor cursor(text->reportBox()->document());
    cursor.insertText(QStringLiteral("Fragmento de tecido pardo."));

    // Marking ready saves what was typed and locks the window.
    stages.setStageReady(ids.at(0), true);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toString(),
             QStringLiteral("Fragmento de tecido pardo."));
    // The window is fetched again, since the test requires only that a frmTexto is open after the
    // mark, not the same one.
    text = textWindow(stages);
    QVERIFY(text);
    QVERIFY(text->reportBox()->isReadOnly());
    QVERIFY(text->titleBox()->isReadOnly());
    QCOMPARE(text->reportBox()->toPlainText(), QStringLiteral("Fragmento de tecido pardo."));

    // Unmarking must unlock again without any message.
    stages.setStageReady(ids.at(0), false);
    QVERIFY(!textWindow(stages)->reportBox()->isReadOnly());
    QVERIFY(messages.shown().isEmpty());
}

// Rows are named by the rule number they exercise, and a lower number decides first: row 1 is
// editable although ready, signed, ordered and with the previous stage open, and row 2 lets level
// 3 edit a ready stage on a signed exam.
void tst_frmEtapas::permitRules_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("afterSigned");
    QTest::addColumn<int>("access");          // -1: no row for the stage
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("examSigned");
    QTest::addColumn<bool>("obeyOrder");
    QTest::addColumn<bool>("previousReady");
    QTest::addColumn<bool>("editable");
    for (const QString &engine : TestDatabases::engines()) {
        const QByteArray name = engine.toUtf8();
        const char *e = name.constData();
        // afterSigned is the AlterarLaudoAposAssinado value; only this row gives 2, every other
        // row gives 0.
        QTest::addRow("%s: 1 after-signed permission", e) << engine << 2 << 1 << true << true << true << false << true;
        QTest::addRow("%s: 2 level 3 on a signed exam", e) << engine << 0 << 3 << true << true << false << false << true;
        // The three rule 3 rows lock for a ready stage, a signed exam and access level 1, in that
        // order.
        QTest::addRow("%s: 3 ready", e) << engine << 0 << -1 << true << false << false << false << false;
        QTest::addRow("%s: 3 signed", e) << engine << 0 << -1 << false << true << false << false << false;
        QTest::addRow("%s: 3 level 1", e) << engine << 0 << 1 << false << false << false << false << false;
        // No access row and no order rule, so the stage is editable.
        QTest::addRow("%s: 4 no order rule", e) << engine << 0 << -1 << false << false << false << false << true;
        // Level 2 under the order rule depends only on whether the first stage is ready.
        QTest::addRow("%s: 5 previous open", e) << engine << 0 << 2 << false << false << true << false << false;
        QTest::addRow("%s: 5 previous ready", e) << engine << 0 << 2 << false << false << true << true << true;
    }
}

void tst_frmEtapas::permitRules()
{
    QFETCH(QString, engine);
    QFETCH(int, afterSigned);
    QFETCH(int, access);
    QFETCH(bool, ready);
    QFETCH(bool, examSigned);
    QFETCH(bool, obeyOrder);
    QFETCH(bool, previousReady);
    QFETCH(bool, editable);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Macroscopia")}, {QStringLiteral("Conclusão")}}, obeyOrder);
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"), examSigned);
    QVERIFY(fx.setPermission(QStringLiteral("AlterarLaudoAposAssinado"), afterSigned));
    if (access >= 0)
        QVERIFY(fx.setStageAccess(configs.at(1), access));
    // Both Pronto values are written, zeros included, so every row states the state of both
    // stages.
    QVERIFY(fx.setStage(ids.at(1), QStringLiteral("Pronto"), ready ? 1 : 0));
    QVERIFY(fx.setStage(ids.at(0), QStringLiteral("Pronto"), previousReady ? 1 : 0));

    frmEtapas stages;
    // The window opens straight on the second stage, whose rules are under test.
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP"), ids.at(1)));
    QCOMPARE(stages.Exame_Etapa_Permitir_Alterar(), editable);
    QVERIFY(textWindow(stages));
    // The report box's read-only state must agree with the permission query.
    QCOMPARE(textWindow(stages)->reportBox()->isReadOnly(), !editable);
}

// Clearing the title entirely and leaving the stage stores one blank in Título, while Título_RTF
// still gets an RTF document and the editor id is stamped.
void tst_frmEtapas::emptyTitleIsOneBlank()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addStageGroup({{QStringLiteral("Macroscopia")}, {QStringLiteral("Conclusão")}});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    // At start the title box shows the stage's configured title.
    RichTextBox *title = textWindow(stages)->titleBox();
    QCOMPARE(title->toPlainText(), QStringLiteral("Macroscopia"));
    QTextCursor all(title->document());
    all.select(QTextCursor::Document);
    all.removeSelectedText();
    // Moving to another stage closes (and saves) the window.
    stages.selectStage(ids.at(1));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Título FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toString(),
             QStringLiteral(" "));
    const QString rtf = fx.scalar(QStringLiteral("SELECT Título_RTF FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toString();
    // Only the RTF header is checked; the rest of the RTF text depends on the editor widget.
    QVERIFY(rtf.startsWith(QStringLiteral("{\\rtf1")));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Usuário_Alteração FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toInt(),
             fx.userId);
    // The untouched second stage was not written.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Título FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(1)}).toString(),
             QStringLiteral("Conclusão"));
    QVERIFY(messages.shown().isEmpty());
}

// The highlight box depends on the print box: unchecking print stores Imprimir 0 and disables and
// clears highlight, and checking print again brings back the highlight stored before.
void tst_frmEtapas::printAndHighlight()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addStageGroup({{QStringLiteral("Macroscopia")}});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    stages.show();
    QVERIFY(stages.printBox()->isChecked());
    QVERIFY(stages.highlightBox()->isEnabled());
    QVERIFY(!stages.highlightBox()->isChecked());

    stages.highlightBox()->click();
    // The highlight mark is kept in Exame_Etapa_Imprimir, apart from the stage row.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT BOX FROM Exame_Etapa_Imprimir WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toInt(), 1);
    stages.printBox()->click();
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Imprimir FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toInt(), 0);
    QVERIFY(!stages.highlightBox()->isEnabled());
    QVERIFY(!stages.highlightBox()->isChecked());
    stages.printBox()->click();
    QVERIFY(stages.highlightBox()->isEnabled());
    QVERIFY(stages.highlightBox()->isChecked());
    QVERIFY(messages.shown().isEmpty());

    // Without the permissions the boxes are hidden; on a signed exam they are disabled.
    QVERIFY(fx.setPermission(QStringLiteral("AlterarImpressaodaEtapa"), 0));
    QVERIFY(fx.setPermission(QStringLiteral("AlterarDestaqueDeLinhasaoRedordaEtapa"), 0));
    frmEtapas restricted;
    QVERIFY(restricted.Iniciar(QStringLiteral("24000001AP")));
    restricted.show();
    QVERIFY(!restricted.printBox()->isVisible());
    QVERIFY(!restricted.highlightBox()->isVisible());
    // The update has no WHERE clause, so it signs every exam; the fixture holds only one here.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Exame SET Assinatura = 1")));
    // Print permission is given back so that the disabled print box can be due only to the
    // signature.
    QVERIFY(fx.setPermission(QStringLiteral("AlterarImpressaodaEtapa"), 2));
    frmEtapas signedExam;
    QVERIFY(signedExam.Iniciar(QStringLiteral("24000001AP")));
    QVERIFY(!signedExam.printBox()->isEnabled());
    QVERIFY(!signedExam.highlightBox()->isEnabled());
}

// no pages still shows page 1, and nine pages show only 1 to 7, so the strip holds at most seven
// labels.
void tst_frmEtapas::pageStrip_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("no pages") << 0 << QStringList{QStringLiteral("1")};
    QTest::newRow("three") << 3 << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    QTest::newRow("nine") << 9 << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                              QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")};
}

void tst_frmEtapas::pageStrip()
{
    QFETCH(int, pages);
    QFETCH(QStringList, labels);
    VL_REPORT_FIXTURE(fx, QStringLiteral("sqlite"));
    ScriptedMessageService messages;
    fx.addStageGroup({{QStringLiteral("Macroscopia")}});
    fx.addExam(QStringLiteral("24000001AP"));
    // Pages are numbered from 1 up to the row's count.
    for (int p = 1; p <= pages; ++p)
        QVERIFY(fx.exec(QStringLiteral("INSERT INTO Exame_Página (Número_Exame, Num_Página, Num_Layout) VALUES ('24000001AP', ?, 11)"),
                        {p}));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    QCOMPARE(stages.pageLabels(), labels);
    // One dash between each pair of labels: seven labels give six dashes, one label gives none.
    QCOMPARE(stages.dashCount(), int(labels.size()) - 1);

    // Picking a page saves the stage window and asks for the preview.
    QSignalSpy preview(&stages, &frmEtapas::pagePreviewRequested);
    // Typed but not saved, so the preview must save it first.
    QTextCursor(textWindow(stages)->reportBox()->document()).insertText(QStringLiteral("Texto"));
    stages.previewPage(1);
    QCOMPARE(preview.size(), 1);
    // The signal's second argument carries the page number asked for.
    QCOMPARE(preview.first().at(1).toInt(), 1);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Descritivo FROM Exame_Etapa")).toString(), QStringLiteral("Texto"));
    // Without the preview permission the second request shows the refusal and emits nothing, so
    // the count stays at 1.
    QVERIFY(fx.setPermission(QStringLiteral("previsualizarimpressao"), 0));
    stages.previewPage(1);
    QCOMPARE(preview.size(), 1);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("O usuário não tem permissão para pré-visualizar a impressão.")});
}

void tst_frmEtapas::keysAndLeaving()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addStageGroup({{QStringLiteral("Macroscopia")}, {QStringLiteral("Microscopia")}});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    stages.show();
    // Waiting for exposure lets the key clicks reach widgets that are actually on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&stages));

    // Keys released in the stage window's own boxes reach the stage window.
    QTest::keyClick(textWindow(stages)->reportBox(), Qt::Key_F11);
    QCOMPARE(stages.selectedStageId(), ids.at(1));
    QCOMPARE(stages.cmdExame_Etapa().id(), ids.at(1));
    // F11 on the last stage keeps the selection where it is.
    QTest::keyClick(textWindow(stages)->reportBox(), Qt::Key_F11);
    QCOMPARE(stages.selectedStageId(), ids.at(1));
    // F10 pressed on the stage window itself goes back to the first stage.
    QTest::keyClick(&stages, Qt::Key_F10);
    QCOMPARE(stages.selectedStageId(), ids.at(0));
    // F6 goes to the text window.
    const int tab = textWindow(stages)->tab();
    QTest::keyClick(textWindow(stages)->reportBox(), Qt::Key_F6);
    QVERIFY(textWindow(stages)->tab() != tab);

    // F3 must save the typed text, hide the window, close the stage window and emit left exactly
    // once.
    QSignalSpy left(&stages, &frmEtapas::left);
    QTextCursor(textWindow(stages)->reportBox()->document()).insertText(QStringLiteral("Último texto"));
    QTest::keyClick(textWindow(stages)->reportBox(), Qt::Key_F3);
    QCOMPARE(left.size(), 1);
    QVERIFY(!stages.isVisible());
    QVERIFY(!stages.stageWindow());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toString(),
             QStringLiteral("Último texto"));
    QVERIFY(messages.shown().isEmpty());
}

void tst_frmEtapas::caretsByPosition()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    // Three stages, the first of them hidden below.
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Interno")}, {QStringLiteral("Macroscopia")},
                                                 {QStringLiteral("Conclusão")}});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));
    // A hidden first stage: positions, not list rows, key the carets.
    QVERIFY(fx.setStageAccess(configs.at(0), 0));
    frmEtapas stages;
    // Starting on position 2 with the caret at 8, moving to position 1 opens at 0 and moving back
    // restores 8; with position 0 hidden, list rows 0 and 1 hold positions 1 and 2, so carets
    // keyed by row would be mixed up.
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP"), ids.at(2)));
    RichTextBox *report = textWindow(stages)->reportBox();
    QTextCursor cursor(report->document());
    cursor.insertText(QStringLiteral("Gastrite crônica leve."));
    // Offset 8 lies inside the 22 characters just inserted.
    cursor.setPosition(8);
    report->setTextCursor(cursor);
    stages.selectStage(ids.at(1));
    QCOMPARE(textWindow(stages)->reportBox()->textCursor().position(), 0);
    stages.selectStage(ids.at(2));
    QCOMPARE(textWindow(stages)->reportBox()->textCursor().position(), 8);
    QVERIFY(messages.shown().isEmpty());
}

// Deleting the stage row underneath makes the save fail, so the window must report it once and
// stay, refusing both Sair and a new Iniciar, so the typed text survives.
void tst_frmEtapas::failedSaveKeepsTheWindow()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addStageGroup({{QStringLiteral("Macroscopia")}, {QStringLiteral("Conclusão")}});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    QTextCursor(textWindow(stages)->reportBox()->document()).insertText(QStringLiteral("Texto que não pode se perder."));
    // Another workstation removed the stage meanwhile.
    QVERIFY(fx.exec(QStringLiteral("DELETE FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}));

    stages.selectStage(ids.at(1));
    QCOMPARE(messages.texts().size(), 1);
    // Only the fixed prefix is checked; the rest of the text is the error reported by the engine.
    QVERIFY(messages.lastText().startsWith(QStringLiteral("Ao salvar o texto da etapa, ocorreu o seguinte erro:\n\n")));
    QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
    // The window stays on its stage with the text, and the stage window stays open.
    QCOMPARE(stages.selectedStageId(), ids.at(0));
    QCOMPARE(stages.cmdExame_Etapa().id(), ids.at(0));
    QVERIFY(textWindow(stages));
    QCOMPARE(textWindow(stages)->reportBox()->toPlainText(), QStringLiteral("Texto que não pode se perder."));
    QVERIFY(!stages.Sair());
    QVERIFY(!stages.Iniciar(QStringLiteral("24000001AP")));
    QVERIFY(textWindow(stages));
}

void tst_frmEtapas::aKindPlugsIn()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    // The test kind's id, used for the second stage of the group below.
    constexpr int NoteKind = 9;
    // Its destructor runs at scope exit, even when a QVERIFY returns early, and clears kind 9,
    // clears kind 1 and registers the built-ins again, so the global registry does not carry into
    // later tests.
    struct Restore
    {
        ~Restore()
        {
            StageKinds::registerKind(NoteKind, {});
            StageKinds::registerKind(1, {});
            StageKinds::registerBuiltIn();
        }
    } restore;
    // Registered before Iniciar, since the window looks the kind up when the stage opens.
    StageKinds::registerKind(NoteKind, makeNote);
    fx.addStageGroup({{QStringLiteral("Macroscopia")}, {QStringLiteral("Nota"), NoteKind}});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));

    frmEtapas stages;
    QSignalSpy opened(&stages, &frmEtapas::stageOpened);
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP"), ids.at(1)));
    stages.show();
    NoteWindow *note = noteWindow(stages);
    QVERIFY(note);
    // The context handed to the factory is the frmEtapas itself.
    QCOMPARE(note->context(), static_cast<StageContext *>(&stages));
    QCOMPARE(opened.size(), 1);
    // The second argument of stageOpened is the kind of the stage opened.
    QCOMPARE(opened.first().at(1).toInt(), NoteKind);
    QVERIFY(!note->box->isReadOnly());

    // Leaving the stage saves the new kind's window like any other.
    QTextCursor(note->box->document()).insertText(QStringLiteral("Material enviado sem formol."));
    // Leaving the stage calls the NoteWindow's save, which writes its box into Descritivo.
    stages.selectStage(ids.at(0));
    QVERIFY(textWindow(stages));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(1)}).toString(),
             QStringLiteral("Material enviado sem formol."));
    stages.selectStage(ids.at(1));
    note = noteWindow(stages);
    QVERIFY(note);
    QCOMPARE(note->box->toPlainText(), QStringLiteral("Material enviado sem formol."));

    // The ready mark locks it.
    const int relocks = note->relocks;
    // Marking ready keeps the same NoteWindow instance and runs Exame_Etapa_Controles again, which
    // now locks the box.
    stages.setStageReady(ids.at(1), true);
    QCOMPARE(noteWindow(stages), note);
    QVERIFY(note->relocks > relocks);
    QVERIFY(note->box->isReadOnly());
    QVERIFY(messages.shown().isEmpty());

    // A kind taken away opens nothing; its stage is still selected.
    StageKinds::registerKind(NoteKind, {});
    QVERIFY(!StageKinds::has(NoteKind));
    // Moving away and back forces the stage to be opened again under the new registry.
    stages.selectStage(ids.at(0));
    stages.selectStage(ids.at(1));
    QCOMPARE(stages.cmdExame_Etapa().id(), ids.at(1));
    QVERIFY(!stages.stageWindow());

    // A built-in kind given another window keeps it when the next stage window starts.
    StageKinds::registerKind(1, makeNote);
    frmEtapas replaced;
    QVERIFY(replaced.Iniciar(QStringLiteral("24000001AP"), ids.at(0)));
    QVERIFY(noteWindow(replaced));
    // Kind 1 is cleared before the built-ins are registered again, the same order Restore uses.
    StageKinds::registerKind(1, {});
    StageKinds::registerBuiltIn();
    frmEtapas restored;
    QVERIFY(restored.Iniciar(QStringLiteral("24000001AP"), ids.at(0)));
    QVERIFY(textWindow(restored));
}

void tst_frmEtapas::examValues_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("held");   // the exam the workspace's object holds; empty: none is set
    for (const QString &engine : TestDatabases::engines()) {
        const QByteArray name = engine.toUtf8();
        const char *e = name.constData();
        QTest::addRow("%s: no exam set", e) << engine << QString();
        QTest::addRow("%s: the first one set", e) << engine << QStringLiteral("24000001AP");
        QTest::addRow("%s: the second one set", e) << engine << QStringLiteral("24000002AP");
    }
}

void tst_frmEtapas::examValues()
{
    QFETCH(QString, engine);
    QFETCH(QString, held);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addStageGroup({{QStringLiteral("Macroscopia")}});
    // The first exam has a date and a health plan; the second has neither and is signed.
    const QList<int> first = fx.addExam(QStringLiteral("24000001AP"), false, QDate(2024, 3, 15), QStringLiteral("Unimed"));
    const QList<int> second = fx.addExam(QStringLiteral("24000002AP"), true, QVariant(), {});
    // The health plan's id is looked up, since it depends on the engine's numbering.
    const int unimed = fx.scalar(QStringLiteral("SELECT ID_Convênio FROM Convênio WHERE Convênio = ?"), {QStringLiteral("Unimed")}).toInt();
    QVERIFY(unimed > 0);

    CurrentExam workspace(fx.db());
    frmEtapas stages;
    // With held empty, setExam is never called and frmEtapas reads the exam on its own.
    if (!held.isEmpty()) {
        QVERIFY(workspace.open(held));
        stages.setExam(&workspace);
    }

    // The workspace's exam is used only when it is the one asked for.
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    // exam() points at the workspace only when the workspace holds the number asked for.
    QCOMPARE(stages.exam() == &workspace, held == QLatin1String("24000001AP"));
    QCOMPARE(stages.listedStageIds(), first);
    QCOMPARE(stages.Número_Exame(), QStringLiteral("24000001AP"));
    QCOMPARE(stages.ID_Exame_Tipo(), fx.examType);
    QCOMPARE(stages.ID_Paciente(), 7);
    QCOMPARE(stages.Data_Exame(), QDate(2024, 3, 15));
    QCOMPARE(stages.ID_Convênio(), unimed);
    QCOMPARE(stages.ID_Convenio_Plano(), 3);
    QVERIFY(!stages.Exame_Assinado());
    // The unsigned exam leaves the print box enabled.
    QVERIFY(stages.printBox()->isEnabled());

    // No date reads as today; no health plan as 0.
    QVERIFY(stages.Iniciar(QStringLiteral("24000002AP")));
    QCOMPARE(stages.exam() == &workspace, held == QLatin1String("24000002AP"));
    QCOMPARE(stages.listedStageIds(), second);
    QCOMPARE(stages.Número_Exame(), QStringLiteral("24000002AP"));
    QCOMPARE(stages.Data_Exame(), QDate::currentDate());
    QCOMPARE(stages.ID_Convênio(), 0);
    QVERIFY(stages.Exame_Assinado());
    // The signed exam disables the print box.
    QVERIFY(!stages.printBox()->isEnabled());

    // An exam that is not there leaves the one shown in place.
    QVERIFY(!stages.Iniciar(QStringLiteral("24999999AP")));
    QCOMPARE(stages.Número_Exame(), QStringLiteral("24000002AP"));
    // A failed Iniciar leaves the workspace holding the same exam as before.
    QCOMPARE(workspace.number(), held);
    QVERIFY(messages.shown().isEmpty());
}

void tst_frmEtapas::followsTheSignature_data()
{
    QTest::addColumn<QString>("engine");
    // 0 keeps a signed exam locked; 2 lets it be altered.
    QTest::addColumn<int>("afterSigned");   // the permission "AlterarLaudoAposAssinado"
    for (const QString &engine : TestDatabases::engines()) {
        const QByteArray name = engine.toUtf8();
        QTest::addRow("%s", name.constData()) << engine << 0;
        QTest::addRow("%s: may alter after signing", name.constData()) << engine << 2;
    }
}

// The window observes the CurrentExam: signing in the table and calling reload must relock or
// unlock the same frmTexto in place, keeping what was typed.
void tst_frmEtapas::followsTheSignature()
{
    QFETCH(QString, engine);
    QFETCH(int, afterSigned);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addStageGroup({{QStringLiteral("Macroscopia")}});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));
    QVERIFY(fx.setPermission(QStringLiteral("AlterarLaudoAposAssinado"), afterSigned));
    CurrentExam exam(fx.db());
    QVERIFY(exam.open(QStringLiteral("24000001AP")));
    frmEtapas stages;
    stages.setExam(&exam);
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    stages.show();
    // A QPointer turns null if the frmTexto is deleted, so the later comparisons show the window
    // was kept rather than rebuilt.
    const QPointer<frmTexto> text = textWindow(stages);
    QVERIFY(text);
    QVERIFY(!text->reportBox()->isReadOnly());
    QVERIFY(stages.printBox()->isEnabled());
    QVERIFY(stages.highlightBox()->isEnabled());
    QTextCursor(text->reportBox()->document()).insertText(QStringLiteral("Fragmento de tecido pardo."));

    // Signed elsewhere: the same window takes the lock, keeping what was typed.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Exame SET Assinatura = 1, ID_Usuário_Assinatura = ? WHERE Número_Exame = ?"),
                    {fx.userId, QStringLiteral("24000001AP")}));
    QVERIFY(exam.reload());
    QCOMPARE(textWindow(stages), text.data());
    QVERIFY(stages.Exame_Assinado());
    const bool locked = afterSigned == 0;
    QCOMPARE(stages.Exame_Etapa_Permitir_Alterar(), !locked);
    QCOMPARE(text->reportBox()->isReadOnly(), locked);
    QCOMPARE(text->titleBox()->isReadOnly(), locked);
    QCOMPARE(text->reportBox()->toPlainText(), QStringLiteral("Fragmento de tecido pardo."));
    // Print and highlight are disabled on a signed exam whatever the after-signing permission.
    QVERIFY(!stages.printBox()->isEnabled());
    QVERIFY(!stages.highlightBox()->isEnabled());
    // Marking ready is refused on a signed exam, and the list mark stays off.
    stages.setStageReady(ids.at(0), true);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Exame está assinado, portanto nenhuma alteração é permitida.")});
    QVERIFY(!stages.isListedReady(ids.at(0)));
    // What was typed before the signature is written into the signed report
    // only by one who may alter it; otherwise it is refused once and kept.
    messages.clear();
    // Saved twice: when locked, both calls return false yet the refusal shows only once; when
    // allowed, both succeed.
    QCOMPARE(stages.FormSalvar(), !locked);
    QCOMPARE(stages.FormSalvar(), !locked);
    QCOMPARE(messages.texts(), locked ? QStringList{QStringLiteral("Exame está assinado, portanto nenhuma alteração é permitida.")}
                                      : QStringList());
    // A locked save writes nothing, so Descritivo stays empty while the box keeps the text.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toString(),
             locked ? QString() : QStringLiteral("Fragmento de tecido pardo."));
    QCOMPARE(text->reportBox()->toPlainText(), QStringLiteral("Fragmento de tecido pardo."));

    // Withdrawn: open again, in the same window.
    messages.clear();
    // Removing the signature and reloading must unlock the same window and enable the boxes again.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Exame SET Assinatura = 0, ID_Usuário_Assinatura = NULL WHERE Número_Exame = ?"),
                    {QStringLiteral("24000001AP")}));
    QVERIFY(exam.reload());
    QCOMPARE(textWindow(stages), text.data());
    QVERIFY(!stages.Exame_Assinado());
    QVERIFY(!text->reportBox()->isReadOnly());
    QVERIFY(!text->titleBox()->isReadOnly());
    QVERIFY(stages.printBox()->isEnabled());
    QVERIFY(stages.highlightBox()->isEnabled());
    // Marking ready now passes and saves the text typed before the signature.
    stages.setStageReady(ids.at(0), true);
    QVERIFY(messages.shown().isEmpty());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Pronto FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toInt(), 1);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toString(),
             QStringLiteral("Fragmento de tecido pardo."));
    QCOMPARE(textWindow(stages), text.data());
}

// Creates the application object the widget tests need and runs every private slot in declaration
// order.
QTEST_MAIN(tst_frmEtapas)
#include "tst_frmetapas.moc"
