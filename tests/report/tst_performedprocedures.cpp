/*
 * Tests PerformedProcedures and PerformedProcedureRecord against a catalogue seeded by
 * ProcedureCatalog, once per database engine. Each test seeds the catalogue, builds a Scope with
 * scopeOf and calls start before offer, add, setQuantity, remove or performed, because start fixes
 * the exam, plan and fee table those calls use. Results are checked through return values, error
 * numbers and texts, and also by direct SQL on exame_procedimento. That way rows of other exams,
 * or rows changed behind the object's back, are seen as the database holds them.
 */
#include "components/datalibrary/ConnectionHolder.h"
#include "ProcedureCatalog.h"
#include "ReportFixture.h"
#include "report/procedures/PerformedProcedureRecord.h"
#include "report/procedures/PerformedProcedures.h"

#include <QtTest>

// What the performed-procedures stage reads and writes, on both engines: the
// offer of the patient's plan (only its fee table, clinic and exam type, by
// name, the two prefix searches taken literally), and the performed rows with
// the guard against an exam signed meanwhile.
class tst_PerformedProcedures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void offerOfThePlan_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void offerOfThePlan();
    void nothingToOffer_data();
    void nothingToOffer();
    void search_data();
    void search();
    void performedRows_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void performedRows();
    void signedMeanwhile_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void signedMeanwhile();
};

namespace {

// The exam every scope refers to; performedRows adds a second exam to show that rows are kept per
// exam.
const QString kNumber = QStringLiteral("24000001AP");

// Scope for kNumber under plan A of the seeded health plan, with the fixture's clinic and exam
// type; tests change single fields of it to probe other or missing plans.
PerformedProcedures::Scope scopeOf(const ReportFixture &fx, const ProcedureCatalog &catalog)
{
    PerformedProcedures::Scope scope;
    scope.examNumber = kNumber;
    scope.clinicId = fx.clinicId;
    scope.healthPlanId = catalog.healthPlanId;
    scope.planId = catalog.planA;
    scope.examTypeId = fx.examType;
    return scope;
}

// Reduces the offered rows to their names in order, so a comparison checks both content and
// ordering.
QStringList names(const QList<PerformedProcedures::Offered> &rows)
{
    QStringList out;
    for (const PerformedProcedures::Offered &r : rows)
        out << r.name;
    return out;
}

} // namespace

void tst_PerformedProcedures::offerOfThePlan()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ProcedureCatalog catalog;
    QVERIFY2(catalog.seed(fx), qPrintable(fx.error()));

    PerformedProcedures procedures;
    QVERIFY(procedures.start(scopeOf(fx, catalog)));
    // start resolves the fee table, and lacksPlan is false when both the plan and the health plan
    // are set.
    QCOMPARE(procedures.feeTableId(), ProcedureCatalog::FeeTable);
    QVERIFY(!procedures.lacksPlan());
    const std::optional<QList<PerformedProcedures::Offered>> offer = procedures.offer();
    QVERIFY2(offer, qPrintable(procedures.lastErrorText()));
    // Once each, ordered alike on both engines whatever the case and accents.
    QCOMPARE(names(*offer), ProcedureCatalog::offeredNames());
    // Index 2 is the biopsy in that order, and its providedId must be the seeded
    // provided-procedure id for its code.
    QCOMPARE(offer->at(2).code, QStringLiteral("40601110"));
    QCOMPARE(offer->at(2).providedId, catalog.provided.value(QStringLiteral("40601110")));

    // Plan B offers its own procedure only.
    PerformedProcedures::Scope b = scopeOf(fx, catalog);
    b.planId = catalog.planB;
    // start may be called again on the same object with a new scope, and the next offer follows
    // it.
    QVERIFY(procedures.start(b));
    QCOMPARE(names(*procedures.offer()), QStringList{QStringLiteral("Imuno-histoquímica")});
}

