/*
 * Exercises the patient window frmPaciente offscreen: searching, adding, editing, permissions,
 * choosing a patient, field buttons, preferences and external patient sources. WindowFixture
 * writes an ini file that points the main connection, the panel layouts and the external patient
 * database into its temporary directory, and loads it into ConfigReader before any window exists.
 * Each test opens a window with openWindow, drives it through typeInto and click as a user would,
 * and checks widget state, the patient list, recorded messages and rows read back through the
 * fixture. initTestCase and init keep stored settings from leaking between tests.
 */
#include "app/ConfigReader.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "components/fieldpanel/FieldPanel.h"
#include "data/Database.h"
#include "patients/dicom/DicomBridge.h"
#include "patients/ExternalPatientSource.h"
#include "patients/frmAtendimento.h"
#include "patients/frmPaciente.h"
#include "patients/IntegrationConfig.h"
#include "patients/PatientIntegration.h"
#include "patients/PatientRecord.h"
#include "PatientsFixture.h"
#include "WorklistPeer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// A configured workstation for the patient window: the shipped layouts, an
// external patient database file and the permissions the test gives.
class WindowFixture : public PatientsFixture
{
public:
    // Skips the configuration when the base fixture is not ready, leaving isReady false for
    // VL_WINDOW_FIXTURE to report. The ini is synced before ConfigReader loads it, so the file on
    // disk holds the values just set.
    explicit WindowFixture(const QString &engine)
        : PatientsFixture(engine)
    {
        if (!isReady())
            return;
        QSettings ini(m_dir.filePath(QStringLiteral("vellumar.ini")), QSettings::IniFormat);
        // The main database file sits in the same temporary directory as the ini.
        ini.setValue(QStringLiteral("MainConnectionString"), QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("x.db")));
        // The layouts folder is built from an environment variable naming the source tree.
        ini.setValue(QStringLiteral("PanelLayoutsFolder"),
                     qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QStringLiteral("/resources/panels/"));
        ini.setValue(ExternalPatientSource::configurationKey(), externalConnection().toString());
        ini.sync();
        ConfigReader::current().load(m_dir.filePath(QStringLiteral("vellumar.ini")));
    }
    // Closes the connection registered under ExternalPatientSource's name, so no open connection
    // is left on externo.db when the temporary directory is removed after this body.
    ~WindowFixture() { Database::close(ExternalPatientSource::connectionName()); }

    // Both the ini value and addExternalPatient use this connection string, so the window and the
    // test work on the same file.
    ConnectionString externalConnection() const
    {
        return ConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("externo.db")));
    }

    // The other system's patient table, with one patient per call.
    bool addExternalPatient(const QString &key, const QString &record, const QString &first, const QString &last,
                            const QString &rg, const QString &cic)
    {
        Database::Error error;
        // A separate connection name keeps the fill apart from the window's connection; MayCreate
        // creates externo.db on the first call.
        if (!Database::open(QStringLiteral("fill_externo"), externalConnection(), &error, Database::OpenMode::MayCreate))
            return false;
        bool ok = false;
        {
            QSqlQuery q(QSqlDatabase::database(QStringLiteral("fill_externo")));
            // IF NOT EXISTS lets later calls append rows to the table the first call made. Only
            // the insert's result is returned, not this statement's.
            q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS PacienteExterno (ID_Paciente_Externo TEXT, Nome TEXT, Nome_Meio TEXT, "
                                  "Nome_Ultimo TEXT, RG TEXT, CIC TEXT, Sexo TEXT, Prontuario TEXT, Convenio TEXT)"));
            // The middle name is always NULL and the sex always 'F'. The bound values follow the
            // column order: key, first name, last name, RG, CIC, record number, then a fixed plan
            // name.
            q.prepare(QStringLiteral("INSERT INTO PacienteExterno VALUES (?, ?, NULL, ?, ?, ?, 'F', ?, ?)"));
            for (const QVariant &v : QVariantList{key, first, last, rg, cic, record, QStringLiteral("Sant'Ana Saúde")})
                q.addBindValue(v);
            ok = q.exec();
        }
        Database::close(QStringLiteral("fill_externo"));
        return ok;
    }

    // Adds a new permission item row and grants it to the fixture's profile with the given value;
    // lastId reads back the id just inserted. Calling it twice with the same item adds a second
    // item row.
    bool setPermission(const QString &item, int value)
    {
        if (!exec(QStringLiteral("INSERT INTO Permissao_Item (Item) VALUES (?)"), {item}))
            return false;
        const int id = lastId(QStringLiteral("Permissao_Item"), QStringLiteral("Id_PermissaoItem"));
        return exec(QStringLiteral("INSERT INTO Permissao (Id_Perfil, Id_PermissaoItem, Permissao) VALUES (?, ?, ?)"),
                    {profileId, id, value});
    }

    // Saves an integration configuration that turns the external patient source on with the given
    // type; the worklist window values are the same for every test. The save result is returned so
    // the test can QVERIFY it.
    bool setExternalSource(int type)
    {
        IntegrationConfig config;
        config.setExternalPatient(true, type);
        config.setWorklistWindow(1, 3);
        return config.save();
    }

private:
    // Holds the ini, the main database file and externo.db; all of them are removed with the
    // fixture.
    QTemporaryDir m_dir;
};

// Declares the fixture. When it is not ready, a PostgreSQL row is skipped only if PostgreSQL is
// not required; otherwise the test fails with the fixture's error. QSKIP and QFAIL return from the
// enclosing function, so the macro sits at the top of each test that uses it.
#define VL_WINDOW_FIXTURE(var, engine)                                                           \
    WindowFixture var(engine);                                                                   \
    if (!var.isReady()) {                                                                        \
        if (QString(engine) == QLatin1String("postgresql") && !TestDatabases::postgresRequired()) \
            QSKIP("PostgreSQL not configured");                                                  \
        QFAIL(qPrintable(var.error()));                                                          \
    }

