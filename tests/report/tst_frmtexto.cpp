/*
 * Drives frmTexto, the text window of a stage. Most tests open it through frmEtapas on an exam
 * built in a ReportFixture, once per database engine; one test runs it on StandInHost, which
 * implements StageContext itself. Tests reach the window through textOf and work its tabs,
 * template list, buttons and toolbar commands, or call its handlers. They then check what it shows
 * and what it wrote to Exame_Etapa, Modelo and Exame. ScriptedMessageService records message
 * boxes, Prompts answers TextPrompt in order, and ViewerScript answers the modal SmartTextViewer.
 * cleanup removes the Prompts hook after every test function.
 */
#include "app/MessageService.h"
#include "app/SettingsStore.h"
#include "components/text/RtfDocuments.h"
#include "report/stages/ExamStageRecord.h"
#include "report/stages/frmEtapas.h"
#include "report/stages/StageContext.h"
#include "report/text/FormattingToolbar.h"
#include "report/text/frmTexto.h"
#include "report/text/RichText.h"
#include "report/text/RichTextBox.h"
#include "report/text/SmartTextStore.h"
#include "report/text/SmartTextViewer.h"
#include "report/text/TextPrompt.h"
#include "ReportFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// The text window through its widgets, on both engines: the rows it writes
// for the stage, the templates and the exam, the template library with its
// padlock, insertion by code, the smart-text walk and the view modes; and the
// window on a host of its own, which it knows only as a StageContext.
class tst_frmTexto : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The hook that Prompts installs captures the address of a local object. Replacing it after
    // each test keeps a later prompt from calling into an object that has gone out of scope.
    void cleanup() { TextPrompt::setPrompt({}); }
    void startingTab_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void startingTab();
    void writeFormatReopen_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void writeFormatReopen();
    void newTemplate_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void newTemplate();
    void newTemplateMark_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void newTemplateMark();
    void padlock_data();
    void padlock();
    void renameAndRemove_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void renameAndRemove();
    void insertByCode_data();
    void insertByCode();
    void accentBlindSearch_data();
    void accentBlindSearch();
    void smartTextChain_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void smartTextChain();
    void smartTextMarkerInTemplate_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void smartTextMarkerInTemplate();
    void specialFields_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void specialFields();
    void viewModes();
    void lockedReportIsNotFormatted();
    void listClickOnReport_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void listClickOnReport();
    void standInHost_data();
    void standInHost();
};

namespace {

// Returns null when the current stage window is not a text window.
frmTexto *textOf(const frmEtapas &stages)
{
    return qobject_cast<frmTexto *>(stages.stageWindow());
}

// Titles in list order. The tests expect that order to follow the titles: 'Biópsia gástrica' is
// listed before 'Citológico normal' though added after it.
QStringList listed(const frmTexto *text)
{
    QStringList out;
    for (int i = 0; i < text->templateList()->count(); ++i)
        out << text->templateList()->item(i)->text();
    return out;
}

// The column name is spliced into the SQL with arg and only the id is bound, so callers pass fixed
// column names only.
QString stageColumn(ReportFixture &fx, int stageId, const QString &column)
{
    return fx.scalar(QStringLiteral("SELECT %1 FROM Exame_Etapa WHERE ID_Exame_Etapa = ?").arg(column), {stageId}).toString();
}

// Prompts answered in order; records what was asked.
struct Prompts
{
    QStringList answers;  // "<cancel>" cancels
    // asked holds 'title: text' for each prompt in call order. presets holds the text each prompt
    // opened with, which shows that rename starts from the current title.
    QStringList asked;
    QStringList presets;

    Prompts()
    {
        TextPrompt::setPrompt([this](const QString &text, const QString &title, const QString &preset) -> std::optional<QString> {
            asked << title + QStringLiteral(": ") + text;
            presets << preset;
            // Running out of answers acts as a cancel, so an unexpected extra prompt ends quietly
            // and still shows in asked.
            if (answers.isEmpty())
                return std::nullopt;
            // An empty answer comes back as an empty string, not as a cancel; newTemplate checks
            // that a blank title ends the dialog.
            const QString a = answers.takeFirst();
            if (a == QLatin1String("<cancel>"))
                return std::nullopt;
            return a;
        });
    }
};

// A host that is not frmEtapas: what the text window reads of it and asks back.
struct StandInHost : StageContext
{
    // number and examType are set by the test. The other answers are fixed: patient 7, one date,
    // health plan and plan 0, never signed.
    QString number;
    int examType = 0;
    bool mayAlter = true;
    // The stage record the test loads by id; the window reaches it through cmdExame_Etapa.
    ExamStageRecord stage;
    // Every window that asked the host to keep focus, in call order.
    QList<StageWindow *> focusAsked;

    QString Número_Exame() const override { return number; }
    int ID_Exame_Tipo() const override { return examType; }
    int ID_Paciente() const override { return 7; }
    QDate Data_Exame() const override { return QDate(2024, 3, 15); }
    int ID_Convênio() const override { return 0; }
    int ID_Convenio_Plano() const override { return 0; }
    bool Exame_Assinado() const override { return false; }
    ExamStageRecord &cmdExame_Etapa() override { return stage; }
    // In standInHost this answer is the only thing that varies, and the report, title and special
    // boxes turn read-only with it.
    bool Exame_Etapa_Permitir_Alterar() override { return mayAlter; }
    void ManterFoco(StageWindow *window) override { focusAsked << window; }
};

} // namespace

