/*
 * Tests PatientRecord: splitting a typed name into its three parts, how each column normalises or
 * refuses a value, and saving and loading. Saving includes the Soundex codes stored with the name,
 * duplicate RG and CIC checks, and loading by document. fullName and values run without a
 * database. The other tests open a fixture per engine through VL_PATIENTS_FIXTURE and check the
 * stored rows with direct SQL.
 */
#include "data/Soundex.h"
#include "patients/PatientRecord.h"
#include "PatientsFixture.h"

#include <QSqlQuery>
#include <QtTest>

class tst_PatientRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fullName_data();
    void fullName();
    void values_data();
    void values();
    void insertAndLoad_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void insertAndLoad();
    void updateKeepsSoundex_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void updateKeepsSoundex();
    void duplicates_data();
    void duplicates();
    void loadByDocuments_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void loadByDocuments();
};

// The first word becomes Nome and the last becomes Nome_Último. Any words between are joined with
// single spaces into Nome_Meio.
void tst_PatientRecord::fullName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("joined");
    QTest::newRow("three words") << QStringLiteral("Ana Maria Sousa") << QStringLiteral("Ana") << QStringLiteral("Maria")
                                 << QStringLiteral("Sousa") << QStringLiteral("Ana Maria Sousa");
    // "  José  da   Silva  D'Ávila " splits into José / "da Silva" / D'Ávila, and the extra blanks
    // vanish from the joined name.
    QTest::newRow("many middle words, extra blanks")
        << QStringLiteral("  José  da   Silva  D'Ávila ") << QStringLiteral("José") << QStringLiteral("da Silva")
        << QStringLiteral("D'Ávila") << QStringLiteral("José da Silva D'Ávila");
    QTest::newRow("two words") << QStringLiteral("Ana Sousa") << QStringLiteral("Ana") << QString() << QStringLiteral("Sousa")
                               << QStringLiteral("Ana Sousa");
    QTest::newRow("one word") << QStringLiteral("Xuxa") << QStringLiteral("Xuxa") << QString() << QString()
                              << QStringLiteral("Xuxa");
    // Blanks alone leave all three parts empty.
    QTest::newRow("empty") << QStringLiteral("   ") << QString() << QString() << QString() << QString();
}

void tst_PatientRecord::fullName()
{
    QFETCH(QString, typed);
    QFETCH(QString, first);
    QFETCH(QString, middle);
    QFETCH(QString, last);
    QFETCH(QString, joined);
    PatientRecord r;
    // Preset so that each row shows setFullName replacing the middle name, and nulling it when the
    // typed name has none.
    r.setValue(QStringLiteral("Nome_Meio"), QStringLiteral("antigo"));
    r.setFullName(typed);
    QCOMPARE(r.value(QStringLiteral("Nome")).toString(), first);
    QCOMPARE(r.value(QStringLiteral("Nome_Meio")).toString(), middle);
    QCOMPARE(r.value(QStringLiteral("Nome_Último")).toString(), last);
    QCOMPARE(r.value(QStringLiteral("Nome_Meio")).isNull(), middle.isEmpty());
    QCOMPARE(r.fullName(), joined);
}