namespace {

// Searches the whole window tree by object name and type; findChild gives null when nothing
// matches.
FieldPanel *panel(const frmPaciente &w, const char *name)
{
    return w.findChild<FieldPanel *>(QString::fromLatin1(name));
}

template<typename T>
T *control(const frmPaciente &w, const char *name)
{
    return w.findChild<T *>(QString::fromLatin1(name));
}

// Types into a text field of a panel the way a user does, ending with Return.
void typeInto(FieldPanel *p, const QString &field, const QString &text)
{
    // Only line edits are supported; a field whose editor is another kind of widget fails the
    // check that names the field.
    auto *edit = qobject_cast<QLineEdit *>(p->editor(field));
    QVERIFY2(edit, qPrintable(field));
    edit->setFocus();
    // Selecting everything first makes the new text replace the old. An empty text clears the
    // field with Delete, since there are no keys to type.
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
    // Return ends the entry as a user's input would; the tests check state changes such as Editing
    // right after it.
    QTest::keyClick(edit, Qt::Key_Return);
}

void click(QAbstractButton *button)
{
    QVERIFY(button);
    // Fails when the button is missing, disabled or hidden, so a click no user could give is
    // reported instead of quietly doing nothing.
    QVERIFY2(button->isEnabled() && button->isVisible(), qPrintable(button->objectName()));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Patient list texts in row order, used to compare whole search results.
QStringList listed(const frmPaciente &w)
{
    QStringList names;
    auto *list = control<QListWidget>(w, "lstPacientes");
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

QString selectedName(const frmPaciente &w)
{
    const QListWidgetItem *item = control<QListWidget>(w, "lstPacientes")->currentItem();
    // Empty when the list has no current item.
    return item ? item->text() : QString();
}

// The returned pointer owns the window, which is destroyed at the end of the caller's scope;
// chooseAndCancel and preferences rely on this to close one window before opening the next. A
// window that fails to activate only gives a warning.
std::unique_ptr<frmPaciente> openWindow()
{
    auto w = std::make_unique<frmPaciente>();
    w->show();
    // Focus checks need the window active; the offscreen platform activates it.
    if (!QTest::qWaitForWindowActive(w.get()))
        qWarning("the patient window did not become active");
    return w;
}

} // namespace

// Slots with a _data twin run once per database engine; the other slots that open a fixture use
// SQLite only, and permissions has its own data table.
class tst_frmPaciente : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void searches_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void searches();
    void addSaveListsTheNewPatient_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void addSaveListsTheNewPatient();
    void addNeedsNameAndSex();
    void duplicateRgRefused_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void duplicateRgRefused();
    void editCancelAndSave_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void editCancelAndSave();
    void permissions_data();
    void permissions();
    void chooseAndCancel();
    void fieldButtons();
    void externalDatabase_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void externalDatabase();
    void attendanceByCode();
    void attendanceByRecord();
    void worklist();
    void preferences();

private:
    // Temporary per-user configuration home for the whole run, set as XDG_CONFIG_HOME in
    // initTestCase.
    QTemporaryDir m_home;
};

void tst_frmPaciente::initTestCase()
{
    // Points the per-user configuration location at the temporary home before any window stores a
    // setting, so the user's own configuration is neither read nor changed.
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
}

void tst_frmPaciente::init()
{
    // Clears the PACIENTE section before each test, so a search mode or layout name stored by an
    // earlier test does not change the window's defaults.
    SettingsStore().removeSection(QStringLiteral("PACIENTE"));
}

// Runs the search rules in order on one window: similar matching, the minimum name length, an
// impossible date, an identical match with an apostrophe, and an empty search. Fields left over
// from one step are cleared where they would trip a rule the next step does not test, as Nome is
// before the date check.
void tst_frmPaciente::searches()
{
    QFETCH(QString, engine);
    VL_WINDOW_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addPatient(QStringLiteral("Ana"), QStringLiteral("Maria"), QStringLiteral("Sousa"));
    fx.addPatient(QStringLiteral("Márcio"), QString(), QStringLiteral("Souza"));
    fx.addPatient(QStringLiteral("José"), QString(), QStringLiteral("D'Ávila"));
    auto w = openWindow();
    FieldPanel *criteria = panel(*w, "pnlConsulta");
    auto *search = control<QToolButton>(*w, "cmdBuscar");
    QVERIFY(listed(*w).isEmpty());
    QVERIFY(control<QRadioButton>(*w, "optSemelhante")->isChecked());  // the default mode

    // Similar: Souza finds Sousa; the result count is shown and the first row loaded.
    typeInto(criteria, QStringLiteral("Nome_Último"), QStringLiteral("Souza"));
    // Souza finds both spellings, while D'Ávila is left out.
    click(search);
    QCOMPARE(listed(*w), (QStringList{QStringLiteral("Ana Maria Sousa"), QStringLiteral("Márcio Souza")}));
    QCOMPARE(control<QLabel>(*w, "lblResultado")->text(), QStringLiteral("Resultado da busca: 2"));
    QCOMPARE(panel(*w, "pnlPaciente")->value(QStringLiteral("Nome_Completo")).toString(), QStringLiteral("Ana Maria Sousa"));

    // Three letters of a first name are refused in the similar mode, focus on the field.
    typeInto(criteria, QStringLiteral("Nome"), QStringLiteral("Ana"));
    click(search);
    QCOMPARE(messages.lastText(), QStringLiteral("Para buscar por semelhança, digite 4 ou mais caracteres."));
    QCOMPARE(messages.shown().last().title, QStringLiteral("Atenção"));
    QCOMPARE(QApplication::focusWidget(), criteria->editor(QStringLiteral("Nome")));
    QCOMPARE(listed(*w).size(), 2);  // the list stays as it was

    // A date that does not exist is refused with the date message.
    typeInto(criteria, QStringLiteral("Nome"), QString());
    // 31/02/2020 is no real date, so the date rule fires even though Nome_Último still holds
    // Souza.
    typeInto(criteria, QStringLiteral("Data_Nascimento"), QStringLiteral("31/02/2020"));
    click(search);
    QCOMPARE(messages.lastText(), QStringLiteral("Digite a data corretamente."));
    // This warning's title ends with an exclamation mark, unlike the length warning's.
    QCOMPARE(messages.shown().last().title, QStringLiteral("Atenção!"));
    QCOMPARE(QApplication::focusWidget(), criteria->editor(QStringLiteral("Data_Nascimento")));

    // Identical: an apostrophe in the name is just a letter.
    typeInto(criteria, QStringLiteral("Data_Nascimento"), QString());
    QTest::mouseClick(control<QRadioButton>(*w, "optIdentico"), Qt::LeftButton);
    typeInto(criteria, QStringLiteral("Nome_Último"), QStringLiteral("D'Ávila"));
    click(search);
    QCOMPARE(listed(*w), QStringList{QStringLiteral("José D'Ávila")});
    QCOMPARE(selectedName(*w), QStringLiteral("José D'Ávila"));

    // Nothing typed.
    typeInto(criteria, QStringLiteral("Nome_Último"), QString());
    // Clearing the last filled field leaves every criteria field empty, which is refused.
    click(search);
    QCOMPARE(messages.lastText(), QStringLiteral("Para realizar a busca preencha pelo menos um campo."));
}

// Zuleide Prado and Zuleica Pradu are near matches of the new patient, so the one-row list after
// saving shows the list holds only the saved patient, not a similar search.
void tst_frmPaciente::addSaveListsTheNewPatient()
{
    QFETCH(QString, engine);
    VL_WINDOW_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addPatient(QStringLiteral("Zuleide"), QString(), QStringLiteral("Prado"));
    fx.addPatient(QStringLiteral("Zuleica"), QString(), QStringLiteral("Pradu"));
    auto w = openWindow();
    FieldPanel *criteria = panel(*w, "pnlConsulta");
    FieldPanel *patient = panel(*w, "pnlPaciente");
    auto *add = control<QPushButton>(*w, "cmdAdicionar");

    // The name typed in the criteria starts the new patient's name.
    typeInto(criteria, QStringLiteral("Nome"), QStringLiteral("Zuleica"));
    typeInto(criteria, QStringLiteral("Nome_Último"), QStringLiteral("Prado"));
    // While adding, the window's exits are blocked: OK, the window's cancel and the search are
    // disabled.
    click(add);
    QCOMPARE(w->state(), frmPaciente::Adding);
    QCOMPARE(add->text(), QStringLiteral("&Salvar"));
    QVERIFY(control<QPushButton>(*w, "cmdCancelar")->isVisible());
    QVERIFY(!control<QPushButton>(*w, "cmdOK")->isEnabled());
    QVERIFY(!control<QPushButton>(*w, "cmdCancelarJanela")->isEnabled());
    QVERIFY(!control<QToolButton>(*w, "cmdBuscar")->isEnabled());
    // The first and last names typed in the criteria are joined into the new patient's full name.
    QCOMPARE(patient->value(QStringLiteral("Nome_Completo")).toString(), QStringLiteral("Zuleica Prado"));

    // The double, triple and trailing spaces are typed on purpose: the saved name has single
    // spaces, and Sant'Ana becomes the middle name.
    typeInto(patient, QStringLiteral("Nome_Completo"), QStringLiteral("Zuleica  Sant'Ana   Prado "));
    typeInto(patient, QStringLiteral("Sexo"), QStringLiteral("f"));
    typeInto(patient, QStringLiteral("RG"), QStringLiteral("77.777"));
    typeInto(patient, QStringLiteral("Data_Nascimento"), QStringLiteral("29/02/2000"));
    // The same button, now reading Salvar, saves the patient.
    click(add);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));

    // Whatever the mode was (similar here), exactly the new patient is listed and shown.
    QCOMPARE(w->state(), frmPaciente::Browsing);
    QCOMPARE(listed(*w), QStringList{QStringLiteral("Zuleica Sant'Ana Prado")});
    QCOMPARE(selectedName(*w), QStringLiteral("Zuleica Sant'Ana Prado"));
    QVERIFY(w->RegistroAlterado());
    QVERIFY(control<QRadioButton>(*w, "optSemelhante")->isChecked());
    // The search mode is stored as 1 for similar; preferences shows that 0 selects identical.
    QCOMPARE(SettingsStore().text(SettingKeys::PatientSearchMode), QStringLiteral("1"));
    // The saved name was split, and its middle word appears in the criteria's Nome_Meio.
    QCOMPARE(criteria->value(QStringLiteral("Nome_Meio")).toString(), QStringLiteral("Sant'Ana"));

    const int id = w->shownPatientId();
    PatientRecord r;
    QVERIFY(r.load(id));
    // The typed f is stored in uppercase.
    QCOMPARE(r.value(QStringLiteral("Sexo")).toString(), QStringLiteral("F"));
    // S535 is the Soundex code of Sant'Ana: S is kept, n gives 5, t gives 3 and n gives 5, with
    // the vowels and the apostrophe skipped.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Nome_Meio_Soundex FROM Paciente WHERE ID_Paciente = ?"), {id}).toString(),
             QStringLiteral("S535"));
    // 29 February 2000 exists, unlike the 31/02/2020 refused in searches.
    QCOMPARE(r.value(QStringLiteral("Data_Nascimento")).toDate(), QDate(2000, 2, 29));
    // The change is stamped with the fixture's user.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Usuário_Alteração FROM Paciente WHERE ID_Paciente = ?"), {id}).toInt(), fx.userId);
}