void tst_frmTexto::startingTab()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Macroscopia")}, {QStringLiteral("Conclusão")}});
    // Only Bloco and Lâmina are on, for the second stage's configuration. The first stage has no
    // row here, so it gets no special tab.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Etapa_Campos_Especiais (ID_Etapa_Configuração, Bloco, CellBlock, Fragmento, "
                                   "Lâmina, FrascoQTDE) VALUES (?, 1, 0, 0, 1, 0)"),
                    {configs.at(1)}));
    // The template belongs to the second stage and has the auxiliary text 'Ver CID.', which the
    // report's auxiliary box shows there.
    fx.addTemplate(configs.at(1), QStringLiteral("Benigno"), 0, {}, {QStringLiteral("Benigno.")}, {QStringLiteral("Ver CID.")});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));
    // Stored text makes the second stage open on the report tab, while the empty first stage opens
    // on the templates tab.
    QVERIFY(fx.setStage(ids.at(1), QStringLiteral("Descritivo_RTF"), RichText::rtf(QTextDocument(QStringLiteral("Texto")))));

    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    stages.show();
    frmTexto *text = textOf(stages);
    // Empty report: the templates; no special fields configured: no tab.
    QCOMPARE(text->tab(), int(frmTexto::TabTemplates));
    QVERIFY(!text->tabs()->isTabVisible(frmTexto::TabSpecial));
    QCOMPARE(text->viewMode(frmTexto::TabTemplates), int(frmTexto::MainAboveAuxiliary));
    // The padlock shows on the templates tab and is hidden on the report tab. TI_PREENCHER is off
    // here and on once the report tab is shown.
    QVERIFY(text->padlock()->isVisible());
    QVERIFY(!text->toolbar()->action(QStringLiteral("TI_PREENCHER"))->isEnabled());

    // The pointer is read again after the stage changes, because the window now shown may be
    // another object.
    stages.selectStage(ids.at(1));
    text = textOf(stages);
    QCOMPARE(text->tab(), int(frmTexto::TabReport));
    // The template has an auxiliary text, so the saved preference (3 by default) holds.
    QCOMPARE(text->viewMode(frmTexto::TabReport), int(frmTexto::MainOnly));
    QVERIFY(text->tabs()->isTabVisible(frmTexto::TabSpecial));
    QVERIFY(text->specialField(QStringLiteral("Bloco")));
    QVERIFY(text->specialField(QStringLiteral("Lâmina")));
    // CellBlock was inserted as 0, so it gets no box.
    QVERIFY(!text->specialField(QStringLiteral("CellBlock")));
    QVERIFY(!text->padlock()->isVisible());
    QVERIFY(text->toolbar()->action(QStringLiteral("TI_PREENCHER"))->isEnabled());
    QCOMPARE(text->reportAuxiliaryBox()->toPlainText(), QStringLiteral("Ver CID."));
    QVERIFY(messages.shown().isEmpty());
}

void tst_frmTexto::writeFormatReopen()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Diagnóstico")}});
    // Code GC and two paragraphs. Only the first paragraph is formatted below, so the second one
    // checks that the formatting stays where it was put.
    fx.addTemplate(configs.at(0), QStringLiteral("Gastrite crônica"), 0, QStringLiteral("GC"),
                   {QStringLiteral("Gastrite crônica moderada."), QStringLiteral("Pesquisa de H. pylori negativa.")});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));

    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    stages.show();
    frmTexto *text = textOf(stages);
    QCOMPARE(listed(text), QStringList{QStringLiteral("Gastrite crônica")});
    QVERIFY(text->insertButton()->isEnabled());
    // Insert puts the selected template into the report and switches to the report tab.
    text->insertButton()->click();
    QCOMPARE(text->tab(), int(frmTexto::TabReport));
    RichTextBox *report = text->reportBox();
    QCOMPARE(report->toPlainText(), QStringLiteral("Gastrite crônica moderada.\nPesquisa de H. pylori negativa."));

    // Bold on the first word, the first paragraph justified and indented.
    text->setActiveBox(report);
    QTextCursor word(report->document());
    word.setPosition(0);
    // Positions 0 to 8 select 'Gastrite', the first word.
    word.setPosition(8, QTextCursor::KeepAnchor);
    report->setTextCursor(word);
    // Formatar runs a toolbar command by its name on the box made active just above.
    text->Formatar(QStringLiteral("NEGRITO"));
    text->Formatar(QStringLiteral("AL_JUSTIFICADO"));
    text->Formatar(QStringLiteral("IDENTAR_MAIS"));
    QVERIFY(text->toolbar()->isPressed(QStringLiteral("NEGRITO")));
    QVERIFY(text->toolbar()->isPressed(QStringLiteral("AL_JUSTIFICADO")));

    // Sair saves the stage before it returns true, so the reads below see the written row.
    QVERIFY(stages.Sair());
    const QString rtf = stageColumn(fx, ids.at(0), QStringLiteral("Descritivo_RTF"));
    // The plain column is taken from the saved RTF and separates paragraphs with CR LF, as the
    // next check shows.
    QCOMPARE(stageColumn(fx, ids.at(0), QStringLiteral("Descritivo")), RtfDocuments::plainText(rtf));
    QVERIFY(stageColumn(fx, ids.at(0), QStringLiteral("Descritivo")).startsWith(QStringLiteral("Gastrite crônica moderada.\r\nPesquisa")));
    // In RTF, \qj means justified and \li170 is a left indent of 170 twips, twentieths of a point,
    // so 8.5 points.
    QVERIFY(rtf.contains(QStringLiteral("\\qj")));
    QVERIFY(rtf.contains(QStringLiteral("\\li170")));
    // The bold control word may be followed by a space or by another control word.
    QVERIFY(rtf.contains(QStringLiteral("\\b ")) || rtf.contains(QStringLiteral("\\b\\")));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Usuário_Alteração FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toInt(),
             fx.userId);

    // A second frmEtapas reads the saved stage back from the database.
    frmEtapas again;
    QVERIFY(again.Iniciar(QStringLiteral("24000001AP")));
    report = textOf(again)->reportBox();
    QCOMPARE(textOf(again)->tab(), int(frmTexto::TabReport));
    QCOMPARE(report->toPlainText(), QStringLiteral("Gastrite crônica moderada.\nPesquisa de H. pylori negativa."));
    const QTextBlock first = report->document()->begin();
    QCOMPARE(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    // The loaded margin times 20 must round to the indent written: 8.5 × 20 = 170.
    QCOMPARE(qRound(first.blockFormat().leftMargin() * 20), 170);
    QTextCursor at(report->document());
    // charFormat reports the character before the cursor. Position 4 is the 't' of 'Gastrite',
    // inside the bold word; position 12 is the 'ô' of 'crônica', outside it.
    at.setPosition(4);
    QVERIFY(at.charFormat().fontWeight() >= QFont::DemiBold);
    at.setPosition(12);
    QVERIFY(at.charFormat().fontWeight() < QFont::DemiBold);
    // Justification stayed on the first paragraph only.
    QVERIFY(!(first.next().blockFormat().alignment() & Qt::AlignJustify));
    QVERIFY(messages.shown().isEmpty());
}

