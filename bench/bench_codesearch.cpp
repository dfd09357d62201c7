// Searching the ICD-10 table as the coding window does while the user types:
// each keystroke of a code ("K29.5") or a text ("úlcera gás") runs the
// window's search (ExamCoding: the folded column against a bound, escaped,
// folded prefix, rows read into the grid's list), against the raw prefix
// query with the same folding read by a forward-only QSqlQuery, over a
// generated full-size table of about 14,000 codes with accented texts.
// Both engines in the same run: SQLite in a temporary folder, and PostgreSQL
// in a schema of its own (dropped at the end) when $VELLUMAR_BENCH_PG, or
// else $VELLUMAR_TEST_PG, holds a connection text.
#include "app/MessageService.h"
#include "data/ConnectionString.h"
#include "data/Database.h"
#include "data/schema/SchemaBuilder.h"
#include "data/SqlDialect.h"
#include "report/coding/ExamCoding.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// One database under test: label names the Qt connection and prefixes the benchmark names. schema
// is empty for SQLite; when it is set, prepare() creates it and main() drops it.
struct Engine
{
    QString label;
    QString connection;
    QString schema;  // PostgreSQL only
};

// One typed string: byCode selects the Código column, otherwise Texto; each prefix of text counts
// as one keystroke.
struct Typing
{
    QString label;
    bool byCode;
    QString text;
};

const QList<Typing> &typings()
{
    static const QList<Typing> list{{QStringLiteral("code"), true, QStringLiteral("K29.5")},
                                    {QStringLiteral("text"), false, QStringLiteral("úlcera gás")}};
    return list;
}

// The table's rows: 25 chapters of 100 categories, most with subcodes, the
// texts built from accented Portuguese terms.
bool fillTable(QSqlDatabase db, int *rows, QString *error)
{
    static const QStringList terms{QStringLiteral("Úlcera"), QStringLiteral("Gastrite"), QStringLiteral("Neoplasia maligna"),
                                   QStringLiteral("Doença"), QStringLiteral("Infecção"), QStringLiteral("Fratura"),
                                   QStringLiteral("Lesão"), QStringLiteral("Inflamação"), QStringLiteral("Hemorragia"),
                                   QStringLiteral("Obstrução"), QStringLiteral("Malformação congênita"), QStringLiteral("Pólipo")};
    static const QStringList sites{QStringLiteral("do estômago"), QStringLiteral("do esôfago"), QStringLiteral("do duodeno"),
                                   QStringLiteral("do cólon"), QStringLiteral("da pele"), QStringLiteral("do fígado"),
                                   QStringLiteral("gástrica"), QStringLiteral("do pâncreas"), QStringLiteral("da tireóide"),
                                   QStringLiteral("do útero"), QStringLiteral("do pulmão")};
    static const QStringList kinds{QStringLiteral("aguda"), QStringLiteral("crônica"), QStringLiteral("não especificada"),
                                   QStringLiteral("com hemorragia"), QStringLiteral("sem perfuração"), QStringLiteral("recidivante")};
    // 25 chapter letters (no U) times 100 categories give 2,500 codes. For example, k = 123 gives
    // B23, "Doença da tireóide", and (123 × 7) % 10 = 1 subcode, B23.0, with "com hemorragia".
    // Subcode counts cycle through 0 to 9 every 10 categories, averaging 4.5, which gives about
    // 11,250 subcodes.
    const QString chapters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTVWXYZ");
    // All inserts share one transaction.
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO CID10 (Código, Texto) VALUES (?, ?)"));
    int n = 0;
    // Binds both values positionally to the single prepared insert and counts the row before exec;
    // rows receives n only when every exec and the commit succeeded.
    auto add = [&](const QString &code, const QString &text) {
        insert.addBindValue(code);
        insert.addBindValue(text);
        ++n;
        return insert.exec();
    };
    for (int c = 0; c < chapters.size(); ++c) {
        for (int category = 0; category < 100; ++category) {
            const int k = c * 100 + category;
            const QString code = chapters.at(c) + QStringLiteral("%1").arg(category, 2, 10, QLatin1Char('0'));
            const QString base = terms.at(k % terms.size()) + QLatin1Char(' ') + sites.at((k / 3) % sites.size());
            if (!add(code, base)) {
                *error = insert.lastError().text();
                return false;
            }
            // 0 to 9 subcodes: about 14,000 codes in all.
            for (int sub = 0; sub < (k * 7) % 10; ++sub) {
                if (!add(code + QLatin1Char('.') + QString::number(sub), base + QLatin1Char(' ') + kinds.at((k + sub) % kinds.size()))) {
                    *error = insert.lastError().text();
                    return false;
                }
            }
        }
    }
    if (!db.commit()) {
        *error = db.lastError().text();
        return false;
    }
    *rows = n;
    return true;
}

bool prepare(const Engine &engine, QString *error)
{
    Database::Error openError;
    if (!Database::open(engine.label, ConnectionString(engine.connection), &openError, Database::OpenMode::MayCreate)) {
        *error = openError.text;
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(engine.label);
    // For PostgreSQL the schema is created first; main() put it on the search_path, so the shared
    // schema's tables are built inside it. If a schema of that name already exists, CREATE SCHEMA
    // fails and so does prepare.
    if (!engine.schema.isEmpty()) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("CREATE SCHEMA %1").arg(engine.schema))) {
            *error = q.lastError().text();
            return false;
        }
    }
    int rows = 0;
    if (!SchemaBuilder::apply(db, SchemaTarget::Shared, error) || !fillTable(db, &rows, error))
        return false;
    // The printed count is the total of category codes and subcodes inserted.
    std::fprintf(stderr, "%s: %d ICD-10 codes\n", qPrintable(engine.label), rows);
    return true;
}