void tst_frmPaciente::addNeedsNameAndSex()
{
    VL_WINDOW_FIXTURE(fx, QStringLiteral("sqlite"));
    ScriptedMessageService messages;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("semsexo.pre"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A two-field layout written to a temporary file: Nome_Completo and RG, with no Sexo field on
    // the panel.
    f.write("Paciente;Paciente:;1;Nome_Completo;0;TEXT;;;;0;;150;;TEXT;1;;\nPaciente;RG:;0;RG;0;TEXT;;;;0;;20;;TEXT;1;;\n");
    f.close();
    auto w = openWindow();
    QVERIFY(panel(*w, "pnlPaciente")->loadLayout(path));
    click(control<QPushButton>(*w, "cmdAdicionar"));
    // The refusal comes on the first click, and the window is left browsing.
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("Para cadastrar um  novo paciente, o preferido ativo tem de ter no mínimo os seguintes campos "
                                        "'Paciente' e 'Sexo'.")});
    QCOMPARE(w->state(), frmPaciente::Browsing);
}

// The stored RG is 12.345-X. The typed 12.345-x with a trailing space is still a duplicate, and
// the message quotes it trimmed, so the comparison ignores the trailing space and the letter's
// case.
void tst_frmPaciente::duplicateRgRefused()
{
    QFETCH(QString, engine);
    VL_WINDOW_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addPatient(QStringLiteral("Maria"), QString(), QStringLiteral("Souza"), QStringLiteral("12.345-X"));
    auto w = openWindow();
    FieldPanel *patient = panel(*w, "pnlPaciente");
    click(control<QPushButton>(*w, "cmdAdicionar"));
    typeInto(patient, QStringLiteral("Nome_Completo"), QStringLiteral("Pedro Alves"));
    typeInto(patient, QStringLiteral("Sexo"), QStringLiteral("M"));
    typeInto(patient, QStringLiteral("RG"), QStringLiteral("12.345-x "));
    click(control<QPushButton>(*w, "cmdAdicionar"));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("-1 - Já existe outro paciente cadastrado com o RG '12.345-x'.")});
    QCOMPARE(messages.shown().last().title, QStringLiteral("Atenção!"));
    // Focus goes back to the RG field and the panel keeps the other typed data, so only the RG has
    // to be corrected.
    QCOMPARE(QApplication::focusWidget(), patient->editor(QStringLiteral("RG")));
    QCOMPARE(w->state(), frmPaciente::Adding);
    // Nothing was written: only the fixture's patient exists.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Paciente")).toInt(), 1);

    // Corrected, the same panel saves.
    typeInto(patient, QStringLiteral("RG"), QStringLiteral("98.765"));
    click(control<QPushButton>(*w, "cmdAdicionar"));
    QCOMPARE(w->state(), frmPaciente::Browsing);
    QCOMPARE(listed(*w), QStringList{QStringLiteral("Pedro Alves")});
}

