// Opening an exam with 40 stored 1920x1080 JPEGs through ExamPageCanvas: the
// strip's images text read from the database, the pages handed to clsLaudo,
// and every thumbnail decoded by ThumbnailLoader at the strip's thumbnail size
// (100x75 on screen type 1) and put in the strip; against libjpeg-turbo decoding the same files
// with DCT scaling (tjDecompress2 at the smallest scale that still covers the
// thumbnail) and a smooth reduction to the same size, in the same run.
//
// ThumbnailLoader decodes on a thread pool; the sequential rows decode one
// file after the other on both sides, so the decoders themselves compare.
#include "app/exam/CurrentExam.h"
#include "app/SettingsStore.h"
#include "data/Database.h"
#include "data/schema/SchemaBuilder.h"
#include "media/pages/clsLaudo.h"
#include "media/pages/ExamPages.h"
#include "media/view/ExamPageCanvas.h"
#include "media/view/ExamStripImages.h"
#include "media/view/StripSelection.h"
#include "media/view/ThumbnailLoader.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <memory>

namespace {

// Each image file is named after this number plus a three-digit index and ".jpg", so the fifth
// image is 24000001AP005.jpg.
const QString kExam = QStringLiteral("24000001AP");
constexpr int kImages = 40;
// Both decoder benchmarks reduce to this size, so they produce thumbnails of the size the strip
// holds.
const QSize kThumbnail = StripSelection::grid(0, 1).thumbnail;

// 40 photographs of a sort: gradients and noise, so the files have the size
// and entropy of real captures rather than of flat colour.
struct Clinic
{
    // Declared first, so it is created before, and destroyed after, the database and settings that
    // keep their files in it.
    QTemporaryDir dir;
    // A SQLite file inside the temporary folder, opened under its own connection name so the
    // default connection is left alone.
    QSqlDatabase db;
    // Only the images folder is created on disk; the other two are just paths that the canvas
    // setup receives.
    ExamStripImages::Folders folders;
    // The full paths of the 40 JPEGs in the order they were written; the decoder benchmarks walk
    // this list, while the database stores only the bare names.
    QStringList files;
    // clsLaudo borrows it through get() in every iteration, so it must outlive them all; the
    // static Clinic keeps it until the process exits.
    std::unique_ptr<SettingsStore> settings;

    Clinic()
    {
        folders.images = dir.filePath(QStringLiteral("img/"));
        folders.uneditedImages = dir.filePath(QStringLiteral("orig/"));
        folders.interfacePictures = dir.filePath(QStringLiteral("pics/"));
        QDir().mkpath(folders.images);
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("usuario.ini")));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_examopen"));
        db.setDatabaseName(dir.filePath(QStringLiteral("clinica.db")));
        QString error;
        // Without the schema no benchmark can run, so the process stops here instead of skipping.
        if (!db.open() || !SchemaBuilder::apply(db, SchemaTarget::Shared, &error))
            qFatal("database: %s %s", qPrintable(db.lastError().text()), qPrintable(error));

        QSqlQuery exam(db);
        exam.prepare(QStringLiteral("INSERT INTO Exame (Número_Exame, Tipo_Exame) VALUES (?, 1)"));
        exam.addBindValue(kExam);
        exam.exec();
        QSqlQuery page(db);
        // One page row holds all 40 images; its generated id, read with lastInsertId, links each
        // image row to it.
        page.prepare(QStringLiteral("INSERT INTO Exame_Página (Número_Exame, Num_Página, Num_Layout, ID_Usuário) VALUES (?, -1, -1, 1)"));
        page.addBindValue(kExam);
        page.exec();
        const qint64 pageId = page.lastInsertId().toLongLong();

        // A fixed seed writes the same pixels on every run, so the file sizes and decode times can
        // be compared between runs.
        QRandomGenerator random(7);
        for (int i = 1; i <= kImages; ++i) {
            QImage image(1920, 1080, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, 1920, 1080);
            // The hue steps by 37 degrees per image and wraps at 360; for example, image 10 gets
            // 370 % 360 = 10.
            gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 200));
            gradient.setColorAt(1, QColor::fromHsv((i * 91) % 360, 200, 90));
            painter.fillRect(image.rect(), gradient);
            // 4000 rectangles per image, each 1 to 24 pixels a side; masking generate() to its low
            // 24 bits gives a random RGB colour.
            for (int k = 0; k < 4000; ++k)
                painter.fillRect(QRect(random.bounded(1920), random.bounded(1080), 1 + random.bounded(24), 1 + random.bounded(24)),
                                 QColor::fromRgb(random.generate() & 0xffffff));
            painter.end();
            // arg(i, 3, 10, '0') pads the index to three digits, so i = 7 gives "007" and the
            // names sort in insertion order.
            const QString name = kExam + QStringLiteral("%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
            image.save(folders.images + name, "JPG", 90);
            files << folders.images + name;
            QSqlQuery row(db);
            row.prepare(QStringLiteral("INSERT INTO Exame_Imagem (ID_Página, Imagem_Path, Video, ID_Usuário) VALUES (?, ?, 0, 1)"));
            row.addBindValue(pageId);
            row.addBindValue(name);
            row.exec();
        }
    }
};

Clinic &clinic()
{
    // A function-local static is built on the first call, after main has created QApplication, and
    // the three benchmarks then share the same files.
    static Clinic instance;
    return instance;
}

