/*
 * Tests three pieces of patient import. ExternalPatientSource reads a patient from the other
 * system's database by record number. IntegrationConfig, consultExternalByDefault and
 * ExternalRefreshSettings read and save the import configuration. ExternalPatientImport::copy
 * writes an ExternalPatient into Paciente and returns the local id: it inserts when the external
 * key is new and otherwise refreshes only the fields ExternalRefreshSettings marks. RG or CIC
 * values another local patient holds are dropped and logged in Paciente_Documento_Conflito.
 * Results are checked through PatientRecord and direct queries on the PatientsFixture database,
 * and ScriptedMessageService records any message shown.
 */
#include "app/MessageService.h"
#include "data/Database.h"
#include "patients/ExternalPatientImport.h"
#include "patients/ExternalPatientSource.h"
#include "patients/IntegrationConfig.h"
#include "patients/PatientRecord.h"
#include "PatientsFixture.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Puts the key into the values under ID_Paciente_Externo, overriding any key already in them.
ExternalPatient external(const QString &key, const QVariantMap &values)
{
    ExternalPatient p;
    p.values = values;
    p.values.insert(QStringLiteral("ID_Paciente_Externo"), key);
    return p;
}

// Values chosen to exercise normalization and quoting: apostrophes, accents, lower-case sex, a
// leap-day birth date and a plan name longer than 30 characters. No external key is included.
QVariantMap fullPatient()
{
    return {
        {QStringLiteral("Nome"), QStringLiteral("Ana")},
        {QStringLiteral("Nome_Meio"), QStringLiteral("Maria")},
        {QStringLiteral("Nome_Último"), QStringLiteral("Sant'Ana")},
        {QStringLiteral("RG"), QStringLiteral("11.111")},
        {QStringLiteral("CIC"), QStringLiteral("111.111.111-11")},
        {QStringLiteral("Endereço"), QStringLiteral("Rua D'Ajuda, 10")},
        {QStringLiteral("Cidade"), QStringLiteral("São Paulo")},
        {QStringLiteral("Sexo"), QStringLiteral("f")},
        {QStringLiteral("Data_Nascimento"), QStringLiteral("1980-02-29")},
        {QStringLiteral("Peso"), 61.5},
        {QStringLiteral("Prontuário"), QStringLiteral("PR-1")},
        {QStringLiteral("Convênio"), QStringLiteral("Sant'Ana Saúde Assistência Médica Integral")},
    };
}

} // namespace

// Slots with engine data run once per engine. externalSource runs once, against SQLite files in a
// temporary directory.
class tst_ExternalPatientImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void externalSource();
    void configuration_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void configuration();
    void copyNew_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void copyNew();
    void droppedDocuments_data();
    void droppedDocuments();
    void refresh_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void refresh();
    void refreshWithoutSettings_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void refreshWithoutSettings();
    void registeredPlanSpelling_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void registeredPlanSpelling();
};