// A patient whose Cidade is set directly in the table is loaded, edited, cancelled and then edited
// again and saved.
void tst_frmPaciente::editCancelAndSave()
{
    QFETCH(QString, engine);
    VL_WINDOW_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    const int id = fx.addPatient(QStringLiteral("Ana"), QString(), QStringLiteral("Lima"));
    QVERIFY(fx.exec(QStringLiteral("UPDATE Paciente SET Cidade = ? WHERE ID_Paciente = ?"), {QStringLiteral("Campinas"), id}));
    auto w = openWindow();
    // Takes a statement that returns id and name, plus its bound values; the first row's patient
    // is loaded into the panel.
    w->Paciente_Lista_Atualizar(QStringLiteral("SELECT ID_Paciente, Nome_Completo FROM Paciente WHERE ID_Paciente = ?"), {id});
    FieldPanel *patient = panel(*w, "pnlPaciente");
    QCOMPARE(patient->value(QStringLiteral("Cidade")).toString(), QStringLiteral("Campinas"));
    QCOMPARE(w->state(), frmPaciente::Browsing);
    QVERIFY(!control<QPushButton>(*w, "cmdCancelar")->isVisible());

    typeInto(patient, QStringLiteral("Cidade"), QStringLiteral("Santos"));
    // Typing while browsing is enough to switch to Editing; no button is pressed.
    QCOMPARE(w->state(), frmPaciente::Editing);
    QCOMPARE(control<QPushButton>(*w, "cmdAdicionar")->text(), QStringLiteral("&Salvar"));
    QVERIFY(!control<QListWidget>(*w, "lstPacientes")->isEnabled());
    QVERIFY(!control<QPushButton>(*w, "cmdOK")->isEnabled());
    QVERIFY(!control<QCheckBox>(*w, "chkExterno")->isEnabled());
    w->reject();  // Escape cannot leave an edit
    QVERIFY(w->isVisible());

    click(control<QPushButton>(*w, "cmdCancelar"));
    QCOMPARE(w->state(), frmPaciente::Browsing);
    // Cancel restores the stored value and clears the changed flag.
    QCOMPARE(patient->value(QStringLiteral("Cidade")).toString(), QStringLiteral("Campinas"));
    QVERIFY(!w->RegistroAlterado());

    typeInto(patient, QStringLiteral("Cidade"), QStringLiteral("Santos"));
    typeInto(patient, QStringLiteral("Nome_Completo"), QStringLiteral("Ana Paula Lima"));
    click(control<QPushButton>(*w, "cmdAdicionar"));
    QVERIFY(messages.shown().isEmpty());
    QCOMPARE(w->state(), frmPaciente::Browsing);
    QVERIFY(w->RegistroAlterado());
    QCOMPARE(listed(*w), QStringList{QStringLiteral("Ana Paula Lima")});  // the list was queried again
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Cidade FROM Paciente WHERE ID_Paciente = ?"), {id}).toString(), QStringLiteral("Santos"));
    // The middle word of the new full name is stored as Nome_Meio.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Nome_Meio FROM Paciente WHERE ID_Paciente = ?"), {id}).toString(), QStringLiteral("Paula"));
}

// A value of -1 leaves out the permission row. In these rows, adding follows CadastrarPacientes:
// unset or 2 allows it, 0 and 1 do not. The name is editable only when adding is allowed and
// alterarNomedoPaciente is unset or 2. The external box is enabled only where AlterarPaciente is
// 1.
void tst_frmPaciente::permissions_data()
{
    QTest::addColumn<int>("registering");
    QTest::addColumn<int>("changeName");
    QTest::addColumn<int>("changePatient");
    QTest::addColumn<bool>("canAdd");
    QTest::addColumn<bool>("nameEditable");
    QTest::addColumn<bool>("externalBox");
    QTest::newRow("no rows: full access, no external box") << -1 << -1 << -1 << true << true << false;
    QTest::newRow("external box at view-only") << 2 << 2 << 1 << true << true << true;
    QTest::newRow("register view-only") << 1 << 2 << 0 << false << false << false;
    QTest::newRow("name locked") << 2 << 1 << 2 << true << false << false;
    QTest::newRow("nothing") << 0 << 0 << 0 << false << false << false;
}

