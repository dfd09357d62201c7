/*
 * End-to-end tests that log in through the program's windows against a prepared database, once per
 * engine row. They cover an exam started from an attendance of the integrated program, one started
 * from a DICOM worklist step served by a local peer, and the refresh of an exam's patient from the
 * external patient source. Each row fills the integration tables and an SQLite file of external
 * patients, drives the patient and main windows with simulated clicks, then checks the panel and
 * the stored rows. A scripted message service records every message and gives the answer to
 * confirmations. initTestCase redirects the configuration home once; cleanup ends the program and
 * closes the source connection after every row, so the next row reopens both.
 */
#include "app/MessageService.h"
#include "app/Session.h"
#include "components/fieldpanel/FieldPanel.h"
#include "data/Database.h"
#include "patients/ExternalPatientSource.h"
#include "patients/frmPaciente.h"
#include "workspace/frmPrincipal.h"
#include "workspace/ProgramWindows.h"
#include "TestDatabases.h"
#include "WorklistPeer.h"
#include "WorkspaceFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

// The exam and the integrated systems. A new exam started from what the
// patient window hands over (an attendance of the integrated program or a
// DICOM worklist item) has the panel filled, the type and its number preset,
// and carries its origin number and link, so the same attendance or item
// cannot start a second exam. The exam's patient is refreshed from the
// external patient source by its record number.
class tst_ExamIntegration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    // Both origins run once for each database engine row that engineRows adds.
    void fromAttendance_data() { engineRows(); }
    void fromAttendance();
    void fromWorklist_data() { engineRows(); }
    void fromWorklist();
    void patientRefresh_data();
    void patientRefresh();

private:
    static void engineRows()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    // The shared part of both origins: automatic numbers for type 1, who may
    // register exams, and the external source the patient window searches.
    static bool prepare(WorkspaceFixture &fixture, int sourceType, const QString &mappedCode);
    // Clicks "Novo" while `script` works the patient window that opens.
    static void typeInto(FieldPanel *panel, const QString &field, const QString &text);
    // Picks the client in the panel's ID_Cliente field before each save.
    static void chooseClient(frmPrincipal *window);
    // Runs a query with one bound value on the shared connection and returns the first column of
    // the first row. It returns an invalid QVariant when the query fails or finds nothing, which
    // then compares as 0 or an empty string.
    static QVariant value(WorkspaceFixture &fixture, const QString &sql, const QString &number);
    // The other system's patient table in a file of the fixture's folder,
    // configured as the external patient source.
    static bool addExternalPatients(WorkspaceFixture &fixture, const QList<QStringList> &rows);

    // Serves as the configuration home for the whole run.
    QTemporaryDir m_home;
    // Owns the windows opened by logInThroughWindows until endProgram releases them in cleanup.
    std::unique_ptr<ProgramWindows> m_windows;
};

void tst_ExamIntegration::initTestCase()
{
    // Set before any window starts, so configuration the program writes lands in the temporary
    // folder.
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
}

void tst_ExamIntegration::cleanup()
{
    // QtTest runs cleanup even after a failed check returned early, so every row starts with no
    // program open.
    endProgram(m_windows);
    // Closed so the next row opens the source against its own fixture's file.
    Database::close(ExternalPatientSource::connectionName());
}

