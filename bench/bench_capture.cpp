// From a live frame to a stored JPEG file: through the capture layer (the
// test-pattern board's frame shown in the live view, grabbed from the
// displayed picture by CaptureController::Salva_Imagem and written by
// StillFile) against libjpeg-turbo's tjCompress2 encoding the same frame and
// writing it to a file, in the same run. Both use quality 90 and 4:2:0.
#include "app/SettingsStore.h"
#include "media/CaptureController.h"
#include "media/CaptureHost.h"
#include "media/LiveView.h"
#include "media/StillFile.h"
#include "media/TestPatternBoard.h"

#include <QApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <memory>

namespace {

// The exam side is not involved: stills go to a file through Salva_Imagem.
class NoExam : public CaptureHost
{
public:
    bool hasExam() const override { return false; }
    bool examSigned() const override { return false; }
    bool selectFirstEmptySlot() override { return true; }
    FrameSink *examSink() override { return nullptr; }
    int permission(const QString &) const override { return 2; }
    bool areaAllowed(int) const override { return true; }
};

struct Rig
{
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<QWidget> workspace;
    TestPatternBoard *board = nullptr;
    NoExam host;
    std::unique_ptr<CaptureController> controller;
    QImage frame;

    explicit Rig(const QString &size)
    {
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("usuario.ini")));
        settings->setNumber(SettingKeys::CaptureDelay, 0);
        settings->setNumber(SettingKeys::CaptureMethod, 0);
        workspace = std::make_unique<QWidget>();
        workspace->resize(800, 600);
        board = new TestPatternBoard(workspace.get());
        board->selectChoice(CaptureList::StillSize, size);
        board->selectChoice(CaptureList::VideoSize, size);
        const QSize pixels = TestPatternBoard::sizeOf(size);
        controller = std::make_unique<CaptureController>(board, &host, settings.get(), workspace.get());
        controller->setLiveRect(QRect(QPoint(0, 0), pixels));
        controller->startLive();
        board->setFrozen(true);   // one frame for every iteration of both sides
        frame = board->liveView()->displayedImage();
    }
};

void BM_LayerFrameToJpegFile(benchmark::State &state, const char *size)
{
    Rig rig{QString::fromLatin1(size)};
    const QString file = rig.dir.filePath(QStringLiteral("camada.jpg"));
    qint64 bytes = 0;
    for (auto _ : state) {
        bool ok = false;
        rig.controller->Salva_Imagem(file, [&](bool result) { ok = result; });
        if (!ok) {
            state.SkipWithError("Salva_Imagem failed");
            break;
        }
        bytes = QFileInfo(file).size();
    }
    state.counters["jpeg_bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations());
}

void BM_TurboJpegFrameToJpegFile(benchmark::State &state, const char *size)
{
    Rig rig{QString::fromLatin1(size)};
    const QImage frame = rig.frame.convertToFormat(QImage::Format_RGB32);
    const QString file = rig.dir.filePath(QStringLiteral("turbo.jpg"));
    tjhandle handle = tjInitCompress();
    unsigned char *jpeg = nullptr;
    unsigned long jpegSize = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        // RGB32 is B, G, R, X in memory on little-endian machines.
        if (tjCompress2(handle, frame.constBits(), frame.width(), int(frame.bytesPerLine()), frame.height(), TJPF_BGRX,
                        &jpeg, &jpegSize, TJSAMP_420, StillFile::JpegQuality, 0) != 0) {
            state.SkipWithError(tjGetErrorStr2(handle));
            break;
        }
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(reinterpret_cast<const char *>(jpeg), qint64(jpegSize)) != qint64(jpegSize)
            || !out.commit()) {
            state.SkipWithError("write failed");
            break;
        }
        bytes = qint64(jpegSize);
    }
    tjFree(jpeg);
    tjDestroy(handle);
    state.counters["jpeg_bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK_CAPTURE(BM_LayerFrameToJpegFile, 640x480, "640X480")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TurboJpegFrameToJpegFile, 640x480, "640X480")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LayerFrameToJpegFile, 320x240, "320X240")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TurboJpegFrameToJpegFile, 320x240, "320X240")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
