/*
 * Qt Test cases that drive the coding window through the stage window, once per database engine,
 * by typing keys and clicking buttons. Each case seeds data through `Coding`, opens `frmEtapas` on
 * a coding stage with `Iniciar`, and gets the hosted `frmCID` back through `codingOf`. Results are
 * checked in three places: the window's grids, the `Exame_CID` rows read back by `attached()`, and
 * the stage's `Descritivo` columns after `Sair`. A `ScriptedMessageService` in each case records
 * every message box and supplies scripted Yes/No answers, so refusals are compared as text lists.
 * The services are cleared between steps.
 */
#include "app/MessageService.h"
#include "components/datalibrary/CodeStageSettings.h"
#include "report/coding/frmCID.h"
#include "report/stages/frmEtapas.h"
#include "report/text/RichText.h"
#include "report/text/RichTextBox.h"
#include "ReportFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableWidget>
#include <QtTest>

// The coding windows of kinds 2 and 4 through their widgets inside the stage
// window, on both engines: the refusals and what they leave in Exame_CID,
// searches that take the typed text literally, the stage text written when
// the window is left, and the window kept open while its save fails.
class tst_frmCID : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each of these data functions adds only the engine column and one row per engine, so the case
    // runs once on each engine; `lockedStage_data` builds its own rows instead.
    void organRules_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void organRules();
    void lockedStage_data();
    void lockedStage();
    void literalSearch_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void literalSearch();
    void openCloseLeavesText_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void openCloseLeavesText();
    void failedSaveKeepsWindow_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void failedSaveKeepsWindow();
    void missingSettings_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void missingSettings();
    void icdOTabsAndRemoval_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void icdOTabsAndRemoval();
};

namespace {

// Exam number passed to `addExam` and `Iniciar`, and used as the filter in `attached()`.
const QString Number = QStringLiteral("24000001AP");
const QString Gastritis = QStringLiteral("Gastrite crônica, sem outra especificação");
// Ends in CR LF; tests compare it as UTF-8 bytes, so a rewrite that changed the line ending or
// accents would show.
const QString EarlierText = QStringLiteral("Texto anterior\r\n");

// Code tables, organs, a text stage and the two coding stages; one exam.
struct Coding
{
    ReportFixture &fx;
    QList<int> configs;  // text, CID-10, CID-O
    // `Exame_Etapa` ids returned by `addExam`; tests use index 0 as the text stage, 1 for CID-10
    // and 2 for CID-O, following the order of `configs`.
    QList<int> stages;
    // Organ name to its `id_orgão`, read with `lastId` right after each insert.
    QHash<QString, int> organs;

