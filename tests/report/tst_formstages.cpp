/*
 * Drives the stage window (frmEtapas) over fixture exams and checks, through the widgets of the
 * window each stage kind opens, both the database rows that get written and the report text that
 * is generated. Each test fetches an engine from its _data rows, builds its data with a
 * ReportFixture, and reads what the windows said from a ScriptedMessageService. The usual sequence
 * is Iniciar on an exam number, which opens the first listed stage or a given stage id. The test
 * then reaches the child window through stageWindow, acts on its widgets, and calls Sair. A false
 * Sair leaves the same window open with its edits kept. Helpers in the anonymous namespace read
 * exam columns, add physicians with their users, install and drop an update-refusing trigger, and
 * list widget entries.
 */
#include "app/exam/CurrentExam.h"
#include "app/MessageService.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "report/forms/EchoReport.h"
#include "report/forms/frmCompilacaoLaudo.h"
#include "report/forms/frmEco.h"
#include "report/forms/frmFormulario.h"
#include "report/forms/frmMedicos.h"
#include "report/stages/frmEtapas.h"
#include "report/text/RichText.h"
#include "report/text/RichTextBox.h"
#include "ReportFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

// The measurement, form, physicians and compilation windows through their
// widgets inside the stage window, on both engines: the rows each writes
// (exam values, responsible row, trainees, compilation choices) and the
// report texts they generate.
class tst_FormStages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each _data function adds the engine column and the rows TestDatabases provides, so the
    // matching test runs once per row and reads its engine with QFETCH.
    void echo_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void echo();
    void form_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void form();
    void formSaveFailureKeepsMarks_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void formSaveFailureKeepsMarks();
    void formWritesRefused_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void formWritesRefused();
    void formWritesItsOwnExam_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void formWritesItsOwnExam();
    void trainees_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void trainees();
    void compilation_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void compilation();
};

namespace {

// qobject_cast yields nullptr when the current stage opened a window of another type or none,
// which is why the tests QVERIFY the result before using it.
template<typename W> W *windowOf(const frmEtapas &stages)
{
    return qobject_cast<W *>(stages.stageWindow());
}

// The column name is pasted into the SQL with arg, so it must be a literal column name; the exam
// number is bound as a parameter. Tests use isNull on the result to show a column was never
// written.
QVariant examValue(ReportFixture &fx, const QString &number, const QString &column)
{
    return fx.scalar(QStringLiteral("SELECT %1 FROM Exame WHERE Número_Exame = ?").arg(column), {number});
}

// A physician with an active pathologist user in the fixture's profile.
int addPhysician(ReportFixture &fx, const QString &name, const QString &crm, int type = 1, bool active = true,
                 bool pathologist = true)
{
    // Three inserts: the Patologista row, a non-master Usuário linked to it through
    // ID_Patologista, and a Usuario_Perfil row joining that user to the fixture's profile. The
    // trainees test passes type 2 for the physicians its trainee list shows.
    fx.exec(QStringLiteral("INSERT INTO Patologista (Patologista_Nome, CRM, ID_Responsavel_Tipo) VALUES (?, ?, ?)"), {name, crm, type});
    // The login is "u" followed by this id, so each added physician gets a distinct user name.
    const int id = fx.lastId(QStringLiteral("Patologista"), QStringLiteral("ID_Patologista"));
    fx.exec(QStringLiteral("INSERT INTO Usuário (Usuário, Nome, Ativo, Master, ÉPatologista, ID_Patologista) VALUES (?, ?, ?, 0, ?, ?)"),
            {QStringLiteral("u%1").arg(id), name, active ? 1 : 0, pathologist ? 1 : 0, id});
    // The user's own id is needed for the profile link. The function still returns the Patologista
    // id, which is the value the tests compare against the responsible and trainee columns.
    const int user = fx.lastId(QStringLiteral("Usuário"), QStringLiteral("ID_Usuário"));
    fx.exec(QStringLiteral("INSERT INTO Usuario_Perfil (ID_Usuario, ID_Perfil) VALUES (?, ?)"), {user, fx.profileId});
    return id;
}

// Every update of `table` fails in the engine, as a lost lock or a revoked
// right would make it fail.
bool refuseUpdates(ReportFixture &fx, const QString &table)
{
    // PostgreSQL needs a plpgsql trigger function before the trigger itself, and CREATE OR REPLACE
    // lets a second call reuse it. SQLite raises inline with RAISE(ABORT). The result is true only
    // when every statement succeeded, because && short-circuits. The raised text "gravação
    // recusada" is what formWritesRefused later looks for in the error box.
    if (fx.isPostgres())
        return fx.exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_update() RETURNS trigger AS $$ BEGIN "
                                      "RAISE EXCEPTION 'gravação recusada'; END $$ LANGUAGE plpgsql"))
               && fx.exec(QStringLiteral("CREATE TRIGGER refused BEFORE UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION refuse_update()")
                              .arg(table));
    return fx.exec(QStringLiteral("CREATE TRIGGER refused BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'gravação recusada'); END")
                       .arg(table));
}

