/*
 * Exercises ExamProcedures against a BillingFixture database on every engine TestDatabases lists,
 * with a ScriptedMessageService that records each message the logic shows and supplies scripted
 * answers to its questions. Each test builds its data (usually a Scene), calls start or
 * startNewExam, sometimes readCurrentPlan, and then drives plans, procedures, tick, untick, toggle
 * or setQuantity. Results are checked in two places: through the logic's own accessors (current
 * plan, total, permission) and by reading the ExameTabelaValor rows back through fx.entries and
 * fx.scalar. VL_OK unwraps query results and stops the whole run with the last shown message if a
 * query fails.
 */
#include "app/MessageService.h"
#include "patients/billing/ExamProcedures.h"
#include "BillingFixture.h"

#include <QtTest>

// The procedures of an exam without the window, on both engines: the exam's
// state, the plans offered, the grid, ticking, unticking, quantities and the
// replacement of another plan's entries.
class tst_ExamProcedures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void start_data();
    void start();
    // A _data function that adds only the engine column and its rows runs the matching test once
    // per engine. The others add their own columns and build the per-engine rows themselves.
    void plansAndGrid_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void plansAndGrid();
    void tickUntickAndTotal_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void tickUntickAndTotal();
    void planReplacement_data();
    void planReplacement();
    void quantity_data();
    void quantity();
    void signedExamRefused_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void signedExamRefused();
    void searchesTakeWildcardsLiterally_data();
    void searchesTakeWildcardsLiterally();
    void newExamEntries_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void newExamEntries();
};

namespace {

// The exam that Scene::build creates and that most tests start. Messages quote this number, so
// changing it changes the expected texts.
const QString kExam = QStringLiteral("26000010EN");

// A clinic with type 10, two operators with a plan each and a plan of the
// other clinic; plan A offers three procedures of type 10 and one of type 11.
struct Scene {
    // Ids the fixture returns, kept so tests can compare plans, rows and stored entries against
    // them. They stay 0 until build runs.
    int planA = 0, planB = 0, planOther = 0;
    // Price-line ids. consulta carries default quantity 3 and the others 1. outroTipo is of type
    // 11, so a type-10 exam never offers it. bApartamento is plan B's only line.
    int consulta = 0, biopsia = 0, sedacao = 0, outroTipo = 0, bApartamento = 0;

    // Returns only the result of addExam; the earlier fixture calls are not checked. isSigned is
    // passed through to mark the exam as signed.
    bool build(BillingFixture &fx, bool isSigned = false)
    {
        fx.addExamType(10, QStringLiteral("Endoscopia"), fx.clinicId);
        fx.addExamType(11, QStringLiteral("Ultrassom"), fx.clinicId);
        const int unimed = fx.addOperator(QStringLiteral("Unimed Sul Cooperativa"), QStringLiteral("Unimed Sul"), QStringLiteral("123456"));
        const int vida = fx.addOperator(QStringLiteral("Vida Saúde S.A."), QStringLiteral("Vida Saúde"));
        planA = fx.addPlan(unimed, QStringLiteral("Enfermaria"), fx.clinicId);
        planB = fx.addPlan(vida, QStringLiteral("Apartamento"), fx.clinicId);
        // planOther belongs to the other clinic, so it must never show among this clinic's exam
        // plans.
        planOther = fx.addPlan(vida, QStringLiteral("Norte"), fx.otherClinicId);
        consulta = fx.addPrice(planA, fx.clinicId, 10, QStringLiteral("10101012"), QStringLiteral("Consulta"), 3, QStringLiteral("10.0000"));
        biopsia = fx.addPrice(planA, fx.clinicId, 10, QStringLiteral("40202038"), QStringLiteral("Biópsia"), 1, QStringLiteral("45.5000"));
        sedacao = fx.addPrice(planA, fx.clinicId, 10, QStringLiteral("31602231"), QStringLiteral("Sedação"), 1, QStringLiteral("1234.5000"));
        outroTipo = fx.addPrice(planA, fx.clinicId, 11, QStringLiteral("40901122"), QStringLiteral("Ultrassom abdome"), 1, QStringLiteral("90.0000"));
        bApartamento = fx.addPrice(planB, fx.clinicId, 10, QStringLiteral("10101012"), QStringLiteral("Consulta apartamento"), 1,
                                   QStringLiteral("80.0000"));
        // Same code as consulta but under the other clinic, so a grid that leaked across clinics
        // would show it. Its id is not needed.
        fx.addPrice(planOther, fx.otherClinicId, 10, QStringLiteral("10101012"), QStringLiteral("Consulta norte"), 1, QStringLiteral("1.0000"));
        return fx.addExam(kExam, 10, QStringLiteral("Ana Maria D'Ávila"), isSigned);
    }
};

// Keeps the logic's order, so comparisons with this list also check how the plans are sorted.
QStringList texts(const QList<ExamProcedures::Plan> &plans)
{
    QStringList out;
    for (const ExamProcedures::Plan &p : plans)
        out << p.text;
    return out;
}

// Renders each row as an optional "[x] " for ticked rows, then description, "x" quantity and the
// unit price text. The consulta offer becomes "Consulta x3 10,00".
QStringList describe(const QList<ExamProcedures::Row> &rows)
{
    QStringList out;
    for (const ExamProcedures::Row &r : rows)
        out << QStringLiteral("%1%2 x%3 %4").arg(r.ticked ? QStringLiteral("[x] ") : QString(), r.description).arg(r.quantity).arg(r.unitPrice.text());
    return out;
}

// Returns the first row with this description, or a default Row when none matches. The logic then
// receives an empty Row rather than failing here.
ExamProcedures::Row rowOf(const QList<ExamProcedures::Row> &rows, const QString &description)
{
    for (const ExamProcedures::Row &r : rows) {
        if (r.description == description)
            return r;
    }
    return {};
}

} // namespace