// The window's search for each keystroke of the typing.
void windowSearch(benchmark::State &state, const QString &connection, const Typing &typing)
{
    // Captures the messages the search would show; when a search fails, the last one becomes the
    // skip reason.
    ScriptedMessageService messages;
    ExamCoding coding(ExamCoding::Kind::Icd10, connection);
    qint64 rows = 0;
    for (auto _ : state) {
        // rows restarts on each iteration, so the counter reports the rows of one full typing.
        rows = 0;
        // i runs from 1 to the length, so "K29.5" runs five searches: K, K2, K29, K29. and K29.5.
        for (qsizetype i = 1; i <= typing.text.size(); ++i) {
            const std::optional<QList<ExamCoding::Code>> found = coding.search(typing.byCode, typing.text.left(i), 0);
            if (!found) {
                state.SkipWithError(qPrintable(messages.lastText()));
                return;
            }
            rows += found->size();
        }
    }
    state.counters[QStringLiteral("rows").toStdString()] = double(rows);
    // Items are keystrokes: iterations times the text length.
    state.SetItemsProcessed(state.iterations() * typing.text.size());
}

// The same statement, bound the same way, read by a plain forward query.
void rawSearch(benchmark::State &state, const QString &connection, const Typing &typing)
{
    QSqlDatabase db = QSqlDatabase::database(connection);
    const SqlDialect dialect = Database::dialectOf(db);
    // The folded column is compared with LIKE against the bound prefix; ordering by the column and
    // then ID_CID10 fixes the row order.
    const QString column = typing.byCode ? QStringLiteral("Código") : QStringLiteral("Texto");
    const QString sql = QStringLiteral("SELECT ID_CID10, Código, Texto FROM CID10 WHERE %1 LIKE ? ESCAPE '\\' ORDER BY %2, ID_CID10")
                            .arg(dialect.folded(column), column);
    qint64 rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (qsizetype i = 1; i <= typing.text.size(); ++i) {
            // A new forward-only query is prepared for each keystroke, bound to the folded prefix
            // with its LIKE wildcards escaped for the ESCAPE clause and % appended.
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.prepare(sql);
            q.addBindValue(SqlDialect::escapeLike(SqlDialect::foldText(typing.text.left(i))) + QLatin1Char('%'));
            if (!q.exec()) {
                state.SkipWithError(qPrintable(q.lastError().text()));
                return;
            }
            while (q.next()) {
                // DoNotOptimize keeps the three column reads from being optimised away.
                benchmark::DoNotOptimize(q.value(0));
                benchmark::DoNotOptimize(q.value(1));
                benchmark::DoNotOptimize(q.value(2));
                ++rows;
            }
        }
    }
    state.counters[QStringLiteral("rows").toStdString()] = double(rows);
    state.SetItemsProcessed(state.iterations() * typing.text.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    // SQLite always runs, from a file in a temporary folder that lives until main returns.
    QList<Engine> engines{{QStringLiteral("sqlite"), QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("cid.db")), {}}};
    QString pg = qEnvironmentVariable("VELLUMAR_BENCH_PG");
    if (pg.isEmpty())
        pg = qEnvironmentVariable("VELLUMAR_TEST_PG");
    if (!pg.isEmpty()) {
        ConnectionString connection(pg);
        // A random 64-bit hex suffix gives each run its own schema; the Options value puts that
        // schema on the connection's search_path.
        const QString schema = QStringLiteral("bench_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        connection.setValue(QStringLiteral("Options"), QStringLiteral("options='-c search_path=%1'").arg(schema));
        engines << Engine{QStringLiteral("postgresql"), connection.toString(), schema};
    }

    QList<Engine> ready;
    // An engine that fails to prepare is reported and left out of ready, so it gets no benchmarks.
    for (const Engine &engine : std::as_const(engines)) {
        QString error;
        if (!prepare(engine, &error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(engine.label), qPrintable(error));
            continue;
        }
        ready << engine;
        // Two typings times two searches give four benchmarks per ready engine; the lambdas copy
        // label and typing because they run after this loop ends.
        for (const Typing &typing : typings()) {
            const QString name = engine.label + QLatin1Char('/') + typing.label;
            benchmark::RegisterBenchmark(("BM_WindowSearch/" + name).toStdString().c_str(),
                                         [label = engine.label, typing](benchmark::State &s) { windowSearch(s, label, typing); });
            benchmark::RegisterBenchmark(("BM_RawSearch/" + name).toStdString().c_str(),
                                         [label = engine.label, typing](benchmark::State &s) { rawSearch(s, label, typing); });
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // After all benchmarks, drops each PostgreSQL schema with everything in it and closes every
    // ready connection.
    for (const Engine &engine : std::as_const(ready)) {
        if (!engine.schema.isEmpty()) {
            QSqlQuery q(QSqlDatabase::database(engine.label));
            q.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(engine.schema));
        }
        Database::close(engine.label);
    }
    // Exits with 1 when any engine could not be prepared, even if the others ran.
    return ready.size() == engines.size() ? 0 : 1;
}