void tst_frmTexto::newTemplate()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Macroscopia")}});
    fx.addTemplate(configs.at(0), QStringLiteral("Biópsia gástrica"));
    fx.addExam(QStringLiteral("24000001AP"));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    frmTexto *text = textOf(stages);

    Prompts prompts;
    // A title used already (other case and accents) asks again on OK; a blank answer ends.
    prompts.answers << QStringLiteral("biopsia GÁSTRICA") << QString();
    messages.answer(MessageService::Ok);
    text->newButton()->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Já existe um modelo com o título 'biopsia GÁSTRICA'.\n"
                                                          "Para alterar o título e tentar novamente clique 'OK'")});
    // OK retries and Cancel stops, so the box offers both buttons.
    QCOMPARE(messages.shown().first().buttons, MessageService::Ok | MessageService::Cancel);
    // Two prompts: one gave the duplicate title, the next the blank answer that ends without
    // saving.
    QCOMPARE(prompts.asked.size(), 2);
    QCOMPARE(prompts.asked.first(), QStringLiteral("Título do Modelo de Laudo Descritivo: Digite o título do modelo a ser salvo, "
                                                   "caso não deseje salvar clique em cancelar ou deixe o título em branco."));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Modelo")).toInt(), 1);
    // A template that was never created leaves the padlock locked.
    QVERIFY(!text->templatesUnlocked());

    messages.clear();
    prompts.asked.clear();
    // Blanks around the title are trimmed before it is saved.
    prompts.answers << QStringLiteral("  Colite  ");
    text->newButton()->click();
    QVERIFY(messages.shown().isEmpty());
    // The new row starts with the empty report document in both RTF columns and an empty string,
    // not NULL, in the plain column.
    const int id = fx.lastId(QStringLiteral("Modelo"), QStringLiteral("ID_Modelo"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Título FROM Modelo WHERE ID_Modelo = ?"), {id}).toString(), QStringLiteral("Colite"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Modelo_RTF FROM Modelo WHERE ID_Modelo = ?"), {id}).toString(), RtfDocuments::emptyReport());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Procedimento_RTF FROM Modelo WHERE ID_Modelo = ?"), {id}).toString(),
             RtfDocuments::emptyReport());
    const QVariant plain = fx.scalar(QStringLiteral("SELECT Modelo FROM Modelo WHERE ID_Modelo = ?"), {id});
    QVERIFY(!plain.isNull());
    QCOMPARE(plain.toString(), QString());
    // The template belongs to the configuration of the stage on screen.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Etapa_Configuração FROM Modelo WHERE ID_Modelo = ?"), {id}).toInt(), configs.at(0));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Modelo_Tipo FROM Modelo WHERE ID_Modelo = ?"), {id}).toInt(), 0);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Usuário_Alteração FROM Modelo WHERE ID_Modelo = ?"), {id}).toInt(), fx.userId);
    // The new template is selected and open for writing.
    QCOMPARE(text->currentTemplateId(), id);
    QVERIFY(text->templatesUnlocked());

    // Written text goes to the template when the user moves on.
    QTextCursor(text->templateBox()->document()).insertText(QStringLiteral("Colite crônica inespecífica."));
    // Leaving the templates tab is what writes the template's text to its row.
    text->setTab(frmTexto::TabReport);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Modelo FROM Modelo WHERE ID_Modelo = ?"), {id}).toString(),
             QStringLiteral("Colite crônica inespecífica."));

    // A reference text asks with its own words.
    text->setTab(frmTexto::TabTemplates);
    // With the references option checked, the next prompt uses the reference text's wording.
    text->referencesOption()->setChecked(true);
    prompts.asked.clear();
    prompts.answers << QStringLiteral("<cancel>");
    text->newButton()->click();
    QCOMPARE(prompts.asked, QStringList{QStringLiteral("Título do Texto Referencial: Digite o título do texto referencial a ser "
                                                       "salvo, caso não deseje salvar clique em cancelar ou deixe o título em branco.")});

    // Without the permission nothing is asked.
    QVERIFY(fx.setPermission(QStringLiteral("CriarModelos"), 0));
    messages.clear();
    prompts.asked.clear();
    // No answers are queued, so an opened prompt would cancel; the empty asked list proves none
    // opened.
    text->newButton()->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("O usuário não tem permissão para criar novos modelos.")});
    QVERIFY(prompts.asked.isEmpty());
}

void tst_frmTexto::newTemplateMark()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Macroscopia")}});
    fx.addTemplate(configs.at(0), QStringLiteral("Antigo"));
    fx.addExam(QStringLiteral("24000001AP"));
    // Without the permission to alter templates, the padlock shows 3 and the template box is
    // read-only.
    QVERIFY(fx.setPermission(QStringLiteral("alterarModelos"), 0));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    frmTexto *text = textOf(stages);
    QCOMPARE(text->padlockDigit(), 3);
    QVERIFY(text->templateBox()->isReadOnly());

    Prompts prompts;
    prompts.answers << QStringLiteral("Novo modelo");
    // The user may still create a template, and the new one is writable even though altering is
    // not permitted.
    text->newButton()->click();
    // Only the new template may be written, until the user leaves it.
    QVERIFY(text->newTemplateMark());
    QCOMPARE(text->padlockDigit(), 0);
    QVERIFY(!text->templateBox()->isReadOnly());
    QCOMPARE(text->padlock()->toolTip(), QStringLiteral("Desabilita alteração de modelos"));
    text->templateList()->setCurrentRow(0);  // "Antigo"
    // Moving to another template clears the mark and brings back the read-only box and digit 3.
    QVERIFY(!text->newTemplateMark());
    QVERIFY(text->templateBox()->isReadOnly());
    QCOMPARE(text->padlockDigit(), 3);
    QCOMPARE(text->padlock()->toolTip(), QStringLiteral("Habilita alteração de modelos"));
    QVERIFY(messages.shown().isEmpty());
}

void tst_frmTexto::padlock_data()
{
    QTest::addColumn<int>("useTemplates");
    QTest::addColumn<int>("alterTemplates");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("digit");
    QTest::addColumn<bool>("unlocked");
    // The digit, as these rows give it: 1 means locked but may be unlocked, 0 unlocked, 3 not
    // allowed. A toggle flips between 1 and 0 and leaves 3 as it is.
    QTest::newRow("may alter, locked") << 2 << 2 << 0 << 1 << false;
    QTest::newRow("may alter, unlocked") << 2 << 2 << 1 << 0 << true;
    QTest::newRow("may alter, locked again") << 2 << 2 << 2 << 1 << false;
    QTest::newRow("may not alter") << 2 << 0 << 1 << 3 << false;
    QTest::newRow("no templates") << 0 << 2 << 1 << 3 << false;
}

