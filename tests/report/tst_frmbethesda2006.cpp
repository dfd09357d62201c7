/*
 * Drives the Bethesda 2006 window through the stage window, once per database engine row, with a
 * scripted message service recording the messages it raises. The answers go into a
 * Bethesda2006Questionnaire exposed by the form. Its conclude button validates them, stores them
 * as JSON together with the generated text in the exam's Bethesda2006 row, puts the text in the
 * report box and hides the questionnaire; cancel brings the text panel back without storing.
 * Leaving the stage with changed answers stores them the same way. Results are read from the
 * widgets, from the messages, from the answers parsed back from JSON, and from the Bethesda2006
 * and Exame_Etapa tables.
 */
#include "app/MessageService.h"
#include "report/bethesda/Bethesda2006Answers.h"
#include "report/bethesda/Bethesda2006Questionnaire.h"
#include "report/bethesda/Bethesda2006Store.h"
#include "report/bethesda/frmBethesda2006.h"
#include "report/stages/frmEtapas.h"
#include "report/text/FormattingToolbar.h"
#include "report/text/RichText.h"
#include "report/text/RichTextBox.h"
#include "ReportFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// The Bethesda 2006 window (stage kind 12) through its widgets inside the
// stage window, on both engines: the questionnaire in place of the text
// panel, saved (answers, text, stage), refused while incomplete, failing
// (the answers kept on the screen, nothing stored) and cancelled (nothing
// changed), reopened on the stored answers, and locked on a ready stage.
class tst_frmBethesda2006 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each _data twin adds one row per engine for the test body's QFETCH(engine).
    void saved_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void saved();
    void failing_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void failing();
    void cancelled_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void cancelled();
    void locked_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void locked();
};

namespace {

using Bethesda2006Catalog::List;

// Exam number every test here uses; stored() binds it.
const QString Number = QStringLiteral("24000003CP");

// Gives null when the stage window is not a frmBethesda2006; failing relies on this to check that
// the window stayed.
frmBethesda2006 *formOf(const frmEtapas &stages)
{
    return qobject_cast<frmBethesda2006 *>(stages.stageWindow());
}

// The Bethesda2006 table spells its exam column Numero_Exame, without the accent; the column name
// is pasted into the SQL, while the number is bound.
QVariant stored(ReportFixture &fx, const QString &column)
{
    return fx.scalar(QStringLiteral("SELECT %1 FROM Bethesda2006 WHERE Numero_Exame = ?").arg(column), {Number});
}

// Plain text the stage holds in Exame_Etapa; a NULL column reads as an empty string through
// toString.
QString stageText(ReportFixture &fx, int stageId)
{
    return fx.scalar(QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {stageId}).toString();
}

// A negative exam as the user answers it.
void answerNegative(Bethesda2006Questionnaire *q)
{
    // Satisfactory material comes first, since it enables the diagnosis boxes. The rest gives a
    // negative conclusion and the text expected in saved.
    q->satisfactoryOption()->click();
    q->itemBox(List::Epithelia, QStringLiteral("escamoso"))->click();
    q->itemBox(List::Epithelia, QStringLiteral("glandular"))->click();
    q->normalBox()->click();
    q->itemBox(List::Benign, QStringLiteral("inflamacao"))->click();
    q->itemBox(List::Microbiology, QStringLiteral("lactobacillus"))->click();
}

bool refuseWrites(ReportFixture &fx)
{
    // Blocks inserts as well as updates, because in failing the row does not exist yet when the
    // first store runs. SQLite takes one event per trigger, hence two triggers; PostgreSQL takes
    // INSERT OR UPDATE in one.
    const QStringList sql = fx.isPostgres()
        ? QStringList{QStringLiteral("CREATE FUNCTION vl_recusa() RETURNS trigger AS $$ BEGIN "
                                     "RAISE EXCEPTION 'gravação recusada'; END $$ LANGUAGE plpgsql"),
                      QStringLiteral("CREATE TRIGGER vl_recusa BEFORE INSERT OR UPDATE ON Bethesda2006 FOR EACH ROW "
                                     "EXECUTE FUNCTION vl_recusa()")}
        : QStringList{QStringLiteral("CREATE TRIGGER vl_recusa_i BEFORE INSERT ON Bethesda2006 BEGIN SELECT RAISE(ABORT, "
                                     "'gravação recusada'); END"),
                      QStringLiteral("CREATE TRIGGER vl_recusa_u BEFORE UPDATE ON Bethesda2006 BEGIN SELECT RAISE(ABORT, "
                                     "'gravação recusada'); END")};
    for (const QString &statement : sql)
        if (!fx.exec(statement))
            return false;
    return true;
}

// Drops what refuseWrites created on each engine; the SQLite pair is dropped in order, and the
// first failure stops it.
bool allowWrites(ReportFixture &fx)
{
    if (fx.isPostgres())
        return fx.exec(QStringLiteral("DROP TRIGGER vl_recusa ON Bethesda2006"));
    return fx.exec(QStringLiteral("DROP TRIGGER vl_recusa_i")) && fx.exec(QStringLiteral("DROP TRIGGER vl_recusa_u"));
}

} // namespace