// The other system's table, with its unaccented column names.
void tst_ExternalPatientImport::externalSource()
{
    // Holds the SQLite files; they are removed when the directory object goes out of scope.
    QTemporaryDir dir;
    const ConnectionString connection(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("externo.db")));
    {
        Database::Error error;
        // MayCreate creates the file. This preparing connection is closed before the source opens
        // its own.
        QVERIFY(Database::open(QStringLiteral("prepare_externo"), connection, &error, Database::OpenMode::MayCreate));
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("prepare_externo")));
        // Has no CIC or Telefone column, which the checks below rely on.
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE PacienteExterno (ID_Paciente_Externo TEXT, Nome TEXT, Nome_Meio TEXT, "
                                      "Nome_Ultimo TEXT, RG TEXT, Endereco TEXT, Raca TEXT, Data_Nascimento TEXT, Profissao TEXT, "
                                      "Numero_Convenio TEXT, Prontuario TEXT, Convenio TEXT, Peso REAL)")));
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO PacienteExterno VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")));
        // Bound in column order; Nome_Meio is bound as a null QVariant.
        for (const QVariant &v : QVariantList{QStringLiteral("E-77"), QStringLiteral("João"), QVariant(), QStringLiteral("D'Ávila"),
                                              QStringLiteral("22.222"), QStringLiteral("Av. Brasil, 5"), QStringLiteral("Parda"),
                                              QStringLiteral("1975-12-31"), QStringLiteral("Médico"), QStringLiteral("998877"),
                                              QStringLiteral("PR-77"), QStringLiteral("Unimed"), 80.25})
            q.addBindValue(v);
        QVERIFY(q.exec());
    }
    Database::close(QStringLiteral("prepare_externo"));

    ExternalPatientSource source(connection);
    ExternalPatient p;
    // The blanks around the record number are trimmed before matching "PR-77".
    QVERIFY2(source.findByRecordNumber(QStringLiteral(" PR-77 "), &p), qPrintable(source.lastErrorText()));
    QCOMPARE(p.externalId(), QStringLiteral("E-77"));
    // The source maps the unaccented column names onto the accented field names used locally.
    QCOMPARE(p.text(QStringLiteral("Nome_Último")), QStringLiteral("D'Ávila"));
    QCOMPARE(p.text(QStringLiteral("Endereço")), QStringLiteral("Av. Brasil, 5"));
    QCOMPARE(p.text(QStringLiteral("Raça")), QStringLiteral("Parda"));
    QCOMPARE(p.text(QStringLiteral("Profissão")), QStringLiteral("Médico"));
    QCOMPARE(p.text(QStringLiteral("Número_Convênio")), QStringLiteral("998877"));
    QCOMPARE(p.text(QStringLiteral("Convênio")), QStringLiteral("Unimed"));
    QCOMPARE(p.text(QStringLiteral("Prontuário")), QStringLiteral("PR-77"));
    // A column that exists but holds null is still carried.
    QVERIFY(p.has(QStringLiteral("Nome_Meio")));
    // Columns the table lacks are not carried, so a refresh cannot blank them.
    QVERIFY(!p.has(QStringLiteral("CIC")));
    QVERIFY(!p.has(QStringLiteral("Telefone")));

    // Not found returns false with error number 0 and leaves the values empty, so it is not
    // reported as an error.
    QVERIFY(!source.findByRecordNumber(QStringLiteral("PR-1"), &p));
    QCOMPARE(source.lastErrorNumber(), 0);
    QVERIFY(p.values.isEmpty());

    // An empty connection string is reported as NotConfigured.
    ExternalPatientSource none{ConnectionString()};
    QVERIFY(!none.findByRecordNumber(QStringLiteral("PR-77"), &p));
    QCOMPARE(none.lastErrorNumber(), int(ExternalPatientSource::NotConfigured));

    // A database without the table fails, and the failure carries text.
    ExternalPatientSource empty(ConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("vazio.db"))));
    QVERIFY(!empty.findByRecordNumber(QStringLiteral("PR-77"), &p));
    QVERIFY(!empty.lastErrorText().isEmpty());
    // Closes the source's own named connection so it does not outlive the test.
    Database::close(ExternalPatientSource::connectionName());
}