// What each kind of column keeps from the values a panel or a source gives.
void tst_PatientRecord::values_data()
{
    // accepted is what setValue returns; kept is what value() gives back afterwards.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("given");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("kept");
    // The field is named in lower case and still accepted, and the value is upper-cased.
    QTest::newRow("sex in capitals") << QStringLiteral("sexo") << QVariant(QStringLiteral("f")) << true << QVariant(QStringLiteral("F"));
    QTest::newRow("RG trimmed") << QStringLiteral("RG") << QVariant(QStringLiteral(" 12.345 ")) << true
                                << QVariant(QStringLiteral("12.345"));
    // A value of blanks alone is stored as null rather than as an empty string.
    QTest::newRow("blank text is null") << QStringLiteral("Cidade") << QVariant(QStringLiteral("  ")) << true << QVariant();
    // Both dd/MM/yyyy text and ISO text become a QDate, and 29 February 2000 is accepted because
    // 2000 is a leap year.
    QTest::newRow("date from the panel's text") << QStringLiteral("Data_Nascimento") << QVariant(QStringLiteral("29/02/2000"))
                                                << true << QVariant(QDate(2000, 2, 29));
    QTest::newRow("date from ISO text") << QStringLiteral("Data_Nascimento") << QVariant(QStringLiteral("2000-02-29")) << true
                                        << QVariant(QDate(2000, 2, 29));
    QTest::newRow("impossible date refused") << QStringLiteral("Data_Nascimento") << QVariant(QStringLiteral("31/02/2000"))
                                             << false << QVariant();
    // Decimal columns keep text with a point: "72,5" and the double 1.65 become "72.5" and "1.65".
    QTest::newRow("Brazilian decimal") << QStringLiteral("Peso") << QVariant(QStringLiteral("72,5")) << true
                                       << QVariant(QStringLiteral("72.5"));
    QTest::newRow("decimal from a double") << QStringLiteral("Altura") << QVariant(1.65) << true << QVariant(QStringLiteral("1.65"));
    QTest::newRow("junk number refused") << QStringLiteral("Peso") << QVariant(QStringLiteral("pesado")) << false << QVariant();
    // A true of -1 and a false become the integers 1 and 0.
    QTest::newRow("program's true is 1") << QStringLiteral("PVEmailAvisar") << QVariant(-1) << true << QVariant(1);
    QTest::newRow("false is 0") << QStringLiteral("PVPermitirVisualizar") << QVariant(false) << true << QVariant(0);
    QTest::newRow("plan id whole number") << QStringLiteral("ID_Convenio_Plano") << QVariant(QStringLiteral("7")) << true
                                          << QVariant(qlonglong(7));
    // A field outside the patient columns is refused.
    QTest::newRow("unknown field") << QStringLiteral("Nome_Exame") << QVariant(QStringLiteral("x")) << false << QVariant();
}

void tst_PatientRecord::values()
{
    QFETCH(QString, field);
    QFETCH(QVariant, given);
    QFETCH(bool, accepted);
    QFETCH(QVariant, kept);
    PatientRecord r;
    QCOMPARE(r.setValue(field, given), accepted);
    if (accepted) {
        QCOMPARE(r.value(field), kept);
    } else {
        // A refused value leaves the field null instead of keeping the bad input.
        QVERIFY(r.value(field).isNull());
    }
}

void tst_PatientRecord::insertAndLoad()
{
    QFETCH(QString, engine);
    VL_PATIENTS_FIXTURE(fx, engine);
    PatientRecord r;
    // Fixes the time the record uses, so the test does not depend on the clock.
    r.setNow(QDateTime(QDate(2025, 3, 4), QTime(10, 30)));
    r.setFullName(QStringLiteral("Conceição Aparecida de Souza"));
    r.setValue(QStringLiteral("RG"), QStringLiteral("MG-12.345.678"));
    r.setValue(QStringLiteral("Data_Nascimento"), QDate(1980, 2, 29));
    r.setValue(QStringLiteral("Peso"), QStringLiteral("61,25"));
    r.setValue(QStringLiteral("Convênio"), QStringLiteral("Sant'Ana Saúde"));
    r.setValue(QStringLiteral("Senha_Internet"), QStringLiteral("A1B2C3D4"));
    // The user id is written to ID_Usuário_Alteração, which the query below reads back.
    QVERIFY2(r.insert(fx.userId), qPrintable(r.lastErrorText()));
    QVERIFY(r.id() > 0);

    QSqlQuery q(fx.db());
    q.prepare(QStringLiteral("SELECT Nome_Completo, Nome_Soundex, Nome_Meio_Soundex, Nome_Último_Soundex, ID_Usuário_Alteração, "
                             "PVEmailAvisar FROM Paciente WHERE ID_Paciente = ?"));
    q.addBindValue(r.id());
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Conceição Aparecida de Souza"));
    // The first name is coded from its unaccented form, so accents do not change the Soundex code.
    QCOMPARE(q.value(1).toString(), Soundex::code(QStringLiteral("Conceicao")));
    // The whole middle part, "Aparecida de", is coded as one value.
    QCOMPARE(q.value(2).toString(), Soundex::code(QStringLiteral("Aparecida de")));
    // Souza codes to S200.
    QCOMPARE(q.value(3).toString(), QStringLiteral("S200"));
    QCOMPARE(q.value(4).toInt(), fx.userId);
    // PVEmailAvisar was never set and is stored as 0.
    QCOMPARE(q.value(5).toInt(), 0);

    PatientRecord loaded;
    QVERIFY(loaded.load(r.id()));
    QCOMPARE(loaded.fullName(), QStringLiteral("Conceição Aparecida de Souza"));
    QCOMPARE(loaded.value(QStringLiteral("Data_Nascimento")).toDate(), QDate(1980, 2, 29));
    // "61,25" was stored as a decimal and reads back with a point.
    QCOMPARE(loaded.value(QStringLiteral("Peso")).toString(), QStringLiteral("61.25"));
    QCOMPARE(loaded.value(QStringLiteral("Convênio")).toString(), QStringLiteral("Sant'Ana Saúde"));
    QCOMPARE(loaded.value(QStringLiteral("Senha_Internet")).toString(), QStringLiteral("A1B2C3D4"));
    // A missing id makes load fail without setting an error.
    QVERIFY(!loaded.load(r.id() + 100));
    QVERIFY(!loaded.hasError());
}

