/*
 * Tests ExamValue on each engine against a fresh schema. byCategory multiplies a category's value
 * per CH by the CH and exam counts, and byProcedures sums unit price times quantity over the
 * exam's price items. Both refuse a missing or bad input with one 'Atenção!' message and the field
 * at fault. calculationKind and financialActive read the installation row, and forSigning chooses
 * the calculation from that kind for a stored exam; ExamSigning uses it through a hook to store
 * the value together with the signature. adminCommand runs the admin tool as a separate process on
 * a SQLite file that it first initialises.
 */
#include "app/exam/CurrentExam.h"
#include "app/MessageService.h"
#include "components/fieldpanel/Money.h"
#include "patients/billing/ExamPriceItem.h"
#include "printing/signing/ExamSigning.h"
#include "workspace/ExamValue.h"
#include "ExamDbFixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The exam's value: by category (value per CH x CH x exams, exact) or by the
// total of its priced procedures, the checks in their order with the field at
// fault, the installation's kind, and the value taken at signing.
class tst_ExamValue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void byCategory_data();
    void byCategory();
    void byProcedures_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void byProcedures();
    void kindAndStoredExam_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void kindAndStoredExam();
    void signingRecalculates_data();
    void signingRecalculates();
    void adminCommand();
};

namespace {

const QString Number = QStringLiteral("26000001AP");

// The category's name is its code; valuePerCh is decimal text with a dot, e.g. 10.00.
void addCategory(const QSqlDatabase &db, const QString &code, const QString &valuePerCh)
{
    QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Categoria (Categoria_Código, Nome, Valor_CH) VALUES (?, ?, ?)"),
                         {code, code, valuePerCh}));
}

void setKind(const QSqlDatabase &db, int kind)
{
    // Deletes first so the installation table holds exactly one row, with the financial module on
    // and the given calculation kind.
    QVERIFY(ExamDb::exec(db, QStringLiteral("DELETE FROM IntegracaoInstalacao")));
    QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO IntegracaoInstalacao (Financeiro_Ativo, Financeiro_Tipo_Calculo) VALUES (1, ?)"),
                         {kind}));
}

void addEntry(const QSqlDatabase &db, const QString &number, int plan, const QString &price, qint64 quantity)
{
    ExamPriceItem item(db.connectionName());
    item.setExamNumber(number);
    item.setPlanId(plan);
    item.setTableId(1);
    item.setQuantity(quantity);
    // The unit price is given in comma-decimal form, e.g. 15,1666.
    item.setUnitPrice(*Money::parse(price));
    QVERIFY2(item.add(0, false, 1), qPrintable(item.lastErrorText()));
}

const QString NotCalculated = QStringLiteral("Valor do exame não calculado. ");

} // namespace

void tst_ExamValue::byCategory_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QVariant>("ch");
    QTest::addColumn<QVariant>("exams");
    QTest::addColumn<bool>("examSigned");
    QTest::addColumn<int>("permission");
    QTest::addColumn<QString>("value");     // shown text, empty when refused
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");
    const QString category = QStringLiteral("Para se calcular o valor do exame é obrigatório especificar o campo 'Categoria'.");
    const QString ch = QStringLiteral("Para se calcular o valor do exame é obrigatório especificar o campo 'Qtde. de CH'.");
    const QString exams = QStringLiteral("Para se calcular o valor do exame é obrigatório especificar o campo 'Qtde. de Exames'.");
    for (const QString &engine : TestDatabases::engines()) {
        auto row = [&](const char *name) { return &(QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name))) << engine); };
        *row("10,00 x 3 x 2") << "C10" << QVariant(3) << QVariant(QStringLiteral("2")) << false << 1 << "60,00" << QString() << QString();
        *row("0,10 x 3 x 1 exact") << "C01" << QVariant(QStringLiteral("3")) << QVariant(1) << false << 1 << "0,30" << QString() << QString();
        *row("stored numeric quantities") << "C10" << QVariant(QStringLiteral("3.0000")) << QVariant(2.0) << false << 1 << "60,00"
                                           << QString() << QString();
        *row("empty category before a bad CH") << "" << QVariant(QStringLiteral("2,5")) << QVariant(1) << false << 2 << QString()
                                                << NotCalculated + category << "Categoria";
        *row("fractional CH") << "C10" << QVariant(QStringLiteral("2,5")) << QVariant(1) << false << 2 << QString() << NotCalculated + ch
                              << "QTD_CH";
        *row("CH before exams") << "C10" << QVariant() << QVariant() << false << 2 << QString() << NotCalculated + ch << "QTD_CH";
        *row("exams empty") << "C10" << QVariant(3) << QVariant(QString()) << false << 2 << QString() << NotCalculated + exams
                            << "QTD_Exames";
        *row("unknown code") << "ZZ" << QVariant(3) << QVariant(1) << false << 2 << QString()
                             << NotCalculated + QStringLiteral("Cadastro de categoria associada ao exame, 'ZZ', não foi localizado.")
                             << "Categoria";
        *row("signed, view-only permission") << "C10" << QVariant(3) << QVariant(2) << true << 1 << QString()
                                             << QStringLiteral("Não é permitido recalcular exames assinados.") << QString();
        *row("signed, full permission") << "C10" << QVariant(3) << QVariant(2) << true << 2 << "60,00" << QString() << QString();
    }
}