void tst_frmBethesda2006::saved()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    // Kind 12 makes the first stage's window a frmBethesda2006; the second stage has no kind.
    fx.addStageGroup({{QStringLiteral("Citologia oncótica (Bethesda 2006)"), 12}, {QStringLiteral("Observações")}});
    const QList<int> ids = fx.addExam(Number);
    // The expected text below is checked with this user's Padrao_Bethesda2006 row holding
    // ConformidadeImprimir 0.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Padrao_Bethesda2006 (ID_Usuario, ConformidadeImprimir) VALUES (?, 0)"), {fx.userId}));

    frmEtapas stages;
    QVERIFY(stages.Iniciar(Number));
    stages.show();
    QApplication::setActiveWindow(&stages);
    frmBethesda2006 *form = formOf(stages);
    QVERIFY(form);
    // A blank text that may be altered: the questionnaire at once, in place of the text panel.
    QVERIFY(form->isQuestionnaireShown());
    Bethesda2006Questionnaire *q = form->questionnaire();
    QVERIFY(q->isVisible());
    QVERIFY(!form->textBox()->isVisible());
    QVERIFY(!form->toolbar()->isVisible());
    // A fresh questionnaire has the pre-analytic accepted option checked and no adequacy chosen.
    QVERIFY(q->acceptedOption()->isChecked());
    QVERIFY(!q->satisfactoryOption()->isChecked());
    QVERIFY(!q->unsatisfactoryOption()->isChecked());
    QVERIFY(messages.shown().isEmpty());

    // Incomplete: the message, nothing stored, the questionnaire stays.
    q->concludeButton()->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Escolha a adequabilidade do material.")});
    QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
    QCOMPARE(q->refusedSection(), QStringLiteral("adequabilidade"));
    QVERIFY(form->isQuestionnaireShown());
    QVERIFY(stored(fx, QStringLiteral("Respostas")).isNull());

    // The diagnosis is enabled for a satisfactory material only.
    QVERIFY(!q->normalBox()->isEnabled());
    answerNegative(q);
    QVERIFY(q->normalBox()->isEnabled());
    // The conclusion label follows the boxes as they are clicked.
    QCOMPARE(q->conclusionLabel()->text(), QStringLiteral("Negativo para lesão intraepitelial ou malignidade."));
    QVERIFY(!q->itemText(List::Microbiology, QStringLiteral("outros"))->isEnabled());
    q->itemBox(List::Microbiology, QStringLiteral("outros"))->click();
    QVERIFY(q->itemText(List::Microbiology, QStringLiteral("outros"))->isEnabled());
    messages.clear();
    q->concludeButton()->click();
    // "Outros" checked with its text empty is refused on the microbiology section.
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Especifique os outros achados da microbiologia.")});
    QCOMPARE(q->refusedSection(), QStringLiteral("microbiologia"));
    // Unchecking "outros" again leaves microbiologyOther empty in the stored answers.
    q->itemBox(List::Microbiology, QStringLiteral("outros"))->click();
    // An atypia with "dentro dos limites" is refused; the conclusion follows the answers.
    q->itemBox(List::Squamous, QStringLiteral("lsil"))->click();
    QCOMPARE(q->conclusionLabel()->text(), QStringLiteral("Lesão intraepitelial escamosa de baixo grau."));
    messages.clear();
    q->concludeButton()->click();
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("\"Dentro dos limites da normalidade\" não pode ser escolhido junto com atipias celulares.")});
    // Unchecking lsil leaves a negative answer set; the typed note becomes the last line of the
    // text.
    q->itemBox(List::Squamous, QStringLiteral("lsil"))->click();
    QTest::keyClicks(q->conclusionNoteText(), QStringLiteral("Repetir em um ano."));
    messages.clear();

    // Concluded: stored, the text in the report box, the text panel back.
    q->concludeButton()->click();
    // If the store raised a message, QVERIFY2 prints all the messages joined with '|'.
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QVERIFY(!form->isQuestionnaireShown());
    QVERIFY(form->textBox()->isVisible());
    QVERIFY(form->toolbar()->isVisible());
    const QString N = QStringLiteral("\r\n");
    const QString expected = QStringLiteral("Exame citopatológico cervicovaginal") + N + N
        + QStringLiteral("Avaliação pré-analítica: Amostra aceita.") + N + N + QStringLiteral("Adequabilidade do material: Satisfatória.")
        + N + QStringLiteral("Epitélios representados na amostra: escamoso, glandular.") + N + N
        + QStringLiteral("Diagnóstico descritivo:") + N + QStringLiteral("\tDentro dos limites da normalidade no material examinado.") + N
        + QStringLiteral("\tAlterações celulares benignas reativas ou reparativas: inflamação.") + N + N
        + QStringLiteral("Microbiologia: Lactobacillus sp.") + N + N
        + QStringLiteral("Conclusão: Negativo para lesão intraepitelial ou malignidade.") + N + QStringLiteral("Repetir em um ano.");
    QCOMPARE(form->textBox()->plainTwin(), expected);
    QVERIFY(form->textBox()->isChanged());
    // The Texto column holds the same plain text as the report box.
    QCOMPARE(stored(fx, QStringLiteral("Texto")).toString(), expected);
    QCOMPARE(stored(fx, QStringLiteral("ID_Usuario")).toInt(), fx.userId);
    QVERIFY(stored(fx, QStringLiteral("Data_Alteracao")).toDateTime().isValid());
    Bethesda2006Answers answers;
    QString error;
    // fromJson returns false and fills error when it cannot read the JSON; here it must parse, and
    // the result must equal the questionnaire's answers, so what is stored reads back unchanged.
    QVERIFY(Bethesda2006Answers::fromJson(stored(fx, QStringLiteral("Respostas")).toString().toUtf8(), &answers, &error));
    QCOMPARE(answers, q->answers());
    QCOMPARE(answers.epithelia, (QStringList{QStringLiteral("escamoso"), QStringLiteral("glandular")}));
    QVERIFY(answers.microbiologyOther.isEmpty());

    // The stage keeps the text when the window is left.
    QVERIFY(stages.Sair());
    QCOMPARE(stageText(fx, ids.at(0)), expected);

    // Reopened: the text panel with the stored text; the questionnaire shows the stored answers.
    QVERIFY(stages.Iniciar(Number));
    form = formOf(stages);
    QVERIFY(!form->isQuestionnaireShown());
    QCOMPARE(form->textBox()->plainTwin(), expected);
    form->stepByStepButton()->click();
    QVERIFY(form->isQuestionnaireShown());
    q = form->questionnaire();
    QCOMPARE(q->answers(), answers);
    QVERIFY(q->satisfactoryOption()->isChecked());
    QVERIFY(q->itemBox(List::Epithelia, QStringLiteral("glandular"))->isChecked());
    QCOMPARE(q->conclusionNoteText()->text(), QStringLiteral("Repetir em um ano."));
    // Changed and left open: leaving stores it as "Concluir" does.
    q->itemBox(List::Microbiology, QStringLiteral("cocos"))->click();
    QVERIFY(q->isChanged());
    QVERIFY(stages.Sair());
    QVERIFY(messages.shown().isEmpty());
    // The microbiology items are joined with "; " and end with a period: "Lactobacillus sp."
    // becomes "Lactobacillus sp; Cocos.".
    QVERIFY(stageText(fx, ids.at(0)).contains(QStringLiteral("Microbiologia: Lactobacillus sp; Cocos.")));
    QVERIFY(stored(fx, QStringLiteral("Respostas")).toString().contains(QStringLiteral("\"cocos\"")));
    // The second store updated the exam's one row; no second row was added.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Bethesda2006")).toInt(), 1);
}