void tst_ExternalPatientImport::configuration()
{
    QFETCH(QString, engine);
    VL_PATIENTS_FIXTURE(fx, engine);
    IntegrationConfig config;
    QVERIFY(config.load());
    // With no saved row, there is no external source and the type is 0.
    QVERIFY(!config.hasExternalSource());
    QCOMPARE(config.externalPatientType(), 0);
    config.setExternalPatient(true, IntegrationConfig::DicomWorklist);
    // The saved days before and after are read back below.
    config.setWorklistWindow(2, 5);
    QVERIFY(config.save());
    config.setExternalPatient(true, 4);
    QVERIFY(config.save());  // the one row is updated, not doubled
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM IntegracaoInstalacao")).toInt(), 1);

    IntegrationConfig read;
    QVERIFY(read.load());
    QVERIFY(read.hasExternalSource());
    QCOMPARE(read.externalPatientType(), 4);
    QCOMPARE(read.worklistDaysBefore(), 2);
    QCOMPARE(read.worklistDaysAfter(), 5);

    // An unknown type is read as 0, which turns the external source off.
    QVERIFY(fx.exec(QStringLiteral("UPDATE IntegracaoInstalacao SET Paciente_Externo_Tipo = 9")));
    QVERIFY(read.load());
    QCOMPARE(read.externalPatientType(), 0);
    QVERIFY(!read.hasExternalSource());

    // False while Padrão_Paciente has no row; true once a row sets the flag to 1.
    QVERIFY(!consultExternalByDefault());
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Padrão_Paciente (Consultar_BD_Externo) VALUES (1)")));
    QVERIFY(consultExternalByDefault());

    ExternalRefreshSettings refresh;
    // Without a settings row, load returns false but hasError stays false, so "nothing configured"
    // is told apart from a failure.
    QVERIFY(!refresh.load());
    QVERIFY(!refresh.hasError());
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Padrao_Paciente_Externo (RG, CIC, Convênio) VALUES (1, 1, 1)")));
    QVERIFY(refresh.load());
    // Field names are matched regardless of case ("rg" for the RG column). A column not set is
    // false.
    QVERIFY(refresh.refreshes(QStringLiteral("rg")));
    QVERIFY(refresh.refreshes(QStringLiteral("Convênio")));
    QVERIFY(!refresh.refreshes(QStringLiteral("Nome")));
}

void tst_ExternalPatientImport::copyNew()
{
    QFETCH(QString, engine);
    VL_PATIENTS_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    ExternalPatientImport import;
    // The first copy of key E-1 inserts a new patient.
    const int id = import.copy(external(QStringLiteral("E-1"), fullPatient()), fx.userId);
    QVERIFY2(id > 0, qPrintable(messages.texts().join(QLatin1Char('|'))));
    QVERIFY(messages.shown().isEmpty());
    QVERIFY(import.inserted());
    QVERIFY(!import.droppedDocuments());

    PatientRecord r;
    QVERIFY(r.load(id));
    QCOMPARE(r.fullName(), QStringLiteral("Ana Maria Sant'Ana"));
    QCOMPARE(r.value(QStringLiteral("ID_Paciente_Externo")).toString(), QStringLiteral("E-1"));
    // Sex is stored upper case and the weight reads back as "61.5".
    QCOMPARE(r.value(QStringLiteral("Sexo")).toString(), QStringLiteral("F"));
    QCOMPARE(r.value(QStringLiteral("Data_Nascimento")).toDate(), QDate(1980, 2, 29));
    QCOMPARE(r.value(QStringLiteral("Peso")).toString(), QStringLiteral("61.5"));
    QCOMPARE(r.value(QStringLiteral("Endereço")).toString(), QStringLiteral("Rua D'Ajuda, 10"));
    // The 42-character plan is registered, and kept, under its first 30.
    const QString plan = QStringLiteral("Sant'Ana Saúde Assistência Méd");
    QCOMPARE(plan.size(), 30);
    QCOMPARE(r.value(QStringLiteral("Convênio")).toString(), plan);
    // Exactly one plan row is registered under the shortened name.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Convênio WHERE Convênio = ?"), {plan}).toInt(), 1);

    // Copying the same patient again refreshes it: no second patient, no second plan.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Padrao_Paciente_Externo (RG, CIC, Convênio) VALUES (1, 1, 1)")));
    // The same key returns the same id and reports no insertion.
    QCOMPARE(import.copy(external(QStringLiteral("E-1"), fullPatient()), fx.userId), id);
    QVERIFY(!import.inserted());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Paciente")).toInt(), 1);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Convênio")).toInt(), 1);

    // A patient without an external key is not copied.
    QCOMPARE(import.copy(ExternalPatient{fullPatient()}, fx.userId), 0);
    QVERIFY(messages.shown().isEmpty());
}

