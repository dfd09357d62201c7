/*
 * Tests RegistryRules and RegistryStore. Pure checks on tax numbers, CRM and output settings come
 * first, then store operations on each configured engine through BillingFixture. Entries are
 * either built new with newEntry, which picks the kind from the table name and its layout under
 * 'Geral/', or read back with existing/findByValue, as a save from the window would start. A store
 * round is check, which returns a refusal or nothing, then save, then
 * examRowsChanged/archivedRowsChanged or failureText. Removal goes through checkRemoval before
 * remove and is refused while an exam in Exame or Exame_BK names the row, or, for a health plan,
 * while priced procedures use it.
 */
#include "components/datalibrary/TaxNumber.h"
#include "data/Database.h"
#include "data/schema/SqlNames.h"
#include "patients/registry/RegistryRules.h"
#include "patients/registry/RegistryStore.h"
#include "BillingFixture.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

// The registry rules and the store on both engines: tax numbers, licence
// numbers, uniqueness, output settings, passwords, a rename carried into the
// live and archived exams (all or nothing), a new exam type and removal with
// its in-use checks.
class tst_RegistryStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void taxNumbers_data();
    void taxNumbers();
    void crm_data();
    void crm();
    void outputs_data();
    void outputs();
    void uniqueness_data();
    void uniqueness();
    void unitTaxNumber_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void unitTaxNumber();
    void passwords_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void passwords();
    void renameReachesArchive_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void renameReachesArchive();
    void failingArchiveUndoesAll_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void failingArchiveUndoesAll();
    void lockedArchiveTimesOut();
    void newExamType_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void newExamType();
    void extraTypes_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void extraTypes();
    void removal_data();
    void removal();
    void healthPlanWithPrices_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void healthPlanWithPrices();
};

namespace {

// Builds a new, unsaved entry: the kind comes from the table name, the layout from its layoutFile
// under 'Geral/', and each pair is written in the order given.
RegistryEntry newEntry(const QString &table, const QList<QPair<QString, QVariant>> &values)
{
    RegistryEntry e;
    e.kind = RegistryKind::forTable(table);
    e.layout = RegistryKind::layoutOf(QStringLiteral("Geral/") + e.kind.layoutFile);
    for (const auto &[column, value] : values)
        e.write(column, value);
    return e;
}

// The stored row as a save of the window would start from it.
RegistryEntry existing(RegistryStore &store, const QString &table, const QString &value)
{
    // A row found by its value carries its key, so the entry is not new.
    return store.findByValue(RegistryKind::forTable(table), value);
}

// Inserts a bare row with only one column set; the table name goes into the failure message.
void insertRow(BillingFixture &fx, const QString &table, const QString &column, const QString &value)
{
    QVERIFY2(fx.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, column), {value}), qPrintable(table));
}

// When the column under test is Tipo_Exame itself, the value replaces the fixed type 1 instead of
// naming that column twice.
void addExam(BillingFixture &fx, const QString &table, const QString &number, const QString &column, const QVariant &value)
{
    if (column == QLatin1String("Tipo_Exame"))
        QVERIFY(fx.exec(QStringLiteral("INSERT INTO %1 (Número_Exame, Tipo_Exame) VALUES (?, ?)").arg(table), {number, value}));
    else
        QVERIFY(fx.exec(QStringLiteral("INSERT INTO %1 (Número_Exame, Tipo_Exame, %2) VALUES (?, 1, ?)").arg(table, column),
                        {number, value}));
}

} // namespace

void tst_RegistryStore::taxNumbers_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("cpf");
    QTest::addColumn<bool>("cnpj");
    // The same CNPJ is valid with or without punctuation, and changing either the last digit or an
    // earlier one makes it invalid.
    QTest::newRow("cnpj with punctuation") << "11.222.333/0001-81" << false << true;
    QTest::newRow("cnpj digits") << "11222333000181" << false << true;
    QTest::newRow("cnpj last digit off") << "11222333000182" << false << false;
    QTest::newRow("cnpj first digit off") << "11222333000171" << false << false;
    QTest::newRow("cpf with punctuation") << "529.982.247-25" << true << false;
    QTest::newRow("cpf check digit zero") << "111.444.777-35" << true << false;
    QTest::newRow("cpf off") << "52998224726" << false << false;
    // Numbers made of one repeated digit pass the check-digit arithmetic, yet both rules refuse
    // them.
    QTest::newRow("one repeated digit, cpf") << "111.111.111-11" << false << false;
    QTest::newRow("one repeated digit, cnpj") << "00000000000000" << false << false;
    // Ten digits is neither a CPF nor a CNPJ length, so both checks refuse it.
    QTest::newRow("too short") << "1234567890" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void tst_RegistryStore::taxNumbers()
{
    QFETCH(QString, number);
    QFETCH(bool, cpf);
    QFETCH(bool, cnpj);
    // Each number goes through both rules, and each row says which rule, if either, accepts it.
    QCOMPARE(TaxNumber::isValidCpf(number), cpf);
    QCOMPARE(TaxNumber::isValidCnpj(number), cnpj);
}

