/*
 * Drives the program's main window through its real widgets over a fresh database fixture in each
 * test; most tests run once per engine that TestDatabases lists. Each test builds a
 * WorkspaceFixture, or a StartupFixture seeded with the demo clinic, adds exams, patients, grants
 * or rows, and logs in through the login window. It then clicks, types and sends keys, and checks
 * the panel, the exam list, the messages captured by ScriptedMessageService and the stored rows
 * and files. cleanup ends the program windows after every test. initTestCase points the
 * configuration home at a temporary folder, so stored settings such as the last exam, the window
 * position and list criteria stay inside the run. The helpers read the list through its model,
 * click rows in its viewport and type into panel editors the way a user does.
 */
#include "app/ConfigReader.h"
#include "app/demo/DemoClinic.h"
#include "app/exam/CurrentExam.h"
#include "app/InterfacePictures.h"
#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/startup/frmAbout.h"
#include "app/StringTable.h"
#include "app/users/UserStore.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldPanel.h"
#include "media/CaptureBoard.h"
#include "media/CaptureController.h"
#include "media/view/ReportView.h"
#include "media/view/StripSelectionView.h"
#include "patients/frmPaciente.h"
#include "patients/PatientRecord.h"
#include "printing/PrintJob.h"
#include "report/stages/frmEtapas.h"
#include "report/stages/StageWindow.h"
#include "report/text/FormattingToolbar.h"
#include "report/text/frmTexto.h"
#include "report/text/RichText.h"
#include "report/text/RichTextBox.h"
#include "delivery/criteria/clsCriterio.h"
#include "workspace/frmPrincipal.h"
#include "workspace/mediaarea/ExamCaptureTab.h"
#include "workspace/mediaarea/ExamMediaArea.h"
#include "workspace/mediaarea/ExamReportTab.h"
#include "workspace/mediaarea/ExamStripArea.h"
#include "workspace/NewExam.h"
#include "workspace/ProgramWindows.h"
#include "workspace/WorkspaceActions.h"
#include "TestDatabases.h"
#include "WorkspaceFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The main window through its real widgets: the login into it, the tabs and
// their areas, the editing guards, the exam list and its opening, the rules
// of the exam data panel, and the removal of exams.
class tst_frmPrincipal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void loginTable_data();
    void loginTable();
    void areas_data();
    void areas();
    void editingGuards_data();
    void editingGuards();
    // Tests whose only parameter is the engine share one data function: a single engine column
    // with one row per engine.
    void examDeletedElsewhere_data() { engineRows(); }
    void examDeletedElsewhere();
    void stillHoldsTheExam_data() { engineRows(); }
    void stillHoldsTheExam();
    void moveWindow();
    void currentExamObservers_data() { engineRows(); }
    void currentExamObservers();
    void registeredAction();
    void lastExamAfterRestart_data() { engineRows(); }
    void lastExamAfterRestart();
    void typeRules_data();
    void typeRules();
    void validity_data();
    void validity();
    void sourceDefaults_data() { engineRows(); }
    void sourceDefaults();
    void patientButton_data() { engineRows(); }
    void patientButton();
    void panelPermissions_data();
    void panelPermissions();
    void removal_data();
    void removal();
    void removalRefused();
    void logOffAndExit();
    void newExam_data() { engineRows(); }
    void newExam();
    void newExamLayout_data() { engineRows(); }
    void newExamLayout();
    void typedNumber_data() { engineRows(); }
    void typedNumber();
    void stageArea_data() { engineRows(); }
    void stageArea();
    void saveExisting_data() { engineRows(); }
    void saveExisting();
    void demoClinicReport_data() { engineRows(); }
    void demoClinicReport();
    void buttonPictures_data();
    void buttonPictures();

private:
    // Adds the engine column and one row for each engine TestDatabases supports.
    static void engineRows() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    // Starts the program on the fixture and logs the user in; the main window
    // or nullptr.
    frmPrincipal *logIn(WorkspaceFixture &fixture, const QString &login = QString::fromLatin1(WorkspaceFixture::Login),
                        const QString &password = QString::fromLatin1(WorkspaceFixture::Password));
    // Three exams: A today, B yesterday, C two days ago (the list's order).
    static bool addThreeExams(WorkspaceFixture &fixture);
    // Finds a widget by its object name. A null window gives null, and so does a name that matches
    // nothing.
    template<typename T> static T *child(QWidget *window, const char *name)
    {
        return window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    // Returns the exam numbers in list order, read from each row's UserRole + 1 data rather than
    // from the text shown.
    static QStringList listNumbers(frmPrincipal *window);
    // Clicks the centre of the given list row, as a user would.
    static void clickRow(frmPrincipal *window, int row);
    // Types text into a panel line edit by key presses, then presses Return.
    static void typeInto(frmPrincipal *window, const QString &field, const QString &text);
    // Picks the entry with that text in a panel field, through the shared chooseInPanel helper.
    static void choose(frmPrincipal *window, const QString &field, const QString &text)
    {
        chooseInPanel(window->panel(), field, text);
    }

    // Temporary configuration home for the whole case, so settings written by one test can be read
    // by later tests in the same run.
    QTemporaryDir m_home;
    // Holds the windows of the program the current test started. cleanup ends them, and
    // lastExamAfterRestart resets it to start a new run.
    std::unique_ptr<ProgramWindows> m_windows;
    // Where the login window stood. logIn fills it, and loginTable checks that the main window
    // opens at that spot.
    QPoint m_loginPosition;
};

void tst_frmPrincipal::initTestCase()
{
    // Set first, before any settings are read.
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
}

void tst_frmPrincipal::cleanup()
{
    // Runs after every test, including those that stopped at a failed check, so no window survives
    // into the next test.
    endProgram(m_windows);
}

frmPrincipal *tst_frmPrincipal::logIn(WorkspaceFixture &fixture, const QString &login, const QString &password)
{
    // Also records the login window's position in m_loginPosition.
    return logInThroughWindows(fixture, m_windows, login, password, &m_loginPosition);
}

bool tst_frmPrincipal::addThreeExams(WorkspaceFixture &fixture)
{
    const QDate today = QDate::currentDate();
    // A at 0, B at 1 and C at 2 days back, so a list ordered from newest to oldest shows A, B, C.
    // Each exam gets two pages with one image each, and audio.
    const struct { const char *number; int days; } exams[] = {{"A", 0}, {"B", 1}, {"C", 2}};
    for (const auto &e : exams) {
        WorkspaceFixture::Exam exam;
        // The letter fills the %1, giving 2400000AAP, 2400000BAP and 2400000CAP.
        exam.number = QStringLiteral("2400000%1AP").arg(QLatin1String(e.number));
        exam.date = today.addDays(-e.days);
        exam.pages = 2;
        exam.imagesPerPage = 1;
        exam.audio = true;
        // Stops at the first failed insert; exams added before it stay in the database.
        if (!fixture.addExam(exam))
            return false;
    }
    return true;
}

QStringList tst_frmPrincipal::listNumbers(frmPrincipal *window)
{
    QStringList numbers;
    auto *list = child<QListView>(window, "DBList_Exame");
    for (int r = 0; r < list->model()->rowCount(); ++r)
        numbers << list->model()->index(r, 0).data(Qt::UserRole + 1).toString();
    return numbers;
}

void tst_frmPrincipal::clickRow(frmPrincipal *window, int row)
{
    auto *list = child<QListView>(window, "DBList_Exame");
    const QModelIndex index = list->model()->index(row, 0);
    // Scrolls the row into view first, so its visual rectangle lies inside the viewport and the
    // click lands on it.
    list->scrollTo(index);
    // The click goes to the viewport, the widget that receives a list view's mouse events.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

void tst_frmPrincipal::typeInto(frmPrincipal *window, const QString &field, const QString &text)
{
    auto *line = qobject_cast<QLineEdit *>(window->panel()->editor(field));
    QVERIFY2(line, qPrintable(field));
    // Keys as a user types them: a read-only editor takes none.
    line->setFocus();
    line->selectAll();
    QTest::keyClicks(line, text);
    // Return confirms the typed value, the way the panel accepts an entry.
    QTest::keyClick(line, Qt::Key_Return);
}

// --- Login ---------------------------------------------------------------------

void tst_frmPrincipal::loginTable_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");   // empty when none; "main" when the main window opens
    for (const QString &engine : TestDatabases::engines()) {
        // Rows per engine: a valid login; a wrong password, which shows only the error label; a
        // user whose only profile is another clinic's; a user whose profile row was deleted after
        // it was assigned.
        QTest::addRow("%s: valid", qPrintable(engine)) << engine << "dra.ana" << "senha-dra.ana" << "main";
        QTest::addRow("%s: wrong password", qPrintable(engine)) << engine << "dra.ana" << "senha-errada" << "";
        QTest::addRow("%s: no profile in the clinic", qPrintable(engine))
            << engine << "fora" << "senha-fora" << "Usuário não tem perfil na clínica.";
        QTest::addRow("%s: profile missing", qPrintable(engine))
            << engine << "sem.perfil" << "senha-sem.perfil" << "Usuário não tem perfil na clínica.";
    }
}

void tst_frmPrincipal::loginTable()
{
    QFETCH(QString, engine);
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, message);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(addThreeExams(fixture));
    // "fora" has only a profile of another clinic; the profile of
    // "sem.perfil" was removed after it was given to the user.
    for (const QString &user : {QStringLiteral("fora"), QStringLiteral("sem.perfil")}) {
        // The profile of 'fora' belongs to the next clinic id; the profile of 'sem.perfil' belongs
        // to this clinic.
        QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Perfil (Perfil, ID_Clinica, Perfil_Tipo) VALUES (?, ?, 3)"),
                             {user, user == QLatin1String("fora") ? fixture.clinicId() + 1 : fixture.clinicId()}));
        // The profile just inserted has the highest id.
        const int profile = fixture.scalar(QStringLiteral("SELECT MAX(Id_Perfil) FROM Perfil"));
        QSqlQuery add(fixture.sharedDb());
        UserStore users(fixture.sharedDb());
        NewUser newUser;
        newUser.login = user;
        // Both users get the password 'senha-' followed by the login, which matches their rows in
        // loginTable_data.
        const int id = users.add(newUser, QStringLiteral("senha-") + user);
        QVERIFY(id > 0);
        QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Usuario_Perfil (ID_Usuario, ID_Perfil) VALUES (?, ?)"), {id, profile}));
        if (user == QLatin1String("sem.perfil"))
            QVERIFY(fixture.exec(QStringLiteral("DELETE FROM Perfil WHERE Id_Perfil = ?"), {profile}));
    }

    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture, login, password);
    frmAbout *about = m_windows->loginWindow();
    // Refused logins: no main window, the error label is visible, the only message shown is the
    // expected one, and the session keeps no user id.
    if (message != QLatin1String("main")) {
        QVERIFY(!main);
        QVERIFY(child<QLabel>(about, "lblSenhaErro")->isVisible());
        QCOMPARE(messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(Session::current().currentUserId, 0);
        return;
    }
    QVERIFY(main);
    QVERIFY(messages.shown().isEmpty());
    QVERIFY(main->isVisible());
    // The main window opens where the login window stood.
    QCOMPARE(main->pos(), m_loginPosition);
    QCOMPARE(child<QLabel>(main, "lblLogOff")->text(), QStringLiteral("Log Off dra.ana"));
    // Newest first: A from today, then B and C.
    QCOMPARE(listNumbers(main), (QStringList{QStringLiteral("2400000AAP"), QStringLiteral("2400000BAP"), QStringLiteral("2400000CAP")}));
    // The first exam of the list is open, in the panel and the combo.
    QCOMPARE(main->currentExamNumber(), QStringLiteral("2400000AAP"));
    QCOMPARE(main->panel()->value(QStringLiteral("Número_Exame")).toString(), QStringLiteral("2400000AAP"));
    QCOMPARE(child<QComboBox>(main, "DBCombo_Exame")->currentText(), QStringLiteral("2400000AAP"));
    // Browsing starts on the Cadastro tab, with nothing being edited.
    QCOMPARE(child<QTabWidget>(main, "CtlTab1")->currentIndex(), int(frmPrincipal::TabCadastro));
    QVERIFY(!main->isEditing());
    // The login window unloaded itself shortly after.
    QVERIFY(!m_windows->loginWindow());
}

