/*
 * Tests ExamEditSave, which writes the edits made to an already signed exam from a panel of field
 * values into the bound rsExame recordset and the Exame table, and can withdraw the signature and
 * sign again through ExamSigning. For each engine row, prepare() adds two signed exams, gives
 * kExam an earlier signer and date, a requesting doctor and two page PDFs, and opens rsExame on
 * kExam; BoundPanel then mirrors that row as the window's panel does. save() takes the panel, a
 * SettingsStore, a refresh callback, the re-sign flag and an optional ExamSigning, and returns an
 * Outcome. The tests check its result and focus, the stored columns, the shown messages and the
 * PDF folder. cleanup releases the connection and resets DataEnvironment so each row opens its own
 * recordset.
 */
#include "app/MessageService.h"
#include "app/SettingsStore.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "printing/signing/ExamSigning.h"
#include "workspace/examedit/ExamEditSave.h"
#include "TestDatabases.h"
#include "WorkspaceFixture.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

namespace {

// The exam every test edits; kOther exists so failedWrite can clash with its key.
const QString kExam = QStringLiteral("24000001AP");
const QString kOther = QStringLiteral("24000002AP");
const QString kOutputs = QStringLiteral("É obrigatório configurar ao menos um tipo de saída para o exame.");
// Expected as the last message whenever the data are saved but the re-sign step fails.
const QString kWithdrawFailed = QStringLiteral("O exame foi salvo com sucesso, porém a remoção da assinatura falhou, tente novamente.");
// Who signed the exam before the edit: a signer whose signature the master may withdraw.
constexpr int kOldSigner = 900;
// An old date, so a new signature's date (today) is told apart from this one.
const QDate kOldSignatureDate(2020, 1, 2);

// The fields of the shipped layout of the window, as the bound panel holds them.
const QStringList &layoutFields()
{
    // Names are the column names; BoundPanel keys the panel by their upper-case form.
    static const QStringList fields{
        QStringLiteral("Número_Exame"), QStringLiteral("Tipo_Exame"), QStringLiteral("Tipo_Exame_Extra"),
        QStringLiteral("Data_Exame"), QStringLiteral("Paciente"), QStringLiteral("Procedência"),
        QStringLiteral("Paciente_Médico"), QStringLiteral("Convênio"), QStringLiteral("ID_Convenio_Plano"),
        QStringLiteral("Número_Convênio"), QStringLiteral("Categoria"), QStringLiteral("ID_Sistema"),
        QStringLiteral("Material_Coletado"), QStringLiteral("Data_coleta"), QStringLiteral("Data_Mestruação"),
        QStringLiteral("ID_Cliente"), QStringLiteral("Patologista_Responsável"), QStringLiteral("qtd_ch"),
        QStringLiteral("qtd_exames"), QStringLiteral("Valor_Exame"), QStringLiteral("Sair_Impresso"),
        QStringLiteral("Sair_EmailProcedência"), QStringLiteral("Sair_EmailRequisitante"),
        QStringLiteral("Sair_EmailPaciente"), QStringLiteral("Sair_Site"), QStringLiteral("Atlas"),
    };
    return fields;
}

// The panel bound to the row: it shows the row, and what it is given goes
// into the row at once, as the bound panel does.
struct BoundPanel
{
    // Points at the DataEnvironment recordset opened by prepare; cleanup resets that environment.
    Recordset *row = nullptr;
    // Keyed by upper-case field name, the form save() and the tests use ("CATEGORIA",
    // "NÚMERO_EXAME").
    NewExam::Panel panel;

    // Each field starts with the row's current value and the label field + ":", which is the name
    // the mandatory message quotes ("O campo 'Categoria:").
    explicit BoundPanel(Recordset *exam) : row(exam)
    {
        for (const QString &field : layoutFields())
            panel.insert(field.toUpper(), NewExam::PanelField{row->value(field), true, field + QLatin1Char(':')});
    }
    // Writes both the panel and the row, leaving a pending edit in the row; tests that assign
    // panel[...] directly change only the panel.
    void set(const QString &field, const QVariant &value)
    {
        panel[field.toUpper()].value = value;
        row->setValue(field, value);
    }
    // Removes a field from the panel, as if the layout did not show it.
    void drop(const QString &field) { panel.remove(field.toUpper()); }
};

// Returns the first column of the first row as text; "<no row>" when the query fails or is empty,
// and "<null>" for NULL, so those cases compare distinctly from an empty string.
QString text(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return QStringLiteral("<no row>");
    return q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString();
}

} // namespace