// The value of a query that must succeed; the message shown otherwise.
#define VL_OK(expr)                                                                   \
    ([&] {                                                                            \
        auto result = (expr);                                                         \
        if (!result)                                                                  \
            qFatal("%s: %s", #expr, qPrintable(messages.lastText()));                 \
        return *result;                                                               \
    }())

// Four rows per engine. "signed, no entry" expects editing permitted, so a signed exam is locked
// only when the permission entry exists and is 1; level 2 unlocks it.
void tst_ExamProcedures::start_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<int>("permission");  // -1: no entry for the item
    QTest::addColumn<bool>("permitted");
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" unsigned"))) << e << false << 1 << true;
        QTest::newRow(qPrintable(e + QStringLiteral(" signed, view only"))) << e << true << 1 << false;
        QTest::newRow(qPrintable(e + QStringLiteral(" signed, full"))) << e << true << 2 << true;
        QTest::newRow(qPrintable(e + QStringLiteral(" signed, no entry"))) << e << true << -1 << true;
    }
}

void tst_ExamProcedures::start()
{
    QFETCH(QString, engine);
    QFETCH(bool, isSigned);
    QFETCH(int, permission);
    QFETCH(bool, permitted);
    VL_BILLING_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    Scene scene;
    QVERIFY(scene.build(fx, isSigned));
    // Row -1 leaves the permission table without this item.
    if (permission >= 0)
        QVERIFY(fx.setPermission(QStringLiteral("AlterarCadastroAposAssinado"), permission));

    ExamProcedures logic;
    QVERIFY(logic.start(kExam));
    QCOMPARE(logic.examType(), 10);
    QCOMPARE(logic.clinicId(), fx.clinicId);
    QCOMPARE(logic.heading(), QStringLiteral("26000010EN - Ana Maria D'Ávila"));
    QCOMPARE(logic.isSigned(), isSigned);
    QCOMPARE(logic.editingPermitted(), permitted);
    // A successful start shows nothing.
    QVERIFY(messages.shown().isEmpty());

    // An unknown number makes start return false and show exactly one message, titled as compared
    // below.
    QVERIFY(!logic.start(QStringLiteral("26999999EN")));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Número de Exame '26999999EN', não localizado.")});
    QCOMPARE(messages.shown().last().title, QStringLiteral("Atenção"));
}