void tst_ExamValue::byCategory()
{
    QFETCH(QString, engine);
    QFETCH(QString, category);
    QFETCH(QVariant, ch);
    QFETCH(QVariant, exams);
    QFETCH(bool, examSigned);
    QFETCH(int, permission);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(QString, field);
    VL_FRESH_DB(fresh, engine);
    VL_SCHEMA(fresh);
    const QSqlDatabase db = fresh.db();
    addCategory(db, QStringLiteral("C10"), QStringLiteral("10.00"));
    addCategory(db, QStringLiteral("C01"), QStringLiteral("0.10"));
    ScriptedMessageService messages;

    // ExamInputs takes the number, the category code, the CH, the exam count and the signed flag,
    // in that order.
    const ExamValue::ExamInputs exam{Number, category, ch, exams, examSigned};
    const ExamValue::Result result = ExamValue::byCategory(exam, permission, db.connectionName());
    // ok() must match whether a value was expected, and the fault field is empty on success.
    QCOMPARE(result.ok(), !value.isEmpty());
    QCOMPARE(result.faultField, field);
    if (result.ok()) {
        QCOMPARE(result.value->text(), value);
        QVERIFY(messages.shown().isEmpty());
    } else {
        // On failure exactly one message is shown, with the expected text.
        QCOMPARE(messages.texts(), QStringList{message});
        QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
    }
}

void tst_ExamValue::byProcedures()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_SCHEMA(fresh);
    const QSqlDatabase db = fresh.db();
    const QString connection = db.connectionName();
    ScriptedMessageService messages;
    const ExamValue::ExamInputs exam{Number, {}, {}, {}, false};

    // Without entries: refused, unless the window was just shown (then 0).
    QVERIFY(!ExamValue::byProcedures(exam, 2, false, connection).ok());
    QCOMPARE(messages.texts(), QStringList{NotCalculated + QStringLiteral("Para se calcular o valor do exame é obrigatório especificar os procedimentos.")});
    messages.clear();
    const ExamValue::Result none = ExamValue::byProcedures(exam, 2, true, connection);
    QVERIFY(none.ok());
    QVERIFY(none.value->isZero());
    QVERIFY(messages.shown().isEmpty());

    // Unit price times quantity, summed exactly; another exam's entry is not counted.
    addEntry(db, Number, 7, QStringLiteral("30,00"), 1);
    // 30,00 x 1 + 15,1666 x 3 = 30,0000 + 45,4998 = 75,4998. units() holds that as 754998, with
    // four decimal places, and text() rounds it to 75,50.
    addEntry(db, Number, 7, QStringLiteral("15,1666"), 3);
    // This 99,00 entry belongs to another exam number and must stay out of the sum.
    addEntry(db, QStringLiteral("26000002AP"), 7, QStringLiteral("99,00"), 1);
    const ExamValue::Result total = ExamValue::byProcedures(exam, 2, false, connection);
    QVERIFY(total.ok());
    QCOMPARE(total.value->units(), qint64(754998));
    QCOMPARE(total.value->text(), QStringLiteral("75,50"));

    // A signed exam is recalculated only with the full permission.
    const ExamValue::ExamInputs signedExam{Number, {}, {}, {}, true};
    // Permission 1 refuses a signed exam even when the window was just shown.
    QVERIFY(!ExamValue::byProcedures(signedExam, 1, true, connection).ok());
    QCOMPARE(messages.lastText(), QStringLiteral("Não é permitido recalcular exames assinados."));
}