// Documents another local patient holds are dropped, the copy goes on, and
// the log keeps what was dropped and who holds it.
void tst_ExternalPatientImport::droppedDocuments_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("rg");
    QTest::addColumn<QString>("cic");
    QTest::addColumn<bool>("rgDropped");
    QTest::addColumn<bool>("cicDropped");
    for (const QString &engine : TestDatabases::engines()) {
        QTest::addRow("%s: CIC held", qPrintable(engine)) << engine << QStringLiteral("33.333") << QStringLiteral("111.111.111-11") << false << true;
        // An RG with surrounding blanks still matches the holder's "11.111" and is logged trimmed.
        QTest::addRow("%s: RG held", qPrintable(engine)) << engine << QStringLiteral(" 11.111 ") << QStringLiteral("333") << true << false;
        QTest::addRow("%s: both held", qPrintable(engine)) << engine << QStringLiteral("11.111") << QStringLiteral("111.111.111-11") << true << true;
    }
}

void tst_ExternalPatientImport::droppedDocuments()
{
    QFETCH(QString, engine);
    QFETCH(QString, rg);
    QFETCH(QString, cic);
    QFETCH(bool, rgDropped);
    QFETCH(bool, cicDropped);
    VL_PATIENTS_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    // This holder has both RG "11.111" and CIC "111.111.111-11".
    const int holder = fx.addPatient(QStringLiteral("Maria"), QString(), QStringLiteral("Souza"), QStringLiteral("11.111"),
                                     QStringLiteral("111.111.111-11"));
    QVariantMap values = fullPatient();
    values.insert(QStringLiteral("RG"), rg);
    values.insert(QStringLiteral("CIC"), cic);
    ExternalPatientImport import;
    import.setNow(QDateTime(QDate(2025, 5, 6), QTime(7, 8, 9)));
    const int id = import.copy(external(QStringLiteral("E-2"), values), fx.userId);
    QVERIFY2(id > 0 && id != holder, qPrintable(messages.texts().join(QLatin1Char('|'))));
    QVERIFY(messages.shown().isEmpty());
    QVERIFY(import.droppedDocuments());

    PatientRecord r;
    QVERIFY(r.load(id));
    // A dropped document is stored as null; the other is kept.
    QCOMPARE(r.value(QStringLiteral("RG")).isNull(), rgDropped);
    QCOMPARE(r.value(QStringLiteral("CIC")).isNull(), cicDropped);
    QCOMPARE(r.fullName(), QStringLiteral("Ana Maria Sant'Ana"));

    QSqlQuery q(fx.db());
    // Exactly one log row. A document not dropped has empty text and holder id 0.
    QVERIFY(q.exec(QStringLiteral("SELECT ID_Paciente, RG_Descartado, CIC_Descartado, ID_Paciente_RG, ID_Paciente_CIC, Data, "
                                  "ID_Usuário FROM Paciente_Documento_Conflito")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), id);
    QCOMPARE(q.value(1).toString(), rgDropped ? rg.trimmed() : QString());
    QCOMPARE(q.value(2).toString(), cicDropped ? cic : QString());
    QCOMPARE(q.value(3).toInt(), rgDropped ? holder : 0);
    QCOMPARE(q.value(4).toInt(), cicDropped ? holder : 0);
    QCOMPARE(q.value(5).toDateTime(), QDateTime(QDate(2025, 5, 6), QTime(7, 8, 9)));
    QCOMPARE(q.value(6).toInt(), fx.userId);
    QVERIFY(!q.next());
}