void tst_RegistryStore::crm_data()
{
    QTest::addColumn<QString>("crm");
    QTest::addColumn<bool>("accepted");
    // Dots and a blank between the digits and letters are accepted, a slash is not, and a value
    // made only of separators is refused like an empty one.
    QTest::newRow("dots and blank") << "12.345 SP" << true;
    QTest::newRow("plain") << "98765" << true;
    QTest::newRow("slash") << "CRM/SP" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("only dots") << ". ." << false;
}

void tst_RegistryStore::crm()
{
    QFETCH(QString, crm);
    QFETCH(bool, accepted);
    // A refusal carries the message, a title and the field to focus, all three compared below.
    const RegistryEntry e = newEntry(QStringLiteral("Patologista"), {{QStringLiteral("Patologista_Nome"), QStringLiteral("Dra. Ana")},
                                                                     {QStringLiteral("CRM"), crm}});
    const auto refusal = RegistryRules::checkCrm(e);
    QCOMPARE(!refusal.has_value(), accepted);
    if (refusal) {
        QCOMPARE(refusal->message, QStringLiteral("Digito inválido no campo CRM."));
        QCOMPARE(refusal->title, QStringLiteral("Atenção"));
        QCOMPARE(refusal->field, QStringLiteral("CRM"));
    }
}

void tst_RegistryStore::outputs_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");
    // printed meets the at-least-one-output rule, so the rows built on it reach the later rules
    // for notice and view.
    const QVariantMap printed{{QStringLiteral("Sair_Impresso"), 1}};
    QTest::newRow("unit, no output") << "Procedência" << QVariantMap{}
                                     << "É obrigatório selecionar no mínimo um tipo de saída de exame para a procedência "
                                        "(impresso, e-mail, site)."
                                     << "Sair_Impresso";
    QTest::newRow("unit, printed") << "Procedência" << printed << "" << "";
    // An output that sends something needs the e-mail, and Site or view also needs a password; the
    // refusal names the field that is missing.
    QTest::newRow("unit, e-mail without address")
        << "Procedência" << QVariantMap{{QStringLiteral("Sair_EmailProcedência"), 1}}
        << "Para manter a saída de exame via email para esta procedência o e-mail deve ser cadastrado." << "E_Mail";
    QTest::newRow("unit, site without password")
        << "Procedência" << QVariantMap{{QStringLiteral("Sair_Site"), 1}, {QStringLiteral("E_Mail"), QStringLiteral("a@b.c")}}
        << "Para manter a saída de exame via Site para esta procedência a senha e o e-mail devem ser cadastrados."
        << "Senha_Internet";
    QVariantMap notice = printed;
    notice.insert(QStringLiteral("PVEmailAvisar"), 1);
    QTest::newRow("unit, notice without address")
        << "Procedência" << notice
        << "Portavia - Para manter o aviso por e-mail para esta procedência o e-mail deve ser cadastrado." << "E_Mail";
    QVariantMap view = printed;
    view.insert(QStringLiteral("PVPermitirVisualizar"), 1);
    view.insert(QStringLiteral("E_Mail"), QStringLiteral("a@b.c"));
    QTest::newRow("unit, view without password")
        << "Procedência" << view
        << "Portavia- Para manter o 'Permitir visualizar' para esta procedência a senha e o e-mail devem ser cadastrados."
        << "Senha_Internet";
    // A doctor with no output at all is accepted; only the outputs that are set ask for an address
    // or a password.
    QTest::newRow("doctor, report by e-mail without address")
        << "Paciente_Médico" << QVariantMap{{QStringLiteral("Sair_EmailRequisitante"), 1}}
        << "Para manter a saída de exame ativa o Email deve ser cadastrado." << "E_Mail";
    QTest::newRow("doctor, view without password")
        << "Paciente_Médico" << QVariantMap{{QStringLiteral("PVPermitirVisualizar"), 1}, {QStringLiteral("E_Mail"), QStringLiteral("a@b.c")}}
        << "Portavia- Para manter o 'Permitir visualizar' para este requisitante a Senha e o e-mail devem ser cadastrados."
        << "Senha_Internet";
    QTest::newRow("doctor, nothing asked") << "Paciente_Médico" << QVariantMap{} << "" << "";
}