bool allowUpdates(ReportFixture &fx, const QString &table)
{
    // PostgreSQL scopes trigger names to a table, so DROP needs the table. SQLite names are
    // schema-wide, so the shared name "refused" must be dropped before another table can be
    // refused.
    return fx.exec(fx.isPostgres() ? QStringLiteral("DROP TRIGGER refused ON %1").arg(table) : QStringLiteral("DROP TRIGGER refused"));
}

QStringList entries(const QComboBox *list)
{
    // Collects item texts in display order; an empty combo yields an empty list.
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

// When checked is given, it receives one Qt::Checked flag per item, in the same order as the
// returned texts, so the two lists can be compared side by side.
QStringList entries(const QListWidget *list, QList<bool> *checked = nullptr)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        out << list->item(i)->text();
        if (checked)
            *checked << (list->item(i)->checkState() == Qt::Checked);
    }
    return out;
}

void typeInto(QLineEdit *box, const QString &text)
{
    // selectAll makes the typed keys replace the current text. keyClicks sends real key events, so
    // validators and per-keystroke handlers run. This is how "x31" becomes "31" and the index box
    // follows each key.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace

void tst_FormStages::echo()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    // Records each message the windows show; tests compare texts(), the title of shown() entries,
    // and whether shown() stayed empty.
    ScriptedMessageService messages;
    // addExam returns the exam's stage row ids in group order. ids.at(0) is therefore the
    // Exame_Etapa id of the single kind-11 stage, read back after Sair.
    const QList<int> ids = [&] {
        fx.addStageGroup({{QStringLiteral("Ecocardiograma"), 11}});
        return fx.addExam(QStringLiteral("24000001EC"));
    }();
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001EC")));
    stages.show();
    frmEco *eco = windowOf<frmEco>(stages);
    QVERIFY(eco);
    QCOMPARE(eco->field(EchoReport::Height)->text(), QStringLiteral("183"));
    QCOMPARE(eco->field(EchoReport::Weight)->text(), QStringLiteral("70"));
    // Update stays disabled until a calculation has succeeded.
    QVERIFY(!eco->updateButton()->isEnabled());

    // A blank field stops the calculation with its message and takes the focus.
    eco->field(EchoReport::AE)->clear();
    // With AE blank the calculation stops at that field, so the area box stays empty and Update
    // stays disabled.
    eco->calculateButton()->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Favor preencher o campo AE")});
    QCOMPARE(messages.shown().first().title, QStringLiteral("Erro"));
    QCOMPARE(eco->window()->focusWidget(), eco->field(EchoReport::AE));
    QVERIFY(!eco->updateButton()->isEnabled());
    QVERIFY(eco->areaBox()->text().isEmpty());
    messages.clear();

    // Letters are refused by the box; the comma is the decimal mark.
    typeInto(eco->field(EchoReport::AE), QStringLiteral("x31"));
    QCOMPARE(eco->field(EchoReport::AE)->text(), QStringLiteral("31"));
    // The comma is typed as the decimal mark and read as 34.5; the area is shown with a comma and
    // two decimals.
    typeInto(eco->field(EchoReport::Weight), QStringLiteral("34,5"));
    eco->calculateButton()->click();
    // 71.84 × 34.5^0.425 × 183^0.725 / 10000 = 1.4132
    QCOMPARE(eco->areaBox()->text(), QStringLiteral("1,41"));
    QVERIFY(eco->updateButton()->isEnabled());
    // Update writes the generated text into the report box. AO 28 sits between the bands, so its
    // line ends without a range.
    eco->updateButton()->click();
    // Between the bands: no range.
    QVERIFY(eco->reportBox()->toPlainText().contains(QStringLiteral("Aorta (AO):\t\t\t\t\t28\t\t\n")));

    // Editing a field after a calculation disables Update again, so an area computed from the old
    // weight cannot be written.
    typeInto(eco->field(EchoReport::Weight), QStringLiteral("35"));
    QVERIFY(!eco->updateButton()->isEnabled());
    // With 35 kg the same formula gives 1,42, which the stored text below shows.
    eco->calculateButton()->click();
    eco->updateButton()->click();
    // Sair saves the box text as the stage's Descritivo. The stored lines end in \r\n, while the
    // box's plain text uses \n.
    QVERIFY(stages.Sair());
    const QString stored = fx.scalar(QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toString();
    QVERIFY2(stored.contains(QStringLiteral("Peso KG:\t\t\t\t\t35\t\r\nSuperfície Corpórea:\t\t\t\t1,42\t\r\n")), qPrintable(stored));
    // AE 31 is above its band, so the line carries the range text; EDPPVE 9 does the same for its
    // band.
    QVERIFY(stored.contains(QStringLiteral("Átrio Esquerdo (AE):\t\t\t\t31\t\t(20 a 30 mm)")));
    QVERIFY(stored.contains(QStringLiteral("Esp. Diast. Parede Posterior do VE (EDPPVE):\t9\t\t(7 a 8 mm)")));
    QVERIFY(messages.shown().isEmpty());

    // A ready stage opens locked.
    QVERIFY(fx.setStage(ids.at(0), QStringLiteral("Pronto"), 1));
    frmEtapas again;
    QVERIFY(again.Iniciar(QStringLiteral("24000001EC")));
    eco = windowOf<frmEco>(again);
    QVERIFY(!eco->calculateButton()->isEnabled());
    QVERIFY(eco->field(EchoReport::Weight)->isReadOnly());
    QVERIFY(eco->reportBox()->isReadOnly());
}

void tst_FormStages::form()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    // Carla and Bruno are active pathologist users; the inactive user and the non-pathologist are
    // added only to show they are left out of the lists.
    const int carla = addPhysician(fx, QStringLiteral("Dra. Carla D'Ávila"), QStringLiteral("CRM-SP 1"));
    const int bruno = addPhysician(fx, QStringLiteral("Dr. Bruno Lima"), QStringLiteral("CRM-SP 2"), 2);
    addPhysician(fx, QStringLiteral("Dr. Inativo"), QStringLiteral("CRM-SP 3"), 1, false);
    addPhysician(fx, QStringLiteral("Sr. Secretário"), QStringLiteral("-"), 1, true, false);
    fx.addStageGroup({{QStringLiteral("Dados"), 3}, {QStringLiteral("Responsáveis"), 7}});
    // The exam number and Carla's name both carry an apostrophe, so these checks cover values that
    // need quoting in SQL.
    const QString number = QStringLiteral("24'000001AP");
    fx.addExam(number);
    // Only weight and height are set, so the third box starts at "0" even though both values are
    // present.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Exame SET Peso = 62.5, Altura = 1.6 WHERE Número_Exame = ?"), {number}));

    frmEtapas stages;
    QVERIFY(stages.Iniciar(number));
    stages.show();
    frmFormulario *form = windowOf<frmFormulario>(stages);
    QVERIFY(form);
    QCOMPARE(form->dataBox(0)->text(), QStringLiteral("62,5"));
    QCOMPARE(form->dataBox(1)->text(), QStringLiteral("1,6"));
    QCOMPARE(form->dataBox(2)->text(), QStringLiteral("0"));
    // Active pathologist users of the clinic, by name, after a blank entry.
    QCOMPARE(entries(form->responsibleList(0)),
             (QStringList{QString(), QStringLiteral("Dr. Bruno Lima"), QStringLiteral("Dra. Carla D'Ávila")}));
    // Opening added the exam's responsible row.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Responsável WHERE Número_Exame = ?"), {number}).toInt(), 1);

    // A choice is written at once; the blank entry is refused and put back.
    form->choose(frmFormulario::Signer, 2);
    form->choose(frmFormulario::Trainee, 1);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Responsável FROM Exame_Responsável WHERE Número_Exame = ?"), {number}).toInt(), carla);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Estagiário FROM Exame_Responsável WHERE Número_Exame = ?"), {number}).toInt(), bruno);
    // The combo is moved to the blank entry first, so choose sees index 0. It refuses the blank
    // with a message and leaves ID_Assistente null.
    form->responsibleList(frmFormulario::Assistant)->setCurrentIndex(0);
    form->choose(frmFormulario::Assistant, 0);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Selecione um médico.")});
    QVERIFY(fx.scalar(QStringLiteral("SELECT ID_Assistente FROM Exame_Responsável WHERE Número_Exame = ?"), {number}).isNull());
    messages.clear();

    // Typed with the decimal comma; the index follows each keystroke.
    typeInto(form->dataBox(0), QStringLiteral("70,5"));
    typeInto(form->dataBox(1), QStringLiteral("1,75"));
    QCOMPARE(form->dataBox(2)->text(), QStringLiteral("23,02"));
    QVERIFY(form->dataChanged());

    // Selecting the next stage closes (and saves) this one.
    stages.selectStage(stages.listedStageIds().at(1));
    QCOMPARE(examValue(fx, number, QStringLiteral("Peso")).toDouble(), 70.5);
    QCOMPARE(examValue(fx, number, QStringLiteral("Altura")).toDouble(), 1.75);
    QCOMPARE(examValue(fx, number, QStringLiteral("Massa_Corpórea")).toDouble(), 23.02);
    // The signer (list 0) names the exam's responsible, as typed.
    QCOMPARE(examValue(fx, number, QStringLiteral("Patologista_Responsável")).toString(), QStringLiteral("Dra. Carla D'Ávila"));

    // Kind 7 is the same window, on the same row.
    form = windowOf<frmFormulario>(stages);
    QVERIFY(form);
    QCOMPARE(form->responsibleList(0)->currentText(), QStringLiteral("Dra. Carla D'Ávila"));
    QCOMPARE(form->responsibleList(1)->currentText(), QStringLiteral("Dr. Bruno Lima"));
    QCOMPARE(form->dataBox(2)->text(), QStringLiteral("23,02"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Responsável WHERE Número_Exame = ?"), {number}).toInt(), 1);
    QVERIFY(stages.Sair());
    QVERIFY(messages.shown().isEmpty());
}

void tst_FormStages::formSaveFailureKeepsMarks()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addStageGroup({{QStringLiteral("Dados"), 3}});
    fx.addExam(QStringLiteral("24000001AP"));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    stages.show();
    frmFormulario *form = windowOf<frmFormulario>(stages);
    // 81 / (1.8 × 1.8) = 81 / 3.24 = 25, shown as "25,00" with two decimals.
    typeInto(form->dataBox(0), QStringLiteral("81"));
    typeInto(form->dataBox(1), QStringLiteral("1,8"));

    // Another workstation signs the exam: the write is refused and the window stays.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Exame SET Assinatura = 1 WHERE Número_Exame = '24000001AP'")));
    QVERIFY(!stages.Sair());
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Exame está assinado, portanto nenhuma alteração é permitida.")});
    QVERIFY(examValue(fx, QStringLiteral("24000001AP"), QStringLiteral("Peso")).isNull());
    QCOMPARE(windowOf<frmFormulario>(stages), form);
    QVERIFY(form->dataChanged());
    QCOMPARE(form->dataBox(2)->text(), QStringLiteral("25,00"));

    // Withdrawn again: the kept values are written on the next try.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Exame SET Assinatura = 0 WHERE Número_Exame = '24000001AP'")));
    QVERIFY(stages.Sair());
    QCOMPARE(examValue(fx, QStringLiteral("24000001AP"), QStringLiteral("Peso")).toDouble(), 81.0);
    QCOMPARE(examValue(fx, QStringLiteral("24000001AP"), QStringLiteral("Massa_Corpórea")).toDouble(), 25.0);
}