void tst_PerformedProcedures::nothingToOffer_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("missing");
    // One row per engine and per missing link, named like "engine: plan".
    for (const QString &engine : TestDatabases::engines())
        for (const char *missing : {"health plan", "plan", "fee table"})
            QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(missing))) << engine << QString::fromLatin1(missing);
}

// Procedures of a fee table never reach an exam whose plan, health plan or
// fee table is missing, not even those stored with no fee table.
void tst_PerformedProcedures::nothingToOffer()
{
    QFETCH(QString, engine);
    QFETCH(QString, missing);
    VL_REPORT_FIXTURE(fx, engine);
    ProcedureCatalog catalog;
    QVERIFY2(catalog.seed(fx), qPrintable(fx.error()));
    // One procedure gets a null fee table and another a zero one, so procedures stored with no fee
    // table are covered too.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Procedimento SET ID_Tabela_Honorarios = NULL WHERE Codigo = '40601200'")));
    QVERIFY(fx.exec(QStringLiteral("UPDATE Procedimento SET ID_Tabela_Honorarios = 0 WHERE Codigo = '40601110'")));

    PerformedProcedures::Scope scope = scopeOf(fx, catalog);
    // The health plan and the plan are removed from the scope, while the fee table is removed in
    // the database; in that last case lacksPlan stays false yet nothing is offered.
    if (missing == QLatin1String("health plan"))
        scope.healthPlanId = 0;
    else if (missing == QLatin1String("plan"))
        scope.planId = 0;
    else
        QVERIFY(fx.exec(QStringLiteral("UPDATE Convênio SET ID_Tabela_Honorarios = NULL")));
    PerformedProcedures procedures;
    QVERIFY(procedures.start(scope));
    QCOMPARE(procedures.lacksPlan(), missing != QLatin1String("fee table"));
    // The fee table follows the health plan: with only the plan id at zero it is still
    // ProcedureCatalog::FeeTable, while a zero health plan or a null table on Convênio gives 0.
    QCOMPARE(procedures.feeTableId(), missing == QLatin1String("plan") ? ProcedureCatalog::FeeTable : 0);
    const std::optional<QList<PerformedProcedures::Offered>> offer = procedures.offer();
    // An empty offer is a success with an empty list, not a missing optional, and a code search
    // must also come back empty.
    QVERIFY(offer);
    QVERIFY(offer->isEmpty());
    QVERIFY(procedures.offer(PerformedProcedures::SearchBy::Code, QStringLiteral("4060"))->isEmpty());
}

void tst_PerformedProcedures::search_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("byCode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // Names of the seeded procedures that the cases expect, spelled as the catalogue stores them.
    const QString acid = QStringLiteral("Ácido periódico de Schiff"), anatomo = QStringLiteral("Anatomopatológico de peça"),
                  biopsy = QStringLiteral("biópsia simples"), cyto = QStringLiteral("Citologia oncótica"),
                  special = QStringLiteral("Exame_especial 100%");
    struct Case
    {
        const char *name;
        bool byCode;
        QString text;
        QStringList expected;
    };
    // A code search matches only from the start of the code, and _ and % match only themselves,
    // not as LIKE wildcards: 4060_ finds just the code holding a literal underscore. A name search
    // ignores case and accents. An empty code lists the whole offer, and a name from plan B is not
    // offered under plan A.
    const Case cases[] = {
        {"code prefix", true, QStringLiteral("4060"), {acid, anatomo, biopsy, cyto}},
        {"code, longer prefix", true, QStringLiteral("406011"), {biopsy}},
        {"code, not the middle", true, QStringLiteral("0601"), {}},
        {"code, underscore literal", true, QStringLiteral("4060_"), {cyto}},
        {"code, percent literal", true, QStringLiteral("%"), {}},
        {"code, both literal", true, QStringLiteral("4060_1%"), {cyto}},
        {"code, empty lists all", true, QString(), ProcedureCatalog::offeredNames()},
        {"name prefix without accents or case", false, QStringLiteral("BIOPSIA"), {biopsy}},
        {"name prefix with accent", false, QStringLiteral("ácido"), {acid}},
        {"name, shared beginning", false, QStringLiteral("a"), {acid, anatomo}},
        {"name, percent literal", false, QStringLiteral("%"), {}},
        {"name, underscore literal", false, QStringLiteral("Exame_"), {special}},
        {"name, apostrophe", false, QStringLiteral("d'"), {}},
        {"name of another plan", false, QStringLiteral("Imuno"), {}},
    };
    // Every case runs on each engine, so the prefix and escaping rules must hold on both.
    for (const QString &engine : TestDatabases::engines())
        for (const Case &c : cases)
            QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(c.name))) << engine << c.byCode << c.text << c.expected;
}

