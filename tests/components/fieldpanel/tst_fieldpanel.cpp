/*
 * Checks FieldPanel, a widget built from a .pre layout file that shows one editor per field and
 * binds the editors to the current row of a Recordset. Each engine test starts with VL_PANEL: a
 * fresh database gets the Exame, Convênio and Convenio_Plano tables with two exams, TestLayout is
 * written to a temporary file, and Fixture opens the recordset on ExamQuery and starts the panel
 * on it. The tests drive the editors with QTest key and mouse events and check three places a
 * value can be: the editor's text, the recordset's pending value, and the database row after
 * update. Further tests cover layout loading and its error texts, lists filled by SQL with
 * filters, and the rule that list SQL is one SELECT run read-only.
 */
#include "components/datalibrary/Recordset.h"
#include "components/datalibrary/TransactionScope.h"
#include "components/fieldpanel/FieldFormat.h"
#include "components/fieldpanel/FieldPanel.h"
#include "SchemaDatabase.h"
#include "TestDatabases.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace {

// Expected text of the refusal of a list SQL that is not a single SELECT; two tests build whole
// expected error strings around it.
const char RefusedListSql[] = "o SQL da lista tem de ser um único SELECT, sem ';'.";

// A function that writes from inside a SELECT, as an extension or a stored
// function of the server could: vl_grava() adds a health plan and gives 1.
void sqliteWritingFunction(sqlite3_context *context, int, sqlite3_value **)
{
    // The function takes its connection from the call context, so the INSERT runs on the very
    // connection whose SELECT called it.
    sqlite3 *db = sqlite3_context_db_handle(context);
    if (sqlite3_exec(db, "INSERT INTO Convênio (ID_Convênio, Convênio) VALUES (9, 'Gravado')", nullptr, nullptr, nullptr)
        != SQLITE_OK) {
        // If the insert is refused, for example on a read-only connection, the function raises an
        // SQL error with the engine's message and the calling SELECT fails.
        sqlite3_result_error(context, sqlite3_errmsg(db), -1);
        return;
    }
    // After a successful write the function returns 1 as the column value.
    sqlite3_result_int(context, 1);
}

// Installs vl_grava on the given connection: as a stored SQL function on PostgreSQL, otherwise as
// a function on the SQLite handle; returns false when neither can be done.
bool addWritingFunction(const QString &engine, QSqlDatabase db)
{
    if (engine == QLatin1String("postgresql")) {
        // DDL runs unprepared: the server cannot prepare it.
        QSqlQuery q(db);
        return q.exec(QStringLiteral("CREATE FUNCTION vl_grava() RETURNS integer LANGUAGE sql AS "
                                     "'INSERT INTO Convênio (ID_Convênio, Convênio) VALUES (9, ''Gravado''); SELECT 1'"));
    }
    // driver()->handle() wraps the native handle in a QVariant whose type name is "sqlite3*" for
    // the SQLite driver; any other type means there is no SQLite pointer to use.
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    // The QVariant holds the sqlite3 pointer itself, so its data is read as a pointer to that
    // pointer.
    sqlite3 *raw = *static_cast<sqlite3 *const *>(handle.data());
    // Zero arguments, UTF-8 text and no user data; an SQLite function is registered on this one
    // connection only.
    return raw && sqlite3_create_function(raw, "vl_grava", 0, SQLITE_UTF8, nullptr, sqliteWritingFunction, nullptr, nullptr)
                      == SQLITE_OK;
}

// Lists every health plan name, sorted, so a test can show that a list statement neither added nor
// removed rows.
QStringList healthPlans(QSqlDatabase db)
{
    return TestDatabases::column(db, QStringLiteral("SELECT Convênio FROM Convênio ORDER BY Convênio"));
}

// The shared schema and nothing else, for the shipped layouts.
class EmptyClinic : public SchemaDatabase
{
public:
    // The connection name is "test_" plus the engine, and the fixture is marked ready only when
    // the schema was built.
    explicit EmptyClinic(const QString &engine)
        : SchemaDatabase(engine, QStringLiteral("test_") + engine)
    {
        if (schemaReady())
            setReady();
    }
};

// The panel of the tests: every kind, a field button, a required mark, a
// locked field, two lists (plans filtered by health plan) and one field the
// recordset does not have.
const char TestLayout[] =
    "# painel dos testes\n"
    "@name=teste\n"
    "@labelwidth=114\n"
    "Exame;Número:|Number:;1;Número_Exame;1;TEXT;;;;0;;12;;;1;\n"
    "Exame;Paciente:|Patient:;1;Paciente;0;TEXT;;;;1;Paciente;100;;;1;\n"
    "Exame;Data do exame:|Exam date:;0;Data_Exame;0;DATE\n"
    "Exame;Valor:;0;Valor_Exame;0;NUMBER;;;;0;;2\n"
    "Exame;Qtd. exames:;0;qtd_exames;0;INTEGER\n"
    "Exame;Sexo:;0;Sexo;0;TEXT;;;;0;;1\n"
    "Exame;Atlas:;0;Atlas;0;CHECK\n"
    "Exame;Convênio:;0;Convênio;0;COMBO;;SELECT Convênio FROM Convênio ORDER BY Convênio;;1;Convenio\n"
    "Exame;Plano:;0;ID_Convenio_Plano;0;COMBO;;SELECT ID_Convenio_Plano, Plano FROM Convenio_Plano ORDER BY Plano;"
    "ID_Convenio_Plano|Plano;0;;0;;INTEGER\n"
    "Exame;Observação:;0;Observação;0;MEMO\n"
    "Exame;Oculto:;0;Oculto;0;TEXT;;;;0;;0;;;0;\n"
    "Tela;Lembrete:;0;Lembrete;0;TEXT\n";

// The columns follow the order of the layout's Exame fields, without Lembrete, so one layout field
// has no recordset column; sorting by number makes 26000001AP the current row after open.
const char ExamQuery[] = "SELECT Número_Exame, Paciente, Data_Exame, Valor_Exame, qtd_exames, Sexo, Atlas, Convênio, "
                         "ID_Convenio_Plano, Observação, Oculto FROM Exame ORDER BY Número_Exame";

// Runs one statement, preparing and binding only when values are given, and on failure puts the
// statement and the driver message into the error text.
bool exec(QSqlDatabase db, const QString &sql, const QVariantList &values = {}, QString *error = nullptr)
{
    QSqlQuery q(db);
    // The server cannot prepare DDL: statements without values run as they are.
    if (!values.isEmpty() && !q.prepare(sql)) {
        *error = sql + QStringLiteral(": ") + q.lastError().text();
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!(values.isEmpty() ? q.exec(sql) : q.exec())) {
        *error = sql + QStringLiteral(": ") + q.lastError().text();
        return false;
    }
    return true;
}

// Reads one column of one exam straight from the database, outside the recordset, so a test sees
// what update() actually wrote; a missing row gives the text "<no row>" instead of null, so it can
// never pass a null check.
QVariant stored(QSqlDatabase db, const QString &column, const QString &number)
{
    QSqlQuery q(db);
    // The column name goes into the SQL text, and only the exam number is bound.
    q.prepare(QStringLiteral("SELECT %1 FROM Exame WHERE Número_Exame = ?").arg(column));
    q.addBindValue(number);
    if (!q.exec() || !q.next())
        return QStringLiteral("<no row>");
    return q.value(0);
}

// Holds what one panel test needs: dir keeps the layout file, rs the exam recordset, panel the
// widget bound to it, and error the first setup failure. Members are destroyed in reverse order,
// so the panel goes before the recordset it points to.
struct Fixture
{
    QTemporaryDir dir;
    Recordset rs;
    FieldPanel panel;
    QString error;