bool tst_ExamIntegration::prepare(WorkspaceFixture &fixture, int sourceType, const QString &mappedCode)
{
    // The && chain stops at the first failing statement. Type 1 gets automatic numbering for the
    // current year, with Último_Número at 000009 and Zera_Numeração off, so its next exam is
    // number 000010. IntegracaoRelacionamento maps mappedCode to 1, and both origins then open a
    // type 1 exam. The installation row turns the external source on with sourceType.
    return fixture.grant(QStringLiteral("CadastrarExames"), 2) && fixture.grant(QStringLiteral("AlterarPaciente"), 1)
           && fixture.exec(QStringLiteral("UPDATE Exame_Tipo SET Numeração_Automática = 1, Ano_Atual = ?, Último_Número = '000009', "
                                          "Zera_Numeração = 0 WHERE Código_Tipo = 1"),
                           {QString::number(QDate::currentDate().year())})
           && fixture.exec(QStringLiteral("INSERT INTO IntegracaoRelacionamento (ID_IntegracaoRelacionamentoTabela, RelacionamentoValor, "
                                          "VLValor) VALUES (3, ?, 1)"),
                           {mappedCode})
           && fixture.exec(QStringLiteral("INSERT INTO IntegracaoInstalacao (Paciente_Externo_Ativo, Paciente_Externo_Tipo, "
                                          "DICOM_Dias_Antes, DICOM_Dias_Depois) VALUES (1, ?, 1, 3)"),
                           {sourceType})
           && fixture.exec(QStringLiteral("INSERT INTO Padrão_Paciente (Consultar_BD_Externo) VALUES (1)"));
}

void tst_ExamIntegration::typeInto(FieldPanel *panel, const QString &field, const QString &text)
{
    // A missing editor, or one that is not a line edit, fails the test. QVERIFY2 returns only from
    // this helper, so the caller goes on after the failure is recorded.
    auto *edit = qobject_cast<QLineEdit *>(panel->editor(field));
    QVERIFY2(edit, qPrintable(field));
    edit->setFocus();
    // Selecting everything first makes the typed text replace what the field holds.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

void tst_ExamIntegration::chooseClient(frmPrincipal *window)
{
    chooseInPanel(window->panel(), QStringLiteral("ID_Cliente"), QStringLiteral("Clínica Santa Luzia"));
}

QVariant tst_ExamIntegration::value(WorkspaceFixture &fixture, const QString &sql, const QString &number)
{
    // The fixture's own connection, which reads what the program saved.
    QSqlQuery q(fixture.sharedDb());
    q.prepare(sql);
    q.addBindValue(number);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

bool tst_ExamIntegration::addExternalPatients(WorkspaceFixture &fixture, const QList<QStringList> &rows)
{
    // folder() is joined straight to the file name, so it must end with a separator.
    const QString external = fixture.folder() + QStringLiteral("externo.db");
    bool ok = false;
    {
        Database::Error error;
        // A connection name of its own keeps this fill apart from the program's source connection,
        // and MayCreate lets the file be created.
        if (!Database::open(QStringLiteral("fill_externo"), ConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + external),
                            &error, Database::OpenMode::MayCreate))
            return false;
        // The query lives in the inner block so it is destroyed before Database::close drops the
        // connection; QSqlDatabase warns when a connection is removed while a query still uses it.
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("fill_externo")));
        // If the table already exists, this fails and ok stays false for the whole call.
        ok = q.exec(QStringLiteral("CREATE TABLE PacienteExterno (ID_Paciente_Externo TEXT, Nome TEXT, Nome_Ultimo TEXT, Sexo TEXT, "
                                   "Prontuario TEXT, Telefone TEXT, RG TEXT)"));
        q.prepare(QStringLiteral("INSERT INTO PacienteExterno VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (const QStringList &row : rows) {
            for (const QString &value : row)
                q.addBindValue(value.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(value));
            // One failed insert makes ok false, but later rows are still attempted.
            ok = ok && q.exec();
        }
    }
    Database::close(QStringLiteral("fill_externo"));
    // The program is pointed at this file even when filling failed.
    fixture.setConfig(ExternalPatientSource::configurationKey(), QStringLiteral("Provider=SQLite;Data Source=") + external);
    return ok;
}