void tst_FormStages::formWritesRefused()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    const int carla = addPhysician(fx, QStringLiteral("Dra. Carla Mendes"), QStringLiteral("CRM-SP 1"));
    fx.addStageGroup({{QStringLiteral("Dados"), 3}});
    fx.addExam(QStringLiteral("24000001AP"));
    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    stages.show();
    frmFormulario *form = windowOf<frmFormulario>(stages);

    // A refused choice: the error box, and the list shows what is stored.
    QVERIFY(refuseUpdates(fx, QStringLiteral("Exame_Responsável")));
    QComboBox *signer = form->responsibleList(frmFormulario::Signer);
    signer->setCurrentIndex(1);
    form->choose(frmFormulario::Signer, 1);
    QCOMPARE(messages.shown().size(), 1);
    // The error box text is a fixed prefix naming the statement, followed by the engine's message.
    // The engine's message is why the trigger's text must appear in it.
    QVERIFY2(messages.lastText().startsWith(QStringLiteral("Ao executar a instrução SQL 'Update Exame_Responsável', ocorreu o "
                                                           "seguinte erro:\n\n")),
             qPrintable(messages.lastText()));
    QVERIFY(messages.lastText().contains(QStringLiteral("gravação recusada")));
    // The combo goes back to index 0 because the stored responsible is still null.
    QCOMPARE(signer->currentIndex(), 0);
    // No WHERE is needed: this test's only responsible row is the one created when the form
    // opened.
    QVERIFY(fx.scalar(QStringLiteral("SELECT ID_Responsável FROM Exame_Responsável")).isNull());
    QVERIFY(allowUpdates(fx, QStringLiteral("Exame_Responsável")));
    // Once the trigger is dropped, the same choice is written.
    form->choose(frmFormulario::Signer, 1);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Responsável FROM Exame_Responsável")).toInt(), carla);
    messages.clear();

    // A refused exam write: the box, the window stays with its marks.
    typeInto(form->dataBox(0), QStringLiteral("72,4"));
    QVERIFY(refuseUpdates(fx, QStringLiteral("Exame")));
    QVERIFY(!stages.Sair());
    QCOMPARE(messages.shown().size(), 1);
    QVERIFY(messages.lastText().startsWith(QStringLiteral("Ao salvar os dados do exame, ocorreu o seguinte erro:\n\n")));
    QCOMPARE(windowOf<frmFormulario>(stages), form);
    QVERIFY(form->dataChanged());
    QCOMPARE(form->dataBox(0)->text(), QStringLiteral("72,4"));
    QVERIFY(examValue(fx, QStringLiteral("24000001AP"), QStringLiteral("Peso")).isNull());
    QVERIFY(allowUpdates(fx, QStringLiteral("Exame")));
    // The retry writes both the weight and the signer's name chosen earlier.
    QVERIFY(stages.Sair());
    QCOMPARE(examValue(fx, QStringLiteral("24000001AP"), QStringLiteral("Peso")).toDouble(), 72.4);
    QCOMPARE(examValue(fx, QStringLiteral("24000001AP"), QStringLiteral("Patologista_Responsável")).toString(),
             QStringLiteral("Dra. Carla Mendes"));
}

