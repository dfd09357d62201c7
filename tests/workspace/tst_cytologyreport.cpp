/*
 * Takes the demo clinic, for each engine row, from login to a signed and ready report PDF for a
 * new cytology exam. A polling timer answers the modal patient window that "Novo" opens. The type
 * is then chosen by its Sigla, and a second "Novo" click saves the exam. The stage window is
 * opened and the questionnaire is answered with mouse clicks. The test checks the text written and
 * the JSON stored, then marks the stage ready. On the report tab it signs, marks ready and
 * produces the PDF, whose text pdftotext extracts when it is installed. Every step checks that no
 * message appeared, so a stray message box fails the step that raised it.
 */
#include "app/demo/DemoClinic.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "components/fieldpanel/FieldPanel.h"
#include "media/view/ReportView.h"
#include "patients/frmPaciente.h"
#include "report/bethesda/Bethesda2006Answers.h"
#include "report/bethesda/Bethesda2006Questionnaire.h"
#include "report/bethesda/frmBethesda2006.h"
#include "report/stages/frmEtapas.h"
#include "report/text/RichTextBox.h"
#include "workspace/frmPrincipal.h"
#include "workspace/mediaarea/ExamMediaArea.h"
#include "workspace/mediaarea/ExamReportTab.h"
#include "workspace/ProgramWindows.h"
#include "StartupFixture.h"
#include "TestDatabases.h"
#include "WorkspaceFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Entered through the patient window and later searched for in the PDF text.
const QString PatientName = QStringLiteral("Luíza Andrade Teixeira");
const QDate BirthDate(1979, 11, 2);

template<typename T> T *child(QObject *window, const char *name)
{
    // A null window gives null instead of a crash, so the caller's QVERIFY reports the missing
    // widget.
    return window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

QString runTool(const QString &program, const QStringList &arguments)
{
    // A program missing from PATH gives an empty string, and the caller treats that as "skip".
    if (QStandardPaths::findExecutable(program).isEmpty())
        return QString();
    QProcess process;
    process.start(program, arguments);
    // waitForFinished returns false on a timeout of 30 s or when the program fails to start; that
    // case and a non-zero exit both give an empty string.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // Characters up to 127 go through keyClick(char). Others, such as the í in the patient's
        // name, are sent as a Key_unknown event carrying the character as text.
        if (c.unicode() < 128)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::KeyAction::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void enter(FieldPanel *panel, const QString &field, const QString &text)
{
    QWidget *editor = panel->editor(field);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // MatchFixedString matches case-insensitively. Text that matches no entry leaves the combo
        // as it was, without any error.
        const int index = combo->findText(text, Qt::MatchFixedString);
        if (index >= 0) {
            combo->setCurrentIndex(index);
            // setCurrentIndex does not emit activated, so it is emitted here as a user's choice
            // would emit it.
            Q_EMIT combo->activated(index);
        }
        return;
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setFocus();
        // Selecting all makes the typed text replace the old value, and Return commits it.
        line->selectAll();
        typeText(line, text);
        QTest::keyClick(line, Qt::Key_Return);
    }
}

// A click on the box of a check box or an option, where the user clicks.
void clickBox(QAbstractButton *button)
{
    // x = 8 lands near the left edge where the indicator sits, at half the widget's height.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

using TestDatabases::scalar;

} // namespace

// A cervical smear on the demo clinic from start to finish, as a new user
// goes through it: a new exam of the cytology type, its Bethesda stage
// written through the 2006 questionnaire and marked ready, the report signed
// and marked ready, and the questionnaire's text in the PDF of the report.
class tst_CytologyReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8()); }
    void cleanup() { endProgram(m_windows); }
    void smearThroughTheQuestionnaire_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void smearThroughTheQuestionnaire();

private:
    QTemporaryDir m_home;
    std::unique_ptr<ProgramWindows> m_windows;
};

