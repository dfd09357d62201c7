// Filling the main window's exam list (500 rows, criteria reset to every
// exam: every date, the profile's visible types of the clinic, newest first)
// through the
// data environment's exam-list recordset and the list model, against the raw
// query returning the same rows, in the same run on one clinic database.
// The database is $VELLUMAR_BENCH_DB (filled by bench_clinic, e.g. with
// 1,000,000 exams); without it a small SQLite clinic of $VELLUMAR_BENCH_EXAMS
// exams (default 20,000) is made in a temporary folder. The counter rss_mb is
// the resident memory of the process once the list is filled.
#include "app/MessageService.h"
#include "app/Session.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "data/Database.h"
#include "delivery/criteria/clsCriterio.h"
#include "workspace/ExamListModel.h"
#include "workspace/ExamListQuery.h"
#include "ClinicGenerator.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

namespace {

const QString kConnection = QStringLiteral("bench");
constexpr int kBenchClinic = 1;

QString g_sql;            // the list statement of the reset criteria
QVariantList g_binds;
QStringList g_expected;   // the exam numbers the raw query returns

// The list's criteria for every exam the profile sees.
CriteriaSql everyExam(int profile)
{
    clsCritério criteria;
    criteria.Zera();
    return criteria.Get_SQLWhere(profile, kBenchClinic);
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

bool exec(QSqlQuery &q, const QString &sql, const QVariantList &binds = {})
{
    q.prepare(sql);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    return q.exec();
}

// A profile of the bench clinic that sees the generator's five types.
bool prepareProfile(QSqlDatabase db, int *profile, QString *error)
{
    QSqlQuery q(db);
    const bool ok = exec(q, QStringLiteral("UPDATE Exame_Tipo SET ID_Clinica = ? WHERE ID_Clinica IS NULL"), {kBenchClinic})
        && exec(q, QStringLiteral("SELECT MIN(Id_Perfil) FROM Perfil WHERE Perfil = ?"), {QStringLiteral("Bench")}) && q.next();
    if (!ok) {
        *error = q.lastError().text();
        return false;
    }
    *profile = q.value(0).toInt();
    q.finish();
    if (*profile > 0)
        return true;
    if (!exec(q, QStringLiteral("INSERT INTO Perfil (Perfil, ID_Clinica, Perfil_Tipo) VALUES (?, ?, 3)"),
              {QStringLiteral("Bench"), kBenchClinic})
        || !exec(q, QStringLiteral("SELECT MAX(Id_Perfil) FROM Perfil")) || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    *profile = q.value(0).toInt();
    q.finish();
    for (int code = 1; code <= ClinicGenerator::siglas().size(); ++code) {
        if (!exec(q, QStringLiteral("INSERT INTO Perfil_TipoExame (ID_Perfil, Id_Tipo_Exame, Exibir) VALUES (?, ?, 1)"),
                  {*profile, code})) {
            *error = q.lastError().text();
            return false;
        }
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
    int profile = 0;
    if (!BenchDatabase::openWithExams(kConnection, &failure)) {
        *error = failure;
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(kConnection);
    if (!prepareProfile(db, &profile, &failure))
        failure = QStringLiteral("profile: ") + failure;
    if (!failure.isEmpty()) {
        *error = failure;
        return false;
    }

    // The session the list is filled for, on the bench connection.
    Session::current().currentClinicId = kBenchClinic;
    Session::current().currentProfileId = profile;
    ConnectionHolder::setConnection(kConnection);
    DataEnvironment::instance().setConnectionNames(kConnection, kConnection);

    g_sql = ExamListQuery::sql(everyExam(profile), ExamListQuery::Options(), Database::dialectOf(db), QString(), profile,
                               kBenchClinic, &g_binds);
    QSqlQuery raw(db);
    raw.setForwardOnly(true);
    if (!exec(raw, g_sql, g_binds)) {
        failure = raw.lastError().text();
    } else {
        while (raw.next())
            g_expected << raw.value(0).toString();
        if (g_expected.size() != ExamListQuery::RowLimit)
            failure = QStringLiteral("the list holds %1 rows, not %2").arg(g_expected.size()).arg(ExamListQuery::RowLimit);
    }
    *error = failure;
    return failure.isEmpty();
}

// What the main window does to fill its list: the statement of the criteria,
// the exam-list recordset re-opened, and the list model reading every row's
// text. With an argument of 1 the oldest exam is kept in the list as an
// extra exam (the union whose first branch holds the limit).
void BM_ExamList(benchmark::State &state)
{
    QString error;
    if (!setUp(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    ScriptedMessageService messages;
    DataEnvironment &env = DataEnvironment::instance();
    Recordset *list = env.recordset(QStringLiteral("rsExame_Lista"));
    ExamListModel model;
    model.setRecordset(list);
    const SqlDialect dialect = Database::dialectOf(QSqlDatabase::database(kConnection));
    QString extra;
    if (state.range(0) == 1) {
        QSqlQuery oldest(QSqlDatabase::database(kConnection));
        if (!oldest.exec(QStringLiteral("SELECT Número_Exame FROM Exame ORDER BY Data_Exame, Número_Exame")
                         + dialect.limitClause(1))
            || !oldest.next()) {
            state.SkipWithError("no oldest exam");
            return;
        }
        extra = oldest.value(0).toString();
    }
    QStringList numbers;
    for (auto _ : state) {
        const Session &session = Session::current();
        QVariantList binds;
        const QString sql = ExamListQuery::sql(everyExam(session.currentProfileId), ExamListQuery::Options(), dialect, extra,
                                               session.currentProfileId, session.currentClinicId, &binds);
        if (!env.reopen(list, sql, binds)) {
            state.SkipWithError(qPrintable(list->lastErrorText()));
            return;
        }
        // The list shows every row's text.
        for (int r = 0; r < model.rowCount(); ++r)
            benchmark::DoNotOptimize(model.data(model.index(r), Qt::DisplayRole));
    }
    for (int r = 0; r < model.rowCount(); ++r)
        numbers << model.number(r);
    QStringList expected = g_expected;
    if (!extra.isEmpty())
        expected << extra;
    if (numbers != expected)
        state.SkipWithError("the list differs from the raw query's rows");
    if (!messages.shown().isEmpty())
        state.SkipWithError(qPrintable(messages.lastText()));
    state.counters["rss_mb"] = residentMegabytes();
    state.SetItemsProcessed(state.iterations() * ExamListQuery::RowLimit);
}

// The same statement as a plain forward query, every column of every row read.
void BM_RawExamList(benchmark::State &state)
{
    QString error;
    if (!setUp(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(kConnection);
    int rows = 0;
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!(g_binds.isEmpty() ? q.exec(g_sql) : exec(q, g_sql, g_binds))) {
            state.SkipWithError(qPrintable(q.lastError().text()));
            return;
        }
        rows = 0;
        while (q.next()) {
            for (int c = 0; c < 4; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++rows;
        }
    }
    if (rows != ExamListQuery::RowLimit)
        state.SkipWithError("the raw query returned another number of rows");
    state.SetItemsProcessed(state.iterations() * ExamListQuery::RowLimit);
}

} // namespace

BENCHMARK(BM_ExamList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawExamList)->Unit(benchmark::kMillisecond);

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