// Saving a signed exam's edited data without the window: the checks that
// differ from a new exam's, the values written, a failed write, and the
// signature withdrawn and given again only when both may happen.
class tst_ExamEditSave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void checks_data();
    void checks();
    void doctor_data();
    void doctor();
    void resign_data();
    void resign();
    void resignRefused_data();
    void resignRefused();
    void failedWrite_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void failedWrite();
    void resignSetting_data();
    void resignSetting();

private:
    // The fixture with the signed exam kExam (and kOther), the rsExame of
    // kExam and the page PDFs of its signature in the PDF folder.
    bool prepare(WorkspaceFixture &fixture, Recordset **exam);
    ExamSigning::Context context(WorkspaceFixture &fixture) const;
    QStringList pagePdfs(WorkspaceFixture &fixture) const;

    QTemporaryDir m_home;
};

void tst_ExamEditSave::initTestCase()
{
    // Any configuration written under the XDG config location during the run goes into m_home,
    // which lives as long as the test object.
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
}

void tst_ExamEditSave::cleanup()
{
    ConnectionHolder::release();
    // Drops the rsExame opened by prepare, so the next row reopens it on its own fixture's
    // connection.
    DataEnvironment::resetInstance();
}

bool tst_ExamEditSave::prepare(WorkspaceFixture &fixture, Recordset **exam)
{
    const QString connection = fixture.sharedDb().connectionName();
    // The connection is held before addExam and the recordset open; any failure makes the calling
    // test fail at QVERIFY.
    if (!ConnectionHolder::setConnection(connection))
        return false;
    for (const QString &number : {kExam, kOther}) {
        WorkspaceFixture::Exam e;
        e.number = number;
        e.signedExam = true;
        e.stages = false;
        if (!fixture.addExam(e))
            return false;
    }
    // Signer kOldSigner, the old date and Sair_Impresso = 1 are set for kExam only; the printed
    // output keeps the outputs check from refusing unless a row turns every output off.
    if (!fixture.exec(QStringLiteral("UPDATE Exame SET ID_Usuário_Assinatura = ?, Data_Assinatura = ?, Paciente_Médico = ?, "
                                     "Paciente_Médico_CRM = ?, Paciente_Médico_DR_DRA = ?, Sair_Impresso = 1 WHERE Número_Exame = ?"),
                      {kOldSigner, kOldSignatureDate, QStringLiteral("Dr. Paulo Mendes"), QStringLiteral("CRM 77"),
                       QStringLiteral("Dr."), kExam})
        || !fixture.exec(QStringLiteral("INSERT INTO Usuario_Assinatura_Digital (ID_Usuario, Em_Uso, Permite_Retirar_Assinatura) "
                                        "VALUES (?, 0, 1)"),
                         {kOldSigner})
        || !fixture.exec(QStringLiteral("UPDATE Paciente_Médico SET Paciente_Médico_CRM = ?, DR_DRA = ? WHERE Paciente_Médico = ?"),
                         {QStringLiteral("CRM 77"), QStringLiteral("Dr."), QStringLiteral("Dr. Paulo Mendes")})
        || !fixture.exec(QStringLiteral("INSERT INTO Paciente_Médico (Paciente_Médico, Paciente_Médico_CRM, DR_DRA) VALUES (?, ?, ?)"),
                         {QStringLiteral("Dra. Rita Costa"), QStringLiteral("CRM 55"), QStringLiteral("Dra.")}))
        return false;
    QDir().mkpath(fixture.folder() + QStringLiteral("pdf"));
    // Two page PDFs named <number>_01.pdf and _02.pdf with just a PDF header; the tests count or
    // list them to see whether the signature was withdrawn.
    for (const QString &name : {kExam + QStringLiteral("_01.pdf"), kExam + QStringLiteral("_02.pdf")}) {
        QFile file(fixture.folder() + QStringLiteral("pdf/") + name);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("%PDF-1.4\n");
    }
    Recordset *rs = DataEnvironment::instance().recordset(QStringLiteral("rsExame"));
    // Exame keyed by Número_Exame is where the recordset's edits are written back.
    rs->setUpdateTable(QStringLiteral("Exame"), {QStringLiteral("Número_Exame")});
    // The bound value selects only kExam, so the recordset holds one row.
    if (!rs->open(QStringLiteral("SELECT Exame.* FROM Exame WHERE Número_Exame = ?"), connection, {kExam}))
        return false;
    *exam = rs;
    return true;
}