    QString layoutPath() const { return dir.filePath(QStringLiteral("teste.pre")); }
    // Each accessor returns null when the field has no editor or its editor is of another class.
    QLineEdit *line(const QString &name) const { return qobject_cast<QLineEdit *>(panel.editor(name)); }
    QComboBox *combo(const QString &name) const { return qobject_cast<QComboBox *>(panel.editor(name)); }
    QCheckBox *check(const QString &name) const { return qobject_cast<QCheckBox *>(panel.editor(name)); }
    // Every entry of a list field, the empty first item included, in display order.
    QStringList items(const QString &name) const
    {
        QStringList out;
        for (int i = 0; i < combo(name)->count(); ++i)
            out << combo(name)->itemText(i);
        return out;
    }

    // Builds the tables and rows, writes the layout, opens the recordset and starts the panel,
    // stopping at the first failure with its reason in error.
    bool setUp(QSqlDatabase db, const QString &connection)
    {
        // The column types cover each layout kind: DATE for dates, NUMERIC(19,4) for money,
        // INTEGER, SMALLINT for the check box and TEXT for the memo.
        const QStringList ddl = {
            QStringLiteral("CREATE TABLE Exame (Número_Exame VARCHAR(20) PRIMARY KEY, Paciente VARCHAR(100), "
                           "Data_Exame DATE, Valor_Exame NUMERIC(19,4), qtd_exames INTEGER, Sexo VARCHAR(1), "
                           "Atlas SMALLINT, Convênio VARCHAR(50), ID_Convenio_Plano INTEGER, Observação TEXT, "
                           "Oculto VARCHAR(10))"),
            QStringLiteral("CREATE TABLE Convênio (ID_Convênio INTEGER PRIMARY KEY, Convênio VARCHAR(50))"),
            QStringLiteral("CREATE TABLE Convenio_Plano (ID_Convenio_Plano INTEGER PRIMARY KEY, ID_Convenio INTEGER, "
                           "Plano VARCHAR(50))"),
        };
        for (const QString &sql : ddl) {
            if (!exec(db, sql, {}, &error))
                return false;
        }
        const QString insertExam = QStringLiteral(
            "INSERT INTO Exame (Número_Exame, Paciente, Data_Exame, Valor_Exame, qtd_exames, Sexo, Atlas, Convênio, "
            "ID_Convenio_Plano, Observação, Oculto) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // The first exam fills every column; the second has the value 80, to show padding to
        // "80,00", and a null memo typed as text, to show as empty.
        if (!exec(db, insertExam, {QStringLiteral("26000001AP"), QStringLiteral("Maria da Silva"), QDate(2024, 3, 5),
                                   QStringLiteral("1234.56"), 2, QStringLiteral("F"), 1, QStringLiteral("Unimed"), 11,
                                   QStringLiteral("Peça única"), QStringLiteral("x")}, &error)
            || !exec(db, insertExam, {QStringLiteral("26000002AP"), QStringLiteral("José Souza"), QDate(2024, 4, 10),
                                      80, 1, QStringLiteral("M"), 0, QStringLiteral("Bradesco"), 21,
                                      QVariant(QMetaType::fromType<QString>()), QStringLiteral("y")}, &error))
            return false;
        const QString insertPlan = QStringLiteral("INSERT INTO Convenio_Plano (ID_Convenio_Plano, ID_Convenio, Plano) VALUES (?, ?, ?)");
        // Health plans 1 and 2, with plans 11 and 12 under the first and 21 under the second, so a
        // filter on ID_Convenio = 1 leaves two plans.
        if (!exec(db, QStringLiteral("INSERT INTO Convênio (ID_Convênio, Convênio) VALUES (1, 'Unimed')"), {}, &error)
            || !exec(db, QStringLiteral("INSERT INTO Convênio (ID_Convênio, Convênio) VALUES (2, 'Bradesco')"), {}, &error)
            || !exec(db, insertPlan, {11, 1, QStringLiteral("Unimed Básico")}, &error)
            || !exec(db, insertPlan, {12, 1, QStringLiteral("Unimed Master")}, &error)
            || !exec(db, insertPlan, {21, 2, QStringLiteral("Bradesco Saúde")}, &error))
            return false;

        // The layout file is written before the panel is pointed at it, since init reads it from
        // that path.
        QFile file(layoutPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(TestLayout) < 0) {
            error = file.errorString();
            return false;
        }
        file.close();

        if (!rs.open(QString::fromUtf8(ExamQuery), connection)) {
            error = rs.lastErrorText();
            return false;
        }
        // Número_Exame is the key the recordset uses to write the Exame row back.
        rs.setUpdateTable(QStringLiteral("Exame"), {QStringLiteral("Número_Exame")});
        panel.setPreferencesPath(layoutPath());
        // The data source is set before init, so the panel shows the current row as soon as it
        // starts.
        panel.setDataSource(&rs, QStringLiteral("Exame"), QStringLiteral("Número_Exame"));
        if (!panel.init()) {
            error = panel.errorText();
            return false;
        }
        panel.resize(520, 900);
        return true;
    }

    // Typing and focus moves need a shown, active window; returns false when the window never
    // becomes active.
    bool showActive()
    {
        panel.show();
        panel.activateWindow();
        return QTest::qWaitForWindowActive(&panel);
    }
};

} // namespace

// Opens a fresh database of the row's engine and a panel bound to its exams.
#define VL_PANEL(fx)                                                         \
    QFETCH(QString, engine);                                                 \
    VL_FRESH_DB(fresh, engine);                                              \
    Fixture fx;                                                              \
    QVERIFY2(fx.setUp(fresh.db(), QStringLiteral("test_") + engine), qPrintable(fx.error))

