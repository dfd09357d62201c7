/*
 * Tests PatientIntegration, which links exams to attendance-program codes and DICOM worklist
 * modalities. It covers translating codes to exam types and back, the checks run before an exam is
 * created from an attendance or worklist item, the list of a clinic's modalities, attendance
 * lookups, and turning a worklist item into an external patient. IntegrationFixture seeds exam
 * types, mapping rows and one existing exam on each engine. VL_INTEGRATION_FIXTURE builds that
 * fixture for the current data row. Each test that expects messages creates a
 * ScriptedMessageService before the call and then reads back what was shown.
 */
#include "app/MessageService.h"
#include "patients/Attendance.h"
#include "patients/PatientIntegration.h"
#include "PatientsFixture.h"

#include <QtTest>

// Exam types 10 (ES) and 11 (US) of the session's clinic, 20 (ES, CT) of
// another clinic; the attendance program's codes "END" and "USG".
class IntegrationFixture : public PatientsFixture
{
public:
    // Builds the shared base fixture, then adds rows that the rule tests below rely on by their
    // ids and codes.
    explicit IntegrationFixture(const QString &engine)
        : PatientsFixture(engine)
    {
        // If the base fixture could not open its database, seeding is skipped so that the macro
        // can report the fixture's error instead of failing on an insert.
        if (!isReady())
            return;
        // Exam type 20 shares modality ES with type 10 but belongs to the other clinic, which is
        // what the "mapped for two clinics" cases need.
        addExamType(20, QStringLiteral("Endoscopia Norte"), otherClinicId, QStringLiteral("ES"));
        addExamType(10, QStringLiteral("Endoscopia"), clinicId, QStringLiteral("ES"));
        // The modality is stored in lower case, so translate() shows that lookups ignore case and
        // the reverse lookup returns the stored spelling.
        addExamType(11, QStringLiteral("Ultrassom"), clinicId, QStringLiteral("us"));
        addExamType(21, QStringLiteral("Tomografia"), otherClinicId, QStringLiteral("CT"));
        // Type 12 has no modality, so it contributes nothing to clinicModalities().
        addExamType(12, QStringLiteral("Colposcopia"), clinicId);
        // Rows in table 3 map attendance codes to exam types; TCN points at the other clinic's
        // type 21. The OUT row sits in table 2, so no translation here should find it.
        exec(QStringLiteral("INSERT INTO IntegracaoRelacionamento (ID_IntegracaoRelacionamentoTabela, RelacionamentoValor, VLValor) "
                            "VALUES (3, 'END', 10), (3, 'USG', 11), (3, 'TCN', 21), (2, 'OUT', 12)"));
        // An exam whose origin number is AT-USED with type 10 makes END with AT-USED, and ES with
        // AT-USED, refused. USG with AT-USED resolves to type 11 and passes, so the check depends
        // on the code and the exam type together.
        exec(QStringLiteral("INSERT INTO Exame (Número_Exame, Tipo_Exame, Número_Origem) VALUES ('25000007EN', 10, 'AT-USED')"));
    }
};

// Declares the fixture in the calling scope. If it is not ready, a PostgreSQL row is skipped when
// PostgreSQL is not required; any other failure stops the test with the fixture's error text.
#define VL_INTEGRATION_FIXTURE(var, engine)                                                      \
    IntegrationFixture var(engine);                                                              \
    if (!var.isReady()) {                                                                        \
        if (QString(engine) == QLatin1String("postgresql") && !TestDatabases::postgresRequired()) \
            QSKIP("PostgreSQL not configured");                                                  \
        QFAIL(qPrintable(var.error()));                                                          \
    }

// Each database test runs once per engine through its _data slot; patientFromWorklist uses no
// database.
class tst_PatientIntegration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void translate_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void translate();
    void attendanceRules_data();
    void attendanceRules();
    void registersPhysicianAndMaterial_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void registersPhysicianAndMaterial();
    void worklistRules_data();
    void worklistRules();
    void clinicModalities_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void clinicModalities();
    void attendanceLookups_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void attendanceLookups();
    void patientFromWorklist();
};