ExamSigning::Context tst_ExamEditSave::context(WorkspaceFixture &fixture) const
{
    ExamSigning::Context c;
    c.userId = fixture.userId();
    c.userLogin = QString::fromLatin1(WorkspaceFixture::Login);
    // master is true by default; resignRefused clears it for its "not master" row.
    c.master = true;
    c.clinicId = fixture.clinicId();
    // Both folders end in "/", so file names can be appended directly.
    c.folders.pdf = fixture.folder() + QStringLiteral("pdf/");
    c.folders.signatures = fixture.folder() + QStringLiteral("assinaturas/");
    return c;
}

QStringList tst_ExamEditSave::pagePdfs(WorkspaceFixture &fixture) const
{
    // Sorted by name, so the list compares against {_01, _02} in a fixed order.
    return QDir(fixture.folder() + QStringLiteral("pdf")).entryList(QDir::Files, QDir::Name);
}

// --- The checks ------------------------------------------------------------------

void tst_ExamEditSave::checks_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("setup");     // statements run before the save
    QTest::addColumn<QString>("change");        // what the user does to the panel
    QTest::addColumn<QString>("message");       // empty: saved
    // Field the outcome should point at; compared case-insensitively in checks.
    QTest::addColumn<QString>("focus");
    const QString mandatory = QStringLiteral("' está configurado como campo obrigatório, portanto, antes de salvar o exame, "
                                             "preencha corretamente o mesmo.");
    for (const QString &engine : TestDatabases::engines()) {
        const QByteArray e = engine.toLatin1();
        // All five outputs off gives kOutputs with focus on Sair_Impresso; the category is also
        // set so no other check fires first.
        QTest::addRow("%s: every output off", e.constData())
            << engine << QStringList() << QStringLiteral("outputs off") << kOutputs << QStringLiteral("Sair_Impresso");
        // A field the layout does not show is checked on the row and named by its column.
        QTest::addRow("%s: mandatory column absent from the layout", e.constData())
            << engine << QStringList{QStringLiteral("INSERT INTO Padrão_Campos_Obrigatórios (ID_Tipo_Exame, Número_Origem) VALUES (1, 1)")}
            << QStringLiteral("category") << QStringLiteral("O campo 'Número_Origem") + mandatory << QStringLiteral("número_origem");
        // Same mandatory column, but the stored row holds 'A-7', so the check passes on the row's
        // value.
        QTest::addRow("%s: mandatory absent from the layout but stored", e.constData())
            << engine
            << QStringList{QStringLiteral("INSERT INTO Padrão_Campos_Obrigatórios (ID_Tipo_Exame, Número_Origem) VALUES (1, 1)"),
                           QStringLiteral("UPDATE Exame SET Número_Origem = 'A-7'")}
            << QStringLiteral("category") << QString() << QString();
        // Categoria is in the layout, so the message quotes its label "Categoria:" and the focus
        // is the field.
        QTest::addRow("%s: mandatory field emptied in the panel", e.constData())
            << engine << QStringList{QStringLiteral("INSERT INTO Padrão_Campos_Obrigatórios (ID_Tipo_Exame, Categoria) VALUES (1, 1)")}
            << QStringLiteral("category emptied") << QStringLiteral("O campo 'Categoria:") + mandatory << QStringLiteral("categoria");
        // The panel value 1 is refused as the 'Não se aplica' choice when Faturar Por is
        // mandatory.
        QTest::addRow("%s: billing mandatory and not applicable", e.constData())
            << engine
            << QStringList{QStringLiteral("INSERT INTO Padrão_Campos_Obrigatórios (ID_Tipo_Exame, FaturarPor) VALUES (1, 1)")}
            << QStringLiteral("billing 1")
            << QStringLiteral("Como o campo 'Faturar Por' está marcado como obrigatório deve-se escolher um valor diferente de "
                              "'Não se aplica'.")
            << QStringLiteral("ID_FaturarPor");
        // Type 4 keeps a row per extra type; the other extra type's row (first
        // by id) must not stand for this one.
        const QStringList extraRows{
            QStringLiteral("INSERT INTO Padrão_Campos_Obrigatórios (ID_Tipo_Exame, ID_Tipo_Exame_Extra) VALUES (4, 'Outro')"),
            QStringLiteral("INSERT INTO Padrão_Campos_Obrigatórios (ID_Tipo_Exame, ID_Tipo_Exame_Extra, Categoria) VALUES (4, 'Biópsia', 1)"),
            QStringLiteral("UPDATE Exame SET Tipo_Exame = 4")};
        // The 'Outro' row (lower id) lacks Categoria and the 'Biópsia' row requires it; only the
        // Biópsia exam is refused.
        QTest::addRow("%s: type 4 with the extra type's mandatory row", e.constData())
            << engine << (QStringList(extraRows) << QStringLiteral("UPDATE Exame SET Tipo_Exame_Extra = 'Biópsia'"))
            << QStringLiteral("category emptied") << QStringLiteral("O campo 'Categoria:") + mandatory << QStringLiteral("categoria");
        QTest::addRow("%s: type 4 of an extra type without that mandatory", e.constData())
            << engine << (QStringList(extraRows) << QStringLiteral("UPDATE Exame SET Tipo_Exame_Extra = 'Outro'"))
            << QStringLiteral("category emptied") << QString() << QString();
        // The patient's fields and the collection and menstruation dates are
        // not this window's to check: values the new-exam save refuses pass.
        QTest::addRow("%s: patient and dates unchecked", e.constData())
            << engine << QStringList() << QStringLiteral("unchecked fields") << QString() << QString();
        // A number of only blanks is refused with focus on Número_Exame.
        QTest::addRow("%s: empty number", e.constData())
            << engine << QStringList() << QStringLiteral("number emptied")
            << QStringLiteral("Digite o número do exame e pressione a tecla ENTER.") << QStringLiteral("Número_Exame");
    }
}

