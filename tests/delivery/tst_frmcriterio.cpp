/*
 * Drives the frmCritério window, which edits a saved set of exam selection criteria, against a
 * CriteriaClinic fixture on each engine TestDatabases lists. The window fills its lists from the
 * database for the session's profile and clinic. Its controls are read from and saved to two
 * SettingsStore sections: the named set, and a section of dates shared across sets. A fixed clock
 * makes day counts give known dates, and ScriptedMessageService collects the messages the window
 * raises so the cases can inspect them. initTestCase moves the config home to a temporary folder,
 * and cleanup removes both sections and resets the session after each case.
 */
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/StringTable.h"
#include "delivery/criteria/CriteriaPanel.h"
#include "delivery/criteria/frmCriterio.h"
#include "CriteriaClinic.h"
#include "TestDatabases.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The criteria window through its controls: the saved set shown, the
// controls saved by OK, the refusals of a bad date or day count, and Cancel.
class tst_FrmCriterio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    // One data row per database engine.
    void showsTheSavedSet_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void showsTheSavedSet();
    void okSavesTheControls_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void okSavesTheControls();
    void refusals_data();
    void refusals();

private:
    // Warns when a name is not found, so a renamed control shows up in the log; the result is then
    // null.
    template<typename T> static T *child(QWidget *window, const QString &name)
    {
        T *w = window->findChild<T *>(name);
        if (!w)
            qWarning("no control %s", qPrintable(name));
        return w;
    }
    // Replaces the text as an edit rather than through setText.
    static void setText(QLineEdit *edit, const QString &text)
    {
        edit->selectAll();
        edit->insert(text);
    }
    // Every key of every section, to tell whether anything was written.
    static QMap<QString, QString> allSettings();

    // Config home for the whole run, so the settings file the stores use lives inside it.
    QTemporaryDir m_home;
};

namespace {

// The only "today" the window and clsCritério see, so day counts give fixed shared dates.
const QDate kToday(2024, 3, 15);

// A clsCritério::Clock that returns kToday on every call.
clsCritério::Clock fixedClock()
{
    return [] { return kToday; };
}

} // namespace

void tst_FrmCriterio::initTestCase()
{
    // Set before any SettingsStore exists, so default-constructed stores write under the temporary
    // folder where QSettings follows XDG_CONFIG_HOME.
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
}

void tst_FrmCriterio::cleanup()
{
    // Removes the set and the shared dates, so values saved by one case do not show in the next.
    for (const QString &section : {clsCritério::MainListSection, clsCritério::SharedDatesSection})
        SettingsStore().removeSection(section);
    // Assigning a default Session resets the profile, the clinic and the language.
    Session::current() = Session();
}

// Reads the file directly with QSettings, so every section and key shows, not just the two
// sections the cases name.
QMap<QString, QString> tst_FrmCriterio::allSettings()
{
    SettingsStore store;
    QSettings settings(store.fileName(), QSettings::IniFormat);
    QMap<QString, QString> all;
    for (const QString &key : settings.allKeys())
        all.insert(key, settings.value(key).toString());
    return all;
}

