// Automatic exam numbers through ExamCounter against the raw statements that
// move the same counter row, and the cascade delete of 1,000 exams against raw
// statements deleting the same rows, on one clinic database in the same run.
// The database is $VELLUMAR_BENCH_DB (filled by bench_clinic); without it a
// small SQLite clinic of $VELLUMAR_BENCH_EXAMS exams (default 20,000) is made
// in a temporary folder.
#include "data/Database.h"
#include "data/exams/ExamCascade.h"
#include "data/exams/ExamCounter.h"
#include "data/SqlDialect.h"
#include "ClinicGenerator.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

namespace {

// The same name is used to open the database in setUp and to close it when main ends.
const QString kConnection = QStringLiteral("bench");
constexpr int kNumbers = 1000;
constexpr int kExams = 1000;
// The exam type whose Exame_Tipo row (Código_Tipo = 1) the counter benchmarks move; refilled exams
// are also created with this type.
constexpr int kCounterType = 1;

// The patient count passed to the generator for new exams; it stays 0 if the count query fails.
qint64 g_patients = 0;
// Incremented by every refill, so each batch gets numbers no earlier batch has used.
int g_batch = 0;

bool setUp(QString *error)
{
    // Opening happens only once for all benchmarks; later calls repeat the first result, so a
    // failed open makes every benchmark skip with the same message.
    static bool done = false;
    static QString failure;
    if (done) {
        *error = failure;
        return failure.isEmpty();
    }
    done = true;
    if (BenchDatabase::openWithExams(kConnection, &failure)) {
        QSqlQuery q(QSqlDatabase::database(kConnection));
        if (q.exec(QStringLiteral("SELECT count(*) FROM Paciente")) && q.next())
            g_patients = q.value(0).toLongLong();
    }
    *error = failure;
    return failure.isEmpty();
}

// 1,000 new exams shaped like the generated ones, outside the timed part.
QStringList refill(benchmark::State &state)
{
    QSqlDatabase db = QSqlDatabase::database(kConnection);
    QStringList numbers;
    ++g_batch;
    for (int i = 0; i < kExams; ++i)
        numbers << QStringLiteral("Z%1-%2-%3AP").arg(QCoreApplication::applicationPid()).arg(g_batch).arg(i, 4, 10, QLatin1Char('0'));
    ClinicGenerator generator(db);
    // The 1,000 inserts are committed together; on failure the batch is rolled back, and the empty
    // list tells the caller to stop.
    if (!db.transaction() || !generator.addExams(numbers, kCounterType, g_patients) || !db.commit()) {
        db.rollback();
        state.SkipWithError(qPrintable(QStringLiteral("refill: ") + generator.error() + db.lastError().text()));
        return {};
    }
    return numbers;
}

bool gone(const QStringList &numbers)
{
    QSqlQuery q(QSqlDatabase::database(kConnection));
    // Only the first and last numbers are checked, as a sample of the batch; a failed query also
    // counts as rows left behind.
    q.prepare(QStringLiteral("SELECT count(*) FROM Exame_Página WHERE Número_Exame = ? OR Número_Exame = ?"));
    q.addBindValue(numbers.first());
    q.addBindValue(numbers.last());
    return q.exec() && q.next() && q.value(0).toInt() == 0;
}

void BM_ExamCounter(benchmark::State &state)
{
    QString error;
    if (!setUp(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    // One counter object serves every iteration, so any setup it does happens outside the timing.
    ExamCounter counter(QSqlDatabase::database(kConnection));
    // The date is taken once, so a run that crosses midnight keeps the starting date.
    const QDate today = QDate::currentDate();
    for (auto _ : state) {
        for (int i = 0; i < kNumbers; ++i) {
            const ExamCounter::Result r = counter.nextNumber(kCounterType, today);
            if (!r.ok()) {
                state.SkipWithError(qPrintable(r.error.text));
                return;
            }
            benchmark::DoNotOptimize(r.number);
        }
    }
    state.SetItemsProcessed(state.iterations() * kNumbers);
}

// The same counter row moved by plain statements: read, compute, write.
void BM_RawCounter(benchmark::State &state)
{
    QString error;
    if (!setUp(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(kConnection);
    const SqlDialect dialect = Database::dialectOf(db);
    const QString year = QDate::currentDate().toString(QStringLiteral("yyyy"));
    QSqlQuery begin(db), read(db), write(db), commit(db);
    read.prepare(QStringLiteral("SELECT Ano_Atual, Último_Número, Sigla FROM Exame_Tipo WHERE Código_Tipo = ?"));
    write.prepare(QStringLiteral("UPDATE Exame_Tipo SET Ano_Atual = ?, Último_Número = ? WHERE Código_Tipo = ?"));
    for (auto _ : state) {
        for (int i = 0; i < kNumbers; ++i) {
            read.bindValue(0, kCounterType);
            // Each number gets its own transaction, opened with the dialect's write-transaction
            // statement; the two error texts are joined, and the query that did not fail adds
            // nothing.
            if (!begin.exec(dialect.beginWriteTransaction()) || !read.exec() || !read.next()) {
                state.SkipWithError(qPrintable(read.lastError().text() + begin.lastError().text()));
                return;
            }
            // In the same year, Último_Número 41 gives 42; once Ano_Atual differs from the current
            // year, the count restarts at 1.
            const qlonglong next = read.value(0).toString() == year ? read.value(1).toString().toLongLong() + 1 : 1;
            // Padded to six digits, so 42 becomes 000042; this padded text is also what the update
            // writes back.
            const QString digits = QStringLiteral("%1").arg(next, 6, 10, QLatin1Char('0'));
            // The number is the last two digits of the year, the six digits, and the type's Sigla.
            const QString number = year.right(2) + digits + read.value(2).toString();
            // Ends the SELECT, so it is no longer active when the row is updated and the
            // transaction committed.
            read.finish();
            write.bindValue(0, year);
            write.bindValue(1, digits);
            write.bindValue(2, kCounterType);
            if (!write.exec() || !commit.exec(QStringLiteral("COMMIT"))) {
                state.SkipWithError(qPrintable(write.lastError().text() + commit.lastError().text()));
                return;
            }
            benchmark::DoNotOptimize(number);
        }
    }
    state.SetItemsProcessed(state.iterations() * kNumbers);
}

// Argument 0: Deleta_Exame_em_Cascata, one call per exam; 1: one cascade object
// for the batch, its statements prepared once.
void BM_ExamCascade(benchmark::State &state)
{
    QString error;
    if (!setUp(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(kConnection);
    const bool reuse = state.range(0) == 1;
    for (auto _ : state) {
        // Inserting the batch is excluded from the timing; only the deletes are measured.
        state.PauseTiming();
        const QStringList numbers = refill(state);
        // refill has already called SkipWithError.
        if (numbers.isEmpty())
            return;
        state.ResumeTiming();
        // Both variants delete the whole batch in one transaction, so only the work per exam
        // differs between them.
        db.transaction();
        ExamCascade cascade(db, QString());
        for (const QString &n : numbers) {
            Database::Error e;
            const bool ok = reuse ? cascade.remove(n, &e) : ExamCascade::Deleta_Exame_em_Cascata(db, n, QString(), &e);
            if (!ok) {
                // Rolling back discards the deletes of the batch that already succeeded.
                db.rollback();
                state.SkipWithError(qPrintable(e.text));
                return;
            }
        }
        db.commit();
        // The check runs untimed, after the commit, so it sees what was written.
        state.PauseTiming();
        if (!gone(numbers)) {
            state.SkipWithError("rows left behind");
            return;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kExams);
}

// The same rows deleted by plain statements keyed by the number, each
// prepared once for the whole batch.
void BM_RawCascade(benchmark::State &state)
{
    QString error;
    if (!setUp(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(kConnection);
    const QString pages = QStringLiteral("SELECT ID_Página FROM Exame_Página WHERE Número_Exame = ?");
    // The nested subqueries keep a single placeholder per statement, so binding the exam number at
    // position 0 fills every statement.
    const QString images = QStringLiteral("SELECT ID_Imagem FROM Exame_Imagem WHERE ID_Página IN (%1)").arg(pages);
    const QString stages = QStringLiteral("SELECT ID_Exame_Etapa FROM Exame_Etapa WHERE Número_Exame = ?");
    QStringList sql;
    // Rows that hang off images are deleted first, because their subquery finds the image ids
    // through the pages, and once the pages are gone it finds nothing.
    for (const char *t : {"Exame_Imagem_Backup", "ApliqueXML", "Aplique", "Exame_Imagem_Original"})
        sql << QStringLiteral("DELETE FROM %1 WHERE Id_Imagem IN (%2)").arg(QString::fromUtf8(t), images);
    sql << QStringLiteral("DELETE FROM Exame_Imagem WHERE ID_Página IN (%1)").arg(pages)
        << QStringLiteral("DELETE FROM Exame_Página WHERE Número_Exame = ?")
        << QStringLiteral("DELETE FROM Bethesda WHERE Número_Exame = ?")
        << QStringLiteral("DELETE FROM Bethesda2006 WHERE Numero_Exame = ?");
    for (const char *t : {"Exame_CID", "Exame_Descritivo_Impressão_Tipo", "Exame_Responsável"})
        sql << QStringLiteral("DELETE FROM %1 WHERE Número_Exame = ?").arg(QString::fromUtf8(t));
    // Rows that hang off stages go before Exame_Etapa itself, for the same reason, and Exame goes
    // last.
    for (const char *t : {"Exame_Etapa_Imprimir", "Exame_Etapa_Histórico", "ExameEtapaProtocoloResposta"})
        sql << QStringLiteral("DELETE FROM %1 WHERE ID_Exame_Etapa IN (%2)").arg(QString::fromUtf8(t), stages);
    for (const char *t : {"Exame_Etapa", "Exame_Responsaveis", "exame_procedimento", "ExameTabelaValor", "ExameIntegracao",
                          "ExameImagemDICOM"})
        sql << QStringLiteral("DELETE FROM %1 WHERE Número_Exame = ?").arg(QString::fromUtf8(t));
    sql << QStringLiteral("DELETE FROM Exame_Audio WHERE Numero_Exame = ?") << QStringLiteral("DELETE FROM Exame WHERE Número_Exame = ?");
    QList<QSqlQuery> statements;
    // All statements are prepared before the loop; one that fails to prepare skips the benchmark
    // before anything is deleted.
    for (const QString &s : std::as_const(sql)) {
        QSqlQuery q(db);
        if (!q.prepare(s)) {
            state.SkipWithError(qPrintable(q.lastError().text()));
            return;
        }
        statements << q;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QStringList numbers = refill(state);
        if (numbers.isEmpty())
            return;
        state.ResumeTiming();
        db.transaction();
        for (const QString &n : numbers) {
            for (QSqlQuery &q : statements) {
                q.bindValue(0, n);
                if (!q.exec()) {
                    db.rollback();
                    state.SkipWithError(qPrintable(q.lastError().text()));
                    return;
                }
            }
        }
        db.commit();
        state.PauseTiming();
        if (!gone(numbers)) {
            state.SkipWithError("rows left behind");
            return;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kExams);
}

} // namespace

// Database work waits on I/O, so wall time is measured instead of CPU time.
BENCHMARK(BM_ExamCounter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawCounter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExamCascade)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawCascade)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The connection is closed only after every benchmark has run.
    Database::close(kConnection);
    return 0;
}