// --- Tabs ------------------------------------------------------------------------

void tst_frmPrincipal::areas_data()
{
    // Each row gives a tab index, the profile area that governs that tab, and the refusal text
    // that names the tab. Here the area is always the tab index plus one.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("area");
    QTest::addColumn<QString>("message");
    for (const QString &engine : TestDatabases::engines()) {
        QTest::addRow("%s: Padrão", qPrintable(engine)) << engine << 0 << 1 << "Usuário não tem permissão para acessar Padrão.";
        QTest::addRow("%s: Consulta", qPrintable(engine)) << engine << 2 << 3 << "Usuário não tem permissão para acessar Consulta.";
        QTest::addRow("%s: Laudo", qPrintable(engine)) << engine << 3 << 4 << "Usuário não tem permissão para acessar Laudo.";
        QTest::addRow("%s: Captura", qPrintable(engine)) << engine << 4 << 5 << "Usuário não tem permissão para acessar Captura.";
    }
}

void tst_frmPrincipal::areas()
{
    QFETCH(QString, engine);
    QFETCH(int, tab);
    QFETCH(int, area);
    QFETCH(QString, message);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(addThreeExams(fixture));
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    auto *tabs = child<QTabWidget>(main, "CtlTab1");

    // Allowed: the tab is entered; "Cadastro" needs no area.
    tabs->setCurrentIndex(tab);
    // With the area allowed, the tab opens and leaving it raises no message.
    QCOMPARE(tabs->currentIndex(), tab);
    tabs->setCurrentIndex(frmPrincipal::TabCadastro);
    QCOMPARE(tabs->currentIndex(), int(frmPrincipal::TabCadastro));
    QVERIFY(messages.shown().isEmpty());

    // Refused, asked at the moment of the change: back on the tab it was on.
    QVERIFY(fixture.allowArea(area, false));
    tabs->setCurrentIndex(tab);
    // The change is undone and the tab goes back to Cadastro.
    QCOMPARE(tabs->currentIndex(), int(frmPrincipal::TabCadastro));
    QCOMPARE(messages.texts(), QStringList{message});
    QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
    // No entry for the area refuses too.
    QVERIFY(fixture.exec(QStringLiteral("DELETE FROM Perfil_Area WHERE Area = ?"), {area}));
    tabs->setCurrentIndex(tab);
    QCOMPARE(tabs->currentIndex(), int(frmPrincipal::TabCadastro));
    // A second warning, so a profile with no entry for the area is treated as refused.
    QCOMPARE(messages.shown().size(), 2);
}

// --- Editing guards --------------------------------------------------------------

void tst_frmPrincipal::editingGuards_data()
{
    QTest::addColumn<QString>("engine");
    // 0 means Portuguese and 1 means English. The session takes this index, and the string table
    // gives captions in that language.
    QTest::addColumn<int>("language");
    for (const QString &engine : TestDatabases::engines()) {
        QTest::addRow("%s: Portuguese", qPrintable(engine)) << engine << 0;
        QTest::addRow("%s: English", qPrintable(engine)) << engine << 1;
    }
}

void tst_frmPrincipal::editingGuards()
{
    QFETCH(QString, engine);
    QFETCH(int, language);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(addThreeExams(fixture));
    // The language is set on the fixture before login; the session takes its index from there.
    fixture.setLanguage(language);
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    QCOMPARE(Session::current().languageIndex, language);
    auto *novo = child<QPushButton>(main, "Novo");
    auto *cancelar = child<QPushButton>(main, "Cancelar");
    // Captions come from the string table. st(2062) is Novo's caption while browsing, so it must
    // match the literal for the language.
    QCOMPARE(novo->text(), st(2062));
    QCOMPARE(novo->text(), language == 1 ? QStringLiteral("&New") : QStringLiteral("&Novo"));
    QVERIFY(!cancelar->isEnabled());

    // A change typed in the panel starts editing.
    typeInto(main, QStringLiteral("Idade"), QStringLiteral("51"));
    QVERIFY(main->isEditing());
    // While editing, Novo becomes Salvar in the session language, and Cancelar is enabled.
    QCOMPARE(novo->text(), language == 1 ? QStringLiteral("&Save") : QStringLiteral("&Salvar"));
    QVERIFY(cancelar->isEnabled());
    // The list and Remover are disabled during the edit, so the exam cannot be left or removed
    // from there.
    QVERIFY(!child<QListView>(main, "DBList_Exame")->isEnabled());
    QVERIFY(!child<QPushButton>(main, "Remover")->isEnabled());
    QVERIFY(messages.shown().isEmpty());

    const QString title = st(100);
    // Each blocked action must raise exactly one message, with the given string-table text under
    // the st(100) title. The capture is then cleared for the next check.
    auto expect = [&](int id) {
        QCOMPARE(messages.texts(), QStringList{st(id)});
        QCOMPARE(messages.lastText(), st(id));
        QCOMPARE(messages.shown().first().title, title);
        messages.clear();
    };
    // Exit: no animation starts.
    QTest::mouseClick(child<QToolButton>(main, "btnSair"), Qt::LeftButton);
    expect(177);
    // Timer1 drives the exit animation, and it stays idle.
    QVERIFY(!main->findChild<QTimer *>(QStringLiteral("Timer1"))->isActive());
    // Log-off: the window stays.
    QTest::mouseClick(child<QLabel>(main, "lblLogOff"), Qt::LeftButton);
    // Log-off is refused with the same text as exit.
    expect(177);
    QVERIFY(main->isVisible());
    // No login window was created.
    QVERIFY(!m_windows->loginWindow());
    // The exam combo puts the current number back.
    auto *combo = child<QComboBox>(main, "DBCombo_Exame");
    // setCurrentIndex alone does not emit activated, the signal a user's pick sends, so the test
    // emits it by hand.
    combo->setCurrentIndex(2);
    Q_EMIT combo->activated(2);
    expect(206);
    // The combo shows the current exam's number again.
    QCOMPARE(combo->currentText(), QStringLiteral("2400000AAP"));
    // Another tab.
    auto *tabs = child<QTabWidget>(main, "CtlTab1");
    tabs->setCurrentIndex(frmPrincipal::TabLaudo);
    expect(204);
    // The tab change is undone, as in areas.
    QCOMPARE(tabs->currentIndex(), int(frmPrincipal::TabCadastro));
    // F4.
    QTest::keyClick(main->panel()->editor(QStringLiteral("Idade")), Qt::Key_F4);
    expect(2617);
    // The list-update signal, when an update is pending.
    main->setListUpdatePending();
    QTest::mouseClick(child<QLabel>(main, "Picture_Sinal"), Qt::LeftButton);
    expect(204);
    // The update is still pending after the refusal.
    QVERIFY(main->isListUpdatePending());
    // Previous exams.
    QTest::mouseClick(child<QToolButton>(main, "btnVerifica_Cliente_Existe"), Qt::LeftButton);
    expect(180);
    // A list option returns to its value.
    auto *order = child<QCheckBox>(main, "chkOrdenar");
    const bool ordered = order->isChecked();
    order->click();
    expect(204);
    // The check box flips back and the list keeps the same exam.
    QCOMPARE(order->isChecked(), ordered);
    QCOMPARE(main->currentExamNumber(), QStringLiteral("2400000AAP"));

    // Cancelar: browsing again with the stored values.
    QTest::mouseClick(cancelar, Qt::LeftButton);
    QVERIFY(!main->isEditing());
    QCOMPARE(novo->text(), st(2062));
    QVERIFY(!cancelar->isEnabled());
    QVERIFY(child<QListView>(main, "DBList_Exame")->isEnabled());
    // The typed age is dropped from the panel and never reached the table.
    QVERIFY(main->panel()->value(QStringLiteral("Idade")).toString() != QStringLiteral("51"));
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Idade = '51'")), 0);
    QVERIFY(messages.shown().isEmpty());
}

// --- Opening exams -----------------------------------------------------------------

// A still on its way into the exam keeps the main window on that exam: the
// list, F6 and log-off wait until the still is stored, then all come back.
void tst_frmPrincipal::stillHoldsTheExam()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(addThreeExams(fixture));
    {
        // Scoped, so the store is written and gone before login reads these settings. It sets the
        // capture board the live picture needs and a capture delay of 400.
        SettingsStore store;
        store.setText(SettingKeys::CaptureBoard, QStringLiteral("TESTE"));
        store.setNumber(SettingKeys::CaptureDelay, 400);
    }
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    QCOMPARE(main->currentExamNumber(), QStringLiteral("2400000AAP"));
    auto *tabs = child<QTabWidget>(main, "CtlTab1");
    // Entering the Captura tab starts the live picture.
    tabs->setCurrentIndex(frmPrincipal::TabCaptura);
    QCOMPARE(tabs->currentIndex(), int(frmPrincipal::TabCaptura));
    ExamMediaArea *area = main->mediaArea();
    QVERIFY(area->capture()->controller()->isLive());

    // Counts A's images across all its pages.
    const QString imagesOfA = QStringLiteral("SELECT COUNT(*) FROM Exame_Imagem I INNER JOIN Exame_Página P ON "
                                             "P.ID_Página = I.ID_Página WHERE P.Número_Exame = '2400000AAP'");
    const int before = fixture.scalar(imagesOfA);
    // The first empty slot, after the exam's images.
    area->strip()->model()->setActive(before);
    // Starts storing a still into the exam. Until it is stored the window holds exam A.
    area->capture()->controller()->saveToExam(0);
    QVERIFY(area->isStillPending());
    auto *list = child<QListView>(main, "DBList_Exame");
    QVERIFY(!list->isEnabled());
    QVERIFY(!child<QLabel>(main, "lblLogOff")->isEnabled());
    QVERIFY(!child<QPushButton>(main, "Novo")->isEnabled());
    // F6 would move to the next exam; while the still is pending the exam stays A.
    QTest::keyClick(main, Qt::Key_F6);
    QCOMPARE(main->currentExamNumber(), QStringLiteral("2400000AAP"));

    // Waits up to five seconds for the still to be stored and the locks to lift.
    QTRY_VERIFY_WITH_TIMEOUT(!area->isStillPending(), 5000);
    QVERIFY(list->isEnabled());
    QVERIFY(child<QLabel>(main, "lblLogOff")->isEnabled());
    QVERIFY(child<QPushButton>(main, "Novo")->isEnabled());
    // Exactly one new image belongs to A.
    QCOMPARE(fixture.scalar(imagesOfA), before + 1);
    QSqlQuery newest(fixture.sharedDb());
    QVERIFY(newest.exec(QStringLiteral("SELECT Imagem_Path FROM Exame_Imagem WHERE ID_Imagem = (SELECT MAX(ID_Imagem) FROM Exame_Imagem)")));
    QVERIFY(newest.next());
    // The newest image file is named after A, and the file under the fixture's image folder is
    // read as JPEG.
    QVERIFY(newest.value(0).toString().startsWith(QStringLiteral("2400000AAP")));
    QCOMPARE(QImageReader(fixture.imagesFolder() + newest.value(0).toString()).format(), QByteArray("jpeg"));
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    // The exam may be left again.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F6);
    // With the still stored, F6 moves on to B.
    QCOMPARE(main->currentExamNumber(), QStringLiteral("2400000BAP"));
}

