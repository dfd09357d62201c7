#pragma once

#include "media/LiveView.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QVideoSink;
class QWidget;
class SettingsStore;
struct SettingKey;

// One entry of a board's list: the name shown and the device's own id.
struct CaptureChoice
{
    QString name;
    QString id;
    bool operator==(const CaptureChoice &other) const { return name == other.name && id == other.id; }
};

// The lists a board offers; a list the device lacks is empty.
enum class CaptureList {
    Device,
    CrossbarInput,
    Source,
    Standard,
    Mode,
    StillSize,
    VideoSize,
    ColourFormat,
    StillFormat,
};

// The picture adjustments, in the order of the panel's scroll bars HScroll2(0..3).
enum class CaptureAdjustment { Brightness = 0, Contrast = 1, Saturation = 2, Hue = 3 };

// Alignment (HScroll3(0), HScroll3(1)) and crop (HScroll4).
enum class CapturePlacement { HorizontalAlignment = 0, VerticalAlignment = 1, Crop = 2 };

// The capture device as the program sees it: lists of choices with the
// device's ids, picture adjustments on a 0..100 scale, alignment and crop,
// the live picture in a rectangle of a window, stills and video recording.
// The live picture goes through one QVideoSink shown by a LiveView, so a
// still "from the displayed picture" is the frame the user sees.
class CaptureBoard : public QObject
{
    Q_OBJECT
public:
    static constexpr int AdjustmentMaximum = 100;
    static constexpr int AlignmentMaximum = 1000;
    static constexpr int CropMaximum = 800;

    explicit CaptureBoard(QObject *parent = nullptr);
    ~CaptureBoard() override;

    // False while the selected device is missing (unplugged, or none at all).
    virtual bool isPresent() const = 0;

    virtual QList<CaptureChoice> choices(CaptureList list) const = 0;
    // Id of the current entry; empty when the list has none.
    virtual QString currentChoice(CaptureList list) const = 0;
    virtual bool selectChoice(CaptureList list, const QString &id) = 0;
    QString currentChoiceName(CaptureList list) const;

    // The device's own configuration dialog ("Conf.").
    virtual bool hasDeviceDialog() const = 0;
    virtual void openDeviceDialog(QWidget *parent) = 0;

    virtual bool adjustmentSupported(CaptureAdjustment adjustment) const = 0;
    virtual int adjustment(CaptureAdjustment adjustment) const = 0;
    virtual bool setAdjustment(CaptureAdjustment adjustment, int value) = 0;
    virtual void autoCalibrate() = 0;
    virtual void resetColours() = 0;

    virtual bool placementOffered() const = 0;
    int placementMaximum(CapturePlacement placement) const;
    virtual int placement(CapturePlacement placement) const = 0;
    virtual bool setPlacement(CapturePlacement placement, int value) = 0;
    virtual void resetAlignment() = 0;
    virtual void resetCrop() = 0;

    // Live picture in `rect` of `window`; moving it to another rectangle keeps it live.
    void showLive(QWidget *window, const QRect &rect);
    void hideLive();
    bool isLive() const { return m_live; }
    QRect liveRect() const { return m_liveRect; }
    // Hides the picture while a message box is open ("MENSAGEM").
    void setOverlayVisible(bool visible);
    bool isOverlayVisible() const;
    // A frozen view keeps showing its last frame.
    void setFrozen(bool frozen);
    bool isFrozen() const;
    LiveView *liveView() const { return m_view; }

    // Grabs a still: from the device at the selected still size, or from the
    // picture shown, at the size it is shown. Answers with stillGrabbed or
    // stillFailed, possibly before returning.
    virtual void requestStill(bool direct) = 0;

    virtual bool videoAvailable() const = 0;
    // Records to `file`; maxSeconds 0 means no limit.
    virtual bool startRecording(const QString &file, int maxSeconds) = 0;
    virtual void stopRecording() = 0;
    virtual bool isRecording() const = 0;
    // Marks the current recording position (emits positionMarked).
    virtual void markPosition() = 0;

    // Maps 0..100 onto a control's range and back, on the control's step.
    static int toControl(int value, int minimum, int maximum, int step = 1);
    static int fromControl(int raw, int minimum, int maximum);

Q_SIGNALS:
    void stillGrabbed(const QImage &image);
    void stillFailed(const QString &error);
    void deviceLost();
    void deviceRestored();
    // The lists changed (another device, another input).
    void choicesChanged();
    void positionMarked(float seconds);
    void recordingFinished();
    void recordingFailed(const QString &error);

protected:
    // Start and stop delivering frames to videoSink().
    virtual void startStream() = 0;
    virtual void stopStream() = 0;
    QVideoSink *videoSink() const;
    // The picture shown, scaled to the live view's size; null without a frame.
    QImage displayedImage() const;

private:
    LiveView *ensureView(QWidget *window);

    QPointer<LiveView> m_view;
    QVideoSink *m_sink = nullptr;
    bool m_live = false;
    QRect m_liveRect;
};

// The board the settings choose: section "Captura", key "Placa". "TESTE" is
// the built-in test pattern; any other text is a camera id; empty takes the
// system's default camera.
namespace CaptureBoards {
inline const char *const TestPatternId = "TESTE";
// "Captura"/"Placa", empty by default.
const SettingKey &boardSetting();
CaptureBoard *create(const QString &choice, QObject *parent = nullptr);
CaptureBoard *createFromSettings(const SettingsStore &settings, QObject *parent = nullptr);
} // namespace CaptureBoards
