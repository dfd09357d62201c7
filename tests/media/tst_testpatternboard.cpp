/*
 * Exercises TestPatternBoard, a capture board that draws its own picture, through its lists,
 * colour adjustments, placement, rendering, stills, live frames and Motion JPEG recording. Renders
 * pass a fixed frame number and the fixed Noon time, so two renders can be compared pixel for
 * pixel and any difference comes from the setting under test. sample averages an 8x8 block, so one
 * pixel never decides a colour check. The timed tests need a shown QWidget for showLive and wait,
 * with QTRY or qWait, for frames the board produces by itself. The recording test reads the AVI
 * bytes itself rather than through a decoder.
 */
#include "app/StringTable.h"
#include "media/LiveView.h"
#include "media/TestPatternBoard.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>
#include <QWidget>

namespace {

// Fixed time given to every render, so the drawn clock is equal in frames that are compared.
const QTime Noon(12, 0);

// Mean colour of a block inside the first (white) bar, away from its edges.
QRgb sample(const QImage &image, const QPoint &at = QPoint(20, 40))
{
    // Sums are 64-bit, though 64 pixels of 0..255 would also fit in an int.
    qint64 r = 0, g = 0, b = 0, n = 0;
    // The block covers at to at+(7,7), so at must lie at least 8 pixels inside the image; the
    // default (20,40) falls in the first bar.
    for (int y = at.y(); y < at.y() + 8; ++y)
        for (int x = at.x(); x < at.x() + 8; ++x) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            ++n;
        }
    // n is always 64 here, so the division is never by zero; each channel is the truncated mean,
    // e.g. a red sum of 16320 gives 255.
    return qRgb(int(r / n), int(g / n), int(b / n));
}

} // namespace

// Each private slot is one test case; a slot ending in _data fills the rows for the slot of the
// same name.
class tst_TestPatternBoard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void offersTheDocumentedLists();
    void adjustmentsChangeThePicture_data();
    void adjustmentsChangeThePicture();
    void resetAndCalibrateRestoreNeutral();
    void colourFormatSourceAndPlacementChangeThePicture();
    void picturesMove();
    void stillsDirectAndFromTheView();
    void framesReachTheLiveViewUntilUnplugged();
    void recordsMotionJpegClips();
};

void tst_TestPatternBoard::offersTheDocumentedLists()
{
    TestPatternBoard board;
    // Collects the display names of a list's choices, in the board's order.
    auto names = [&](CaptureList list) {
        QStringList result;
        for (const CaptureChoice &c : board.choices(list))
            result << c.name;
        return result;
    };
    // Stills and video offer the same three sizes, in the same order.
    const QStringList sizes{QStringLiteral("320X240"), QStringLiteral("480X360"), QStringLiteral("640X480")};
    QCOMPARE(names(CaptureList::StillSize), sizes);
    QCOMPARE(names(CaptureList::VideoSize), sizes);
    QCOMPARE(names(CaptureList::StillFormat),
             (QStringList{QStringLiteral("JPG"), QStringLiteral("BMP"), QStringLiteral("PNG"), QStringLiteral("TIFF")}));
    // These two lists are empty on this board.
    QVERIFY(board.choices(CaptureList::CrossbarInput).isEmpty());
    QVERIFY(board.choices(CaptureList::Mode).isEmpty());
    QCOMPARE(board.currentChoiceName(CaptureList::StillFormat), QStringLiteral("JPG"));
    // currentChoice gives the id and currentChoiceName the name; for Device the id is compared.
    QCOMPARE(board.currentChoice(CaptureList::Device), QStringLiteral("TESTE"));

    // Only listed ids are taken.
    QVERIFY(!board.selectChoice(CaptureList::StillSize, QStringLiteral("800X600")));
    // A refused selection leaves the current size as it was, here the default 640X480.
    QCOMPARE(board.currentChoice(CaptureList::StillSize), QStringLiteral("640X480"));
    QVERIFY(board.selectChoice(CaptureList::Standard, QStringLiteral("NTSC_M")));
    // The frame rate follows the standard: NTSC_M gives 30 and PAL_M gives 25.
    QCOMPARE(board.framesPerSecond(), 30);
    QVERIFY(board.selectChoice(CaptureList::Standard, QStringLiteral("PAL_M")));
    QCOMPARE(board.framesPerSecond(), 25);
    // Video is reported available, yet recording is refused while no live view is shown.
    QVERIFY(board.videoAvailable());
    // Recording needs the live stream.
    QVERIFY(!board.startRecording(QStringLiteral("/tmp/x.avi"), 0));
}