// The exam the window shows is one object: switching exams, signing and
// withdrawing through the report tab read its row once each, and the panel,
// the signed mark, the buttons, the report view and its pages all follow.
// The drag handle moves the window, hiding the tab's embedded window while
// it moves; the live picture has to be off first; the place is stored.
void tst_frmPrincipal::moveWindow()
{
    // One engine is enough, since nothing here depends on the database.
    WorkspaceFixture fixture(QStringLiteral("sqlite"));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(addThreeExams(fixture));
    // Set before login, so the Captura tab can go live.
    SettingsStore().setText(SettingKeys::CaptureBoard, QStringLiteral("TESTE"));
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    auto *handle = child<QLabel>(main, "picFRMMover");
    QVERIFY(handle);
    // Builds each mouse event with both local and global positions and sends it straight to the
    // handle. A release carries no buttons held, as a real release does.
    auto send = [handle](QEvent::Type type, const QPoint &global) {
        QMouseEvent event(type, handle->mapFromGlobal(QPointF(global)), QPointF(global), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    // The grip point is the handle's centre, in global coordinates.
    const QPoint grip = handle->mapToGlobal(handle->rect().center());

    auto *tabs = child<QTabWidget>(main, "CtlTab1");
    tabs->setCurrentIndex(frmPrincipal::TabCaptura);
    QVERIFY(main->mediaArea()->capture()->controller()->isLive());
    const QPoint before = main->pos();
    messages.clear();
    // With the live picture on, the drag raises one warning and the window stays where it was.
    send(QEvent::MouseButtonPress, grip);
    send(QEvent::MouseMove, grip + QPoint(40, 30));
    send(QEvent::MouseButtonRelease, grip + QPoint(40, 30));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Desabilite a câmera para poder mover o formulário.")});
    QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
    QCOMPARE(main->pos(), before);

    tabs->setCurrentIndex(frmPrincipal::TabLaudo);
    QWidget *report = tabs->currentWidget();
    QVERIFY(report->isVisible());
    messages.clear();
    send(QEvent::MouseButtonPress, grip);
    // Checked between press and move: the report widget is already hidden once the press is
    // handled.
    QVERIFY(!report->isVisible());
    send(QEvent::MouseMove, grip + QPoint(40, 30));
    send(QEvent::MouseButtonRelease, grip + QPoint(40, 30));
    QVERIFY(messages.shown().isEmpty());
    // The release shows the report again, with no message.
    QVERIFY(report->isVisible());
    const QPoint moved = main->pos();
    // The window moved by exactly the drag offset of 40 by 30.
    QCOMPARE(moved, before + QPoint(40, 30));
    // Where the next start places its windows.
    QCOMPARE(SettingsStore().windowPosition(), std::optional<QPoint>(moved));
}

void tst_frmPrincipal::currentExamObservers()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(addThreeExams(fixture));
    // Signing at level 2 lets the report tab sign. CadastrarExames at level 2 keeps the panel
    // editable while the exam is unsigned. Area 4 opens the Laudo tab.
    QVERIFY(fixture.grant(QStringLiteral("AssinarLaudo"), 2));
    QVERIFY(fixture.grant(QStringLiteral("CadastrarExames"), 2));
    // A signed report's pages are then locked.
    QVERIFY(fixture.grant(QStringLiteral("AlterarLaudoAposAssinado"), 0));
    QVERIFY(fixture.allowArea(4, true));
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    CurrentExam *exam = main->currentExam();
    QCOMPARE(exam->number(), QStringLiteral("2400000AAP"));
    Recordset *row = DataEnvironment::instance().recordset(QStringLiteral("rsExame"));
    // Counts reads of the rsExame row and changes of the current exam, so each switch or signing
    // can be checked to cost one read and one change.
    QSignalSpy reads(row, &Recordset::opened);
    QSignalSpy changes(exam, &CurrentExam::changed);
    ReportView *view = main->mediaArea()->report()->view();
    auto *signedMark = child<QLabel>(main, "picExameAssinado");
    auto *alter = child<QToolButton>(main, "btnAlterarAposAssinado");

    // Another exam: one read, and the list, the combo and the pages follow.
    auto *list = child<QListView>(main, "DBList_Exame");
    list->setFocus();
    // F6 on the list moves to B.
    QTest::keyClick(list, Qt::Key_F6);
    QCOMPARE(exam->number(), QStringLiteral("2400000BAP"));
    QCOMPARE(reads.size(), 1);
    QCOMPARE(changes.size(), 1);
    // The change signal carries its flags; an exam switch sets Opened.
    QVERIFY(changes.first().first().value<ExamChanges>().testFlag(ExamChange::Opened));
    QCOMPARE(child<QComboBox>(main, "DBCombo_Exame")->currentText(), exam->number());
    // Two pages, as addThreeExams gives each exam.
    QCOMPARE(view->pageCount(), 2);
    QVERIFY(main->panel()->isEditable());

    auto *tabs = child<QTabWidget>(main, "CtlTab1");
    tabs->setCurrentIndex(frmPrincipal::TabLaudo);
    QCOMPARE(tabs->currentIndex(), int(frmPrincipal::TabLaudo));
    // The same Sign action runs twice: the first pass signs B and the second withdraws the
    // signature, and the checks follow the value of signs.
    for (bool signs : {true, false}) {
        reads.clear();
        changes.clear();
        view->trigger(ReportView::Action::Sign);
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
        QCOMPARE(fixture.scalar(QStringLiteral("SELECT Assinatura FROM Exame WHERE Número_Exame = '2400000BAP'")), signs ? 1 : 0);
        // One read of the row; every observer follows it.
        QCOMPARE(reads.size(), 1);
        QCOMPARE(changes.size(), 1);
        // Signing and withdrawing set the Signature flag.
        QVERIFY(changes.first().first().value<ExamChanges>().testFlag(ExamChange::Signature));
        QCOMPARE(exam->isSigned(), signs);
        QCOMPARE(row->value(QStringLiteral("Assinatura")).toInt(), signs ? 1 : 0);
        QCOMPARE(view->state().Assinado, signs);
        // Signed: the page arrangement locks, since altering a signed report is at 0, the panel
        // turns read-only, the signed picture shows and the alter button is enabled. Withdrawing
        // reverses each of these.
        QCOMPARE(view->isArrangementLocked(), signs);
        QCOMPARE(main->panel()->isEditable(), !signs);
        QCOMPARE(signedMark->property("picture").toString(),
                 signs ? QStringLiteral("ico_assinado_principal1.jpg") : QStringLiteral("ico_assinado_principal0.jpg"));
        QCOMPARE(alter->isEnabled(), signs);
    }
}

// A feature plugs in by registering an action: its button stands among the
// exam buttons, its key runs it, its permission is asked each time it runs,
// and it waits while an exam is being edited.
void tst_frmPrincipal::registeredAction()
{
    WorkspaceFixture fixture(QStringLiteral("sqlite"));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(addThreeExams(fixture));
    // The button sits among the exam buttons; CadastrarExames at level 2 keeps the exam editable
    // for the final check.
    QVERIFY(fixture.grant(QStringLiteral("CadastrarExames"), 2));
    QVERIFY(fixture.grant(QStringLiteral("UsarRecurso"), 2));
    QStringList runs;
    WorkspaceAction action;
    action.name = QStringLiteral("btnRecurso");
    action.toolTip = QStringLiteral("Recurso de teste");
    action.key = Qt::Key_F9;
    action.permission = QStringLiteral("UsarRecurso");
    action.refusal = QStringLiteral("Usuário não tem permissão para usar o recurso.");
    // Records the number of the exam the action runs on.
    action.run = [&runs](frmPrincipal &w) { runs << w.currentExamNumber(); };
    WorkspaceActions::add(action);
    // Removes the action when the test leaves, even after a failed check, so later tests do not
    // find it registered.
    struct Unregister {
        ~Unregister() { WorkspaceActions::remove(QStringLiteral("btnRecurso")); }
    } unregister;
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);

    // The action is registered before login, so the main window has a button for it.
    QToolButton *button = main->actionButton(QStringLiteral("btnRecurso"));
    QVERIFY(button);
    // The button stands on the Cadastro tab's page.
    QCOMPARE(button->parentWidget(), child<QTabWidget>(main, "CtlTab1")->widget(frmPrincipal::TabCadastro));
    QCOMPARE(button->toolTip(), QStringLiteral("Recurso de teste"));
    QVERIFY(button->isEnabled());
    // A click runs the action on the open exam, A.
    button->click();
    QCOMPARE(runs, QStringList{QStringLiteral("2400000AAP")});
    auto *list = child<QListView>(main, "DBList_Exame");
    // A key release of F9 on the list runs it a second time.
    QTest::keyRelease(list, Qt::Key_F9);
    QCOMPARE(runs.size(), 2);

    // Taken away while logged in: refused when it runs.
    QVERIFY(fixture.grant(QStringLiteral("UsarRecurso"), 0));
    // The permission is read on each run, so this click is refused with the action's refusal text
    // and does not run.
    button->click();
    QCOMPARE(runs.size(), 2);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Usuário não tem permissão para usar o recurso.")});

    // Editing the exam: the button waits.
    messages.clear();
    typeInto(main, QStringLiteral("Idade"), QStringLiteral("51"));
    QVERIFY(main->isEditing());
    // While an exam is edited, the button is disabled.
    QVERIFY(!button->isEnabled());
}

void tst_frmPrincipal::examDeletedElsewhere()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(addThreeExams(fixture));
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    // Another workstation removes B while this one lists it.
    QVERIFY(fixture.exec(QStringLiteral("DELETE FROM Exame WHERE Número_Exame = '2400000BAP'")));
    // Row 1 still shows B, because the list was filled before the deletion.
    clickRow(main, 1);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("O exame '2400000BAP' não foi localizado. Provavelmente ele foi removido por outro usuário.")});
    // The notice is an information message, titled 'Atenção!'.
    QCOMPARE(messages.shown().first().icon, MessageService::Icon::Information);
    QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
    // The list is refilled without B.
    QCOMPARE(listNumbers(main), (QStringList{QStringLiteral("2400000AAP"), QStringLiteral("2400000CAP")}));
    // The row where B was now holds C, which is opened.
    QCOMPARE(main->currentExamNumber(), QStringLiteral("2400000CAP"));
    QCOMPARE(main->panel()->value(QStringLiteral("Número_Exame")).toString(), QStringLiteral("2400000CAP"));

    // A number typed in the combo that the list does not hold is treated the same.
    messages.clear();
    auto *combo = child<QComboBox>(main, "DBCombo_Exame");
    // The surrounding spaces are trimmed before the lookup; the message shows the bare number.
    combo->setEditText(QStringLiteral(" 2400000BAP "));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("O exame '2400000BAP' não foi localizado. Provavelmente ele foi removido por outro usuário.")});
    // A number it holds opens that exam.
    messages.clear();
    combo->setEditText(QStringLiteral("2400000AAP"));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QVERIFY(messages.shown().isEmpty());
    QCOMPARE(main->currentExamNumber(), QStringLiteral("2400000AAP"));
}