void tst_RegistryStore::outputs()
{
    QFETCH(QString, table);
    QFETCH(QVariantMap, values);
    QFETCH(QString, message);
    QFETCH(QString, field);
    RegistryEntry e = newEntry(table, {});
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        e.write(it.key(), it.value());
    const auto refusal = RegistryRules::checkOutputs(e);
    // An accepted entry gives no refusal, which compares as an empty message and an empty field.
    QCOMPARE(refusal ? refusal->message : QString(), message);
    QCOMPARE(refusal ? refusal->field : QString(), field);
}

void tst_RegistryStore::uniqueness_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // Plain C strings keep the table short; they go through fromUtf8 because several hold accented
    // letters.
    struct Case {
        const char *name, *table, *column, *stored, *typed, *message;
    };
    // stored and typed differ only in case or accents (e.g. 'CLÍNICA' against 'clinica'), so a
    // clash means the check ignores both. Passwords and the ANS number are repeated exactly.
    const Case cases[] = {
        {"health plan, case", "Convênio", "Convênio", "Plano A", "plano a", "Convênio já registrado, altere e tente outra vez."},
        {"health plan, ANS", "Convênio", "RegistroANS", "123456", "123456",
         "Já existe um convênio cadastrado com este registro ANS, altere e tente outra vez."},
        {"unit code, accent", "Procedência", "Procedência_Código", "CLÍNICA", "clinica",
         "Código já registrado, altere e tente outra vez."},
        {"unit password", "Procedência", "Senha_Internet", "A1B2C3D4", "A1B2C3D4", "Senha já cadastrada, altere e tente outra vez."},
        {"category", "Categoria", "Categoria_Código", "AMB", "amb", "Código já registrado, altere e tente outra vez."},
        {"system", "Sistema", "Sistema", "Digestório", "DIGESTORIO", "Sistema já registrado, altere e tente outra vez."},
        {"material", "Material_Coletado", "Material_Coletado", "Pele", "pele", "Material já cadastrado, altere e tente outra vez."},
        {"exam type name", "Exame_Tipo", "Exame_Tipo", "Biópsia", "biopsia", "Tipo de exame já cadastrado, altere e tente outra vez."},
        {"exam type sigla", "Exame_Tipo", "Sigla", "CP", "cp", "Sigla já cadastrada, altere e tente outra vez."},
        {"doctor password", "Paciente_Médico", "Senha_Internet", "Z9Y8X7W6", "Z9Y8X7W6",
         "Senha já cadastrada, altere e tente outra vez."},
    };
    // Here the engine is a plain data column, so every case gets one row per configured engine.
    for (const QString &e : TestDatabases::engines())
        for (const Case &c : cases)
            QTest::newRow(qPrintable(e + QLatin1Char(' ') + QString::fromUtf8(c.name)))
                << e << QString::fromUtf8(c.table) << QString::fromUtf8(c.column) << QString::fromUtf8(c.stored)
                << QString::fromUtf8(c.typed) << QString::fromUtf8(c.message);
}

void tst_RegistryStore::uniqueness()
{
    QFETCH(QString, engine);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    VL_BILLING_FIXTURE(fx, engine);
    const RegistryKind kind = RegistryKind::forTable(table);
    // A complete row holding `stored`, as the window would have saved it.
    auto complete = [&](const QString &value, int n) {
        RegistryEntry e = newEntry(table, {{column, value}});
        // SqlNames::same decides whether the tested column is the display column, so a health
        // plan's name is not overwritten with 'Row n'.
        if (!SqlNames::same(column, kind.displayColumn))
            e.write(kind.displayColumn, QStringLiteral("Row %1").arg(n));
        if (table == QLatin1String("Exame_Tipo") && column != QLatin1String("Sigla"))
            e.write(QStringLiteral("Sigla"), QStringLiteral("S%1").arg(n));
        if (table == QLatin1String("Exame_Tipo") && column != QLatin1String("Exame_Tipo"))
            e.write(QStringLiteral("Exame_Tipo"), QStringLiteral("Tipo %1").arg(n));
        if (table == QStringLiteral("Procedência"))
            e.write(QStringLiteral("Sair_Impresso"), 1);
        return e;
    };
    RegistryStore store(fx.connectionName());
    RegistryEntry first = complete(stored, 1);
    const auto firstCheck = store.check(first);
    // The first row must pass and save, so any refusal of the second row can only come from the
    // stored one.
    QVERIFY2(!firstCheck, qPrintable(firstCheck ? firstCheck->message : QString()));
    QVERIFY2(store.save(first, false), qPrintable(store.failureText()));

    RegistryEntry second = complete(typed, 2);
    const auto refusal = store.check(second);
    QVERIFY(refusal);
    QCOMPARE(refusal->message, message);
    QCOMPARE(refusal->field, column);
    // The refusal names the clashing column and carries the title 'Atenção!' with an exclamation
    // mark, unlike checkCrm's 'Atenção'.
    QCOMPARE(refusal->title, QStringLiteral("Atenção!"));

    // The row itself never collides: an unchanged save passes.
    RegistryEntry same = store.findByValue(kind, first.values.text(kind.displayColumn));
    QVERIFY(!same.isNew());
    QVERIFY(!store.check(same));
    QVERIFY(store.save(same, false));
}