    // `withSettings` false saves no `CodeStageSettings`, `organRequired` applies only to the
    // CID-10 config, and `isSigned` is passed on to `addExam`.
    Coding(ReportFixture &fixture, bool withSettings = true, bool organRequired = true, bool isSigned = false)
        : fx(fixture)
    {
        configs = fx.addStageGroup({{QStringLiteral("Macroscopia"), 1}, {QStringLiteral("CID-10"), 2}, {QStringLiteral("CID-O"), 4}});
        // The `%`, `_` and apostrophe codes exist to show that searches take those characters
        // literally; the three "Doença" rows differ in case, accents and second word.
        const QList<std::pair<QString, QString>> icd10{
            {QStringLiteral("K29.5"), Gastritis},
            {QStringLiteral("K29.7"), QStringLiteral("Gastrite não especificada")},
            {QStringLiteral("K31.7"), QStringLiteral("Pólipo do estômago e do duodeno")},
            {QStringLiteral("A%1"), QStringLiteral("Código com porcento")},
            {QStringLiteral("A_1"), QStringLiteral("Código com sublinhado")},
            {QStringLiteral("AB1"), QStringLiteral("Doença d'água")},
            {QStringLiteral("AX1"), QStringLiteral("Doença da pele")},
            {QStringLiteral("AY1"), QStringLiteral("DOENÇA crônica")}};
        for (const auto &[code, text] : icd10)
            fx.exec(QStringLiteral("INSERT INTO CID10 (Código, Texto) VALUES (?, ?)"), {code, text});
        // One topography row and one morphology row, so each CID-O tab has exactly one possible
        // hit.
        fx.exec(QStringLiteral("INSERT INTO CID_OT (Número, Topo) VALUES (?, ?)"), {QStringLiteral("C16.9"), QStringLiteral("Estômago, SOE")});
        fx.exec(QStringLiteral("INSERT INTO CID_OM (Número, Morfo) VALUES (?, ?)"),
                {QStringLiteral("8140/3"), QStringLiteral("Adenocarcinoma, SOE")});
        for (const QString &organ : {QStringLiteral("Estômago"), QStringLiteral("Duodeno")}) {
            fx.exec(QStringLiteral("INSERT INTO Orgão (orgão, ID_Exame_Tipo) VALUES (?, ?)"), {organ, fx.examType});
            organs.insert(organ, fx.lastId(QStringLiteral("Orgão"), QStringLiteral("id_orgão")));
        }
        if (withSettings) {
            // `i` indexes `configs`: 1 is CID-10 and 2 is CID-O; `i == 1` means the CID-O config
            // never requires an organ.
            for (int i : {1, 2}) {
                CodeStageSettings s(fx.connectionName());
                s.organRequired = organRequired && i == 1;
                s.arrangement = 1;
                s.content = 3;
                s.save(configs.at(i));
            }
        }
        // The exam is created after the configs so it gets a stage for each of them.
        stages = fx.addExam(Number, isSigned);
    }

    QString column(int stage, const QString &name)
    {
        // A column name cannot be a bound parameter, so it is spliced in with `arg`; callers pass
        // only fixed column names.
        return fx.scalar(QStringLiteral("SELECT %1 FROM Exame_Etapa WHERE ID_Exame_Etapa = ?").arg(name), {stages.at(stage)}).toString();
    }
    // The exam's attachments as "table:code@organ", in order.
    QStringList attached()
    {
        QStringList out;
        QSqlQuery q(fx.db());
        // `Tabela_Origem` picks the joined table (2 CID10, 1 CID_OT, 0 CID_OM), and `COALESCE`
        // takes whichever code matched. An `ID_Orgão` that matches no organ, such as 0, yields an
        // empty organ, giving e.g. "2:K31.7@". Ordering by id keeps insertion order.
        q.prepare(QStringLiteral("SELECT Exame_CID.Tabela_Origem, COALESCE(CID10.Código, CID_OT.Número, CID_OM.Número), "
                                 "COALESCE(Orgão.orgão, '') FROM Exame_CID "
                                 "LEFT JOIN CID10 ON Exame_CID.Tabela_Origem = 2 AND CID10.ID_CID10 = Exame_CID.ID "
                                 "LEFT JOIN CID_OT ON Exame_CID.Tabela_Origem = 1 AND CID_OT.ID_Topo = Exame_CID.ID "
                                 "LEFT JOIN CID_OM ON Exame_CID.Tabela_Origem = 0 AND CID_OM.ID_Morfo = Exame_CID.ID "
                                 "LEFT JOIN Orgão ON Orgão.id_orgão = Exame_CID.ID_Orgão "
                                 "WHERE Exame_CID.Número_Exame = ? ORDER BY Exame_CID.ID_Exame_CID"));
        q.addBindValue(Number);
        q.exec();
        while (q.next())
            out << QStringLiteral("%1:%2@%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return out;
    }
};

frmCID *codingOf(const frmEtapas &stages)
{
    // `qobject_cast` gives null when the hosted stage window is not a `frmCID`.
    return qobject_cast<frmCID *>(stages.stageWindow());
}

QStringList gridColumn(const QTableWidget *grid, int column)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->item(r, column)->text();
    return out;
}

// Key by key, as typed; accented letters too.
void type(QLineEdit *box, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Types the search text and selects the row of `code`.
bool pick(frmCID *window, const QString &code)
{
    window->codeBox()->clear();
    type(window->codeBox(), code);
    // Looks the code up in column 0 of the results; false when the search did not list it, so
    // `QVERIFY(pick(...))` stops the case there.
    const int row = int(gridColumn(window->searchGrid(), 0).indexOf(code));
    if (row < 0)
        return false;
    window->searchGrid()->setCurrentCell(row, 0);
    return true;
}

void chooseOrgan(frmCID *window, const QString &organ)
{
    // `findText` returns -1 for an unknown organ, which clears the selection.
    window->organBox()->setCurrentIndex(window->organBox()->findText(organ));
}

} // namespace

void tst_frmCID::organRules()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    Coding coding(fx);
    frmEtapas stages;
    // Stage 1 is the CID-10 stage, so the stage window hosts the kind-2 coding window.
    QVERIFY(stages.Iniciar(Number, coding.stages.at(1)));
    stages.show();
    frmCID *window = codingOf(stages);
    QVERIFY(window);
    QCOMPARE(window->objectName(), QStringLiteral("frmCID_10"));
    QCOMPARE(window->searchGrid()->rowCount(), 0);
    QCOMPARE(window->organBox()->count(), 2);
    // No organ is preselected, so the first add below hits the organ-required refusal.
    QCOMPARE(window->organBox()->currentIndex(), -1);
    QVERIFY(window->addButton()->isEnabled());