void tst_FrmCriterio::showsTheSavedSet()
{
    QFETCH(QString, engine);
    VL_SCHEMA_FIXTURE(CriteriaClinic, clinic, engine);
    Session::current().currentProfileId = CriteriaClinic::Profile;
    Session::current().currentClinicId = CriteriaClinic::Clinic;
    SettingsStore store;
    const QString set = clsCritério::MainListSection;
    store.setValue(set, QStringLiteral("Tipo_Exame"), QStringLiteral("2"));
    store.setValue(set, QStringLiteral("mvarProcedência"), QStringLiteral("D'Ávila"));
    store.setValue(set, QStringLiteral("Impressos"), QStringLiteral("2"));
    store.setValue(set, QStringLiteral("Prontos"), QStringLiteral("0"));
    // Option_Data is one above the optData index: 2 here shows optData_1, and okSavesTheControls
    // saves 3 from optData_2.
    store.setValue(set, QStringLiteral("Option_Data"), QStringLiteral("2"));
    store.setValue(set, QStringLiteral("mvarData_Field"), QStringLiteral("1"));
    store.setValue(set, QStringLiteral("mvarExame_Fim"), QStringLiteral("24000009CP"));
    store.setValue(set, QStringLiteral("mvarSair_EmailRequisitante"), QStringLiteral("True"));
    // Shared dates are stored as year-month-day and shown as day/month/year.
    store.setValue(clsCritério::SharedDatesSection, QStringLiteral("Data_Início"), QStringLiteral("2024-03-01"));
    store.setValue(clsCritério::SharedDatesSection, QStringLiteral("Data_Fim"), QStringLiteral("2024-03-31"));

    ScriptedMessageService messages;
    // The window reads the set when setNome_Sessão names it, so the controls are checked right
    // after.
    frmCritério window(nullptr, fixedClock());
    window.setNome_Sessão(set);
    QCOMPARE(window.windowTitle(), QStringLiteral("Critérios de seleção de exames"));
    // The types the profile sees in the clinic, by name.
    auto *types = child<QComboBox>(&window, QStringLiteral("dtcboExame_Tipo"));
    QStringList shown;
    for (int i = 0; i < types->count(); ++i)
        shown << types->itemText(i);
    // Only the types the fixture grants this profile in this clinic are listed.
    QCOMPARE(shown, (QStringList{QStringLiteral("Anatomopatológico"), QStringLiteral("Citopatológico")}));
    QCOMPARE(types->currentText(), QStringLiteral("Anatomopatológico"));
    QVERIFY(!child<QCheckBox>(&window, QStringLiteral("chkTodosTipos"))->isChecked());
    QCOMPARE(child<QComboBox>(&window, QStringLiteral("dtcboProcedência"))->currentText(), QStringLiteral("D'Ávila"));
    // No physician: the "all" box ticked and the list disabled and empty.
    QVERIFY(child<QCheckBox>(&window, QStringLiteral("chkTodosRequisitante"))->isChecked());
    QVERIFY(!child<QComboBox>(&window, QStringLiteral("dtcboRequisitante"))->isEnabled());
    QCOMPARE(child<QComboBox>(&window, QStringLiteral("dtcboRequisitante"))->currentIndex(), -1);
    QVERIFY(child<QRadioButton>(&window, QStringLiteral("optExame_Impresso_1"))->isChecked());
    QVERIFY(child<QRadioButton>(&window, QStringLiteral("optExame_Pronto_0"))->isChecked());
    QVERIFY(child<QRadioButton>(&window, QStringLiteral("optExame_Assinado_2"))->isChecked());
    QVERIFY(child<QRadioButton>(&window, QStringLiteral("optData_1"))->isChecked());
    // mvarData_Field 1 selects the "Data Saída" item.
    QCOMPARE(child<QComboBox>(&window, QStringLiteral("cboData"))->currentText(), QStringLiteral("Data Saída"));
    QCOMPARE(child<QLineEdit>(&window, QStringLiteral("txtData_0"))->text(), QStringLiteral("01/03/2024"));
    QCOMPARE(child<QLineEdit>(&window, QStringLiteral("txtData_1"))->text(), QStringLiteral("31/03/2024"));
    QCOMPARE(child<QLineEdit>(&window, QStringLiteral("txtNum_Exame_1"))->text(), QStringLiteral("24000009CP"));
    // The stored mvarSair_EmailRequisitante True ticks chkSaídas_3, and the other exit boxes stay
    // clear.
    QVERIFY(child<QCheckBox>(&window, QStringLiteral("chkSaídas_3"))->isChecked());
    QVERIFY(!child<QCheckBox>(&window, QStringLiteral("chkSaídas_0"))->isChecked());
    // The images options are hidden in this window.
    QVERIFY(child<QRadioButton>(&window, QStringLiteral("optExame_Imagem_0"))->isHidden());
    // Loading a valid set raises no message.
    QVERIFY(messages.shown().isEmpty());
}

