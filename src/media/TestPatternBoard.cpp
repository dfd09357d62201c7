/*
 * Simulates a capture board without hardware. A precise timer renders a synthetic picture at 25 or
 * 30 fps: colour bars or a checkerboard scrolling 4 px per frame, above a strip with the clock and
 * frame number. Each picture goes to the video sink and, while a clip is open, into an
 * MjpegAviWriter as JPEG. List choices live in m_current and adjustments and placement in arrays;
 * render() reads them all, so changes show on the next frame. setPresent(false) simulates
 * unplugging by stopping frames and dropping any open clip.
 */
#include "media/TestPatternBoard.h"

#include "app/StringTable.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <cstring>

namespace {

// Still and video sizes share one list, in which each id equals its label.
const QList<CaptureChoice> &sizes()
{
    static const QList<CaptureChoice> list{{QStringLiteral("320X240"), QStringLiteral("320X240")},
                                           {QStringLiteral("480X360"), QStringLiteral("480X360")},
                                           {QStringLiteral("640X480"), QStringLiteral("640X480")}};
    return list;
}

// The frame is filled row by row because its stride may differ from the image's. An invalid frame
// is returned if mapping fails.
QVideoFrame toVideoFrame(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QVideoFrameFormat format(rgb.size(), QVideoFrameFormat::pixelFormatFromImageFormat(rgb.format()));
    QVideoFrame frame(format);
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // Only the shorter of the two row lengths is copied, so neither buffer is overrun.
    const int lineBytes = qMin<int>(rgb.bytesPerLine(), frame.bytesPerLine(0));
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), rgb.constScanLine(y), size_t(lineBytes));
    frame.unmap();
    return frame;
}

} // namespace

TestPatternBoard::TestPatternBoard(QObject *parent)
    : CaptureBoard(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TestPatternBoard::deliverFrame);
    // Each list starts at its first entry. CrossbarInput and Mode are not inserted, so
    // currentChoice returns an empty string for them.
    for (CaptureList list : {CaptureList::Device, CaptureList::Source, CaptureList::Standard, CaptureList::StillSize,
                             CaptureList::VideoSize, CaptureList::ColourFormat, CaptureList::StillFormat}) {
        const QList<CaptureChoice> entries = choices(list);
        m_current.insert(list, entries.isEmpty() ? QString() : entries.first().id);
    }
    // Both sizes start at 640X480 instead of the list's first entry, 320X240.
    m_current[CaptureList::StillSize] = QStringLiteral("640X480");
    m_current[CaptureList::VideoSize] = QStringLiteral("640X480");
}

TestPatternBoard::~TestPatternBoard()
{
    m_timer.stop();
    m_recorder.cancel();
}

void TestPatternBoard::setPresent(bool present)
{
    // Repeating the current state does nothing, so no duplicate deviceLost or deviceRestored is
    // emitted.
    if (present == m_present)
        return;
    m_present = present;
    if (!present) {
        m_timer.stop();
        // A clip cut by the unplugging is not kept.
        m_recorder.cancel();
        Q_EMIT deviceLost();
        return;
    }
    // m_streaming survives the unplugging, so a stream started before it resumes on restore
    // without another startStream.
    if (m_streaming) {
        deliverFrame();
        // The interval is in whole milliseconds: 1000/25 = 40 and 1000/30 = 33.
        m_timer.start(1000 / framesPerSecond());
    }
    Q_EMIT deviceRestored();
}