// Checks which plans are offered and how the grid merges price lines with the exam's entries.
void tst_ExamProcedures::plansAndGrid()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    Scene scene;
    QVERIFY(scene.build(fx));
    // A plan without a default price table is offered only to an exam that
    // already has entries of it.
    const int bare = fx.addOperator(QStringLiteral("Sem Tabela Ltda"), QStringLiteral("Sem Tabela"));
    // Inserted directly rather than through addPlan, and its id is read back with lastId.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO OperadoraPlano (IdOperadora, IdClinica, Nome) VALUES (?, ?, 'Básico')"),
                    {bare, fx.clinicId}));
    const int barePlan = fx.lastId(QStringLiteral("OperadoraPlano"), QStringLiteral("IdOperadoraPlano"));
    fx.addPrice(barePlan, fx.clinicId, 10, QStringLiteral("1"), QStringLiteral("Avulso"), 1, QStringLiteral("1.0000"));

    ExamProcedures logic;
    QVERIFY(logic.start(kExam));
    QVERIFY(logic.readCurrentPlan());
    // With no entries yet, the exam has no current plan.
    QCOMPARE(logic.currentPlanId(), 0);
    // An empty search lists this clinic's plans as "operator short name - plan name", sorted by
    // that text. planOther and the bare plan are absent.
    QCOMPARE(texts(VL_OK(logic.plans(QString()))),
             (QStringList{QStringLiteral("Unimed Sul - Enfermaria"), QStringLiteral("Vida Saúde - Apartamento")}));

    // The offer: type 10 only, by description, priced as the plan says.
    QList<ExamProcedures::Row> rows = VL_OK(logic.procedures(scene.planA, QString(), false));
    // Type-10 lines only (outroTipo is missing), sorted by description, each with the line's
    // default quantity. Prices use a comma decimal and dot thousands: 1234.5000 shows as
    // "1.234,50".
    QCOMPARE(describe(rows), (QStringList{QStringLiteral("Biópsia x1 45,50"), QStringLiteral("Consulta x3 10,00"),
                                          QStringLiteral("Sedação x1 1.234,50")}));
    QCOMPARE(rows.at(1).code, QStringLiteral("10101012"));
    QCOMPARE(rows.at(1).tableId, scene.consulta);
    // A line that is only offered carries its table id but no entry id.
    QCOMPARE(rows.at(1).entryId, 0);
    // With the ticked-only flag set, nothing shows before any entry exists.
    QVERIFY(VL_OK(logic.procedures(scene.planA, QString(), true)).isEmpty());

    // An entry of the exam replaces its offer line and shows ticked; an
    // entry whose table line is gone hides nothing else.
    fx.addEntry(kExam, scene.planA, scene.consulta, 2, QStringLiteral("10.0000"));
    // An entry with no IdTabela, standing for a line whose table row is gone.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO ExameTabelaValor (Número_Exame, IdOperadoraPlano, QTDE, Valor) VALUES (?, ?, 1, 0)"),
                    {kExam, scene.planA}));
    rows = VL_OK(logic.procedures(scene.planA, QString(), false));
    // Four rows: the three table lines, with Consulta now drawn from its entry at quantity 2, plus
    // the orphan entry, which displaces no offer line.
    QCOMPARE(rows.size(), 4);
    for (const char *line : {"[x] Consulta x2 10,00", "Biópsia x1 45,50", "Sedação x1 1.234,50"})
        QVERIFY2(describe(rows).contains(QString::fromUtf8(line)), line);
    // Ticked-only yields the Consulta entry and the orphan.
    QCOMPARE(describe(VL_OK(logic.procedures(scene.planA, QString(), true))).size(), 2);
    // Removes the orphan so the following steps see only real entries.
    QVERIFY(fx.exec(QStringLiteral("DELETE FROM ExameTabelaValor WHERE IdTabela IS NULL")));

    // The exam's plan is offered even without a default table, and read as current.
    fx.addEntry(kExam, barePlan, 0, 1, QStringLiteral("1.0000"));
    // Leaves the bare plan's entry as the exam's only entry, making it the plan readCurrentPlan
    // finds.
    QVERIFY(fx.exec(QStringLiteral("DELETE FROM ExameTabelaValor WHERE IdOperadoraPlano = ?"), {scene.planA}));
    QVERIFY(logic.readCurrentPlan());
    QCOMPARE(logic.currentPlanId(), barePlan);
    QCOMPARE(logic.currentPlanText(), QStringLiteral("Sem Tabela - Básico"));
    // The bare plan now appears, first in text order.
    QCOMPARE(texts(VL_OK(logic.plans(QString()))),
             (QStringList{QStringLiteral("Sem Tabela - Básico"), QStringLiteral("Unimed Sul - Enfermaria"),
                          QStringLiteral("Vida Saúde - Apartamento")}));
    QVERIFY(messages.shown().isEmpty());
}