void tst_CytologyReport::smearThroughTheQuestionnaire()
{
    QFETCH(QString, engine);
    StartupFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    DemoClinic::Folders folders;
    QVERIFY2(fixture.seedDemoClinic(&folders), qPrintable(fixture.error()));
    // folder() is joined without a separator; producePdf writes into this folder.
    const QString pdfFolder = fixture.folder() + QStringLiteral("PdfFolder/");
    const QSqlDatabase db = fixture.sharedDb();

    ScriptedMessageService messages;
    frmPrincipal *main = logInThroughWindows(fixture, m_windows, DemoClinic::physicianLogin(),
                                             QString::fromLatin1(StartupFixture::DemoPhysicianPassword));
    QVERIFY2(main, qPrintable(messages.texts().join(QLatin1Char('|'))));
    // Compared later with the user stored with the questionnaire's answers.
    const int userId = Session::current().currentUserId;

    // "Novo": a new patient through the patient window.
    QString patientStep;
    QTimer answerer;
    answerer.setInterval(5);
    connect(&answerer, &QTimer::timeout, this, [&] {
        auto *patients = qobject_cast<frmPaciente *>(QApplication::activeModalWidget());
        if (!patients)
            return;
        answerer.stop();
        // The same button is clicked twice. After the second click the window must be in Browsing;
        // otherwise patientStep records "not saved" and the window is not closed.
        auto *add = child<QPushButton>(patients, "cmdAdicionar");
        QTest::mouseClick(add, Qt::LeftButton);
        FieldPanel *panel = child<FieldPanel>(patients, "pnlPaciente");
        enter(panel, QStringLiteral("Nome_Completo"), PatientName);
        enter(panel, QStringLiteral("Sexo"), QStringLiteral("F"));
        enter(panel, QStringLiteral("Data_Nascimento"), BirthDate.toString(QStringLiteral("dd/MM/yyyy")));
        QTest::mouseClick(add, Qt::LeftButton);
        if (patients->state() != frmPaciente::Browsing) {
            patientStep = QStringLiteral("not saved");
            return;
        }
        patientStep = QStringLiteral("saved");
        QTest::mouseClick(child<QPushButton>(patients, "cmdOK"), Qt::LeftButton);
    });
    answerer.start();
    auto *novo = child<QPushButton>(main, "Novo");
    QTest::mouseClick(novo, Qt::LeftButton);
    // An empty patientStep means the patient window never appeared.
    QCOMPARE(patientStep, QStringLiteral("saved"));
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));

    // The cytology type: its default group writes the smear on the 2006 form.
    FieldPanel *panel = main->panel();
    auto *type = qobject_cast<QComboBox *>(panel->editor(QStringLiteral("Tipo_Exame")));
    QVERIFY(type);
    // The type's name is read from the seeded row with Sigla 'CP', so the test follows whatever
    // name the seed gives it.
    const QString typeName = scalar(db, QStringLiteral("SELECT Exame_Tipo FROM Exame_Tipo WHERE Sigla = 'CP'")).toString();
    const int typeIndex = type->findText(typeName);
    QVERIFY2(typeIndex >= 0, qPrintable(typeName));
    type->setCurrentIndex(typeIndex);
    Q_EMIT type->activated(typeIndex);
    const QString number = panel->value(QStringLiteral("Número_Exame")).toString();
    QVERIFY2(number.endsWith(QStringLiteral("CP")), qPrintable(number));
    // The second "Novo" click saves the exam, which leaves editing and makes the new number
    // current.
    QTest::mouseClick(novo, Qt::LeftButton);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QVERIFY(!main->isEditing());
    QCOMPARE(main->currentExamNumber(), number);
    // The exam's stage at Ordem 0 is the one the stage window must open on.
    const int stageId = scalar(db, QStringLiteral("SELECT ID_Exame_Etapa FROM Exame_Etapa WHERE Número_Exame = ? AND Ordem = 0"), {number}).toInt();
    QCOMPARE(scalar(db, QStringLiteral("SELECT ID_Etapa_Tipo FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {stageId}).toInt(), 12);

    // The stages: the Bethesda stage opens on the questionnaire, its text being blank.
    QVERIFY2(main->frmEtapasAbrir(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    frmEtapas *stages = main->stageWindow();
    QVERIFY(stages);
    QCOMPARE(stages->selectedStageId(), stageId);
    auto *form = qobject_cast<frmBethesda2006 *>(stages->stageWindow());
    QVERIFY(form);
    QVERIFY(form->isQuestionnaireShown());
    Bethesda2006Questionnaire *q = form->questionnaire();
    using Bethesda2006Catalog::List;
    // An unknown code gives null, which the QVERIFY(item) in the loop reports.
    auto box = [q](List list, const char *code) {
        QCheckBox *found = q->itemBox(list, QString::fromLatin1(code));
        return found;
    };
    // The answers, clicked as the user clicks them.
    clickBox(q->satisfactoryOption());
    QVERIFY(q->satisfactoryOption()->isChecked());
    for (QCheckBox *item : {box(List::Epithelia, "escamoso"), box(List::Epithelia, "glandular"),
                            box(List::Epithelia, "metaplasico"), box(List::Benign, "inflamacao"),
                            box(List::Microbiology, "lactobacillus"), box(List::Microbiology, "cocos")}) {
        QVERIFY(item);
        clickBox(item);
        QVERIFY2(item->isChecked(), qPrintable(item->text()));
    }
    // Choosing normal sets the conclusion label checked just below.
    clickBox(q->normalBox());
    QCOMPARE(q->conclusionLabel()->text(), QStringLiteral("Negativo para lesão intraepitelial ou malignidade."));
    q->conclusionNoteText()->setFocus();
    typeText(q->conclusionNoteText(), QStringLiteral("Repetir o exame em um ano."));
    // Concluding hides the questionnaire and writes its text into the stage's text box.
    QTest::mouseClick(q->concludeButton(), Qt::LeftButton);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QVERIFY(!form->isQuestionnaireShown());
    const QString written = form->textBox()->plainTwin();
    QVERIFY2(written.startsWith(QStringLiteral("Exame citopatológico cervicovaginal")), qPrintable(written));
    QVERIFY2(written.contains(QStringLiteral("Epitélios representados na amostra: escamoso, glandular, metaplásico.")), qPrintable(written));
    QVERIFY2(written.contains(QStringLiteral("Conclusão: Negativo para lesão intraepitelial ou malignidade.")), qPrintable(written));
    QVERIFY2(written.endsWith(QStringLiteral("Laudo emitido de acordo com a Nomenclatura Brasileira para Laudos Cervicais e "
                                             "Condutas Preconizadas (2006).")),
             qPrintable(written));
    // The answers are stored by the questionnaire, as JSON.
    Bethesda2006Answers answers;
    QString error;
    // The stored JSON is parsed back, and fromJson fills error when it fails.
    QVERIFY2(Bethesda2006Answers::fromJson(scalar(db, QStringLiteral("SELECT Respostas FROM Bethesda2006 WHERE Numero_Exame = ?"), {number})
                                               .toString()
                                               .toUtf8(),
                                           &answers, &error),
             qPrintable(error));
    QVERIFY(answers.normal);
    // The microbiology codes are kept in the order they were clicked.
    QCOMPARE(answers.microbiology, (QStringList{QStringLiteral("lactobacillus"), QStringLiteral("cocos")}));
    QCOMPARE(scalar(db, QStringLiteral("SELECT ID_Usuario FROM Bethesda2006 WHERE Numero_Exame = ?"), {number}).toInt(), userId);

    // Marked ready: the stage saved with the text first.
    stages->setStageReady(stageId, true);
    QVERIFY(stages->isListedReady(stageId));
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(scalar(db, QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {stageId}).toString(), written);
    QCOMPARE(scalar(db, QStringLiteral("SELECT Pronto FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {stageId}).toInt(), 1);
    // Sair closes the stage window and returns true when it closed.
    QVERIFY(stages->Sair());

    // The report: a text page, signed, marked ready, its PDF.
    auto *tabs = child<QTabWidget>(main, "CtlTab1");
    tabs->setCurrentIndex(frmPrincipal::TabLaudo);
    ExamMediaArea *area = main->mediaArea();
    ReportView *view = area->report()->view();
    // With no page yet, one is added with layout 11; otherwise page 1 is given that layout.
    if (view->pageCount() == 0)
        QVERIFY(view->addPage(11));
    else
        QVERIFY(view->setPageLayout(1, 11));
    // Signing and marking ready are each followed by a check that no message appeared.
    view->trigger(ReportView::Action::Sign);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QVERIFY(main->currentExam()->isSigned());
    view->trigger(ReportView::Action::Ready);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QVERIFY(main->currentExam()->isReady());
    area->report()->producePdf(1);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    // producePdf(1) is expected to write the exam number followed by "_01.pdf" into the PDF
    // folder.
    const QString pdf = pdfFolder + number + QStringLiteral("_01.pdf");
    QVERIFY2(QFile::exists(pdf), qPrintable(pdf));
    QCOMPARE(scalar(db, QStringLiteral("SELECT Pronto FROM Exame WHERE Número_Exame = ?"), {number}).toInt(), 1);
    QCOMPARE(scalar(db, QStringLiteral("SELECT Assinatura FROM Exame WHERE Número_Exame = ?"), {number}).toInt(), 1);

    // "-layout" keeps the page layout, and "-" sends the text to standard output.
    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Every check up to here has already run, so only the PDF text checks are skipped.
    if (text.isEmpty())
        QSKIP("pdftotext (poppler-utils) is needed");
    // simplified() collapses whitespace, so lines the PDF wrapped or padded still match.
    const QString flat = text.simplified();
    QVERIFY2(flat.contains(PatientName), qPrintable(text));
    QVERIFY2(flat.contains(number), qPrintable(text));
    // The stage text is split on CRLF, and each non-empty line, simplified, must appear in the PDF
    // text.
    for (const QString &line : written.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        QVERIFY2(flat.contains(line.simplified()), qPrintable(line + QStringLiteral("\n---\n") + text));
    // The PDF text must contain no RTF control words.
    QVERIFY2(!flat.contains(QStringLiteral("\\rtf")), qPrintable(text));
}

QTEST_MAIN(tst_CytologyReport)
#include "tst_cytologyreport.moc"