void tst_ExamValue::kindAndStoredExam()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_SCHEMA(fresh);
    const QSqlDatabase db = fresh.db();
    const QString connection = db.connectionName();
    ScriptedMessageService messages;

    // No installation row: by category.
    QCOMPARE(ExamValue::calculationKind(connection), ExamValue::Kind::ByCategory);
    QVERIFY(!ExamValue::financialActive(connection));
    // Kind 3 maps to ProceduresFirst and turns financialActive on, since setKind writes
    // Financeiro_Ativo as 1.
    setKind(db, 3);
    QCOMPARE(ExamValue::calculationKind(connection), ExamValue::Kind::ProceduresFirst);
    QVERIFY(ExamValue::financialActive(connection));
    // An unknown kind such as 9 falls back to ByCategory.
    setKind(db, 9);
    QCOMPARE(ExamValue::calculationKind(connection), ExamValue::Kind::ByCategory);

    // forSigning on an exam that does not exist gives a false result and names the number in its
    // message.
    QVERIFY(!ExamValue::forSigning(QStringLiteral("26999999AP"), 2, connection));
    QCOMPARE(messages.lastText(), QStringLiteral("Exame '26999999AP' não localizado."));

    ExamDb::addExam(db, Number, QDate::currentDate());
    addCategory(db, QStringLiteral("C10"), QStringLiteral("10.00"));
    QVERIFY(ExamDb::exec(db, QStringLiteral("UPDATE Exame SET Categoria = 'C10', QTD_CH = 3, QTD_Exames = 2 WHERE Número_Exame = ?"), {Number}));
    setKind(db, 1);
    // Kind 1 computes by category: 10.00 x 3 x 2 = 60, which is 600000 units.
    QCOMPARE(ExamValue::forSigning(Number, 2, connection)->units(), qint64(600000));
    // Kind 2 at signing wants procedures.
    setKind(db, 2);
    messages.clear();
    QVERIFY(!ExamValue::forSigning(Number, 2, connection));
    QVERIFY(messages.lastText().endsWith(QStringLiteral("especificar os procedimentos.")));
    // Once a procedure exists, 45,50 x 2 = 91,00 is accepted.
    addEntry(db, Number, 7, QStringLiteral("45,50"), 2);
    QCOMPARE(ExamValue::forSigning(Number, 2, connection)->text(), QStringLiteral("91,00"));
}

void tst_ExamValue::signingRecalculates_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("signs");
    QTest::addColumn<QString>("stored");
    for (const QString &engine : TestDatabases::engines()) {
        QTest::newRow(qPrintable(engine + QStringLiteral(" category found"))) << engine << "C10" << true << "60";
        // The missing category leaves the exam unsigned, keeping the value 1 set before signing.
        QTest::newRow(qPrintable(engine + QStringLiteral(" category missing"))) << engine << "ZZ" << false << "1";
    }
}

// A clinic that recalculates at signing stores the value with the signature;
// when the value cannot be computed the exam stays unsigned and its old value.
void tst_ExamValue::signingRecalculates()
{
    QFETCH(QString, engine);
    QFETCH(QString, category);
    QFETCH(bool, signs);
    QFETCH(QString, stored);
    VL_FRESH_DB(fresh, engine);
    VL_SCHEMA(fresh);
    const QSqlDatabase db = fresh.db();
    const int user = ExamDb::addUser(db, QStringLiteral("ana"), true, ExamDb::addPhysician(db, QStringLiteral("Dra. Ana"), QStringLiteral("1"), QString()));
    ExamDb::addExam(db, Number, QDate::currentDate());
    addCategory(db, QStringLiteral("C10"), QStringLiteral("10.00"));
    QVERIFY(ExamDb::exec(db, QStringLiteral("UPDATE Exame SET Categoria = ?, QTD_CH = 3, QTD_Exames = 2, Valor_Exame = 1 WHERE Número_Exame = ?"),
                         {category, Number}));
    // This row turns recalculation at signing on for clinic 1, the clinic given in the context.
    QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Padrao_RecalcularExame (Id_Clinica, RecalcularAoAssinar) VALUES (1, 1)")));

    ExamSigning::Context context;
    context.userId = user;
    context.userLogin = QStringLiteral("ana");
    context.clinicId = 1;
    ExamSigning::Hooks hooks;
    // The hooks grant full permission and compute the value with forSigning on the same
    // connection.
    hooks.permission = [](const QString &) { return 2; };
    hooks.examValue = [&db](const QString &number) { return ExamValue::forSigning(number, 2, db.connectionName()); };
    ExamSigning signing(db, context, nullptr, nullptr, nullptr, hooks);
    ScriptedMessageService messages;

    QCOMPARE(signing.Exame_Assinar(Number), signs);
    QCOMPARE(TestDatabases::scalar(db, QStringLiteral("SELECT Assinatura FROM Exame")).toInt(), signs ? 1 : 0);
    // Values are compared as Money units, so the text form in which the engine returns Valor_Exame
    // does not matter.
    QCOMPARE(Money::fromValue(TestDatabases::scalar(db, QStringLiteral("SELECT Valor_Exame FROM Exame")))->units(),
             Money::fromValue(stored)->units());
    if (!signs)
        QVERIFY(messages.lastText().contains(QStringLiteral("'ZZ', não foi localizado.")));
}