// Follows ticks and unticks through the stored entries, the current plan and the total.
void tst_ExamProcedures::tickUntickAndTotal()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    Scene scene;
    QVERIFY(scene.build(fx));
    ExamProcedures logic;
    QVERIFY(logic.start(kExam));
    QVERIFY(logic.readCurrentPlan());
    // The text given here is what currentPlanText reports after a tick adopts the plan.
    const ExamProcedures::Plan planA{scene.planA, QStringLiteral("Unimed Sul - Enfermaria")};

    // No plan chosen: refused with its message, nothing written.
    QList<ExamProcedures::Row> rows = VL_OK(logic.procedures(scene.planA, QString(), false));
    // A default Plan (no id) is refused before anything is written.
    QCOMPARE(logic.tick(rowOf(rows, QStringLiteral("Consulta")), ExamProcedures::Plan()), ExamProcedures::Outcome::Refused);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Selecione uma Operadora.")});
    QVERIFY(fx.entries(kExam).isEmpty());

    // toggle on an unticked row ticks it, and the first entry makes its plan the exam's current
    // plan.
    QCOMPARE(logic.toggle(rowOf(rows, QStringLiteral("Consulta")), planA), ExamProcedures::Outcome::Done);
    QCOMPARE(logic.currentPlanId(), scene.planA);
    QCOMPARE(logic.currentPlanText(), QStringLiteral("Unimed Sul - Enfermaria"));
    QCOMPARE(logic.toggle(rowOf(rows, QStringLiteral("Biópsia")), planA), ExamProcedures::Outcome::Done);
    // fx.entries gives plan/table/quantity/value per entry; the quantities are the price lines'
    // defaults.
    QCOMPARE(fx.entries(kExam), (QStringList{QStringLiteral("%1/%2/3/10.0000").arg(scene.planA).arg(scene.consulta),
                                             QStringLiteral("%1/%2/1/45.5000").arg(scene.planA).arg(scene.biopsia)}));
    // Every entry written is stamped with the fixture's user.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT MIN(ID_Usuário) FROM ExameTabelaValor")).toInt(), fx.userId);
    // 3 × 10.00 + 1 × 45.50 = 75.50, shown as "75,50".
    QCOMPARE(logic.total()->text(), QStringLiteral("75,50"));

    // Re-read so the ticked rows carry their entry ids, which untick needs.
    rows = VL_OK(logic.procedures(scene.planA, QString(), false));
    QCOMPARE(describe(rows), (QStringList{QStringLiteral("[x] Biópsia x1 45,50"), QStringLiteral("[x] Consulta x3 10,00"),
                                          QStringLiteral("Sedação x1 1.234,50")}));
    // rows.at(0) is the ticked Biópsia, so toggle unticks it and the total falls to 3 × 10.00 =
    // 30,00.
    QCOMPARE(logic.toggle(rows.at(0), planA), ExamProcedures::Outcome::Done);
    QCOMPARE(logic.total()->text(), QStringLiteral("30,00"));
    QCOMPARE(logic.currentPlanId(), scene.planA);
    // The last entry gone, the exam has no plan.
    QCOMPARE(logic.untick(rows.at(1)), ExamProcedures::Outcome::Done);
    QCOMPARE(logic.currentPlanId(), 0);
    QVERIFY(logic.currentPlanText().isEmpty());

    // An entry removed meanwhile (another workstation).
    QCOMPARE(logic.untick(rows.at(1)), ExamProcedures::Outcome::Refused);
    QCOMPARE(messages.lastText(), QStringLiteral("Item a ser removido não localizado."));
}

void tst_ExamProcedures::planReplacement_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("yes");
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" yes"))) << e << true;
        QTest::newRow(qPrintable(e + QStringLiteral(" no"))) << e << false;
    }
}

