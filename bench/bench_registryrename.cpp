// Renaming a health plan in its registry, carried into every live and
// archived exam that names it, through RegistryStore (the checks and the one
// transaction with the engine's time limit), against the raw pair of UPDATE
// statements on the exams and the registry row in the same run.
// The database is $VELLUMAR_BENCH_DB (filled by bench_clinic, e.g. with
// 1,000,000 exams, on either engine); without it a small SQLite clinic of
// $VELLUMAR_BENCH_EXAMS exams (default 20,000) is made in a temporary folder.
#include "components/datalibrary/ConnectionHolder.h"
#include "patients/registry/RegistryStore.h"
#include "ClinicGenerator.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

namespace {

const QString kConnection = QStringLiteral("bench");

// The plan renamed back and forth, so every run finds its exams again.
QString g_names[2];
int g_turn = 0;

void BM_RenameThroughRegistry(benchmark::State &state)
{
    RegistryStore store(kConnection);
    const RegistryKind kind = RegistryKind::forTable(QStringLiteral("Convênio"));
    qint64 rows = 0;
    for (auto _ : state) {
        RegistryEntry entry = store.findByValue(kind, g_names[g_turn]);
        entry.write(QStringLiteral("Convênio"), g_names[1 - g_turn]);
        if (store.check(entry) || !store.save(entry, true)) {
            state.SkipWithError(qPrintable(store.failureText()));
            return;
        }
        rows += store.examRowsChanged() + store.archivedRowsChanged();
        g_turn = 1 - g_turn;
    }
    state.counters["exams"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}

void BM_RenameRawUpdates(benchmark::State &state)
{
    QSqlDatabase db = ConnectionHolder::database(kConnection);
    qint64 rows = 0;
    for (auto _ : state) {
        const QString from = g_names[g_turn], to = g_names[1 - g_turn];
        db.transaction();
        QSqlQuery q(db);
        for (const char *table : {"Exame", "Exame_BK"}) {
            q.prepare(QStringLiteral("UPDATE %1 SET Convênio = ? WHERE Convênio = ?").arg(QString::fromLatin1(table)));
            q.addBindValue(to);
            q.addBindValue(from);
            if (!q.exec()) {
                state.SkipWithError(qPrintable(q.lastError().text()));
                db.rollback();
                return;
            }
            rows += q.numRowsAffected();
        }
        q.prepare(QStringLiteral("UPDATE Convênio SET Convênio = ? WHERE Convênio = ?"));
        q.addBindValue(to);
        q.addBindValue(from);
        q.exec();
        db.commit();
        g_turn = 1 - g_turn;
    }
    state.counters["exams"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_RenameThroughRegistry)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_RenameRawUpdates)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    if (!BenchDatabase::openWithExams(kConnection, &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    ClinicGenerator generator(ConnectionHolder::database(kConnection));
    if (!generator.prepare()) {
        fprintf(stderr, "%s\n", qPrintable(generator.error()));
        return 1;
    }
    g_names[0] = ClinicGenerator::healthPlans().at(1);
    g_names[1] = g_names[0] + QStringLiteral(" (novo)");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
