/*
 * Walks the demo clinic's echocardiography for each engine row. The demo physician logs in and
 * selects today's unsigned echo exam in the list. The test opens its five stages and fills each
 * one through its own form, in the order the stage window lists them. After the stages are closed,
 * it reads the database rows for the exam and the current exam's state, and checks what each stage
 * stored there.
 */
#include "app/demo/DemoClinic.h"
#include "app/demo/DemoContent.h"
#include "app/exam/CurrentExam.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "report/forms/EchoReport.h"
#include "report/forms/frmCompilacaoLaudo.h"
#include "report/forms/frmEco.h"
#include "report/forms/frmFormulario.h"
#include "report/forms/frmMedicos.h"
#include "report/stages/frmEtapas.h"
#include "report/text/frmTexto.h"
#include "report/text/RichTextBox.h"
#include "workspace/ExamListModel.h"
#include "workspace/frmPrincipal.h"
#include "workspace/ProgramWindows.h"
#include "StartupFixture.h"
#include "TestDatabases.h"
#include "WorkspaceFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

using TestDatabases::scalar;

// Expected in the signer list and as the exam's Patologista_Responsável.
const QString Physician = QStringLiteral("Dra. Carla Mendes Ribeiro");

void typeInto(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

QString stageText(const QSqlDatabase &db, const QString &number, int order)
{
    // Reads the stage text of one exam by its Ordem, the same position the stage ids have in the
    // stage window's list.
    return scalar(db, QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE Número_Exame = ? AND Ordem = ?"), {number, order})
        .toString();
}

} // namespace

// The demo clinic's echocardiography, as a new user of the demo meets it:
// carla logs in, opens today's echo exam from the list and writes it through
// its form stages (measurements, exam data and signer, trainees, the history
// of the patient's two earlier echocardiograms, a conclusion from a template).
class tst_EchoExam : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8()); }
    void cleanup() { endProgram(m_windows); }
    void throughTheFormStages_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void throughTheFormStages();

private:
    QTemporaryDir m_home;
    std::unique_ptr<ProgramWindows> m_windows;
};

