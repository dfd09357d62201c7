/*
 * Drives the window that edits a signed exam's data through its real widgets, over one main window
 * logged in once on an SQLite fixture. initTestCase builds the fixture a single time, with one
 * signed exam, one unsigned exam and a category whose CH amount is 3, and it grants level 2 both
 * for altering after signing and for signing. Before each test, init rewrites the signed row,
 * grants the levels again, writes two page PDFs and reopens the signed exam by way of the unsigned
 * one, so every test starts from the same stored state. Tests either build frmExameAlterar
 * directly over the main window or run the registered action that opens it modally, then check the
 * messages, the stored rows and the PDF folder. cleanup destroys the window and cancels any edit
 * left on the shared rsExame recordset.
 */
#include "app/MessageService.h"
#include "app/SettingsStore.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldPanel.h"
#include "workspace/examedit/frmExameAlterar.h"
#include "workspace/frmPrincipal.h"
#include "workspace/ProgramWindows.h"
#include "workspace/WorkspaceActions.h"
#include "TestDatabases.h"
#include "WorkspaceFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The exam stored as signed. init names its two page PDFs with this number plus _01.pdf and
// _02.pdf, and every test edits this row.
const QString kSigned = QStringLiteral("24000001AP");
// The exam stored unsigned. opening uses it to check that the action refuses an unsigned exam, and
// init opens it so the main window leaves the signed exam and comes back to it.
const QString kUnsigned = QStringLiteral("24000002AP");
// The signature date init writes on the signed row. resign compares the stored date with it to
// tell a kept signature from a new one, which carries today's date.
const QDate kOldSignatureDate(2020, 1, 2);

// Finds a widget by its object name. A null window gives null instead of a call on null, and a
// name that matches nothing also gives null.
template<typename T> T *child(QWidget *window, const char *name)
{
    return window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

} // namespace

// The window that edits a signed exam's data, through its real widgets over
// the main window of one login: how it opens, the panel's rules and events,
// its buttons, and the save with and without signing again.
class tst_frmExameAlterar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void opening_data();
    void opening();
    void panelRules();
    void category();
    void refusedSave();
    void cancelAndBack();
    void fieldButtons();
    void resignBox_data();
    void resignBox();
    void resign_data();
    void resign();
    void mayNotSign();

private:
    // The exam shown in the main window, as the user picks it.
    void openExam(const QString &number);
    // Runs the main window's action while a timer deals with the modal window
    // it may open: its caption, then "Voltar".
    QString runAction();
    // Lists the file names in the fixture's pdf folder, sorted by name. resign and mayNotSign
    // count them to see whether the signature's page PDFs were taken away.
    QStringList pagePdfs() const;

    // A throwaway folder that initTestCase makes the configuration home, so settings written
    // during the run, such as the resign choice, stay out of the real user configuration.
    QTemporaryDir m_home;
    // One fixture shared by every test of the case. init resets only the rows and grants that the
    // tests change, so anything else a test writes stays for the tests after it.
    std::unique_ptr<WorkspaceFixture> m_fixture;
    // Owns the program's windows from the login on. endProgram ends them once, in cleanupTestCase.
    std::unique_ptr<ProgramWindows> m_windows;
    // The main window the single login produced. Every test reads the current exam from it and
    // builds the edit window over it.
    frmPrincipal *m_main = nullptr;
    // The window under test. cleanup and cleanupTestCase reset it before the program windows end,
    // so it goes before the main window it was built over.
    std::unique_ptr<frmExameAlterar> m_window;
};

