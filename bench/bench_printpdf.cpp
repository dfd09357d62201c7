// One report page with two images as a PDF file: through the exam print run
// (database rows, template, renderer), through PrintJob alone (the same page
// already filled), and QPdfWriter drawing the same two images and texts at
// fixed places without the engine, in the same run. Reported as pages/s.
#include "app/MessageService.h"
#include "data/schema/SchemaBuilder.h"
#include "printing/ExamPrinting.h"
#include "printing/PrintJob.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The database key of the exam and the prefix of the image and PDF file names.
const QString Exam = QStringLiteral("24000123AP");
const QString SourceDir = QStringLiteral(VELLUMAR_SOURCE_DIR);

// A temporary clinic: pdf, imagens and assinaturas folders, two generated JPEGs, and an SQLite
// database with a pathologist, one exam, its page 1 on layout 2 and two image rows; ok records
// only the database steps.
struct Rig
{
    QTemporaryDir dir;
    ExamPrinting::Context context;
    QSqlDatabase db;
    bool ok = false;

    Rig()
    {
        // Creates the folder and returns its path with a trailing slash, so file names are joined
        // by simple concatenation.
        auto folder = [this](const QString &name) {
            QDir().mkpath(dir.filePath(name));
            return dir.filePath(name) + QLatin1Char('/');
        };
        context.userId = 1;
        context.clinicId = 1;
        context.folders.pdf = folder(QStringLiteral("pdf"));
        context.folders.images = folder(QStringLiteral("imagens"));
        context.folders.signatures = folder(QStringLiteral("assinaturas"));
        // Report files and print templates come from the same folder in the source tree.
        context.folders.reportFiles = SourceDir + QStringLiteral("/resources/reports/");
        context.folders.reportPrintTemplates = SourceDir + QStringLiteral("/resources/reports/");
        context.folders.pageLayouts = SourceDir + QStringLiteral("/resources/layouts/");
        for (int i = 1; i <= 2; ++i) {
            QImage image(1024, 768, QImage::Format_RGB32);
            image.fill(i == 1 ? Qt::darkRed : Qt::darkBlue);
            QPainter p(&image);
            p.setBrush(Qt::white);
            p.drawEllipse(200, 150, 600, 450);
            p.end();
            // Quality 90; i = 1 gives ".../imagens/24000123AP001.jpg".
            image.save(picture(i), "JPG", 90);
        }
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(dir.filePath(QStringLiteral("clinica.db")));
        QString error;
        // No transaction, so each insert commits on its own; once ok is false, later statements
        // are still prepared but never executed.
        ok = db.open() && SchemaBuilder::apply(db, SchemaTarget::Shared, &error);
        QSqlQuery q(db);
        ok = ok && q.exec(QStringLiteral("INSERT INTO Patologista (Patologista_Nome, CRM) VALUES ('Dra. Ana Souza', 'CRM 1234')"));
        q.prepare(QStringLiteral("INSERT INTO Exame (Número_Exame, Data_Exame, Paciente, Patologista_Responsável, Assinatura) "
                                 "VALUES (?, '2024-01-10', 'MARIA DAS DORES DA SILVA', 'Dra. Ana Souza', 0)"));
        q.addBindValue(Exam);
        ok = ok && q.exec();
        q.prepare(QStringLiteral("INSERT INTO Exame_Página (Número_Exame, Num_Página, Num_Layout) VALUES (?, 1, 2)"));
        q.addBindValue(Exam);
        ok = ok && q.exec();
        for (int i = 1; i <= 2; ++i) {
            q.prepare(QStringLiteral("INSERT INTO Exame_Imagem (ID_Página, Imagem_Path, Imagem_Descritivo) VALUES (1, ?, ?)"));
            // Only the file name is stored; the full path is under context.folders.images.
            q.addBindValue(QFileInfo(picture(i)).fileName());
            q.addBindValue(QStringLiteral("Imagem %1").arg(i));
            ok = ok && q.exec();
        }
    }
    QString picture(int i) const { return context.folders.images + Exam + QStringLiteral("00%1.jpg").arg(i); }
    // For example ".../pdf/24000123AP_01.pdf", overwritten by both the PrintJob and the hand-drawn
    // benchmark.
    QString target() const { return context.folders.pdf + Exam + QStringLiteral("_01.pdf"); }
};

// Built on the first call, before any timed loop, and shared by all three benchmarks.
Rig &rig()
{
    static Rig r;
    return r;
}