// The boolean selects the direction. true maps a modality or attendance code to an exam type id as
// text, and false maps an id back to its modality.
void tst_PatientIntegration::translate()
{
    QFETCH(QString, engine);
    VL_INTEGRATION_FIXTURE(fx, engine);
    using PatientIntegration::Integracao_TipoExameEquivalenteObter;
    bool ok = false;
    // Mapped for two clinics: the session's clinic wins; modalities ignore case.
    QCOMPARE(Integracao_TipoExameEquivalenteObter(QStringLiteral("es"), true, &ok), QStringLiteral("10"));
    QVERIFY(ok);
    QCOMPARE(Integracao_TipoExameEquivalenteObter(QStringLiteral("US"), true), QStringLiteral("11"));
    QCOMPARE(Integracao_TipoExameEquivalenteObter(QStringLiteral("END"), true), QStringLiteral("10"));
    // CT exists only for the other clinic, yet it still translates; the clinic is enforced by the
    // validators, not here.
    QCOMPARE(Integracao_TipoExameEquivalenteObter(QStringLiteral("CT"), true), QStringLiteral("21"));
    QCOMPARE(Integracao_TipoExameEquivalenteObter(QStringLiteral("OUT"), true), QString());  // another mapping table
    // An unmapped code gives an empty string while ok stays true, so an empty result means "no
    // mapping" and not a database failure.
    QCOMPARE(Integracao_TipoExameEquivalenteObter(QStringLiteral("MR"), true, &ok), QString());
    QVERIFY(ok);
    QCOMPARE(Integracao_TipoExameEquivalenteObter(QStringLiteral("11"), false), QStringLiteral("us"));
    // An id containing a quote yields an empty string.
    QCOMPARE(Integracao_TipoExameEquivalenteObter(QStringLiteral("x'y"), false), QString());
}

// A type of 0 marks a refused attendance, which must show exactly the given message and title.
// Note that the titles differ by a trailing "!".
void tst_PatientIntegration::attendanceRules_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typeCode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    for (const QString &engine : TestDatabases::engines()) {
        auto row = [&](const char *name, const char *typeCode, const char *code, int type, const char *message, const char *title) {
            QTest::addRow("%s: %s", qPrintable(engine), name) << engine << QString::fromUtf8(typeCode) << QString::fromUtf8(code)
                                                              << type << QString::fromUtf8(message) << QString::fromUtf8(title);
        };
        row("mapped type of this clinic", "USG", "AT-1", 11, "", "");
        row("unmapped type", "RX", "AT-1", 0,
            "Tipo de exame 'RX' obtido através do programa de integração não associado com nenhum tipo de exame do Vellumar.",
            "Atenção!");
        row("type of another clinic", "TCN", "AT-1", 0,
            "Tipo de exame 'TCN' obtido através do programa de integração está associado com um tipo de exame que não pertence a está clínica.",
            "Atenção!");
        // Refused because exam 25000007EN already came from AT-USED with type 10, the type END
        // resolves to.
        row("attendance already made an exam", "END", "AT-USED", 0,
            "Código de atendimento 'AT-USED' já está cadastrado no Vellumar como número de exame '25000007EN'.", "Atenção");
        // The same attendance code passes when it resolves to a type that no existing exam
        // combines with it.
        row("same code, other type", "USG", "AT-USED", 11, "", "");
    }
}

void tst_PatientIntegration::attendanceRules()
{
    QFETCH(QString, engine);
    QFETCH(QString, typeCode);
    QFETCH(QString, code);
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(QString, title);
    VL_INTEGRATION_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    Attendance a;
    a.code = code;
    a.examTypeCode = typeCode;
    // Starts at -1 so that a refusal can be shown to leave the output untouched.
    int examType = -1;
    // The return value is true exactly for accepted rows, and only then is the resolved type
    // written.
    QCOMPARE(PatientIntegration::Integracao_CriarExameValidar(a, &examType), type != 0);
    if (type != 0) {
        QCOMPARE(examType, type);
        QVERIFY(messages.shown().isEmpty());
    } else {
        QCOMPARE(examType, -1);
        QCOMPARE(messages.texts(), QStringList{message});
        QCOMPARE(messages.shown().first().title, title);
    }
}

// Validation also registers the requesting physician and the collected material. The name
// containing an apostrophe checks that values are bound rather than pasted into SQL.
void tst_PatientIntegration::registersPhysicianAndMaterial()
{
    QFETCH(QString, engine);
    VL_INTEGRATION_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Paciente_Médico (Paciente_Médico, Paciente_Médico_CRM) VALUES (?, ?)"),
                    {QStringLiteral("Dr. Já Cadastrado"), QStringLiteral("CRM-1")}));
    Attendance a;
    a.code = QStringLiteral("AT-9");
    a.examTypeCode = QStringLiteral("END");
    a.requestingPhysician = QStringLiteral("Dra. Ana D'Ávila");
    a.requestingPhysicianCrm = QStringLiteral("CRM-2");
    a.material = QStringLiteral("Fragmento d'estômago");
    int type = 0;
    QVERIFY(PatientIntegration::Integracao_CriarExameValidar(a, &type));
    // A second validation of the same attendance must find the physician and material it just
    // added instead of inserting them again.
    QVERIFY(PatientIntegration::Integracao_CriarExameValidar(a, &type));  // twice: no doubles
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Paciente_Médico WHERE Paciente_Médico = ? AND Paciente_Médico_CRM = ?"),
                       {a.requestingPhysician, a.requestingPhysicianCrm}).toInt(), 1);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Material_Coletado WHERE Material_Coletado = ?"), {a.material}).toInt(), 1);

    // A physician known by the CRM alone is not added again.
    a.requestingPhysician = QStringLiteral("Dr. Outro Nome");
    // CRM-1 already belongs to "Dr. Já Cadastrado", so a different name with that CRM adds no row
    // and the count stays at 2 (that physician and Ana).
    a.requestingPhysicianCrm = QStringLiteral("CRM-1");
    // An empty material adds nothing, so Material_Coletado keeps its single row.
    a.material.clear();
    QVERIFY(PatientIntegration::Integracao_CriarExameValidar(a, &type));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Paciente_Médico")).toInt(), 2);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Material_Coletado")).toInt(), 1);
    QVERIFY(messages.shown().isEmpty());
}