// Grants the row's permissions, opens the window on one patient, and checks the add button, panel
// editability, the name field and the external box against the row.
void tst_frmPaciente::permissions()
{
    QFETCH(int, registering);
    QFETCH(int, changeName);
    QFETCH(int, changePatient);
    QFETCH(bool, canAdd);
    QFETCH(bool, nameEditable);
    QFETCH(bool, externalBox);
    VL_WINDOW_FIXTURE(fx, QStringLiteral("sqlite"));
    ScriptedMessageService messages;
    if (registering >= 0)
        QVERIFY(fx.setPermission(QStringLiteral("CadastrarPacientes"), registering));
    if (changeName >= 0)
        QVERIFY(fx.setPermission(QStringLiteral("alterarNomedoPaciente"), changeName));
    if (changePatient >= 0)
        QVERIFY(fx.setPermission(QStringLiteral("AlterarPaciente"), changePatient));
    const int id = fx.addPatient(QStringLiteral("Ana"), QString(), QStringLiteral("Lima"));
    auto w = openWindow();
    w->Paciente_Lista_Atualizar(QStringLiteral("SELECT ID_Paciente, Nome_Completo FROM Paciente WHERE ID_Paciente = ?"), {id});
    FieldPanel *patient = panel(*w, "pnlPaciente");
    QCOMPARE(control<QPushButton>(*w, "cmdAdicionar")->isEnabled(), canAdd);
    QCOMPARE(patient->isEditable(), canAdd);
    // A field counts as editable only when the whole panel is editable and the field is unlocked.
    QCOMPARE(patient->isEditable() && patient->isFieldUnlocked(QStringLiteral("Nome_Completo")), nameEditable);
    QCOMPARE(control<QCheckBox>(*w, "chkExterno")->isEnabled(), externalBox);
    QCOMPARE(control<QLabel>(*w, "lblExterno")->isEnabled(), externalBox);

    // A read-only panel ignores typing and the window stays browsing.
    auto *edit = qobject_cast<QLineEdit *>(patient->editor(QStringLiteral("Cidade")));
    // The panel's read-only state reaches the editor itself, so Cidade is read-only exactly when
    // adding is not allowed.
    QCOMPARE(edit->isReadOnly(), !canAdd);
    if (!canAdd) {
        typeInto(patient, QStringLiteral("Cidade"), QStringLiteral("Santos"));
        QCOMPARE(w->state(), frmPaciente::Browsing);
    } else if (!nameEditable) {
        // Adding still takes a name.
        click(control<QPushButton>(*w, "cmdAdicionar"));
        // In the name-locked row, entering Adding unlocks the name field that browsing kept
        // locked.
        QVERIFY(patient->isFieldUnlocked(QStringLiteral("Nome_Completo")));
    }
    QVERIFY(messages.shown().isEmpty());
}

// The first window creates a new exam: OK needs a chosen patient, then returns its id with neither
// an attendance nor a worklist step. The second window updates an exam that came from an
// integration: searching is refused, and the window's cancel returns no patient.
void tst_frmPaciente::chooseAndCancel()
{
    VL_WINDOW_FIXTURE(fx, QStringLiteral("sqlite"));
    ScriptedMessageService messages;
    const int id = fx.addPatient(QStringLiteral("Ana"), QString(), QStringLiteral("Lima"));
    {
        auto w = openWindow();
        QCOMPARE(control<QPushButton>(*w, "cmdOK")->text(), QStringLiteral("Criar novo exa&me"));
        // With the list empty, OK only warns and the window stays open.
        click(control<QPushButton>(*w, "cmdOK"));
        QCOMPARE(messages.lastText(), QStringLiteral("Selecione um paciente ou clique em 'Cancelar'."));
        QVERIFY(w->isVisible());
        // Listing all patients makes the single patient current, and OK then returns it.
        w->Paciente_Lista_Atualizar(QStringLiteral("SELECT ID_Paciente, Nome_Completo FROM Paciente"));
        click(control<QPushButton>(*w, "cmdOK"));
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(w->Form_ID_Paciente(), id);
        QVERIFY(!w->cmdatendimento());
        QVERIFY(!w->cmdDICOMAtendimentoPaciente());
    }
    {
        auto w = openWindow();
        // With both flags set, OK reads Atualizar Exame and searching is refused.
        w->setEAlteracao(true);
        w->setExameTemAtendimento(true);
        QCOMPARE(control<QPushButton>(*w, "cmdOK")->text(), QStringLiteral("Atualizar Exa&me"));
        typeInto(panel(*w, "pnlConsulta"), QStringLiteral("Nome"), QStringLiteral("Ana"));
        click(control<QToolButton>(*w, "cmdBuscar"));
        QCOMPARE(messages.lastText(), QStringLiteral("Como o exame foi criado a partir de uma integração com outro programa não é "
                                                     "possível alterar o paciente do exame."));
        QVERIFY(listed(*w).isEmpty());
        w->Paciente_Lista_Atualizar(QStringLiteral("SELECT ID_Paciente, Nome_Completo FROM Paciente"));
        // The window's cancel rejects and leaves the id at 0, even though a patient is listed and
        // current.
        click(control<QPushButton>(*w, "cmdCancelarJanela"));
        QCOMPARE(w->result(), int(QDialog::Rejected));
        QCOMPARE(w->Form_ID_Paciente(), 0);
    }
}