void tst_ExamEditSave::checks()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, setup);
    QFETCH(QString, change);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    Recordset *exam = nullptr;
    QVERIFY(prepare(fixture, &exam));
    for (const QString &sql : setup)
        QVERIFY2(fixture.exec(sql), qPrintable(sql));
    // Requery so the row sees the setup statements, such as Número_Origem = 'A-7' or Tipo_Exame =
    // 4.
    QVERIFY(exam->requery());
    // Read before any edit, so refused rows can prove nothing was written.
    const QString before = text(fixture.sharedDb(), QStringLiteral("SELECT Categoria FROM Exame WHERE Número_Exame = ?"), {kExam});

    BoundPanel bound(exam);
    if (change == QLatin1String("outputs off")) {
        for (const char *out : {"Sair_Impresso", "Sair_EmailProcedência", "Sair_EmailPaciente", "Sair_EmailRequisitante", "Sair_Site"})
            bound.set(QString::fromUtf8(out), 0);
        bound.set(QStringLiteral("Categoria"), QStringLiteral("APT"));
    } else if (change == QLatin1String("category")) {
        bound.set(QStringLiteral("Categoria"), QStringLiteral("APT"));
    } else if (change == QLatin1String("category emptied")) {
        // A null QString variant stands for a field the user emptied.
        bound.set(QStringLiteral("Categoria"), QVariant(QMetaType::fromType<QString>()));
    } else if (change == QLatin1String("billing 1")) {
        // Billing is not in the layout, so it goes into the panel only; the row is untouched.
        bound.panel.insert(QStringLiteral("ID_FATURARPOR"), NewExam::PanelField{1, true, QStringLiteral("Faturar por:")});
    } else if (change == QLatin1String("unchecked fields")) {
        // These four panel values are ones a new-exam save would refuse: sex "X", 31 February, a
        // non-date collection date and a menstruation date a year ahead.
        bound.panel.insert(QStringLiteral("SEXO"), NewExam::PanelField{QStringLiteral("X"), false, QStringLiteral("Sexo:")});
        bound.panel.insert(QStringLiteral("DATA_NASCIMENTO"), NewExam::PanelField{QStringLiteral("31/02/1990"), false, QStringLiteral("Nasc.:")});
        bound.panel[QStringLiteral("DATA_COLETA")].value = QStringLiteral("não é data");
        bound.panel[QStringLiteral("DATA_MESTRUAÇÃO")].value = QDate::currentDate().addYears(1);
        bound.set(QStringLiteral("Categoria"), QStringLiteral("APT"));
    } else if (change == QLatin1String("number emptied")) {
        // Only the panel gets the blanks; the row keeps its number.
        bound.panel[QStringLiteral("NÚMERO_EXAME")].value = QStringLiteral("  ");
    }

    ScriptedMessageService messages;
    SettingsStore store;
    QStringList refreshed;
    const ExamEditSave save(fixture.sharedDb(), exam, 0, fixture.userId());
    // false and nullptr: no re-sign and no signer; the callback records each exam number it is
    // asked to refresh.
    const ExamEditSave::Outcome outcome = save.save(
        bound.panel, store, [&refreshed](const QString &number) { refreshed << number; }, false, nullptr, QDate::currentDate());
    const QString after = text(fixture.sharedDb(), QStringLiteral("SELECT Categoria FROM Exame WHERE Número_Exame = ?"), {kExam});
    if (message.isEmpty()) {
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
        QCOMPARE(outcome.result, ExamEditSave::Result::Saved);
        QCOMPARE(refreshed, QStringList{kExam});
        // Stored Categoria follows the panel: "<null>" after "category emptied", otherwise "APT".
        QCOMPARE(after, bound.panel.value(QStringLiteral("CATEGORIA")).value.isNull() ? QStringLiteral("<null>") : QStringLiteral("APT"));
        // A successful save stamps ID_Usuário with the saving user.
        QCOMPARE(fixture.scalar(QStringLiteral("SELECT ID_Usuário FROM Exame WHERE Número_Exame = ?"), {kExam}), fixture.userId());
        return;
    }
    // Exactly one message, the expected refusal.
    QCOMPARE(messages.texts(), QStringList{message});
    QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
    QCOMPARE(outcome.result, ExamEditSave::Result::Refused);
    // Case is ignored because the mandatory check reports a column-name focus in lower case
    // ("número_origem").
    QCOMPARE(outcome.focus.toLower(), focus.toLower());
    // Nothing reached the database, and the row keeps what the user typed.
    QCOMPARE(after, before);
    QVERIFY(refreshed.isEmpty());
}