// A failed store shows the error form; the questionnaire stays with the
// user's answers and nothing is written, until the store works again.
void tst_frmBethesda2006::failing()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addStageGroup({{QStringLiteral("Citologia oncótica (Bethesda 2006)"), 12}});
    const QList<int> ids = fx.addExam(Number);
    // Writes are blocked before the window opens, so the first store, an insert, fails.
    QVERIFY2(refuseWrites(fx), qPrintable(fx.error()));

    frmEtapas stages;
    QVERIFY(stages.Iniciar(Number));
    stages.show();
    frmBethesda2006 *form = formOf(stages);
    Bethesda2006Questionnaire *q = form->questionnaire();
    QVERIFY(form->isQuestionnaireShown());
    // With a rejected sample the adequacy options are disabled, and the rejection reason alone
    // completes the answers.
    q->rejectedOption()->click();
    q->itemBox(List::RejectionReasons, QStringLiteral("lamina-danificada"))->click();
    QCOMPARE(q->conclusionLabel()->text(), QStringLiteral("Amostra rejeitada."));
    QVERIFY(!q->satisfactoryOption()->isEnabled());
    q->concludeButton()->click();
    QCOMPARE(messages.shown().size(), 1);
    QVERIFY2(messages.lastText().startsWith(QStringLiteral("Ao salvar o Bethesda, ocorreu o seguinte erro:\n\n")),
             qPrintable(messages.lastText()));
    QVERIFY2(messages.lastText().contains(QStringLiteral("gravação recusada")), qPrintable(messages.lastText()));
    QVERIFY(form->isQuestionnaireShown());
    QVERIFY(q->rejectedOption()->isChecked());
    QVERIFY(q->itemBox(List::RejectionReasons, QStringLiteral("lamina-danificada"))->isChecked());
    // Nothing reached the report box, and a COUNT of 0 shows that no row was inserted.
    QVERIFY(form->textBox()->toPlainText().trimmed().isEmpty());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Bethesda2006")).toInt(), 0);

    // Leaving with the answers unsaved is refused the same way.
    messages.clear();
    // Sair tries the store again and refuses to leave, keeping the form and the stage's empty
    // Descritivo.
    QVERIFY(!stages.Sair());
    QCOMPARE(messages.shown().size(), 1);
    QVERIFY(formOf(stages));
    QVERIFY(stageText(fx, ids.at(0)).isEmpty());

    QVERIFY(allowWrites(fx));
    messages.clear();
    // The same questionnaire object, still holding the answers, concludes once writes are allowed
    // again.
    q->concludeButton()->click();
    QVERIFY(messages.shown().isEmpty());
    QVERIFY(!form->isQuestionnaireShown());
    // The reason key "lamina-danificada" appears in the written report as its display text.
    QVERIFY(form->textBox()->toPlainText().contains(QStringLiteral("Amostra rejeitada por: lâmina danificada ou ausente.")));
    QVERIFY(stages.Sair());
    QVERIFY(stageText(fx, ids.at(0)).contains(QStringLiteral("Conclusão: Amostra rejeitada.")));
}