// Checks two field buttons of the patient panel. The plan button depends on a static registry
// opener, and the password button fills in a generated password.
void tst_frmPaciente::fieldButtons()
{
    VL_WINDOW_FIXTURE(fx, QStringLiteral("sqlite"));
    ScriptedMessageService messages;
    const int other = fx.addPatient(QStringLiteral("Maria"), QString(), QStringLiteral("Souza"));
    // Another patient already holds a password of the generated shape.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Paciente SET Senha_Internet = 'K4K4K4K4' WHERE ID_Paciente = ?"), {other}));
    const int id = fx.addPatient(QStringLiteral("Ana"), QString(), QStringLiteral("Lima"));
    auto w = openWindow();
    FieldPanel *patient = panel(*w, "pnlPaciente");

    // Without the registry window the plan button stays disabled, with its tip.
    QAbstractButton *plan = patient->fieldButton(QStringLiteral("Convênio"));
    QVERIFY(plan);
    QVERIFY(!plan->isEnabled());
    QCOMPARE(plan->toolTip(), QStringLiteral("Cadastrar convênios"));

    w->Paciente_Lista_Atualizar(QStringLiteral("SELECT ID_Paciente, Nome_Completo FROM Paciente WHERE ID_Paciente = ?"), {id});
    QAbstractButton *password = patient->fieldButton(QStringLiteral("Senha_Internet"));
    QVERIFY(password);
    // The generated password is eight characters, four pairs of an uppercase letter and a digit.
    // Filling it in switches the window to Editing, just as typing does.
    click(password);
    const QString generated = patient->value(QStringLiteral("Senha_Internet")).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^([A-Z][0-9]){4}$")).match(generated).hasMatch(), qPrintable(generated));
    QCOMPARE(w->state(), frmPaciente::Editing);
    // Saving stores exactly the generated value.
    click(control<QPushButton>(*w, "cmdAdicionar"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Senha_Internet FROM Paciente WHERE ID_Paciente = ?"), {id}).toString(), generated);
    QVERIFY(messages.shown().isEmpty());

    // Once a registry window is there, the button opens it on Convênio and
    // the list is read again afterwards.
    QStringList opened;
    // The opener is static and is set before the second window opens, since the first window's
    // button was disabled without it. It records its arguments and inserts a plan, capturing this
    // test's locals by reference.
    frmPaciente::setRegistryOpener([&](QWidget *, const QString &table, const QString &statement, const QString &layout, int permission) {
        opened << table << statement << layout << QString::number(permission);
        fx.exec(QStringLiteral("INSERT INTO Convênio (Convênio) VALUES ('Novo Plano')"));
    });
    auto second = openWindow();
    FieldPanel *p2 = panel(*second, "pnlPaciente");
    QVERIFY(p2->fieldButton(QStringLiteral("Convênio"))->isEnabled());
    click(p2->fieldButton(QStringLiteral("Convênio")));
    // Reset right after the click, so no later window calls a lambda holding references to this
    // test's locals.
    frmPaciente::setRegistryOpener({});
    QCOMPARE(opened, (QStringList{QStringLiteral("Convênio"), QStringLiteral("Select Convênio.* FROM Convênio ORDER BY Convênio.Convênio;"),
                                  QStringLiteral("Geral/Convenio.pre"), QStringLiteral("2")}));
    auto *combo = qobject_cast<QComboBox *>(p2->editor(QStringLiteral("Convênio")));
    // The plan combo was reloaded after the opener returned, so the inserted plan is offered.
    QVERIFY(combo->findText(QStringLiteral("Novo Plano")) >= 0);
}

// Type 1: the record number brings the patient from the external database;
// a CIC another patient holds is dropped and logged, the copy is listed.
void tst_frmPaciente::externalDatabase()
{
    QFETCH(QString, engine);
    VL_WINDOW_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    // AlterarPaciente at 1 is what enables the external box, as the permission rows show.
    QVERIFY(fx.setPermission(QStringLiteral("AlterarPaciente"), 1));
    QVERIFY(fx.setExternalSource(IntegrationConfig::ExternalDatabase));
    const int holder = fx.addPatient(QStringLiteral("Maria"), QString(), QStringLiteral("Souza"), QString(),
                                     QStringLiteral("111.111.111-11"));
    QVERIFY(fx.addExternalPatient(QStringLiteral("E-50"), QStringLiteral("PR-50"), QStringLiteral("Joana"), QStringLiteral("D'Arc"),
                                  QStringLiteral("50.505"), QStringLiteral("111.111.111-11")));
    auto w = openWindow();
    auto *external = control<QCheckBox>(*w, "chkExterno");
    QVERIFY(external->isEnabled());
    // Checking the box swaps the criteria panel for the external one, hides the match mode and
    // disables adding.
    external->setChecked(true);
    QVERIFY(!panel(*w, "pnlConsulta")->isVisible());
    QVERIFY(panel(*w, "pnlExterno")->isVisible());
    QVERIFY(!control<QRadioButton>(*w, "optIdentico")->isVisible());
    QVERIFY(!control<QPushButton>(*w, "cmdAdicionar")->isEnabled());

    click(control<QToolButton>(*w, "cmdBuscar"));
    QCOMPARE(messages.lastText(), QStringLiteral("Para realizar a busca preencha o campo."));

    typeInto(panel(*w, "pnlExterno"), QStringLiteral("Prontuário"), QStringLiteral("PR-50"));
    click(control<QToolButton>(*w, "cmdBuscar"));
    // No new message: the list still holds only the empty-field warning.
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Para realizar a busca preencha o campo.")});
    QCOMPARE(listed(*w), QStringList{QStringLiteral("Joana D'Arc")});
    const int id = w->shownPatientId();
    // The listed patient is a new local copy, not the holder of the same CIC.
    QVERIFY(id != holder);
    // Only one patient has a CIC, so the copy was saved without one, and the conflict table links
    // the copy to the holder.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Paciente WHERE CIC IS NOT NULL")).toInt(), 1);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Paciente_CIC FROM Paciente_Documento_Conflito WHERE ID_Paciente = ?"), {id}).toInt(),
             holder);
    // The plan comes from the external row's fixed Convênio value.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Convênio FROM Paciente WHERE ID_Paciente = ?"), {id}).toString(),
             QStringLiteral("Sant'Ana Saúde"));

    // Unknown record number: an empty list.
    typeInto(panel(*w, "pnlExterno"), QStringLiteral("Prontuário"), QStringLiteral("PR-0"));
    click(control<QToolButton>(*w, "cmdBuscar"));
    QVERIFY(listed(*w).isEmpty());

    // Type 1 hands back the patient alone.
    typeInto(panel(*w, "pnlExterno"), QStringLiteral("Prontuário"), QStringLiteral("PR-50"));
    click(control<QToolButton>(*w, "cmdBuscar"));
    click(control<QPushButton>(*w, "cmdOK"));
    QCOMPARE(w->Form_ID_Paciente(), id);
    QVERIFY(!w->cmdatendimento());
    // Searching PR-50 a second time reused the copy, so there are two patients in all: the holder
    // and Joana.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Paciente")).toInt(), 2);
}