void tst_FormStages::formWritesItsOwnExam()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addStageGroup({{QStringLiteral("Dados"), 3}});
    fx.addExam(QStringLiteral("24000001AP"));
    fx.addExam(QStringLiteral("24000002AP"));

    // The workspace shows another exam: this stage's exam is written all the same.
    CurrentExam shown(ConnectionHolder::database());
    QVERIFY(shown.open(QStringLiteral("24000002AP")));
    int heard = 0;
    connect(&shown, &CurrentExam::changed, this, [&heard] { ++heard; });
    frmEtapas stages;
    // The stage window is given the workspace exam but works on 24000001AP. Saving must write that
    // exam's row and leave the workspace exam unchanged and silent.
    stages.setExam(&shown);
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    typeInto(windowOf<frmFormulario>(stages)->dataBox(0), QStringLiteral("64"));
    QVERIFY(stages.Sair());
    QCOMPARE(examValue(fx, QStringLiteral("24000001AP"), QStringLiteral("Peso")).toDouble(), 64.0);
    QVERIFY(examValue(fx, QStringLiteral("24000002AP"), QStringLiteral("Peso")).isNull());
    QCOMPARE(heard, 0);
    QCOMPARE(shown.number(), QStringLiteral("24000002AP"));

    // Showing this exam: the workspace's exam reads the new values.
    QVERIFY(shown.open(QStringLiteral("24000001AP")));
    heard = 0;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    typeInto(windowOf<frmFormulario>(stages)->dataBox(0), QStringLiteral("66"));
    QVERIFY(stages.Sair());
    QCOMPARE(shown.state().value(QStringLiteral("Peso")).toDouble(), 66.0);
    QVERIFY(heard > 0);
    QVERIFY(messages.shown().isEmpty());
}