// "Cancelar" brings the text back untouched and stores nothing.
void tst_frmBethesda2006::cancelled()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addStageGroup({{QStringLiteral("Citologia oncótica (Bethesda 2006)"), 12}});
    const QList<int> ids = fx.addExam(Number);
    // The store saves a row directly, outside the window; its rtf() and text() are then written
    // into the stage's two columns, so the window opens as it would after an earlier conclusion.
    Bethesda2006Store store;
    Bethesda2006Answers given;
    given.adequacy = Bethesda2006Answers::Adequacy::Satisfactory;
    given.normal = true;
    // Only adequacy and normal are set, and a default Bethesda2006Layout is passed.
    QVERIFY(store.save(Number, given, Bethesda2006Layout(), fx.userId));
    // The stored JSON is kept to show later that cancel writes nothing.
    const QString json = stored(fx, QStringLiteral("Respostas")).toString();
    QVERIFY(fx.setStage(ids.at(0), QStringLiteral("Descritivo_RTF"), store.rtf()));
    QVERIFY(fx.setStage(ids.at(0), QStringLiteral("Descritivo"), store.text()));

    frmEtapas stages;
    QVERIFY(stages.Iniciar(Number));
    stages.show();
    frmBethesda2006 *form = formOf(stages);
    QVERIFY(!form->isQuestionnaireShown());
    const QString before = form->textBox()->plainTwin();
    QCOMPARE(before, store.text());
    // startQuestionnaire returns true when the questionnaire opens, loaded here from the stored
    // answers with normal checked.
    QVERIFY(form->startQuestionnaire());
    Bethesda2006Questionnaire *q = form->questionnaire();
    QVERIFY(q->normalBox()->isChecked());
    // These changes are then cancelled; the text and the stored JSON stay as they were.
    q->normalBox()->click();
    q->itemBox(List::Squamous, QStringLiteral("hsil"))->click();
    q->cancelButton()->click();
    QVERIFY(!form->isQuestionnaireShown());
    QCOMPARE(form->textBox()->plainTwin(), before);
    QVERIFY(!form->textBox()->isChanged());
    QCOMPARE(stored(fx, QStringLiteral("Respostas")).toString(), json);
    QVERIFY(stages.Sair());
    QCOMPARE(stageText(fx, ids.at(0)), store.text());
    QVERIFY(messages.shown().isEmpty());

    // Answers that cannot be read: the error, no questionnaire, nothing overwritten.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Bethesda2006 SET Respostas = ?"), {QStringLiteral("{\"formato\":\"outro\"}")}));
    QVERIFY(stages.Iniciar(Number));
    form = formOf(stages);
    // startQuestionnaire fails with one message and leaves the row untouched.
    QVERIFY(!form->startQuestionnaire());
    QCOMPARE(messages.shown().size(), 1);
    QVERIFY(messages.lastText().startsWith(QStringLiteral("Ao ler as respostas do Bethesda 2006, ocorreu o seguinte erro:")));
    QVERIFY(!form->isQuestionnaireShown());
    QCOMPARE(stored(fx, QStringLiteral("Respostas")).toString(), QStringLiteral("{\"formato\":\"outro\"}"));
}

