/*
 * Tests OperatorRecord on every engine that TestDatabases lists, with each test opening a billing
 * fixture for its engine through VL_BILLING_FIXTURE. The refused rows cross each engine with ten
 * bad inputs, and each row checks that add fails, names the field and message, and writes nothing.
 * addLoadFindUpdate fills every field in fieldNames order, adds, and reads columns back with raw
 * SQL. It then finds the record by ANS, links a health plan, updates, and finally deletes the row
 * under the record. list checks how search text matches and that the given id is always included.
 */
#include "patients/billing/OperatorRecord.h"
#include "BillingFixture.h"

#include <QtTest>

// OperatorRecord on both engines: what a save refuses (and the field it
// names), add, load, find by ANS number, update and the list's search.
class tst_OperatorRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refused_data();
    void refused();
    // The engine is the only column here, so each engine gets one row.
    void addLoadFindUpdate_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void addLoadFindUpdate();
    void list_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void list();
};

// Here the engine is an ordinary column, because each engine must be paired with every case: with
// N engines this gives N×10 rows, named like "<engine> short ANS".
void tst_OperatorRecord::refused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("errorField");
    QTest::addColumn<QString>("message");
    struct Case {
        const char *name, *field, *value, *errorField, *message;
    };
    // The expected messages fix the order of the checks. "01310-100" has 9 characters and is
    // refused for length before its dash is judged as a non-digit. "   " counts as empty, so
    // blanks are trimmed before the required check.
    const Case cases[] = {
        {"no razao social", "RazaoSocial", "   ", "RAZAOSOCIAL", "O campo 'Razão social' deve ser preenchido."},
        {"letters in ANS", "RegistroANS", "12a456", "REGISTROANS", "O campo 'Registro ANS' aceita apenas números."},
        {"short ANS", "RegistroANS", "12345", "REGISTROANS", "O campo 'Registro ANS' deve ter 6 dígitos."},
        {"long CNPJ", "CNPJ", "123456789012345", "CNPJ", "O campo 'CNPJ' aceita no máximo 14 caracteres."},
        {"CEP with dash", "CEP", "01310-100", "CEP", "O campo 'CEP' aceita no máximo 8 caracteres."},
        {"CEP short", "CEP", "0131010", "CEP", "O campo 'CEP' deve ter 8 dígitos."},
        {"phone with blanks", "Telefone", "3333 4444", "TELEFONE", "O campo 'Telefone' aceita apenas números."},
        {"unknown UF", "UF", "XX", "UF", "A UF 'XX' não está cadastrada."},
        {"email without at", "Email", "contato.unimed.com.br", "EMAIL", "O campo 'E-mail' não contém um endereço válido."},
        {"ANS of another operator", "RegistroANS", "654321", "REGISTROANS",
         "Já existe outra operadora cadastrada com o Registro ANS '654321'."},
    };
    for (const QString &e : TestDatabases::engines()) {
        for (const Case &c : cases)
            QTest::newRow(qPrintable(e + QLatin1Char(' ') + QString::fromLatin1(c.name)))
                << e << QString::fromLatin1(c.field) << QString::fromUtf8(c.value) << QString::fromLatin1(c.errorField)
                << QString::fromUtf8(c.message);
    }
}

void tst_OperatorRecord::refused()
{
    QFETCH(QString, engine);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, errorField);
    QFETCH(QString, message);
    VL_BILLING_FIXTURE(fx, engine);
    // Seeds the operator whose ANS 654321 the last case collides with.
    fx.addOperator(QStringLiteral("Outra Operadora"), QStringLiteral("Outra"), QStringLiteral("654321"));
    // The count is taken after seeding, so any insert made by the failed add would show as a
    // difference.
    const QVariant before = fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Operadora"));

    OperatorRecord record;
    // Both fields are valid, so only the case's field can be faulty; the UF case overwrites "SP"
    // with "XX".
    record.setValue(QStringLiteral("RazaoSocial"), QStringLiteral("Unimed Sul Cooperativa"));
    record.setValue(QStringLiteral("UF"), QStringLiteral("SP"));
    // setValue accepts any known field name whatever its value, so validation happens only in add.
    QVERIFY(record.setValue(field, value));
    QVERIFY(!record.add());
    QCOMPARE(record.errorField(), errorField);
    QCOMPARE(record.lastErrorText(), message);
    // A refused add leaves the record without an id.
    QCOMPARE(record.id(), 0);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Operadora")), before);
    // The typed value stays for the user to correct.
    QCOMPARE(record.value(field).trimmed(), value.trimmed());
}

