// A long list report as a PDF: 2,000 labels of Num_Etiqueta on the shipped
// label sheet (three across, ten down) through ListReport (query, template,
// renderer), against QPdfWriter drawing the same rows at the same places
// without the engine, in the same run. Reported as rows/s.
#include "app/MessageService.h"
#include "data/schema/SchemaBuilder.h"
#include "printing/ListReport.h"
#include "printing/labels/LabelSeries.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Compiled in from VELLUMAR_SOURCE_DIR, so the report templates are read from the source tree,
// which must be present when the benchmark runs.
const QString SourceDir = QStringLiteral(VELLUMAR_SOURCE_DIR);
// Both the number of rows inserted and the multiplier of the rows/s counter, which assumes each
// iteration emits every row.
constexpr int Rows = 2000;
// Stored as ID_Usuário on every row and bound as the single parameter of
// LabelSeries::reportQuery() in both benchmarks.
constexpr int User = 1;

// Builds one SQLite database under a temporary folder, shared by both benchmarks; ok is true only
// if the open, the schema, every insert and the commit succeeded.
struct Rig
{
    QTemporaryDir dir;
    QSqlDatabase db;
    bool ok = false;

    Rig()
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(dir.filePath(QStringLiteral("clinica.db")));
        QString error;
        // The && chain short-circuits: a failed open applies no schema and starts no transaction,
        // and ok stays false so the insert loop and the commit are skipped.
        ok = db.open() && SchemaBuilder::apply(db, SchemaTarget::Shared, &error) && db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO Num_Etiqueta (Num_Etiqueta, ID_Usuário) VALUES (?, ?)"));
        // ok in the condition stops at the first failed insert; all inserts share one transaction
        // and commit once.
        for (int i = 0; ok && i < Rows; ++i) {
            // The number is zero-padded to six digits: i = 0 gives "AP26000001A", i = 1999 gives
            // "AP26002000A".
            q.addBindValue(QStringLiteral("AP26%1A").arg(i + 1, 6, 10, QLatin1Char('0')));
            q.addBindValue(User);
            ok = q.exec();
        }
        ok = ok && db.commit();
    }
};

// Function-local static, built on the first call, which comes before any timed loop, so setup is
// never timed.
Rig &rig()
{
    static Rig r;
    return r;
}

void rate(benchmark::State &state)
{
    // kIsRate divides by the run's time: 3 iterations in 1.5 s give 6,000 / 1.5 = 4,000 rows/s.
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * Rows, benchmark::Counter::kIsRate);
}

void BM_ListReportPdf(benchmark::State &state)
{
    if (!rig().ok) {
        state.SkipWithError("the benchmark database could not be made");
        return;
    }
    // Every iteration overwrites this one file inside the temporary folder.
    const QString pdf = rig().dir.filePath(QStringLiteral("lista.pdf"));
    for (auto _ : state) {
        // Built anew each iteration, so template loading is timed together with the query and the
        // rendering.
        ListReport report(rig().db, SourceDir + QStringLiteral("/resources/reports/"));
        QString error;
        if (!report.load(QStringLiteral("Etiqueta.rpt")) || !report.setTable1({LabelSeries::reportQuery(), {User}})
            || !report.exportPdf(pdf, &error)) {
            state.SkipWithError("the list report failed");
            return;
        }
    }
    rate(state);
}

// The same sheet by hand: A4, margins 5 and 21.5 mm, cells 64.67 x 25.4 mm
// three across with 3 mm between them, the number centred in bold.
void BM_RawQPdfWriter(benchmark::State &state)
{
    if (!rig().ok) {
        state.SkipWithError("the benchmark database could not be made");
        return;
    }
    const QString pdf = rig().dir.filePath(QStringLiteral("raw.pdf"));
    for (auto _ : state) {
        QSqlQuery q(rig().db);
        // Rows are read once in order, so the query need not keep them for scrolling back.
        q.setForwardOnly(true);
        q.prepare(LabelSeries::reportQuery());
        q.addBindValue(User);
        if (!q.exec()) {
            state.SkipWithError("the query failed");
            return;
        }
        QPdfWriter writer(pdf);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // With zero margins, positions count from the page's edge, and the sheet's margins are
        // added by hand when each cell is placed.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&writer);
        // Millimetres to device units at 300 dpi: about 11.81 units per mm.
        const double k = 300 / 25.4;
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(16);
        font.setBold(true);
        p.setFont(font);
        // Column index looked up once, not by name for every row.
        const int nameColumn = q.record().indexOf(QStringLiteral("Num_Etiqueta"));
        int i = 0;
        while (q.next()) {
            // 30 labels per page; i = 30 gives onPage 0 with i > 0, so the 31st label starts page
            // two.
            const int onPage = i % 30;
            if (i > 0 && onPage == 0)
                writer.newPage();
            // 200 mm of width minus two 3 mm gaps, split in three.
            const double cell = (200 - 6) / 3.0;
            // onPage = 4 is column 1, row 1: x = 5 + 67.67 + 2 = 74.67 mm, y = 21.5 + 25.4 + 7 =
            // 53.9 mm, a 60.6 x 11 mm text box inset into its cell.
            const QRectF r(k * (5 + (onPage % 3) * (cell + 3) + 2), k * (21.5 + (onPage / 3) * 25.4 + 7), k * 60.6, k * 11);
            p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, q.value(nameColumn).toString());
            ++i;
        }
        // Ends painting inside the timed loop, so finishing the file is timed too.
        p.end();
    }
    rate(state);
}

} // namespace

BENCHMARK(BM_ListReportPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawQPdfWriter)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // With no platform chosen, Qt is set to offscreen so it runs without a display; a setting
    // already made is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Painting text on a QPdfWriter needs a GUI application object, not just a core one.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
