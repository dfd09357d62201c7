#pragma once

#include "app/MessageService.h"
#include "media/CaptureSound.h"
#include "media/PointerConfinement.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>
#include <optional>

class CaptureBoard;
class CaptureHost;
class FrameSink;
class QWidget;
class SettingsStore;

// The capture state of a workspace and its flows: the live view in the
// workspace's rectangle or full screen, grabbing a still after the delay,
// saving to the exam or to the JPGTemp folder, the pedal mode, the keys of
// the live view and the capture sound.
//
// A still in progress is a state, not a nested event loop: from the first
// step of a capture until its file is stored, stillPending() is true, new
// captures are ignored, and the workspace must not switch exams or log off,
// so a frame can never land in another exam.
class CaptureController : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Still, Video };   // "Foto", "Video"

    static constexpr int FullScreenWidth = 640;
    static constexpr int FullScreenHeight = 480;
    // Delay between freezing the view and grabbing, when saving to a folder.
    static constexpr int FolderSaveSettleMs = 1000;
    // First pointer placement after the pedal goes full screen, and after a recording starts.
    static constexpr int PointerPlacementMs = 5000;
    static constexpr int PointerPlacementRecordingMs = 56;
    // A board that never answers a still request fails the capture after this.
    static constexpr int StillAnswerTimeoutMs = 10000;
    static constexpr int MaxFolderNameLength = 50;

    using InputPrompt = std::function<std::optional<QString>(const QString &title, const QString &prompt)>;

    CaptureController(CaptureBoard *board, CaptureHost *host, SettingsStore *settings, QWidget *workspace,
                      QObject *parent = nullptr);
    ~CaptureController() override;

    CaptureBoard *board() const { return m_board; }
    QWidget *workspace() const { return m_workspace; }

    // The workspace's live rectangle (in workspace coordinates).
    void setLiveRect(const QRect &rect);
    QRect liveRect() const { return m_liveRect; }
    // Where the live picture is now shown: full screen or the workspace rectangle.
    QRect currentLiveRect() const;

    bool isLive() const;
    void startLive();
    void stopLive();

    bool isFullScreen() const { return m_fullScreen; }
    void setFullScreenView(bool on);

    Kind captureKind() const { return m_kind; }
    void setCaptureKind(Kind kind);

    // The still format chosen in the panel's list (by the board's id).
    void setStillFormat(const QString &id);
    QString stillFormatId() const { return m_stillFormatId; }
    QString stillFormatName() const;

    int captureDelay() const;     // "Captura"/"FotoDelay"
    bool grabsDirectly() const;   // "Captura"/"Metodo" = 1
    int videoMaxSeconds() const { return m_videoMaxSeconds; }
    void setVideoMaxSeconds(int seconds) { m_videoMaxSeconds = qMax(0, seconds); }
    bool pedalFullScreen() const; // "Resolução"/"PedalTelaCheia"

    // Grabs the current frame into `file` in the selected format: places the
    // capture window for the still size, waits "FotoDelay", grabs, restores
    // the view. `done` runs once with the outcome; false when a capture is
    // already pending (then `done` does not run).
    bool Salva_Imagem(const QString &file, std::function<void(bool ok)> done);
    bool stillPending() const { return m_busy > 0; }

    // The save button on the exam (source 0) or the pedal and keys (non-zero):
    // with the live view off only switches it on.
    void saveToExam(int source);
    // The folder region of the save button: asks a name and writes
    // JpgTempFolder + name + "." + extension; the frame is not added to the exam.
    void saveToFolder();

    bool isPedalMode() const { return m_pedal; }
    // Turning it on may be refused (with its message); false then.
    bool setPedalMode(bool on);
    // A mouse release on the live picture: in pedal mode, left records video
    // (a still when video is not available) and right takes a still.
    void liveMouseReleased(Qt::MouseButton button);

    // Keys of the workspace while the live view is on; true when handled.
    bool keyPressed(int key);
    bool keyReleased(int key);

    // Video positions marked while recording.
    QList<float> markedPositions() const { return m_marks; }
    bool isRecording() const;

    // Message box of the capture flow, shown with the live picture hidden.
    MessageService::Button message(const QString &text, const QString &title = QString(),
                                   MessageService::Buttons buttons = MessageService::Ok,
                                   MessageService::Icon icon = MessageService::Icon::Warning);
    // "MENSAGEM": false hides the live picture, true shows it again where it belongs.
    void setOverlayShown(bool shown);

    void setInputPrompt(InputPrompt prompt) { m_prompt = std::move(prompt); }
    const PointerConfinement &pointerConfinement() const { return m_confinement; }
    CaptureSound &sound() { return m_sound; }
    // The blank 640 x 480 picture that covers the workspace while a larger still is placed.
    QWidget *positioningPicture() const { return m_positioning; }

Q_SIGNALS:
    void liveChanged(bool on);
    void fullScreenChanged(bool on);
    void pedalModeChanged(bool on);
    void captureKindChanged(CaptureController::Kind kind);
    void stillPendingChanged(bool pending);
    // A still (or a video's still) was written and stored by its sink.
    void captureStored(const QString &file);
    // The board's adjustments changed through the keys.
    void adjustmentsChanged();

private:
    struct Request {
        QString file;
        QString format;
        std::function<void(bool)> done;
        bool waitingForBoard = false;
    };

    void beginBusy();
    void endBusy();
    // Salva_Imagem inside a flow that already holds the pending state.
    void grab(const QString &file, std::function<void(bool)> done);
    void grabNow();
    void onStillGrabbed(const QImage &image);
    void onStillFailed(const QString &error);
    void finishRequest(bool ok);
    void restoreView();
    QRect stillRect(const QString &sizeName) const;
    void storeThrough(FrameSink *sink, const QString &target, bool video);
    void startVideo(FrameSink *sink, const QString &target);
    void onRecordingFinished();
    void onDeviceLost();
    void placePointer();
    void stepAdjustment(int which, int delta);
    void showFileError(const QString &file, int number, const QString &text);

    QPointer<CaptureBoard> m_board;
    CaptureHost *m_host;
    SettingsStore *m_settings;
    QPointer<QWidget> m_workspace;
    QPointer<QWidget> m_positioning;
    QRect m_liveRect{0, 0, 320, 240};
    bool m_fullScreen = false;
    bool m_pedal = false;
    Kind m_kind = Kind::Still;
    Kind m_kindBeforePedal = Kind::Still;
    QString m_stillFormatId;
    int m_videoMaxSeconds = 0;
    int m_busy = 0;
    std::optional<Request> m_request;
    QTimer m_delayTimer;
    QTimer m_answerTimer;
    QTimer m_pointerTimer;
    std::optional<QRect> m_savedGeometry;
    QList<float> m_marks;
    FrameSink *m_videoSink = nullptr;
    QString m_videoStill;
    QString m_videoClip;
    PointerConfinement m_confinement;
    CaptureSound m_sound;
    InputPrompt m_prompt;
};