    // Organ required and none chosen.
    QVERIFY(pick(window, QStringLiteral("K29.5")));
    window->addButton()->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Selecione o orgão que deseja adicionar.")});
    QVERIFY(coding.attached().isEmpty());

    chooseOrgan(window, QStringLiteral("Estômago"));
    window->addButton()->click();
    QCOMPARE(coding.attached(), QStringList{QStringLiteral("2:K29.5@Estômago")});
    QCOMPARE(gridColumn(window->examGrid(), 0), QStringList{QStringLiteral("Estômago")});

    // The same code on the same organ is refused; on another organ it is accepted.
    messages.clear();
    // Same selection and Estômago still chosen, so this repeats an existing code/organ pair.
    window->addButton()->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Combinação de CID10 e orgão já associado ao exame.")});
    QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
    chooseOrgan(window, QStringLiteral("Duodeno"));
    window->addButton()->click();
    QCOMPARE(coding.attached(), (QStringList{QStringLiteral("2:K29.5@Estômago"), QStringLiteral("2:K29.5@Duodeno")}));
    QCOMPARE(gridColumn(window->examGrid(), 1), (QStringList{QStringLiteral("K29.5"), QStringLiteral("K29.5")}));
    // Only the duplicate refusal since `clear()`; the add on Duodeno showed nothing.
    QCOMPARE(messages.shown().size(), 1);

    // Leaving writes the text: grouped by organ name, then as attached.
    QVERIFY(stages.Sair());
    // Duodeno comes first although it was attached second, because lines are ordered by organ
    // name.
    QCOMPARE(coding.column(1, QStringLiteral("Descritivo")),
             QStringLiteral("Duodeno, K29.5, ") + Gastritis + QStringLiteral("\r\nEstômago, K29.5, ") + Gastritis);
    // The RTF column must carry the same text as the plain column.
    QCOMPARE(RichText::plain(coding.column(1, QStringLiteral("Descritivo_RTF"))), coding.column(1, QStringLiteral("Descritivo")));
}

void tst_frmCID::lockedStage_data()
{
    QTest::addColumn<QString>("engine");
    // "ready" marks the CID-10 stage as Pronto; "signed" creates the exam signed; each row expects
    // its own refusal text.
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<QString>("refusal");
    for (const QString &engine : TestDatabases::engines()) {
        QTest::addRow("%s ready", qPrintable(engine))
            << engine << true << false << QStringLiteral("Está etapa já foi concluída, portanto não é permitido alteração.");
        QTest::addRow("%s signed", qPrintable(engine))
            << engine << false << true << QStringLiteral("Exame está assinado, portanto não permite alteração.");
    }
}