void tst_RegistryStore::unitTaxNumber()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    RegistryStore store(fx.connectionName());
    RegistryEntry unit = newEntry(QStringLiteral("Procedência"), {{QStringLiteral("Procedência_Código"), QStringLiteral("LAB")},
                                                                  {QStringLiteral("Sair_Impresso"), 1},
                                                                  {QStringLiteral("CNPJ"), QStringLiteral("11.222.333/0001-81")}});
    QVERIFY(!store.check(unit));
    QVERIFY(store.save(unit, false));
    // The CNPJ typed with punctuation is stored as its 14 digits.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT CNPJ FROM Procedência WHERE Procedência_Código = 'LAB'")).toString(),
             QStringLiteral("11222333000181"));

    RegistryEntry person = newEntry(QStringLiteral("Procedência"), {{QStringLiteral("Procedência_Código"), QStringLiteral("DR")},
                                                                    {QStringLiteral("Sair_Impresso"), 1},
                                                                    {QStringLiteral("CNPJ"), QStringLiteral("529.982.247-25")}});
    // The CNPJ field also accepts a valid CPF.
    QVERIFY(!store.check(person));

    RegistryEntry wrong = newEntry(QStringLiteral("Procedência"), {{QStringLiteral("Procedência_Código"), QStringLiteral("X")},
                                                                   {QStringLiteral("Sair_Impresso"), 1},
                                                                   {QStringLiteral("CNPJ"), QStringLiteral("11222333000182")}});
    auto refusal = store.check(wrong);
    QVERIFY(refusal);
    // The message quotes the number as typed, and focus goes to CNPJ.
    QCOMPARE(refusal->message, QStringLiteral("CPF\\CNPJ '11222333000182' inválido"));
    QCOMPARE(refusal->field, QStringLiteral("CNPJ"));

    RegistryEntry twin = newEntry(QStringLiteral("Procedência"), {{QStringLiteral("Procedência_Código"), QStringLiteral("LAB2")},
                                                                  {QStringLiteral("Sair_Impresso"), 1},
                                                                  {QStringLiteral("CNPJ"), QStringLiteral("11222333000181")}});
    // Same digits as LAB without punctuation, so the clash is found on the stored digits.
    refusal = store.check(twin);
    QVERIFY(refusal);
    QCOMPARE(refusal->message, QStringLiteral("CNPJ já cadastrado, altere e tente outra vez."));

    // Two units without a password never collide on it.
    RegistryEntry other = newEntry(QStringLiteral("Procedência"), {{QStringLiteral("Procedência_Código"), QStringLiteral("HOSP")},
                                                                   {QStringLiteral("Sair_Impresso"), 1}});
    // Neither HOSP nor UBS has a password, and UBS is accepted after HOSP is saved, so empty
    // passwords are never compared.
    QVERIFY(!store.check(other));
    QVERIFY(store.save(other, false));
    RegistryEntry third = newEntry(QStringLiteral("Procedência"), {{QStringLiteral("Procedência_Código"), QStringLiteral("UBS")},
                                                                   {QStringLiteral("Sair_Impresso"), 1}});
    QVERIFY(!store.check(third));
}