void tst_frmPrincipal::lastExamAfterRestart()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(addThreeExams(fixture));
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    clickRow(main, 1);
    QCOMPARE(main->currentExamNumber(), QStringLiteral("2400000BAP"));
    // F6 and F7 walk the list.
    QTest::keyClick(child<QListView>(main, "DBList_Exame"), Qt::Key_F6);
    QCOMPARE(main->currentExamNumber(), QStringLiteral("2400000CAP"));
    // F6 at the last row leaves C open.
    QTest::keyClick(child<QListView>(main, "DBList_Exame"), Qt::Key_F6);   // nothing after the end
    QCOMPARE(main->currentExamNumber(), QStringLiteral("2400000CAP"));
    QTest::keyClick(child<QListView>(main, "DBList_Exame"), Qt::Key_F7);
    QCOMPARE(main->currentExamNumber(), QStringLiteral("2400000BAP"));
    // The last exam is stored on each move. After F6 to C and F7 back, it holds B.
    QCOMPARE(SettingsStore().text(SettingKeys::LastExam), QStringLiteral("2400000BAP"));

    // A new run of the program opens B again.
    m_windows.reset();
    DataEnvironment::instance().closeConnections();
    DataEnvironment::resetInstance();
    main = logIn(fixture);
    QVERIFY(main);
    QCOMPARE(main->currentExamNumber(), QStringLiteral("2400000BAP"));
    // The list also selects B's row.
    QCOMPARE(child<QListView>(main, "DBList_Exame")->currentIndex().row(), 1);

    // A last exam no longer listed: the list's first row is opened.
    m_windows.reset();
    DataEnvironment::instance().closeConnections();
    DataEnvironment::resetInstance();
    // B is deleted before the next start, so the stored last exam no longer matches any row.
    QVERIFY(fixture.exec(QStringLiteral("DELETE FROM Exame WHERE Número_Exame = '2400000BAP'")));
    main = logIn(fixture);
    QVERIFY(main);
    QCOMPARE(main->currentExamNumber(), QStringLiteral("2400000AAP"));
    // The fallback to the first row raises no message.
    QVERIFY(messages.shown().isEmpty());
}

// --- Panel rules -------------------------------------------------------------------

void tst_frmPrincipal::typeRules_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("material");      // stored before
    QTest::addColumn<QList<bool>>("unlocked");  // ID_Sistema, Data_Mestruação, Tipo_Exame_Extra
    QTest::addColumn<int>("system");            // shown in the panel
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("shownMaterial");
    for (const QString &engine : TestDatabases::engines()) {
        const auto row = [&](const char *name, int type, const char *material, QList<bool> unlocked, int system, const char *sex,
                             const char *shown) {
            QTest::addRow("%s: %s", qPrintable(engine), name) << engine << type << QString::fromUtf8(material) << unlocked << system
                                                              << QString::fromLatin1(sex) << QString::fromUtf8(shown);
        };
        // Type 1 frees the system and shows 3 and M. Types 2 and 3 lock the system and show 6 and
        // F; type 2 fills an empty material with 'Colo Uterino' but keeps a stored one. Type 4
        // frees the extra type, and type 5 frees the system and the menstruation date.
        row("1", 1, "", {true, false, false}, 3, "M", "");
        row("2, empty material", 2, "", {false, true, false}, 6, "F", "Colo Uterino");
        row("2, material kept", 2, "Pele", {false, true, false}, 6, "F", "Pele");
        row("3", 3, "", {false, true, false}, 6, "F", "");
        row("4", 4, "", {true, false, true}, 3, "M", "");
        row("5", 5, "", {true, true, false}, 3, "M", "");
    }
}

void tst_frmPrincipal::typeRules()
{
    QFETCH(QString, engine);
    QFETCH(int, type);
    QFETCH(QString, material);
    QFETCH(QList<bool>, unlocked);
    QFETCH(int, system);
    QFETCH(QString, sex);
    QFETCH(QString, shownMaterial);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    WorkspaceFixture::Exam exam;
    exam.number = QStringLiteral("24000001XX");
    exam.type = type;
    // Every exam is stored with system 3. The type's rules decide what the panel shows.
    exam.system = 3;
    exam.material = material;
    exam.stages = false;
    QVERIFY(fixture.addExam(exam));
    // A second exam, of type 1 and dated yesterday, listed second, so the test has another exam to
    // move to.
    WorkspaceFixture::Exam other = exam;
    other.number = QStringLiteral("24000000XX");
    other.type = 1;
    other.date = QDate::currentDate().addDays(-1);
    QVERIFY(fixture.addExam(other));
    // The exam is of a type the clinic sees, but written as a man's.
    QVERIFY(fixture.exec(QStringLiteral("UPDATE Exame SET Sexo = 'M'")));

    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    // The newer exam, of the row's type, opens first.
    QCOMPARE(main->currentExamNumber(), exam.number);
    FieldPanel *panel = main->panel();
    QCOMPARE((QList<bool>{panel->isFieldUnlocked(QStringLiteral("ID_Sistema")), panel->isFieldUnlocked(QStringLiteral("Data_Mestruação")),
                          panel->isFieldUnlocked(QStringLiteral("Tipo_Exame_Extra"))}),
             unlocked);
    QCOMPARE(panel->value(QStringLiteral("ID_Sistema")).toInt(), system);
    QCOMPARE(panel->value(QStringLiteral("Sexo")).toString(), sex);
    QCOMPARE(panel->value(QStringLiteral("Material_Coletado")).toString(), shownMaterial);
    // Number, type and the patient's fields stay locked whatever the type.
    for (const QString &field : {QStringLiteral("Número_Exame"), QStringLiteral("Tipo_Exame"), QStringLiteral("Paciente"),
                                 QStringLiteral("Sexo"), QStringLiteral("Data_Nascimento")})
        QVERIFY2(!panel->isFieldUnlocked(field), qPrintable(field));
    // The rules put values on screen; they do not make an edit, and leaving
    // the exam writes none of them.
    QVERIFY(!main->isEditing());
    // Moving to the other exam shows that the value the rules put on screen was not written: the
    // stored system stays 3.
    clickRow(main, 1);
    QCOMPARE(main->currentExamNumber(), other.number);
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT ID_Sistema FROM Exame WHERE Número_Exame = ?"), {exam.number}), 3);
    QVERIFY(messages.shown().isEmpty());
    // Stages were created for an exam that had none, when its type has them.
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame_Etapa"), exam.number), type == 1 ? 3 : type == 2 ? 2 : 0);
}

void tst_frmPrincipal::validity_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("shownAge");
    // Rows pair a field and a value with the verdict FieldExameOK should give. shownAge is checked
    // only for Idade: '5m' is accepted and shown as '5 m', while '12 M' is rejected and stays as
    // typed.
    QTest::newRow("Idade 5m becomes 5 m") << QStringLiteral("Idade") << QVariant(QStringLiteral("5m")) << true << QStringLiteral("5 m");
    QTest::newRow("Idade 45") << QStringLiteral("Idade") << QVariant(QStringLiteral("45")) << true << QStringLiteral("45");
    QTest::newRow("Idade empty") << QStringLiteral("Idade") << QVariant() << true << QString();
    QTest::newRow("Idade 12 M") << QStringLiteral("Idade") << QVariant(QStringLiteral("12 M")) << false << QStringLiteral("12 M");
    QTest::newRow("Data_Exame") << QStringLiteral("Data_Exame") << QVariant(QDate(2024, 2, 29)) << true << QString();
    QTest::newRow("Data_coleta empty") << QStringLiteral("Data_coleta") << QVariant() << false << QString();
    QTest::newRow("Data_Mestruação empty") << QStringLiteral("Data_Mestruação") << QVariant() << true << QString();
    QTest::newRow("Convênio") << QStringLiteral("Convênio") << QVariant(QStringLiteral("Unimed")) << true << QString();
    QTest::newRow("Convênio empty") << QStringLiteral("Convênio") << QVariant() << false << QString();
    QTest::newRow("ID_Cliente empty") << QStringLiteral("ID_Cliente") << QVariant() << false << QString();
    QTest::newRow("Responsável") << QStringLiteral("Patologista_Responsável") << QVariant(QStringLiteral("Dra. Ana Lima")) << true << QString();
    QTest::newRow("QTD_CH empty") << QStringLiteral("qtd_ch") << QVariant() << true << QString();
    QTest::newRow("QTD_EXAMES 3") << QStringLiteral("qtd_exames") << QVariant(3) << true << QString();
    QTest::newRow("Valor") << QStringLiteral("Valor_Exame") << QVariant(QStringLiteral("1234.56")) << true << QString();
    QTest::newRow("Valor empty") << QStringLiteral("Valor_Exame") << QVariant() << false << QString();
    // A field the rules do not cover is judged not valid.
    QTest::newRow("a field without a rule") << QStringLiteral("Número_Convênio") << QVariant(QStringLiteral("123")) << false << QString();
}

void tst_frmPrincipal::validity()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, valid);
    QFETCH(QString, shownAge);
    WorkspaceFixture fixture(QStringLiteral("sqlite"));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(addThreeExams(fixture));
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    // setValue puts the value in the panel, and FieldExameOK then judges that one field.
    QVERIFY(main->panel()->setValue(field, value));
    QCOMPARE(main->FieldExameOK(field), valid);
    if (field == QLatin1String("Idade"))
        QCOMPARE(main->panel()->value(QStringLiteral("Idade")).toString(), shownAge);
}

void tst_frmPrincipal::sourceDefaults()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(addThreeExams(fixture));
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    FieldPanel *panel = main->panel();
    auto *sourceNotify = child<QCheckBox>(main, "chkPVProcedenciaEmailAvisar");
    auto *sourceView = child<QCheckBox>(main, "chkPVProcedenciaPermitirVisualizar");
    auto *doctorNotify = child<QCheckBox>(main, "chkPVRequisitanteEmailAvisar");

    // An existing exam keeps its outputs when its source or physician changes.
    choose(main, QStringLiteral("Procedência"), QStringLiteral("Hospital São Lucas"));
    QVERIFY(main->isEditing());
    choose(main, QStringLiteral("Paciente_Médico"), QStringLiteral("Dr. Paulo Mendes"));
    // Printed stays on, and the email outputs stay off, as before.
    QCOMPARE(panel->value(QStringLiteral("Sair_Impresso")).toInt(), 1);
    QCOMPARE(panel->value(QStringLiteral("Sair_EmailProcedência")).toInt(), 0);
    QCOMPARE(panel->value(QStringLiteral("Sair_EmailRequisitante")).toInt(), 0);
    QVERIFY(!sourceNotify->isChecked() && !sourceView->isChecked() && !doctorNotify->isChecked());
    QTest::mouseClick(child<QPushButton>(main, "Cancelar"), Qt::LeftButton);

    // A new row takes the source's and the physician's defaults.
    Recordset *exam = DataEnvironment::instance().recordset(QStringLiteral("rsExame"));
    // addNew opens a new row on rsExame, and Habilitar_Alteração_Exame(true) puts the window into
    // editing without the new-exam flow, so only the defaults are tested.
    QVERIFY(exam->addNew());
    main->Habilitar_Alteração_Exame(true);
    choose(main, QStringLiteral("Procedência"), QStringLiteral("Hospital São Lucas"));
    QCOMPARE(panel->value(QStringLiteral("Sair_Impresso")).toInt(), 0);
    QCOMPARE(panel->value(QStringLiteral("Sair_EmailProcedência")).toInt(), 1);
    // The source's defaults turn the printed output off, and the source email and site outputs on,
    // with the matching boxes checked.
    QCOMPARE(panel->value(QStringLiteral("Sair_Site")).toInt(), 1);
    QVERIFY(sourceNotify->isChecked());
    QVERIFY(sourceView->isChecked());
    choose(main, QStringLiteral("Paciente_Médico"), QStringLiteral("Dr. Paulo Mendes"));
    QCOMPARE(panel->value(QStringLiteral("Sair_EmailRequisitante")).toInt(), 1);
    QVERIFY(doctorNotify->isChecked());
    // The physician's defaults turn on the notice but not viewing.
    QVERIFY(!child<QCheckBox>(main, "chkPVRequisitantePermitirVisualizar")->isChecked());
    // A category brings its CH amount, on any row.
    choose(main, QStringLiteral("Categoria"), QStringLiteral("Apartamento"));
    // Apartamento carries a CH amount of 40.
    QCOMPARE(panel->value(QStringLiteral("qtd_ch")).toInt(), 40);
    QVERIFY(messages.shown().isEmpty());
    // Drops the new row, so nothing is stored.
    exam->cancelUpdate();
}