void tst_frmExameAlterar::initTestCase()
{
    // Set first, before anything can read settings, so every SettingsStore in the run resolves
    // inside m_home.
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    m_fixture = std::make_unique<WorkspaceFixture>(QStringLiteral("sqlite"));
    QVERIFY2(m_fixture->isReady(), qPrintable(m_fixture->error()));
    WorkspaceFixture &f = *m_fixture;
    // Page PDFs live in the fixture folder's pdf/ subfolder. It is created here so that init can
    // write into it before each test.
    f.setConfig(QStringLiteral("PdfFolder"), f.folder() + QStringLiteral("pdf/"));
    QVERIFY(QDir().mkpath(f.folder() + QStringLiteral("pdf")));
    // Two exams without stages: kSigned stored as signed and kUnsigned as not, giving opening its
    // signed and unsigned rows.
    for (const QString &number : {kSigned, kUnsigned}) {
        WorkspaceFixture::Exam exam;
        exam.number = number;
        exam.signedExam = number == kSigned;
        exam.stages = false;
        QVERIFY(f.addExam(exam));
    }
    // Category TRI, shown as 'Triplo', with a CH amount of 3. The category test expects that 3 in
    // qtd_ch once it is chosen.
    QVERIFY(f.exec(QStringLiteral("INSERT INTO Categoria (Categoria_Código, Nome, CAT_QTD_CH) VALUES (?, ?, 3)"),
                   {QStringLiteral("TRI"), QStringLiteral("Triplo")}));
    // Level 2 on altering after signing and on signing. opening shows that levels 1 and 0 refuse,
    // and mayNotSign lowers signing to 0.
    QVERIFY(f.grant(QStringLiteral("AlterarCadastroAposAssinado"), 2));
    QVERIFY(f.grant(QStringLiteral("AssinarLaudo"), 2));
    // Captures any message the login raises, so a failed login reports its texts in the QVERIFY2
    // below.
    ScriptedMessageService messages;
    m_main = logInThroughWindows(f, m_windows, QString::fromLatin1(WorkspaceFixture::Login),
                                 QString::fromLatin1(WorkspaceFixture::Password));
    QVERIFY2(m_main, qPrintable(messages.texts().join(QLatin1Char('|'))));
}

void tst_frmExameAlterar::cleanupTestCase()
{
    m_window.reset();
    endProgram(m_windows);
}