void tst_RegistryStore::passwords()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Paciente_Médico (Paciente_Médico, Senha_Internet) VALUES ('Dr. A', 'A1A1A1A1')")));
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Paciente_Médico (Paciente_Médico, Senha_Internet) VALUES ('Dr. B', 'B2B2B2B2')")));
    RegistryStore store(fx.connectionName());

    QString password;
    QVERIFY(store.generatePassword(newEntry(QStringLiteral("Paciente_Médico"), {}), &password));
    // The default generator gives four letter-digit pairs, e.g. 'A1B2C3D4'.
    QVERIFY2(QRegularExpression(QStringLiteral("^([A-Z][0-9]){4}$")).match(password).hasMatch(), qPrintable(password));

    // A generator that first offers a password another doctor holds.
    QStringList offers{QStringLiteral("A1A1A1A1"), QStringLiteral("C3C3C3C3")};
    // takeFirst hands out the offers in order; the first is held by Dr. A and is rejected, so the
    // second is returned.
    const auto generator = [&offers] { return offers.takeFirst(); };
    QVERIFY(store.generatePassword(newEntry(QStringLiteral("Paciente_Médico"), {}), &password, generator));
    QCOMPARE(password, QStringLiteral("C3C3C3C3"));

    // The doctor's own password is no collision.
    RegistryEntry doctorA = store.findByValue(RegistryKind::forTable(QStringLiteral("Paciente_Médico")), QStringLiteral("Dr. A"));
    // Only A1A1A1A1 is offered, and it is accepted because it is the entry's own stored password.
    offers = QStringList{QStringLiteral("A1A1A1A1")};
    QVERIFY(store.generatePassword(doctorA, &password, generator));
    QCOMPARE(password, QStringLiteral("A1A1A1A1"));
}

void tst_RegistryStore::renameReachesArchive()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    // Plano A and Plano C both have exams; the rename must also catch 'plano a' while leaving
    // Plano C alone.
    insertRow(fx, QStringLiteral("Convênio"), QStringLiteral("Convênio"), QStringLiteral("Plano A"));
    insertRow(fx, QStringLiteral("Convênio"), QStringLiteral("Convênio"), QStringLiteral("Plano C"));
    addExam(fx, QStringLiteral("Exame"), QStringLiteral("1"), QStringLiteral("Convênio"), QStringLiteral("Plano A"));
    addExam(fx, QStringLiteral("Exame"), QStringLiteral("2"), QStringLiteral("Convênio"), QStringLiteral("plano a"));
    addExam(fx, QStringLiteral("Exame"), QStringLiteral("3"), QStringLiteral("Convênio"), QStringLiteral("Plano C"));
    addExam(fx, QStringLiteral("Exame_BK"), QStringLiteral("4"), QStringLiteral("Convênio"), QStringLiteral("Plano A"));

    RegistryStore store(fx.connectionName());
    RegistryEntry plan = existing(store, QStringLiteral("Convênio"), QStringLiteral("Plano A"));
    plan.write(QStringLiteral("Convênio"), QStringLiteral("Plano B"));
    QVERIFY(!store.check(plan));
    QVERIFY2(store.save(plan, true), qPrintable(store.failureText()));
    // Two live rows ('Plano A' and 'plano a') and one archived row are rewritten, while exam 3
    // keeps Plano C.
    QCOMPARE(store.examRowsChanged(), 2);
    QCOMPARE(store.archivedRowsChanged(), 1);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Convênio = 'Plano B'")).toInt(), 2);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Convênio FROM Exame WHERE Número_Exame = '3'")).toString(), QStringLiteral("Plano C"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Convênio FROM Exame_BK WHERE Número_Exame = '4'")).toString(), QStringLiteral("Plano B"));

    // A requesting doctor carries name, licence and title together.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Paciente_Médico (Paciente_Médico, Paciente_Médico_CRM, DR_DRA) VALUES ('João', '1', 'Dr.')")));
    // The archived exam stores only the doctor's name. After saving a changed CRM, its CRM and
    // title columns both read from the doctor's row, '2/Dr.'.
    addExam(fx, QStringLiteral("Exame_BK"), QStringLiteral("5"), QStringLiteral("Paciente_Médico"), QStringLiteral("João"));
    RegistryEntry doctor = existing(store, QStringLiteral("Paciente_Médico"), QStringLiteral("João"));
    doctor.write(QStringLiteral("Paciente_Médico_CRM"), QStringLiteral("2"));
    QVERIFY(store.save(doctor, true));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Paciente_Médico_CRM || '/' || Paciente_Médico_DR_DRA FROM Exame_BK WHERE Número_Exame = '5'"))
                 .toString(),
             QStringLiteral("2/Dr."));
}