void tst_frmPrincipal::patientButton()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    // Points the connection holder at the fixture's database for the PatientRecord inserts below;
    // it is released once they are done.
    QVERIFY(ConnectionHolder::setConnection(fixture.sharedDb().connectionName()));
    // The newest plan id, which the exam later has to show.
    const int plan = fixture.scalar(QStringLiteral("SELECT MAX(ID_Convenio_Plano) FROM Convenio_Plano"));
    auto addPatient = [&](const QString &name, const QString &rg) {
        PatientRecord p;
        p.setFullName(name);
        p.setValue(QStringLiteral("RG"), rg);
        // The sex is stored in lower case; the panel later shows 'M'.
        p.setValue(QStringLiteral("Sexo"), QStringLiteral("m"));
        p.setValue(QStringLiteral("Data_Nascimento"), QDate(1980, 6, 15));
        p.setValue(QStringLiteral("Convênio"), QStringLiteral("Unimed"));
        p.setValue(QStringLiteral("ID_Convenio_Plano"), plan);
        // A comma decimal, which the exam later holds as 72.5.
        p.setValue(QStringLiteral("Peso"), QStringLiteral("72,5"));
        p.setValue(QStringLiteral("Email"), QStringLiteral("joao@exemplo.com.br"));
        p.setValue(QStringLiteral("Prontuário"), QStringLiteral("P-") + rg);
        p.setValue(QStringLiteral("PVEmailAvisar"), 1);
        // 0 when the insert fails, which the check below catches.
        return p.insert(fixture.userId()) ? p.id() : 0;
    };
    const int first = addPatient(QStringLiteral("Maria Souza"), QStringLiteral("11"));
    const int second = addPatient(QStringLiteral("João Pedro Lima"), QStringLiteral("22"));
    QVERIFY(first > 0 && second > 0);
    ConnectionHolder::release();
    QVERIFY(addThreeExams(fixture));
    // Every exam gets the first patient.
    QVERIFY(fixture.exec(QStringLiteral("UPDATE Exame SET ID_Paciente = ?"), {first}));

    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    QAbstractButton *button = main->panel()->fieldButton(QStringLiteral("Paciente"));
    QVERIFY(button);

    // The two permissions, asked when the button is clicked.
    QVERIFY(fixture.grant(QStringLiteral("CadastrarPacientes"), 0));
    // Each permission is read on the click: the first click is refused on the patients registry,
    // and the second on changing the exam's patient.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(fixture.grant(QStringLiteral("CadastrarPacientes"), 2));
    QVERIFY(fixture.grant(QStringLiteral("alterarPacientedoExame"), 0));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(messages.texts(), (QStringList{QStringLiteral("Usuário não tem permissão para acessar o cadastro de pacientes."),
                                            QStringLiteral("Usuário não tem permissão para alterar o paciente do exame.")}));
    messages.clear();
    QVERIFY(fixture.grant(QStringLiteral("alterarPacientedoExame"), 2));

    // The window opens on the exam's patient; another patient is chosen.
    int listed = 0;
    QString confirm;
    // The click blocks in the patient window's modal loop, so a 5 ms timer polls for it. Once
    // found, it stops, notes the patient shown and OK's caption, refills the list with only the
    // second patient, and presses OK.
    QTimer answerer;
    answerer.setInterval(5);
    connect(&answerer, &QTimer::timeout, this, [&] {
        auto *window = qobject_cast<frmPaciente *>(QApplication::activeModalWidget());
        if (!window)
            return;
        answerer.stop();
        listed = window->shownPatientId();
        auto *ok = window->findChild<QPushButton *>(QStringLiteral("cmdOK"));
        confirm = ok->text();
        window->Paciente_Lista_Atualizar(QStringLiteral("SELECT ID_Paciente, Nome_Completo FROM Paciente WHERE ID_Paciente = ?"),
                                         {second});
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    answerer.start();
    QTest::mouseClick(button, Qt::LeftButton);
    // The window opened on the exam's current patient.
    QCOMPARE(listed, first);
    // Called from an exam, the OK button's caption offers to update the exam.
    QCOMPARE(confirm, QStringLiteral("Atualizar Exa&me"));

    // The exam took the patient's data and is being edited.
    FieldPanel *panel = main->panel();
    Recordset *exam = DataEnvironment::instance().recordset(QStringLiteral("rsExame"));
    QVERIFY(main->isEditing());
    // The recordset holds the second patient, and the panel shows that patient's data.
    QCOMPARE(exam->value(QStringLiteral("ID_Paciente")).toInt(), second);
    QCOMPARE(panel->value(QStringLiteral("Paciente")).toString(), QStringLiteral("João Pedro Lima"));
    QCOMPARE(panel->value(QStringLiteral("Sexo")).toString(), QStringLiteral("M"));
    QCOMPARE(panel->value(QStringLiteral("Data_Nascimento")).toDate(), QDate(1980, 6, 15));
    const QDate today = QDate::currentDate();
    // Age in whole years: this year minus 1980, less one until the birthday has come this year.
    QCOMPARE(panel->value(QStringLiteral("Idade")).toString(),
             QString::number(today.year() - 1980 - (today < QDate(today.year(), 6, 15) ? 1 : 0)));
    QCOMPARE(panel->value(QStringLiteral("ID_Convenio_Plano")).toInt(), plan);
    // The weight is stored with a dot.
    QCOMPARE(exam->value(QStringLiteral("Peso")).toString(), QStringLiteral("72.5"));
    QCOMPARE(exam->value(QStringLiteral("Prontuário")).toString(), QStringLiteral("P-22"));
    QCOMPARE(panel->value(QStringLiteral("Paciente_Email")).toString(), QStringLiteral("joao@exemplo.com.br"));
    // An existing exam keeps its publication boxes.
    QVERIFY(!child<QCheckBox>(main, "chkPVPacienteEmailAvisar")->isChecked());
    QVERIFY(messages.shown().isEmpty());

    // While the existing exam is being edited the window stays closed.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Antes de acessar o cadastro de pacientes, salve ou cancele o exame.")});
    QTest::mouseClick(child<QPushButton>(main, "Cancelar"), Qt::LeftButton);
    // Cancelar brings back the first patient's name, which the fixture gives as 'Paciente' plus
    // the exam number.
    QCOMPARE(main->panel()->value(QStringLiteral("Paciente")).toString(), QStringLiteral("Paciente 2400000AAP"));
    // The second patient was never stored on any exam.
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame WHERE ID_Paciente = ?"), {second}), 0);
}

void tst_frmPrincipal::panelPermissions_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QVariant>("permission");     // CadastrarExames
    QTest::addColumn<bool>("signedExam");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QList<bool>>("boxes");    // source, physician, patient pairs
    QTest::addColumn<bool>("remove");
    for (const QString &engine : TestDatabases::engines()) {
        const auto row = [&](const char *name, QVariant value, bool signedExam, bool editable, QList<bool> boxes, bool remove) {
            QTest::addRow("%s: %s", qPrintable(engine), name) << engine << value << signedExam << editable << boxes << remove;
        };
        // Rows: levels 0, none and 1 leave everything read-only with no box or removal. Level 2,
        // and no row at all, edit before signing, with the patient box off because its item is at
        // 1. On a signed exam, level 2 keeps the panel read-only, turns the source box off and the
        // patient box on.
        row("0 refuses", 0, false, false, {false, false, false}, false);
        row("null counts as 0", QVariant(), false, false, {false, false, false}, false);
        row("1 is read-only", 1, false, false, {false, false, false}, false);
        // Before signing the patient pair asks its own item (set to 1 below).
        row("2 edits", 2, false, true, {true, true, false}, true);
        row("no row is full access", QVariant(QStringLiteral("none")), false, true, {true, true, false}, true);
        // After signing the "AposAs" items: the source's is 0 below.
        row("2 on a signed exam", 2, true, false, {false, true, true}, true);
    }
}

void tst_frmPrincipal::panelPermissions()
{
    QFETCH(QString, engine);
    QFETCH(QVariant, permission);
    QFETCH(bool, signedExam);
    QFETCH(bool, editable);
    QFETCH(QList<bool>, boxes);
    QFETCH(bool, remove);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    WorkspaceFixture::Exam exam;
    exam.number = QStringLiteral("24000001AP");
    exam.signedExam = signedExam;
    QVERIFY(fixture.addExam(exam));
    // 'none' skips the grant and leaves no row for the item, which counts as full access.
    if (permission != QVariant(QStringLiteral("none")))
        QVERIFY(fixture.grant(QStringLiteral("CadastrarExames"), permission));
    // The patient's view item is at 1, which disables its box before signing. The source's
    // after-signing item is at 0, which disables its box on the signed exam.
    QVERIFY(fixture.grant(QStringLiteral("alterarPortaviaPacienteEmailVisualizacao"), 1));
    QVERIFY(fixture.grant(QStringLiteral("alterarPortaviaProcedenciaEmailVisualizacaoAposAs"), 0));

    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    FieldPanel *panel = main->panel();
    QCOMPARE(panel->isEditable(), editable);
    auto *age = qobject_cast<QLineEdit *>(panel->editor(QStringLiteral("Idade")));
    QCOMPARE(age->isReadOnly(), !editable);
    // The notice boxes of source, physician and patient, in the order of the boxes column. The
    // source's view box follows the source's notice box.
    const QList<bool> enabled{child<QCheckBox>(main, "chkPVProcedenciaEmailAvisar")->isEnabled(),
                              child<QCheckBox>(main, "chkPVRequisitanteEmailAvisar")->isEnabled(),
                              child<QCheckBox>(main, "chkPVPacienteEmailAvisar")->isEnabled()};
    QCOMPARE(enabled, boxes);
    QCOMPARE(child<QCheckBox>(main, "chkPVProcedenciaPermitirVisualizar")->isEnabled(), boxes.at(0));
    // Remover follows the remove column, so a signed exam at level 2 can still be removed.
    QCOMPARE(child<QPushButton>(main, "Remover")->isEnabled(), remove);
    QCOMPARE(child<QLabel>(main, "picExameAssinado")->property("picture").toString(),
             signedExam ? QStringLiteral("ico_assinado_principal1.jpg") : QStringLiteral("ico_assinado_principal0.jpg"));
    // The alter-after-signing button is enabled only on the signed exam.
    QCOMPARE(child<QToolButton>(main, "btnAlterarAposAssinado")->isEnabled(), signedExam);

    // Typing into a read-only panel changes nothing and starts no edit.
    typeInto(main, QStringLiteral("Idade"), QStringLiteral("51"));
    // Typing starts an edit only when the panel is editable.
    QCOMPARE(main->isEditing(), editable);
    if (editable) {
        QTest::mouseClick(child<QPushButton>(main, "Cancelar"), Qt::LeftButton);
    } else {
        // A publication box that is enabled on a signed exam still starts an edit.
        auto *box = child<QCheckBox>(main, "chkPVPacienteEmailAvisar");
        if (box->isEnabled()) {
            box->click();
            // Only level 2 starts the edit. In these rows the box is enabled only on the signed
            // row, where the level is 2.
            QCOMPARE(main->isEditing(), permission.toInt() == 2);
        }
    }
    // No row took the typed age, whether the edit was cancelled or never started.
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Idade = '51'")), 0);
    QVERIFY(messages.shown().isEmpty());
}