void tst_frmExameAlterar::init()
{
    // Puts back what the tests change: the signature flag, signer and date, category ENF, an empty
    // qtd_ch and the printed output as the only output on. panelRules and cancelAndBack rely on
    // ENF, and refusedSave relies on printed being the one output.
    WorkspaceFixture &f = *m_fixture;
    // Every test starts from the signed exam as stored at first, with the
    // page PDFs of its signature.
    QVERIFY(f.exec(QStringLiteral("UPDATE Exame SET Assinatura = 1, ID_Usuário_Assinatura = ?, Data_Assinatura = ?, Categoria = 'ENF', "
                                  "qtd_ch = NULL, Sair_Impresso = 1, Sair_Site = 0, Sair_EmailProcedência = 0, "
                                  "Sair_EmailPaciente = 0, Sair_EmailRequisitante = 0 WHERE Número_Exame = ?"),
                   {f.userId(), kOldSignatureDate, kSigned}));
    // Granted again because opening and mayNotSign lower these levels during a test, and the
    // shared fixture would otherwise keep the lower level.
    QVERIFY(f.grant(QStringLiteral("AlterarCadastroAposAssinado"), 2));
    QVERIFY(f.grant(QStringLiteral("AssinarLaudo"), 2));
    // Two small page files named after the signed exam. resign expects both to be gone after
    // signing again and both to be kept when the signature stays.
    for (const QString &name : {kSigned + QStringLiteral("_01.pdf"), kSigned + QStringLiteral("_02.pdf")}) {
        QFile file(f.folder() + QStringLiteral("pdf/") + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
    }
    // Clears any stored resign choice, so the resign box starts from its default. resignBox's
    // 'nothing stored' row depends on this.
    SettingsStore().remove(SettingKeys::ResignOnSave);
    // Moving to the unsigned exam and then back to the signed one makes the main window read the
    // signed row rewritten above, instead of keeping the state it already showed.
    openExam(kUnsigned);
    openExam(kSigned);
    QVERIFY(m_main->currentExam()->isSigned());
}

void tst_frmExameAlterar::cleanup()
{
    // Destroys the window before touching the recordset it edits.
    m_window.reset();
    // A refused save or a test that stopped early can leave rsExame in edit mode. Cancelling the
    // update here keeps that edit from carrying into the next test's init.
    Recordset *exam = DataEnvironment::instance().recordset(QStringLiteral("rsExame"));
    if (exam->editMode() != Recordset::EditMode::None)
        exam->cancelUpdate();
}

void tst_frmExameAlterar::openExam(const QString &number)
{
    // Types the number into the main window's exam combo and confirms it with Return, the way a
    // user picks an exam. The QCOMPARE then checks that the main window really moved to it.
    auto *combo = child<QComboBox>(m_main, "DBCombo_Exame");
    combo->setEditText(number);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QCOMPARE(m_main->currentExamNumber(), number);
}

QString tst_frmExameAlterar::runAction()
{
    QString caption;
    // run blocks while the modal window's own event loop runs, so this zero-delay timer fires
    // inside that loop. It records the caption and presses Voltar, which lets run return. When the
    // action refuses and no frmExameAlterar is modal, nothing is recorded and the caption stays
    // empty.
    QTimer::singleShot(0, this, [&caption] {
        if (auto *window = qobject_cast<frmExameAlterar *>(QApplication::activeModalWidget())) {
            caption = window->windowTitle();
            child<QPushButton>(window, "cmdVoltar")->click();
        }
    });
    // Looks up the action registered for the alter-after-signing button and runs it on the main
    // window, as a click on that button would. A missing action or run leaves the caption empty.
    const WorkspaceAction *action = WorkspaceActions::find(QStringLiteral("btnAlterarAposAssinado"));
    if (action && action->run)
        action->run(*m_main);
    return caption;
}

QStringList tst_frmExameAlterar::pagePdfs() const
{
    return QDir(m_fixture->folder() + QStringLiteral("pdf")).entryList(QDir::Files, QDir::Name);
}

// --- Opening -------------------------------------------------------------------------

void tst_frmExameAlterar::opening_data()
{
    // Each row pairs an exam and a permission level with the warning expected: unsigned exams and
    // levels below 2 are refused.
    QTest::addColumn<QString>("exam");
    QTest::addColumn<int>("permission");
    QTest::addColumn<QString>("message");   // empty: the window opens
    QTest::newRow("signed, full permission") << kSigned << 2 << QString();
    QTest::newRow("not signed") << kUnsigned << 2 << QStringLiteral("Permitido apenas em exames assinados.");
    QTest::newRow("view-only permission") << kSigned << 1 << QStringLiteral("Usuário não tem permissão de alterar o exames assinados.");
    QTest::newRow("no permission") << kSigned << 0 << QStringLiteral("Usuário não tem permissão de alterar o exames assinados.");
}

void tst_frmExameAlterar::opening()
{
    QFETCH(QString, exam);
    QFETCH(int, permission);
    QFETCH(QString, message);
    // The level is set before the exam is opened and before the action runs, so the check made
    // when the action runs sees it.
    QVERIFY(m_fixture->grant(QStringLiteral("AlterarCadastroAposAssinado"), permission));
    openExam(exam);
    // Created after openExam, so only messages raised by the action are captured.
    ScriptedMessageService messages;
    const QString caption = runAction();
    if (message.isEmpty()) {
        // Allowed: no message at all, and the modal window was found with its caption.
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
        QCOMPARE(caption, QStringLiteral("Alteração de Exame"));
    } else {
        // Refused: exactly one warning, titled 'Atenção!', and the timer never saw a modal window,
        // so the caption is empty.
        QCOMPARE(messages.texts(), QStringList{message});
        QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
        QVERIFY(caption.isEmpty());
    }
}

// --- The panel -------------------------------------------------------------------------

void tst_frmExameAlterar::panelRules()
{
    ScriptedMessageService messages;
    // Built directly over the main window and shown modeless, so the test can inspect it without
    // running a nested event loop.
    m_window = std::make_unique<frmExameAlterar>(m_main);
    m_window->show();
    FieldPanel *panel = m_window->panel();
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Alteração de Exame"));
    // The title bar has no close button, so the window can only be left through Voltar or Esc.
    QVERIFY(!(m_window->windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(panel->labelWidth(), 114);
    // The panel shows the main window's row.
    QCOMPARE(panel->value(QStringLiteral("Número_Exame")).toString(), kSigned);
    QCOMPARE(panel->value(QStringLiteral("Categoria")).toString(), QStringLiteral("ENF"));
    // The number, the type and the patient are locked; type 1 locks the extra
    // type and the menstruation date and frees the system.
    for (const char *locked : {"Número_Exame", "Tipo_Exame", "Paciente", "Tipo_Exame_Extra", "Data_Mestruação"})
        QVERIFY2(!panel->isFieldUnlocked(QString::fromUtf8(locked)), locked);
    // These fields stay editable after signing, including the system, which exam type 1 frees.
    for (const char *open : {"ID_Sistema", "Categoria", "Convênio", "Valor_Exame"})
        QVERIFY2(panel->isFieldUnlocked(QString::fromUtf8(open)), open);
    // The client list keeps to the clinic's clients (a bound number).
    auto *clients = qobject_cast<QComboBox *>(panel->editor(QStringLiteral("ID_Cliente")));
    QVERIFY(clients);
    // The client combo lists this clinic's client and leaves out the client of another clinic.
    QVERIFY(clients->findText(QStringLiteral("Clínica Santa Luzia")) >= 0);
    QCOMPARE(clients->findText(QStringLiteral("Cliente de outra clínica")), -1);
    // Not edited yet.
    QVERIFY(!child<QPushButton>(m_window.get(), "cmdSalvar")->isEnabled());
    QVERIFY(!child<QPushButton>(m_window.get(), "cmdCancelar")->isEnabled());
    QVERIFY(child<QPushButton>(m_window.get(), "cmdVoltar")->isEnabled());
}

void tst_frmExameAlterar::category()
{
    ScriptedMessageService messages;
    m_window = std::make_unique<frmExameAlterar>(m_main);
    m_window->show();
    // Signing again is turned off, so this save keeps the signature and the page PDFs. resign
    // covers the other case.
    child<QCheckBox>(m_window.get(), "chkExameReassinar")->setChecked(false);
    FieldPanel *panel = m_window->panel();
    // Picks the category by its display name. 'Triplo' is stored as the code TRI.
    chooseInPanel(panel, QStringLiteral("Categoria"), QStringLiteral("Triplo"));
    // The category's CH amount reaches the panel and the row, and the window is edited.
    QCOMPARE(panel->value(QStringLiteral("qtd_ch")).toInt(), 3);
    Recordset *exam = DataEnvironment::instance().recordset(QStringLiteral("rsExame"));
    QCOMPARE(exam->value(QStringLiteral("qtd_ch")).toInt(), 3);
    QVERIFY(m_window->isEdited());

    // Saving closes the window as accepted and writes both the category code and its CH amount to
    // the table.
    QTest::mouseClick(child<QPushButton>(m_window.get(), "cmdSalvar"), Qt::LeftButton);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(m_window->result(), int(QDialog::Accepted));
    QCOMPARE(m_fixture->scalar(QStringLiteral("SELECT qtd_ch FROM Exame WHERE Número_Exame = ?"), {kSigned}), 3);
    QCOMPARE(m_fixture->scalar(QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Número_Exame = ? AND Categoria = 'TRI'"), {kSigned}), 1);
    // The main window shows the stored exam again, still signed.
    QCOMPARE(m_main->currentExamNumber(), kSigned);
    // After the save the main window holds the exam again, reread from the table with its
    // signature and the new category.
    QVERIFY(m_main->currentExam()->isSigned());
    QCOMPARE(m_main->currentExam()->state().value(QStringLiteral("Categoria")).toString(), QStringLiteral("TRI"));
    // The shared recordset has left edit mode, so the main window can browse again.
    QCOMPARE(exam->editMode(), Recordset::EditMode::None);
}

void tst_frmExameAlterar::refusedSave()
{
    ScriptedMessageService messages;
    m_window = std::make_unique<frmExameAlterar>(m_main);
    m_window->show();
    // Sair_Impresso is the only output init turns on, so clicking it off leaves the exam with no
    // output, which the save refuses.
    QCheckBox *printed = qobject_cast<QCheckBox *>(m_window->panel()->editor(QStringLiteral("Sair_Impresso")));
    QVERIFY(printed);
    printed->click();
    QVERIFY(m_window->isEdited());
    QTest::mouseClick(child<QPushButton>(m_window.get(), "cmdSalvar"), Qt::LeftButton);
    // The save names the missing output and writes nothing.
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("É obrigatório configurar ao menos um tipo de saída para o exame.")});
    // Nothing stored, the window stays edited on the field to correct.
    QCOMPARE(m_fixture->scalar(QStringLiteral("SELECT Sair_Impresso FROM Exame WHERE Número_Exame = ?"), {kSigned}), 1);
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->isEdited());
    // The focus goes back to the printed box, the field the user has to correct.
    QCOMPARE(m_window->focusWidget(), printed);
}

void tst_frmExameAlterar::cancelAndBack()
{
    ScriptedMessageService messages;
    m_window = std::make_unique<frmExameAlterar>(m_main);
    m_window->show();
    FieldPanel *panel = m_window->panel();
    // 'Apartamento' is stored as the code APT, which is checked below to be stored nowhere.
    chooseInPanel(panel, QStringLiteral("Categoria"), QStringLiteral("Apartamento"));
    QVERIFY(m_window->isEdited());
    // Edited: "Voltar" is disabled and Esc refuses.
    QVERIFY(!child<QPushButton>(m_window.get(), "cmdVoltar")->isEnabled());
    // QDialog::reject is what Esc calls. While the exam is edited it warns and keeps the window
    // open.
    m_window->reject();     // Esc
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Antes de voltar, salve ou cancele o exame.")});
    QVERIFY(m_window->isVisible());
    // "Cancelar" shows the row as stored again.
    QTest::mouseClick(child<QPushButton>(m_window.get(), "cmdCancelar"), Qt::LeftButton);
    QVERIFY(!m_window->isEdited());
    QCOMPARE(panel->value(QStringLiteral("Categoria")).toString(), QStringLiteral("ENF"));
    Recordset *exam = DataEnvironment::instance().recordset(QStringLiteral("rsExame"));
    QCOMPARE(exam->value(QStringLiteral("Categoria")).toString(), QStringLiteral("ENF"));
    // No row in the whole table took the APT code, so the cancelled choice was never saved.
    QCOMPARE(m_fixture->scalar(QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Categoria = 'APT'")), 0);
    QTest::mouseClick(child<QPushButton>(m_window.get(), "cmdVoltar"), Qt::LeftButton);
    // Once nothing is edited, Voltar closes the window.
    QVERIFY(!m_window->isVisible());
    // The Esc warning was the only message in the whole sequence, so neither Cancelar nor Voltar
    // raised one.
    QCOMPARE(messages.shown().size(), 1);
}

void tst_frmExameAlterar::fieldButtons()
{
    ScriptedMessageService messages;
    m_window = std::make_unique<frmExameAlterar>(m_main);
    int valueRuns = 0;
    QStringList opened;
    // Both hooks replace the real windows: the value button only counts its runs, and the registry
    // opener records the field it is asked for and returns true to the window.
    m_window->setValueButton([&valueRuns] { ++valueRuns; });
    m_window->setRegistryOpener([&opened](const QString &field) {
        opened << field;
        return true;
    });
    m_window->show();
    FieldPanel *panel = m_window->panel();
    // Valor_Exame carries a field button, and one click runs the value hook once.
    QAbstractButton *value = panel->fieldButton(QStringLiteral("Valor_Exame"));
    QVERIFY(value);
    value->click();
    QCOMPARE(valueRuns, 1);

    QAbstractButton *category = panel->fieldButton(QStringLiteral("Categoria"));
    QVERIFY(category);
    // Level 0 on the category registry: the click warns and never calls the opener.
    QVERIFY(m_fixture->grant(QStringLiteral("CadastrarCategoria"), 0));
    category->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Usuário não tem permissão para acessar este cadastro.")});
    QVERIFY(opened.isEmpty());

    // Allowed: the registry opens, and the list then offers a category added there.
    messages.clear();
    QVERIFY(m_fixture->grant(QStringLiteral("CadastrarCategoria"), 1));
    // This opener inserts category NOV, shown as 'Nova', while the registry is open, so the test
    // can see whether the list is refilled after the opener returns.
    m_window->setRegistryOpener([this, &opened](const QString &field) {
        opened << field;
        return m_fixture->exec(QStringLiteral("INSERT INTO Categoria (Categoria_Código, Nome) VALUES ('NOV', 'Nova')"));
    });
    category->click();
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    // Allowed this time: no message, and the opener ran once, for the Categoria field.
    QCOMPARE(opened, QStringList{QStringLiteral("Categoria")});
    auto *combo = qobject_cast<QComboBox *>(panel->editor(QStringLiteral("Categoria")));
    // The category added in the registry is now offered in the combo.
    QVERIFY(combo->findText(QStringLiteral("Nova")) >= 0);
    // Refilling the list keeps the exam's current category and does not mark the window as edited.
    QCOMPARE(panel->value(QStringLiteral("Categoria")).toString(), QStringLiteral("ENF"));
    QVERIFY(!m_window->isEdited());
}

// --- Signing again --------------------------------------------------------------------

void tst_frmExameAlterar::resignBox_data()
{
    // Each row pairs the stored resign text with the box's expected state. Only '0' unchecks it;
    // nothing stored, another number or a text that is not a number all leave it checked.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("checked");
    QTest::newRow("nothing stored") << QString() << true;
    QTest::newRow("0") << QStringLiteral("0") << false;
    QTest::newRow("7") << QStringLiteral("7") << true;
    QTest::newRow("x") << QStringLiteral("x") << true;
}

void tst_frmExameAlterar::resignBox()
{
    QFETCH(QString, stored);
    QFETCH(bool, checked);
    // The 'nothing stored' row writes nothing and relies on init having removed the key.
    if (!stored.isEmpty())
        SettingsStore().setText(SettingKeys::ResignOnSave, stored);
    m_window = std::make_unique<frmExameAlterar>(m_main);
    m_window->show();
    auto *box = child<QCheckBox>(m_window.get(), "chkExameReassinar");
    QCOMPARE(box->text(), QStringLiteral("Reassinar exame ao salvar"));
    // The box starts from the stored text, read when the window is built.
    QCOMPARE(box->isChecked(), checked);
    // Every click is stored at once.
    box->click();
    // Each click stores the new state at once, as 0 for unchecked and 1 for checked. A box that
    // starts checked writes 0 on the first click and 1 on the second.
    QCOMPARE(SettingsStore().text(SettingKeys::ResignOnSave), checked ? QStringLiteral("0") : QStringLiteral("1"));
    box->click();
    QCOMPARE(SettingsStore().text(SettingKeys::ResignOnSave), checked ? QStringLiteral("1") : QStringLiteral("0"));
}

void tst_frmExameAlterar::resign_data()
{
    // Both rows save the same category change; only the resign box differs.
    QTest::addColumn<bool>("resign");
    QTest::newRow("signed again") << true;
    QTest::newRow("signature kept") << false;
}

void tst_frmExameAlterar::resign()
{
    QFETCH(bool, resign);
    ScriptedMessageService messages;
    m_window = std::make_unique<frmExameAlterar>(m_main);
    m_window->show();
    // Sets the box before the edit, so the save reads the choice.
    child<QCheckBox>(m_window.get(), "chkExameReassinar")->setChecked(resign);
    chooseInPanel(m_window->panel(), QStringLiteral("Categoria"), QStringLiteral("Apartamento"));
    QTest::mouseClick(child<QPushButton>(m_window.get(), "cmdSalvar"), Qt::LeftButton);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(m_window->result(), int(QDialog::Accepted));
    // Either way the row ends up signed and carries the new category APT.
    QCOMPARE(m_fixture->scalar(QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Número_Exame = ? AND Categoria = 'APT' "
                                              "AND Assinatura = 1"),
                               {kSigned}),
             1);
    // Reads the date directly, so it can be compared as a QDate.
    QSqlQuery q(m_fixture->sharedDb());
    q.prepare(QStringLiteral("SELECT Data_Assinatura FROM Exame WHERE Número_Exame = ?"));
    q.addBindValue(kSigned);
    QVERIFY(q.exec() && q.next());
    // Signing again stamps today's date; keeping the signature leaves kOldSignatureDate from init.
    QCOMPARE(q.value(0).toDate(), resign ? QDate::currentDate() : kOldSignatureDate);
    // The withdrawal took the signed page PDFs away.
    QCOMPARE(pagePdfs().size(), resign ? 0 : 2);
    // The main window still shows the exam as signed after both kinds of save.
    QVERIFY(m_main->currentExam()->isSigned());
}

void tst_frmExameAlterar::mayNotSign()
{
    ScriptedMessageService messages;
    m_window = std::make_unique<frmExameAlterar>(m_main);
    m_window->show();
    // Signing again is wanted, but signing is lowered to 0 only after the window is open, so the
    // permission is checked at save time.
    child<QCheckBox>(m_window.get(), "chkExameReassinar")->setChecked(true);
    QVERIFY(m_fixture->grant(QStringLiteral("AssinarLaudo"), 0));
    chooseInPanel(m_window->panel(), QStringLiteral("Categoria"), QStringLiteral("Apartamento"));
    QTest::mouseClick(child<QPushButton>(m_window.get(), "cmdSalvar"), Qt::LeftButton);
    // The save writes the row first. The withdrawal then fails on the missing permission, so the
    // refusal comes first and the partial-success notice second, in that order.
    QCOMPARE(messages.texts(),
             (QStringList{QStringLiteral("Usuário não tem permissão para assinar o laudo."),
                          QStringLiteral("O exame foi salvo com sucesso, porém a remoção da assinatura falhou, tente novamente.")}));
    // Saved, still signed by its signer with its PDFs; the window stays for another try.
    QCOMPARE(m_fixture->scalar(QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Número_Exame = ? AND Categoria = 'APT' "
                                              "AND Assinatura = 1 AND ID_Usuário_Assinatura = ?"),
                               {kSigned, m_fixture->userId()}),
             1);
    // Both page PDFs are still there, since nothing was withdrawn.
    QCOMPARE(pagePdfs().size(), 2);
    QVERIFY(m_main->currentExam()->isSigned());
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->isEdited());
}

// Generates main(), which creates the QApplication and runs every private slot of the case in
// order.
QTEST_MAIN(tst_frmExameAlterar)
#include "tst_frmexamealterar.moc"