// An exam holding plan A entries is ticked under plan B. The logic asks first; Yes replaces plan
// A's entries and No leaves everything as it was.
void tst_ExamProcedures::planReplacement()
{
    QFETCH(QString, engine);
    QFETCH(bool, yes);
    VL_BILLING_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    Scene scene;
    QVERIFY(scene.build(fx));
    fx.addEntry(kExam, scene.planA, scene.consulta, 3, QStringLiteral("10.0000"));
    fx.addEntry(kExam, scene.planA, scene.biopsia, 1, QStringLiteral("45.5000"));
    const QStringList before = fx.entries(kExam);

    ExamProcedures logic;
    QVERIFY(logic.start(kExam));
    QVERIFY(logic.readCurrentPlan());
    // Plan B offers a single line.
    const QList<ExamProcedures::Row> rows = VL_OK(logic.procedures(scene.planB, QString(), false));
    QCOMPARE(rows.size(), 1);
    // The answer must be queued before tick, which asks during the call.
    messages.answer(yes ? MessageService::Yes : MessageService::No);
    QCOMPARE(logic.tick(rows.first(), {scene.planB, QStringLiteral("Vida Saúde - Apartamento")}),
             yes ? ExamProcedures::Outcome::Done : ExamProcedures::Outcome::Cancelled);
    // The question quotes the exam number and both plan texts. The "\\" in the literal is a single
    // backslash in the shown text.
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("O exame '26000010EN' está associado a operadora\\plano 'Unimed Sul - Enfermaria'.\n"
                                        "Ao prosseguir esta associação será removida e o exame passará a ficar associado com a "
                                        "operadora\\plano 'Vida Saúde - Apartamento'\nDeseja prosseguir?")});
    QCOMPARE(messages.shown().first().buttons, MessageService::Yes | MessageService::No);
    if (yes) {
        // Both plan A entries are gone; only plan B's line remains, at its price of 80.0000.
        QCOMPARE(fx.entries(kExam), QStringList{QStringLiteral("%1/%2/1/80.0000").arg(scene.planB).arg(scene.bApartamento)});
        QCOMPARE(logic.currentPlanId(), scene.planB);
        QCOMPARE(logic.total()->text(), QStringLiteral("80,00"));
    } else {
        // On No, the entries and the current plan are untouched.
        QCOMPARE(fx.entries(kExam), before);
        QCOMPARE(logic.currentPlanId(), scene.planA);
    }
}

// Surrounding blanks are accepted (" 12 " stores 12). Letters, a comma decimal, zero, negatives,
// empty text and a value beyond the 32-bit int range (above 2147483647) are all refused.
void tst_ExamProcedures::quantity_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");  // 0: refused, the entry keeps 3
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" 5"))) << e << QStringLiteral("5") << 5;
        QTest::newRow(qPrintable(e + QStringLiteral(" blanks"))) << e << QStringLiteral(" 12 ") << 12;
        QTest::newRow(qPrintable(e + QStringLiteral(" letters"))) << e << QStringLiteral("2a") << 0;
        QTest::newRow(qPrintable(e + QStringLiteral(" decimal"))) << e << QStringLiteral("2,5") << 0;
        QTest::newRow(qPrintable(e + QStringLiteral(" zero"))) << e << QStringLiteral("0") << 0;
        QTest::newRow(qPrintable(e + QStringLiteral(" negative"))) << e << QStringLiteral("-2") << 0;
        QTest::newRow(qPrintable(e + QStringLiteral(" empty"))) << e << QString() << 0;
        QTest::newRow(qPrintable(e + QStringLiteral(" too large"))) << e << QStringLiteral("99999999999") << 0;
    }
}

void tst_ExamProcedures::quantity()
{
    QFETCH(QString, engine);
    QFETCH(QString, typed);
    QFETCH(int, stored);
    VL_BILLING_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    Scene scene;
    QVERIFY(scene.build(fx));
    fx.addEntry(kExam, scene.planA, scene.consulta, 3, QStringLiteral("10.0000"));
    ExamProcedures logic;
    QVERIFY(logic.start(kExam));
    // Taken from the ticked-only list, so the row is the existing entry with its entry id.
    const ExamProcedures::Row row = rowOf(VL_OK(logic.procedures(scene.planA, QString(), true)), QStringLiteral("Consulta"));
    QVERIFY(row.ticked);
    const ExamProcedures::Outcome outcome = logic.setQuantity(row, typed);
    if (stored > 0) {
        QCOMPARE(outcome, ExamProcedures::Outcome::Done);
        QVERIFY(messages.shown().isEmpty());
    } else {
        QCOMPARE(outcome, ExamProcedures::Outcome::Refused);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Quantidade inválida, digite apenas números.")});
    }
    // The entry holds the new quantity, or its original 3 when the input was refused.
    QCOMPARE(fx.entries(kExam),
             QStringList{QStringLiteral("%1/%2/%3/10.0000").arg(scene.planA).arg(scene.consulta).arg(stored > 0 ? stored : 3)});
}