void tst_RegistryStore::failingArchiveUndoesAll()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    insertRow(fx, QStringLiteral("Convênio"), QStringLiteral("Convênio"), QStringLiteral("Plano A"));
    addExam(fx, QStringLiteral("Exame"), QStringLiteral("1"), QStringLiteral("Convênio"), QStringLiteral("Plano A"));
    addExam(fx, QStringLiteral("Exame_BK"), QStringLiteral("2"), QStringLiteral("Convênio"), QStringLiteral("Plano A"));
    // The trigger makes every update of Exame_BK fail with 'arquivo bloqueado', so the archive
    // step is the one that breaks.
    if (fx.isPostgres()) {
        QVERIFY(fx.exec(QStringLiteral("CREATE FUNCTION vl_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'arquivo bloqueado'; END $$ "
                                       "LANGUAGE plpgsql")));
        QVERIFY(fx.exec(QStringLiteral("CREATE TRIGGER vl_refuse BEFORE UPDATE ON Exame_BK FOR EACH ROW EXECUTE FUNCTION vl_refuse()")));
    } else {
        QVERIFY(fx.exec(QStringLiteral("CREATE TRIGGER vl_refuse BEFORE UPDATE ON Exame_BK BEGIN SELECT RAISE(ABORT, 'arquivo bloqueado'); END")));
    }
    RegistryStore store(fx.connectionName());
    RegistryEntry plan = existing(store, QStringLiteral("Convênio"), QStringLiteral("Plano A"));
    plan.write(QStringLiteral("Convênio"), QStringLiteral("Plano B"));
    QVERIFY(!store.save(plan, true));
    // The message names the archive table and includes the database's own error text.
    QVERIFY2(store.failureText().startsWith(QStringLiteral("Ao atualizar a tabela de arquivamento'Exame_BK', ocorreu o erro de nº ")),
             qPrintable(store.failureText()));
    QVERIFY2(store.failureText().contains(QStringLiteral("arquivo bloqueado")), qPrintable(store.failureText()));
    // The live exam and the Convênio row still read 'Plano A', so their updates were undone along
    // with the failed archive step.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Convênio FROM Exame WHERE Número_Exame = '1'")).toString(), QStringLiteral("Plano A"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Convênio WHERE Convênio = 'Plano A'")).toInt(), 1);
    // The entry still holds what was typed, for the window to keep showing.
    QCOMPARE(plan.newValue(), QStringLiteral("Plano B"));
    // A failed save of an existing row leaves the entry an existing row.
    QVERIFY(!plan.isNew());
}

void tst_RegistryStore::lockedArchiveTimesOut()
{
    // Runs only on PostgreSQL, where SELECT ... FOR UPDATE on a second connection holds the
    // archived row's lock.
    if (!TestDatabases::engines().contains(QStringLiteral("postgresql")))
        QSKIP("PostgreSQL not configured");
    VL_BILLING_FIXTURE(fx, QStringLiteral("postgresql"));
    insertRow(fx, QStringLiteral("Convênio"), QStringLiteral("Convênio"), QStringLiteral("Plano A"));
    addExam(fx, QStringLiteral("Exame_BK"), QStringLiteral("2"), QStringLiteral("Convênio"), QStringLiteral("Plano A"));
    // Another workstation holds the archived row.
    QVERIFY(Database::open(QStringLiteral("registry_locker"), fx.connection()));
    {
        QSqlDatabase other = QSqlDatabase::database(QStringLiteral("registry_locker"));
        // This connection's open transaction keeps the lock on exam 2 until the rollback below.
        QVERIFY(other.transaction());
        QSqlQuery lock(other);
        QVERIFY(lock.exec(QStringLiteral("SELECT * FROM Exame_BK WHERE Número_Exame = '2' FOR UPDATE")));
        while (lock.next()) {
        }

        RegistryStore store(fx.connectionName());
        // With a one-second limit, the update of the locked archived row stops and reports the
        // timeout message instead of waiting.
        store.setTimeoutSeconds(1);
        RegistryEntry plan = existing(store, QStringLiteral("Convênio"), QStringLiteral("Plano A"));
        plan.write(QStringLiteral("Convênio"), QStringLiteral("Plano B"));
        QVERIFY(!store.save(plan, true));
        QCOMPARE(store.failureText(), QStringLiteral("O tempo para efetuar a atualização na tabela de arquivamento foi excedido."));
        // The rollback releases the lock, and it happens inside the block so the QSqlDatabase
        // handle is gone before removeDatabase.
        other.rollback();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("registry_locker"));
    // The plan keeps its old name in Convênio as well.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Convênio WHERE Convênio = 'Plano A'")).toInt(), 1);
}