void tst_FrmCriterio::okSavesTheControls()
{
    QFETCH(QString, engine);
    VL_SCHEMA_FIXTURE(CriteriaClinic, clinic, engine);
    Session::current().currentProfileId = CriteriaClinic::Profile;
    Session::current().currentClinicId = CriteriaClinic::Clinic;
    ScriptedMessageService messages;
    frmCritério window(nullptr, fixedClock());
    window.setNome_Sessão(clsCritério::MainListSection);
    window.show();
    QCOMPARE(window.Nome_Sessão(), clsCritério::MainListSection);

    // Nothing saved: every type, and clearing the box hands the list the focus.
    auto *allTypes = child<QCheckBox>(&window, QStringLiteral("chkTodosTipos"));
    QVERIFY(allTypes->isChecked());
    allTypes->click();
    auto *types = child<QComboBox>(&window, QStringLiteral("dtcboExame_Tipo"));
    QVERIFY(types->isEnabled());
    QCOMPARE(window.focusWidget(), types);
    types->setCurrentIndex(types->findText(QStringLiteral("Citopatológico")));
    // Clearing the "all" box enables the physician list so one name can be picked.
    child<QCheckBox>(&window, QStringLiteral("chkTodosRequisitante"))->click();
    auto *physicians = child<QComboBox>(&window, QStringLiteral("dtcboRequisitante"));
    physicians->setCurrentIndex(physicians->findText(QStringLiteral("Dra. O'Hara")));
    QTest::mouseClick(child<QRadioButton>(&window, QStringLiteral("optExame_Assinado_0")), Qt::LeftButton);
    QTest::mouseClick(child<QRadioButton>(&window, QStringLiteral("optExame_Impresso_1")), Qt::LeftButton);
    QTest::mouseClick(child<QRadioButton>(&window, QStringLiteral("optData_2")), Qt::LeftButton);
    // Seven days with the fixed clock give shared dates from seven days before today through
    // today.
    setText(child<QLineEdit>(&window, QStringLiteral("txtData_2")), QStringLiteral("7"));
    // The blanks around the number are trimmed when saved.
    setText(child<QLineEdit>(&window, QStringLiteral("txtNum_Exame_0")), QStringLiteral(" 24000001CP "));
    child<QCheckBox>(&window, QStringLiteral("chkSaídas_2"))->click();
    QTest::mouseClick(child<QPushButton>(&window, QStringLiteral("cmdOK_0")), Qt::LeftButton);

    QVERIFY(messages.shown().isEmpty());
    QVERIFY(window.OK());
    QVERIFY(!window.isVisible());
    SettingsStore store;
    const auto stored = [&](const char *key) { return store.value(clsCritério::MainListSection, QString::fromUtf8(key)); };
    QCOMPARE(stored("Tipo_Exame"), QStringLiteral("1"));
    QCOMPARE(stored("mvarRequisitante"), QStringLiteral("Dra. O'Hara"));
    // No procedência was chosen, so it is saved empty.
    QCOMPARE(stored("mvarProcedência"), QString());
    QCOMPARE(stored("Assinados"), QStringLiteral("0"));
    // optExame_Impresso_1 saves Impressos 2, the same pairing showsTheSavedSet reads back.
    QCOMPARE(stored("Impressos"), QStringLiteral("2"));
    // The Pronto options were not touched and save 2.
    QCOMPARE(stored("Prontos"), QStringLiteral("2"));
    QCOMPARE(stored("Option_Data"), QStringLiteral("3"));
    QCOMPARE(stored("N_Dias"), QStringLiteral("7"));
    QCOMPARE(stored("mvarExame_Início"), QStringLiteral("24000001CP"));
    QCOMPARE(stored("mvarSair_Site"), QStringLiteral("True"));
    QCOMPARE(stored("mvarSair_Impresso"), QStringLiteral("False"));
    // The hidden images options mean any.
    QCOMPARE(stored("mvarImagens_Copiadas"), QStringLiteral("2"));
    // Today minus seven days, with Data_Fim being today itself.
    QCOMPARE(store.value(clsCritério::SharedDatesSection, QStringLiteral("Data_Início")), QStringLiteral("2024-03-08"));
    QCOMPARE(store.value(clsCritério::SharedDatesSection, QStringLiteral("Data_Fim")), QStringLiteral("2024-03-15"));
    // Get_SQL is the set as saved.
    clsCritério saved(fixedClock());
    QVERIFY(saved.Lê_Critérios(clsCritério::MainListSection));
    QCOMPARE(window.Get_SQL().listText(), saved.Get_SQLWhere().listText());
}