// --- Removal -------------------------------------------------------------------------

void tst_frmPrincipal::removal_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("exams");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("opened");   // empty when the list ends empty
    for (const QString &engine : TestDatabases::engines()) {
        // Removing the first of three opens B, the new first. Removing the last of three opens B,
        // now the last. Removing the only exam leaves an empty list.
        QTest::addRow("%s: the first opens the new first", qPrintable(engine)) << engine << 3 << 0 << "2400000BAP";
        QTest::addRow("%s: the last opens the second", qPrintable(engine)) << engine << 3 << 2 << "2400000BAP";
        QTest::addRow("%s: the only one leaves an empty list", qPrintable(engine)) << engine << 1 << 0 << "";
    }
}

void tst_frmPrincipal::removal()
{
    QFETCH(QString, engine);
    QFETCH(int, exams);
    QFETCH(int, row);
    QFETCH(QString, opened);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(addThreeExams(fixture));
    const QStringList all{QStringLiteral("2400000AAP"), QStringLiteral("2400000BAP"), QStringLiteral("2400000CAP")};
    // Deletes the exams beyond the count asked for, so a count of 1 keeps only A.
    for (int i = exams; i < 3; ++i)
        QVERIFY(fixture.exec(QStringLiteral("DELETE FROM Exame WHERE Número_Exame = ?"), {all.at(i)}));
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    clickRow(main, row);
    const QString number = all.at(row);
    QCOMPARE(main->currentExamNumber(), number);

    // No answer is scripted, so the confirmation lets the removal go ahead.
    QTest::mouseClick(child<QPushButton>(main, "Remover"), Qt::LeftButton);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Tem certeza de que deseja apagar o exame '%1'.").arg(number)});
    // The confirmation offers OK and Cancel.
    QCOMPARE(messages.shown().first().buttons, MessageService::Buttons(MessageService::Ok | MessageService::Cancel));
    QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));

    // An empty mismatch text means the exam's rows and files are as the flag asks: gone for the
    // removed exam, present for the others.
    QVERIFY2(fixture.examRowsMismatch(number, false).isEmpty(), qPrintable(fixture.examRowsMismatch(number, false)));
    for (int i = 0; i < exams; ++i) {
        if (i != row)
            QVERIFY2(fixture.examRowsMismatch(all.at(i), true).isEmpty(), qPrintable(fixture.examRowsMismatch(all.at(i), true)));
    }
    QStringList left = all.mid(0, exams);
    left.removeAt(row);
    QCOMPARE(listNumbers(main), left);
    QCOMPARE(main->currentExamNumber(), opened);
    // Remover stays enabled only while an exam is open.
    QCOMPARE(child<QPushButton>(main, "Remover")->isEnabled(), !opened.isEmpty());
    if (opened.isEmpty()) {
        // An empty list leaves no number in the panel or the combo.
        QCOMPARE(main->panel()->value(QStringLiteral("Número_Exame")), QVariant());
        QCOMPARE(child<QComboBox>(main, "DBCombo_Exame")->currentText(), QString());
    } else {
        QCOMPARE(main->panel()->value(QStringLiteral("Número_Exame")).toString(), opened);
    }
}

void tst_frmPrincipal::removalRefused()
{
    WorkspaceFixture fixture(QStringLiteral("sqlite"));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(addThreeExams(fixture));
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    auto *remove = child<QPushButton>(main, "Remover");

    // Cancel keeps the exam.
    messages.answer(MessageService::Cancel);
    QTest::mouseClick(remove, Qt::LeftButton);
    // Only the confirmation was shown, and A is still stored and open.
    QCOMPARE(messages.shown().size(), 1);
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame"), QStringLiteral("2400000AAP")), 1);
    QCOMPARE(main->currentExamNumber(), QStringLiteral("2400000AAP"));

    // The permission is asked when the button is clicked.
    messages.clear();
    QVERIFY(fixture.grant(QStringLiteral("RemoverExames"), 0));
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Usuário não tem permissão para remover exames.")});
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame"), QStringLiteral("2400000AAP")), 1);
    // Every file of the exam is still on disk.
    for (const QString &file : fixture.filesOf(QStringLiteral("2400000AAP")))
        QVERIFY(QFileInfo::exists(file));
}

// --- Ways out --------------------------------------------------------------------------

void tst_frmPrincipal::logOffAndExit()
{
    WorkspaceFixture fixture(QStringLiteral("sqlite"));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(addThreeExams(fixture));
    ScriptedMessageService messages;
    // The main window deletes itself after log-off. QPointer becomes null then, instead of
    // dangling, which the wait below relies on.
    QPointer<frmPrincipal> main = logIn(fixture);
    QVERIFY(main);
    // Waits for the login window to unload, so the log-off below makes a fresh one.
    QTRY_VERIFY_WITH_TIMEOUT(!m_windows->loginWindow(), 2000);
    // A known place, so the login window's position can be checked.
    main->move(40, 30);

    // Log-off: the login window at the main window's place; the main window closes after it.
    QTest::mouseClick(child<QLabel>(main, "lblLogOff"), Qt::LeftButton);
    frmAbout *about = m_windows->loginWindow();
    QVERIFY(about);
    QVERIFY(about->isVisible());
    QCOMPARE(about->pos(), QPoint(40, 30));
    // The main window hides at once and is deleted shortly after.
    QVERIFY(!main->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(main.isNull(), 2000);
    // The panel layout in use is stored as the preferred layout at log-off.
    QCOMPARE(SettingsStore().text(SettingKeys::PreferredLayout), QStringLiteral("EXAME PADRAO"));

    // A new login, then the exit: "Não" returns, "Sim" logs the workstation out.
    child<QLineEdit>(about, "txtSenha")->setText(QString::fromLatin1(WorkspaceFixture::Password));
    // A new login on the same login window gives a new main window.
    QTest::mouseClick(child<QPushButton>(about, "cmdOK"), Qt::LeftButton);
    main = m_windows->mainWindow();
    QVERIFY(main);
    // Watches for the program's exit request, with its code.
    QSignalSpy exit(m_windows.get(), &ProgramWindows::exitRequested);
    auto *timer = main->findChild<QTimer *>(QStringLiteral("Timer1"));
    auto *button = child<QToolButton>(main, "btnSair");
    // The exit is asked twice: 'Não' returns to the main window, then 'Sim' ends the program.
    for (const char *answer : {"cmdNao", "cmdSim"}) {
        // The exit window shows once the six frames have run; it is answered
        // as soon as it is there.
        QStringList frames;
        QTimer answerer;
        answerer.setInterval(5);
        connect(&answerer, &QTimer::timeout, this, [&, answer] {
            // Records each new picture of the button, so frames ends with the last frame shown
            // before the question.
            const QString picture = button->property("picture").toString();
            if (frames.isEmpty() || frames.last() != picture)
                frames << picture;
            if (QWidget *modal = QApplication::activeModalWidget()) {
                answerer.stop();
                QTest::mouseClick(modal->findChild<QToolButton *>(QString::fromLatin1(answer)), Qt::LeftButton);
            }
        });
        answerer.start();
        QTest::mouseClick(button, Qt::LeftButton);
        // The answerer stops once it has clicked, so its stopping means the question was answered.
        QTRY_VERIFY_WITH_TIMEOUT(!answerer.isActive(), 3000);
        QCOMPARE(frames.last(), QStringLiteral("Sair6.bmp"));
        if (QLatin1String(answer) == QLatin1String("cmdNao")) {
            // Back to the first frame, and the button is ready again.
            QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 3000);
            // The timer's interval is back at 800 and it is idle.
            QCOMPARE(timer->interval(), 800);
            QCOMPARE(button->property("picture").toString(), QStringLiteral("Sair0.bmp"));
            QVERIFY(main->isVisible());
            QCOMPARE(exit.count(), 0);
        }
    }
    // 'Sim' requests the exit with code 0, and no workstation session is left active.
    QTRY_COMPARE_WITH_TIMEOUT(exit.count(), 1, 3000);
    QCOMPARE(exit.first().first().toInt(), 0);
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM Sessao_Estacao WHERE Ativo = 1")), 0);
    QVERIFY(messages.shown().isEmpty());
}

// --- New exams ---------------------------------------------------------------

namespace {

// Replaces the main window's announcer and records every number announced, so the tests can see
// which saves announce.
class RecordingAnnouncer : public ExamAnnouncer
{
public:
    QStringList numbers;
    void announceNewExam(const QString &number) override { numbers << number; }
};

} // namespace

void tst_frmPrincipal::newExam()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(fixture.grant(QStringLiteral("CadastrarExames"), 2));
    const int patient = fixture.addPatient();
    QVERIFY(patient > 0);
    const QDate today = QDate::currentDate();
    // Type 1 numbers itself from counter 000041 in the current year, with no reset, so the next
    // number is 42: today's two-digit year, then 000042 and AP.
    QVERIFY(fixture.exec(QStringLiteral("UPDATE Exame_Tipo SET Numeração_Automática = 1, Ano_Atual = ?, Último_Número = '000041', "
                                        "Zera_Numeração = 0 WHERE Código_Tipo = 1"),
                         {QString::number(today.year())}));
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    RecordingAnnouncer announcer;
    main->setExamAnnouncer(&announcer);
    // Messaging is marked available, so whether the save announces depends only on the kind of
    // save.
    Session::current().messagingAvailable = true;
    FieldPanel *panel = main->panel();
    auto *novo = child<QPushButton>(main, "Novo");
    QVERIFY(novo->isEnabled());
    const QString browsing = novo->text();

    // No patient chosen: nothing starts.
    startNewExam(main, 0);
    QVERIFY(!main->isEditing());

    // With a patient, the new exam starts with the patient's data and the type unlocked.
    startNewExam(main, patient);
    QVERIFY(main->isEditing());
    QCOMPARE(novo->text(), QStringLiteral("&Salvar"));
    QCOMPARE(panel->value(QStringLiteral("Paciente")).toString(), QStringLiteral("Maria d'Ávila"));
    QCOMPARE(panel->value(QStringLiteral("Data_Nascimento")).toDate(), QDate(2000, 2, 29));
    // This year's birthday of 29 February is 1 March when the year has no such day.
    const QDate birthday = QDate::isLeapYear(today.year()) ? QDate(today.year(), 2, 29) : QDate(today.year(), 3, 1);
    // If today's year has no 29 February, the birthday counts from 1 March.
    QCOMPARE(panel->value(QStringLiteral("Idade")).toString(), QString::number(today.year() - 2000 - (today < birthday ? 1 : 0)));
    QVERIFY(panel->isFieldUnlocked(QStringLiteral("Tipo_Exame")));
    QVERIFY(!panel->isFieldUnlocked(QStringLiteral("Número_Exame")));
    QVERIFY(messages.shown().isEmpty());

    // Salvar before the type, then without a client: refused, nothing written.
    QTest::mouseClick(novo, Qt::LeftButton);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Escolha um tipo de exame.")});
    choose(main, QStringLiteral("Tipo_Exame"), QStringLiteral("Anatomopatológico"));
    // Choosing the type draws the next number, for example 000042 with this year's two digits in
    // front.
    const QString number = today.toString(QStringLiteral("yy")) + QStringLiteral("000042AP");
    QCOMPARE(panel->value(QStringLiteral("Número_Exame")).toString(), number);
    // Once the type is chosen, the number, the type and the patient lock.
    QVERIFY(!panel->isFieldUnlocked(QStringLiteral("Número_Exame")));
    QVERIFY(!panel->isFieldUnlocked(QStringLiteral("Tipo_Exame")));
    QVERIFY(!panel->isFieldUnlocked(QStringLiteral("Paciente")));
    messages.clear();
    QTest::mouseClick(novo, Qt::LeftButton);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Escolha um logotipo na lista.")});
    QVERIFY(main->isEditing());
    // Neither refusal wrote an exam or a page.
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame")), 0);
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Página")), 0);

    choose(main, QStringLiteral("ID_Cliente"), QStringLiteral("Clínica Santa Luzia"));
    messages.clear();
    QTest::mouseClick(novo, Qt::LeftButton);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    // The save ends the edit, opens the new exam and lists it.
    QVERIFY(!main->isEditing());
    QCOMPARE(novo->text(), browsing);
    QCOMPARE(main->currentExamNumber(), number);
    QCOMPARE(listNumbers(main), QStringList{number});
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT ID_Paciente FROM Exame WHERE Número_Exame = ?"), {number}), patient);
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT ID_Cliente FROM Exame WHERE Número_Exame = ?"), {number}), fixture.clientId());
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT Sair_Impresso FROM Exame WHERE Número_Exame = ?"), {number}), 1);
    // The stored defaults of a new exam: printed output, billing, block and patient notice all at
    // 1.
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT ID_FaturarPor FROM Exame WHERE Número_Exame = ?"), {number}), 1);
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT Bloco FROM Exame WHERE Número_Exame = ?"), {number}), 1);
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT PVPacienteEmailAvisar FROM Exame WHERE Número_Exame = ?"), {number}), 1);
    // Type 1 creates three stages, one responsible row and one page numbered -1.
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame_Etapa"), number), 3);
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame_Responsável"), number), 1);
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Página WHERE Número_Exame = ? AND Num_Página = -1"), {number}), 1);
    QCOMPARE(announcer.numbers, QStringList{number});
    QCOMPARE(SettingsStore().text(SettingKeys::LastClient), QString::number(fixture.clientId()));

    // A number taken by the counter stays taken when the new exam is cancelled.
    startNewExam(main, patient);
    QVERIFY(main->isEditing());
    // The client remembered from the last exam.
    QCOMPARE(panel->value(QStringLiteral("ID_Cliente")).toInt(), fixture.clientId());
    choose(main, QStringLiteral("Tipo_Exame"), QStringLiteral("Anatomopatológico"));
    // The counter draws 43 for this exam.
    const QString cancelled = today.toString(QStringLiteral("yy")) + QStringLiteral("000043AP");
    QCOMPARE(panel->value(QStringLiteral("Número_Exame")).toString(), cancelled);
    QTest::mouseClick(child<QPushButton>(main, "Cancelar"), Qt::LeftButton);
    QVERIFY(!main->isEditing());
    QCOMPARE(main->currentExamNumber(), number);
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame"), cancelled), 0);
    // The counter stays at 43 after the cancel, so 43 is not drawn again.
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT Último_Número FROM Exame_Tipo WHERE Código_Tipo = 1")), 43);
    // A cancelled exam is not announced.
    QCOMPARE(announcer.numbers, QStringList{number});
}