void tst_RegistryStore::newExamType()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    RegistryStore store(fx.connectionName());
    RegistryEntry type = newEntry(QStringLiteral("Exame_Tipo"), {{QStringLiteral("Exame_Tipo"), QStringLiteral("Citopatologia")},
                                                                 {QStringLiteral("Sigla"), QStringLiteral("cp")}});
    QVERIFY(!store.check(type));
    QVERIFY2(store.save(type, false), qPrintable(store.failureText()));
    // save fills in the new row's key.
    const int key = type.key.toInt();
    QVERIFY(key > 0);
    // The sigla typed as 'cp' is stored upper case, the code equals the row's own id, and the type
    // gets one mandatory-fields row in the fixture's clinic.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Sigla FROM Exame_Tipo WHERE Id_Exame_Tipo = ?"), {key}).toString(), QStringLiteral("CP"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Código_Tipo FROM Exame_Tipo WHERE Id_Exame_Tipo = ?"), {key}).toInt(), key);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Padrão_Campos_Obrigatórios WHERE ID_Tipo_Exame = ?"), {key}).toInt(), 1);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Clinica FROM Exame_Tipo WHERE Id_Exame_Tipo = ?"), {key}).toInt(), fx.clinicId);

    // A code another type already holds is refused and nothing stays.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Exame_Tipo (Exame_Tipo, Sigla, Código_Tipo) VALUES ('Antigo', 'AN', ?)"), {key + 2}));
    // With ids given in sequence, 'Antigo' takes key + 1, so the next new type's id and code would
    // be key + 2, which Antigo already holds.
    const int rows = fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Tipo")).toInt();
    RegistryEntry next = newEntry(QStringLiteral("Exame_Tipo"), {{QStringLiteral("Exame_Tipo"), QStringLiteral("Novo")},
                                                                 {QStringLiteral("Sigla"), QStringLiteral("NV")}});
    QVERIFY(!store.save(next, false));
    QVERIFY2(store.failureText().contains(QString::number(key + 2)), qPrintable(store.failureText()));
    // The refused entry stays new, and neither the type nor a mandatory-fields row for it is left
    // behind.
    QVERIFY(next.isNew());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Tipo")).toInt(), rows);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Padrão_Campos_Obrigatórios")).toInt(), 1);
}

void tst_RegistryStore::extraTypes()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    RegistryStore store(fx.connectionName());
    RegistryEntry extra = newEntry(QStringLiteral("Tipo_Exame_Extra"), {{QStringLiteral("Tipo_Exame_Extra"), QStringLiteral("Revisão")}});
    QVERIFY(store.save(extra, false));
    // Extra types are counted in the mandatory-fields table under ID_Tipo_Exame 4 and the extra
    // type's name.
    const QString mandatory = QStringLiteral("SELECT COUNT(*) FROM Padrão_Campos_Obrigatórios WHERE ID_Tipo_Exame = 4 AND ID_TIPO_EXAME_EXTRA = ?");
    QCOMPARE(fx.scalar(mandatory, {QStringLiteral("Revisão")}).toInt(), 1);

    RegistryEntry renamed = existing(store, QStringLiteral("Tipo_Exame_Extra"), QStringLiteral("Revisão"));
    renamed.write(QStringLiteral("Tipo_Exame_Extra"), QStringLiteral("Segunda opinião"));
    QVERIFY(store.save(renamed, true));
    // The rename moves the mandatory-fields row to the new name and leaves none under the old one.
    QCOMPARE(fx.scalar(mandatory, {QStringLiteral("Revisão")}).toInt(), 0);
    QCOMPARE(fx.scalar(mandatory, {QStringLiteral("Segunda opinião")}).toInt(), 1);

    // Nothing uses the renamed extra type, so removal is allowed and takes its mandatory-fields
    // row with it.
    QVERIFY(!store.checkRemoval(renamed));
    QVERIFY(store.remove(renamed));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Padrão_Campos_Obrigatórios")).toInt(), 0);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Tipo_Exame_Extra")).toInt(), 0);
}

void tst_RegistryStore::removal_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("examColumn");
    QTest::addColumn<QVariant>("examValue");
    QTest::addColumn<QString>("examTable");
    QTest::addColumn<QString>("message");
    struct Case {
        const char *name, *table, *value, *examColumn, *examValue, *words;
    };
    // Each case runs three times per engine: with an exam in Exame, with one in Exame_BK, and with
    // none ('unused'), where removal must succeed. 'PLANO A' and 'lab' differ in case from the
    // stored row, and they still block removal.
    const Case cases[] = {
        {"health plan", "Convênio", "Plano A", "Convênio", "PLANO A", "este convênio"},
        {"unit", "Procedência", "LAB", "Procedência", "lab", "esta procedência"},
        {"category", "Categoria", "AMB", "Categoria", "AMB", "esta categoria"},
        {"responsible", "Patologista", "Dra. Ana", "Patologista_Responsável", "Dra. Ana", "este responsável"},
        {"doctor", "Paciente_Médico", "Dr. João", "Paciente_Médico", "Dr. João", "este requisitante"},
        {"material", "Material_Coletado", "Pele", "Material_Coletado", "Pele", "este material"},
        {"system", "Sistema", "Pele", "ID_Sistema", "", "este sistema"},
        {"exam type", "Exame_Tipo", "Biópsia", "Tipo_Exame", "", "este tipo de exame"},
    };
    for (const QString &e : TestDatabases::engines())
        for (const Case &c : cases)
            for (const char *examTable : {"Exame", "Exame_BK", ""}) {
                const QString table = QString::fromLatin1(examTable);
                QTest::newRow(qPrintable(e + QLatin1Char(' ') + QString::fromUtf8(c.name) + QLatin1Char(' ')
                                         + (table.isEmpty() ? QStringLiteral("unused") : table)))
                    << e << QString::fromUtf8(c.table) << QString::fromUtf8(c.value) << QString::fromUtf8(c.examColumn)
                    << QVariant(QString::fromUtf8(c.examValue)) << table
                    << (table.isEmpty() ? QString()
                                        : QStringLiteral("Existem exames que estão associados a ") + QString::fromUtf8(c.words)
                                              + QStringLiteral(", portanto não será possível executar a remoção do registro."));
            }
}