void tst_PerformedProcedures::search()
{
    QFETCH(QString, engine);
    QFETCH(bool, byCode);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    VL_REPORT_FIXTURE(fx, engine);
    ProcedureCatalog catalog;
    QVERIFY2(catalog.seed(fx), qPrintable(fx.error()));
    PerformedProcedures procedures;
    QVERIFY(procedures.start(scopeOf(fx, catalog)));
    // A search goes through the same offer call, given the field to search and the text.
    const std::optional<QList<PerformedProcedures::Offered>> offer =
        procedures.offer(byCode ? PerformedProcedures::SearchBy::Code : PerformedProcedures::SearchBy::Name, text);
    // A failed query gives a missing optional, and lastErrorText then explains it.
    QVERIFY2(offer, qPrintable(procedures.lastErrorText()));
    QCOMPARE(names(*offer), expected);
}

void tst_PerformedProcedures::performedRows()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ProcedureCatalog catalog;
    QVERIFY2(catalog.seed(fx), qPrintable(fx.error()));
    fx.addStageGroup({{QStringLiteral("Procedimentos"), 8}});
    fx.addExam(kNumber);
    fx.addExam(QStringLiteral("24000002AP"));
    PerformedProcedures procedures;
    QVERIFY(procedures.start(scopeOf(fx, catalog)));
    const int biopsy = catalog.provided.value(QStringLiteral("40601110"));
    // The catalogue keys provided ids by procedure code; 4060_1% is the code holding both wildcard
    // characters.
    const int cyto = catalog.provided.value(QStringLiteral("4060_1%"));

    // The same procedure twice: two rows of one.
    const std::optional<int> first = procedures.add(biopsy);
    QVERIFY2(first, qPrintable(procedures.lastErrorText()));
    const std::optional<int> second = procedures.add(biopsy);
    QVERIFY(second);
    QVERIFY(*second != *first);
    QVERIFY(procedures.add(cyto));
    // Only the second row is set to 3, so the first keeps quantity 1, as the SQL count below
    // checks.
    QVERIFY(procedures.setQuantity(*second, 3));
    // Another exam's row is not this exam's.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO exame_procedimento (número_exame, ID_Procedimento_Prestado, Quantidade) VALUES (?, ?, 9)"),
                    {QStringLiteral("24000002AP"), cyto}));

    // performed lists this exam's rows in the order they were added: first biopsy, second biopsy,
    // then the cytology row.
    std::optional<QList<PerformedProcedures::Performed>> rows = procedures.performed();
    QVERIFY(rows);
    QCOMPARE(rows->size(), 3);
    QCOMPARE(rows->at(0).id, *first);
    QCOMPARE(rows->at(0).code, QStringLiteral("40601110"));
    QCOMPARE(rows->at(0).name, QStringLiteral("biópsia simples"));
    QCOMPARE(rows->at(0).quantity, 1);
    QCOMPARE(rows->at(1).quantity, 3);
    QCOMPARE(rows->at(2).providedId, cyto);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM exame_procedimento WHERE número_exame = ? AND ID_Procedimento_Prestado = ? "
                                      "AND Quantidade = 1"),
                       {kNumber, biopsy})
                 .toInt(),
             1);

    // The record on its own: load, count, remove.
    PerformedProcedureRecord record;
    QVERIFY(record.load(*second));
    QCOMPARE(record.examNumber(), kNumber);
    QCOMPARE(record.providedProcedureId(), biopsy);
    QCOMPARE(record.quantity(), 3);
    // Quantity 0 is accepted and stored as 0, and the row stays until it is removed.
    QVERIFY(record.updateQuantity(0));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Quantidade FROM exame_procedimento WHERE id_exame_procedimento = ?"), {*second}).toInt(), 0);
    // After remove the record's id is 0, and loading the removed id fails without setting an
    // error, so a missing row is not reported as a fault.
    QVERIFY(record.remove());
    QCOMPARE(record.id(), 0);
    QVERIFY(!record.load(*second));
    QVERIFY(!record.hasError());

    // Removed meanwhile by another user: told, nothing else changes.
    QVERIFY(!procedures.remove(*second));
    QVERIFY(procedures.lastErrorText().contains(QStringLiteral("não foi localizado")));
    QVERIFY(!procedures.setQuantity(*second, 2));

    // A row whose procedure left the registry stays listed, and so removable.
    QVERIFY(fx.exec(QStringLiteral("DELETE FROM Procedimento_Prestado WHERE ID_Procedimento_Prestado = ?"), {cyto}));
    rows = procedures.performed();
    QCOMPARE(rows->size(), 2);
    QVERIFY(rows->at(1).code.isEmpty());
    QVERIFY(procedures.remove(rows->at(1).id));
    QCOMPARE(procedures.performed()->size(), 1);
    // Two rows remain in the table: the first biopsy of this exam and the other exam's row.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM exame_procedimento")).toInt(), 2);
}