void tst_OperatorRecord::addLoadFindUpdate()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    OperatorRecord record;
    // Order must match fieldNames. The padded razão social and the lowercase "sp" are stored
    // trimmed and uppercased, as the reads below expect. The empty QString sits where a NULL
    // column such as Fax is later checked.
    const QStringList values{QStringLiteral(" Unimed Sul Cooperativa "), QStringLiteral("Unimed Sul"), QStringLiteral("123456"),
                             QStringLiteral("12345678000199"), QStringLiteral("Rua das Flores"), QStringLiteral("100A"),
                             QStringLiteral("Sala 2"), QStringLiteral("Centro"), QStringLiteral("São Paulo"), QStringLiteral("sp"),
                             QStringLiteral("01310100"), QStringLiteral("11"), QStringLiteral("33334444"), QString(),
                             QStringLiteral("contato@unimedsul.com.br")};
    QCOMPARE(OperatorRecord::fieldNames().size(), values.size());
    for (int i = 0; i < values.size(); ++i)
        QVERIFY(record.setValue(OperatorRecord::fieldNames().at(i), values.at(i)));
    // An unknown field name is refused by setValue itself.
    QVERIFY(!record.setValue(QStringLiteral("Senha"), QStringLiteral("x")));
    QVERIFY2(record.add(), qPrintable(record.lastErrorText()));
    const int id = record.id();
    QVERIFY(id > 0);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT RazaoSocial FROM Operadora WHERE IdOperadora = ?"), {id}).toString(),
             QStringLiteral("Unimed Sul Cooperativa"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT UF FROM Operadora WHERE IdOperadora = ?"), {id}).toString(), QStringLiteral("SP"));
    QVERIFY(fx.scalar(QStringLiteral("SELECT Fax FROM Operadora WHERE IdOperadora = ?"), {id}).isNull());
    // With no health plan set, Id_Convenio is stored as NULL rather than 0.
    QVERIFY(fx.scalar(QStringLiteral("SELECT Id_Convenio FROM Operadora WHERE IdOperadora = ?"), {id}).isNull());

    OperatorRecord found;
    // The lookup trims its argument, so " 123456 " finds the operator saved with "123456".
    QVERIFY(found.findByRegistroAns(QStringLiteral(" 123456 ")));
    QCOMPARE(found.id(), id);
    // Field names are matched regardless of case here ("cidade").
    QCOMPARE(found.value(QStringLiteral("cidade")), QStringLiteral("São Paulo"));
    QVERIFY(!found.findByRegistroAns(QStringLiteral("999999")));
    // A lookup that finds nothing returns false without setting an error.
    QVERIFY(!found.hasError());

    // The same ANS number on the operator itself is no conflict.
    QVERIFY(found.load(id));
    // A Convênio row sharing the ANS number is inserted so that update runs with the same ANS
    // present both on the operator itself and on the linked plan.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Convênio (Convênio, RegistroANS) VALUES ('Unimed', '123456')")));
    const int healthPlan = fx.lastId(QStringLiteral("Convênio"), QStringLiteral("ID_Convênio"));
    found.setHealthPlanId(healthPlan);
    found.setValue(QStringLiteral("Telefone"), QStringLiteral("33335555"));
    QVERIFY2(found.update(), qPrintable(found.lastErrorText()));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Id_Convenio FROM Operadora WHERE IdOperadora = ?"), {id}).toInt(), healthPlan);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Telefone FROM Operadora WHERE IdOperadora = ?"), {id}).toString(), QStringLiteral("33335555"));

    // A row removed meanwhile is not silently "updated".
    QVERIFY(fx.exec(QStringLiteral("DELETE FROM Operadora WHERE IdOperadora = ?"), {id}));
    // Once the row is gone, update reports failure instead of affecting zero rows quietly.
    QVERIFY(!found.update());
    QCOMPARE(found.lastErrorText(), QStringLiteral("Operadora a ser salva não localizada no banco de dados."));
}

void tst_OperatorRecord::list()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    const int cem = fx.addOperator(QStringLiteral("Saúde 100% Ltda"), QStringLiteral("Cem"), QStringLiteral("100200"));
    const int mil = fx.addOperator(QStringLiteral("Saúde 1000 Ltda"), QStringLiteral("Mil_Vidas"), QStringLiteral("100300"));
    const int vida = fx.addOperator(QStringLiteral("Assistência Vida"), QStringLiteral("MilXVidas"), QStringLiteral("777777"));
    // rows.value() throws if list returned no result, so a failed query fails the test loudly.
    auto names = [](const std::optional<QList<OperatorRecord::Listed>> &rows) {
        QStringList out;
        for (const OperatorRecord::Listed &r : rows.value())
            out << r.name;
        return out;
    };
    OperatorRecord record;
    // "%" is taken literally: as a wildcard, "100%" would also match "Saúde 1000 Ltda".
    QCOMPARE(names(record.list(QStringLiteral("100%"), 0)), QStringList{QStringLiteral("Saúde 100% Ltda")});
    // "_" is literal too, so "l_v" matches fantasia "Mil_Vidas" but not "MilXVidas".
    QCOMPARE(names(record.list(QStringLiteral("l_v"), 0)), QStringList{QStringLiteral("Saúde 1000 Ltda")});
    // Matching ignores case and accents: "SAUDE" finds both "Saúde" names.
    QCOMPARE(names(record.list(QStringLiteral("SAUDE"), 0)), (QStringList{QStringLiteral("Saúde 100% Ltda"), QStringLiteral("Saúde 1000 Ltda")}));
    // The text is also matched against the ANS number: "1003" is found in 100300.
    QCOMPARE(names(record.list(QStringLiteral("1003"), 0)), QStringList{QStringLiteral("Saúde 1000 Ltda")});
    // The given id is listed whatever the text.
    QCOMPARE(names(record.list(QStringLiteral("nada disso"), vida)), QStringList{QStringLiteral("Assistência Vida")});
    QCOMPARE(names(record.listOnly(cem)), QStringList{QStringLiteral("Saúde 100% Ltda")});
    // An id of 0 selects nothing, so the list is empty rather than absent.
    QVERIFY(names(record.listOnly(0)).isEmpty());
    Q_UNUSED(mil)
}

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_OperatorRecord)
#include "tst_operatorrecord.moc"
