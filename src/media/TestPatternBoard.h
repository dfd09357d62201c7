#pragma once

#include "media/CaptureBoard.h"
#include "media/MjpegAviWriter.h"

#include <QMap>
#include <QSize>
#include <QTime>
#include <QTimer>

// The built-in board for demonstrations and tests: moving colour bars (or a
// checkerboard) with a clock and a frame counter, delivered as video frames.
// Sizes, colour formats, adjustments, alignment and crop all change the
// picture it makes. It records its frames as Motion-JPEG AVI clips.
class TestPatternBoard : public CaptureBoard
{
    Q_OBJECT
public:
    explicit TestPatternBoard(QObject *parent = nullptr);
    ~TestPatternBoard() override;

    bool isPresent() const override { return m_present; }
    // Plugs the board out or back in; frames stop while it is out.
    void setPresent(bool present);

    QList<CaptureChoice> choices(CaptureList list) const override;
    QString currentChoice(CaptureList list) const override;
    bool selectChoice(CaptureList list, const QString &id) override;

    bool hasDeviceDialog() const override { return false; }
    void openDeviceDialog(QWidget *) override {}

    bool adjustmentSupported(CaptureAdjustment) const override { return true; }
    int adjustment(CaptureAdjustment adjustment) const override;
    bool setAdjustment(CaptureAdjustment adjustment, int value) override;
    void autoCalibrate() override;
    void resetColours() override;

    bool placementOffered() const override { return true; }
    int placement(CapturePlacement placement) const override;
    bool setPlacement(CapturePlacement placement, int value) override;
    void resetAlignment() override;
    void resetCrop() override;

    void requestStill(bool direct) override;

    bool videoAvailable() const override { return m_present; }
    bool startRecording(const QString &file, int maxSeconds) override;
    void stopRecording() override;
    bool isRecording() const override { return m_recorder.isOpen(); }
    void markPosition() override;

    // The picture of frame `number` at `size` with the current settings.
    QImage render(const QSize &size, qint64 number, const QTime &clock) const;
    static QSize sizeOf(const QString &sizeName);
    qint64 frameNumber() const { return m_frameNumber; }
    int framesPerSecond() const;

protected:
    void startStream() override;
    void stopStream() override;

private:
    void deliverFrame();
    void record(const QImage &image);
    QColor adjusted(const QColor &colour) const;

    MjpegAviWriter m_recorder;
    int m_maxFrames = 0;
    bool m_present = true;
    bool m_streaming = false;
    QTimer m_timer;
    qint64 m_frameNumber = 0;
    QMap<CaptureList, QString> m_current;
    int m_adjustments[4] = {50, 50, 50, 50};
    int m_placement[3] = {500, 500, 0};
};