void tst_TestPatternBoard::adjustmentsChangeThePicture_data()
{
    QTest::addColumn<int>("adjustment");
    QTest::addColumn<int>("value");
    // Each row names the adjustment and the value it is set to.
    QTest::addColumn<QPoint>("where");      // a bar whose colour the adjustment must change
    QTest::addColumn<QString>("expect");    // darker, brighter, greyer, other hue
    // Sample points in a 640x480 render: x=20 lies in the first bar, x=100 and x=420 in the bars
    // the names give.
    const QPoint white(20, 40), red(420, 40), yellow(100, 40);
    QTest::newRow("brightness down") << int(CaptureAdjustment::Brightness) << 20 << white << "darker";
    // Brightness up is sampled at x=580 and not in the white bar: QColor::value() stops at 255, so
    // white could never rise by more than 20.
    QTest::newRow("brightness up") << int(CaptureAdjustment::Brightness) << 80 << QPoint(580, 40) << "brighter";
    // Turning contrast down must darken the white bar.
    QTest::newRow("contrast down") << int(CaptureAdjustment::Contrast) << 10 << white << "darker";
    QTest::newRow("saturation down") << int(CaptureAdjustment::Saturation) << 0 << red << "greyer";
    QTest::newRow("hue turned") << int(CaptureAdjustment::Hue) << 80 << yellow << "other hue";
}

void tst_TestPatternBoard::adjustmentsChangeThePicture()
{
    QFETCH(int, adjustment);
    QFETCH(int, value);
    QFETCH(QPoint, where);
    QFETCH(QString, expect);
    TestPatternBoard board;
    // Reference frame, rendered with the default adjustments.
    const QImage before = board.render(QSize(640, 480), 0, Noon);
    QVERIFY(board.adjustmentSupported(CaptureAdjustment(adjustment)));
    QVERIFY(board.setAdjustment(CaptureAdjustment(adjustment), value));
    // A value in range is stored and read back unchanged.
    QCOMPARE(board.adjustment(CaptureAdjustment(adjustment)), value);
    const QImage after = board.render(QSize(640, 480), 0, Noon);
    const QColor a = QColor(sample(before, where));
    const QColor b = QColor(sample(after, where));
    // Thresholds: value must change by more than 20 out of 255 (white at 255 must fall below 235),
    // saturation must drop below a quarter, and hue must move by at least 20 degrees.
    if (expect == QLatin1String("darker"))
        QVERIFY2(b.value() < a.value() - 20, qPrintable(a.name() + " -> " + b.name()));
    else if (expect == QLatin1String("brighter"))
        QVERIFY2(b.value() > a.value() + 20, qPrintable(a.name() + " -> " + b.name()));
    else if (expect == QLatin1String("greyer"))
        QVERIFY2(b.hsvSaturation() < a.hsvSaturation() / 4, qPrintable(a.name() + " -> " + b.name()));
    else
        QVERIFY2(qAbs(b.hsvHue() - a.hsvHue()) >= 20, qPrintable(a.name() + " -> " + b.name()));
}