void BM_VellumarExamOpen(benchmark::State &state)
{
    Clinic &c = clinic();
    ExamPageCanvas::Setup setup;
    setup.db = c.db;
    setup.folders = c.folders;
    setup.userId = 1;
    setup.resolutionType = 1;
    setup.stripSize = 0;
    // Every iteration builds a new exam, report, strip and canvas, so no decoded picture carries
    // over from the previous iteration.
    for (auto _ : state) {
        CurrentExam current(c.db);
        clsLaudo laudo(c.settings.get());
        StripSelection strip;
        ExamPageCanvas exam(&current, &laudo, nullptr, &strip);
        exam.setSetup(setup);
        exam.setDiscPrompt({});
        QEventLoop loop;
        // A picturesReady emitted once the loop runs quits it. If the pictures are already done
        // when openExam returns, picturesDone() skips the wait, because loop.exec() would never
        // see a signal that came earlier.
        QObject::connect(&exam, &ExamPageCanvas::picturesReady, &loop, &QEventLoop::quit);
        if (!current.open(kExam) || !exam.openExam(false)) {
            state.SkipWithError("open");
            return;
        }
        if (!exam.picturesDone())
            loop.exec();
        // Reading the last picture (index 39) makes sure the strip's result is actually used.
        benchmark::DoNotOptimize(strip.picture(kImages - 1).constBits());
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}

// ThumbnailLoader::decode is called directly on this thread, one file after another, without the
// pool the canvas uses.
void BM_VellumarDecodeSequential(benchmark::State &state)
{
    Clinic &c = clinic();
    for (auto _ : state)
        for (const QString &file : std::as_const(c.files)) {
            const QImage thumbnail = ThumbnailLoader::decode(file, kThumbnail);
            benchmark::DoNotOptimize(thumbnail.constBits());
        }
    state.SetItemsProcessed(state.iterations() * kImages);
}

void BM_TurboJpegDecodeSequential(benchmark::State &state)
{
    Clinic &c = clinic();
    // One decompressor serves every file of every iteration and is freed after the loop.
    tjhandle handle = tjInitDecompress();
    int factorCount = 0;
    const tjscalingfactor *factors = tjGetScalingFactors(&factorCount);
    std::vector<unsigned char> pixels;
    for (auto _ : state)
        for (const QString &file : std::as_const(c.files)) {
            QFile in(file);
            in.open(QIODevice::ReadOnly);
            const QByteArray jpeg = in.readAll();
            int width = 0, height = 0, subsampling = 0, colourspace = 0;
            tjDecompressHeader3(handle, reinterpret_cast<const unsigned char *>(jpeg.constData()), jpeg.size(), &width, &height,
                                &subsampling, &colourspace);
            // Only the header is read to get the dimensions. With a 100x75 thumbnail, 1920x1080
            // keeps its aspect at 100x56, since 100 * 1080 / 1920 = 56.25 is truncated.
            const QSize target = QSize(width, height).scaled(kThumbnail, Qt::KeepAspectRatio);
            // The smallest DCT scale that still covers the thumbnail.
            int scaledWidth = width, scaledHeight = height;
            for (int f = 0; f < factorCount; ++f) {
                const int w = TJSCALED(width, factors[f]);
                const int h = TJSCALED(height, factors[f]);
                // Keeps the covering factor with the smallest area. At 1/8, libjpeg-turbo's
                // smallest scale, 1920x1080 becomes 240x135, which still covers 100x56.
                if (w >= target.width() && h >= target.height() && w * h < scaledWidth * scaledHeight) {
                    scaledWidth = w;
                    scaledHeight = h;
                }
            }
            // TJPF_BGRX uses 4 bytes per pixel. Shrinking a vector keeps its capacity, so the
            // buffer is only allocated on the first file.
            pixels.resize(size_t(scaledWidth) * scaledHeight * 4);
            // A pitch of 0 lets the library use width times 4; TJFLAG_FASTDCT trades some accuracy
            // for decode speed.
            if (tjDecompress2(handle, reinterpret_cast<const unsigned char *>(jpeg.constData()), jpeg.size(), pixels.data(),
                              scaledWidth, 0, scaledHeight, TJPF_BGRX, TJFLAG_FASTDCT)
                != 0) {
                state.SkipWithError(tjGetErrorStr2(handle));
                // break leaves the file loop, and after SkipWithError the benchmark's own loop
                // ends at its next check.
                break;
            }
            // The QImage wraps the vector's bytes without copying, and on a little-endian machine
            // BGRX matches Format_RGB32. It is only valid until the next resize, so the scaled
            // copy is made first.
            const QImage decoded(pixels.data(), scaledWidth, scaledHeight, QImage::Format_RGB32);
            // The target already carries the aspect ratio, so ignoring it here gives exactly that
            // size.
            const QImage thumbnail = decoded.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            benchmark::DoNotOptimize(thumbnail.constBits());
        }
    tjDestroy(handle);
    state.SetItemsProcessed(state.iterations() * kImages);
}

} // namespace

// The decoding runs on pool threads, so wall time is measured; the main thread's CPU time would
// miss most of the work.
BENCHMARK(BM_VellumarExamOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VellumarDecodeSequential)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurboJpegDecodeSequential)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Lets QApplication start without a display, unless the caller has chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
