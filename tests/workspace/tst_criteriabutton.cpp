/*
 * Drives the logged-in main window's exam list through its criteria controls and checks the list,
 * the current exam, the saved settings and the message service after each step. Each test runs
 * once per database engine row. It seeds three exams at fixed distances from the run date, logs in
 * through the program's windows, then either clicks btnData or toggles chkHoje. The modal criteria
 * window is answered by a polling timer inside chooseCriteria. initTestCase points XDG_CONFIG_HOME
 * at a temporary folder once, and cleanup ends the program after every test function, so each row
 * starts again from login.
 */
#include "app/MessageService.h"
#include "app/SettingsStore.h"
#include "app/StringTable.h"
#include "components/fieldpanel/FieldPanel.h"
#include "delivery/criteria/clsCriterio.h"
#include "delivery/criteria/frmCriterio.h"
#include "workspace/frmPrincipal.h"
#include "workspace/ProgramWindows.h"
#include "TestDatabases.h"
#include "WorkspaceFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

// The exam list's criteria from the real main window: btnData and the
// criteria window, the refusal while editing, the "Hoje" box, and the
// empty exam when nothing matches.
class tst_CriteriaButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    // Each _data function only adds the engine column and one row per engine, which the test reads
    // back with QFETCH(QString, engine).
    void chooseCriteria_data() { engineRows(); }
    void chooseCriteria();
    void refusedWhileEditing_data() { engineRows(); }
    void refusedWhileEditing();
    void todayBox_data() { engineRows(); }
    void todayBox();

private:
    static void engineRows() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    frmPrincipal *logIn(WorkspaceFixture &fixture)
    {
        // The windows created on login are kept in m_windows so cleanup can end them; a null
        // result means the login failed, and each test checks for that with QVERIFY.
        return logInThroughWindows(fixture, m_windows, QString::fromLatin1(WorkspaceFixture::Login),
                                   QString::fromLatin1(WorkspaceFixture::Password));
    }
    // A today, B yesterday (type 2), C two days ago.
    static bool addExams(WorkspaceFixture &fixture);
    // Returns the exam numbers in row order, read from the Qt::UserRole + 1 role of DBList_Exame's
    // model; it expects that list view to exist.
    static QStringList listNumbers(frmPrincipal *window);
    // Clicks btnData; `script` runs on the criteria window once it shows and
    // must close it. False when no criteria window showed.
    static bool chooseCriteria(frmPrincipal *window, const std::function<void(frmCritério *)> &script);

    // Lives as long as the test object, so the folder given to XDG_CONFIG_HOME stays valid for
    // every test function and engine row.
    QTemporaryDir m_home;
    std::unique_ptr<ProgramWindows> m_windows;
};

void tst_CriteriaButton::initTestCase()
{
    // initTestCase runs before any test function, so the variable is set before any window or
    // SettingsStore is created.
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
}

void tst_CriteriaButton::cleanup()
{
    // QtTest calls cleanup after every test function, including one that failed, so a failed row
    // does not leave windows open for the next.
    endProgram(m_windows);
}

bool tst_CriteriaButton::addExams(WorkspaceFixture &fixture)
{
    // The dates are relative to the run date, so chkHoje always selects A and B is always exactly
    // one day old.
    const QDate today = QDate::currentDate();
    // For example, {"B", 2, 1} yields exam 2400000BAP of type 2 dated yesterday.
    const struct { const char *number; int type; int days; } exams[] = {{"A", 1, 0}, {"B", 2, 1}, {"C", 1, 2}};
    for (const auto &e : exams) {
        WorkspaceFixture::Exam exam;
        exam.number = QStringLiteral("2400000%1AP").arg(QLatin1String(e.number));
        exam.type = e.type;
        exam.date = today.addDays(-e.days);
        // Stops at the first exam the fixture refuses, leaving the earlier ones added.
        if (!fixture.addExam(exam))
            return false;
    }
    return true;
}