void tst_TestPatternBoard::resetAndCalibrateRestoreNeutral()
{
    TestPatternBoard board;
    // Reference picture at frame 5, rendered before any adjustment is changed.
    const QImage neutral = board.render(QSize(320, 240), 5, Noon);
    // Sets the adjustments whose enum values are 0 to 3 all to 90.
    for (int i = 0; i < 4; ++i)
        board.setAdjustment(CaptureAdjustment(i), 90);
    // Auto calibration brings brightness and contrast back to 50 and leaves saturation at 90.
    board.autoCalibrate();
    QCOMPARE(board.adjustment(CaptureAdjustment::Brightness), 50);
    QCOMPARE(board.adjustment(CaptureAdjustment::Contrast), 50);
    QCOMPARE(board.adjustment(CaptureAdjustment::Saturation), 90);
    // resetColours must restore every adjustment, hue included, because the render must match the
    // reference exactly.
    board.resetColours();
    QCOMPARE(board.render(QSize(320, 240), 5, Noon), neutral);
    // An out-of-range value is still accepted, but it is clamped: 250 is stored as 100.
    QVERIFY(board.setAdjustment(CaptureAdjustment::Hue, 250));
    QCOMPARE(board.adjustment(CaptureAdjustment::Hue), 100);
}

void tst_TestPatternBoard::colourFormatSourceAndPlacementChangeThePicture()
{
    TestPatternBoard board;
    const QImage bars = board.render(QSize(640, 480), 0, Noon);

    // In Y8 every sampled pixel is grey; row 100 is checked at x = 10, 90, …, 570, eight columns
    // in all.
    QVERIFY(board.selectChoice(CaptureList::ColourFormat, QStringLiteral("Y8")));
    const QImage grey = board.render(QSize(640, 480), 0, Noon);
    for (int x = 10; x < 640; x += 80) {
        const QRgb p = grey.pixel(x, 100);
        QVERIFY(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
    }
    // Back to RGB32, so the later renders can be compared with bars.
    QVERIFY(board.selectChoice(CaptureList::ColourFormat, QStringLiteral("RGB32")));

    // Source 1 draws a different picture; source 0 brings back the bars.
    QVERIFY(board.selectChoice(CaptureList::Source, QStringLiteral("1")));
    QVERIFY(board.render(QSize(640, 480), 0, Noon) != bars);
    QVERIFY(board.selectChoice(CaptureList::Source, QStringLiteral("0")));

    // Moving the picture right by a tenth of its width moves the bars with it.
    QVERIFY(board.placementOffered());
    // With 600 the picture shifts right by 64 pixels, as the two pixel checks below require.
    QVERIFY(board.setPlacement(CapturePlacement::HorizontalAlignment, 600));
    const QImage moved = board.render(QSize(640, 480), 0, Noon);
    QCOMPARE(moved.pixel(64 + 100, 100), bars.pixel(100, 100));
    QCOMPARE(moved.pixel(64 + 300, 100), bars.pixel(300, 100));
    // resetAlignment must give back the unshifted render exactly.
    board.resetAlignment();
    QCOMPARE(board.render(QSize(640, 480), 0, Noon), bars);

    // A crop of 5000 is accepted but clamped to 800, and the picture changes.
    QVERIFY(board.setPlacement(CapturePlacement::Crop, 5000));
    QCOMPARE(board.placement(CapturePlacement::Crop), 800);
    QVERIFY(board.render(QSize(640, 480), 0, Noon) != bars);
    board.resetCrop();
    QCOMPARE(board.render(QSize(640, 480), 0, Noon), bars);
}

void tst_TestPatternBoard::picturesMove()
{
    TestPatternBoard board;
    // Frames 1 and 2 at the same time: the top 180 rows hold the bars and the bottom 60 rows hold
    // the band with the counter and the clock.
    const QImage first = board.render(QSize(320, 240), 1, Noon);
    const QImage later = board.render(QSize(320, 240), 2, Noon);
    QCOMPARE(first.size(), QSize(320, 240));
    // The bars scroll and the counter changes from frame to frame.
    QVERIFY(first.copy(0, 0, 320, 180) != later.copy(0, 0, 320, 180));
    QVERIFY(first.copy(0, 180, 320, 60) != later.copy(0, 180, 320, 60));
    // The clock is drawn: another time, another bottom band.
    QVERIFY(board.render(QSize(320, 240), 1, QTime(13, 0)).copy(0, 180, 320, 60) != first.copy(0, 180, 320, 60));
}

void tst_TestPatternBoard::stillsDirectAndFromTheView()
{
    // A shown window is needed because showLive places the view inside it.
    QWidget window;
    window.resize(700, 520);
    window.show();
    TestPatternBoard board;
    // The counts are checked straight after each call, so both signals must be emitted before
    // requestStill returns.
    QSignalSpy grabbed(&board, &CaptureBoard::stillGrabbed);
    QSignalSpy failed(&board, &CaptureBoard::stillFailed);

    // Nothing shown yet: only the device can give a still.
    board.requestStill(false);
    // A still from the view fails with text st(4812) while no live view is shown.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), st(4812));
    // A still from the device (true) takes the selected StillSize, here 480x360.
    QVERIFY(board.selectChoice(CaptureList::StillSize, QStringLiteral("480X360")));
    board.requestStill(true);
    QCOMPARE(grabbed.count(), 1);
    QCOMPARE(grabbed.last().first().value<QImage>().size(), QSize(480, 360));

    // Once the view is shown, a still from it has the live area's size, 320x240, and not
    // StillSize.
    board.showLive(&window, QRect(10, 10, 320, 240));
    board.requestStill(false);
    QCOMPARE(grabbed.count(), 2);
    QCOMPARE(grabbed.last().first().value<QImage>().size(), QSize(320, 240));

    // With the board unplugged, even a still from the device fails, this time with st(4810).
    board.setPresent(false);
    board.requestStill(true);
    QCOMPARE(failed.count(), 2);
    QCOMPARE(failed.last().first().toString(), st(4810));
}

void tst_TestPatternBoard::framesReachTheLiveViewUntilUnplugged()
{
    QWidget window;
    window.resize(700, 520);
    window.show();
    TestPatternBoard board;
    QSignalSpy lost(&board, &CaptureBoard::deviceLost);
    QSignalSpy restored(&board, &CaptureBoard::deviceRestored);
    // showLive creates a LiveView as a child of the window and starts the frames.
    board.showLive(&window, QRect(0, 0, 320, 240));
    QVERIFY(board.isLive());
    LiveView *view = board.liveView();
    QVERIFY(view);
    QCOMPARE(view->parentWidget(), &window);
    QVERIFY(view->frame().isValid());   // the first frame comes at once
    // Frames come at 640x480 even though the view's area is 320x240.
    QCOMPARE(view->frame().size(), QSize(640, 480));
    // QTRY polls until the board's own timer has delivered three frames, or gives up after its
    // timeout.
    QTRY_VERIFY(view->framesShown() >= 3);

    // A frozen view keeps its frame while the board goes on.
    view->setFrozen(true);
    // While the view is frozen its shown count stays fixed, but the board's frame number keeps
    // rising.
    const qint64 frozenAt = view->framesShown();
    const qint64 boardAt = board.frameNumber();
    QTRY_VERIFY(board.frameNumber() > boardAt + 2);
    QCOMPARE(view->framesShown(), frozenAt);
    view->setFrozen(false);

    // Unplugging emits deviceLost at once and stops frame production; the 150 ms wait proves no
    // frame follows.
    board.setPresent(false);
    QCOMPARE(lost.count(), 1);
    const qint64 stoppedAt = board.frameNumber();
    QTest::qWait(150);
    QCOMPARE(board.frameNumber(), stoppedAt);
    // Plugging back in emits deviceRestored and the frames resume.
    board.setPresent(true);
    QCOMPARE(restored.count(), 1);
    QTRY_VERIFY(board.frameNumber() > stoppedAt + 2);

    // hideLive hides the view without destroying it, since view is still used below, and stops the
    // frames.
    board.hideLive();
    QVERIFY(!board.isLive());
    QVERIFY(!view->isVisible());
    const qint64 hiddenAt = board.frameNumber();
    QTest::qWait(120);
    QCOMPARE(board.frameNumber(), hiddenAt);
}

void tst_TestPatternBoard::recordsMotionJpegClips()
{
    // The clips are written in a temporary folder that is removed when dir goes out of scope.
    QTemporaryDir dir;
    QWidget window;
    window.resize(700, 520);
    window.show();
    TestPatternBoard board;
    // At 320x240 and PAL_M (25 fps), a limit of one second ends the clip after exactly 25 frames.
    QVERIFY(board.selectChoice(CaptureList::VideoSize, QStringLiteral("320X240")));
    QVERIFY(board.selectChoice(CaptureList::Standard, QStringLiteral("PAL_M")));
    QSignalSpy finished(&board, &CaptureBoard::recordingFinished);
    QSignalSpy marked(&board, &CaptureBoard::positionMarked);
    board.showLive(&window, QRect(0, 0, 320, 240));

    // One second at most: the board ends the clip itself after 25 frames.
    const QString clip = dir.filePath(QStringLiteral("clipe.avi"));
    // The second argument is the limit; with 0, the clip further down runs until the board is
    // unplugged.
    QVERIFY(board.startRecording(clip, 1));
    QVERIFY(board.isRecording());
    // A second recording is refused while one is running.
    QVERIFY(!board.startRecording(dir.filePath(QStringLiteral("outro.avi")), 0));
    QTRY_VERIFY(board.frameNumber() > 5);
    // Marking emits positionMarked at once with a position above zero.
    board.markPosition();
    QCOMPARE(marked.count(), 1);
    QVERIFY(marked.first().first().toFloat() > 0.0f);
    // Waits up to 5 s for the board to end the clip by itself.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
    QVERIFY(!board.isRecording());

    QFile file(clip);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray avi = file.readAll();
    // Reads a little-endian 32-bit value at a byte offset in the file.
    auto le32 = [&](int at) { return qFromLittleEndian<quint32>(avi.constData() + at); };
    QCOMPARE(avi.left(4), QByteArray("RIFF"));
    // The RIFF size excludes the 8 bytes of its own id and size.
    QCOMPARE(qint64(le32(4)), qint64(avi.size() - 8));
    QCOMPARE(avi.mid(8, 4), QByteArray("AVI "));
    // Offsets follow the standard AVI layout: 12 bytes of RIFF header, 12 of LIST hdrl and 8 of
    // the avih chunk header put avih data at 32, so total frames is at 32+16, width at 32+32 and
    // height at 32+36.
    QCOMPARE(le32(48), 25u);              // avih: total frames
    QCOMPARE(le32(64), 320u);             // width
    QCOMPARE(le32(68), 240u);             // height
    // The strh data starts at 108 after the strl list, and its codec id comes 4 bytes later.
    QCOMPARE(avi.mid(112, 4), QByteArray("MJPG"));
    // The first frame chunk follows the movi type: id 00dc (stream 0, compressed video), then its
    // length, then the JPEG data at +12.
    const int movi = avi.indexOf("movi");
    QVERIFY(movi > 0);
    QCOMPARE(avi.mid(movi + 4, 4), QByteArray("00dc"));
    const quint32 firstLength = le32(movi + 8);
    const QImage first = QImage::fromData(avi.mid(movi + 12, int(firstLength)), "JPEG");
    QCOMPARE(first.size(), QSize(320, 240));
    // lastIndexOf finds the index at the end of the file, not some match inside frame data; it
    // holds 25 entries of 16 bytes (id, flags, offset, size).
    const int index = avi.lastIndexOf("idx1");
    QCOMPARE(le32(index + 4), 25u * 16u);
    // The offset counts from the movi type, so the first frame is at 4.
    QCOMPARE(le32(index + 8 + 8), 4u);    // first frame just after "movi"
    QCOMPARE(le32(index + 8 + 12), firstLength);

    // A clip cut by unplugging the board leaves no file.
    const QString cut = dir.filePath(QStringLiteral("cortado.avi"));
    // A clip without a limit, cut by unplugging: recording stops, the file is removed and
    // recordingFinished is not emitted again.
    QVERIFY(board.startRecording(cut, 0));
    QTRY_VERIFY(board.frameNumber() > 40);
    board.setPresent(false);
    QVERIFY(!board.isRecording());
    QVERIFY(!QFile::exists(cut));
    QCOMPARE(finished.count(), 1);
}

// One test application runs every slot in the order declared.
QTEST_MAIN(tst_TestPatternBoard)
#include "tst_testpatternboard.moc"