void tst_RegistryStore::removal()
{
    QFETCH(QString, engine);
    QFETCH(QString, table);
    QFETCH(QString, value);
    QFETCH(QString, examColumn);
    QFETCH(QVariant, examValue);
    QFETCH(QString, examTable);
    QFETCH(QString, message);
    VL_BILLING_FIXTURE(fx, engine);
    const RegistryKind kind = RegistryKind::forTable(table);
    RegistryStore store(fx.connectionName());
    // Only the display column is set; an exam type also needs a sigla before it saves.
    RegistryEntry row = newEntry(table, {{kind.displayColumn, value}});
    if (table == QLatin1String("Exame_Tipo"))
        row.write(QStringLiteral("Sigla"), QStringLiteral("BX"));
    QVERIFY2(store.save(row, false), qPrintable(store.failureText()));
    // Reloaded so the entry holds its key and stored values, which checkRemoval and remove work
    // from.
    row = existing(store, table, value);
    // Numbers that exams keep: the system's id, the type's code.
    if (kind.numericInExams)
        examValue = row.values.value(kind.valueColumn);
    // Exam 900 refers to the row through the case's column; with no table the row stays unused.
    if (!examTable.isEmpty())
        addExam(fx, examTable, QStringLiteral("900"), examColumn, examValue);

    // A refusal ends this row; otherwise remove must succeed and leave the table empty.
    const auto refusal = store.checkRemoval(row);
    QCOMPARE(refusal ? refusal->message : QString(), message);
    if (refusal)
        return;
    QVERIFY(store.remove(row));
    // A count of 0 means the saved row is gone and no other row of the kind exists.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlNames::sql(table))).toInt(), 0);
    // Removing an exam type also deletes its mandatory-fields row.
    if (table == QLatin1String("Exame_Tipo"))
        QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Padrão_Campos_Obrigatórios")).toInt(), 0);
}

void tst_RegistryStore::healthPlanWithPrices()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    insertRow(fx, QStringLiteral("Convênio"), QStringLiteral("Convênio"), QStringLiteral("Plano P"));
    const int planRow = fx.lastId(QStringLiteral("Convênio"), QStringLiteral("ID_Convênio"));
    const int op = fx.addOperator(QStringLiteral("Operadora P"), QStringLiteral("OP"), QStringLiteral("111111"));
    // Id_Convenio links the operator to the health plan row, and addPrice and addEntry then give
    // the operator's plan a priced procedure.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Operadora SET Id_Convenio = ? WHERE IdOperadora = ?"), {planRow, op}));
    const int plan = fx.addPlan(op, QStringLiteral("Básico"), fx.clinicId);
    const int table = fx.addPrice(plan, fx.clinicId, 1, QStringLiteral("40601110"), QStringLiteral("Biópsia"), 1, QStringLiteral("45.5000"));
    fx.addEntry(QStringLiteral("77"), plan, table, 1, QStringLiteral("45.5000"));

    // No exam names the plan, yet its priced procedures keep it.
    RegistryStore store(fx.connectionName());
    const RegistryEntry row = existing(store, QStringLiteral("Convênio"), QStringLiteral("Plano P"));
    // No exam names 'Plano P', but the priced procedure under its linked operator is enough to
    // refuse removal.
    const auto refusal = store.checkRemoval(row);
    QVERIFY(refusal);
    QCOMPARE(refusal->message, QStringLiteral("Existem procedimentos que estão associados a este convênio, portanto não será "
                                              "possível executar a remoção do registro."));
}

QTEST_GUILESS_MAIN(tst_RegistryStore)
#include "tst_registrystore.moc"