// The same rules as attendanceRules, keyed by DICOM modality and accession number; only the
// message text is compared, not the title.
void tst_PatientIntegration::worklistRules_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("modality");
    QTest::addColumn<QString>("accession");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    for (const QString &engine : TestDatabases::engines()) {
        auto row = [&](const char *name, const char *modality, const char *accession, int type, const char *message) {
            QTest::addRow("%s: %s", qPrintable(engine), name)
                << engine << QString::fromUtf8(modality) << QString::fromUtf8(accession) << type << QString::fromUtf8(message);
        };
        row("modality of this clinic", "US", "ACC-1", 11, "");
        // ES maps to types 10 and 20; the session's clinic type 10 is chosen.
        row("modality mapped for two clinics", "ES", "ACC-1", 10, "");
        row("unmapped modality", "MR", "ACC-1", 0,
            "Modalidade 'MR' obtida através do worklist não associada com nenhum tipo de exame do Vellumar.");
        row("modality of another clinic", "CT", "ACC-1", 0,
            "Modalidade 'CT' obtida através do worklist está associado com um tipo de exame que não pertence a está clínica.");
        row("accession already made an exam", "ES", "AT-USED", 0,
            "Número de acesso 'AT-USED' já está cadastrado no Vellumar como número de exame '25000007EN'.");
    }
}

void tst_PatientIntegration::worklistRules()
{
    QFETCH(QString, engine);
    QFETCH(QString, modality);
    QFETCH(QString, accession);
    QFETCH(int, type);
    QFETCH(QString, message);
    VL_INTEGRATION_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    WorklistItem item;
    item.modality = modality;
    item.accessionNumber = accession;
    int examType = -1;
    QCOMPARE(PatientIntegration::DICOM_CriarExameValidar(item, &examType), type != 0);
    // On refusal the output must still hold its initial -1.
    QCOMPARE(examType, type != 0 ? type : -1);
    QCOMPARE(messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
}

// The expected list joins the clinic's own modalities (ES, and "us" upper-cased to US) with the
// table 3 codes that point at its types (END, USG). TCN points at the other clinic, and OUT is in
// table 2.
void tst_PatientIntegration::clinicModalities()
{
    QFETCH(QString, engine);
    VL_INTEGRATION_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    QStringList modalities;
    QVERIFY(PatientIntegration::clinicModalities(fx.clinicId, &modalities));
    // Sorted because the order of the returned list is not part of the contract.
    modalities.sort();
    QCOMPARE(modalities, (QStringList{QStringLiteral("END"), QStringLiteral("ES"), QStringLiteral("US"), QStringLiteral("USG")}));
    // An id 50 past the other clinic's has no exam types, so the call fails and shows one message.
    const int empty = fx.otherClinicId + 50;
    QVERIFY(!PatientIntegration::clinicModalities(empty, &modalities));
    // The list held four entries from the previous call, so a failing call must clear it.
    QVERIFY(modalities.isEmpty());
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("Tipos de exame que a clínica executa não está associado e nenhuma modalidade DICOM.")});
}

