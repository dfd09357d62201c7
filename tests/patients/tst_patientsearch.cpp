/*
 * Tests PatientSearch::build, which turns field=value criteria and a mode into a patient SELECT
 * with bound values, or refuses with a message, a title and a field to focus. conditions and
 * refusals compare the generated text for the SQLite dialect. search runs the statements on each
 * engine's fixture through QueryRunner. modeSetting covers the conversion between the stored
 * setting and the mode.
 */
#include "app/StringTable.h"
#include "components/datalibrary/QueryRunner.h"
#include "data/Database.h"
#include "patients/PatientSearch.h"
#include "PatientsFixture.h"

#include <QtTest>

namespace {

// "Field=value" items; a value may hold '='.
QList<PatientSearch::Criterion> criteriaFrom(const QStringList &items)
{
    QList<PatientSearch::Criterion> list;
    for (const QString &item : items) {
        // Split at the first '=', so anything after it, including a further '=', belongs to the
        // value.
        const int eq = item.indexOf(QLatin1Char('='));
        list.append({item.left(eq), item.mid(eq + 1)});
    }
    return list;
}

QString whereOf(const QString &sql)
{
    // Adding 7, the length of " WHERE ", starts the result at the first condition and ends it
    // before " ORDER BY ".
    const int from = sql.indexOf(QLatin1String(" WHERE ")) + 7;
    const int to = sql.indexOf(QLatin1String(" ORDER BY "));
    return sql.mid(from, to - from);
}

} // namespace

class tst_PatientSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conditions_data();
    void conditions();
    void refusals_data();
    void refusals();
    void modeSetting();
    void search_data();
    void search();
};

// The condition each kind of field gets, with every value bound.
void tst_PatientSearch::conditions_data()
{
    QTest::addColumn<QStringList>("criteria");
    QTest::addColumn<bool>("similar");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QVariantList>("binds");

    // The value is trimmed and lower-cased, then gets a trailing '%'; the column is wrapped in
    // vl_fold so the match ignores case.
    QTest::newRow("identical name prefix, folded")
        << QStringList{QStringLiteral("Nome=  Ana  ")} << false
        << QStringLiteral("vl_fold(Paciente.Nome) LIKE ? ESCAPE '\\'") << QVariantList{QStringLiteral("ana%")};
    // The accent is folded away as well ("Á" becomes "a"), and the apostrophe travels as a bound
    // value.
    QTest::newRow("apostrophe is a plain value")
        << QStringList{QStringLiteral("Nome_Último=D'Ávila")} << false
        << QStringLiteral("vl_fold(Paciente.Nome_Último) LIKE ? ESCAPE '\\'") << QVariantList{QStringLiteral("d'avila%")};
    // Trace: "50%_a\b" becomes "50\%\_a\\b%", each of %, _ and the escape character escaped before
    // the final '%' is added.
    QTest::newRow("LIKE wildcards typed are literal")
        << QStringList{QStringLiteral("Nome=50%_a\\b")} << false
        << QStringLiteral("vl_fold(Paciente.Nome) LIKE ? ESCAPE '\\'") << QVariantList{QStringLiteral("50\\%\\_a\\\\b%")};
    // In Similar mode names compare Soundex codes: Souza gives S200 and Li gives L000.
    QTest::newRow("similar compares soundex codes")
        << QStringList{QStringLiteral("Nome=Souza"), QStringLiteral("Nome_Meio=Li")} << true
        << QStringLiteral("Paciente.Nome_Soundex = ? AND Paciente.Nome_Meio_Soundex = ?")
        << QVariantList{QStringLiteral("S200"), QStringLiteral("L000")};
    // Race and health plan are compared exactly, with no folding and no prefix.
    QTest::newRow("race and plan are exact")
        << QStringList{QStringLiteral("Raça=Parda"), QStringLiteral("Convênio=Sant'Ana Saúde")} << true
        << QStringLiteral("Paciente.Raça = ? AND Paciente.Convênio = ?")
        << QVariantList{QStringLiteral("Parda"), QStringLiteral("Sant'Ana Saúde")};
    // A single-digit month is accepted and the date is bound as a QDate.
    QTest::newRow("birth date bound as a date")
        << QStringList{QStringLiteral("Data_Nascimento=29/2/2000")} << false
        << QStringLiteral("Paciente.Data_Nascimento = ?") << QVariantList{QDate(2000, 2, 29)};
    // Similar mode does not apply Soundex to Prontuário, and blank values add no condition.
    QTest::newRow("other text fields prefix, empty ones skipped")
        << QStringList{QStringLiteral("Prontuário=A-12"), QStringLiteral("RG=   "), QStringLiteral("CIC=")} << true
        << QStringLiteral("vl_fold(Paciente.Prontuário) LIKE ? ESCAPE '\\'") << QVariantList{QStringLiteral("a-12%")};
    // The typed field name is matched ignoring case and written with the schema's spelling.
    QTest::newRow("field names take the schema's spelling")
        << QStringList{QStringLiteral("NOME_Último=Silva")} << false
        << QStringLiteral("vl_fold(Paciente.Nome_Último) LIKE ? ESCAPE '\\'") << QVariantList{QStringLiteral("silva%")};
    // A field that is not a patient column is dropped without a refusal, so its text never reaches
    // the statement.
    QTest::newRow("fields outside the patient table are left out")
        << QStringList{QStringLiteral("Nome=Ana"), QStringLiteral("Nome_Exame; DROP TABLE Paciente=1")} << false
        << QStringLiteral("vl_fold(Paciente.Nome) LIKE ? ESCAPE '\\'") << QVariantList{QStringLiteral("ana%")};
    // "70,5" is bound as "70.5" and compared with '=' rather than LIKE.
    QTest::newRow("numbers compared as numbers")
        << QStringList{QStringLiteral("Peso=70,5")} << false
        << QStringLiteral("Paciente.Peso = ?") << QVariantList{QStringLiteral("70.5")};
}

