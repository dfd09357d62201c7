/*
 * Checks the mapping of 0–100 picture adjustments onto a device control's range and back, and the
 * factory that picks a board from a name or from the user's settings. It also checks a camera
 * board whose device does not exist: it reports itself absent, offers almost no choices, refuses
 * adjustments and recording, and fails every still with a message.
 */
#include "app/SettingsStore.h"
#include "app/StringTable.h"
#include "media/CameraBoard.h"
#include "media/CaptureBoard.h"
#include "media/TestPatternBoard.h"

#include <QMediaDevices>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class tst_CaptureBoard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void adjustmentMapsOntoControlRange_data();
    void adjustmentMapsOntoControlRange();
    void settingChoosesTheBoard();
    void missingCameraIsAbsentAndRefusesStills();
};

void tst_CaptureBoard::adjustmentMapsOntoControlRange_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("raw");
    QTest::newRow("0..255 low") << 0 << 0 << 255 << 1 << 0;
    // 50% of 0..255 is 127.5, which rounds up to 128.
    QTest::newRow("0..255 middle") << 50 << 0 << 255 << 1 << 128;
    QTest::newRow("0..255 high") << 100 << 0 << 255 << 1 << 255;
    // The scale's middle lands on 0 when the range is symmetric around zero.
    QTest::newRow("signed range") << 50 << -64 << 64 << 1 << 0;
    QTest::newRow("signed low") << 0 << -180 << 180 << 1 << -180;
    // 33 on a range of 100 is 33, which snaps to the nearest step of 10, giving 30.
    QTest::newRow("on the step") << 33 << 0 << 100 << 10 << 30;
    // Steps count from the minimum: 50% is 0, which is 10 above -10, and 10 / 4 = 2.5 rounds to 3
    // steps, giving -10 + 12 = 2.
    QTest::newRow("step from a negative minimum") << 50 << -10 << 10 << 4 << 2;
    QTest::newRow("above 100 is 100") << 130 << 0 << 255 << 1 << 255;
    // The value is clamped to 0 first, which maps to the range's minimum of 16.
    QTest::newRow("below 0 is 0") << -5 << 16 << 235 << 1 << 16;
    // When minimum equals maximum, any value maps to that single point.
    QTest::newRow("empty range") << 70 << 5 << 5 << 1 << 5;
}

void tst_CaptureBoard::adjustmentMapsOntoControlRange()
{
    QFETCH(int, value);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, step);
    QFETCH(int, raw);
    QCOMPARE(CaptureBoard::toControl(value, minimum, maximum, step), raw);
    // Back to the scale: the same value when the step allows it.
    if (step == 1 && maximum > minimum && value >= 0 && value <= 100)
        QCOMPARE(CaptureBoard::fromControl(raw, minimum, maximum), value);
}

void tst_CaptureBoard::settingChoosesTheBoard()
{
    // The name "teste" gives the test pattern board; any other string is taken as a device path
    // and gives a camera board, even when no such device exists.
    std::unique_ptr<CaptureBoard> test(CaptureBoards::create(QStringLiteral("teste")));
    QVERIFY(qobject_cast<TestPatternBoard *>(test.get()));
    QVERIFY(test->isPresent());
    std::unique_ptr<CaptureBoard> camera(CaptureBoards::create(QStringLiteral("/dev/nenhuma-placa")));
    QVERIFY(qobject_cast<CameraBoard *>(camera.get()));

    // From the user's settings: "Captura"/"Placa".
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("usuario.ini")));
    // Fresh settings without the key choose a camera board.
    std::unique_ptr<CaptureBoard> chosen(CaptureBoards::createFromSettings(settings));
    QVERIFY(qobject_cast<CameraBoard *>(chosen.get()));
    // "TESTE" in capitals still picks the test pattern, so the name is matched without regard to
    // case.
    settings.setValue(QStringLiteral("Captura"), QStringLiteral("Placa"), QStringLiteral("TESTE"));
    chosen.reset(CaptureBoards::createFromSettings(settings));
    QVERIFY(qobject_cast<TestPatternBoard *>(chosen.get()));
}

void tst_CaptureBoard::missingCameraIsAbsentAndRefusesStills()
{
    CameraBoard board(QStringLiteral("/dev/nenhuma-placa"));
    QVERIFY(!board.isPresent());
    QVERIFY(board.currentChoice(CaptureList::Device).isEmpty());
    for (CaptureList list : {CaptureList::CrossbarInput, CaptureList::Standard, CaptureList::Source,
                             CaptureList::Mode, CaptureList::StillSize, CaptureList::VideoSize,
                             CaptureList::ColourFormat})
        QVERIFY(board.choices(list).isEmpty());
    // Four still formats are offered even with no device behind the board.
    QCOMPARE(board.choices(CaptureList::StillFormat).size(), 4);
    QVERIFY(!board.adjustmentSupported(CaptureAdjustment::Brightness));
    QVERIFY(!board.setAdjustment(CaptureAdjustment::Brightness, 40));
    QVERIFY(!board.placementOffered());
    QVERIFY(!board.hasDeviceDialog());
    QVERIFY(!board.videoAvailable());
    QVERIFY(!board.startRecording(QStringLiteral("/tmp/nada.avi"), 0));

    QSignalSpy failed(&board, &CaptureBoard::stillFailed);
    // Both calls are counted straight afterwards, so the failure is signalled before requestStill
    // returns, whichever argument is passed.
    board.requestStill(true);
    board.requestStill(false);
    QCOMPARE(failed.count(), 2);
    QCOMPARE(failed.first().first().toString(), st(4810));
}

QTEST_MAIN(tst_CaptureBoard)
#include "tst_captureboard.moc"