void tst_PatientIntegration::attendanceLookups()
{
    QFETCH(QString, engine);
    VL_INTEGRATION_FIXTURE(fx, engine);
    // Rows added: A-2 (USG, record PR-1, Jan 2) with a physician; A-1 (END, PR-1, Jan 1); and A-1
    // again (USG, PR-2, Jan 3). Code A-1 is therefore ambiguous without its type.
    const QString insert = QStringLiteral(
        "INSERT INTO IntegracaoAtendimento (Código_Atendimento, Código_Tipo_Exame_Origem, ID_Paciente_Origem, Prontuário, "
        "Requisitante, Requisitante_CRM, Material, Data) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    QVERIFY(fx.exec(insert, {QStringLiteral("A-2"), QStringLiteral("USG"), QStringLiteral("P1"), QStringLiteral("PR-1"),
                             QStringLiteral("Dr. Sant'Ana"), QStringLiteral("CRM-5"), QStringLiteral("Sangue"),
                             QDateTime(QDate(2025, 1, 2), QTime(9, 0))}));
    QVERIFY(fx.exec(insert, {QStringLiteral("A-1"), QStringLiteral("END"), QStringLiteral("P1"), QStringLiteral("PR-1"),
                             QString(), QString(), QString(), QDateTime(QDate(2025, 1, 1), QTime(8, 0))}));
    QVERIFY(fx.exec(insert, {QStringLiteral("A-1"), QStringLiteral("USG"), QStringLiteral("P2"), QStringLiteral("PR-2"),
                             QString(), QString(), QString(), QDateTime(QDate(2025, 1, 3), QTime(8, 0))}));
    IntegrationAttendances lookups;
    Attendance a;
    // The code is trimmed before lookup, so surrounding blanks still find A-2.
    QVERIFY(lookups.findByCode(QStringLiteral(" A-2 "), &a));
    QCOMPARE(a.recordNumber, QStringLiteral("PR-1"));
    QCOMPARE(a.requestingPhysician, QStringLiteral("Dr. Sant'Ana"));
    QCOMPARE(a.requestingPhysicianCrm, QStringLiteral("CRM-5"));
    // text() is the code followed by the date as dd/MM/yyyy HH:mm.
    QCOMPARE(a.text(), QStringLiteral("A-2 - 02/01/2025 09:00"));
    // The type picks the PR-2 row out of the two A-1 rows.
    QVERIFY(lookups.findByCodeAndType(QStringLiteral("A-1"), QStringLiteral("USG"), &a));
    QCOMPARE(a.recordNumber, QStringLiteral("PR-2"));
    // A-2 exists only with USG, so this fails. It leaves the attendance invalid and sets no error
    // number, which separates "not found" from a query failure.
    QVERIFY(!lookups.findByCodeAndType(QStringLiteral("A-2"), QStringLiteral("END"), &a));
    QVERIFY(!a.isValid());
    QCOMPARE(lookups.lastErrorNumber(), 0);
    QList<Attendance> list;
    // Both PR-1 attendances return, A-1 first; that order matches both their codes and their
    // dates.
    QVERIFY(lookups.listForRecord(QStringLiteral("PR-1"), &list));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).code, QStringLiteral("A-1"));
    QCOMPARE(list.at(1).code, QStringLiteral("A-2"));
}

// Needs no database; checks which worklist fields land in which patient columns.
void tst_PatientIntegration::patientFromWorklist()
{
    WorklistItem item;
    item.patientId = QStringLiteral("P100");
    // DICOM order is family^given^middle; the given name goes to Nome, the middle one to Nome_Meio
    // and the family name to Nome_Último.
    item.patientName = PersonName::fromDicom(QStringLiteral("DA SILVA^JOÃO^PEDRO"));
    item.patientBirthDate = QDate(1980, 2, 29);
    item.patientSex = QStringLiteral("M");
    const ExternalPatient p = PatientIntegration::patientFromWorklist(item);
    QCOMPARE(p.externalId(), QStringLiteral("P100"));
    QCOMPARE(p.text(QStringLiteral("Prontuário")), QStringLiteral("P100"));
    QCOMPARE(p.text(QStringLiteral("Nome")), QStringLiteral("JOÃO"));
    QCOMPARE(p.text(QStringLiteral("Nome_Meio")), QStringLiteral("PEDRO"));
    QCOMPARE(p.text(QStringLiteral("Nome_Último")), QStringLiteral("DA SILVA"));
    QCOMPARE(p.value(QStringLiteral("Data_Nascimento")).toDate(), QDate(1980, 2, 29));
    QCOMPARE(p.text(QStringLiteral("Sexo")), QStringLiteral("M"));
    // Fields the worklist does not carry are absent, not present with an empty value.
    QVERIFY(!p.has(QStringLiteral("RG")));

    // A name with a single component goes to Nome and leaves Nome_Último empty.
    item.patientName = PersonName::fromDicom(QStringLiteral("ANÔNIMO"));
    // Sex "O" is not carried into the patient, while "M" was kept above.
    item.patientSex = QStringLiteral("O");
    const ExternalPatient single = PatientIntegration::patientFromWorklist(item);
    QCOMPARE(single.text(QStringLiteral("Nome")), QStringLiteral("ANÔNIMO"));
    QCOMPARE(single.text(QStringLiteral("Nome_Último")), QString());
    QVERIFY(!single.has(QStringLiteral("Sexo")));
}

QTEST_GUILESS_MAIN(tst_PatientIntegration)
#include "tst_patientintegration.moc"
