// Reading an exam list through a Recordset snapshot against a plain forward
// QSqlQuery over the same rows, on SQLite.
#include "components/datalibrary/Recordset.h"
#include "data/ConnectionString.h"
#include "data/Database.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Both benchmarks look this name up with QSqlDatabase::database(), so it must match the name
// prepare() passes to Database::open.
const QString kConnection = QStringLiteral("bench");
// Both benchmarks run this one statement, so they read the same rows in the same order; the raw
// loop reads columns 3 and 1, and the Recordset loop reads the same two by name.
const QString kSelect = QStringLiteral("SELECT Número_Exame, Paciente, Data_Exame, QTD_CH FROM Exame ORDER BY Número_Exame");

void prepare(int rows)
{
    // The folder is static, so it lives for the whole run and each row count writes its own file,
    // bench<rows>.db; prepared skips the rebuild when the same count is asked for twice in a row.
    static QTemporaryDir dir;
    static int prepared = -1;
    if (prepared == rows)
        return;
    const QString file = dir.filePath(QStringLiteral("bench%1.db").arg(rows));
    Database::open(kConnection, ConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + file), nullptr,
                   Database::OpenMode::MayCreate);
    QSqlDatabase db = QSqlDatabase::database(kConnection);
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE Exame (Número_Exame VARCHAR(20) PRIMARY KEY, Paciente VARCHAR(80), Data_Exame DATE, QTD_CH INTEGER)"));
    // One transaction around the insert loop means a single commit instead of one per row.
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO Exame VALUES (?, ?, ?, ?)"));
    for (int i = 0; i < rows; ++i) {
        // The key is zero-padded to six digits, e.g. i = 42 gives "26000042AP", so the keys are
        // unique and sort in insert order.
        q.addBindValue(QStringLiteral("26%1AP").arg(i, 6, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("Paciente %1 da Silva").arg(i));
        q.addBindValue(QDate(2026, 1, 1).addDays(i % 365));
        q.addBindValue(i % 7);
        q.exec();
    }
    db.commit();
    prepared = rows;
}

void BM_RawQuery(benchmark::State &state)
{
    prepare(int(state.range(0)));
    QSqlDatabase db = QSqlDatabase::database(kConnection);
    for (auto _ : state) {
        QSqlQuery q(db);
        // Forward-only reading lets the driver drop each row once it is passed, which gives the
        // cheapest baseline.
        q.setForwardOnly(true);
        q.exec(kSelect);
        qint64 sum = 0;
        while (q.next())
            sum += q.value(3).toInt() + q.value(1).toString().size();
        // Summing the read values makes every row's fields actually read; DoNotOptimize keeps the
        // sum, and so the loop, from being optimised away.
        benchmark::DoNotOptimize(sum);
    }
    // Counting one item per row makes the report show rows per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Recordset(benchmark::State &state)
{
    prepare(int(state.range(0)));
    for (auto _ : state) {
        Recordset rs;
        rs.open(kSelect, kConnection);
        qint64 sum = 0;
        // The loop ends on the first failed move or at eof.
        for (bool ok = rs.moveFirst(); ok && !rs.eof(); ok = rs.moveNext())
            sum += rs.value(QStringLiteral("QTD_CH")).toInt() + rs.value(QStringLiteral("Paciente")).toString().size();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_RawQuery)->Arg(500)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Recordset)->Arg(500)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Qt SQL wants a QCoreApplication to exist before any QSqlDatabase is used.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