void tst_FormStages::trainees()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    // Carla (type 1) and the inactive type-2 physician are absent from the trainee list below;
    // only active type-2 physicians are offered.
    addPhysician(fx, QStringLiteral("Dra. Carla Mendes"), QStringLiteral("CRM-SP 1"));
    const int paulo = addPhysician(fx, QStringLiteral("Dr. Paulo Reis"), QStringLiteral("CRM-SP 20"), 2);
    const int ana = addPhysician(fx, QStringLiteral("Dra. Ana Souza"), QStringLiteral("CRM-SP 21"), 2);
    addPhysician(fx, QStringLiteral("Dr. Ex-estagiário"), QStringLiteral("CRM-SP 22"), 2, false);
    const QList<int> ids1 = [&] {
        fx.addStageGroup({{QStringLiteral("Médicos"), 10}});
        return fx.addExam(QStringLiteral("24000001AP"));
    }();
    fx.addExam(QStringLiteral("24000002AP"));

    // Paulo is first checked on the second exam, so the later removal from the first exam can be
    // shown to leave that row in place.
    frmEtapas second;
    QVERIFY(second.Iniciar(QStringLiteral("24000002AP")));
    windowOf<frmMedicos>(second)->setTraineeChecked(paulo, true);
    QVERIFY(second.Sair());

    frmEtapas stages;
    QVERIFY(stages.Iniciar(QStringLiteral("24000001AP")));
    stages.show();
    frmMedicos *medicos = windowOf<frmMedicos>(stages);
    QVERIFY(medicos);
    QList<bool> checked;
    // The list order is Paulo then Ana, not by name, and Paulo's check on the other exam does not
    // carry over.
    QCOMPARE(entries(medicos->traineeList(), &checked), (QStringList{QStringLiteral("Dr. Paulo Reis"), QStringLiteral("Dra. Ana Souza")}));
    QCOMPARE(checked, (QList<bool>{false, false}));
    // Each check inserts its type-2 row at once and adds a "name - CRM" line to the report, in
    // list order.
    medicos->setTraineeChecked(paulo, true);
    medicos->setTraineeChecked(ana, true);
    QCOMPARE(medicos->reportBox()->toPlainText(), QStringLiteral("Dr. Paulo Reis - CRM-SP 20\nDra. Ana Souza - CRM-SP 21"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Responsaveis WHERE Número_Exame = '24000001AP' "
                                      "AND ID_Responsavel_Tipo = 2")).toInt(), 2);
    // Position 3 falls inside the first line; the generated text uses a 10-point font.
    QTextCursor at(medicos->reportBox()->document());
    at.setPosition(3);
    QCOMPARE(at.charFormat().fontPointSize(), 10.0);

    // Unchecking needs its permission; a refusal puts the check back.
    QVERIFY(fx.setPermission(QStringLiteral("RemoverEstagiarios"), 0));
    medicos->setTraineeChecked(paulo, false);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("O usuário não tem permissão para remover estagiários do exame.")});
    QCOMPARE(medicos->traineeList()->item(0)->checkState(), Qt::Checked);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Responsaveis WHERE Número_Exame = '24000001AP'")).toInt(), 2);
    messages.clear();

    // With the value 2 the same uncheck goes through, removing Paulo's row and his report line.
    QVERIFY(fx.setPermission(QStringLiteral("RemoverEstagiarios"), 2));
    medicos->setTraineeChecked(paulo, false);
    QCOMPARE(medicos->reportBox()->toPlainText(), QStringLiteral("Dra. Ana Souza - CRM-SP 21"));
    QVERIFY(stages.Sair());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids1.at(0)}).toString(),
             QStringLiteral("Dra. Ana Souza - CRM-SP 21"));
    // Removed from this exam, he stays on the other one.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Responsavel FROM Exame_Responsaveis WHERE Número_Exame = '24000001AP'")).toInt(), ana);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Responsavel FROM Exame_Responsaveis WHERE Número_Exame = '24000002AP'")).toInt(), paulo);
    QVERIFY(messages.shown().isEmpty());

    // Reopened: the checks are what the exam holds.
    frmEtapas again;
    QVERIFY(again.Iniciar(QStringLiteral("24000001AP")));
    checked.clear();
    entries(windowOf<frmMedicos>(again)->traineeList(), &checked);
    QCOMPARE(checked, (QList<bool>{false, true}));
}