void tst_frmCID::lockedStage()
{
    QFETCH(QString, engine);
    QFETCH(bool, ready);
    QFETCH(bool, isSigned);
    QFETCH(QString, refusal);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    Coding coding(fx, true, false, isSigned);
    // Pre-attaches K31.7 with organ 0, so there is a row to try removing and a non-empty baseline.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Exame_CID (Número_Exame, Tabela_Origem, ID, ID_Orgão) "
                                   "SELECT ?, 2, ID_CID10, 0 FROM CID10 WHERE Código = 'K31.7'"),
                    {Number}));
    if (ready)
        QVERIFY(fx.setStage(coding.stages.at(1), QStringLiteral("Pronto"), 1));
    const QStringList before = coding.attached();

    {
        // By the stage rules the buttons are off.
        frmEtapas stages;
        QVERIFY(stages.Iniciar(Number, coding.stages.at(1)));
        QVERIFY(!codingOf(stages)->addButton()->isEnabled());
        QVERIFY(!codingOf(stages)->removeButton()->isEnabled());
        QVERIFY(codingOf(stages)->titleBox()->isReadOnly());
        QVERIFY(stages.Sair());
    }

    // A profile that may always alter the stage gets the buttons; the coding
    // window still refuses.
    QVERIFY(fx.setStageAccess(coding.configs.at(1), 3));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(Number, coding.stages.at(1)));
    stages.show();
    frmCID *window = codingOf(stages);
    QVERIFY(window->addButton()->isEnabled());
    QVERIFY(pick(window, QStringLiteral("K29.5")));
    window->addButton()->click();
    // Selects the pre-attached row so the remove is a real attempt; both add and remove must give
    // the same refusal.
    window->examGrid()->setCurrentCell(0, 0);
    window->removeButton()->click();
    QCOMPARE(messages.texts(), (QStringList{refusal, refusal}));
    QCOMPARE(coding.attached(), before);
    QVERIFY(stages.Sair());
    // Leaving the locked stage wrote no text.
    QCOMPARE(coding.column(1, QStringLiteral("Descritivo")), QString());
}

void tst_frmCID::literalSearch()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    Coding coding(fx);
    frmEtapas stages;
    QVERIFY(stages.Iniciar(Number, coding.stages.at(1)));
    stages.show();
    frmCID *window = codingOf(stages);

    // As a LIKE pattern, "A%" would match all five A codes; only A%1 is listed, so `%` is taken
    // literally.
    type(window->codeBox(), QStringLiteral("A%"));
    QCOMPARE(gridColumn(window->searchGrid(), 0), QStringList{QStringLiteral("A%1")});
    window->codeBox()->clear();
    // Lower case "a_" still finds A_1, and only it: the code search ignores case and `_` is not a
    // one-character wildcard (it would otherwise also match AB1, AX1 and AY1).
    type(window->codeBox(), QStringLiteral("a_"));
    QCOMPARE(gridColumn(window->searchGrid(), 0), QStringList{QStringLiteral("A_1")});

    // Typing in the text box clears the code box; the apostrophe is text.
    type(window->textBox(), QStringLiteral("doença d'"));
    QVERIFY(window->codeBox()->text().isEmpty());
    QCOMPARE(gridColumn(window->searchGrid(), 1), QStringList{QStringLiteral("Doença d'água")});
    window->textBox()->clear();
    // Case and accents are folded on both sides.
    type(window->textBox(), QStringLiteral("DOENCA C"));
    QCOMPARE(gridColumn(window->searchGrid(), 1), QStringList{QStringLiteral("DOENÇA crônica")});
    window->textBox()->clear();
    type(window->textBox(), QStringLiteral("gastrite"));
    QCOMPARE(gridColumn(window->searchGrid(), 0), (QStringList{QStringLiteral("K29.5"), QStringLiteral("K29.7")}));
    // Only the beginning is matched.
    window->textBox()->clear();
    // "crônica" occurs inside two texts but starts none, so nothing is listed.
    type(window->textBox(), QStringLiteral("crônica"));
    QCOMPARE(window->searchGrid()->rowCount(), 0);
    QVERIFY(messages.shown().isEmpty());
}