QStringList tst_CriteriaButton::listNumbers(frmPrincipal *window)
{
    QStringList numbers;
    auto *list = window->findChild<QListView *>(QStringLiteral("DBList_Exame"));
    for (int r = 0; r < list->model()->rowCount(); ++r)
        numbers << list->model()->index(r, 0).data(Qt::UserRole + 1).toString();
    return numbers;
}

bool tst_CriteriaButton::chooseCriteria(frmPrincipal *window, const std::function<void(frmCritério *)> &script)
{
    bool shown = false;
    // btnData opens a modal window, and mouseClick only returns once it closes, so the script has
    // to run from inside that window's event loop; a 5 ms timer polls for it.
    QTimer answerer;
    answerer.setInterval(5);
    QObject::connect(&answerer, &QTimer::timeout, &answerer, [&] {
        // Any other modal widget, such as a message box, fails the cast and leaves the timer
        // polling.
        auto *criteria = dynamic_cast<frmCritério *>(QApplication::activeModalWidget());
        if (!criteria)
            return;
        // The timer is stopped before the script runs, so a script that spins the event loop
        // cannot be entered a second time.
        answerer.stop();
        shown = true;
        script(criteria);
    });
    answerer.start();
    QTest::mouseClick(window->findChild<QToolButton *>(QStringLiteral("btnData")), Qt::LeftButton);
    // Gives pending events 20 ms to settle. When the window was refused, shown stays false and the
    // timer is destroyed on return.
    QTest::qWait(20);
    return shown;
}

void tst_CriteriaButton::chooseCriteria()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(addExams(fixture));
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    // Before any criteria are chosen, the list holds all three seeded exams in the order A, B, C.
    QCOMPARE(listNumbers(main), (QStringList{QStringLiteral("2400000AAP"), QStringLiteral("2400000BAP"), QStringLiteral("2400000CAP")}));
    auto *button = main->findChild<QToolButton *>(QStringLiteral("btnData"));
    QVERIFY(button && button->isEnabled());

    // A type chosen and OK: the list holds that type's exams, the first one opened.
    QVERIFY(chooseCriteria(main, [](frmCritério *w) {
        QCOMPARE(w->Nome_Sessão(), clsCritério::MainListSection);
        w->findChild<QCheckBox *>(QStringLiteral("chkTodosTipos"))->click();
        auto *types = w->findChild<QComboBox *>(QStringLiteral("dtcboExame_Tipo"));
        types->setCurrentIndex(types->findText(QStringLiteral("Citopatológico")));
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdOK_0")), Qt::LeftButton);
    }));
    // B is the only seeded exam of type 2, so the list shrinking to B, together with the saved
    // value "2", ties the chosen name to that type.
    QCOMPARE(listNumbers(main), QStringList{QStringLiteral("2400000BAP")});
    QCOMPARE(main->currentExamNumber(), QStringLiteral("2400000BAP"));
    QCOMPARE(SettingsStore().value(clsCritério::MainListSection, QStringLiteral("Tipo_Exame")), QStringLiteral("2"));

    // Cancel: the list and the saved set stay.
    QVERIFY(chooseCriteria(main, [](frmCritério *w) {
        // The toggle is a change that the button pressed next must discard, which the two checks
        // below confirm.
        w->findChild<QCheckBox *>(QStringLiteral("chkTodosTipos"))->click();
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdOK_1")), Qt::LeftButton);
    }));
    QCOMPARE(listNumbers(main), QStringList{QStringLiteral("2400000BAP")});
    QCOMPARE(SettingsStore().value(clsCritério::MainListSection, QStringLiteral("Tipo_Exame")), QStringLiteral("2"));

    // Criteria that match nothing: the empty exam, not the last one.
    QVERIFY(chooseCriteria(main, [](frmCritério *w) {
        auto *types = w->findChild<QComboBox *>(QStringLiteral("dtcboExame_Tipo"));
        // No seeded exam has this type, so the list must come back empty.
        types->setCurrentIndex(types->findText(QStringLiteral("Colposcópico")));
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdOK_0")), Qt::LeftButton);
    }));
    QVERIFY(listNumbers(main).isEmpty());
    QVERIFY(main->currentExamNumber().isEmpty());
    QVERIFY(main->findChild<QComboBox *>(QStringLiteral("DBCombo_Exame"))->currentText().isEmpty());
    QVERIFY(!main->hasExam());
    // No step, not even the empty result, may show a message.
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
}