void tst_FrmCriterio::refusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("language");
    // optData 1 uses the two dates and optData 2 the day count.
    QTest::addColumn<int>("option");      // optData index
    QTest::addColumn<QStringList>("texts"); // txtData 0..2
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("field");
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    // Every refusal runs on each engine.
    for (const QString &engine : TestDatabases::engines()) {
        QTest::addRow("%s: a bad first date", qPrintable(engine))
            << engine << 0 << 1 << QStringList{s("31/02/2024"), s("31/03/2024"), s("10")} << 113 << s("txtData_0");
        QTest::addRow("%s: a bad last date", qPrintable(engine))
            << engine << 0 << 1 << QStringList{s("01/03/2024"), s("amanhã"), s("10")} << 113 << s("txtData_1");
        // English reads month first: 13 is no month.
        QTest::addRow("%s: day first in English", qPrintable(engine))
            << engine << 1 << 1 << QStringList{s("13/03/2024"), s("03/31/2024"), s("10")} << 113 << s("txtData_0");
        // Text that is not a number counts as no day count.
        QTest::addRow("%s: no day count", qPrintable(engine))
            << engine << 0 << 2 << QStringList{s(""), s(""), s("dez")} << 105 << s("txtData_2");
        // Zero days gets the same message as a missing count.
        QTest::addRow("%s: zero days", qPrintable(engine))
            << engine << 0 << 2 << QStringList{s(""), s(""), s("0")} << 105 << s("txtData_2");
    }
}

void tst_FrmCriterio::refusals()
{
    QFETCH(QString, engine);
    QFETCH(int, language);
    QFETCH(int, option);
    QFETCH(QStringList, texts);
    QFETCH(int, message);
    QFETCH(QString, field);
    VL_SCHEMA_FIXTURE(CriteriaClinic, clinic, engine);
    Session::current().currentProfileId = CriteriaClinic::Profile;
    Session::current().currentClinicId = CriteriaClinic::Clinic;
    // Language 1 reads dates month first, so the day-first date in the English row is refused.
    Session::current().languageIndex = language;
    // Assinados 1 is saved first, and the case clicks optExame_Assinado_0; any save would
    // therefore change allSettings.
    SettingsStore().setValue(clsCritério::MainListSection, QStringLiteral("Assinados"), QStringLiteral("1"));
    const QMap<QString, QString> before = allSettings();

    ScriptedMessageService messages;
    frmCritério window(nullptr, fixedClock());
    window.setNome_Sessão(clsCritério::MainListSection);
    window.show();
    QTest::mouseClick(child<QRadioButton>(&window, QStringLiteral("optExame_Assinado_0")), Qt::LeftButton);
    QTest::mouseClick(child<QRadioButton>(&window, QStringLiteral("optData_%1").arg(option)), Qt::LeftButton);
    for (int i = 0; i < 3; ++i)
        setText(child<QLineEdit>(&window, QStringLiteral("txtData_%1").arg(i)), texts[i]);
    QTest::mouseClick(child<QPushButton>(&window, QStringLiteral("cmdOK_0")), Qt::LeftButton);

    // Exactly one message, the expected string-table entry, titled with the Attention string.
    QCOMPARE(messages.texts(), QStringList{st(message)});
    QCOMPARE(messages.shown().first().title, st(Str::Attention));
    if (language == 0)
        QCOMPARE(messages.lastText(), message == 113 ? QStringLiteral("Data inválida.")
                                                     : QStringLiteral("Se você optou por exibir os exames dos últimos 'N' dias, "
                                                                      "você deve digitar o número de dias ou mudar de opção."));
    // The window stays on the bad field, selected; nothing was saved.
    auto *bad = child<QLineEdit>(&window, field);
    QVERIFY(window.isVisible());
    QCOMPARE(window.focusWidget(), bad);
    // The whole text of the bad field is selected, ready to be retyped.
    QCOMPARE(bad->selectedText(), bad->text());
    QVERIFY(!window.OK());
    QCOMPARE(allSettings(), before);

    // Cancel leaves the saved set as it was.
    QTest::mouseClick(child<QPushButton>(&window, QStringLiteral("cmdOK_1")), Qt::LeftButton);
    QVERIFY(!window.isVisible());
    QVERIFY(!window.OK());
    QCOMPARE(allSettings(), before);
    // Cancel raises no message of its own; the single message is from the refused OK.
    QCOMPARE(messages.shown().size(), 1);
}

// QTEST_MAIN builds a QApplication, which the window's widgets need.
QTEST_MAIN(tst_FrmCriterio)
#include "tst_frmcriterio.moc"