void pagesPerSecond(benchmark::State &state)
{
    // One page per iteration, so the rate is iterations divided by the run's time.
    state.counters[QStringLiteral("pages/s").toStdString()] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ExamPrintRunPdf(benchmark::State &state)
{
    Rig &r = rig();
    if (!r.ok) {
        state.SkipWithError("the benchmark clinic could not be made");
        return;
    }
    ScriptedMessageService messages;
    ExamPrinting printing(r.db, r.context);
    for (auto _ : state) {
        // Each iteration is a whole print run to PDF; any result other than Ok skips the
        // benchmark.
        if (printing.Exame_Imprimir(Exam, 1, ExamPrinting::Action::Pdf, 0, false) != ExamPrinting::Result::Ok) {
            state.SkipWithError("the print run failed");
            return;
        }
    }
    pagesPerSecond(state);
}

void BM_PrintJobPdf(benchmark::State &state)
{
    Rig &r = rig();
    ScriptedMessageService messages;
    ExamPrinting printing(r.db, r.context);
    // Prepared once outside the loop, so only the export of the already filled page is timed.
    std::unique_ptr<PrintJob> job = printing.preparePage(Exam, 1, 0, false);
    if (!job) {
        state.SkipWithError("the page could not be prepared");
        return;
    }
    for (auto _ : state) {
        if (!job->exportPdf(r.target())) {
            state.SkipWithError("the PDF was not written");
            return;
        }
    }
    pagesPerSecond(state);
}

// The same page drawn by hand: header texts, two pictures with captions, the
// responsible block and the page number, at 300 dpi like the engine.
void BM_RawQPdfWriter(benchmark::State &state)
{
    Rig &r = rig();
    for (auto _ : state) {
        // A new writer per iteration; the painter, declared after it, is destroyed first, which
        // ends the page before the writer goes.
        QPdfWriter writer(r.target());
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // The painter's origin lies at the margins, so every box starts 15 mm in from the page's
        // top-left corner.
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        QPainter p(&writer);
        const double mm = 300 / 25.4;
        // Takes millimetres: box(0, 22, 22, 5) gives about (0, 259.8) with size 259.8 x 59.1
        // device units.
        auto box = [mm](double x, double y, double w, double h) { return QRectF(x * mm, y * mm, w * mm, h * mm); };
        QFont font(QStringLiteral("Arial"), 9);
        p.setFont(font);
        p.drawText(box(0, 22, 22, 5), QStringLiteral("Paciente:"));
        p.drawText(box(22, 22, 100, 5), QStringLiteral("MARIA DAS DORES DA SILVA"));
        p.drawText(box(125, 22, 20, 5), QStringLiteral("Exame:"));
        p.drawText(box(145, 22, 35, 5), Exam);
        p.drawText(box(125, 28, 55, 5), QStringLiteral("Data: 10/01/2024"));
        for (int i = 1; i <= 2; ++i) {
            // Read from disk in every iteration, so JPEG decoding is inside the timed loop.
            const QImage image(r.picture(i));
            // Two 88 mm columns at x 0 and 92 mm, leaving a 4 mm gap.
            const QRectF target = box(i == 1 ? 0 : 92, 45, 88, 66);
            // A 1024 x 768 image is 4:3, like the 88 x 66 mm box (about 1039.4 x 779.5 units), so
            // it fills the box exactly; other shapes are drawn from its top-left corner.
            const QSizeF fitted = QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(target.topLeft(), fitted), image);
            // Captions sit at 112 mm, 1 mm below the pictures, which end at 45 + 66 = 111 mm.
            p.drawText(box(i == 1 ? 0 : 92, 112, 88, 5), Qt::AlignHCenter, QStringLiteral("Imagem %1").arg(i));
        }
        // The same font object is reused: 10 pt bold for the responsible block, then 8 pt regular
        // for the page number.
        font.setPointSize(10);
        font.setBold(true);
        p.setFont(font);
        p.drawText(box(95, 150, 85, 10), QStringLiteral("Dra. Ana Souza    CRM 1234"));
        font.setPointSize(8);
        font.setBold(false);
        p.setFont(font);
        // Right-aligned in a box spanning 120 to 180 mm.
        p.drawText(box(120, 260, 60, 5), Qt::AlignRight, QStringLiteral("Página 1"));
    }
    pagesPerSecond(state);
}

} // namespace

BENCHMARK(BM_ExamPrintRunPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintJobPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawQPdfWriter)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Offscreen unless a platform is already chosen, so the run needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