// Type 2: the attendance number gives the record number, the patient comes
// from the external database, and OK accepts the attendance for a new exam.
void tst_frmPaciente::attendanceByCode()
{
    VL_WINDOW_FIXTURE(fx, QStringLiteral("sqlite"));
    ScriptedMessageService messages;
    QVERIFY(fx.setPermission(QStringLiteral("AlterarPaciente"), 1));
    QVERIFY(fx.setExternalSource(IntegrationConfig::AttendanceByCode));
    // A Padrão_Paciente row with Consultar_BD_Externo set to 1 makes the window open with the
    // external box already checked.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Padrão_Paciente (Consultar_BD_Externo) VALUES (1)")));
    // Exam type 10 carries origin code END, which the attendance rows refer to.
    fx.addExamType(10, QStringLiteral("Endoscopia"), fx.clinicId, QStringLiteral("END"));
    const QString insert = QStringLiteral("INSERT INTO IntegracaoAtendimento (Código_Atendimento, Código_Tipo_Exame_Origem, Prontuário, "
                                          "Requisitante, Requisitante_CRM) VALUES (?, ?, ?, ?, ?)");
    QVERIFY(fx.exec(insert, {QStringLiteral("AT-1"), QStringLiteral("END"), QStringLiteral("PR-60"), QStringLiteral("Dr. Sant'Ana"),
                             QStringLiteral("CRM-9")}));
    // AT-1 carries a record number and a requester; AT-2 has neither, which leads to the no-record
    // message.
    QVERIFY(fx.exec(insert, {QStringLiteral("AT-2"), QStringLiteral("END"), QString(), QString(), QString()}));
    QVERIFY(fx.addExternalPatient(QStringLiteral("E-60"), QStringLiteral("PR-60"), QStringLiteral("Caio"), QStringLiteral("Prado"),
                                  QString(), QString()));
    auto w = openWindow();
    QVERIFY(control<QCheckBox>(*w, "chkExterno")->isChecked());  // Consultar_BD_Externo
    FieldPanel *external = panel(*w, "pnlExterno");
    QVERIFY(external->fieldIndex(QStringLiteral("Código_Atendimento")) >= 0);

    typeInto(external, QStringLiteral("Código_Atendimento"), QStringLiteral("AT-9"));
    click(control<QToolButton>(*w, "cmdBuscar"));
    // An unknown attendance code.
    QCOMPARE(messages.lastText(), QStringLiteral("Número de atendimento não localizado."));
    typeInto(external, QStringLiteral("Código_Atendimento"), QStringLiteral("AT-2"));
    click(control<QToolButton>(*w, "cmdBuscar"));
    QCOMPARE(messages.lastText(), QStringLiteral("Sistema de integração não retornou o código do prontuário."));
    QVERIFY(listed(*w).isEmpty());

    typeInto(external, QStringLiteral("Código_Atendimento"), QStringLiteral("AT-1"));
    click(control<QToolButton>(*w, "cmdBuscar"));
    QCOMPARE(listed(*w), QStringList{QStringLiteral("Caio Prado")});
    click(control<QPushButton>(*w, "cmdOK"));
    // OK adds no message; the two shown are the search warnings.
    QCOMPARE(messages.shown().size(), 2);
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QVERIFY(w->Form_ID_Paciente() > 0);
    QVERIFY(w->cmdatendimento());
    QCOMPARE(w->cmdatendimento()->code, QStringLiteral("AT-1"));
    // The exam type comes from the attendance's origin code END, which maps to type 10.
    QCOMPARE(w->VL_ID_Tipo_Exame(), 10);
    // The requester of AT-1 was stored as a doctor, with the CRM from the attendance row.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Paciente_Médico_CRM FROM Paciente_Médico WHERE Paciente_Médico = ?"),
                       {QStringLiteral("Dr. Sant'Ana")}).toString(),
             QStringLiteral("CRM-9"));
}