void tst_frmCID::openCloseLeavesText()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    Coding coding(fx);
    // A text that the settings would not give, so a rewrite would show.
    const QString rtf = RichText::rtf(QTextDocument(QStringLiteral("Texto anterior")));
    QVERIFY(fx.setStage(coding.stages.at(1), QStringLiteral("Descritivo"), EarlierText));
    QVERIFY(fx.setStage(coding.stages.at(1), QStringLiteral("Descritivo_RTF"), rtf));
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Exame_CID (Número_Exame, Tabela_Origem, ID, ID_Orgão) "
                                   "SELECT ?, 2, ID_CID10, ? FROM CID10 WHERE Código = 'K31.7'"),
                    {Number, coding.organs.value(QStringLiteral("Estômago"))}));

    // Read before opening, to show that opening and leaving did not touch the change date.
    const QVariant changed = fx.scalar(QStringLiteral("SELECT Data_Alteração FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"),
                                       {coding.stages.at(1)});
    // The first pass leaves by switching to the text stage, the second by `Sair` directly; neither
    // may rewrite the stage.
    for (int i = 0; i < 2; ++i) {
        frmEtapas stages;
        QVERIFY(stages.Iniciar(Number, coding.stages.at(1)));
        stages.show();
        frmCID *window = codingOf(stages);
        QCOMPARE(gridColumn(window->examGrid(), 1), QStringList{QStringLiteral("K31.7")});
        // A search changes nothing either.
        type(window->codeBox(), QStringLiteral("K"));
        QVERIFY(!window->codesChanged());
        if (i == 0)
            stages.selectStage(coding.stages.at(0));
        QVERIFY(stages.Sair());
    }
    // Compared as UTF-8 bytes, so CR LF and accented characters must be kept exactly.
    QCOMPARE(coding.column(1, QStringLiteral("Descritivo")).toUtf8(), EarlierText.toUtf8());
    QCOMPARE(coding.column(1, QStringLiteral("Descritivo_RTF")).toUtf8(), rtf.toUtf8());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Data_Alteração FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {coding.stages.at(1)}),
             changed);
    QVERIFY(messages.shown().isEmpty());
}

void tst_frmCID::failedSaveKeepsWindow()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    // Organ not required, so a code can be added with no organ chosen.
    Coding coding(fx, true, false);
    frmEtapas stages;
    QVERIFY(stages.Iniciar(Number, coding.stages.at(1)));
    stages.show();
    frmCID *window = codingOf(stages);
    QVERIFY(pick(window, QStringLiteral("K31.7")));
    window->addButton()->click();
    QCOMPARE(coding.attached(), QStringList{QStringLiteral("2:K31.7@")});

    // Another workstation signs the exam: the text cannot be written, the
    // window stays with its changes.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Exame SET Assinatura = 1 WHERE Número_Exame = ?"), {Number}));
    // This window does not close when its save fails.
    QVERIFY(!window->closesDespiteSaveFailure());
    // `Sair` returns false while the text cannot be written, and the same window stays hosted with
    // `codesChanged` still set.
    QVERIFY(!stages.Sair());
    QCOMPARE(codingOf(stages), window);
    QVERIFY(window->codesChanged());
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Exame está assinado, portanto nenhuma alteração é permitida.")});
    QCOMPARE(coding.column(1, QStringLiteral("Descritivo")), QString());

    // Withdrawn again: the next leave writes it.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Exame SET Assinatura = 0 WHERE Número_Exame = ?"), {Number}));
    // After the signature is withdrawn the pending change is written; with no organ the line is
    // just code and text.
    QVERIFY(stages.Sair());
    QCOMPARE(coding.column(1, QStringLiteral("Descritivo")),
             QStringLiteral("K31.7, Pólipo do estômago e do duodeno"));
}

