// The patient window's searches on a large clinic: the similar search (by the
// soundex code of a name part) and the identical search (the beginning of the
// name parts, folded), each built by PatientSearch and read through the
// patient list's recordset, against the raw indexed query returning the same
// rows, in the same run on one database.
// The database is $VELLUMAR_BENCH_DB (filled by bench_clinic, or empty);
// without it an SQLite clinic is made in a temporary folder. A clinic without
// patients gets $VELLUMAR_BENCH_PATIENTS of them (default 300,000); codes
// missing from the generated names are filled in before the runs.
#include "app/MessageService.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "data/Database.h"
#include "data/Soundex.h"
#include "patients/PatientSearch.h"
#include "ClinicGenerator.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

const QString kConnection = QStringLiteral("bench");

struct Search
{
    PatientSearch::Mode mode;
    QList<PatientSearch::Criterion> criteria;
    QString rawSql;             // the hand-written indexed query
    QVariantList rawBinds;
    QList<int> expected;        // ids the raw query returns, sorted: it leaves the order to the engine
};

Search g_similar;
Search g_identical;

bool exec(QSqlQuery &q, const QString &sql, const QVariantList &binds = {})
{
    q.prepare(sql);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    return q.exec();
}

// The generator stores names without their codes; the window stores both.
bool fillCodes(QSqlDatabase db, QString *error)
{
    QSqlQuery q(db);
    for (const auto &[column, code] : {std::pair{QStringLiteral("Nome"), QStringLiteral("Nome_Soundex")},
                                       std::pair{QStringLiteral("Nome_Último"), QStringLiteral("Nome_Último_Soundex")}}) {
        QStringList names;
        if (!exec(q, QStringLiteral("SELECT DISTINCT %1 FROM Paciente WHERE %2 IS NULL AND %1 IS NOT NULL").arg(column, code))) {
            *error = q.lastError().text();
            return false;
        }
        while (q.next())
            names << q.value(0).toString();
        q.finish();
        if (names.isEmpty())
            continue;
        db.transaction();
        for (const QString &name : names) {
            if (!exec(q, QStringLiteral("UPDATE Paciente SET %1 = ? WHERE %2 = ? AND %1 IS NULL").arg(code, column),
                      {Soundex::code(name), name})) {
                *error = q.lastError().text();
                db.rollback();
                return false;
            }
        }
        if (!db.commit()) {
            *error = db.lastError().text();
            return false;
        }
    }
    return true;
}

bool expectedIds(QSqlDatabase db, Search &search, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!exec(q, search.rawSql, search.rawBinds)) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        search.expected << q.value(0).toInt();
    // The window orders by the joined name parts, which many patients share.
    std::sort(search.expected.begin(), search.expected.end());
    if (search.expected.isEmpty()) {
        *error = QStringLiteral("the raw query found no patient");
        return false;
    }
    return true;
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
    QSqlDatabase db;
    if (BenchDatabase::openWithPatients(kConnection, &failure)) {
        db = QSqlDatabase::database(kConnection);
        fillCodes(db, &failure);
    }
    if (!failure.isEmpty()) {
        *error = failure;
        return false;
    }
    ConnectionHolder::setConnection(kConnection);
    DataEnvironment::instance().setConnectionNames(kConnection, kConnection);
    const SqlDialect dialect = Database::dialectOf(db);

    // "Marya Sousa" sounds as the stored "Maria Souza".
    g_similar.mode = PatientSearch::Mode::Similar;
    g_similar.criteria = {{QStringLiteral("Nome"), QStringLiteral("Marya")}, {QStringLiteral("Nome_Último"), QStringLiteral("Sousa")}};
    g_similar.rawSql = QStringLiteral("SELECT ID_Paciente, Nome_Completo FROM Paciente WHERE Nome_Soundex = ? AND "
                                      "Nome_Último_Soundex = ?");
    g_similar.rawBinds = {Soundex::code(QStringLiteral("Marya")), Soundex::code(QStringLiteral("Sousa"))};

    // The beginnings typed without case or accents.
    g_identical.mode = PatientSearch::Mode::Identical;
    g_identical.criteria = {{QStringLiteral("Nome"), QStringLiteral("antonio")}, {QStringLiteral("Nome_Último"), QStringLiteral("conc")}};
    // PostgreSQL keeps pattern indexes of the folded name parts; SQLite has
    // none and scans, as the window's statement does.
    g_identical.rawSql = QStringLiteral("SELECT ID_Paciente, Nome_Completo FROM Paciente WHERE %1 LIKE ? ESCAPE '\\' AND %2 LIKE ? "
                                        "ESCAPE '\\'")
                             .arg(dialect.folded(QStringLiteral("Nome")), dialect.folded(QStringLiteral("Nome_Último")));
    g_identical.rawBinds = {QStringLiteral("antonio%"), QStringLiteral("conc%")};

    if (!expectedIds(db, g_similar, &failure) || !expectedIds(db, g_identical, &failure)) {
        *error = failure;
        return false;
    }
    return true;
}