void tst_ExamIntegration::fromAttendance()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    // A PostgreSQL row is skipped only when no server is configured and none is required; any
    // other unready fixture fails.
    if (!fixture.isReady() && engine == QLatin1String("postgresql") && !TestDatabases::postgresRequired())
        QSKIP("PostgreSQL not configured");
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(prepare(fixture, 2, QStringLiteral("END")));
    // Atualizar_Status_Atendimento is on for the clinic, which is checked later through the
    // attendance's Status.
    QVERIFY(fixture.exec(QStringLiteral("INSERT INTO IntegracaoClinica (ID_Clinica, Ativo, Somente_Com_Atendimento, "
                                        "Atualizar_Status_Atendimento) VALUES (?, 1, 0, 1)"),
                         {fixture.clinicId()}));
    // The attendance names a field the layout lacks: that one stays unset.
    QVERIFY(fixture.exec(QStringLiteral("INSERT INTO IntegracaoAtendimento (Código_Atendimento, Código_Tipo_Exame_Origem, ID_Paciente_Origem, "
                                        "Prontuário, Requisitante, Requisitante_CRM, Material, Código_Extra1, Campos_XML) "
                                        "VALUES ('AT-1', 'END', 'E-60', 'PR-60', ?, 'CRM-9', 'Biópsia gástrica', 'X1', ?)"),
                         {QStringLiteral("Dr. Sant'Ana"),
                          QStringLiteral("<campos><campo nome=\"Número_Convênio\" valor=\"C-555\"/>"
                                         "<campo nome=\"Campo_Que_Não_Existe\" valor=\"x\"/></campos>")}));

    // The other system's patients, as the attendance program keeps them.
    QVERIFY(addExternalPatients(fixture, {{QStringLiteral("E-60"), QStringLiteral("Caio"), QStringLiteral("Prado"), QStringLiteral("M"),
                                           QStringLiteral("PR-60"), QString(), QString()}}));

    // Created before login; its recorded texts are joined into failure messages to show what the
    // program said.
    ScriptedMessageService messages;
    frmPrincipal *main = nullptr;
    main = logInThroughWindows(fixture, m_windows, QString::fromLatin1(WorkspaceFixture::Login),
                               QString::fromLatin1(WorkspaceFixture::Password));
    QVERIFY(main);
    // Runs inside the patient window. It checks that external mode is preselected, types the
    // attendance code into the external panel, searches, then confirms.
    auto pickAttendance = [this](frmPaciente *patients) {
        QVERIFY(patients->findChild<QCheckBox *>(QStringLiteral("chkExterno"))->isChecked());
        typeInto(patients->findChild<FieldPanel *>(QStringLiteral("pnlExterno")), QStringLiteral("Código_Atendimento"),
                 QStringLiteral("AT-1"));
        QTest::mouseClick(patients->findChild<QToolButton *>(QStringLiteral("cmdBuscar")), Qt::LeftButton);
        QTest::mouseClick(patients->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
        // When OK is refused, as with a repeated attendance, the window stays open; closing it
        // ends the pick with no exam started.
        if (patients->isVisible())
            patients->close();
    };
    startNewExam(main, pickAttendance);
    QVERIFY2(main->isEditing(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    FieldPanel *panel = main->panel();
    // Type 1 numbering set up by prepare: the current year's last two digits, then 000010 (one
    // past 000009), then AP.
    const QString number = QDate::currentDate().toString(QStringLiteral("yy")) + QStringLiteral("000010AP");
    QCOMPARE(panel->value(QStringLiteral("Tipo_Exame")).toInt(), 1);
    QCOMPARE(panel->value(QStringLiteral("Número_Exame")).toString(), number);
    // First name and last name of the external row, joined with a blank.
    QCOMPARE(panel->value(QStringLiteral("Paciente")).toString(), QStringLiteral("Caio Prado"));
    QCOMPARE(panel->value(QStringLiteral("Paciente_Médico")).toString(), QStringLiteral("Dr. Sant'Ana"));
    QCOMPARE(panel->value(QStringLiteral("Material_Coletado")).toString(), QStringLiteral("Biópsia gástrica"));
    // Comes from the attendance's XML fields; the field the layout lacks sets nothing.
    QCOMPARE(panel->value(QStringLiteral("Número_Convênio")).toString(), QStringLiteral("C-555"));

    chooseClient(main);
    messages.clear();
    // Clicking Novo while editing saves the exam: afterwards editing has ended and the rows exist.
    QTest::mouseClick(main->findChild<QPushButton *>(QStringLiteral("Novo")), Qt::LeftButton);
    // Saving must show no message; any text shown becomes the failure text.
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QVERIFY(!main->isEditing());
    QCOMPARE(value(fixture, QStringLiteral("SELECT Tipo_Exame FROM Exame WHERE Número_Exame = ?"), number).toInt(), 1);
    QCOMPARE(value(fixture, QStringLiteral("SELECT Número_Origem FROM Exame WHERE Número_Exame = ?"), number).toString(),
             QStringLiteral("AT-1"));
    QCOMPARE(value(fixture, QStringLiteral("SELECT Paciente_Médico_CRM FROM Exame WHERE Número_Exame = ?"), number).toString(),
             QStringLiteral("CRM-9"));
    QCOMPARE(value(fixture, QStringLiteral("SELECT Material_Coletado FROM Exame WHERE Número_Exame = ?"), number).toString(),
             QStringLiteral("Biópsia gástrica"));
    QCOMPARE(value(fixture, QStringLiteral("SELECT Número_Convênio FROM Exame WHERE Número_Exame = ?"), number).toString(),
             QStringLiteral("C-555"));
    // The link keeps what the attendance came with; the program learns the attendance was taken.
    QCOMPARE(fixture.rowsOf(QStringLiteral("ExameIntegracao"), number), 1);
    // || joins the columns in both SQLite and PostgreSQL; a NULL column makes the whole result
    // NULL. DICOM reads 0 for an attendance, and 1 in the worklist test.
    QCOMPARE(value(fixture, QStringLiteral("SELECT Código_Atendimento || '/' || Código_Tipo_Exame_Origem || '/' || ID_Paciente_Origem "
                                           "|| '/' || Código_Extra1 || '/' || DICOM FROM ExameIntegracao WHERE Número_Exame = ?"),
                   number)
                 .toString(),
             QStringLiteral("AT-1/END/E-60/X1/0"));
    // Status becomes 1 once the exam is saved.
    QCOMPARE(value(fixture, QStringLiteral("SELECT Status FROM IntegracaoAtendimento WHERE Código_Atendimento = ?"), QStringLiteral("AT-1"))
                 .toString(),
             QStringLiteral("1"));

    // The same attendance again: the patient window refuses it, nothing starts.
    messages.clear();
    // AT-1 is already linked through ExameIntegracao, so the patient window refuses it and names
    // the existing exam number.
    startNewExam(main, pickAttendance);
    QVERIFY(!main->isEditing());
    QVERIFY2(messages.texts().contains(QStringLiteral("Código de atendimento 'AT-1' já está cadastrado no Vellumar como número de exame '")
                                       + number + QStringLiteral("'.")),
             qPrintable(messages.texts().join(QLatin1Char('|'))));
    // Exactly one exam remains, so the refused pick saved nothing.
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame")), 1);
}

void tst_ExamIntegration::fromWorklist()
{
    QFETCH(QString, engine);
    // The step is served by external tools; without them the row is skipped before any fixture is
    // built.
    if (!WorklistPeer::toolsAvailable())
        QSKIP("DCMTK's wlmscpfs and dump2dcm are not installed (package dcmtk)");
    WorkspaceFixture fixture(engine);
    if (!fixture.isReady() && engine == QLatin1String("postgresql") && !TestDatabases::postgresRequired())
        QSKIP("PostgreSQL not configured");
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(prepare(fixture, 5, QStringLiteral("ES")));
    WorklistPeer peer;
    // ISO_IR 192 is DICOM's UTF-8 character set. The person name is given family^given, and the
    // panel shows it given name first. The step carries accession number ACC100 and modality ES
    // and is scheduled for today.
    QVERIFY2(peer.addStep(QStringLiteral("es"), {"ISO_IR 192", QStringLiteral("CONCEIÇÃO^MARIA").toUtf8(), "P100", QDate(1975, 12, 31),
                                                 "F", "ACC100", "ES", QDate::currentDate(), "101500", "Colonoscopia"}),
             qPrintable(peer.error()));
    QVERIFY2(peer.start(), qPrintable(peer.error()));

    ScriptedMessageService messages;
    frmPrincipal *main = logInThroughWindows(fixture, m_windows, QString::fromLatin1(WorkspaceFixture::Login),
                                             QString::fromLatin1(WorkspaceFixture::Password));
    QVERIFY(main);
    // Points the program's worklist query at the local peer; set after login, on the session then
    // in use.
    Session::current().dicomStationSettings = peer.stationSettings();
    // Needs no typing: searching returns the single step, and OK takes it.
    auto pickStep = [](frmPaciente *patients) {
        QTest::mouseClick(patients->findChild<QToolButton *>(QStringLiteral("cmdBuscar")), Qt::LeftButton);
        QTest::mouseClick(patients->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
        if (patients->isVisible())
            patients->close();
    };
    startNewExam(main, pickStep);
    QVERIFY2(main->isEditing(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    FieldPanel *panel = main->panel();
    const QString number = QDate::currentDate().toString(QStringLiteral("yy")) + QStringLiteral("000010AP");
    QCOMPARE(panel->value(QStringLiteral("Tipo_Exame")).toInt(), 1);
    QCOMPARE(panel->value(QStringLiteral("Número_Exame")).toString(), number);
    QCOMPARE(panel->value(QStringLiteral("Paciente")).toString(), QStringLiteral("MARIA CONCEIÇÃO"));

    chooseClient(main);
    messages.clear();
    QTest::mouseClick(main->findChild<QPushButton *>(QStringLiteral("Novo")), Qt::LeftButton);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    // Número_Origem keeps the accession number.
    QCOMPARE(value(fixture, QStringLiteral("SELECT Número_Origem FROM Exame WHERE Número_Exame = ?"), number).toString(),
             QStringLiteral("ACC100"));
    QCOMPARE(value(fixture, QStringLiteral("SELECT Paciente FROM Exame WHERE Número_Exame = ?"), number).toString(),
             QStringLiteral("MARIA CONCEIÇÃO"));
    // Código_Atendimento holds the accession number, Modalidade the modality and
    // ID_Paciente_Origem the patient ID.
    QCOMPARE(value(fixture, QStringLiteral("SELECT Código_Atendimento || '/' || Modalidade || '/' || ID_Paciente_Origem || '/' || DICOM "
                                           "FROM ExameIntegracao WHERE Número_Exame = ?"),
                   number)
                 .toString(),
             QStringLiteral("ACC100/ES/P100/1"));
    // Only its presence is checked, not its value.
    QVERIFY(!value(fixture, QStringLiteral("SELECT Estudo_DICOM FROM ExameIntegracao WHERE Número_Exame = ?"), number).toString().isEmpty());

    // The same step again is refused by its accession number.
    messages.clear();
    startNewExam(main, pickStep);
    QVERIFY(!main->isEditing());
    QVERIFY2(messages.texts().contains(QStringLiteral("Número de acesso 'ACC100' já está cadastrado no Vellumar como número de exame '")
                                       + number + QStringLiteral("'.")),
             qPrintable(messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame")), 1);
}

// The refresh button of the exam panel: its refusals in order, the
// confirmation, the source's answers, and the refresh of what the source
// settings mark, after which the exam takes the patient and is being edited.
void tst_ExamIntegration::patientRefresh_data()
{
    // Every scenario is crossed with every engine. An empty text means only the title prefix is
    // compared, because the failure title carries the error after "Erro - ".
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    const struct { const char *scenario; const char *text; const char *title; } cases[] = {
        {"editing", "Antes de atualizar o cadastro de pacientes, salve ou cancele o exame.", "Atenção!"},
        {"no exam", "Selecione um exame.", "Atenção!"},
        {"no patients registry", "Usuário não tem permissão para acessar o cadastro de pacientes.", "Atenção!"},
        {"no patient change", "Usuário não tem permissão para alterar o paciente do exame.", "Atenção!"},
        {"patient missing", "O paciente '999' não foi localizado na nossa base.", "Atenção!"},
        {"answered no", "Tem certeza que deseja atualizar os dados?", "Atenção!"},
        {"source fails", "", "Erro - "},
        {"not in the source", "Paciente 'PR-2' não localizado no banco de integração.", "Atenção!"},
        {"empty key", "ID_Paciente_Externo obtido esta vazio, dados não serão atualizados.", "Atenção!"},
        {"other key", "ID_Paciente_Externo obtido 'E-9', diferente do salvo anteriormente 'E-1', dados não serão atualizados.", "Atenção!"},
        {"refreshed", "Tem certeza que deseja atualizar os dados?", "Atenção!"},
    };
    for (const QString &engine : TestDatabases::engines())
        for (const auto &c : cases)
            QTest::addRow("%s: %s", qPrintable(engine), c.scenario)
                << engine << QString::fromLatin1(c.scenario) << QString::fromUtf8(c.text) << QString::fromUtf8(c.title);
}

void tst_ExamIntegration::patientRefresh()
{
    QFETCH(QString, engine);
    QFETCH(QString, scenario);
    QFETCH(QString, text);
    QFETCH(QString, title);
    WorkspaceFixture fixture(engine);
    if (!fixture.isReady() && engine == QLatin1String("postgresql") && !TestDatabases::postgresRequired())
        QSKIP("PostgreSQL not configured");
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    // The external source is active, which is what shows the refresh button.
    QVERIFY(fixture.exec(QStringLiteral("INSERT INTO IntegracaoInstalacao (Paciente_Externo_Ativo, Paciente_Externo_Tipo) VALUES (1, 1)")));
    // The source refreshes the name and the telephone, never the RG.
    QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Padrao_Paciente_Externo (Nome, RG, Telefone) VALUES (1, 0, 1)")));
    // Each permission is granted except in the scenario that tests its refusal.
    QVERIFY(fixture.grant(QStringLiteral("CadastrarPacientes"), scenario == QLatin1String("no patients registry") ? 0 : 2));
    QVERIFY(fixture.grant(QStringLiteral("alterarPacientedoExame"), scenario == QLatin1String("no patient change") ? 0 : 2));
    // The patient is linked to external key E-1. Its record number is PR-1, except in "not in the
    // source", where PR-2 has no row in the source.
    QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Paciente (Nome, Nome_Último, Nome_Completo, Sexo, RG, Telefone, Prontuário, "
                                        "ID_Paciente_Externo) VALUES ('Rita', 'Souza', 'Rita Souza', 'F', '11.111', '3333-0000', ?, 'E-1')"),
                         {scenario == QLatin1String("not in the source") ? QStringLiteral("PR-2") : QStringLiteral("PR-1")}));
    // The patient just inserted has the highest id.
    const int patient = fixture.scalar(QStringLiteral("SELECT MAX(ID_Paciente) FROM Paciente"));
    // With no exam, "Selecione um exame." must be the first refusal.
    if (scenario != QLatin1String("no exam")) {
        WorkspaceFixture::Exam exam;
        exam.number = QStringLiteral("24000001AP");
        exam.patient = QStringLiteral("Rita Souza");
        exam.stages = false;
        QVERIFY(fixture.addExam(exam));
        // In "patient missing" the exam points at id 999, which is absent from Paciente.
        QVERIFY(fixture.exec(QStringLiteral("UPDATE Exame SET ID_Paciente = ? WHERE Número_Exame = '24000001AP'"),
                             {scenario == QLatin1String("patient missing") ? 999 : patient}));
    }
    // The source row's key: NULL, a different key, or the stored E-1.
    const QString key = scenario == QLatin1String("empty key") ? QString()
                        : scenario == QLatin1String("other key") ? QStringLiteral("E-9")
                                                                 : QStringLiteral("E-1");
    QVERIFY(addExternalPatients(fixture, {{key, QStringLiteral("Rita de Cássia"), QStringLiteral("Souza"), QStringLiteral("F"),
                                           QStringLiteral("PR-1"), QStringLiteral("3333-9999"), QStringLiteral("22.222")}}));
    // A file inside a folder that does not exist makes opening the source fail.
    if (scenario == QLatin1String("source fails"))
        fixture.setConfig(ExternalPatientSource::configurationKey(),
                          QStringLiteral("Provider=SQLite;Data Source=") + fixture.folder() + QStringLiteral("não-existe/externo.db"));

    ScriptedMessageService messages;
    frmPrincipal *main = logInThroughWindows(fixture, m_windows, QString::fromLatin1(WorkspaceFixture::Login),
                                             QString::fromLatin1(WorkspaceFixture::Password));
    QVERIFY(main);
    // The button must exist and be shown before any scenario is tried.
    QToolButton *button = main->actionButton(QStringLiteral("btnPacienteExternoAtualizar"));
    QVERIFY(button);
    QVERIFY(!button->isHidden());
    // Editing starts first so the editing refusal comes before every other check.
    if (scenario == QLatin1String("editing"))
        main->Exame_Edicao_Iniciar();
    messages.clear();
    // The answer applies to the confirmation; only "answered no" declines it.
    messages.answer(scenario == QLatin1String("answered no") ? MessageService::No : MessageService::Yes);
    QTest::mouseClick(button, Qt::LeftButton);

    QVERIFY(!messages.shown().isEmpty());
    const auto &last = messages.shown().last();
    if (text.isEmpty()) {
        QVERIFY2(last.title.startsWith(title), qPrintable(last.title));
    } else {
        QCOMPARE(last.text, text);
        QCOMPARE(last.title, title);
    }
    const bool refreshed = scenario == QLatin1String("refreshed");
    // After the confirmation, the source's refusals come second.
    const bool asked = QStringList{QStringLiteral("source fails"), QStringLiteral("not in the source"), QStringLiteral("empty key"),
                                   QStringLiteral("other key")}
                           .contains(scenario);
    QCOMPARE(messages.shown().size(), asked ? 2 : 1);
    if (asked)
        QCOMPARE(messages.shown().first().text, QStringLiteral("Tem certeza que deseja atualizar os dados?"));
    QSqlQuery stored(fixture.sharedDb());
    // The id is an int, inserted with arg.
    QVERIFY(stored.exec(QStringLiteral("SELECT Nome, Telefone, RG FROM Paciente WHERE ID_Paciente = %1").arg(patient)));
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toString(), refreshed ? QStringLiteral("Rita de Cássia") : QStringLiteral("Rita"));
    QCOMPARE(stored.value(1).toString(), refreshed ? QStringLiteral("3333-9999") : QStringLiteral("3333-0000"));
    QCOMPARE(stored.value(2).toString(), QStringLiteral("11.111"));
    // Editing is on after a refresh, or still on in the "editing" scenario where it was started
    // beforehand.
    QCOMPARE(main->isEditing(), refreshed || scenario == QLatin1String("editing"));
    if (refreshed)
        QCOMPARE(main->panel()->value(QStringLiteral("Paciente")).toString(), QStringLiteral("Rita de Cássia Souza"));
}

// Uses QTEST_MAIN because the tests create widgets.
QTEST_MAIN(tst_ExamIntegration)
#include "tst_examintegration.moc"