void tst_frmPrincipal::newExamLayout()
{
    // A panel layout without the site output cannot start a new exam.
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(fixture.grant(QStringLiteral("CadastrarExames"), 2));
    const int patient = fixture.addPatient();
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    // Reads the standard panel layout from the source tree, then drops its one Sair_Site line.
    QFile standard(qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QStringLiteral("/resources/panels/cadastro/EXAME PADRAO.pre"));
    QVERIFY(standard.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(standard.readAll()).split(QLatin1Char('\n'));
    const qsizetype before = lines.size();
    lines.removeIf([](const QString &line) { return line.contains(QStringLiteral(";Sair_Site")); });
    // Exactly one line named the site output.
    QCOMPARE(lines.size(), before - 1);
    const QString path = fixture.folder() + QStringLiteral("SEM SITE.pre");
    QFile reduced(path);
    QVERIFY(reduced.open(QIODevice::WriteOnly));
    reduced.write(lines.join(QLatin1Char('\n')).toUtf8());
    reduced.close();
    // Loads the reduced layout before the new exam starts.
    QVERIFY(main->panel()->loadLayout(path));

    startNewExam(main, patient);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral(
                                   "Para cadastrar um  novo exame, o preferido ativo tem de ter, no mínimo, os seguintes campos "
                                   "'Tipo de Exame', 'Número de Exame', 'Logotipo' e os campos de configuração de saída de exame "
                                   "'Impressos', 'E-mail proced.', 'E-mail requis.', 'E-mail paciente' e 'Site'.")});
    QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
    QVERIFY(!main->isEditing());
}

void tst_frmPrincipal::typedNumber()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(fixture.grant(QStringLiteral("CadastrarExames"), 2));
    const int patient = fixture.addPatient();
    // A type-2 exam whose number 77CP is already taken.
    WorkspaceFixture::Exam taken;
    taken.number = QStringLiteral("77CP");
    taken.type = 2;
    taken.stages = false;
    QVERIFY(fixture.addExam(taken));
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    // Criteria that hide every exam of today, applied by refilling the list;
    // a day count the reset keeps.
    {
        // clsCritério takes the function it uses for today's date. Here today is far in the past
        // and the list shows that day only, so every exam dated now is hidden.
        clsCritério longAgo([] { return QDate(2001, 1, 1); });
        longAgo.setTodayOnly(true);
        longAgo.setÚltimos_Dias(4);
        QVERIFY(longAgo.Salva_Critérios(clsCritério::MainListSection));
    }
    // Clicking the order box refills the list with the saved criteria.
    QTest::mouseClick(child<QCheckBox>(main, "chkOrdenar"), Qt::LeftButton);
    QVERIFY(listNumbers(main).isEmpty());
    FieldPanel *panel = main->panel();

    // A refused number, and a number in use, cancel the new exam.
    for (const QString &typed : {QStringLiteral("12 3"), QStringLiteral("12*3"), QStringLiteral("77cp")}) {
        messages.clear();
        startNewExam(main, patient);
        QVERIFY(main->isEditing());
        choose(main, QStringLiteral("Tipo_Exame"), QStringLiteral("Citopatológico"));
        QVERIFY(panel->isFieldUnlocked(QStringLiteral("Número_Exame")));
        typeInto(main, QStringLiteral("Número_Exame"), typed);
        QCOMPARE(messages.texts(), QStringList{typed == QLatin1String("77cp") ? QStringLiteral("Exame já cadastrado.")
                                                                              : QStringLiteral("Código do exame inválido.")});
        // Each refusal ends the new exam, and only the taken exam is stored.
        QVERIFY(!main->isEditing());
        QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame")), 1);
    }

    // A number not confirmed is refused at Salvar; a confirmed one is completed.
    messages.clear();
    startNewExam(main, patient);
    choose(main, QStringLiteral("Tipo_Exame"), QStringLiteral("Citopatológico"));
    choose(main, QStringLiteral("ID_Cliente"), QStringLiteral("Clínica Santa Luzia"));
    QTest::mouseClick(child<QPushButton>(main, "Novo"), Qt::LeftButton);
    // Type 2 leaves the number to the user, so Salvar asks for it while the number is unconfirmed.
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Digite o número do exame e pressione a tecla ENTER.")});
    QVERIFY(main->isEditing());
    messages.clear();
    typeInto(main, QStringLiteral("Número_Exame"), QStringLiteral("123cp"));
    // Return confirms the number in upper case, and type 2 sets the sex to F.
    QCOMPARE(panel->value(QStringLiteral("Número_Exame")).toString(), QStringLiteral("123CP"));
    QCOMPARE(panel->value(QStringLiteral("Sexo")).toString(), QStringLiteral("F"));
    QTest::mouseClick(child<QPushButton>(main, "Novo"), Qt::LeftButton);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QVERIFY(!main->isEditing());
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame"), QStringLiteral("123CP")), 1);
    // Type 2 creates two stages.
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame_Etapa"), QStringLiteral("123CP")), 2);
    // The criteria hid the new exam: they were reset and the list shows it, opened.
    QCOMPARE(SettingsStore().value(clsCritério::MainListSection, QStringLiteral("Option_Data")), QStringLiteral("1"));
    QCOMPARE(SettingsStore().value(clsCritério::MainListSection, QStringLiteral("N_Dias")), QStringLiteral("4"));
    QCOMPARE(main->currentExamNumber(), QStringLiteral("123CP"));
    QVERIFY(listNumbers(main).contains(QStringLiteral("123CP")));
    QVERIFY(listNumbers(main).contains(QStringLiteral("77CP")));
}