void tst_frmTexto::padlock()
{
    QFETCH(int, useTemplates);
    QFETCH(int, alterTemplates);
    QFETCH(int, clicks);
    QFETCH(int, digit);
    QFETCH(bool, unlocked);
    VL_REPORT_FIXTURE(fx, QStringLiteral("sqlite"));
    ScriptedMessageService messages;
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Macroscopia")}});
    fx.addTemplate(configs.at(0), QStringLiteral("Antigo"));
    fx.addExam(QStringLiteral("24000001AP"));
    QVERIFY(fx.setPermission(QStringLiteral("Modelo"), useTemplates));
    QVERIFY(fx.setPermission(QStringLiteral("alterarModelos"), alterTemplates));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    frmTexto *text = textOf(stages);
    // togglePadlock is called directly. At digit 3 it changes nothing, as the 'may not alter' and
    // 'no templates' rows show.
    for (int i = 0; i < clicks; ++i)
        text->togglePadlock();
    QCOMPARE(text->padlockDigit(), digit);
    QCOMPARE(text->templatesUnlocked(), unlocked);
    QCOMPARE(text->templateBox()->isReadOnly(), !unlocked);
    QCOMPARE(text->auxiliaryBox()->isReadOnly(), !unlocked);
    // The padlock button is usable only at digits 0 and 1.
    QCOMPARE(text->padlock()->isEnabled(), digit == 0 || digit == 1);
    // New follows the permission to use templates, whatever state the padlock is in.
    QCOMPARE(text->newButton()->isEnabled(), useTemplates != 0);
}

void tst_frmTexto::renameAndRemove()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Macroscopia")}});
    // The three titles are listed in title order, so rows 0, 1 and 2 are Apêndice, Baço and Cólon.
    const int a = fx.addTemplate(configs.at(0), QStringLiteral("Apêndice"));
    const int b = fx.addTemplate(configs.at(0), QStringLiteral("Baço"));
    fx.addTemplate(configs.at(0), QStringLiteral("Cólon"), 0, {}, {QStringLiteral("Cólon sem alterações.")});
    fx.addExam(QStringLiteral("24000001AP"));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    frmTexto *text = textOf(stages);
    Prompts prompts;

    // Rename "Baço" onto "apendice" (used), then Cancel.
    text->templateList()->setCurrentRow(1);
    prompts.answers << QStringLiteral("apendice");
    // 'apendice' matches 'Apêndice' despite case and accent. Cancel on the warning ends the
    // rename; presets holding one entry shows no second prompt opened.
    messages.answer(MessageService::Cancel);
    text->renameButton()->click();
    QCOMPARE(prompts.presets, QStringList{QStringLiteral("Baço")});
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Já existe um modelo com o título 'apendice'.\n"
                                                          "Para alterar o título e tentar novamente clique 'OK'")});
    messages.clear();
    prompts.answers << QStringLiteral("Baço acessório");
    text->renameButton()->click();
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Título FROM Modelo WHERE ID_Modelo = ?"), {b}).toString(), QStringLiteral("Baço acessório"));
    // The renamed template stays selected.
    QCOMPARE(text->currentTemplateId(), b);

    // Removing the last one selects the one before it.
    text->templateList()->setCurrentRow(2);
    // Yes confirms the deletion box.
    messages.answer(MessageService::Yes);
    text->removeButton()->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Tem certeza de que deseja apagar o modelo 'Cólon'?")});
    QCOMPARE(listed(text), (QStringList{QStringLiteral("Apêndice"), QStringLiteral("Baço acessório")}));
    QCOMPARE(text->currentTemplateId(), b);
    // Removing the first selects the one after it; the only one leaves the empty document.
    text->templateList()->setCurrentRow(0);
    messages.answer(MessageService::Yes);
    text->removeButton()->click();
    // After Apêndice goes, Baço acessório moves to row 0 and becomes the selection.
    QCOMPARE(text->currentTemplateId(), b);
    messages.answer(MessageService::Yes);
    text->removeButton()->click();
    QVERIFY(listed(text).isEmpty());
    // With none left, the current id is 0 and the template box holds the empty report document.
    // The comparison is made on RTF, after a round trip through RichText.
    QCOMPARE(text->currentTemplateId(), 0);
    QTextDocument empty;
    RichText::load(&empty, RtfDocuments::emptyReport());
    QCOMPARE(text->templateBox()->rtf(), RichText::rtf(empty));
    QVERIFY(text->templateBox()->toPlainText().isEmpty());
    // The remove button turns disabled, so the handlers are called directly below to reach the
    // empty-list messages.
    QVERIFY(!text->removeButton()->isEnabled());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Modelo")).toInt(), 0);
    Q_UNUSED(a)

    messages.clear();
    text->removeTemplate();
    text->renameTemplate();
    QCOMPARE(messages.texts(), (QStringList{QStringLiteral("Selecione um modelo."),
                                            QStringLiteral("Não existe modelos para serem renomeados.")}));
    messages.clear();
    // With the permissions withdrawn, the permission messages replace the empty-list ones, so
    // permission is checked before the list.
    QVERIFY(fx.setPermission(QStringLiteral("RemoverModelos"), 0));
    QVERIFY(fx.setPermission(QStringLiteral("RenomearModelos"), 0));
    text->removeTemplate();
    text->renameTemplate();
    QCOMPARE(messages.texts(), (QStringList{QStringLiteral("O usuário não tem permissão para remover modelos."),
                                            QStringLiteral("O usuário não tem permissão para criar renomear modelos.")}));
}