// Type 3: the attendances of the record number are offered by the attendance
// window, and only the one chosen there goes to the new exam.
void tst_frmPaciente::attendanceByRecord()
{
    VL_WINDOW_FIXTURE(fx, QStringLiteral("sqlite"));
    ScriptedMessageService messages;
    QVERIFY(fx.setPermission(QStringLiteral("AlterarPaciente"), 1));
    QVERIFY(fx.setExternalSource(IntegrationConfig::AttendanceByRecord));
    fx.addExamType(10, QStringLiteral("Endoscopia"), fx.clinicId, QStringLiteral("END"));
    fx.addExamType(11, QStringLiteral("Ultrassom"), fx.clinicId, QStringLiteral("USG"));
    // The profile shows type 10 and hides type 11.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Perfil_TipoExame (ID_Perfil, Id_Tipo_Exame, Exibir) VALUES (?, 10, 1), (?, 11, 0)"),
                    {fx.profileId, fx.profileId}));
    const QString insert = QStringLiteral("INSERT INTO IntegracaoAtendimento (Código_Atendimento, Código_Tipo_Exame_Origem, Prontuário, Data) "
                                          "VALUES (?, ?, 'PR-70', ?)");
    // Both attendances share record PR-70; AT-7 is an ultrasound and AT-8 an endoscopy.
    QVERIFY(fx.exec(insert, {QStringLiteral("AT-7"), QStringLiteral("USG"), QDateTime(QDate(2025, 1, 1), QTime(8, 0))}));
    QVERIFY(fx.exec(insert, {QStringLiteral("AT-8"), QStringLiteral("END"), QDateTime(QDate(2025, 1, 2), QTime(9, 30))}));
    QVERIFY(fx.addExternalPatient(QStringLiteral("E-70"), QStringLiteral("PR-70"), QStringLiteral("Lia"), QStringLiteral("Mota"),
                                  QString(), QString()));
    auto w = openWindow();
    control<QCheckBox>(*w, "chkExterno")->setChecked(true);
    typeInto(panel(*w, "pnlExterno"), QStringLiteral("Prontuário"), QStringLiteral("PR-70"));
    click(control<QToolButton>(*w, "cmdBuscar"));
    QCOMPARE(listed(*w), QStringList{QStringLiteral("Lia Mota")});

    QStringList shownRows;
    QString caption;
    // The timer fires once the modal chooser opened by OK runs its own event loop. The lambda
    // reads the caption and rows, presses OK with nothing chosen, which only warns, then picks the
    // first row and presses OK again.
    QTimer::singleShot(0, this, [&] {
        auto *chooser = qobject_cast<frmAtendimento *>(QApplication::activeModalWidget());
        QVERIFY(chooser);
        caption = chooser->findChild<QLabel *>(QStringLiteral("lblMensagem"))->text();
        auto *list = chooser->findChild<QTreeWidget *>(QStringLiteral("lvwAtendimentos"));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            shownRows << list->topLevelItem(i)->text(0) + QStringLiteral(" / ") + list->topLevelItem(i)->text(1);
        list->clearSelection();
        list->setCurrentItem(nullptr);
        QTest::mouseClick(chooser->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);  // nothing chosen
        list->setCurrentItem(list->topLevelItem(0));
        QTest::mouseClick(chooser->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    // Returns only after the chooser closes; the timer lambda above drives it.
    click(control<QPushButton>(*w, "cmdOK"));
    QCOMPARE(caption, QStringLiteral("O paciente Lia Mota tem os seguintes atendimentos. Selecione um deles e clique em OK para que o "
                                     "exame seja criado."));
    // The ultrasound is of a type the profile does not see.
    QCOMPARE(shownRows, QStringList{QStringLiteral("AT-8 - 02/01/2025 09:30 / Endoscopia")});
    // The one message comes from pressing OK with nothing chosen.
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Selecione um atendimento")});
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QVERIFY(w->cmdatendimento());
    QCOMPARE(w->cmdatendimento()->code, QStringLiteral("AT-8"));
    QCOMPARE(w->VL_ID_Tipo_Exame(), 10);
}

// Type 5 against DCMTK's worklist provider: only steps of the clinic's
// modalities are listed; the chosen step's patient is copied and the step
// goes to the new exam; a step mapped to another clinic's type is refused.
void tst_frmPaciente::worklist()
{
    if (!WorklistPeer::toolsAvailable())
        QSKIP("DCMTK's wlmscpfs and dump2dcm are not installed (package dcmtk)");
    VL_WINDOW_FIXTURE(fx, QStringLiteral("sqlite"));
    ScriptedMessageService messages;
    QVERIFY(fx.setPermission(QStringLiteral("AlterarPaciente"), 1));
    QVERIFY(fx.setExternalSource(IntegrationConfig::DicomWorklist));
    // Modality ES maps to type 10 in this clinic, and CT maps to type 21 in the other clinic.
    fx.addExamType(10, QStringLiteral("Endoscopia"), fx.clinicId, QStringLiteral("ES"));
    fx.addExamType(21, QStringLiteral("Tomografia"), fx.otherClinicId, QStringLiteral("CT"));

    WorklistPeer peer;
    const QDate today = QDate::currentDate();
    // The ES step uses the ISO_IR 100 character set with a single-byte name, and the CT step uses
    // ISO_IR 192 with UTF-8. Both names are in DICOM family^given order.
    QVERIFY2(peer.addStep(QStringLiteral("es"), {"ISO_IR 100", QByteArray("DA SILVA^JO\xC3O"), "P100", QDate(1980, 2, 29), "M", "ACC100",
                                                 "ES", today, "101500", "Colonoscopia"}),
             qPrintable(peer.error()));
    QVERIFY2(peer.addStep(QStringLiteral("ct"), {"ISO_IR 192", QStringLiteral("CONCEIÇÃO^MARIA").toUtf8(), "P192", QDate(1975, 12, 31),
                                                 "F", "ACC192", "CT", today.addDays(1), "0830", "Tomografia"}),
             qPrintable(peer.error()));
    // The worklist provider has to be running before the window queries it, and its station
    // settings are handed to the session.
    QVERIFY2(peer.start(), qPrintable(peer.error()));
    Session::current().dicomStationSettings = peer.stationSettings();

    auto w = openWindow();
    control<QCheckBox>(*w, "chkExterno")->setChecked(true);
    auto *steps = control<QTreeWidget>(*w, "lvwWorklist");
    QVERIFY(steps->isVisible());
    QVERIFY(!control<QListWidget>(*w, "lstPacientes")->isVisible());
    click(control<QToolButton>(*w, "cmdBuscar"));
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(steps->topLevelItemCount(), 1);
    // The step's 101500 scheduled time shows as 10:15. The name below is decoded by its character
    // set and shown given name first.
    QCOMPARE(steps->topLevelItem(0)->text(0), today.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 10:15"));
    QCOMPARE(steps->topLevelItem(0)->text(1), QStringLiteral("JOÃO DA SILVA"));
    QCOMPARE(steps->topLevelItem(0)->text(2), QStringLiteral("ES"));

    // The first step's patient is copied into the register and shown.
    QCOMPARE(listed(*w), QStringList{QStringLiteral("JOÃO DA SILVA")});
    PatientRecord copied;
    // The copy is found by its external id P100, the worklist patient id, which is also stored as
    // its record number.
    QVERIFY(copied.loadByExternalId(QStringLiteral("P100")));
    QCOMPARE(copied.value(QStringLiteral("Data_Nascimento")).toDate(), QDate(1980, 2, 29));
    QCOMPARE(copied.value(QStringLiteral("Prontuário")).toString(), QStringLiteral("P100"));

    click(control<QPushButton>(*w, "cmdOK"));
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QCOMPARE(w->Form_ID_Paciente(), copied.id());
    QVERIFY(w->cmdDICOMAtendimentoPaciente());
    // OK hands over the step, identified by its accession number, together with the exam type its
    // modality maps to.
    QCOMPARE(w->cmdDICOMAtendimentoPaciente()->accessionNumber, QStringLiteral("ACC100"));
    QCOMPARE(w->VL_ID_Tipo_Exame(), 10);

    // The step left out of the list could not start an exam here anyway.
    DicomBridge bridge;
    QList<WorklistItem> all;
    // An empty WorklistQuery returns both steps straight from the provider, without the window's
    // clinic filter.
    QVERIFY(bridge.queryWorklist(peer.settings(), WorklistQuery(), &all));
    QCOMPARE(all.size(), 2);
    const auto ct = std::find_if(all.cbegin(), all.cend(), [](const WorklistItem &i) { return i.modality == QLatin1String("CT"); });
    QVERIFY(ct != all.cend());
    int type = 0;
    QVERIFY(!PatientIntegration::DICOM_CriarExameValidar(*ct, &type));
    QCOMPARE(messages.lastText(), QStringLiteral("Modalidade 'CT' obtida através do worklist está associado com um tipo de exame que não "
                                                 "pertence a está clínica."));
}

void tst_frmPaciente::preferences()
{
    VL_WINDOW_FIXTURE(fx, QStringLiteral("sqlite"));
    ScriptedMessageService messages;
    // Stores the identical mode (0) before the window opens.
    SettingsStore().setText(SettingKeys::PatientSearchMode, QStringLiteral("0"));
    {
        auto w = openWindow();
        QVERIFY(control<QRadioButton>(*w, "optIdentico")->isChecked());
        QTest::mouseClick(control<QRadioButton>(*w, "optSemelhante"), Qt::LeftButton);
        QCOMPARE(SettingsStore().text(SettingKeys::PatientSearchMode), QStringLiteral("1"));  // saved at once
        click(control<QPushButton>(*w, "cmdCancelarJanela"));
    }
    // Once the window is gone, the layout names it used are stored, here the defaults.
    QCOMPARE(SettingsStore().text(SettingKeys::PatientPreferredLayout), QStringLiteral("paciente"));
    QCOMPARE(SettingsStore().text(SettingKeys::PatientPreferredSearchLayout), QStringLiteral("paciente_consulta"));

    // A stored name never reaches outside the layouts folder.
    SettingsStore().setText(SettingKeys::PatientPreferredLayout, QStringLiteral("../../Geral/exame"));
    auto w = openWindow();
    // A stored name that climbs out of the layouts folder is not used, and the default layout
    // loads instead.
    QCOMPARE(panel(*w, "pnlPaciente")->layoutName(), QStringLiteral("paciente"));
    // The similar mode saved by the first window is still in effect.
    QVERIFY(control<QRadioButton>(*w, "optSemelhante")->isChecked());
}

// Creates the QApplication the widgets need and runs each test slot of the class.
QTEST_MAIN(tst_frmPaciente)
#include "tst_frmpaciente.moc"