void tst_frmPrincipal::stageArea()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(addThreeExams(fixture));
    const QString number = QStringLiteral("2400000AAP");
    // The stages as the exam-stage object writes them: with their kind (text).
    QVERIFY(fixture.exec(QStringLiteral("UPDATE Exame_Etapa SET ID_Etapa_Tipo = 1")));
    // The exam's first stage, by Ordem.
    const int stageId = fixture.scalar(QStringLiteral("SELECT ID_Exame_Etapa FROM Exame_Etapa WHERE Número_Exame = ? ORDER BY Ordem"), {number});
    const int configuration = fixture.scalar(QStringLiteral("SELECT ID_Etapa_Configuração FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {stageId});
    QTextDocument templateText;
    // An empty rich document with RichText's defaults, filled with the plain text, so the
    // template's RTF is what RichText writes.
    RichText::load(&templateText, QString());
    QTextCursor(&templateText).insertText(QStringLiteral("Fragmento de mucosa gástrica.\nSem atipias."));
    // A template tied to the stage's configuration, with Modelo_Tipo 0, carrying both plain text
    // and RTF.
    QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Modelo (Título, ID_Etapa_Configuração, Modelo_Tipo, Código, Modelo, Modelo_RTF) "
                                        "VALUES (?, ?, 0, 'MG', ?, ?)"),
                         {QStringLiteral("Mucosa gástrica"), configuration, templateText.toPlainText(), RichText::rtf(templateText)}));
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    QCOMPARE(main->currentExamNumber(), number);
    auto *list = child<QListView>(main, "DBList_Exame");

    // Without the stage area of the profile F4 opens nothing.
    QTest::keyRelease(list, Qt::Key_F4);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Usuário não tem permissão para acessar a área de etapas.")});
    QVERIFY(!main->stageWindow());
    QVERIFY(fixture.allowArea(6, true));
    messages.clear();

    QTest::keyRelease(list, Qt::Key_F4);
    // The stage window replaces the tab widget and selects the first stage.
    frmEtapas *stages = main->stageWindow();
    QVERIFY(stages);
    QVERIFY(stages->isVisible());
    QVERIFY(!child<QTabWidget>(main, "CtlTab1")->isVisible());
    QCOMPARE(stages->selectedStageId(), stageId);
    auto *text = qobject_cast<frmTexto *>(stages->stageWindow());
    QVERIFY(text);
    QVERIFY(text->insertButton()->isEnabled());
    // The insert button copies the template's text into the report box.
    text->insertButton()->click();
    RichTextBox *report = text->reportBox();
    QCOMPARE(report->toPlainText(), QStringLiteral("Fragmento de mucosa gástrica.\nSem atipias."));
    text->setActiveBox(report);
    QTextCursor word(report->document());
    word.setPosition(0);
    // Selects the first nine characters, the first word, and makes it bold, justified and indented
    // one step.
    word.setPosition(9, QTextCursor::KeepAnchor);
    report->setTextCursor(word);
    text->Formatar(QStringLiteral("NEGRITO"));
    text->Formatar(QStringLiteral("AL_JUSTIFICADO"));
    text->Formatar(QStringLiteral("IDENTAR_MAIS"));

    // F3 in the text leaves the stage window, which saves the text.
    QTest::keyRelease(report, Qt::Key_F3);
    QVERIFY(!main->stageWindow());
    QVERIFY(child<QTabWidget>(main, "CtlTab1")->isVisible());
    QSqlQuery stored(fixture.sharedDb());
    stored.prepare(QStringLiteral("SELECT Descritivo_RTF FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"));
    stored.addBindValue(stageId);
    QVERIFY(stored.exec() && stored.next());
    const QString rtf = stored.value(0).toString();
    stored.finish();
    // The stored RTF carries justification (\qj) and a left indent of 170 twips (\li170).
    QVERIFY(rtf.contains(QStringLiteral("\\qj")));
    QVERIFY(rtf.contains(QStringLiteral("\\li170")));

    // Another exam and back, then the stage again: the same text.
    QTest::keyRelease(list, Qt::Key_F6);
    QCOMPARE(main->currentExamNumber(), QStringLiteral("2400000BAP"));
    QTest::keyRelease(list, Qt::Key_F7);
    QCOMPARE(main->currentExamNumber(), number);
    QTest::keyRelease(list, Qt::Key_F4);
    QVERIFY(main->stageWindow());
    text = qobject_cast<frmTexto *>(main->stageWindow()->stageWindow());
    QVERIFY(text);
    report = text->reportBox();
    // Reopening gives back the same RTF, the justified first block and the bold first word.
    QCOMPARE(RichText::rtf(*report->document()), rtf);
    const QTextBlock first = report->document()->begin();
    QCOMPARE(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    QTextCursor at(report->document());
    at.setPosition(4);
    QVERIFY(at.charFormat().fontWeight() >= QFont::DemiBold);

    // A page picked in the stage window's strip is previewed.
    QList<int> previewed;
    // The preview hook records the page layout it is given and returns false.
    main->mediaArea()->report()->printing().setPreview([&previewed](PrintJob &job) {
        previewed << job.layout();
        return false;
    });
    // Picking page 1 in the stage window's strip previews once.
    main->stageWindow()->previewPage(1);
    QCOMPARE(previewed.size(), 1);

    // The log-off leaves the stage window through its own exit: the text typed is saved.
    QTextCursor end(report->document());
    end.movePosition(QTextCursor::End);
    report->setTextCursor(end);
    QTest::keyClicks(report, QStringLiteral(" Fim."));
    QTest::mouseClick(child<QLabel>(main, "lblLogOff"), Qt::LeftButton);
    QVERIFY(!main->isVisible());
    stored.prepare(QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"));
    stored.addBindValue(stageId);
    QVERIFY(stored.exec() && stored.next());
    // The stored plain text ends with the words typed, so the log-off saved the stage.
    QVERIFY2(stored.value(0).toString().endsWith(QStringLiteral("Sem atipias. Fim.")), qPrintable(stored.value(0).toString()));
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
}

void tst_frmPrincipal::saveExisting()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(addThreeExams(fixture));
    QVERIFY(fixture.grant(QStringLiteral("CadastrarExames"), 2));
    // Makes the collected material mandatory for type 1.
    QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Padrão_Campos_Obrigatórios (ID_Tipo_Exame, Material_Coletado) VALUES (1, 1)")));
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    RecordingAnnouncer announcer;
    main->setExamAnnouncer(&announcer);
    Session::current().messagingAvailable = true;
    const QString number = main->currentExamNumber();
    // The same button reads Salvar while editing.
    auto *salvar = child<QPushButton>(main, "Novo");

    choose(main, QStringLiteral("Procedência"), QStringLiteral("Hospital São Lucas"));
    QVERIFY(main->isEditing());
    QCOMPARE(salvar->text(), QStringLiteral("&Salvar"));
    // A mandatory field left empty: refused, nothing stored.
    QTest::mouseClick(salvar, Qt::LeftButton);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("O campo 'Material coletado:' está configurado como campo obrigatório, "
                                                          "portanto, antes de salvar o exame, preencha corretamente o mesmo.")});
    // The save is refused and nothing is stored; the edit goes on.
    QVERIFY(main->isEditing());
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Procedência = 'HSL'")), 0);

    messages.clear();
    choose(main, QStringLiteral("Material_Coletado"), QStringLiteral("Pele"));
    QTest::mouseClick(salvar, Qt::LeftButton);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QVERIFY(!main->isEditing());
    // The save keeps the same exam open and adds no exam.
    QCOMPARE(main->currentExamNumber(), number);
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Número_Exame = ? AND Procedência = 'HSL' "
                                           "AND Material_Coletado = 'Pele'"),
                            {number}),
             1);
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame")), 3);
    // Only a new exam is announced.
    QVERIFY(announcer.numbers.isEmpty());
}

void tst_frmPrincipal::demoClinicReport()
{
    // The demo clinic in place of the fixture's own clinic and workstation.
    QFETCH(QString, engine);
    StartupFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    DemoClinic::Folders folders;
    QVERIFY2(fixture.seedDemoClinic(&folders), qPrintable(fixture.error()));

    // An unsigned exam with a text stage not yet ready whose configuration has templates.
    QSqlQuery q(fixture.sharedDb());
    // The first unsigned exam with a text stage (type 1) not yet ready, whose configuration has a
    // template of type 0.
    QVERIFY(q.exec(QStringLiteral(
        "SELECT ee.Número_Exame, ee.ID_Exame_Etapa FROM Exame_Etapa ee INNER JOIN Exame e ON e.Número_Exame = ee.Número_Exame "
        "WHERE (e.Assinatura IS NULL OR e.Assinatura = 0) AND (ee.Pronto IS NULL OR ee.Pronto = 0) AND ee.ID_Etapa_Tipo = 1 "
        "AND EXISTS (SELECT 1 FROM Modelo m WHERE m.ID_Etapa_Configuração = ee.ID_Etapa_Configuração AND m.Modelo_Tipo = 0) "
        "ORDER BY ee.Número_Exame, ee.Ordem")));
    QVERIFY2(q.next(), "the demo clinic has no unsigned exam with a text stage and templates");
    const QString number = q.value(0).toString();
    const int stageId = q.value(1).toInt();
    q.finish();

    ScriptedMessageService messages;
    // Logs in as the demo clinic's physician.
    frmPrincipal *main = logInThroughWindows(fixture, m_windows, DemoClinic::physicianLogin(),
                                             QString::fromLatin1(StartupFixture::DemoPhysicianPassword));
    QVERIFY2(main, qPrintable(messages.texts().join(QLatin1Char('|'))));
    auto *combo = child<QComboBox>(main, "DBCombo_Exame");
    combo->setEditText(number);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QCOMPARE(main->currentExamNumber(), number);

    // The stage written from a template and formatted.
    QTest::keyRelease(child<QListView>(main, "DBList_Exame"), Qt::Key_F4);
    QVERIFY2(main->stageWindow(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    // Selects the stage found by the query.
    main->stageWindow()->selectStage(stageId);
    auto *text = qobject_cast<frmTexto *>(main->stageWindow()->stageWindow());
    QVERIFY(text);
    QVERIFY(text->templateList()->count() > 0);
    text->templateList()->setCurrentRow(0);
    text->insertSelectedTemplate();
    RichTextBox *report = text->reportBox();
    QVERIFY(!report->toPlainText().trimmed().isEmpty());
    text->setActiveBox(report);
    QTextCursor word(report->document());
    word.setPosition(0);
    // Selects the first word of the inserted template.
    word.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    report->setTextCursor(word);
    text->Formatar(QStringLiteral("NEGRITO"));
    text->Formatar(QStringLiteral("AL_JUSTIFICADO"));
    text->Formatar(QStringLiteral("IDENTAR_MAIS"));
    const QString written = RichText::rtf(*report->document());
    QVERIFY(written.contains(QStringLiteral("\\qj")));

    // Closed and opened again: the same text.
    QTest::keyRelease(report, Qt::Key_F3);
    QVERIFY(!main->stageWindow());
    QSqlQuery stored(fixture.sharedDb());
    stored.prepare(QStringLiteral("SELECT Descritivo_RTF FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"));
    stored.addBindValue(stageId);
    QVERIFY(stored.exec() && stored.next());
    // The stored RTF is exactly what the box held.
    QCOMPARE(stored.value(0).toString(), written);
    stored.finish();
    // Reopens the stage directly by its id.
    QVERIFY(main->frmEtapasAbrir(stageId));
    text = qobject_cast<frmTexto *>(main->stageWindow()->stageWindow());
    QVERIFY(text);
    QCOMPARE(RichText::rtf(*text->reportBox()->document()), written);
    QCOMPARE(text->reportBox()->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    // Sair leaves the stage window and returns true.
    QVERIFY(main->stageWindow()->Sair());
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
}

void tst_frmPrincipal::buttonPictures_data()
{
    // The name of the button whose picture file is removed; empty means every picture stays.
    QTest::addColumn<QString>("missing");
    QTest::newRow("every picture") << QString();
    QTest::newRow("protocol picture missing") << QStringLiteral("btnProtocolo");
    QTest::newRow("print picture missing") << QStringLiteral("cmdLaudo_Imprimir");
}

// The buttons of the main window show the pictures of the style's folder the
// demo clinic ships; a button whose picture is missing shows its letter.
void tst_frmPrincipal::buttonPictures()
{
    QFETCH(QString, missing);
    StartupFixture fixture(QStringLiteral("sqlite"));
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    DemoClinic::Folders folders;
    QVERIFY2(fixture.seedDemoClinic(&folders), qPrintable(fixture.error()));
    // The style folder the demo clinic's host uses.
    const QString style = folders.styles + fixture.host().styleName + QLatin1Char('/');
    if (!missing.isEmpty())
        QVERIFY(QFile::remove(style + InterfacePictures::atLoad(missing)));

    ScriptedMessageService messages;
    frmPrincipal *main = logInThroughWindows(fixture, m_windows, DemoClinic::physicianLogin(),
                                             QString::fromLatin1(StartupFixture::DemoPhysicianPassword));
    QVERIFY2(main, qPrintable(messages.texts().join(QLatin1Char('|'))));
    QStringList buttons;
    // Collects each button name once, since one button may list several picture files.
    for (const InterfacePictures::ButtonPicture &picture : InterfacePictures::mainWindowButtons())
        if (!buttons.contains(picture.button))
            buttons << picture.button;
    // Sixteen distinct buttons are listed.
    QCOMPARE(buttons.size(), 16);
    for (const QString &name : std::as_const(buttons)) {
        auto *button = main->findChild<QToolButton *>(name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY2(!button->toolTip().isEmpty(), qPrintable(name));
        if (name == missing) {
            QVERIFY2(button->icon().isNull(), qPrintable(name));
            // Without its picture, the button shows the first letter of its tooltip.
            QCOMPARE(button->text(), button->toolTip().left(1));
            continue;
        }
        QVERIFY2(!button->icon().isNull(), qPrintable(name));
        QVERIFY2(button->text().isEmpty(), qPrintable(name + QStringLiteral(": ") + button->text()));
        // A button with a picture has no text, and its accessible name is its tooltip.
        QCOMPARE(button->accessibleName(), button->toolTip());
        // The picture is one of that button's files, not another button's.
        const QImage shown = button->icon().pixmap(button->iconSize()).toImage().convertToFormat(QImage::Format_RGB32);
        bool own = false;
        for (const InterfacePictures::ButtonPicture &picture : InterfacePictures::mainWindowButtons())
            if (picture.button == name)
                own = own || shown == QImage(style + picture.file).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(own, qPrintable(name));
    }
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
}

QTEST_MAIN(tst_frmPrincipal)
#include "tst_frmprincipal.moc"