void tst_ExternalPatientImport::refresh()
{
    QFETCH(QString, engine);
    VL_PATIENTS_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    // This patient holds RG "99.999", which a later copy tries to take.
    const int other = fx.addPatient(QStringLiteral("Outro"), QString(), QStringLiteral("Paciente"), QStringLiteral("99.999"));
    const int local = fx.addPatient(QStringLiteral("Ana"), QString(), QStringLiteral("Lima"), QStringLiteral("55.555"),
                                    QStringLiteral("555"), QStringLiteral("E-3"));
    QVERIFY(fx.exec(QStringLiteral("UPDATE Paciente SET Telefone = ?, Cidade = ? WHERE ID_Paciente = ?"),
                    {QStringLiteral("1111-1111"), QStringLiteral("Campinas"), local}));
    // Marks RG, Cidade and Convênio as refreshed; Nome and Telefone are not.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Padrao_Paciente_Externo (RG, Cidade, Convênio) VALUES (1, 1, 1)")));

    // RG and Cidade are refreshed, the name is not; a field the source lacks stays.
    ExternalPatientImport import;
    QCOMPARE(import.copy(external(QStringLiteral("E-3"), {{QStringLiteral("Nome"), QStringLiteral("Anastácia")},
                                                          {QStringLiteral("RG"), QStringLiteral("66.666")},
                                                          {QStringLiteral("Cidade"), QStringLiteral("Santos")},
                                                          {QStringLiteral("Convênio"), QStringLiteral("Bradesco Saúde")}}),
                         fx.userId),
             local);
    QVERIFY(messages.shown().isEmpty());
    PatientRecord r;
    QVERIFY(r.load(local));
    QCOMPARE(r.fullName(), QStringLiteral("Ana Lima"));
    QCOMPARE(r.value(QStringLiteral("RG")).toString(), QStringLiteral("66.666"));
    QCOMPARE(r.value(QStringLiteral("Cidade")).toString(), QStringLiteral("Santos"));
    // Telefone is absent from the source values, so it keeps its local value.
    QCOMPARE(r.value(QStringLiteral("Telefone")).toString(), QStringLiteral("1111-1111"));
    QCOMPARE(r.value(QStringLiteral("Convênio")).toString(), QStringLiteral("Bradesco Saúde"));

    // An RG another patient holds keeps the patient's own and is logged.
    QCOMPARE(import.copy(external(QStringLiteral("E-3"), {{QStringLiteral("RG"), QStringLiteral("99.999")}}), fx.userId), local);
    QVERIFY(r.load(local));
    QCOMPARE(r.value(QStringLiteral("RG")).toString(), QStringLiteral("66.666"));
    // lastConflict reports the RG dropped on the last copy and the patient holding it.
    QCOMPARE(import.lastConflict().droppedRg, QStringLiteral("99.999"));
    QCOMPARE(import.lastConflict().rgHolderId, other);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT RG_Descartado FROM Paciente_Documento_Conflito WHERE ID_Paciente = ?"), {local}).toString(),
             QStringLiteral("99.999"));
}

// With no refresh-settings row, copy still returns the local id but shows a message and changes
// nothing.
void tst_ExternalPatientImport::refreshWithoutSettings()
{
    QFETCH(QString, engine);
    VL_PATIENTS_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    const int local = fx.addPatient(QStringLiteral("Ana"), QString(), QStringLiteral("Lima"), QStringLiteral("55.555"),
                                    QString(), QStringLiteral("E-4"));
    ExternalPatientImport import;
    QCOMPARE(import.copy(external(QStringLiteral("E-4"), {{QStringLiteral("RG"), QStringLiteral("66.666")}}), fx.userId), local);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Não localizado valores de 'PadraoPacienteExterno'")});
    QCOMPARE(fx.scalar(QStringLiteral("SELECT RG FROM Paciente WHERE ID_Paciente = ?"), {local}).toString(), QStringLiteral("55.555"));
}

// registerPlan trims the name and matches an existing plan regardless of case and accents,
// returning the registered spelling. A new name is inserted as given. An empty name returns true,
// yields empty text and inserts nothing.
void tst_ExternalPatientImport::registeredPlanSpelling()
{
    QFETCH(QString, engine);
    VL_PATIENTS_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Convênio (Convênio) VALUES (?)"), {QStringLiteral("SAÚDE CAIXA")}));
    ExternalPatientImport import;
    QString stored;
    QVERIFY(import.registerPlan(QStringLiteral("  Saude Caixa "), &stored));
    QCOMPARE(stored, QStringLiteral("SAÚDE CAIXA"));
    QVERIFY(import.registerPlan(QStringLiteral("Sant'Ana"), &stored));
    QCOMPARE(stored, QStringLiteral("Sant'Ana"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Convênio")).toInt(), 2);
    QVERIFY(import.registerPlan(QString(), &stored));
    QVERIFY(stored.isEmpty());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Convênio")).toInt(), 2);
    QVERIFY(messages.shown().isEmpty());
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(tst_ExternalPatientImport)
#include "tst_externalpatientimport.moc"