void tst_PatientSearch::conditions()
{
    QFETCH(QStringList, criteria);
    QFETCH(bool, similar);
    QFETCH(QString, where);
    QFETCH(QVariantList, binds);
    const auto r = PatientSearch::build(criteriaFrom(criteria), similar ? PatientSearch::Mode::Similar : PatientSearch::Mode::Identical,
                                        SqlDialect(SqlDialect::Engine::SQLite), 0);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(whereOf(r.sql), where);
    QCOMPARE(r.bindValues, binds);
    QVERIFY(r.sql.startsWith(QLatin1String("SELECT ID_Paciente, ")));
    QVERIFY(r.sql.endsWith(QLatin1String(" ORDER BY Nome_Completo")));
}

void tst_PatientSearch::refusals_data()
{
    QTest::addColumn<QStringList>("criteria");
    QTest::addColumn<bool>("similar");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("focus");

    // Applies to first and last names in Similar mode; the length is counted after trimming.
    const QString fourLetters = QStringLiteral("Para buscar por semelhança, digite 4 ou mais caracteres.");
    QTest::newRow("similar first name of 3 letters") << QStringList{QStringLiteral("Nome=Ana")} << true << fourLetters
                                                     << QStringLiteral("Atenção") << QStringLiteral("Nome");
    // " S " trims to a single letter, so it is refused and focus goes to Nome_Último.
    QTest::newRow("similar last name of 1 letter") << QStringList{QStringLiteral("Nome=Maria"), QStringLiteral("Nome_Último= S ")}
                                                   << true << fourLetters << QStringLiteral("Atenção")
                                                   << QStringLiteral("Nome_Último");
    QTest::newRow("31 February") << QStringList{QStringLiteral("Nome=Ana"), QStringLiteral("Data_Nascimento=31/02/2020")} << false
                                 << QStringLiteral("Digite a data corretamente.") << QStringLiteral("Atenção!")
                                 << QStringLiteral("Data_Nascimento");
    QTest::newRow("date that is not one") << QStringList{QStringLiteral("Data_Nascimento=ontem")} << false
                                          << QStringLiteral("Digite a data corretamente.") << QStringLiteral("Atenção!")
                                          << QStringLiteral("Data_Nascimento");
    // When every value is blank there is no field to focus.
    QTest::newRow("nothing filled") << QStringList{QStringLiteral("Nome=  "), QStringLiteral("RG=")} << false
                                    << QStringLiteral("Para realizar a busca preencha pelo menos um campo.")
                                    << QStringLiteral("Atenção!") << QString();
}