// Each update recomputes the Soundex columns from the current name parts.
void tst_PatientRecord::updateKeepsSoundex()
{
    QFETCH(QString, engine);
    VL_PATIENTS_FIXTURE(fx, engine);
    const int id = fx.addPatient(QStringLiteral("Ana"), QString(), QStringLiteral("Lima"));
    PatientRecord r;
    QVERIFY(r.load(id));
    r.setFullName(QStringLiteral("Ana Beatriz Sousa"));
    QVERIFY2(r.update(fx.userId), qPrintable(r.lastErrorText()));
    // Sousa codes to S200, the same as Souza.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Nome_Último_Soundex FROM Paciente WHERE ID_Paciente = ?"), {id}).toString(),
             QStringLiteral("S200"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Nome_Meio_Soundex FROM Paciente WHERE ID_Paciente = ?"), {id}).toString(),
             Soundex::code(QStringLiteral("Beatriz")));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Nome_Completo FROM Paciente WHERE ID_Paciente = ?"), {id}).toString(),
             QStringLiteral("Ana Beatriz Sousa"));

    // A name part emptied leaves no stale code behind.
    r.setFullName(QStringLiteral("Ana Sousa"));
    QVERIFY(r.update(fx.userId));
    QVERIFY(fx.scalar(QStringLiteral("SELECT Nome_Meio_Soundex FROM Paciente WHERE ID_Paciente = ?"), {id}).isNull());

    // A record never loaded or inserted has no row to update, so update fails.
    PatientRecord gone;
    gone.setFullName(QStringLiteral("Ninguém"));
    QVERIFY(!gone.update(fx.userId));
}

// A repeated document is refused naming its field, compared trimmed and
// folded; a patient may keep its own documents.
void tst_PatientRecord::duplicates_data()
{
    // error is 0 when the save must succeed; otherwise it is the expected PatientRecord duplicate
    // code, with the offending field in field.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("update");
    QTest::addColumn<QString>("rg");
    QTest::addColumn<QString>("cic");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("field");
    for (const QString &engine : TestDatabases::engines()) {
        auto row = [&](const char *name, bool update, const char *rg, const char *cic, int error, const char *field) {
            QTest::addRow("%s: %s", qPrintable(engine), name)
                << engine << update << QString::fromUtf8(rg) << QString::fromUtf8(cic) << error << QString::fromUtf8(field);
        };
        // The stored RG ends in "X", so a lower-case "x" still counts as a match.
        row("new patient, RG held", false, "12.345-x", "", PatientRecord::DuplicateRg, "RG");
        row("new patient, RG held, typed with blanks", false, "  12.345-X ", "", PatientRecord::DuplicateRg, "RG");
        row("new patient, CIC held", false, "99", "111.222.333-44", PatientRecord::DuplicateCic, "CIC");
        // Both documents are held by the same patient; RG is checked first and reported.
        row("RG checked before CIC", false, "12.345-X", "111.222.333-44", PatientRecord::DuplicateRg, "RG");
        row("new patient, free documents", false, "77", "555", 0, "");
        // Loaded as the patient who owns these documents, so they do not count as duplicates.
        row("edited patient keeps its own", true, "55.555", "999.888.777-66", 0, "");
        row("edited patient takes another's CIC", true, "55.555", "111.222.333-44", PatientRecord::DuplicateCic, "CIC");
    }
}