// --- The requesting doctor ----------------------------------------------------------

void tst_ExamEditSave::doctor_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<QStringList>("stored");    // doctor, CRM, title
    for (const QString &engine : TestDatabases::engines()) {
        const QByteArray e = engine.toLatin1();
        // What prepare stored for kExam: doctor, CRM and title.
        const QStringList kept{QStringLiteral("Dr. Paulo Mendes"), QStringLiteral("CRM 77"), QStringLiteral("Dr.")};
        QTest::addRow("%s: emptied keeps the stored doctor", e.constData())
            << engine << QVariant(QMetaType::fromType<QString>()) << kept;
        QTest::addRow("%s: blanks keep the stored doctor", e.constData()) << engine << QVariant(QStringLiteral("   ")) << kept;
        // Surrounding spaces are trimmed, and CRM 55 and title "Dra." come from the doctor
        // registry row.
        QTest::addRow("%s: another doctor brings CRM and title", e.constData())
            << engine << QVariant(QStringLiteral(" Dra. Rita Costa "))
            << QStringList{QStringLiteral("Dra. Rita Costa"), QStringLiteral("CRM 55"), QStringLiteral("Dra.")};
    }
}

void tst_ExamEditSave::doctor()
{
    QFETCH(QString, engine);
    QFETCH(QVariant, typed);
    QFETCH(QStringList, stored);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    Recordset *exam = nullptr;
    QVERIFY(prepare(fixture, &exam));
    BoundPanel bound(exam);
    bound.set(QStringLiteral("Paciente_Médico"), typed);

    ScriptedMessageService messages;
    SettingsStore store;
    const ExamEditSave save(fixture.sharedDb(), exam, 0, fixture.userId());
    // No refresh callback, no re-sign and no signer: only the data save runs.
    QCOMPARE(save.save(bound.panel, store, {}, false, nullptr, QDate::currentDate()).result, ExamEditSave::Result::Saved);
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QStringList now;
    for (const char *column : {"Paciente_Médico", "Paciente_Médico_CRM", "Paciente_Médico_DR_DRA"})
        now << text(fixture.sharedDb(), QStringLiteral("SELECT %1 FROM Exame WHERE Número_Exame = ?").arg(QString::fromUtf8(column)), {kExam});
    QCOMPARE(now, stored);
    // The recordset shows the stored name too, so an emptied or blank entry reads back as Dr.
    // Paulo Mendes.
    QCOMPARE(exam->value(QStringLiteral("Paciente_Médico")).toString(), stored.first());
}