void tst_EchoExam::throughTheFormStages()
{
    QFETCH(QString, engine);
    StartupFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    DemoClinic::Folders folders;
    QVERIFY2(fixture.seedDemoClinic(&folders), qPrintable(fixture.error()));
    const QSqlDatabase db = fixture.sharedDb();

    ScriptedMessageService messages;
    frmPrincipal *main = logInThroughWindows(fixture, m_windows, DemoClinic::physicianLogin(),
                                             QString::fromLatin1(StartupFixture::DemoPhysicianPassword));
    QVERIFY2(main, qPrintable(messages.texts().join(QLatin1Char('|'))));
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));

    // Today's echocardiogram, picked in the exam list.
    const QString number = scalar(db, QStringLiteral("SELECT Número_Exame FROM Exame WHERE Tipo_Exame = 7 AND Assinatura = 0")).toString();
    QVERIFY(number.endsWith(QStringLiteral("EC")));
    auto *list = main->findChild<QListView *>(QStringLiteral("DBList_Exame"));
    auto *model = qobject_cast<ExamListModel *>(list->model());
    QVERIFY(model);
    // A negative row means the exam is missing from the list.
    const int row = model->rowOf(number);
    QVERIFY2(row >= 0, qPrintable(number));
    list->setCurrentIndex(model->index(row, 0));
    // Setting the current index alone does not load the exam, so the list's click handler is
    // called as a click would call it.
    main->DBList_Exame_Click();
    QCOMPARE(main->currentExamNumber(), number);

    QVERIFY2(main->frmEtapasAbrir(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    frmEtapas *stages = main->stageWindow();
    QVERIFY(stages);
    const QList<int> ids = stages->listedStageIds();
    // The five ids are used in list order: measurements, exam data, trainees, history and
    // conclusion.
    QCOMPARE(ids.size(), 5);

    // Measurements: a child of 30 kg, so the ranges of the 24-34 kg band.
    auto *eco = qobject_cast<frmEco *>(stages->stageWindow());
    QVERIFY(eco);
    // Height is typed in centimetres here, and in metres on the exam data form.
    typeInto(eco->field(EchoReport::Height), QStringLiteral("130"));
    typeInto(eco->field(EchoReport::Weight), QStringLiteral("30"));
    QTest::mouseClick(eco->calculateButton(), Qt::LeftButton);
    // The area is shown with a decimal comma.
    QCOMPARE(eco->areaBox()->text(), QStringLiteral("1,04"));
    // Updating writes the measurements and their ranges into the stage text, checked later in the
    // Ordem 0 text.
    QTest::mouseClick(eco->updateButton(), Qt::LeftButton);
    stages->setStageReady(ids.at(0), true);
    QVERIFY(stages->isListedReady(ids.at(0)));

    // The exam's data and who signs.
    stages->selectStage(ids.at(1));
    auto *form = qobject_cast<frmFormulario *>(stages->stageWindow());
    QVERIFY(form);
    typeInto(form->dataBox(frmFormulario::Weight), QStringLiteral("30"));
    typeInto(form->dataBox(frmFormulario::Height), QStringLiteral("1,3"));
    // 30 / 1,3² = 17,75
    QCOMPARE(form->dataBox(frmFormulario::BodyMass)->text(), QStringLiteral("17,75"));
    QComboBox *signer = form->responsibleList(frmFormulario::Signer);
    const int carla = signer->findText(Physician);
    // The physician must be found at an index above 0.
    QVERIFY(carla > 0);
    signer->setCurrentIndex(carla);
    // Emitted by hand because setCurrentIndex does not emit activated.
    Q_EMIT signer->activated(carla);
    QComboBox *trainee = form->responsibleList(frmFormulario::Trainee);
    const int juliana = trainee->findText(DemoContent::trainees().at(1).name);
    QVERIFY(juliana > 0);
    trainee->setCurrentIndex(juliana);
    Q_EMIT trainee->activated(juliana);

    // The trainees who took part.
    stages->selectStage(ids.at(2));
    auto *medicos = qobject_cast<frmMedicos *>(stages->stageWindow());
    QVERIFY(medicos);
    // Two trainees are listed, and only the second one in the demo content is checked.
    QCOMPARE(medicos->traineeList()->count(), 2);
    for (int i = 0; i < medicos->traineeList()->count(); ++i)
        if (medicos->traineeList()->item(i)->text() == DemoContent::trainees().at(1).name)
            medicos->traineeList()->item(i)->setCheckState(Qt::Checked);
    // The stage's text shows the checked trainee alone.
    QCOMPARE(medicos->reportBox()->toPlainText(), QStringLiteral("Dra. Juliana Prado Castro - CRM-SP 251902"));

    // The history: the two earlier echocardiograms, with the stages carla copies.
    stages->selectStage(ids.at(3));
    auto *history = qobject_cast<frmCompilacaoLaudo *>(stages->stageWindow());
    QVERIFY(history);
    // Updating compiles the earlier signed echo reports into the history box.
    QTest::mouseClick(history->updateButton(), Qt::LeftButton);
    const QString compiled = history->reportBox()->toPlainText();
    const QStringList earlier = TestDatabases::column(db, QStringLiteral("SELECT Número_Exame FROM Exame WHERE Tipo_Exame = 7 "
                                                                         "AND Assinatura = 1 ORDER BY Data_Exame"));
    QCOMPARE(earlier.size(), 2);
    // The earlier exams are ordered by Data_Exame and must appear in that order, without the
    // current exam.
    QVERIFY2(compiled.indexOf(earlier.at(0) + QStringLiteral(" - Ecocardiograma")) >= 0, qPrintable(compiled));
    QVERIFY(compiled.indexOf(earlier.at(0)) < compiled.indexOf(earlier.at(1)));
    QVERIFY(compiled.contains(QStringLiteral("Disfunção diastólica do ventrículo esquerdo grau I")));
    QVERIFY(compiled.contains(QStringLiteral("Aorta (AO): 31")));
    QVERIFY(!compiled.contains(number));

    // The conclusion from a template.
    stages->selectStage(ids.at(4));
    auto *text = qobject_cast<frmTexto *>(stages->stageWindow());
    QVERIFY(text);
    // Inserts the template stored under code ECN.
    text->insertByCode(QStringLiteral("ECN"));
    QVERIFY(text->reportBox()->toPlainText().startsWith(QStringLiteral("Câmaras cardíacas de dimensões normais.")));
    // Sair closes the stage window, and the database checks below read what it left stored.
    QVERIFY(stages->Sair());
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));

    // What the exam holds now.
    QVERIFY(stageText(db, number, 0).contains(QStringLiteral("Aorta (AO):\t\t\t\t\t28\t\t(17 a 23 mm)")));
    QCOMPARE(scalar(db, QStringLiteral("SELECT Pronto FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toInt(), 1);
    QCOMPARE(scalar(db, QStringLiteral("SELECT Peso FROM Exame WHERE Número_Exame = ?"), {number}).toDouble(), 30.0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT Altura FROM Exame WHERE Número_Exame = ?"), {number}).toDouble(), 1.3);
    QCOMPARE(scalar(db, QStringLiteral("SELECT Massa_Corpórea FROM Exame WHERE Número_Exame = ?"), {number}).toDouble(), 17.75);
    QCOMPARE(scalar(db, QStringLiteral("SELECT Patologista_Responsável FROM Exame WHERE Número_Exame = ?"), {number}).toString(), Physician);
    // The workspace shows this exam and read it again.
    QCOMPARE(main->currentExam()->state().value(QStringLiteral("Peso")).toDouble(), 30.0);
    // The exam has one row in Exame_Responsável, and its ID_Estagiário joins to the trainee chosen
    // on the exam data form.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame_Responsável WHERE Número_Exame = ?"), {number}).toInt(), 1);
    QCOMPARE(scalar(db, QStringLiteral("SELECT Patologista.Patologista_Nome FROM Exame_Responsável INNER JOIN Patologista "
                                       "ON Patologista.ID_Patologista = Exame_Responsável.ID_Estagiário WHERE Número_Exame = ?"),
                    {number}).toString(),
             DemoContent::trainees().at(1).name);
    QCOMPARE(stageText(db, number, 2), QStringLiteral("Dra. Juliana Prado Castro - CRM-SP 251902"));
    // Exame_Responsaveis also holds exactly one row for the exam.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame_Responsaveis WHERE Número_Exame = ?"), {number}).toInt(), 1);
    // The history text starts with the first earlier exam's date in dd/MM/yyyy.
    QVERIFY(stageText(db, number, 3).startsWith(scalar(db, QStringLiteral("SELECT Data_Exame FROM Exame WHERE Número_Exame = ?"),
                                                       {earlier.at(0)}).toDate().toString(QStringLiteral("dd/MM/yyyy"))));
    QVERIFY(stageText(db, number, 4).startsWith(QStringLiteral("Câmaras cardíacas")));
}

QTEST_MAIN(tst_EchoExam)
#include "tst_echoexam.moc"