// A signed exam with permission level 1 still shows its grid, but every change is refused.
void tst_ExamProcedures::signedExamRefused()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    Scene scene;
    QVERIFY(scene.build(fx, true));
    QVERIFY(fx.setPermission(QStringLiteral("AlterarCadastroAposAssinado"), 1));
    fx.addEntry(kExam, scene.planA, scene.consulta, 3, QStringLiteral("10.0000"));
    const QStringList before = fx.entries(kExam);
    const ExamProcedures::Plan planA{scene.planA, QStringLiteral("Unimed Sul - Enfermaria")};

    ExamProcedures logic;
    QVERIFY(logic.start(kExam));
    QVERIFY(!logic.editingPermitted());
    const QList<ExamProcedures::Row> rows = VL_OK(logic.procedures(scene.planA, QString(), false));
    QCOMPARE(rows.size(), 3);  // shown all the same
    QCOMPARE(logic.tick(rowOf(rows, QStringLiteral("Biópsia")), planA), ExamProcedures::Outcome::Refused);
    QCOMPARE(logic.untick(rowOf(rows, QStringLiteral("Consulta"))), ExamProcedures::Outcome::Refused);
    QCOMPARE(logic.setQuantity(rowOf(rows, QStringLiteral("Consulta")), QStringLiteral("7")), ExamProcedures::Outcome::Refused);
    QCOMPARE(fx.entries(kExam), before);
    // Refusals for a signature known at start are silent.
    QVERIFY(messages.shown().isEmpty());

    // Signed on another workstation after the start: refused and told.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Exame (Número_Exame, Tipo_Exame, Paciente, Assinatura) VALUES ('26000011EN', 10, 'Bia', 0)")));
    ExamProcedures later;
    QVERIFY(later.start(QStringLiteral("26000011EN")));
    QVERIFY(later.editingPermitted());
    // Signed behind the logic's back after start.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Exame SET Assinatura = 1 WHERE Número_Exame = '26000011EN'")));
    const QList<ExamProcedures::Row> offer = VL_OK(later.procedures(scene.planA, QString(), false));
    // tick checks the signature again in the database. It refuses, sets editingPermitted false and
    // shows the message below.
    QCOMPARE(later.tick(offer.first(), planA), ExamProcedures::Outcome::Refused);
    QVERIFY(!later.editingPermitted());
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("O exame '26000011EN' foi assinado em outra estação; seus procedimentos não "
                                                         "podem ser alterados.")});
    QVERIFY(fx.entries(QStringLiteral("26000011EN")).isEmpty());
}

// The plans column picks between plan search and procedure search. %, _ and backslash must match
// as plain characters. Plan search also ignores accents and case. A quote finds nothing and raises
// no error.
void tst_ExamProcedures::searchesTakeWildcardsLiterally_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("plans");  // else procedures
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("expected");
    for (const QString &e : TestDatabases::engines()) {
        // "100%" must not also match "Saúde 1000", which a LIKE wildcard would.
        QTest::newRow(qPrintable(e + QStringLiteral(" plan %"))) << e << true << QStringLiteral("100%")
                                                                 << QStringList{QStringLiteral("Saúde 100% - Plano_A")};
        // "o_a" matches "Plano_A" regardless of case, but not "PlanoXA", which _ as a wildcard
        // would also match.
        QTest::newRow(qPrintable(e + QStringLiteral(" plan _"))) << e << true << QStringLiteral("o_a")
                                                                 << QStringList{QStringLiteral("Saúde 100% - Plano_A")};
        // Unaccented upper case still finds the accented name.
        QTest::newRow(qPrintable(e + QStringLiteral(" plan accents and case"))) << e << true << QStringLiteral("SAUDE 1000")
                                                                                << QStringList{QStringLiteral("Saúde 1000 - PlanoXA")};
        QTest::newRow(qPrintable(e + QStringLiteral(" plan quote"))) << e << true << QStringLiteral("D'") << QStringList();
        // "50%" must not match "Consulta 500".
        QTest::newRow(qPrintable(e + QStringLiteral(" procedure %"))) << e << false << QStringLiteral("50%")
                                                                      << QStringList{QStringLiteral("Desconto 50% consulta")};
        // Procedure search also covers codes: "1_1" finds code "40.01_1" but not "40.01X1".
        QTest::newRow(qPrintable(e + QStringLiteral(" procedure code _"))) << e << false << QStringLiteral("1_1")
                                                                           << QStringList{QStringLiteral("Código sublinhado")};
        QTest::newRow(qPrintable(e + QStringLiteral(" procedure backslash"))) << e << false << QStringLiteral("\\")
                                                                              << QStringList{QStringLiteral("Barra \\ invertida")};
    }
}