// --- Signing again ----------------------------------------------------------------------

void tst_ExamEditSave::resign_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("resign");
    QTest::addColumn<bool>("signedBefore");
    QTest::addColumn<bool>("recalculate");
    for (const QString &engine : TestDatabases::engines()) {
        const QByteArray e = engine.toLatin1();
        QTest::addRow("%s: re-signed", e.constData()) << engine << true << true << false;
        QTest::addRow("%s: re-signed with the value recalculated", e.constData()) << engine << true << true << true;
        QTest::addRow("%s: not re-signed", e.constData()) << engine << false << true << false;
        // A re-sign that failed halfway left it unsigned: the next save signs it.
        QTest::addRow("%s: unsigned exam signed", e.constData()) << engine << true << false << false;
    }
}

void tst_ExamEditSave::resign()
{
    QFETCH(QString, engine);
    QFETCH(bool, resign);
    QFETCH(bool, signedBefore);
    QFETCH(bool, recalculate);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    Recordset *exam = nullptr;
    QVERIFY(prepare(fixture, &exam));
    // Clearing Assinatura puts the exam in the state a half-finished re-sign leaves.
    if (!signedBefore)
        QVERIFY(fixture.exec(QStringLiteral("UPDATE Exame SET Assinatura = 0 WHERE Número_Exame = ?"), {kExam}));
    if (recalculate)
        QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Padrao_RecalcularExame (Id_Clinica, RecalcularAoAssinar) VALUES (?, 1)"),
                             {fixture.clinicId()}));
    QVERIFY(exam->requery());
    BoundPanel bound(exam);
    bound.set(QStringLiteral("Categoria"), QStringLiteral("APT"));

    int valueAsked = 0;
    ExamSigning::Hooks hooks;
    // Returns 2 for every permission item, the value resignRefused also returns for items it does
    // not refuse.
    hooks.permission = [](const QString &) { return 2; };
    hooks.examValue = [&valueAsked](const QString &) {
        ++valueAsked;
        // 25000 cents, i.e. 250.00, which is the Valor_Exame expected at the end.
        return std::optional<Money>(Money::fromCents(25000));
    };
    ExamSigning signing(fixture.sharedDb(), context(fixture), nullptr, nullptr, nullptr, hooks);
    ScriptedMessageService messages;
    SettingsStore store;
    const ExamEditSave save(fixture.sharedDb(), exam, 0, fixture.userId());
    const ExamEditSave::Outcome outcome = save.save(bound.panel, store, {}, resign, &signing, QDate::currentDate());
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
    QCOMPARE(outcome.result, ExamEditSave::Result::Saved);
    QCOMPARE(text(fixture.sharedDb(), QStringLiteral("SELECT Categoria FROM Exame WHERE Número_Exame = ?"), {kExam}), QStringLiteral("APT"));
    // Worked cases: re-signed gives 1; not re-signed but signed before keeps 1.
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT Assinatura FROM Exame WHERE Número_Exame = ?"), {kExam}), resign || signedBefore ? 1 : 0);
    const int signer = fixture.scalar(QStringLiteral("SELECT ID_Usuário_Assinatura FROM Exame WHERE Número_Exame = ?"), {kExam});
    const QString date = text(fixture.sharedDb(), QStringLiteral("SELECT Data_Assinatura FROM Exame WHERE Número_Exame = ?"), {kExam});
    if (resign) {
        QCOMPARE(signer, fixture.userId());
        QVERIFY2(date.startsWith(QDate::currentDate().toString(Qt::ISODate)), qPrintable(date));
        // Withdrawn, the signed PDFs went; the new signature makes its own.
        const QStringList expected = signedBefore ? QStringList() : QStringList{kExam + QStringLiteral("_01.pdf"), kExam + QStringLiteral("_02.pdf")};
        QCOMPARE(pagePdfs(fixture), expected);
    } else {
        QCOMPARE(signer, kOldSigner);
        QVERIFY2(date.startsWith(kOldSignatureDate.toString(Qt::ISODate)), qPrintable(date));
        // Without re-signing, the signature, its date and both PDFs are untouched.
        QCOMPARE(pagePdfs(fixture).size(), 2);
    }
    // The value is computed once: the check's value is the one stored.
    QCOMPARE(valueAsked, recalculate ? 1 : 0);
    if (recalculate)
        QCOMPARE(text(fixture.sharedDb(), QStringLiteral("SELECT Valor_Exame FROM Exame WHERE Número_Exame = ?"), {kExam}).toDouble(), 250.0);
}