// What the patient window does: the statement built from the criteria, the
// list's recordset re-opened, and every row's key and name read.
void runWindowSearch(benchmark::State &state, Search &search)
{
    QString error;
    if (!setUp(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    ScriptedMessageService messages;
    DataEnvironment &env = DataEnvironment::instance();
    Recordset *list = env.recordset(QStringLiteral("rsPaciente_Lista"));
    const SqlDialect dialect = Database::dialectOf(QSqlDatabase::database(kConnection));
    QList<int> ids;
    for (auto _ : state) {
        const PatientSearch::Result built = PatientSearch::build(search.criteria, search.mode, dialect, 0);
        if (!built.ok) {
            state.SkipWithError(qPrintable(built.message));
            return;
        }
        if (!env.reopen(list, built.sql, built.bindValues)) {
            state.SkipWithError(qPrintable(list->lastErrorText()));
            return;
        }
        ids.clear();
        if (list->recordCount() > 0) {
            list->moveFirst();
            while (!list->eof()) {
                ids << list->value(0).toInt();
                benchmark::DoNotOptimize(list->value(1));
                list->moveNext();
            }
        }
    }
    std::sort(ids.begin(), ids.end());
    if (ids != search.expected)
        state.SkipWithError("the window's list differs from the raw query's rows");
    if (!messages.shown().isEmpty())
        state.SkipWithError(qPrintable(messages.lastText()));
    state.counters["rows"] = double(search.expected.size());
    state.SetItemsProcessed(state.iterations() * search.expected.size());
}

void runRawSearch(benchmark::State &state, const Search &search)
{
    QString error;
    if (!setUp(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(kConnection);
    qsizetype rows = 0;
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!exec(q, search.rawSql, search.rawBinds)) {
            state.SkipWithError(qPrintable(q.lastError().text()));
            return;
        }
        rows = 0;
        while (q.next()) {
            benchmark::DoNotOptimize(q.value(0));
            benchmark::DoNotOptimize(q.value(1));
            ++rows;
        }
    }
    if (rows != search.expected.size())
        state.SkipWithError("the raw query returned another number of rows");
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_SimilarSearch(benchmark::State &state) { runWindowSearch(state, g_similar); }
void BM_RawSimilarSearch(benchmark::State &state) { runRawSearch(state, g_similar); }
void BM_IdenticalSearch(benchmark::State &state) { runWindowSearch(state, g_identical); }
void BM_RawIdenticalSearch(benchmark::State &state) { runRawSearch(state, g_identical); }

} // namespace

BENCHMARK(BM_SimilarSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSimilarSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdenticalSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawIdenticalSearch)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DataEnvironment::resetInstance();
    Database::close(kConnection);
    return 0;
}