QList<CaptureChoice> TestPatternBoard::choices(CaptureList list) const
{
    switch (list) {
    case CaptureList::Device:
        return {{QStringLiteral("Padrão de teste"), QLatin1String(CaptureBoards::TestPatternId)}};
    case CaptureList::Source:
        return {{QStringLiteral("Barras coloridas"), QStringLiteral("0")},
                {QStringLiteral("Quadriculado"), QStringLiteral("1")}};
    case CaptureList::Standard:
        return {{QStringLiteral("NTSC_M"), QStringLiteral("NTSC_M")},
                {QStringLiteral("PAL_M"), QStringLiteral("PAL_M")},
                {QStringLiteral("PAL_B"), QStringLiteral("PAL_B")}};
    case CaptureList::StillSize:
    case CaptureList::VideoSize:
        return sizes();
    case CaptureList::ColourFormat:
        return {{QStringLiteral("RGB32"), QStringLiteral("RGB32")}, {QStringLiteral("Y8"), QStringLiteral("Y8")}};
    case CaptureList::StillFormat:
        return {{QStringLiteral("JPG"), QStringLiteral("0")},
                {QStringLiteral("BMP"), QStringLiteral("1")},
                {QStringLiteral("PNG"), QStringLiteral("2")},
                {QStringLiteral("TIFF"), QStringLiteral("3")}};
    case CaptureList::CrossbarInput:
    case CaptureList::Mode:
        break;
    }
    return {};
}

QString TestPatternBoard::currentChoice(CaptureList list) const
{
    return m_current.value(list);
}

bool TestPatternBoard::selectChoice(CaptureList list, const QString &id)
{
    const QList<CaptureChoice> entries = choices(list);
    const bool known = std::any_of(entries.begin(), entries.end(), [&](const CaptureChoice &c) { return c.id == id; });
    if (!known)
        return false;
    m_current[list] = id;
    // A new standard may change the rate, so a running timer is restarted with the new interval.
    if (list == CaptureList::Standard && m_timer.isActive())
        m_timer.start(1000 / framesPerSecond());
    return true;
}

int TestPatternBoard::framesPerSecond() const
{
    // Every standard except NTSC_M runs at 25 fps.
    return m_current.value(CaptureList::Standard) == QLatin1String("NTSC_M") ? 30 : 25;
}

int TestPatternBoard::adjustment(CaptureAdjustment adjustment) const
{
    return m_adjustments[int(adjustment)];
}

bool TestPatternBoard::setAdjustment(CaptureAdjustment adjustment, int value)
{
    // Values are clamped to 0..AdjustmentMaximum, so this always succeeds.
    m_adjustments[int(adjustment)] = qBound(0, value, int(AdjustmentMaximum));
    return true;
}

void TestPatternBoard::autoCalibrate()
{
    // The pattern's levels are known: calibrated means neutral brightness and contrast.
    m_adjustments[int(CaptureAdjustment::Brightness)] = 50;
    m_adjustments[int(CaptureAdjustment::Contrast)] = 50;
}

void TestPatternBoard::resetColours()
{
    // Every adjustment, including brightness and contrast, returns to 50, which adjusted() treats
    // as neutral.
    for (int &value : m_adjustments)
        value = 50;
}

int TestPatternBoard::placement(CapturePlacement placement) const
{
    return m_placement[int(placement)];
}

bool TestPatternBoard::setPlacement(CapturePlacement placement, int value)
{
    // Values are clamped to the maximum for that placement, so this always succeeds.
    m_placement[int(placement)] = qBound(0, value, placementMaximum(placement));
    return true;
}

void TestPatternBoard::resetAlignment()
{
    // 500 is the centre: render() offsets by (value - 500) / AlignmentMaximum of the picture size,
    // so 500 gives no shift.
    m_placement[int(CapturePlacement::HorizontalAlignment)] = 500;
    m_placement[int(CapturePlacement::VerticalAlignment)] = 500;
}

void TestPatternBoard::resetCrop()
{
    m_placement[int(CapturePlacement::Crop)] = 0;
}

QSize TestPatternBoard::sizeOf(const QString &sizeName)
{
    // "640x480" gives 640 by 480. A malformed, zero or negative size falls back to 640x480.
    const QStringList parts = sizeName.toUpper().split(QLatin1Char('X'));
    if (parts.size() == 2) {
        const QSize size(parts.at(0).toInt(), parts.at(1).toInt());
        if (size.isValid() && !size.isEmpty())
            return size;
    }
    return {640, 480};
}

