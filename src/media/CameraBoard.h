#pragma once

#include "media/CaptureBoard.h"
#include "media/V4l2Device.h"

#include <QCameraDevice>
#include <QCameraFormat>
#include <QMediaDevices>
#include <QPointer>

#include <memory>

class QCamera;
class QImageCapture;
class QMediaCaptureSession;
class QMediaRecorder;

// A real capture device through Qt Multimedia (camera, stills, recording) and
// V4L2 for inputs, standards, colour controls and crop. It follows the
// system's list of video inputs: when its device goes away it reports
// deviceLost, and when it comes back it reopens it and resumes the live view.
class CameraBoard : public CaptureBoard
{
    Q_OBJECT
public:
    // `deviceId` is a QCameraDevice id; empty takes the system's default camera.
    explicit CameraBoard(const QString &deviceId, QObject *parent = nullptr);
    ~CameraBoard() override;

    bool isPresent() const override;

    QList<CaptureChoice> choices(CaptureList list) const override;
    QString currentChoice(CaptureList list) const override;
    bool selectChoice(CaptureList list, const QString &id) override;

    bool hasDeviceDialog() const override;
    void openDeviceDialog(QWidget *parent) override;

    bool adjustmentSupported(CaptureAdjustment adjustment) const override;
    int adjustment(CaptureAdjustment adjustment) const override;
    bool setAdjustment(CaptureAdjustment adjustment, int value) override;
    void autoCalibrate() override;
    void resetColours() override;

    bool placementOffered() const override;
    int placement(CapturePlacement placement) const override;
    bool setPlacement(CapturePlacement placement, int value) override;
    void resetAlignment() override;
    void resetCrop() override;

    void requestStill(bool direct) override;

    bool videoAvailable() const override;
    bool startRecording(const QString &file, int maxSeconds) override;
    void stopRecording() override;
    bool isRecording() const override;
    void markPosition() override;

    QString deviceId() const { return m_deviceId; }

protected:
    void startStream() override;
    void stopStream() override;

private:
    void openDevice(const QCameraDevice &device);
    void closeDevice();
    void onInputsChanged();
    void applyFormat();
    QCameraFormat bestFormat() const;
    static unsigned controlId(CaptureAdjustment adjustment);
    bool applyCrop();

    QMediaDevices m_devices;
    QString m_deviceId;
    QCameraDevice m_device;
    bool m_present = false;
    bool m_streaming = false;
    std::unique_ptr<QMediaCaptureSession> m_session;
    QPointer<QCamera> m_camera;
    QPointer<QImageCapture> m_imageCapture;
    QPointer<QMediaRecorder> m_recorder;
    V4l2Device m_v4l2;
    QString m_stillSize;
    QString m_videoSize;
    QString m_colourFormat;
    QString m_mode;
    QString m_stillFormat = QStringLiteral("0");
    int m_maxSeconds = 0;
    int m_placement[3] = {500, 500, 0};
};