void tst_CriteriaButton::refusedWhileEditing()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(addExams(fixture));
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    // Retyping Idade as 51 and pressing Return leaves the main window in editing.
    auto *age = qobject_cast<QLineEdit *>(main->panel()->editor(QStringLiteral("Idade")));
    QVERIFY(age);
    age->setFocus();
    age->selectAll();
    QTest::keyClicks(age, QStringLiteral("51"));
    QTest::keyClick(age, Qt::Key_Return);
    QVERIFY(main->isEditing());

    // If the window did appear, the script presses cmdOK_Click(1) so the test does not hang.
    const bool shown = chooseCriteria(main, [](frmCritério *w) { w->cmdOK_Click(1); });
    QVERIFY(!shown);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Antes de sair do cadastro, salve ou cancele o exame.")});
    QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
    QVERIFY(main->isEditing());
    // The refusal left the list with all three exams.
    QCOMPARE(listNumbers(main).size(), 3);
}

void tst_CriteriaButton::todayBox()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(addExams(fixture));
    ScriptedMessageService messages;
    frmPrincipal *main = logIn(fixture);
    QVERIFY(main);
    QCOMPARE(listNumbers(main).size(), 3);
    auto *today = main->findChild<QCheckBox *>(QStringLiteral("chkHoje"));
    QVERIFY(!today->isChecked());

    // Checking the box filters the list to today, leaving A alone, and stores the flag as 1 and
    // the shared start date as today's ISO date.
    today->click();
    QCOMPARE(listNumbers(main), QStringList{QStringLiteral("2400000AAP")});
    SettingsStore store;
    QCOMPARE(store.number(SettingKeys::ExamListToday), 1);
    QCOMPARE(store.value(clsCritério::SharedDatesSection, QStringLiteral("Data_Início")), QDate::currentDate().toString(Qt::ISODate));

    // The window shows the set as the box left it; OK keeps it, and the box follows.
    QVERIFY(chooseCriteria(main, [](frmCritério *w) {
        // The criteria window shows the same start date in the dd/MM/yyyy form.
        QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("txtData_0"))->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdOK_0")), Qt::LeftButton);
    }));
    QVERIFY(today->isChecked());
    QCOMPARE(listNumbers(main), QStringList{QStringLiteral("2400000AAP")});

    // A caller keeps an exam of another day in the list, the selection stays.
    main->Exames_com_Critérios(clsCritério::MainListSection, true, QStringLiteral("2400000CAP"));
    QCOMPARE(listNumbers(main), (QStringList{QStringLiteral("2400000AAP"), QStringLiteral("2400000CAP")}));
    QCOMPARE(main->currentExamNumber(), QStringLiteral("2400000AAP"));

    // Unchecking the box brings back all three exams, stores the flag as 0 and Option_Data as "1"
    // in the main list's section.
    today->click();
    QCOMPARE(listNumbers(main).size(), 3);
    QCOMPARE(SettingsStore().number(SettingKeys::ExamListToday), 0);
    QCOMPARE(SettingsStore().value(clsCritério::MainListSection, QStringLiteral("Option_Data")), QStringLiteral("1"));
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
}

// QTEST_MAIN creates the QApplication the widgets need and runs the private slots in order.
QTEST_MAIN(tst_CriteriaButton)
#include "tst_criteriabutton.moc"