void tst_FormStages::compilation()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    // addStageGroup returns the configuration ids in the order given. The fourth entry is kind 9,
    // the compilation window. current.at(3) is therefore the compilation stage of the exam being
    // compiled.
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Macroscopia")}, {QStringLiteral("Conclusão")},
                                                 {QStringLiteral("Nota interna")}, {QStringLiteral("Histórico"), 9}});
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Perfil_TipoExame (ID_Perfil, Id_Tipo_Exame, Exibir) VALUES (?, ?, 1)"),
                    {fx.profileId, fx.examType}));
    // Another type of the clinic the profile does not show.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Exame_Tipo (Código_Tipo, Exame_Tipo, Sigla, ID_Clinica, Removido) VALUES (11, 'Citologia', 'CO', ?, 0)"),
                    {fx.clinicId}));
    // 24000002AP shares the current exam's date and is compiled; 24000004AP is later and is left
    // out, as the stored text shows.
    const QList<int> earlier = fx.addExam(QStringLiteral("24000001AP"), false, QDate(2024, 1, 10));
    const QList<int> sameDay = fx.addExam(QStringLiteral("24000002AP"), false, QDate(2024, 3, 15));
    const QList<int> later = fx.addExam(QStringLiteral("24000004AP"), false, QDate(2024, 5, 2));
    const QList<int> current = fx.addExam(QStringLiteral("24000003AP"), false, QDate(2024, 3, 15));
    // A Citologia exam inserted directly. The type list offers Citologia, but row 0 stays on
    // Anátomo Patológico, so this exam never reaches the text.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Exame (Número_Exame, Tipo_Exame, Data_Exame, ID_Paciente) VALUES ('24000005CO', 11, ?, 7)"),
                    {QDate(2024, 2, 1)}));
    // Sets a stage's Título and Descritivo; the compilation prints the title, a space, then the
    // text.
    const auto write = [&](int stage, const QString &title, const QString &text) {
        fx.setStage(stage, QStringLiteral("Título"), title);
        fx.setStage(stage, QStringLiteral("Descritivo"), text);
    };
    // The \r\n inside this text becomes a line break within the stage's paragraph rather than a
    // new paragraph.
    write(earlier.at(0), QStringLiteral("Macroscopia:"), QStringLiteral("Fragmento pardo.\r\nMede 0,3 cm."));
    write(earlier.at(1), QStringLiteral("Conclusão:"), QStringLiteral("Gastrite crônica."));
    write(earlier.at(2), QStringLiteral("Nota:"), QStringLiteral("Não publicar."));
    write(sameDay.at(1), QStringLiteral("Conclusão:"), QStringLiteral("Sem alterações."));
    write(later.at(1), QStringLiteral("Conclusão:"), QStringLiteral("Posterior."));
    // The internal note is hidden from the profile.
    QVERIFY(fx.setStageAccess(configs.at(2), 0));
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Exame_Tipo_Etapa (ID_Usuario, ID_Etapa_Configuracao) VALUES (?, ?)"),
                    {fx.userId, configs.at(2)}));

    frmEtapas stages;
    // Passing a stage id opens that stage instead of the first one listed.
    QVERIFY(stages.Iniciar(QStringLiteral("24000003AP"), current.at(3)));
    stages.show();
    frmCompilacaoLaudo *compilation = windowOf<frmCompilacaoLaudo>(stages);
    QVERIFY(compilation);
    QCOMPARE(entries(compilation->typeList()), (QStringList{QStringLiteral("Anátomo Patológico"), QStringLiteral("Citologia")}));
    QCOMPARE(compilation->typeList()->currentRow(), 0);
    QList<bool> checked;
    // The hidden stage is not offered.
    QCOMPARE(entries(compilation->stageList(), &checked),
             (QStringList{QStringLiteral("Macroscopia"), QStringLiteral("Conclusão"), QStringLiteral("Histórico")}));
    QCOMPARE(checked, (QList<bool>{false, false, false}));

    // No stage chosen: each exam has only its heading.
    compilation->updateButton()->click();
    QCOMPARE(compilation->reportBox()->toPlainText(),
             QStringLiteral("10/01/2024 - 24000001AP - Anátomo Patológico\n\n15/03/2024 - 24000002AP - Anátomo Patológico"));

    // Each check inserts a row for the user at once. Two checks plus the hidden note's row give
    // the count of 3.
    compilation->setStageChecked(configs.at(1), true);
    compilation->setStageChecked(configs.at(0), true);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Tipo_Etapa WHERE ID_Usuario = ?"), {fx.userId}).toInt(), 3);
    // Stages print in configuration order, Macroscopia before Conclusão, although Conclusão was
    // checked first.
    compilation->updateButton()->click();
    // The unwritten Macroscopia of the second exam adds nothing.
    QCOMPARE(compilation->reportBox()->toPlainText(),
             QStringLiteral("10/01/2024 - 24000001AP - Anátomo Patológico\nMacroscopia: Fragmento pardo.\n"
                            "Mede 0,3 cm.\nConclusão: Gastrite crônica.\n\n15/03/2024 - 24000002AP - Anátomo Patológico\n"
                                  "Conclusão: Sem alterações."));
    const QTextDocument *doc = compilation->reportBox()->document();
    // Each stage is one paragraph: its own line end is a line break inside it.
    QCOMPARE(doc->blockCount(), 6);
    QVERIFY(doc->findBlockByNumber(1).text().contains(QChar(QChar::LineSeparator)));
    // Multiplying by 20 and rounding compares the margins exactly: a 15-point stage indent gives
    // 300, and headings have none.
    QCOMPARE(qRound(doc->findBlockByNumber(1).blockFormat().leftMargin() * 20), 300);
    QCOMPARE(qRound(doc->findBlockByNumber(0).blockFormat().leftMargin() * 20), 0);
    QTextCursor at(doc->findBlockByNumber(0));
    // The cursor takes the format of the character before it, so one step right reads the
    // heading's first character, which is bold and underlined. Two characters into the stage
    // block, inside its title, the text is neither.
    at.movePosition(QTextCursor::Right);
    QVERIFY(at.charFormat().fontWeight() >= QFont::Bold && at.charFormat().fontUnderline());
    at.setPosition(doc->findBlockByNumber(1).position() + 2);
    QVERIFY(at.charFormat().fontWeight() < QFont::DemiBold && !at.charFormat().fontUnderline());

    // Unchecking needs its permission; a refusal puts the check back.
    QVERIFY(fx.setPermission(QStringLiteral("RemoverEtapaExameTipo"), 0));
    compilation->setStageChecked(configs.at(0), false);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("O usuário não tem permissão para remover etapas da compilação do laudo.")});
    QCOMPARE(compilation->stageList()->item(0)->checkState(), Qt::Checked);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Tipo_Etapa WHERE ID_Usuario = ?"), {fx.userId}).toInt(), 3);
    messages.clear();
    QVERIFY(fx.setPermission(QStringLiteral("RemoverEtapaExameTipo"), 2));
    compilation->setStageChecked(configs.at(0), false);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Tipo_Etapa WHERE ID_Usuario = ? AND ID_Etapa_Configuracao = ?"),
                       {fx.userId, configs.at(0)}).toInt(), 0);

    // Sair stores the compiled text with \r\n line ends. The later exam, the hidden note and the
    // Citologia exam are all absent from it.
    QVERIFY(stages.Sair());
    const QString stored =
        fx.scalar(QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {current.at(3)}).toString();
    QVERIFY2(stored.startsWith(QStringLiteral("10/01/2024 - 24000001AP - Anátomo Patológico\r\nMacroscopia: Fragmento pardo.")),
             qPrintable(stored));
    QVERIFY(!stored.contains(QStringLiteral("Posterior")));
    QVERIFY(!stored.contains(QStringLiteral("Não publicar")));
    QVERIFY(!stored.contains(QStringLiteral("24000005CO")));
    QVERIFY(messages.shown().isEmpty());

    // The earliest exam has nothing before it: the text stays empty.
    frmEtapas first;
    fx.addStageGroup({{QStringLiteral("Histórico"), 9}});
    fx.addExam(QStringLiteral("23000009AP"), false, QDate(2023, 6, 1));
    QVERIFY(first.Iniciar(QStringLiteral("23000009AP")));
    windowOf<frmCompilacaoLaudo>(first)->updateButton()->click();
    QVERIFY(windowOf<frmCompilacaoLaudo>(first)->reportBox()->toPlainText().isEmpty());
}

// QTEST_MAIN creates the application object the widgets need and runs each test slot with its data
// rows.
QTEST_MAIN(tst_FormStages)
#include "tst_formstages.moc"