void tst_PatientRecord::duplicates()
{
    QFETCH(QString, engine);
    QFETCH(bool, update);
    QFETCH(QString, rg);
    QFETCH(QString, cic);
    QFETCH(int, error);
    QFETCH(QString, field);
    VL_PATIENTS_FIXTURE(fx, engine);
    // holder owns the documents that the duplicate rows reuse.
    const int holder = fx.addPatient(QStringLiteral("Maria"), QString(), QStringLiteral("Souza"), QStringLiteral("12.345-X"),
                                     QStringLiteral("111.222.333-44"));
    const int edited = fx.addPatient(QStringLiteral("João"), QString(), QStringLiteral("Lima"), QStringLiteral("55.555"),
                                     QStringLiteral("999.888.777-66"));
    PatientRecord r;
    if (update)
        QVERIFY(r.load(edited));
    else
        r.setFullName(QStringLiteral("Pedro Alves"));
    r.setValue(QStringLiteral("RG"), rg);
    r.setValue(QStringLiteral("CIC"), cic);
    // Counted so that a refused save can be shown to insert nothing.
    const int before = fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Paciente")).toInt();
    const bool saved = update ? r.update(fx.userId) : r.insert(fx.userId);
    QCOMPARE(saved, error == 0);
    QCOMPARE(r.lastErrorNumber(), error);
    QCOMPARE(r.errorField(), field);
    if (error != 0) {
        // A refusal names the patient who already holds the document.
        QCOMPARE(r.duplicateHolderId(), holder);
        QVERIFY(!r.lastErrorText().isEmpty());
        QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Paciente")).toInt(), before);
        if (update)
            QCOMPARE(r.id(), edited);
    } else {
        QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Paciente")).toInt(), before + (update ? 0 : 1));
    }
}

void tst_PatientRecord::loadByDocuments()
{
    QFETCH(QString, engine);
    VL_PATIENTS_FIXTURE(fx, engine);
    const int maria = fx.addPatient(QStringLiteral("Maria"), QString(), QStringLiteral("Souza"), QStringLiteral("12.345-X"),
                                    QStringLiteral("111.222.333-44"), QStringLiteral("EXT-9"));
    // A patient with no documents, so the empty and blank lookups below must not match it.
    fx.addPatient(QStringLiteral("Sem"), QString(), QStringLiteral("Documento"));
    PatientRecord r;
    // The RG is trimmed and compared case-insensitively, like the duplicate check.
    QVERIFY(r.loadByRg(QStringLiteral(" 12.345-x ")));
    QCOMPARE(r.id(), maria);
    QVERIFY(r.loadByCic(QStringLiteral("111.222.333-44")));
    QCOMPARE(r.id(), maria);
    QVERIFY(r.loadByExternalId(QStringLiteral("EXT-9")));
    QCOMPARE(r.value(QStringLiteral("Nome_Último")).toString(), QStringLiteral("Souza"));
    // An empty RG finds nothing and resets the id to 0 instead of keeping the previous patient.
    QVERIFY(!r.loadByRg(QString()));
    QCOMPARE(r.id(), 0);
    QVERIFY(!r.loadByExternalId(QStringLiteral("EXT-1")));
    QVERIFY(!r.loadByCic(QStringLiteral("  ")));
}

QTEST_GUILESS_MAIN(tst_PatientRecord)
#include "tst_patientrecord.moc"