void tst_ExamProcedures::searchesTakeWildcardsLiterally()
{
    QFETCH(QString, engine);
    QFETCH(bool, plans);
    QFETCH(QString, search);
    QFETCH(QStringList, expected);
    VL_BILLING_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    fx.addExamType(10, QStringLiteral("Endoscopia"), fx.clinicId);
    QVERIFY(fx.addExam(kExam, 10, QStringLiteral("Ana")));
    // The operators' short names, as passed here, appear in plan texts as "short name - plan
    // name".
    const int cem = fx.addPlan(fx.addOperator(QStringLiteral("Saúde Cem"), QStringLiteral("Saúde 100%")), QStringLiteral("Plano_A"),
                               fx.clinicId);
    const int mil = fx.addPlan(fx.addOperator(QStringLiteral("Saúde Mil"), QStringLiteral("Saúde 1000")), QStringLiteral("PlanoXA"),
                               fx.clinicId);
    fx.addPrice(cem, fx.clinicId, 10, QStringLiteral("1"), QStringLiteral("Desconto 50% consulta"), 1, QStringLiteral("1"));
    fx.addPrice(cem, fx.clinicId, 10, QStringLiteral("2"), QStringLiteral("Consulta 500"), 1, QStringLiteral("1"));
    fx.addPrice(cem, fx.clinicId, 10, QStringLiteral("40.01_1"), QStringLiteral("Código sublinhado"), 1, QStringLiteral("1"));
    fx.addPrice(cem, fx.clinicId, 10, QStringLiteral("40.01X1"), QStringLiteral("Código com X"), 1, QStringLiteral("1"));
    fx.addPrice(cem, fx.clinicId, 10, QStringLiteral("3"), QStringLiteral("Barra \\ invertida"), 1, QStringLiteral("1"));
    // Plan mil's only line, which procedures(cem, ...) must never return.
    fx.addPrice(mil, fx.clinicId, 10, QStringLiteral("4"), QStringLiteral("Outra"), 1, QStringLiteral("1"));

    ExamProcedures logic;
    QVERIFY(logic.start(kExam));
    QStringList found;
    if (plans) {
        found = texts(VL_OK(logic.plans(search)));
    } else {
        for (const ExamProcedures::Row &r : VL_OK(logic.procedures(cem, search, false)))
            found << r.description;
    }
    QCOMPARE(found, expected);
    // No search, including the one with a quote, shows a message.
    QVERIFY(messages.shown().isEmpty());
}

// startNewExam supplies the number, type, patient and clinic without any Exame row. A tick still
// writes an entry carrying that type and the fixture user.
void tst_ExamProcedures::newExamEntries()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    Scene scene;
    QVERIFY(scene.build(fx));
    ExamProcedures logic;
    logic.startNewExam(QStringLiteral("26000020EN"), 10, QStringLiteral("Carla"), fx.clinicId);
    QVERIFY(logic.editingPermitted());
    QCOMPARE(logic.heading(), QStringLiteral("26000020EN - Carla"));
    QVERIFY(logic.readCurrentPlan());
    const QList<ExamProcedures::Row> rows = VL_OK(logic.procedures(scene.planA, QString(), false));
    // A plan with empty text is accepted.
    QCOMPARE(logic.tick(rowOf(rows, QStringLiteral("Sedação")), {scene.planA, QString()}), ExamProcedures::Outcome::Done);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT IdExameTipo FROM ExameTabelaValor WHERE Número_Exame = '26000020EN'")).toInt(), 10);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Usuário FROM ExameTabelaValor WHERE Número_Exame = '26000020EN'")).toInt(), fx.userId);
    // 1 × 1234.50 for the single Sedação entry.
    QCOMPARE(logic.total()->text(), QStringLiteral("1.234,50"));
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(tst_ExamProcedures)
#include "tst_examprocedures.moc"