namespace {

// Holds the exit code, standard output and standard error of one run of the admin tool; code is -1
// when the tool does not exit normally.
struct AdminRun
{
    int code = -1;
    QString out, err;
};

AdminRun admin(QStringList args, const QString &ini)
{
    // Every call passes the same ini file, so all runs share the one database it points to.
    args << QStringLiteral("--config") << ini;
    QProcess p;
    p.start(QStringLiteral(VELLUMAR_ADMIN), args);
    // Waits up to 60 seconds; the exit status decides between the tool's own exit code and -1.
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// The value as the admin tool prints and stores it: the kind set and read
// back, a signed exam shown but never changed, a refused exam named.
void tst_ExamValue::adminCommand()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clinica.db"));
    const QString ini = dir.filePath(QStringLiteral("vellumar.ini"));
    {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The ini gives the tool a SQLite connection string to the file in the temporary folder.
        f.write("[Vellumar]\nMainConnectionString=\"Provider=SQLite;Data Source=" + file.toUtf8() + "\"\n");
    }
    const AdminRun init = admin({QStringLiteral("init-db")}, ini);
    // init-db must exit with 0 before any data is seeded.
    QVERIFY2(init.code == 0, qPrintable(init.err));
    {
        // A separately named connection seeds the file. It is closed in this block and removed
        // only after the block, once no QSqlDatabase copy of it is still alive, and before the
        // tool runs.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("admin-check"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        addCategory(db, QStringLiteral("C10"), QStringLiteral("10.00"));
        ExamDb::addExam(db, Number, QDate::currentDate());
        ExamDb::addExam(db, QStringLiteral("26000002AP"), QDate::currentDate());
        ExamDb::addExam(db, QStringLiteral("26000003AP"), QDate::currentDate());
        // All three exams get category C10, 3 CH, 2 exams and value 0. Then 26000002AP gets the
        // unknown code ZZ and 26000003AP is marked signed.
        QVERIFY(ExamDb::exec(db, QStringLiteral("UPDATE Exame SET Categoria = 'C10', QTD_CH = 3, QTD_Exames = 2, Valor_Exame = 0")));
        QVERIFY(ExamDb::exec(db, QStringLiteral("UPDATE Exame SET Categoria = 'ZZ' WHERE Número_Exame = '26000002AP'")));
        QVERIFY(ExamDb::exec(db, QStringLiteral("UPDATE Exame SET Assinatura = 1 WHERE Número_Exame = '26000003AP'")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin-check"));

    // With no installation row the tool reports kind 1, and setting kind 4 is refused with exit
    // code 2.
    QCOMPARE(admin({QStringLiteral("exam-value"), QStringLiteral("--kind")}, ini).out, QStringLiteral("1\n"));
    QCOMPARE(admin({QStringLiteral("exam-value"), QStringLiteral("--kind"), QStringLiteral("4")}, ini).code, 2);

    // Printed only: every exam that can be computed, the signed one too.
    AdminRun run = admin({QStringLiteral("exam-value"), Number, QStringLiteral("26000002AP"), QStringLiteral("26000003AP")}, ini);
    // One exam fails, so the run exits with 1, but the other two, the signed one included, still
    // print 60,00.
    QCOMPARE(run.code, 1);
    QCOMPARE(run.out, Number + QStringLiteral(" 60,00\n26000003AP 60,00\n"));
    QVERIFY2(run.err.contains(QStringLiteral("'ZZ', não foi localizado.")), qPrintable(run.err));

    // Stored: the signed exam is refused and keeps its value.
    run = admin({QStringLiteral("exam-value"), Number, QStringLiteral("26000003AP"), QStringLiteral("--save")}, ini);
    // With --save the signed exam is refused, so only the first exam is printed and stored.
    QCOMPARE(run.code, 1);
    QCOMPARE(run.out, Number + QStringLiteral(" 60,00\n"));
    QVERIFY2(run.err.contains(QStringLiteral("Não é permitido recalcular exames assinados.")), qPrintable(run.err));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("admin-check"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        // The stored value is 600000 units, that is 60,00, while the signed exam keeps its 0.
        QCOMPARE(Money::fromValue(TestDatabases::scalar(db, QStringLiteral("SELECT Valor_Exame FROM Exame WHERE Número_Exame = ?"), {Number}))->units(),
                 qint64(600000));
        QCOMPARE(TestDatabases::scalar(db, QStringLiteral("SELECT Valor_Exame FROM Exame WHERE Número_Exame = '26000003AP'")).toInt(), 0);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin-check"));

    // Setting kind 2 prints it, and the next read returns 2 as well, so the setting was saved.
    QCOMPARE(admin({QStringLiteral("exam-value"), QStringLiteral("--kind"), QStringLiteral("2")}, ini).out, QStringLiteral("2\n"));
    QCOMPARE(admin({QStringLiteral("exam-value"), QStringLiteral("--kind")}, ini).out, QStringLiteral("2\n"));
}

QTEST_MAIN(tst_ExamValue)
#include "tst_examvalue.moc"