void tst_PatientSearch::refusals()
{
    QFETCH(QStringList, criteria);
    QFETCH(bool, similar);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(QString, focus);
    const auto r = PatientSearch::build(criteriaFrom(criteria), similar ? PatientSearch::Mode::Similar : PatientSearch::Mode::Identical,
                                        SqlDialect(SqlDialect::Engine::SQLite), 0);
    QVERIFY(!r.ok);
    QVERIFY(r.sql.isEmpty());
    QCOMPARE(r.message, message);
    QCOMPARE(r.title, title);
    QCOMPARE(r.focusField, focus);
}

// Only "0" selects Identical; any other text, even an empty one, selects Similar.
void tst_PatientSearch::modeSetting()
{
    QCOMPARE(PatientSearch::modeFromSetting(QStringLiteral("0")), PatientSearch::Mode::Identical);
    QCOMPARE(PatientSearch::modeFromSetting(QStringLiteral("1")), PatientSearch::Mode::Similar);
    QCOMPARE(PatientSearch::modeFromSetting(QStringLiteral("x")), PatientSearch::Mode::Similar);
    QCOMPARE(PatientSearch::modeFromSetting(QString()), PatientSearch::Mode::Similar);
    QCOMPARE(PatientSearch::settingFromMode(PatientSearch::Mode::Identical), QStringLiteral("0"));
}

// The statements run on both engines and find what a clinic expects.
void tst_PatientSearch::search_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("criteria");
    QTest::addColumn<bool>("similar");
    QTest::addColumn<QStringList>("found");
    for (const QString &engine : TestDatabases::engines()) {
        auto row = [&](const char *name, const QStringList &criteria, bool similar, const QStringList &found) {
            QTest::addRow("%s: %s", qPrintable(engine), name) << engine << criteria << similar << found;
        };
        // Results are ordered by Nome_Completo, so the expected names are listed in that order.
        row("Souza finds Sousa", {QStringLiteral("Nome_Último=Souza")}, true,
            {QStringLiteral("Ana Maria Sousa"), QStringLiteral("Márcio Souza")});
        row("identical prefix ignores case and accents", {QStringLiteral("Nome=marc")}, false, {QStringLiteral("Márcio Souza")});
        row("apostrophe in a name", {QStringLiteral("Nome_Último=d'áv")}, false, {QStringLiteral("José D'Ávila")});
        // Read as a wildcard, "An_" would match Ana and Anabela, so an empty result shows the
        // underscore is literal.
        row("underscore typed is not a wildcard", {QStringLiteral("Nome=An_")}, false, {});
        // Nome=Ana matches Ana and Anabela; the RG prefix 12 keeps only Ana.
        row("two fields narrow the list", {QStringLiteral("Nome=Ana"), QStringLiteral("RG=12")}, false,
            {QStringLiteral("Ana Maria Sousa")});
        row("birth date", {QStringLiteral("Data_Nascimento=29/02/2000")}, false, {QStringLiteral("José D'Ávila")});
    }
}

void tst_PatientSearch::search()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, criteria);
    QFETCH(bool, similar);
    QFETCH(QStringList, found);
    VL_PATIENTS_FIXTURE(fx, engine);
    fx.addPatient(QStringLiteral("Ana"), QStringLiteral("Maria"), QStringLiteral("Sousa"), QStringLiteral("12.345"));
    fx.addPatient(QStringLiteral("Anabela"), QString(), QStringLiteral("Lima"), QStringLiteral("98.765"));
    fx.addPatient(QStringLiteral("Márcio"), QString(), QStringLiteral("Souza"));
    const int jose = fx.addPatient(QStringLiteral("José"), QString(), QStringLiteral("D'Ávila"));
    QVERIFY(fx.exec(QStringLiteral("UPDATE Paciente SET Data_Nascimento = ? WHERE ID_Paciente = ?"), {QDate(2000, 2, 29), jose}));

    const auto r = PatientSearch::build(criteriaFrom(criteria), similar ? PatientSearch::Mode::Similar : PatientSearch::Mode::Identical,
                                        Database::dialectOf(fx.db()), 0);
    QVERIFY2(r.ok, qPrintable(r.message));
    QueryRunner q(fx.connectionName());
    QVERIFY2(q.run(r.sql, r.bindValues), qPrintable(q.lastErrorText()));
    QStringList names;
    for (int i = 0; i < q.rowCount(); ++i)
        names << q.value(i, QStringLiteral("Nome_Completo")).toString();
    QCOMPARE(names, found);
}

QTEST_GUILESS_MAIN(tst_PatientSearch)
#include "tst_patientsearch.moc"