void tst_ExamEditSave::resignRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("message");
    for (const QString &engine : TestDatabases::engines()) {
        const QByteArray e = engine.toLatin1();
        QTest::addRow("%s: no signing permission", e.constData())
            << engine << QStringLiteral("permission") << QStringLiteral("Usuário não tem permissão para assinar o laudo.");
        QTest::addRow("%s: signature picture missing", e.constData())
            << engine << QStringLiteral("picture")
            << QStringLiteral("O arquivo de assinatura eletrônica 'ana.png' do médico responsável 'Dra. Ana Lima' não foi localizado. "
                              "Entre em contato com o administrador do sistema.");
        QTest::addRow("%s: another's signature, not master", e.constData())
            << engine << QStringLiteral("not master") << QStringLiteral("O usuário 'dra.ana' não tem permissão de remover a assinatura do laudo.");
        // No own message: only kWithdrawFailed is expected.
        QTest::addRow("%s: value cannot be computed", e.constData()) << engine << QStringLiteral("value") << QString();
    }
}

void tst_ExamEditSave::resignRefused()
{
    QFETCH(QString, engine);
    QFETCH(QString, refusal);
    QFETCH(QString, message);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    Recordset *exam = nullptr;
    QVERIFY(prepare(fixture, &exam));
    if (refusal == QLatin1String("picture"))
        QVERIFY(fixture.exec(QStringLiteral("UPDATE Patologista SET Path_Assinatura = 'ana.png' WHERE Patologista_Nome = 'Dra. Ana Lima'")));
    if (refusal == QLatin1String("value"))
        QVERIFY(fixture.exec(QStringLiteral("INSERT INTO Padrao_RecalcularExame (Id_Clinica, RecalcularAoAssinar) VALUES (?, 1)"),
                             {fixture.clinicId()}));
    BoundPanel bound(exam);
    bound.set(QStringLiteral("Categoria"), QStringLiteral("APT"));

    ExamSigning::Hooks hooks;
    hooks.permission = [refusal](const QString &item) {
        return refusal == QLatin1String("permission") && item == QLatin1String("AssinarLaudo") ? 0 : 2;
    };
    // An empty optional means the value cannot be computed, which matters only with recalculation
    // on.
    hooks.examValue = [](const QString &) { return std::optional<Money>(); };
    ExamSigning::Context c = context(fixture);
    // Only the "not master" row clears master; kOldSigner differs from the fixture user, so
    // withdrawing that signature needs master.
    c.master = refusal != QLatin1String("not master");
    ExamSigning signing(fixture.sharedDb(), c, nullptr, nullptr, nullptr, hooks);
    ScriptedMessageService messages;
    SettingsStore store;
    const ExamEditSave save(fixture.sharedDb(), exam, 0, fixture.userId());
    // ResignFailed even though the edited data were written, as the checks below show.
    QCOMPARE(save.save(bound.panel, store, {}, true, &signing, QDate::currentDate()).result, ExamEditSave::Result::ResignFailed);

    // The data were saved; the exam keeps its signature, its signer and its PDFs.
    const QStringList texts = messages.texts();
    QVERIFY(!texts.isEmpty());
    QCOMPARE(texts.last(), kWithdrawFailed);
    if (!message.isEmpty()) {
        // A refusal with its own text shows exactly two messages: the reason, then
        // kWithdrawFailed.
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts.first().startsWith(message), qPrintable(texts.first()));
    }
    QCOMPARE(text(fixture.sharedDb(), QStringLiteral("SELECT Categoria FROM Exame WHERE Número_Exame = ?"), {kExam}), QStringLiteral("APT"));
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT Assinatura FROM Exame WHERE Número_Exame = ?"), {kExam}), 1);
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT ID_Usuário_Assinatura FROM Exame WHERE Número_Exame = ?"), {kExam}), kOldSigner);
    QCOMPARE(pagePdfs(fixture).size(), 2);
}