// Most slots run once per engine through an _data function that adds the engine column and one row
// per engine.
class TestFieldPanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsTheCurrentRow_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void showsTheCurrentRow()
    {
        VL_PANEL(fx);
        QSignalSpy changed(&fx.panel, &FieldPanel::fieldValueChanged);
        QSignalSpy updated(&fx.panel, &FieldPanel::fieldUpdated);

        // Twelve layout lines: eleven bound to ExamQuery's columns, plus Lembrete, which the query
        // lacks.
        QCOMPARE(fx.panel.fieldCount(), 12);
        QCOMPARE(fx.panel.fieldName(3), QStringLiteral("Valor_Exame"));
        QCOMPARE(fx.panel.layoutName(), QStringLiteral("teste"));
        QCOMPARE(fx.panel.labelWidth(), 114);
        QCOMPARE(fx.line(QStringLiteral("Número_Exame"))->text(), QStringLiteral("26000001AP"));
        QCOMPARE(fx.line(QStringLiteral("Paciente"))->text(), QStringLiteral("Maria da Silva"));
        // Shown forms: the stored date day first, and the money value grouped with two decimals.
        QCOMPARE(fx.line(QStringLiteral("Data_Exame"))->text(), QStringLiteral("05/03/2024"));
        QCOMPARE(fx.line(QStringLiteral("Valor_Exame"))->text(), QStringLiteral("1.234,56"));
        QCOMPARE(fx.line(QStringLiteral("qtd_exames"))->text(), QStringLiteral("2"));
        QVERIFY(fx.check(QStringLiteral("Atlas"))->isChecked());
        // A list shows the text for the stored value, so the plan list shows the name of stored
        // key 11.
        QCOMPARE(fx.combo(QStringLiteral("Convênio"))->currentText(), QStringLiteral("Unimed"));
        QCOMPARE(fx.combo(QStringLiteral("ID_Convenio_Plano"))->currentText(), QStringLiteral("Unimed Básico"));
        QCOMPARE(qobject_cast<QPlainTextEdit *>(fx.panel.editor(QStringLiteral("Observação")))->toPlainText(),
                 QStringLiteral("Peça única"));
        // value matches the field name without regard to case and also takes the field's index.
        QCOMPARE(fx.panel.value(QStringLiteral("PACIENTE")).toString(), QStringLiteral("Maria da Silva"));
        QCOMPARE(fx.panel.value(7).toString(), QStringLiteral("Unimed"));

        // Moving the recordset refreshes every editor with no call on the panel.
        QVERIFY(fx.rs.moveNext());
        QCOMPARE(fx.line(QStringLiteral("Paciente"))->text(), QStringLiteral("José Souza"));
        QCOMPARE(fx.line(QStringLiteral("Data_Exame"))->text(), QStringLiteral("10/04/2024"));
        // The integer 80 in a two-decimal field shows padded.
        QCOMPARE(fx.line(QStringLiteral("Valor_Exame"))->text(), QStringLiteral("80,00"));
        QVERIFY(!fx.check(QStringLiteral("Atlas"))->isChecked());
        QCOMPARE(fx.combo(QStringLiteral("ID_Convenio_Plano"))->currentText(), QStringLiteral("Bradesco Saúde"));
        // A null memo shows as empty text.
        QCOMPARE(qobject_cast<QPlainTextEdit *>(fx.panel.editor(QStringLiteral("Observação")))->toPlainText(), QString());

        // Language 1 switches dates to month first and captions to the part after "|" in the
        // layout; a caption with no "|" stays as it is.
        fx.panel.setLanguageIndex(1);
        QCOMPARE(fx.line(QStringLiteral("Data_Exame"))->text(), QStringLiteral("04/10/2024"));
        QVERIFY(fx.panel.labelWidget(QStringLiteral("Paciente"))->text().startsWith(QStringLiteral("Patient:")));
        QCOMPARE(fx.panel.fieldCaption(1), QStringLiteral("Patient:"));
        QCOMPARE(fx.panel.fieldCaption(3), QStringLiteral("Valor:"));

        // Nothing so far came from the user, so no signal fired and the panel reports no user
        // change.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(updated.count(), 0);
        QVERIFY(!fx.panel.changedByUser());
        QVERIFY(!fx.panel.isFieldVisible(QStringLiteral("Oculto")));
        // The hidden field still has an editor; it is only not visible.
        QVERIFY(!fx.panel.editor(QStringLiteral("Oculto"))->isVisibleTo(&fx.panel));
    }

    void userTypingIsAPendingValue_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void userTypingIsAPendingValue()
    {
        VL_PANEL(fx);
        QVERIFY(fx.showActive());
        QSignalSpy changed(&fx.panel, &FieldPanel::fieldValueChanged);
        QSignalSpy updated(&fx.panel, &FieldPanel::fieldUpdated);

        QVERIFY(fx.panel.focusField(QStringLiteral("Paciente")));
        QLineEdit *patient = fx.line(QStringLiteral("Paciente"));
        // Focus may arrive only after events are processed, so QTRY_VERIFY waits for it.
        QTRY_VERIFY(patient->hasFocus());
        QTest::keyClicks(patient, QStringLiteral("Ana Lima"));
        QCOMPARE(changed.count(), 0);   // a value once committed, not per keystroke
        // Until the edit commits, the recordset is not even put into edit mode.
        QCOMPARE(fx.rs.editMode(), Recordset::EditMode::None);

        // Return commits: the text becomes the recordset's pending value, which puts it into Edit
        // mode, and each signal fires once.
        QTest::keyClick(patient, Qt::Key_Return);
        QCOMPARE(fx.rs.value(QStringLiteral("Paciente")).toString(), QStringLiteral("Ana Lima"));
        QCOMPARE(fx.rs.editMode(), Recordset::EditMode::Edit);
        QCOMPARE(changed.count(), 1);
        // fieldValueChanged carries the field name and then the new value.
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("Paciente"));
        QCOMPARE(changed.at(0).at(1).toString(), QStringLiteral("Ana Lima"));
        QCOMPARE(updated.count(), 1);
        QVERIFY(fx.panel.changedByUser());

        // Leaving the field after Return does not report the same change again.
        QVERIFY(fx.panel.focusField(QStringLiteral("Sexo")));
        QTRY_VERIFY(fx.line(QStringLiteral("Sexo"))->hasFocus());
        QCOMPARE(changed.count(), 1);

        // Retyping the value it already has reports nothing.
        QTest::keyClicks(fx.line(QStringLiteral("Sexo")), QStringLiteral("F"));
        QTest::keyClick(fx.line(QStringLiteral("Sexo")), Qt::Key_Return);
        QCOMPARE(changed.count(), 1);

        // A memo commits when the focus leaves it.
        auto *memo = qobject_cast<QPlainTextEdit *>(fx.panel.editor(QStringLiteral("Observação")));
        QVERIFY(fx.panel.focusField(QStringLiteral("Observação")));
        QTRY_VERIFY(memo->hasFocus());
        // The cursor goes to the end so the typed text is appended to the stored memo.
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, QStringLiteral(" e bloco"));
        QCOMPARE(changed.count(), 1);
        // Moving focus to another field is what commits the memo; the count reaches 2 once the
        // focus change has been processed.
        QVERIFY(fx.panel.focusField(QStringLiteral("Paciente")));
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(fx.rs.value(QStringLiteral("Observação")).toString(), QStringLiteral("Peça única e bloco"));

        // Pending values are what update() writes.
        QVERIFY2(fx.rs.update(), qPrintable(fx.rs.lastErrorText()));
        // stored reads the database directly, so this shows what update() wrote rather than what
        // the recordset holds.
        QCOMPARE(stored(fresh.db(), QStringLiteral("Paciente"), QStringLiteral("26000001AP")).toString(), QStringLiteral("Ana Lima"));
        QCOMPARE(stored(fresh.db(), QStringLiteral("Observação"), QStringLiteral("26000001AP")).toString(),
                 QStringLiteral("Peça única e bloco"));
        // A successful update clears the user-change flag.
        QVERIFY(!fx.panel.changedByUser());
    }

    void programValuesDoNotEmit_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void programValuesDoNotEmit()
    {
        VL_PANEL(fx);
        QSignalSpy changed(&fx.panel, &FieldPanel::fieldValueChanged);
        QSignalSpy updated(&fx.panel, &FieldPanel::fieldUpdated);

        // setValue writes to the recordset and the editor at once, and the name "SEXO" still finds
        // Sexo.
        QVERIFY(fx.panel.setValue(QStringLiteral("SEXO"), QStringLiteral("M")));
        QCOMPARE(fx.rs.value(QStringLiteral("Sexo")).toString(), QStringLiteral("M"));
        QCOMPARE(fx.line(QStringLiteral("Sexo"))->text(), QStringLiteral("M"));
        // Text in typed form is parsed like user input: "2.500,5" stores "2500.5" and shows
        // "2.500,50".
        QVERIFY(fx.panel.setValue(QStringLiteral("Valor_Exame"), QStringLiteral("2.500,5")));
        QCOMPARE(fx.rs.value(QStringLiteral("Valor_Exame")).toString(), QStringLiteral("2500.5"));
        QCOMPARE(fx.line(QStringLiteral("Valor_Exame"))->text(), QStringLiteral("2.500,50"));
        QVERIFY(fx.panel.setValue(QStringLiteral("Data_Exame"), QDate(2025, 1, 31)));
        QCOMPARE(fx.line(QStringLiteral("Data_Exame"))->text(), QStringLiteral("31/01/2025"));
        // A list field takes the key, 12, and shows that key's name.
        QVERIFY(fx.panel.setValue(QStringLiteral("ID_Convenio_Plano"), 12));
        QCOMPARE(fx.combo(QStringLiteral("ID_Convenio_Plano"))->currentText(), QStringLiteral("Unimed Master"));
        // A check box stores false as 0.
        QVERIFY(fx.panel.setValue(QStringLiteral("Atlas"), false));
        QCOMPARE(fx.rs.value(QStringLiteral("Atlas")).toInt(), 0);

        // Values the field cannot hold are refused and change nothing.
        QVERIFY(!fx.panel.setValue(QStringLiteral("Data_Exame"), QStringLiteral("31/02/2025")));
        QVERIFY(!fx.panel.setValue(QStringLiteral("qtd_exames"), 2.5));
        QVERIFY(!fx.panel.setValue(QStringLiteral("Inexistente"), 1));
        QCOMPARE(fx.line(QStringLiteral("Data_Exame"))->text(), QStringLiteral("31/01/2025"));

        // A value written straight into the recordset shows in the panel.
        QVERIFY(fx.rs.setValue(QStringLiteral("Paciente"), QStringLiteral("Outro Nome")));
        QCOMPARE(fx.line(QStringLiteral("Paciente"))->text(), QStringLiteral("Outro Nome"));

        // Cancelling the row's changes shows the stored row again.
        fx.rs.cancelUpdate();
        QCOMPARE(fx.line(QStringLiteral("Paciente"))->text(), QStringLiteral("Maria da Silva"));
        QCOMPARE(fx.line(QStringLiteral("Valor_Exame"))->text(), QStringLiteral("1.234,56"));

        // A field the recordset lacks keeps its value through record moves.
        QVERIFY(fx.panel.setValue(QStringLiteral("Lembrete"), QStringLiteral("ligar")));
        QVERIFY(fx.rs.moveNext());
        QCOMPARE(fx.panel.value(QStringLiteral("Lembrete")).toString(), QStringLiteral("ligar"));

        // Program writes raise neither signal, unlike the typed commits in the other tests.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(updated.count(), 0);
        QVERIFY(!fx.panel.changedByUser());
    }

    // The exam window upper-cases Sexo when it changes; the update that
    // follows carries the corrected value and nothing is reported twice.
    void handlerMayCorrectTheValue_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void handlerMayCorrectTheValue()
    {
        VL_PANEL(fx);
        // The handler runs during the commit and calls setValue with the upper-case text; the
        // panel must take that as the value it passes on.
        connect(&fx.panel, &FieldPanel::fieldValueChanged, &fx.panel, [&](const QString &name, const QVariant &value) {
            if (name.toUpper() == QLatin1String("SEXO"))
                fx.panel.setValue(name, value.toString().toUpper());
        });
        QSignalSpy changed(&fx.panel, &FieldPanel::fieldValueChanged);
        QSignalSpy updated(&fx.panel, &FieldPanel::fieldUpdated);
        QLineEdit *sex = fx.line(QStringLiteral("Sexo"));
        sex->selectAll();
        QTest::keyClicks(sex, QStringLiteral("m"));
        QTest::keyClick(sex, Qt::Key_Return);
        // fieldValueChanged reports what the user typed, "m", while fieldUpdated, sent after the
        // handler, reports the corrected "M" that the recordset and editor hold.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(1).toString(), QStringLiteral("m"));
        QCOMPARE(updated.count(), 1);
        QCOMPARE(updated.at(0).at(1).toString(), QStringLiteral("M"));
        QCOMPARE(sex->text(), QStringLiteral("M"));
        QCOMPARE(fx.rs.value(QStringLiteral("Sexo")).toString(), QStringLiteral("M"));
    }

    void typedValuesReachTheDatabase_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void typedValuesReachTheDatabase()
    {
        VL_PANEL(fx);
        QVERIFY(fx.showActive());
        // Replaces the whole text of a line editor and commits with Return; an empty text is typed
        // as a Backspace over the selection.
        auto type = [&](const QString &name, const QString &text) {
            QLineEdit *e = fx.line(name);
            e->selectAll();
            if (text.isEmpty())
                QTest::keyClick(e, Qt::Key_Backspace);
            else
                QTest::keyClicks(e, text);
            QTest::keyClick(e, Qt::Key_Return);
        };
        // Day first: 1/2/2025 is 1 February.
        type(QStringLiteral("Data_Exame"), QStringLiteral("1/2/2025"));
        type(QStringLiteral("Valor_Exame"), QStringLiteral("2.500,5"));
        // The dot is a group separator, so "1.007" in an integer field is one thousand and seven.
        type(QStringLiteral("qtd_exames"), QStringLiteral("1.007"));
        // The first exam's box is checked, so the click unchecks it and stores 0.
        QTest::mouseClick(fx.check(QStringLiteral("Atlas")), Qt::LeftButton);

        QCOMPARE(fx.rs.value(QStringLiteral("Data_Exame")).toDate(), QDate(2025, 2, 1));
        QCOMPARE(fx.rs.value(QStringLiteral("Valor_Exame")).toString(), QStringLiteral("2500.5"));
        QCOMPARE(fx.rs.value(QStringLiteral("qtd_exames")).toLongLong(), 1007);
        QCOMPARE(fx.rs.value(QStringLiteral("Atlas")).toInt(), 0);
        // After a commit the editors show the value again in canonical display form, with leading
        // zeros and padded decimals.
        QCOMPARE(fx.line(QStringLiteral("Data_Exame"))->text(), QStringLiteral("01/02/2025"));
        QCOMPARE(fx.line(QStringLiteral("Valor_Exame"))->text(), QStringLiteral("2.500,50"));

        // Emptying a text field writes no value at all.
        type(QStringLiteral("Sexo"), QString());
        QVERIFY(fx.panel.value(QStringLiteral("Sexo")).isNull());

        QVERIFY2(fx.rs.update(), qPrintable(fx.rs.lastErrorText()));
        const QString number = QStringLiteral("26000001AP");
        // Drivers return dates and numeric values in their own forms, so toDate and
        // canonicalNumber bring both engines' results to one form before comparing.
        QCOMPARE(FieldFormat::toDate(stored(fresh.db(), QStringLiteral("Data_Exame"), number)), QDate(2025, 2, 1));
        QCOMPARE(FieldFormat::canonicalNumber(stored(fresh.db(), QStringLiteral("Valor_Exame"), number)), QStringLiteral("2500.5"));
        QCOMPARE(stored(fresh.db(), QStringLiteral("qtd_exames"), number).toInt(), 1007);
        QCOMPARE(stored(fresh.db(), QStringLiteral("Atlas"), number).toInt(), 0);
        // The emptied text field is stored as SQL NULL.
        QVERIFY(stored(fresh.db(), QStringLiteral("Sexo"), number).isNull());
        // The panel shows the row as read back.
        QCOMPARE(fx.line(QStringLiteral("Valor_Exame"))->text(), QStringLiteral("2.500,50"));
    }

    void invalidTextIsRefused_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fixed");
        // Each case types text the field's parse rule refuses, then a text it accepts; "2,5" fails
        // because qtd_exames is an integer field and "1,234" because Valor_Exame takes two
        // decimals.
        const struct { const char *name, *field, *typed, *fixed; } cases[] = {
            {"no 31 February", "Data_Exame", "31/02/2024", "29/02/2024"},
            {"ISO date", "Data_Exame", "2024-03-05", "06/03/2024"},
            {"C decimal point", "Valor_Exame", "12.34", "12,34"},
            {"more decimals than the field", "Valor_Exame", "1,234", "1.234"},
            {"fraction in a whole number", "qtd_exames", "2,5", "3"},
        };
        for (const QString &engine : TestDatabases::engines()) {
            for (const auto &c : cases)
                QTest::addRow("%s, %s", qPrintable(engine), c.name)
                    << engine << QString::fromLatin1(c.field) << QString::fromLatin1(c.typed) << QString::fromLatin1(c.fixed);
        }
    }
    void invalidTextIsRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, fixed);
        VL_PANEL(fx);
        QSignalSpy invalid(&fx.panel, &FieldPanel::fieldInvalid);
        QSignalSpy changed(&fx.panel, &FieldPanel::fieldValueChanged);
        const QVariant before = fx.rs.value(field);

        QLineEdit *e = fx.line(field);
        e->selectAll();
        QTest::keyClicks(e, typed);
        QTest::keyClick(e, Qt::Key_Return);
        // A refused commit emits fieldInvalid with the field and the typed text, writes nothing
        // and leaves the recordset out of edit mode.
        QCOMPARE(invalid.count(), 1);
        QCOMPARE(invalid.at(0).at(0).toString(), field);
        QCOMPARE(invalid.at(0).at(1).toString(), typed);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(fx.rs.editMode(), Recordset::EditMode::None);
        QCOMPARE(fx.rs.value(field), before);
        QCOMPARE(e->text(), typed);                 // the user's text stays to be corrected
        // The field stays marked invalid, and commitEdits returns false while it does.
        QVERIFY(fx.panel.isFieldInvalid(field));
        QVERIFY(!fx.panel.commitEdits());
        QCOMPARE(invalid.count(), 1);               // not reported again while unchanged

        e->selectAll();
        QTest::keyClicks(e, fixed);
        QTest::keyClick(e, Qt::Key_Return);
        // A valid retype clears the mark and commits as usual.
        QVERIFY(!fx.panel.isFieldInvalid(field));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(fx.rs.editMode(), Recordset::EditMode::Edit);
        QVERIFY(fx.panel.commitEdits());
    }

    void locks_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void locks()
    {
        VL_PANEL(fx);
        QVERIFY(fx.showActive());
        QSignalSpy changed(&fx.panel, &FieldPanel::fieldValueChanged);
        QSignalSpy button(&fx.panel, &FieldPanel::fieldButtonClicked);

        QVERIFY(!fx.panel.isFieldUnlocked(QStringLiteral("Número_Exame")));   // locked by the layout
        QVERIFY(!fx.panel.isFieldUnlocked(0));
        QVERIFY(fx.panel.isFieldUnlocked(QStringLiteral("Paciente")));
        // An unknown name is reported as locked.
        QVERIFY(!fx.panel.isFieldUnlocked(QStringLiteral("Inexistente")));

        // The name matches without regard to case, and only that field is locked.
        fx.panel.setFieldEnabled(QStringLiteral("PACIENTE"), false);
        QVERIFY(!fx.panel.isFieldUnlocked(1));
        QVERIFY(fx.panel.isFieldUnlocked(QStringLiteral("Sexo")));
        QTest::keyClicks(fx.line(QStringLiteral("Paciente")), QStringLiteral("xyz"));
        QTest::keyClick(fx.line(QStringLiteral("Paciente")), Qt::Key_Return);
        // Typing into a locked line editor leaves its text as it was.
        QCOMPARE(fx.line(QStringLiteral("Paciente"))->text(), QStringLiteral("Maria da Silva"));
        // The button beside a locked field still opens its registry.
        QTest::mouseClick(fx.panel.fieldButton(QStringLiteral("Paciente")), Qt::LeftButton);
        QCOMPARE(button.count(), 1);

        // An empty name locks every field.
        fx.panel.setFieldEnabled(QString(), false);
        for (int i = 0; i < fx.panel.fieldCount(); ++i)
            QVERIFY2(!fx.panel.isFieldUnlocked(i), qPrintable(fx.panel.fieldName(i)));
        // Clicks and keys on locked editors change nothing: the box stays checked, the list keeps
        // its value and no signal fires.
        QTest::mouseClick(fx.check(QStringLiteral("Atlas")), Qt::LeftButton);
        QVERIFY(fx.check(QStringLiteral("Atlas"))->isChecked());
        QTest::keyClick(fx.combo(QStringLiteral("Convênio")), Qt::Key_Up);
        QCOMPARE(fx.combo(QStringLiteral("Convênio"))->currentText(), QStringLiteral("Unimed"));
        QTest::keyClicks(fx.line(QStringLiteral("Sexo")), QStringLiteral("M"));
        QTest::keyClick(fx.line(QStringLiteral("Sexo")), Qt::Key_Return);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(fx.rs.editMode(), Recordset::EditMode::None);

        // An empty name unlocks every field, including Número_Exame, which the layout had locked.
        fx.panel.setFieldEnabled(QString(), true);
        for (int i = 0; i < fx.panel.fieldCount(); ++i)
            QVERIFY(fx.panel.isFieldUnlocked(i));
        // The box stayed checked through the locked click, so this click unchecks it and stores 0.
        QTest::mouseClick(fx.check(QStringLiteral("Atlas")), Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(fx.rs.value(QStringLiteral("Atlas")).toInt(), 0);
    }

    void readOnlyPanel_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void readOnlyPanel()
    {
        VL_PANEL(fx);
        QVERIFY(fx.showActive());
        QSignalSpy changed(&fx.panel, &FieldPanel::fieldValueChanged);
        // setEditable(false) stops editing in the whole panel without changing any field's lock.
        fx.panel.setEditable(false);
        QVERIFY(!fx.panel.isEditable());
        QVERIFY(fx.panel.isFieldUnlocked(QStringLiteral("Paciente")));   // locks are kept underneath

        // Typing, a click, a list step and memo typing all leave the row untouched.
        QTest::keyClicks(fx.line(QStringLiteral("Paciente")), QStringLiteral("xyz"));
        QTest::keyClick(fx.line(QStringLiteral("Paciente")), Qt::Key_Return);
        QTest::mouseClick(fx.check(QStringLiteral("Atlas")), Qt::LeftButton);
        QTest::keyClick(fx.combo(QStringLiteral("ID_Convenio_Plano")), Qt::Key_Down);
        QTest::keyClicks(qobject_cast<QPlainTextEdit *>(fx.panel.editor(QStringLiteral("Observação"))), QStringLiteral("abc"));
        QVERIFY(fx.panel.focusField(QStringLiteral("Paciente")));
        QCOMPARE(fx.line(QStringLiteral("Paciente"))->text(), QStringLiteral("Maria da Silva"));
        QVERIFY(fx.check(QStringLiteral("Atlas"))->isChecked());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(fx.rs.editMode(), Recordset::EditMode::None);

        fx.panel.setEditable(true);
        QVERIFY(fx.line(QStringLiteral("Número_Exame"))->isReadOnly());   // still locked by the layout
        QVERIFY(!fx.line(QStringLiteral("Paciente"))->isReadOnly());
    }

    void requiredMarksAndButtons_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void requiredMarksAndButtons()
    {
        VL_PANEL(fx);
        // Required fields get a "*" in their label; other fields do not.
        QVERIFY(fx.panel.isFieldRequired(QStringLiteral("Paciente")));
        QVERIFY(!fx.panel.isFieldRequired(QStringLiteral("Sexo")));
        QVERIFY(fx.panel.labelWidget(QStringLiteral("Paciente"))->text().contains(QLatin1Char('*')));
        QVERIFY(!fx.panel.labelWidget(QStringLiteral("Sexo"))->text().contains(QLatin1Char('*')));
        QVERIFY(fx.panel.missingRequiredFields().isEmpty());
        // An empty string makes a required field count as missing.
        QVERIFY(fx.panel.setValue(QStringLiteral("Paciente"), QString()));
        QCOMPARE(fx.panel.missingRequiredFields(), QStringList{QStringLiteral("Paciente")});

        QSignalSpy button(&fx.panel, &FieldPanel::fieldButtonClicked);
        // Sexo's layout line names nothing to open, so it has no button.
        QVERIFY(!fx.panel.fieldButton(QStringLiteral("Sexo")));
        // The panel is shown so the buttons can take clicks.
        fx.panel.show();
        QTest::mouseClick(fx.panel.fieldButton(QStringLiteral("Paciente")), Qt::LeftButton);
        QTest::mouseClick(fx.panel.fieldButton(QStringLiteral("Convênio")), Qt::LeftButton);
        QCOMPARE(button.count(), 2);
        // fieldButtonClicked carries the field name and the name given in its layout line, so
        // Convênio sends "Convenio".
        QCOMPARE(button.at(0), (QVariantList{QStringLiteral("Paciente"), QStringLiteral("Paciente")}));
        QCOMPARE(button.at(1), (QVariantList{QStringLiteral("Convênio"), QStringLiteral("Convenio")}));
    }

    void focusByName_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void focusByName()
    {
        VL_PANEL(fx);
        QVERIFY(fx.showActive());
        // The lower-case name still finds the field, and the whole shown text is selected so
        // typing replaces it.
        QVERIFY(fx.panel.focusField(QStringLiteral("valor_exame")));
        QTRY_VERIFY(fx.line(QStringLiteral("Valor_Exame"))->hasFocus());
        QCOMPARE(fx.line(QStringLiteral("Valor_Exame"))->selectedText(), QStringLiteral("1.234,56"));
        QVERIFY(!fx.panel.focusField(QStringLiteral("Oculto")));        // hidden
        QVERIFY(!fx.panel.focusField(QStringLiteral("Inexistente")));
        fx.panel.setFieldEnabled(QString(), false);
        QVERIFY(!fx.panel.focusField(QStringLiteral("Atlas")));         // a locked check box is disabled
        fx.panel.setFieldEnabled(QString(), true);
        // Only the number is locked now; the other fields were unlocked by the call before.
        fx.panel.setFieldEnabled(QStringLiteral("Número_Exame"), false);
        // The first field the user may change, past the locked number.
        QVERIFY(fx.panel.focusFirst());
        QTRY_VERIFY(fx.line(QStringLiteral("Paciente"))->hasFocus());
    }

    void listsFilledBySql_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void listsFilledBySql()
    {
        VL_PANEL(fx);
        QSignalSpy changed(&fx.panel, &FieldPanel::fieldValueChanged);
        const QString plan = QStringLiteral("ID_Convenio_Plano");
        // Not required: an empty first item lets the user clear the choice.
        QCOMPARE(fx.items(plan), (QStringList{QString(), QStringLiteral("Bradesco Saúde"), QStringLiteral("Unimed Básico"),
                                              QStringLiteral("Unimed Master")}));

        // The filter narrows the list to health plan 1's two plans, which keep their sorted order,
        // and the stored 11 stays selected.
        fx.panel.setListFilter(plan, QStringLiteral(" WHERE ID_Convenio = 1"));
        QCOMPARE(fx.panel.listFilter(plan), QStringLiteral(" WHERE ID_Convenio = 1"));
        QCOMPARE(fx.items(plan), (QStringList{QString(), QStringLiteral("Unimed Básico"), QStringLiteral("Unimed Master")}));
        QCOMPARE(fx.combo(plan)->currentText(), QStringLiteral("Unimed Básico"));

        // The user picks the next plan: the list shows names and stores the key.
        QTest::keyClick(fx.combo(plan), Qt::Key_Down);
        QCOMPARE(fx.combo(plan)->currentText(), QStringLiteral("Unimed Master"));
        // The list stores the key column, 12, and the signal carries the key, not the name.
        QCOMPARE(fx.rs.value(plan).toLongLong(), 12);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(1).toLongLong(), 12);

        // A value the filtered list does not offer still shows.
        fx.rs.cancelUpdate();
        QVERIFY(fx.rs.moveNext());
        // The second exam's plan 21 is not in the filtered list: no item is selected, yet text and
        // value still give 21.
        QCOMPARE(fx.combo(plan)->currentIndex(), -1);
        QCOMPARE(fx.panel.text(plan), QStringLiteral("21"));
        QCOMPARE(fx.panel.value(plan).toInt(), 21);

        // A plan added elsewhere appears after reloadList.
        QString error;
        QVERIFY2(exec(fresh.db(), QStringLiteral("INSERT INTO Convenio_Plano (ID_Convenio_Plano, ID_Convenio, Plano) VALUES (13, 1, 'Unimed Advance')"),
                      {}, &error), qPrintable(error));
        // The insert alone does not refresh the list, which still has three items.
        QCOMPARE(fx.combo(plan)->count(), 3);
        QVERIFY(fx.panel.reloadList(plan));
        // reloadList reruns the filtered SQL, so the new plan of health plan 1 appears in its
        // sorted place.
        QCOMPARE(fx.items(plan), (QStringList{QString(), QStringLiteral("Unimed Advance"), QStringLiteral("Unimed Básico"),
                                              QStringLiteral("Unimed Master")}));
    }

    // The window sets its filters when the panel announces it is about to fill
    // a list, and the health-plan choice restricts the plans (FilterConvenioPlans).
    void windowSetsFiltersBeforeListsOpen_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void windowSetsFiltersBeforeListsOpen()
    {
        VL_PANEL(fx);
        const QString plan = QStringLiteral("ID_Convenio_Plano");
        int announced = 0;
        int itemsWhenAnnounced = -1;
        // listsAboutToOpen is the window's chance to set filters; the handler counts the calls and
        // records how many items the list had at that moment.
        connect(&fx.panel, &FieldPanel::listsAboutToOpen, &fx.panel, [&] {
            ++announced;
            itemsWhenAnnounced = fx.combo(plan)->count();
            // Chooses the id of the current health plan from its name, defaulting to 1.
            const int id = fx.panel.value(QStringLiteral("Convênio")).toString() == QLatin1String("Bradesco") ? 2 : 1;
            // The filter has a "?" placeholder whose value is bound from the list given after it.
            fx.panel.setListFilter(plan, QStringLiteral(" WHERE ID_Convenio = ?"), {id});
        });
        // When the health plan changes, the plan list is refiltered and the plan reset to 0, as a
        // window would do.
        connect(&fx.panel, &FieldPanel::fieldUpdated, &fx.panel, [&](const QString &name, const QVariant &value) {
            if (name.toUpper() != QStringLiteral("CONVÊNIO"))
                return;
            fx.panel.setListFilter(plan, QStringLiteral(" WHERE ID_Convenio = ?"),
                                   {value.toString() == QLatin1String("Bradesco") ? 2 : 1});
            fx.panel.setValue(plan, 0);
        });

        QVERIFY(fx.panel.reloadList(plan));
        QCOMPARE(announced, 1);
        QCOMPARE(itemsWhenAnnounced, 4);   // announced before the list was filled
        QCOMPARE(fx.items(plan), (QStringList{QString(), QStringLiteral("Unimed Básico"), QStringLiteral("Unimed Master")}));

        fx.panel.show();
        // Opening the popup announces a second time, before the list is shown.
        fx.combo(plan)->showPopup();
        QCOMPARE(announced, 2);
        fx.combo(plan)->hidePopup();

        // Choosing another health plan empties the plan and lists its own plans.
        QTest::keyClick(fx.combo(QStringLiteral("Convênio")), Qt::Key_Up);
        // Key_Up selects the item above the current one, the other seeded health plan.
        QCOMPARE(fx.rs.value(QStringLiteral("Convênio")).toString(), QStringLiteral("Bradesco"));
        QCOMPARE(fx.items(plan), (QStringList{QString(), QStringLiteral("Bradesco Saúde")}));
        // The handler's setValue(plan, 0) is what the recordset now holds for the plan.
        QCOMPARE(fx.rs.value(plan).toInt(), 0);
    }

    void addNewRowAndCancel_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void addNewRowAndCancel()
    {
        VL_PANEL(fx);
        // addNew shows an empty row: blank texts, an unchecked box and the empty first list item.
        QVERIFY(fx.rs.addNew());
        QCOMPARE(fx.line(QStringLiteral("Paciente"))->text(), QString());
        QCOMPARE(fx.line(QStringLiteral("Valor_Exame"))->text(), QString());
        QVERIFY(!fx.check(QStringLiteral("Atlas"))->isChecked());
        QCOMPARE(fx.combo(QStringLiteral("Convênio"))->currentIndex(), 0);   // the empty item

        QLineEdit *number = fx.line(QStringLiteral("Número_Exame"));
        // The layout locks the number, so it is unlocked before typing.
        fx.panel.setFieldEnabled(QStringLiteral("Número_Exame"), true);
        QTest::keyClicks(number, QStringLiteral("26000003AP"));
        QTest::keyClick(number, Qt::Key_Return);
        QCOMPARE(fx.rs.value(QStringLiteral("Número_Exame")).toString(), QStringLiteral("26000003AP"));
        // A commit during addNew keeps AddNew mode instead of switching to Edit.
        QCOMPARE(fx.rs.editMode(), Recordset::EditMode::AddNew);

        // Cancelling the new row shows the row that was current before it.
        fx.rs.cancelUpdate();
        QCOMPARE(number->text(), QStringLiteral("26000001AP"));
        QCOMPARE(fx.line(QStringLiteral("Paciente"))->text(), QStringLiteral("Maria da Silva"));
    }

    void layoutVariants_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void layoutVariants()
    {
        VL_PANEL(fx);
        const QString variant = fx.dir.filePath(QStringLiteral("curto.pre"));
        QFile file(variant);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A two-field layout with no @name line.
        file.write("Exame;Paciente:;0;Paciente;0;TEXT\nExame;Valor:;0;Valor_Exame;0;NUMBER;;;;0;;2\n");
        file.close();

        QVERIFY2(fx.panel.loadLayout(variant), qPrintable(fx.panel.errorText()));
        QCOMPARE(fx.panel.layoutName(), QStringLiteral("curto"));   // no @name: the file name
        QCOMPARE(fx.panel.fieldCount(), 2);
        QCOMPARE(fx.line(QStringLiteral("Valor_Exame"))->text(), QStringLiteral("1.234,56"));
        // A field the variant lacks has no editor.
        QVERIFY(!fx.panel.editor(QStringLiteral("Sexo")));

        // loadStandardLayout goes back to the layout at the preferences path.
        QVERIFY(fx.panel.loadStandardLayout());
        QCOMPARE(fx.panel.layoutName(), QStringLiteral("teste"));
        QCOMPARE(fx.panel.fieldCount(), 12);
        QCOMPARE(fx.combo(QStringLiteral("Convênio"))->currentText(), QStringLiteral("Unimed"));

        // A broken variant leaves the panel as it was.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Exame;Paciente:;0;Paciente;0;TEXT\nExame;Valor:;0;Valor_Exame;0;MOEDA\n");
        file.close();
        QVERIFY(!fx.panel.loadLayout(variant));
        QVERIFY2(fx.panel.errorText().contains(QStringLiteral("linha 2")), qPrintable(fx.panel.errorText()));
        QCOMPARE(fx.panel.fieldCount(), 12);
    }

    void listErrorsAreReported_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void listErrorsAreReported()
    {
        VL_PANEL(fx);
        PanelLayout layout;
        // The layout parses; the missing table only shows once the list SQL runs.
        QVERIFY(layout.parse("Exame;Plano:;0;ID_Convenio_Plano;0;COMBO;;SELECT Nada FROM Tabela_Inexistente\n"
                             "Exame;Paciente:;0;Paciente;0;TEXT\n"));
        QSignalSpy errors(&fx.panel, &FieldPanel::fieldError);
        // setLayout fills the lists at once, so the failing one emits fieldError with its field
        // name during the call.
        fx.panel.setLayout(layout);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("ID_Convenio_Plano"));
        // reloadList reruns the same failing SQL and returns false.
        QVERIFY(!fx.panel.reloadList(QStringLiteral("ID_Convenio_Plano")));
        // The rest of the panel still works.
        QCOMPARE(fx.line(QStringLiteral("Paciente"))->text(), QStringLiteral("Maria da Silva"));
    }

    // Search panels have no row to write to: the values stay in the panel, and
    // the stage lines the search window writes are fields like any other.
    void unboundSearchPanel()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("3.pre"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two lines share the column Observações and two share Data_Exame; the panel keeps them as
        // separate fields reached by index.
        file.write("Etapas;Macroscopia:;0;Observações;0;TEXT;;;;0;;0;OBS;TEXT;1;;\n"
                   "Etapas;Microscopia:;0;Observações;0;TEXT;;;;0;;0;OBS;TEXT;1;;\n"
                   "Exame;Data início:;0;Data_Exame;0;DATE\n"
                   "Exame;Data fim:;0;Data_Exame;0;DATE\n");
        file.close();

        // With no data source, init loads only the layout and the values live in the panel.
        FieldPanel panel;
        panel.setPreferencesPath(path);
        QVERIFY2(panel.init(), qPrintable(panel.errorText()));
        QSignalSpy changed(&panel, &FieldPanel::fieldValueChanged);
        QCOMPARE(panel.fieldCount(), 4);
        QCOMPARE(panel.fieldCaption(1), QStringLiteral("Microscopia:"));
        // fieldTag returns the "OBS" given in the line, and fieldGroup its first column.
        QCOMPARE(panel.fieldTag(1), QStringLiteral("OBS"));
        QCOMPARE(panel.fieldGroup(0), QStringLiteral("Etapas"));

        auto *second = qobject_cast<QLineEdit *>(panel.editor(1));
        QTest::keyClicks(second, QStringLiteral("carcinoma"));
        QTest::keyClick(second, Qt::Key_Return);
        auto *end = qobject_cast<QLineEdit *>(panel.editor(3));
        QTest::keyClicks(end, QStringLiteral("31/12/2024"));
        QTest::keyClick(end, Qt::Key_Return);
        // Each field keeps its own value though it shares a column name; the untouched fields stay
        // null.
        QCOMPARE(panel.value(1).toString(), QStringLiteral("carcinoma"));
        QVERIFY(panel.value(0).isNull());
        QCOMPARE(panel.value(3).toDate(), QDate(2024, 12, 31));
        QVERIFY(panel.value(2).isNull());
        // Both commits emit fieldValueChanged, each with the shared column name.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("Observações"));

        // clearValues empties every field and its editor.
        panel.clearValues();
        QVERIFY(panel.value(1).isNull());
        QCOMPARE(second->text(), QString());
    }

    void layoutErrorsFailInit()
    {
        QTemporaryDir dir;
        FieldPanel panel;
        QVERIFY(!panel.init());   // no layout given
        QVERIFY(!panel.errorText().isEmpty());

        // A missing file fails init with its path in the message and leaves no fields.
        panel.setPreferencesPath(dir.filePath(QStringLiteral("falta.pre")));
        QVERIFY(!panel.init());
        QVERIFY2(panel.errorText().contains(QStringLiteral("falta.pre")), qPrintable(panel.errorText()));
        QCOMPARE(panel.fieldCount(), 0);

        const QString bad = dir.filePath(QStringLiteral("ruim.pre"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Exame;Paciente:;0;Paciente;0;TEXT\n\n\nExame;Idade:;0;Idade;2;TEXT\n");
        file.close();
        panel.setPreferencesPath(bad);
        QVERIFY(!panel.init());
        QVERIFY2(panel.errorText().startsWith(QStringLiteral("Erro na linha 4 do layout")), qPrintable(panel.errorText()));
        // A failed init keeps nothing of the bad file, not even its valid first line.
        QCOMPARE(panel.fieldCount(), 0);
    }
    // A layout whose list SQL is more than one SELECT is refused whole, in the
    // layout's own error form, and nothing of it runs.
    void layoutWithMoreThanASelectIsRefused_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("sql");
        // "\\;" in the C text puts "\;" in the file, an escaped separator, so the ";" reaches the
        // list SQL instead of ending the column.
        const QList<QPair<const char *, const char *>> cases{
            {"DELETE after the SELECT", "SELECT Convênio FROM Convênio\\; DELETE FROM Convênio"},
            {"INSERT after the SELECT",
             "SELECT Convênio FROM Convênio\\;INSERT INTO Convênio (ID_Convênio, Convênio) VALUES (7, 'Intruso')"},
            {"an UPDATE alone", "UPDATE Convênio SET Convênio = 'Trocado'"},
            {"a closing semicolon", "SELECT Convênio FROM Convênio ORDER BY Convênio\\;"},
        };
        for (const QString &engine : TestDatabases::engines()) {
            for (const auto &c : cases)
                QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QString::fromUtf8(c.first)))
                    << engine << QString::fromUtf8(c.second);
        }
    }
    void layoutWithMoreThanASelectIsRefused()
    {
        QFETCH(QString, sql);
        VL_PANEL(fx);
        const QString path = fx.dir.filePath(QStringLiteral("recusado.pre"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Exame;Paciente:;0;Paciente;0;TEXT\nExame;Convênio:;0;Convênio;0;COMBO;;");
        file.write(sql.toUtf8() + "\n");
        file.close();
        // The message names the line, the file path and column 8, the list SQL, followed by the
        // refusal text.
        const QString expected = QStringLiteral("Erro na linha 2 do layout '%1': coluna 8 (SQL da lista): %2")
                                     .arg(path, QString::fromUtf8(RefusedListSql));

        // A variant for a panel in use: refused, the panel keeps its layout.
        QVERIFY(!fx.panel.loadLayout(path));
        QCOMPARE(fx.panel.errorText(), expected);
        QCOMPARE(fx.panel.fieldCount(), 12);

        // The layout of a new panel: it does not start.
        FieldPanel other;
        other.setPreferencesPath(path);
        // setListConnection points a panel with no recordset at the database its lists read.
        other.setListConnection(QStringLiteral("test_") + engine);
        QVERIFY(!other.init());
        QCOMPARE(other.errorText(), expected);
        QCOMPARE(other.fieldCount(), 0);

        QCOMPARE(healthPlans(fresh.db()), (QStringList{QStringLiteral("Bradesco"), QStringLiteral("Unimed")}));
    }

    // A layout built in memory, or a filter a window adds, is held to the same
    // rule when the list runs: the field reports it and nothing runs.
    void listStatementCheckedWhenItRuns_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("byFilter");
        for (const QString &engine : TestDatabases::engines()) {
            QTest::newRow(qPrintable(engine + QStringLiteral(": layout in memory"))) << engine << false;
            QTest::newRow(qPrintable(engine + QStringLiteral(": filter"))) << engine << true;
        }
    }
    void listStatementCheckedWhenItRuns()
    {
        QFETCH(bool, byFilter);
        VL_PANEL(fx);
        QSignalSpy errors(&fx.panel, &FieldPanel::fieldError);
        const QString name = QStringLiteral("Convênio");
        if (byFilter) {
            // Only the filter carries the second statement; the layout's own SQL is valid.
            fx.panel.setListFilter(name, QStringLiteral(" WHERE 1 = 1; DELETE FROM Convênio"));
        } else {
            PanelLayout layout;
            PanelField plans;
            plans.name = name;
            plans.kind = PanelField::Kind::Combo;
            // Built in code, this field never goes through the file parser, so only the check at
            // run time can refuse it.
            plans.listSql = QStringLiteral("SELECT Convênio FROM Convênio; DELETE FROM Convênio");
            layout.addField(plans);
            fx.panel.setLayout(layout);
        }
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), name);
        // The field error wraps the same refusal text the parser uses.
        QCOMPARE(errors.at(0).at(1).toString(),
                 QStringLiteral("Ao preencher a lista do campo 'Convênio', ocorreu o seguinte erro: %1").arg(QString::fromUtf8(RefusedListSql)));
        // The refused layout list has no items at all, not even the empty first one.
        if (!byFilter)
            QCOMPARE(fx.items(name), QStringList());
        QCOMPARE(healthPlans(fresh.db()), (QStringList{QStringLiteral("Bradesco"), QStringLiteral("Unimed")}));
    }

    // A SELECT that writes through a function cannot write: lists run
    // read-only. Writing works again afterwards, and inside a transaction the
    // caller holds the list sees the caller's rows and leaves it open.
    void listsRunReadOnly_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void listsRunReadOnly()
    {
        VL_PANEL(fx);
        QSqlDatabase db = fresh.db();
        // vl_grava inserts health plan 9 and returns 1, so its SELECT would add a row if the list
        // ran with write access.
        QVERIFY(addWritingFunction(engine, db));
        const QString name = QStringLiteral("Convênio");
        PanelLayout disguised;
        QVERIFY2(disguised.parse("Exame;Convênio:;0;Convênio;0;COMBO;;SELECT vl_grava() AS Convênio\n"),
                 qPrintable(disguised.errorText()));
        QSignalSpy errors(&fx.panel, &FieldPanel::fieldError);
        fx.panel.setLayout(disguised);
        // The refused write surfaces as one list error for the field.
        QCOMPARE(errors.count(), 1);
        QVERIFY2(errors.at(0).at(1).toString().startsWith(QStringLiteral("Ao preencher a lista do campo 'Convênio'")),
                 qPrintable(errors.at(0).at(1).toString()));
        QCOMPARE(healthPlans(db), (QStringList{QStringLiteral("Bradesco"), QStringLiteral("Unimed")}));

        // The connection writes again: nothing read-only was left behind.
        QVERIFY(TestDatabases::exec(db, QStringLiteral("INSERT INTO Convênio (ID_Convênio, Convênio) VALUES (3, 'Amil')")));

        PanelLayout normal;
        // The test layout is loaded again to get the usual health plan list.
        QVERIFY(normal.load(fx.layoutPath()));
        fx.panel.setLayout(normal);
        {
            TransactionScope caller(db);
            QVERIFY(caller.begin());
            // "Sul" is inserted inside the caller's transaction, before the reload.
            QVERIFY(TestDatabases::exec(db, QStringLiteral("INSERT INTO Convênio (ID_Convênio, Convênio) VALUES (4, 'Sul')")));
            QVERIFY(fx.panel.reloadList(name));
            QCOMPARE(fx.items(name), (QStringList{QString(), QStringLiteral("Amil"), QStringLiteral("Bradesco"),
                                                  QStringLiteral("Sul"), QStringLiteral("Unimed")}));
            QVERIFY(TransactionScope::inTransaction(db));
            QVERIFY(TestDatabases::exec(db, QStringLiteral("INSERT INTO Convênio (ID_Convênio, Convênio) VALUES (5, 'Norte')")));
            QVERIFY(caller.commit());
        }
        // Only the disguised list ever raised an error.
        QCOMPARE(errors.count(), 1);
        // All three inserts made through the connection are kept, and the row vl_grava tried to
        // write never appears.
        QCOMPARE(healthPlans(db), (QStringList{QStringLiteral("Amil"), QStringLiteral("Bradesco"), QStringLiteral("Norte"),
                                               QStringLiteral("Sul"), QStringLiteral("Unimed")}));
    }

    // Every layout shipped in resources/panels starts on the shared schema
    // and fills each of its lists.
    void shippedPanelsFillTheirLists_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void shippedPanelsFillTheirLists()
    {
        QFETCH(QString, engine);
        VL_SCHEMA_FIXTURE(EmptyClinic, clinic, engine);
        // One system row, so the ID_Sistema list has an item to look for.
        QVERIFY(clinic.exec(QStringLiteral("INSERT INTO Sistema (Sistema) VALUES ('Digestivo')")));
        // The layouts are found under the source directory named by an environment variable.
        const QString root = qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QStringLiteral("/resources/panels");
        QDirIterator it(root, QStringList{QStringLiteral("*.pre")}, QDir::Files, QDirIterator::Subdirectories);
        int panels = 0;
        bool sawSystems = false;
        while (it.hasNext()) {
            const QString path = it.next();
            FieldPanel panel;
            panel.setPreferencesPath(path);
            // The panel has no recordset; its lists read through the fixture's connection.
            panel.setListConnection(clinic.connectionName());
            QSignalSpy errors(&panel, &FieldPanel::fieldError);
            QVERIFY2(panel.init(), qPrintable(panel.errorText()));
            // The failure message shows the layout's path and the first list error.
            QVERIFY2(errors.isEmpty(), qPrintable(path + QStringLiteral(": ") + (errors.isEmpty() ? QString() : errors.at(0).at(1).toString())));
            for (int i = 0; i < panel.fieldCount(); ++i) {
                auto *combo = qobject_cast<QComboBox *>(panel.editor(i));
                if (!combo)
                    continue;
                // Every list field is reloaded, so each list's SQL runs against the schema.
                QVERIFY2(panel.reloadList(panel.fieldName(i)), qPrintable(path + QStringLiteral(": ") + panel.fieldName(i)));
                if (panel.fieldName(i) == QLatin1String("ID_Sistema")) {
                    QVERIFY(combo->findText(QStringLiteral("Digestivo")) >= 0);
                    sawSystems = true;
                }
            }
            ++panels;
        }
        // At least five layouts must be found, so an empty or wrong directory fails instead of
        // passing with nothing checked.
        QVERIFY(panels >= 5);
        QVERIFY(sawSystems);
    }
};

// QTEST_MAIN rather than the GUI-less form, since these tests create widgets.
QTEST_MAIN(TestFieldPanel)
#include "tst_fieldpanel.moc"