// Another workstation signed the exam after it was read unsigned: nothing is
// added, counted or removed; who may alter signed reports (the exam read
// signed) still writes.
void tst_PerformedProcedures::signedMeanwhile()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ProcedureCatalog catalog;
    QVERIFY2(catalog.seed(fx), qPrintable(fx.error()));
    fx.addStageGroup({{QStringLiteral("Procedimentos"), 8}});
    fx.addExam(kNumber);
    const int biopsy = catalog.provided.value(QStringLiteral("40601110"));
    PerformedProcedures procedures;
    QVERIFY(procedures.start(scopeOf(fx, catalog)));
    // One row is added while the exam is unsigned, so it exists before the signature lands.
    const std::optional<int> row = procedures.add(biopsy);
    QVERIFY(row);

    // Signs the exam directly, as another workstation would, after start read it unsigned.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Exame SET Assinatura = 1 WHERE Número_Exame = ?"), {kNumber}));
    // add, setQuantity and remove each fail with SignedMeanwhile, and the counts below show the
    // table kept its single row at quantity 1.
    QVERIFY(!procedures.add(biopsy));
    QCOMPARE(procedures.lastErrorNumber(), PerformedProcedureRecord::SignedMeanwhile);
    QCOMPARE(procedures.lastErrorText(), QStringLiteral("Exame está assinado, portanto nenhuma alteração é permitida."));
    QVERIFY(!procedures.setQuantity(*row, 5));
    QCOMPARE(procedures.lastErrorNumber(), PerformedProcedureRecord::SignedMeanwhile);
    QVERIFY(!procedures.remove(*row));
    QCOMPARE(procedures.lastErrorNumber(), PerformedProcedureRecord::SignedMeanwhile);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM exame_procedimento")).toInt(), 1);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Quantidade FROM exame_procedimento")).toInt(), 1);

    // After setExamSigned(true) the object treats the exam as read signed, the case of a user who
    // may alter signed reports, and every write goes through again.
    procedures.setExamSigned(true);
    QVERIFY(procedures.setQuantity(*row, 5));
    QVERIFY(procedures.add(biopsy));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM exame_procedimento")).toInt(), 2);
    QVERIFY(procedures.remove(*row));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM exame_procedimento")).toInt(), 1);
}

QTEST_GUILESS_MAIN(tst_PerformedProcedures)
#include "tst_performedprocedures.moc"