QColor TestPatternBoard::adjusted(const QColor &colour) const
{
    // At 50 these give brightness 0, contrast 1, saturation 1 and hue 0, leaving colours
    // unchanged. Brightness 75 adds 50 to each channel; hue 100 turns hues by 180 degrees.
    const double brightness = (m_adjustments[0] - 50) * 2.0;
    const double contrast = m_adjustments[1] / 50.0;
    const double saturation = m_adjustments[2] / 50.0;
    const int hueShift = qRound((m_adjustments[3] - 50) * 3.6);
    double rgb[3] = {double(colour.red()), double(colour.green()), double(colour.blue())};
    // Saturation is scaled around the grey given by the standard luma weights; saturation 0 turns
    // every colour into that grey.
    const double grey = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
    for (double &v : rgb) {
        v = grey + (v - grey) * saturation;
        v = (v - 128.0) * contrast + 128.0 + brightness;
    }
    QColor result = QColor::fromRgb(qBound(0, qRound(rgb[0]), 255), qBound(0, qRound(rgb[1]), 255),
                                    qBound(0, qRound(rgb[2]), 255));
    // hsvHue() is -1 for greys, which have no hue to turn.
    if (hueShift != 0 && result.hsvHue() >= 0) {
        int h, s, v;
        result.getHsv(&h, &s, &v);
        // The double modulo keeps negative sums in 0..359: hue 10 with shift -30 gives -20, then
        // 340.
        result.setHsv(((h + hueShift) % 360 + 360) % 360, s, v);
    }
    // Y8 is applied last, after all other adjustments.
    if (m_current.value(CaptureList::ColourFormat) == QLatin1String("Y8")) {
        const int y = qGray(result.rgb());
        result = QColor(y, y, y);
    }
    return result;
}