void tst_frmTexto::insertByCode_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("report");
    for (const QString &engine : TestDatabases::engines()) {
        // The UTF-8 bytes are kept in name so that the pointer passed to addRow's format stays
        // valid for each call.
        const QByteArray name = engine.toUtf8();
        const char *e = name.constData();
        QTest::addRow("%s: N1", e) << engine << QStringLiteral("N1") << false << QString() << QStringLiteral("Nota: Normal.");
        // A code typed in lowercase finds the same template.
        QTest::addRow("%s: n1 typed small", e) << engine << QStringLiteral("n1") << false << QString() << QStringLiteral("Nota: Normal.");
        QTest::addRow("%s: empty code", e) << engine << QString() << false << QStringLiteral("Digite o código do texto.")
                                           << QStringLiteral("Nota: ");
        // ZZ exists, but on the other stage's configuration, so lookup by code covers only the
        // current stage's templates.
        QTest::addRow("%s: unknown code", e) << engine << QStringLiteral("ZZ") << false
                                             << QStringLiteral("Não foi localizado o modelo de código 'ZZ'.") << QStringLiteral("Nota: ");
        // A template with no text inserts nothing and shows no message.
        QTest::addRow("%s: code of an empty template", e) << engine << QStringLiteral("V") << false << QString() << QStringLiteral("Nota: ");
        // On a ready stage the insert is refused with a message, and the report keeps 'Nota: '.
        QTest::addRow("%s: ready stage", e) << engine << QStringLiteral("N1") << true
                                            << QStringLiteral("Etapa não pode ser modificada.") << QStringLiteral("Nota: ");
    }
}

void tst_frmTexto::insertByCode()
{
    QFETCH(QString, engine);
    QFETCH(QString, code);
    QFETCH(bool, locked);
    QFETCH(QString, message);
    QFETCH(QString, report);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Diagnóstico")}, {QStringLiteral("Outra")}});
    fx.addTemplate(configs.at(0), QStringLiteral("Normal"), 0, QStringLiteral("N1"), {QStringLiteral("Normal.")});
    fx.addTemplate(configs.at(0), QStringLiteral("Vazio"), 0, QStringLiteral("V"));
    fx.addTemplate(configs.at(1), QStringLiteral("Outra"), 0, QStringLiteral("ZZ"), {QStringLiteral("Outra.")});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));
    // The report is built as RTF through RichText, the same form the stage column holds.
    QTextDocument doc;
    RichText::load(&doc, QString());
    QTextCursor(&doc).insertText(QStringLiteral("Nota: "));
    QVERIFY(fx.setStage(ids.at(0), QStringLiteral("Descritivo_RTF"), RichText::rtf(doc)));
    // Pronto 1 marks the stage ready, which is the lock used by the 'ready stage' row.
    QVERIFY(fx.setStage(ids.at(0), QStringLiteral("Pronto"), locked ? 1 : 0));

    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    stages.show();
    frmTexto *text = textOf(stages);
    QCOMPARE(text->tab(), int(frmTexto::TabReport));
    // The caret goes to the end so that an insertion lands after 'Nota: '.
    QTextCursor end(text->reportBox()->document());
    end.movePosition(QTextCursor::End);
    text->reportBox()->setTextCursor(end);
    // MODELO_CÓDIGO shows the code box. On a ready stage this step is skipped, and the handler is
    // still called below.
    if (!locked) {
        text->Formatar(QStringLiteral("MODELO_CÓDIGO"));
        QVERIFY(text->codeBox()->isVisible());
    }
    text->codeBox()->setText(code);
    // The handler is given the code as an argument, beside having it in the box.
    text->insertByCode(code);
    QCOMPARE(messages.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    // Both sides are trimmed, so whitespace around the text is not part of the check.
    QCOMPARE(text->reportBox()->toPlainText().trimmed(), report.trimmed());
}

void tst_frmTexto::accentBlindSearch_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QStringList>("titles");
    for (const QString &engine : TestDatabases::engines()) {
        const QByteArray name = engine.toUtf8();
        const char *e = name.constData();
        // Input without accents finds titles that have them.
        QTest::addRow("%s: biopsia", e) << engine << QStringLiteral("biopsia") << false << QStringList{QStringLiteral("Biópsia gástrica")};
        QTest::addRow("%s: citologico", e) << engine << QStringLiteral("citologico") << false
                                           << QStringList{QStringLiteral("Citológico normal")};
        // With nothing typed, the stage's two templates remain, in title order.
        QTest::addRow("%s: nothing typed", e) << engine << QString() << false
                                              << QStringList{QStringLiteral("Biópsia gástrica"), QStringLiteral("Citológico normal")};
        // With all templates checked, the search also reaches the second stage's template, and
        // uppercase input still matches.
        QTest::addRow("%s: all of the type", e) << engine << QStringLiteral("CONCLUS") << true
                                                << QStringList{QStringLiteral("Conclusão benigna")};
    }
}

void tst_frmTexto::accentBlindSearch()
{
    QFETCH(QString, engine);
    QFETCH(QString, typed);
    QFETCH(bool, all);
    QFETCH(QStringList, titles);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Macroscopia")}, {QStringLiteral("Conclusão")}});
    fx.addTemplate(configs.at(0), QStringLiteral("Citológico normal"));
    fx.addTemplate(configs.at(0), QStringLiteral("Biópsia gástrica"));
    fx.addTemplate(configs.at(1), QStringLiteral("Conclusão benigna"));
    fx.addExam(QStringLiteral("24000001AP"));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    frmTexto *text = textOf(stages);
    if (all)
        text->allTemplatesBox()->setChecked(true);
    // keyClicks with an empty string types nothing, leaving the list as it opened.
    QTest::keyClicks(text->searchBox(), typed);
    QCOMPARE(listed(text), titles);
    // The first row found is loaded.
    QCOMPARE(text->currentTemplateId() != 0, !titles.isEmpty());
    QVERIFY(messages.shown().isEmpty());
}

namespace {

// Answers the real smart-text viewer each time it opens: the phrase of the
// given row, or a cancel for -1; records the context each showed.
class ViewerScript : public QObject
{
public:
    // Rows to pick, one per opening; once empty, each opening is rejected.
    QList<int> rows;
    // The context label of each opening, in order.
    QStringList contexts;