// A ready stage shows its text locked: no questionnaire, no button, no toolbar.
void tst_frmBethesda2006::locked()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addStageGroup({{QStringLiteral("Citologia oncótica (Bethesda 2006)"), 12}});
    const QList<int> ids = fx.addExam(Number);
    // The stage is marked ready through its Pronto column before the window opens.
    QVERIFY(fx.setStage(ids.at(0), QStringLiteral("Pronto"), 1));

    frmEtapas stages;
    QVERIFY(stages.Iniciar(Number));
    stages.show();
    frmBethesda2006 *form = formOf(stages);
    QVERIFY(!form->isQuestionnaireShown());
    // On a ready stage the step-by-step button and the toolbar are disabled, the text is
    // read-only, and startQuestionnaire returns false.
    QVERIFY(!form->stepByStepButton()->isEnabled());
    QVERIFY(!form->toolbar()->isEnabled());
    QVERIFY(form->textBox()->isReadOnly());
    QVERIFY(!form->startQuestionnaire());
    // Unmarked: the blank text starts the questionnaire.
    stages.setStageReady(ids.at(0), false);
    // After unmarking, the blank text opens the questionnaire at once, as in saved.
    form = formOf(stages);
    QVERIFY(form->stepByStepButton()->isEnabled());
    QVERIFY(form->isQuestionnaireShown());
    QVERIFY(messages.shown().isEmpty());
    // Marked ready again while the questionnaire is open and unchanged: the text comes back, locked.
    stages.setStageReady(ids.at(0), true);
    QVERIFY(!form->isQuestionnaireShown());
    QVERIFY(form->textBox()->isReadOnly());
    QVERIFY(messages.shown().isEmpty());
}

// QTEST_MAIN supplies a main with a QApplication, which the widgets need.
QTEST_MAIN(tst_frmBethesda2006)
#include "tst_frmbethesda2006.moc"