QImage TestPatternBoard::render(const QSize &size, qint64 number, const QTime &clock) const
{
    static const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
    QImage image(size, QImage::Format_RGB32);
    image.fill(adjusted(Qt::black));
    QPainter painter(&image);
    const int w = size.width();
    const int h = size.height();
    // Crop 0 gives zoom 1; crop at CropMaximum doubles the picture, scaled about its centre.
    const double zoom = 1.0 + double(m_placement[2]) / CropMaximum;
    const double dx = (m_placement[0] - 500) / double(AlignmentMaximum) * w;
    const double dy = (m_placement[1] - 500) / double(AlignmentMaximum) * h;
    painter.translate(w / 2.0 + dx, h / 2.0 + dy);
    painter.scale(zoom, zoom);
    painter.translate(-w / 2.0, -h / 2.0);
    // The pattern fills the top three quarters and the text strip the rest: height 480 gives band
    // 360, strip 120 and 40-pixel text.
    const int band = h * 3 / 4;
    // The pattern moves 4 px per frame and wraps at the width: frame 200 at width 640 gives 800 %
    // 640 = 160.
    const int shift = int((number * 4) % qMax(1, w));
    if (m_current.value(CaptureList::Source) == QLatin1String("1")) {
        const int cell = qMax(8, w / 16);
        // Wrapping at two cells keeps the checkerboard seamless, and columns start two cells left
        // of the edge so the shifted grid still covers it. Width 640 gives 40-pixel cells and an
        // offset of 0..79.
        const int offset = shift % (2 * cell);
        for (int y = 0; y < band; y += cell)
            for (int x = -2 * cell; x < w + 2 * cell; x += cell) {
                const bool light = ((x / cell) + (y / cell)) % 2 == 0;
                painter.fillRect(QRect(x + offset, y, cell, qMin(cell, band - y)), adjusted(light ? Qt::white : Qt::black));
            }
    } else {
        const double barWidth = w / 8.0;
        // Sixteen bars, from one width left of the picture, keep it filled whatever the shift. (i
        // + 16) % 8 picks colours 0..7, and the extra pixel hides seams between fractional bar
        // edges.
        for (int i = -8; i < 8; ++i) {
            const double left = i * barWidth + shift;
            painter.fillRect(QRectF(left, 0, barWidth + 1, band), adjusted(bars[(i + 16) % 8]));
        }
    }
    // The transform is reset so crop and alignment do not move the text strip.
    painter.resetTransform();
    painter.fillRect(QRect(0, band, w, h - band), adjusted(QColor(16, 16, 16)));
    painter.setPen(adjusted(Qt::white));
    QFont font = painter.font();
    font.setPixelSize(qMax(10, (h - band) / 3));
    painter.setFont(font);
    const QRect text(0, band, w, h - band);
    painter.drawText(text.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, clock.toString(QStringLiteral("HH:mm:ss.zzz")));
    painter.drawText(text.adjusted(8, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Quadro %1").arg(number));
    painter.end();
    return image;
}

void TestPatternBoard::deliverFrame()
{
    if (!m_present)
        return;
    // The number rises before rendering, so the first frame shows 1.
    ++m_frameNumber;
    const QImage image = render(sizeOf(m_current.value(CaptureList::VideoSize)), m_frameNumber, QTime::currentTime());
    const QVideoFrame frame = toVideoFrame(image);
    if (frame.isValid())
        videoSink()->setVideoFrame(frame);
    // The clip gets the very image just sent to the view.
    if (m_recorder.isOpen())
        record(image);
}

void TestPatternBoard::record(const QImage &image)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(80);
    // Any encoding or writing failure discards the whole clip and reports it once.
    if (!writer.write(image) || !m_recorder.addFrame(jpeg)) {
        // The writer's text is used if it recorded an error; otherwise the recorder's.
        const QString error = writer.error() != QImageWriter::UnknownError ? writer.errorString() : m_recorder.errorString();
        m_recorder.cancel();
        Q_EMIT recordingFailed(error);
        return;
    }
    // A limit of 0 means no limit; 10 s at 25 fps stops after 250 frames.
    if (m_maxFrames > 0 && m_recorder.frameCount() >= m_maxFrames)
        stopRecording();
}

bool TestPatternBoard::startRecording(const QString &file, int maxSeconds)
{
    // Recording needs a present, streaming board, and only one clip can be open at a time.
    if (!m_present || !m_streaming || m_recorder.isOpen())
        return false;
    if (!m_recorder.open(file, sizeOf(m_current.value(CaptureList::VideoSize)), framesPerSecond()))
        return false;
    // The frame limit and the clip's rate both use the standard set at this moment.
    m_maxFrames = qMax(0, maxSeconds) * framesPerSecond();
    return true;
}

void TestPatternBoard::stopRecording()
{
    if (!m_recorder.isOpen())
        return;
    // close() commits the file; a failure is reported with the writer's error text.
    if (m_recorder.close())
        Q_EMIT recordingFinished();
    else
        Q_EMIT recordingFailed(m_recorder.errorString());
}

void TestPatternBoard::markPosition()
{
    // Time comes from frames written, not the clock: 100 frames at 25 fps gives 4.0 s.
    if (m_recorder.isOpen())
        Q_EMIT positionMarked(float(m_recorder.frameCount()) / float(framesPerSecond()));
}

void TestPatternBoard::startStream()
{
    m_streaming = true;
    // While unplugged, the request is only remembered; setPresent(true) starts the frames.
    if (!m_present)
        return;
    // The first frame at once, so the view has a picture as soon as it is live.
    deliverFrame();
    m_timer.start(1000 / framesPerSecond());
}

void TestPatternBoard::stopStream()
{
    m_streaming = false;
    // An open clip is left open; it simply gets no frames until streaming resumes.
    m_timer.stop();
}

void TestPatternBoard::requestStill(bool direct)
{
    if (!m_present) {
        Q_EMIT stillFailed(st(Str::BoardNotConnected));
        return;
    }
    if (direct) {
        // A direct still is rendered fresh at the still size, whatever the view's size, and shows
        // the current frame number without advancing it.
        Q_EMIT stillGrabbed(render(sizeOf(m_current.value(CaptureList::StillSize)), m_frameNumber, QTime::currentTime()));
        return;
    }
    const QImage shown = displayedImage();
    // With no live picture yet, the still fails rather than grabbing an empty image.
    if (shown.isNull()) {
        Q_EMIT stillFailed(st(Str::NoLivePicture));
        return;
    }
    Q_EMIT stillGrabbed(shown);
}