    ViewerScript()
    {
        // The viewer runs modally, so the test cannot act until it closes. This timer fires inside
        // the viewer's event loop every 5 ms and answers from there.
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *viewer = qobject_cast<SmartTextViewer *>(QApplication::activeModalWidget());
            // Between openings, or while some other modal widget is active, a tick does nothing.
            if (!viewer || !viewer->isVisible())
                return;
            contexts << viewer->contextLabel()->text();
            const int row = rows.isEmpty() ? -1 : rows.takeFirst();
            if (row < 0) {
                viewer->reject();
                return;
            }
            viewer->phraseList()->setCurrentRow(row);
            viewer->accept();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

void tst_frmTexto::smartTextChain()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    SmartTextStore store;
    SmartTextStore::SmartText colo;
    colo.name = QStringLiteral("Colo");
    colo.clinicId = fx.clinicId;
    colo.examType = fx.examType;
    // detail copies colo's clinic and exam type before colo gets any phrases.
    SmartTextStore::SmartText detail = colo;
    detail.name = QStringLiteral("Detalhe");
    SmartTextStore::Phrase p;
    p.text = QStringLiteral("sem lesões");
    detail.phrases << p;
    p.text = QStringLiteral("com ectrópio");
    // The second phrase of detail is bold; a later check shows that weight survives insertion.
    p.bold = true;
    detail.phrases << p;
    // detail is saved first, so its number exists by the time first.followUp is set from it.
    QVERIFY(store.save(&detail, fx.userId));
    SmartTextStore::Phrase first;
    first.text = QStringLiteral("uterino");
    first.followUp = detail.number;
    SmartTextStore::Phrase second;
    second.text = QStringLiteral("do útero");
    colo.phrases << first << second;
    QVERIFY(store.save(&colo, fx.userId));

    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Colposcopia")}});
    fx.addTemplate(configs.at(0), QStringLiteral("Colo"), 0, QStringLiteral("C"),
                   {QStringLiteral("Colo %1 normal.").arg(QStringLiteral("@%1").arg(colo.number, 3, 10, QLatin1Char('0')))});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    stages.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stages));
    frmTexto *text = textOf(stages);

    // Inserting the template starts the walk: phrase 0 of the first smart
    // text brings its follow-up, whose phrase 1 ends the chain.
    ViewerScript script;
    // Row 0 of Colo is 'uterino', which follows up with detail; row 1 of detail is 'com ectrópio'.
    script.rows << 0 << 1;
    text->insertButton()->click();
    QCOMPARE(text->reportBox()->toPlainText().trimmed(), QStringLiteral("Colo uterino com ectrópio normal."));
    QCOMPARE(script.contexts.size(), 2);
    // The first context shows the text before the marker and the marker itself. The second shows
    // 'Colo uterino', already inserted.
    QVERIFY(script.contexts.at(0).startsWith(QStringLiteral(" ...Colo  [@")));
    QVERIFY(script.contexts.at(1).contains(QStringLiteral("Colo uterino")));
    QTextCursor at(text->reportBox()->document());
    // Position 16 puts the 'm' of 'com' before the cursor, inside the bold phrase.
    at.setPosition(QStringLiteral("Colo uterino com").size());
    QVERIFY(at.charFormat().fontWeight() >= QFont::DemiBold);

    // F5 again finds no marker and opens nothing.
    QTest::keyClick(text->reportBox(), Qt::Key_F5);
    QCOMPARE(script.contexts.size(), 2);
    // FormSalvar writes the stage while the window stays open.
    QVERIFY(stages.FormSalvar());
    QCOMPARE(stageColumn(fx, ids.at(0), QStringLiteral("Descritivo")).trimmed(), QStringLiteral("Colo uterino com ectrópio normal."));

    // A cancel stops the walk with the marker selected.
    text->insertSelectedTemplate();
    QVERIFY(text->reportBox()->textCursor().selectedText().startsWith(QLatin1Char('@')));
    QVERIFY(messages.shown().isEmpty());
}

void tst_frmTexto::smartTextMarkerInTemplate()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Colposcopia")}});
    // The marker '@007' occupies positions 5 to 9, right after 'Colo '.
    const int id = fx.addTemplate(configs.at(0), QStringLiteral("Colo"), 0, {}, {QStringLiteral("Colo @007 normal.")});
    fx.addExam(QStringLiteral("24000001AP"));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    frmTexto *text = textOf(stages);
    QList<int> asked;
    // The maker receives the selected marker's number, or 0 with no marker, and returns the number
    // to write: always 12 here.
    text->setSmartTextMaker([&](int number) {
        asked << number;
        return std::optional<int>(12);
    });

    // Locked template: the maker is refused.
    text->Formatar(QStringLiteral("TI_CRIAR"));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Destrave o cadeado para poder alterar o modelo.")});
    QVERIFY(asked.isEmpty());

    // One toggle unlocks the template box.
    text->togglePadlock();
    // The selected marker is edited in place.
    QTextCursor marker(text->templateBox()->document());
    marker.setPosition(5);
    marker.setPosition(9, QTextCursor::KeepAnchor);
    text->templateBox()->setTextCursor(marker);
    text->Formatar(QStringLiteral("TI_CRIAR"));
    // The selected '@007' is replaced by '@012', padded to three digits.
    QCOMPARE(asked, QList<int>{7});
    QCOMPARE(text->templateBox()->toPlainText(), QStringLiteral("Colo @012 normal."));
    // Elsewhere the maker starts empty and its marker goes in at the caret.
    QTextCursor caret(text->templateBox()->document());
    caret.setPosition(0);
    text->templateBox()->setTextCursor(caret);
    text->Formatar(QStringLiteral("TI_CRIAR"));
    QCOMPARE(asked, (QList<int>{7, 0}));
    QCOMPARE(text->templateBox()->toPlainText(), QStringLiteral("@012Colo @012 normal."));
    // Modelo_Control_Salvar writes the template box to its Modelo row.
    QVERIFY(text->Modelo_Control_Salvar());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Modelo FROM Modelo WHERE ID_Modelo = ?"), {id}).toString().trimmed(),
             QStringLiteral("@012Colo @012 normal."));

    // No template at all.
    messages.clear();
    QVERIFY(fx.exec(QStringLiteral("DELETE FROM Modelo")));
    // The list is refilled from the now empty table, so no template is selected when the
    // smart-text opener runs.
    text->Modelo_Lista_Preencher(0);
    text->Abre_Texto_Inteligente();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Selecione ou adicione um modelo, para acessar o criador de texto inteligente.")});
}