void tst_ExamEditSave::failedWrite()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    Recordset *exam = nullptr;
    QVERIFY(prepare(fixture, &exam));
    BoundPanel bound(exam);
    bound.set(QStringLiteral("Categoria"), QStringLiteral("APT"));
    // Another exam's number: the key refuses the write.
    bound.panel[QStringLiteral("NÚMERO_EXAME")].value = kOther;

    int signingAsked = 0;
    ExamSigning::Hooks hooks;
    // Counts permission queries, to prove signing never started after the failed write.
    hooks.permission = [&signingAsked](const QString &) {
        ++signingAsked;
        return 2;
    };
    ExamSigning signing(fixture.sharedDb(), context(fixture), nullptr, nullptr, nullptr, hooks);
    ScriptedMessageService messages;
    // The scripted answer for the message the failure shows is No.
    messages.answer(MessageService::No);
    SettingsStore store;
    QStringList refreshed;
    const ExamEditSave save(fixture.sharedDb(), exam, 0, fixture.userId());
    const ExamEditSave::Outcome outcome = save.save(
        bound.panel, store, [&refreshed](const QString &number) { refreshed << number; }, true, &signing, QDate::currentDate());
    // NotWritten: the write itself failed, before any refresh or signing.
    QCOMPARE(outcome.result, ExamEditSave::Result::NotWritten);
    QCOMPARE(messages.shown().size(), 1);
    QVERIFY2(messages.lastText().startsWith(QStringLiteral("Ao salvar o exame ocorreu o erro")), qPrintable(messages.lastText()));
    // Nothing after the write ran: no refresh, no signing, the PDFs and the
    // signature stay, and the typed values are still pending in the row.
    QVERIFY(refreshed.isEmpty());
    QCOMPARE(signingAsked, 0);
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT Assinatura FROM Exame WHERE Número_Exame = ?"), {kExam}), 1);
    QCOMPARE(fixture.scalar(QStringLiteral("SELECT ID_Usuário_Assinatura FROM Exame WHERE Número_Exame = ?"), {kExam}), kOldSigner);
    // ENF is still stored, so the edit to APT never reached the table.
    QCOMPARE(text(fixture.sharedDb(), QStringLiteral("SELECT Categoria FROM Exame WHERE Número_Exame = ?"), {kExam}), QStringLiteral("ENF"));
    QCOMPARE(pagePdfs(fixture).size(), 2);
    // The recordset stays in Edit mode with APT pending, so the typed values are not lost.
    QCOMPARE(exam->editMode(), Recordset::EditMode::Edit);
    QCOMPARE(exam->value(QStringLiteral("Categoria")).toString(), QStringLiteral("APT"));
}

void tst_ExamEditSave::resignSetting_data()
{
    QTest::addColumn<QString>("stored");    // "<none>": no value stored
    QTest::addColumn<bool>("checked");
    // Only the stored text "0" turns re-signing off; no value, "1", "7" and "x" all read as on.
    QTest::newRow("none") << QStringLiteral("<none>") << true;
    QTest::newRow("1") << QStringLiteral("1") << true;
    QTest::newRow("0") << QStringLiteral("0") << false;
    QTest::newRow("7") << QStringLiteral("7") << true;
    QTest::newRow("x") << QStringLiteral("x") << true;
}

void tst_ExamEditSave::resignSetting()
{
    QFETCH(QString, stored);
    QFETCH(bool, checked);
    SettingsStore store;
    // Removed first so a value left by an earlier row cannot be read.
    store.remove(SettingKeys::ResignOnSave);
    if (stored != QLatin1String("<none>"))
        store.setText(SettingKeys::ResignOnSave, stored);
    QCOMPARE(ExamEditSave::resignOnSave(store), checked);
    // Setting the opposite flag shows the stored form: true is written as "1", false as "0".
    ExamEditSave::setResignOnSave(store, !checked);
    QCOMPARE(store.text(SettingKeys::ResignOnSave), checked ? QStringLiteral("0") : QStringLiteral("1"));
}

QTEST_GUILESS_MAIN(tst_ExamEditSave)
#include "tst_exameditsave.moc"
