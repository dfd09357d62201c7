// Refilling the procedures window's grid after a tick: a plan with a
// 5,000-line price table for the exam's type and an exam with 20 entries of
// it, through ExamProcedures and the grid model (every shown cell read) with
// the exam's total, against the raw view query and the same sum in the same
// run on one clinic database.
// The database is $VELLUMAR_BENCH_DB (filled by bench_clinic, e.g. with
// 1,000,000 exams, on either engine); without it a small SQLite clinic of
// $VELLUMAR_BENCH_EXAMS exams (default 20,000) is made in a temporary
// folder. $VELLUMAR_BENCH_PRICES sets the size of the price table.
#include "app/MessageService.h"
#include "app/Session.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "data/Database.h"
#include "patients/billing/ExamProcedures.h"
#include "patients/billing/ProcedureGridModel.h"
#include "ClinicGenerator.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

namespace {

const QString kConnection = QStringLiteral("bench");
const QString kPlanName = QStringLiteral("Plano de bancada");
constexpr int kBenchClinic = 1;
constexpr int kEntries = 20;

int g_plan = 0;
QString g_number;
int g_gridRows = 0;
Money g_total;

bool exec(QSqlQuery &q, const QString &sql, const QVariantList &binds = {})
{
    q.prepare(sql);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    return q.exec();
}

qint64 priceLines()
{
    return qEnvironmentVariableIsSet("VELLUMAR_BENCH_PRICES") ? qEnvironmentVariable("VELLUMAR_BENCH_PRICES").toLongLong() : 5000;
}

// The plan and its price table for the generator's type 1, made once per database.
bool preparePlan(QSqlDatabase db, QString *error)
{
    QSqlQuery q(db);
    auto fail = [&] {
        *error = q.lastError().text();
        return false;
    };
    if (!exec(q, QStringLiteral("UPDATE Exame_Tipo SET ID_Clinica = ? WHERE ID_Clinica IS NULL"), {kBenchClinic})
        || !exec(q, QStringLiteral("SELECT MIN(IdOperadoraPlano) FROM OperadoraPlano WHERE Nome = ?"), {kPlanName}) || !q.next())
        return fail();
    g_plan = q.value(0).toInt();
    q.finish();
    if (g_plan > 0)
        return true;
    if (!db.transaction())
        return fail();
    if (!exec(q, QStringLiteral("INSERT INTO Operadora (RazaoSocial, NomeFantasia) VALUES ('Operadora de bancada', 'Bancada')")))
        return fail();
    const int op = q.lastInsertId().toInt();
    if (!exec(q, QStringLiteral("INSERT INTO OperadoraDMTabelas (IdOperadora, IdClinica, Padrao) VALUES (?, ?, 1)"), {op, kBenchClinic})
        || !exec(q, QStringLiteral("INSERT INTO OperadoraPlano (IdOperadora, IdClinica, Nome) VALUES (?, ?, ?)"), {op, kBenchClinic, kPlanName}))
        return fail();
    g_plan = q.lastInsertId().toInt();
    QSqlQuery line(db), price(db);
    line.prepare(QStringLiteral("INSERT INTO TabelaValor (IdClinica, IdExameTipo, Codigo, Descricao, Removido) VALUES (?, 1, ?, ?, 0)"));
    price.prepare(QStringLiteral("INSERT INTO OperadoraPlanoTabelaValor (IdOperadoraPlano, IdTabela, QTDE, Valor, Removido) "
                                 "VALUES (?, ?, 1, ?, 0)"));
    for (qint64 i = 0; i < priceLines(); ++i) {
        line.addBindValue(kBenchClinic);
        line.addBindValue(QStringLiteral("%1").arg(40000000 + i));
        line.addBindValue(QStringLiteral("Procedimento %1").arg(i, 5, 10, QLatin1Char('0')));
        if (!line.exec()) {
            *error = line.lastError().text();
            return false;
        }
        price.addBindValue(g_plan);
        price.addBindValue(line.lastInsertId());
        price.addBindValue(Money::fromCents(1000 + i * 7).toStorage());
        if (!price.exec()) {
            *error = price.lastError().text();
            return false;
        }
    }
    return db.commit() || fail();
}

bool setUp(QString *error)
{
    static bool done = false;
    static QString failure;
    if (done) {
        *error = failure;
        return failure.isEmpty();
    }
    done = true;
    if (!BenchDatabase::openWithExams(kConnection, &failure) || !preparePlan(QSqlDatabase::database(kConnection), &failure)) {
        *error = failure;
        return false;
    }
    ConnectionHolder::setConnection(kConnection);
    Session::current().currentClinicId = kBenchClinic;
    Session::current().currentUserId = 1;
    Session::current().sqlServerDialect = Database::dialectOf(QSqlDatabase::database(kConnection)).isServer();

    // The first exam of type 1, its entries made afresh through the window's logic.
    g_number = ClinicGenerator::examNumber(0);
    QSqlQuery q(QSqlDatabase::database(kConnection));
    if (!exec(q, QStringLiteral("DELETE FROM ExameTabelaValor WHERE Número_Exame = ?"), {g_number})) {
        *error = failure = q.lastError().text();
        return false;
    }
    ScriptedMessageService messages;
    ExamProcedures logic;
    if (!logic.start(g_number)) {
        *error = failure = messages.lastText();
        return false;
    }
    const ExamProcedures::Plan plan{g_plan, kPlanName};
    const std::optional<QList<ExamProcedures::Row>> rows = logic.procedures(g_plan, QString(), false);
    if (!rows || rows->size() != priceLines()) {
        *error = failure = QStringLiteral("the grid holds %1 rows, not %2").arg(rows ? rows->size() : -1).arg(priceLines());
        return false;
    }
    for (int i = 0; i < kEntries; ++i) {
        if (logic.tick(rows->at(i * int(rows->size()) / kEntries), plan) != ExamProcedures::Outcome::Done) {
            *error = failure = messages.lastText();
            return false;
        }
    }
    g_gridRows = int(rows->size());
    g_total = logic.total().value_or(Money());
    return true;
}

// What the window does after a tick: the grid's statement through the logic
// class, the model reset and every shown cell read, and the total.
void BM_ProcedureGrid(benchmark::State &state)
{
    QString error;
    if (!setUp(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    ScriptedMessageService messages;
    ExamProcedures logic;
    logic.start(g_number);
    ProcedureGridModel model;
    Money total;
    for (auto _ : state) {
        const std::optional<QList<ExamProcedures::Row>> rows = logic.procedures(g_plan, QString(), false);
        if (!rows) {
            state.SkipWithError(qPrintable(messages.lastText()));
            return;
        }
        model.setRows(*rows);
        for (int r = 0; r < model.rowCount(); ++r) {
            benchmark::DoNotOptimize(model.data(model.index(r, ProcedureGridModel::Ticked), Qt::CheckStateRole));
            for (int c = ProcedureGridModel::Code; c <= ProcedureGridModel::UnitPrice; ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
        }
        total = logic.total().value_or(Money::fromUnits(-1));
    }
    if (model.rowCount() != g_gridRows || !(total == g_total))
        state.SkipWithError("the grid or the total differs from the setup's");
    state.SetItemsProcessed(state.iterations() * g_gridRows);
}

// The same statement as a plain forward query, every column read, and the
// exam's entries summed as the total is.
void BM_RawProcedureGrid(benchmark::State &state)
{
    QString error;
    if (!setUp(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(kConnection);
    ScriptedMessageService messages;
    ExamProcedures logic;
    logic.start(g_number);
    const QString sql = ExamProcedures::procedureStatement(Database::dialectOf(db), false, false);
    const QVariantList binds = logic.procedureBinds(g_plan, QString());
    int rows = 0;
    Money total;
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!exec(q, sql, binds)) {
            state.SkipWithError(qPrintable(q.lastError().text()));
            return;
        }
        rows = 0;
        while (q.next()) {
            for (int c = 0; c < 7; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++rows;
        }
        QSqlQuery sum(db);
        sum.setForwardOnly(true);
        if (!exec(sum, QStringLiteral("SELECT QTDE, Valor FROM ExameTabelaValor WHERE Número_Exame = ?"), {g_number})) {
            state.SkipWithError(qPrintable(sum.lastError().text()));
            return;
        }
        total = Money();
        while (sum.next())
            total += Money::fromValue(sum.value(1)).value_or(Money()).times(sum.value(0).toLongLong()).value_or(Money());
    }
    if (rows != g_gridRows || !(total == g_total))
        state.SkipWithError("the raw query returned other rows or another total");
    state.SetItemsProcessed(state.iterations() * g_gridRows);
}

// A whole tick as the window runs it: the entry written, then the grid and
// the total again; then the untick, the same way, so every iteration starts
// from the same exam.
void BM_TickAndRefill(benchmark::State &state)
{
    QString error;
    if (!setUp(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    ScriptedMessageService messages;
    ExamProcedures logic;
    logic.start(g_number);
    logic.readCurrentPlan();
    const ExamProcedures::Plan plan{g_plan, kPlanName};
    ProcedureGridModel model;
    std::optional<QList<ExamProcedures::Row>> rows = logic.procedures(g_plan, QString(), false);
    if (!rows) {
        state.SkipWithError(qPrintable(messages.lastText()));
        return;
    }
    const int target = 1;  // an offer line: every 250th is ticked in the setup
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            if (logic.toggle(rows->at(target), plan) != ExamProcedures::Outcome::Done) {
                state.SkipWithError(qPrintable(messages.lastText()));
                return;
            }
            rows = logic.procedures(g_plan, QString(), false);
            if (!rows) {
                state.SkipWithError(qPrintable(messages.lastText()));
                return;
            }
            model.setRows(*rows);
            benchmark::DoNotOptimize(logic.total());
        }
    }
    if (!(logic.total().value_or(Money()) == g_total))
        state.SkipWithError("the exam's total changed");
}

} // namespace

BENCHMARK(BM_ProcedureGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawProcedureGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickAndRefill)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Database::close(kConnection);
    return 0;
}