void tst_frmTexto::specialFields()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Macroscopia")}});
    // Fragmento, Lâmina and FrascoQTDE are on; Bloco and CellBlock are off.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Etapa_Campos_Especiais (ID_Etapa_Configuração, Bloco, CellBlock, Fragmento, "
                                   "Lâmina, FrascoQTDE) VALUES (?, 0, 0, 1, 1, 1)"),
                    {configs.at(0)}));
    fx.addExam(QStringLiteral("24000001AP"));
    // The exam's stored values fill the boxes when the window opens.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Exame SET Lâmina = 4, FrascoQTDE = 2")));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    frmTexto *text = textOf(stages);
    QLineEdit *slides = text->specialField(QStringLiteral("Lâmina"));
    QLineEdit *flasks = text->specialField(QStringLiteral("FrascoQTDE"));
    QLineEdit *fragments = text->specialField(QStringLiteral("Fragmento"));
    QVERIFY(slides && flasks && fragments);
    QCOMPARE(slides->text(), QStringLiteral("4"));

    // Letters are refused, four digits at most.
    slides->clear();
    // 'a' and 'b' are dropped, '1', '2', '3', '4' are kept, and '5' is refused as a fifth digit.
    QTest::keyClicks(slides, QStringLiteral("1a2b345"));
    QCOMPARE(slides->text(), QStringLiteral("1234"));
    flasks->selectAll();
    QTest::keyClick(flasks, Qt::Key_Backspace);
    // An emptied box is stored as NULL, not 0.
    QCOMPARE(flasks->text(), QString());
    QTest::keyClicks(fragments, QStringLiteral("3"));
    QVERIFY(stages.FormSalvar());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Lâmina FROM Exame")).toInt(), 1234);
    QVERIFY(fx.scalar(QStringLiteral("SELECT FrascoQTDE FROM Exame")).isNull());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Fragmento FROM Exame")).toInt(), 3);
    // Bloco has no box, so the exam's NULL is left as it was.
    QVERIFY(fx.scalar(QStringLiteral("SELECT Bloco FROM Exame")).isNull());
    QVERIFY(messages.shown().isEmpty());

    // A read-only stage locks them.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Exame_Etapa SET Pronto = 1")));
    frmEtapas ready;
    // A new frmEtapas reads the ready mark from the table.
    QVERIFY(ready.Iniciar(QStringLiteral("24000001AP")));
    QVERIFY(textOf(ready)->specialField(QStringLiteral("Lâmina"))->isReadOnly());
}

void tst_frmTexto::viewModes()
{
    VL_REPORT_FIXTURE(fx, QStringLiteral("sqlite"));
    ScriptedMessageService messages;
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Macroscopia")}});
    fx.addTemplate(configs.at(0), QStringLiteral("Com auxiliar"), 0, {}, {QStringLiteral("Texto.")}, {QStringLiteral("Auxiliar.")});
    fx.addTemplate(configs.at(0), QStringLiteral("Sem auxiliar"), 0, {}, {QStringLiteral("Texto.")});
    fx.addExam(QStringLiteral("24000001AP"));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    stages.show();
    frmTexto *text = textOf(stages);
    // The first template in title order, 'Com auxiliar', is loaded when the window opens.
    QCOMPARE(text->currentTemplateId() != 0, true);

    text->setTab(frmTexto::TabReport);
    text->setViewMode(frmTexto::SideBySide);
    QVERIFY(text->reportAuxiliaryBox()->isVisible());
    QVERIFY(text->reportBox()->isVisible());
    QVERIFY(text->reportAuxiliaryBox()->isReadOnly());
    // SideBySide is saved under the 'Laudo' key. -1 is the fallback, so a match proves the value
    // was written.
    QCOMPARE(SettingsStore().number(SettingKeys::textModel(QStringLiteral("Laudo")), -1), int(frmTexto::SideBySide));
    // Modes 2 and 3 are not kept as the preference.
    text->setViewMode(frmTexto::AuxiliaryOnly);
    QVERIFY(!text->reportBox()->isVisible());
    QCOMPARE(SettingsStore().number(SettingKeys::textModel(QStringLiteral("Laudo")), -1), int(frmTexto::SideBySide));

    // The templates tab keeps its own mode.
    text->setTab(frmTexto::TabTemplates);
    QCOMPARE(text->viewMode(frmTexto::TabTemplates), int(frmTexto::MainAboveAuxiliary));
    text->setViewMode(frmTexto::MainOnly);
    // Hiding the templates tab's auxiliary box leaves the report tab's mode alone, as the next
    // check shows.
    QVERIFY(!text->auxiliaryBox()->isVisible());
    // Back on the report: the preference, or the report alone when the template has no auxiliary text.
    text->setTab(frmTexto::TabReport);
    QCOMPARE(text->viewMode(frmTexto::TabReport), int(frmTexto::SideBySide));
    text->setTab(frmTexto::TabTemplates);
    // Row 1 is 'Sem auxiliar', which has no auxiliary text.
    text->templateList()->setCurrentRow(1);
    text->setTab(frmTexto::TabReport);
    // With no auxiliary text the report shows alone, whatever the saved preference.
    QCOMPARE(text->viewMode(frmTexto::TabReport), int(frmTexto::MainOnly));
    QVERIFY(!text->reportAuxiliaryBox()->isVisible());
    QVERIFY(messages.shown().isEmpty());
}

void tst_frmTexto::lockedReportIsNotFormatted()
{
    VL_REPORT_FIXTURE(fx, QStringLiteral("sqlite"));
    ScriptedMessageService messages;
    fx.addStageGroup({{QStringLiteral("Macroscopia")}});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));
    QTextDocument doc;
    RichText::load(&doc, QString());
    QTextCursor(&doc).insertText(QStringLiteral("Pronto."));
    QVERIFY(fx.setStage(ids.at(0), QStringLiteral("Descritivo_RTF"), RichText::rtf(doc)));
    // Pronto 1 makes the stage read-only.
    QVERIFY(fx.setStage(ids.at(0), QStringLiteral("Pronto"), 1));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    frmTexto *text = textOf(stages);
    RichTextBox *report = text->reportBox();
    text->setActiveBox(report);
    // The toolbar action is off. The test still calls Formatar directly on a whole-document
    // selection to check that the handler refuses too.
    QVERIFY(!text->toolbar()->action(QStringLiteral("NEGRITO"))->isEnabled());
    QTextCursor all(report->document());
    all.select(QTextCursor::Document);
    report->setTextCursor(all);
    text->Formatar(QStringLiteral("NEGRITO"));
    text->Formatar(QStringLiteral("IDENTAR_MAIS"));
    // isChanged stays false, so nothing is marked for saving.
    QVERIFY(!report->isChanged());
    QVERIFY(!text->insertButton()->isEnabled());
    QVERIFY(stages.Sair());
    // After Sair, the stored RTF equals what the fixture wrote, byte for byte.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Descritivo_RTF FROM Exame_Etapa")).toString(), RichText::rtf(doc));
}