void tst_frmCID::missingSettings()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    // No `CodeStageSettings` saved for either coding config.
    Coding coding(fx, false);
    QVERIFY(fx.setStage(coding.stages.at(1), QStringLiteral("Descritivo"), EarlierText));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(Number, coding.stages.at(1)));
    stages.show();
    frmCID *window = codingOf(stages);
    // Without settings no organ is required.
    QVERIFY(pick(window, QStringLiteral("K29.7")));
    window->addButton()->click();
    QCOMPARE(coding.attached(), QStringList{QStringLiteral("2:K29.7@")});
    QVERIFY(messages.shown().isEmpty());

    QVERIFY(stages.Sair());
    // Leaving still succeeds, but reports the missing configuration and leaves the earlier text
    // untouched.
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Não foi localizado a configuração da etapa.")});
    QCOMPARE(coding.column(1, QStringLiteral("Descritivo")), EarlierText);
}

void tst_frmCID::icdOTabsAndRemoval()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    Coding coding(fx);
    frmEtapas stages;
    // Stage 2 is the CID-O stage; this window kind has no organ box at all.
    QVERIFY(stages.Iniciar(Number, coding.stages.at(2)));
    stages.show();
    frmCID *window = codingOf(stages);
    QCOMPARE(window->objectName(), QStringLiteral("frmCID_O"));
    QVERIFY(!window->organBox());

    // Removing with nothing attached gives the empty-list message.
    window->removeButton()->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Não existe CID-O associado a este exame.")});
    messages.clear();

    // "Topografia" first; the other tab searches the same code text again.
    type(window->codeBox(), QStringLiteral("8"));
    QCOMPARE(window->searchGrid()->rowCount(), 0);
    window->tableTabs()->setCurrentIndex(1);
    QCOMPARE(gridColumn(window->searchGrid(), 0), QStringList{QStringLiteral("8140/3")});
    window->addButton()->click();
    // The second click repeats 8140/3 and gets the duplicate refusal.
    window->addButton()->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("CID-O já associado ao exame.")});
    // Code box cleared so the text search runs alone; "estomago" finds "Estômago, SOE" only after
    // folding accents, and only on the topography tab.
    window->codeBox()->clear();
    type(window->textBox(), QStringLiteral("estomago"));
    QCOMPARE(window->searchGrid()->rowCount(), 0);
    window->tableTabs()->setCurrentIndex(0);
    QCOMPARE(gridColumn(window->searchGrid(), 0), QStringList{QStringLiteral("C16.9")});
    window->addButton()->click();
    // Morphology (0) then topography (1), in the order they were added.
    QCOMPARE(coding.attached(), (QStringList{QStringLiteral("0:8140/3@"), QStringLiteral("1:C16.9@")}));
    QCOMPARE(gridColumn(window->examGrid(), 0), (QStringList{QStringLiteral("8140/3"), QStringLiteral("C16.9")}));

    // Removing asks; No keeps the code.
    messages.clear();
    window->examGrid()->setCurrentCell(0, 0);
    // The scripted No answers the confirmation, so nothing is removed.
    messages.answer(MessageService::No);
    window->removeButton()->click();
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("Tem certeza que deseja remover a associação do exame com o CID-O '8140/3 Adenocarcinoma, SOE'?")});
    QCOMPARE(coding.attached().size(), 2);
    messages.answer(MessageService::Yes);
    window->removeButton()->click();
    QCOMPARE(coding.attached(), QStringList{QStringLiteral("1:C16.9@")});
    QCOMPARE(window->examGrid()->rowCount(), 1);

    QVERIFY(stages.Sair());
    // Only the remaining topography code is written to the CID-O stage text.
    QCOMPARE(coding.column(2, QStringLiteral("Descritivo")), QStringLiteral("C16.9, Estômago, SOE"));
}

// Generates `main`, which runs every private slot of the test object with its data rows.
QTEST_MAIN(tst_frmCID)
#include "tst_frmcid.moc"