void tst_frmTexto::listClickOnReport()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Macroscopia")}});
    const int a = fx.addTemplate(configs.at(0), QStringLiteral("Achado A"), 0, {}, {QStringLiteral("Achado A.")});
    fx.addTemplate(configs.at(0), QStringLiteral("Achado B"), 0, {}, {QStringLiteral("Achado B.")});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));
    QTextDocument doc;
    RichText::load(&doc, QString());
    // The report starts with text, so the window opens on the report tab.
    QTextCursor(&doc).insertText(QStringLiteral("Início. "));
    QVERIFY(fx.setStage(ids.at(0), QStringLiteral("Descritivo_RTF"), RichText::rtf(doc)));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    stages.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stages));
    frmTexto *text = textOf(stages);
    QCOMPARE(text->tab(), int(frmTexto::TabReport));
    QTextCursor end(text->reportBox()->document());
    end.movePosition(QTextCursor::End);
    text->reportBox()->setTextCursor(end);

    // A click on the report tab offers to insert the template; Cancel leaves the text.
    const QString offer = QStringLiteral("Tem certeza que deseja adicionar o modelo no texto descritivo?");
    messages.answer(MessageService::Cancel);
    // Row 1 is 'Achado B'. Selecting it while the report tab is shown asks before inserting.
    text->templateList()->setCurrentRow(1);
    QCOMPARE(messages.texts(), QStringList{offer});
    QCOMPARE(messages.shown().first().buttons, MessageService::Ok | MessageService::Cancel);
    QCOMPARE(text->reportBox()->toPlainText(), QStringLiteral("Início. "));
    // F7 offers the selected one again; OK inserts it at the caret.
    messages.clear();
    messages.answer(MessageService::Ok);
    // F7 asks about the current template again; OK inserts it at the caret, here the end.
    QTest::keyClick(text->reportBox(), Qt::Key_F7);
    QCOMPARE(messages.texts(), QStringList{offer});
    QCOMPARE(text->reportBox()->toPlainText(), QStringLiteral("Início. Achado B."));

    // A template removed by another workstation is noticed and the list refilled.
    messages.clear();
    // The row is deleted straight from the table while the window still lists it.
    QVERIFY(fx.exec(QStringLiteral("DELETE FROM Modelo WHERE ID_Modelo = ?"), {a}));
    text->templateList()->setCurrentRow(0);
    // Selecting the missing template warns first, then refills the list from the table.
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Não foi localizado o modelo, a lista será repreenchida.")});
    QCOMPARE(listed(text), QStringList{QStringLiteral("Achado B")});
}

void tst_frmTexto::standInHost_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("mayAlter");
    for (const QString &engine : TestDatabases::engines()) {
        const QByteArray name = engine.toUtf8();
        QTest::addRow("%s: may alter", name.constData()) << engine << true;
        QTest::addRow("%s: may not alter", name.constData()) << engine << false;
    }
}

void tst_frmTexto::standInHost()
{
    QFETCH(QString, engine);
    QFETCH(bool, mayAlter);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Diagnóstico")}});
    // Only Lâmina is on, so exactly one special box appears.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Etapa_Campos_Especiais (ID_Etapa_Configuração, Bloco, CellBlock, Fragmento, "
                                   "Lâmina, FrascoQTDE) VALUES (?, 0, 0, 0, 1, 0)"),
                    {configs.at(0)}));
    fx.addTemplate(configs.at(0), QStringLiteral("Gastrite crônica"), 0, {}, {QStringLiteral("Gastrite crônica moderada.")});
    // This first exam only serves to show later that Lâmina goes to the host's exam and no other.
    fx.addExam(QStringLiteral("24000001AP"));
    // ids are the stages of the second exam, whose number the host gives.
    const QList<int> ids = fx.addExam(QStringLiteral("24000002AP"));

    StandInHost host;
    host.number = QStringLiteral("24000002AP");
    host.examType = fx.examType;
    host.mayAlter = mayAlter;
    // Loads the second exam's stage into the record the window reaches through cmdExame_Etapa.
    QVERIFY(host.stage.loadById(ids.at(0)));
    // The window is built on the host as its StageContext, with no frmEtapas involved.
    frmTexto text(&host);
    QVERIFY(text.Iniciar());
    text.show();
    // By the time it is shown, the window has asked the host to keep focus on it exactly once.
    QCOMPARE(host.focusAsked, QList<StageWindow *>{&text});
    // The library of the host's stage; the lock the host decides.
    QCOMPARE(listed(&text), QStringList{QStringLiteral("Gastrite crônica")});
    // The title box shows the stage's name, 'Diagnóstico'.
    QCOMPARE(text.titleBox()->toPlainText(), QStringLiteral("Diagnóstico"));
    QCOMPARE(text.reportBox()->isReadOnly(), !mayAlter);
    QCOMPARE(text.titleBox()->isReadOnly(), !mayAlter);
    QLineEdit *slides = text.specialField(QStringLiteral("Lâmina"));
    QVERIFY(slides);
    QCOMPARE(slides->isReadOnly(), !mayAlter);
    // A read-only window is only checked, never written.
    if (!mayAlter)
        return;

    // What is written goes to the host's stage and to the exam the host names.
    QTextCursor(text.reportBox()->document()).insertText(QStringLiteral("Gastrite crônica leve."));
    QTest::keyClicks(slides, QStringLiteral("2"));
    // Exame_Etapa_Salvar saves the report into the host's stage and the special field into the
    // exam the host numbers.
    QVERIFY(text.Exame_Etapa_Salvar());
    QCOMPARE(stageColumn(fx, ids.at(0), QStringLiteral("Descritivo")), QStringLiteral("Gastrite crônica leve."));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Lâmina FROM Exame WHERE Número_Exame = ?"), {QStringLiteral("24000002AP")}).toInt(), 2);
    // The other exam's Lâmina stays NULL.
    QVERIFY(fx.scalar(QStringLiteral("SELECT Lâmina FROM Exame WHERE Número_Exame = ?"), {QStringLiteral("24000001AP")}).isNull());
    QVERIFY(messages.shown().isEmpty());
}

// QTEST_MAIN supplies main and the QApplication that frmTexto and the modal viewer need. It runs
// each private slot once for each data row.
QTEST_MAIN(tst_frmTexto)
#include "tst_frmtexto.moc"
