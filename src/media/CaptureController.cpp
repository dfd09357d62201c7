/*
 * Turns the user's capture actions into stills and clips by driving the board, asking the host for
 * permissions, slots and the exam's FrameSink, and reading the settings. At most one still is
 * pending in m_request: grab resizes the live view to the still's rectangle, waits captureDelay,
 * asks the board and arms an answer timeout; the board's answer or the timeout writes or reports,
 * restores the view and runs the request's callback. m_busy counts the operations under way (a
 * still, a clip, a folder save), and new actions are refused while it is nonzero. Pedal mode uses
 * a full-screen live view where clicks capture and the pointer is held on the view; every message
 * box hides the overlay and releases that hold.
 */
#include "media/CaptureController.h"

#include "app/BasVellumar.h"
#include "app/ClinicFolders.h"
#include "app/ConfigReader.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/StringTable.h"
#include "media/CaptureBoard.h"
#include "media/CaptureHost.h"
#include "media/FrameSink.h"
#include "media/LiveView.h"
#include "media/StillFile.h"

#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QWidget>

namespace {

const QString CapturePermission = QStringLiteral("capturarImagens");
// Area number passed to areaAllowed when pedal mode is switched on.
constexpr int CaptureArea = 5;

QString noPermissionText()
{
    return QStringLiteral("Usuário não tem permissão para capturar imagens.");
}

QString signedText()
{
    return QStringLiteral("O exame já está assinado, portanto não será possível modificá-lo");
}

} // namespace

CaptureController::CaptureController(CaptureBoard *board, CaptureHost *host, SettingsStore *settings,
                                     QWidget *workspace, QObject *parent)
    : QObject(parent)
    , m_board(board)
    , m_host(host)
    , m_settings(settings)
    , m_workspace(workspace)
    , m_sound(settings)
{
    m_delayTimer.setSingleShot(true);
    m_answerTimer.setSingleShot(true);
    m_pointerTimer.setSingleShot(true);
    connect(&m_delayTimer, &QTimer::timeout, this, &CaptureController::grabNow);
    // A board that answers neither stillGrabbed nor stillFailed within StillAnswerTimeoutMs fails
    // the request through the same handler as a reported error.
    connect(&m_answerTimer, &QTimer::timeout, this, [this] { onStillFailed(st(Str::BoardNotResponding)); });
    connect(&m_pointerTimer, &QTimer::timeout, this, &CaptureController::placePointer);
    if (m_board) {
        // Starts from the board's own still format; grabNow reselects the stored id before each
        // request.
        m_stillFormatId = m_board->currentChoice(CaptureList::StillFormat);
        connect(m_board, &CaptureBoard::stillGrabbed, this, &CaptureController::onStillGrabbed);
        connect(m_board, &CaptureBoard::stillFailed, this, &CaptureController::onStillFailed);
        connect(m_board, &CaptureBoard::deviceLost, this, &CaptureController::onDeviceLost);
        connect(m_board, &CaptureBoard::recordingFinished, this, &CaptureController::onRecordingFinished);
        connect(m_board, &CaptureBoard::recordingFailed, this, [this](const QString &error) {
            // Only a clip in progress is handled; clearing m_videoSink first makes a later
            // recordingFinished do nothing, and endBusy balances the count taken in saveToExam.
            if (!m_videoSink)
                return;
            const QString clip = m_videoClip;
            m_videoSink = nullptr;
            endBusy();
            showFileError(clip, -1, error);
        });
        // Marks accumulate from the clearing in startVideo until the next clip.
        connect(m_board, &CaptureBoard::positionMarked, this, [this](float seconds) { m_marks.append(seconds); });
    }
    if (m_workspace) {
        // A white label over the full-screen area, shown behind the enlarged live view while a
        // larger still is grabbed and hidden again by restoreView.
        auto *picture = new QLabel(m_workspace);
        picture->setObjectName(QStringLiteral("picPosicionamento"));
        picture->setAutoFillBackground(true);
        QPalette palette = picture->palette();
        palette.setColor(QPalette::Window, Qt::white);
        picture->setPalette(palette);
        picture->setGeometry(0, 0, FullScreenWidth, FullScreenHeight);
        picture->hide();
        m_positioning = picture;
    }
}

CaptureController::~CaptureController()
{
    m_confinement.release();
    delete m_positioning.data();
}

void CaptureController::setLiveRect(const QRect &rect)
{
    m_liveRect = rect;
    // While a still is pending the view stays at the still's rectangle; the stored rectangle is
    // applied when restoreView runs.
    if (isLive() && !m_fullScreen && !m_request)
        m_board->showLive(m_workspace, m_liveRect);
}

QRect CaptureController::currentLiveRect() const
{
    return m_fullScreen ? QRect(0, 0, FullScreenWidth, FullScreenHeight) : m_liveRect;
}

bool CaptureController::isLive() const
{
    return m_board && m_board->isLive();
}

void CaptureController::startLive()
{
    if (!m_board || !m_workspace)
        return;
    const bool wasLive = isLive();
    m_board->showLive(m_workspace, currentLiveRect());
    if (LiveView *view = m_board->liveView())
        connect(view, &LiveView::mouseReleased, this, &CaptureController::liveMouseReleased, Qt::UniqueConnection);
    if (!wasLive)
        Q_EMIT liveChanged(true);
}

void CaptureController::stopLive()
{
    if (!isLive())
        return;
    m_confinement.release();
    m_board->hideLive();
    Q_EMIT liveChanged(false);
}

void CaptureController::setFullScreenView(bool on)
{
    // Repeated calls with the same state neither reposition nor emit.
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    if (isLive() && !m_request)
        m_board->showLive(m_workspace, currentLiveRect());
    if (!on)
        m_confinement.release();
    Q_EMIT fullScreenChanged(on);
}

void CaptureController::setCaptureKind(Kind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    Q_EMIT captureKindChanged(kind);
}

void CaptureController::setStillFormat(const QString &id)
{
    m_stillFormatId = id;
}

QString CaptureController::stillFormatName() const
{
    if (!m_board)
        return {};
    for (const CaptureChoice &choice : m_board->choices(CaptureList::StillFormat))
        if (choice.id == m_stillFormatId)
            return choice.name;
    return {};
}

int CaptureController::captureDelay() const
{
    // Negative delays count as none.
    return m_settings ? qMax(0, m_settings->number(SettingKeys::CaptureDelay)) : 0;
}

bool CaptureController::grabsDirectly() const
{
    // A setting of 1 makes requestStill grab directly from the device; any other value grabs from
    // the picture shown.
    return m_settings && m_settings->number(SettingKeys::CaptureMethod) == 1;
}

bool CaptureController::pedalFullScreen() const
{
    return m_settings && m_settings->flag(SettingKeys::PedalFullScreen);
}

void CaptureController::beginBusy()
{
    // Only the moves 0→1 and 1→0 emit, so nested operations show as a single pending state;
    // endBusy at zero does nothing.
    if (m_busy++ == 0)
        Q_EMIT stillPendingChanged(true);
}

void CaptureController::endBusy()
{
    if (m_busy > 0 && --m_busy == 0)
        Q_EMIT stillPendingChanged(false);
}

// --- Grabbing a still --------------------------------------------------------

QRect CaptureController::stillRect(const QString &sizeName) const
{
    if (sizeName == QLatin1String("320X240")) {
        QRect rect = m_liveRect;
        if ((m_positioning && m_positioning->isVisible()) || m_fullScreen)
            rect.moveTo(160, 120);
        return rect;
    }
    if (sizeName == QLatin1String("480X360"))
        return QRect(80, 60, 480, 360);
    if (sizeName == QLatin1String("640X480"))
        return QRect(0, 0, FullScreenWidth, FullScreenHeight);
    // Size names other than the three known ones keep the live rectangle.
    return m_liveRect;
}

bool CaptureController::Salva_Imagem(const QString &file, std::function<void(bool)> done)
{
    // A refused call returns false and never runs done; an accepted one runs done once the still
    // ends.
    if (m_busy > 0 || !m_board)
        return false;
    beginBusy();
    grab(file, [this, done = std::move(done)](bool ok) {
        endBusy();
        if (done)
            done(ok);
    });
    return true;
}

void CaptureController::grab(const QString &file, std::function<void(bool)> done)
{
    m_request = Request{file, stillFormatName(), std::move(done)};
    // Only when grabbing from the picture shown does the view move to the still's size, because
    // that still is taken at the size shown; sizes other than 320X… or full screen also show the
    // white positioning picture.
    if (!grabsDirectly() && isLive()) {
        const QString sizeName = m_board->currentChoiceName(CaptureList::StillSize);
        const QRect rect = stillRect(sizeName);
        if (!sizeName.startsWith(QLatin1String("320X")) || m_fullScreen) {
            if (m_positioning) {
                m_positioning->show();
                m_positioning->raise();
            }
        }
        m_board->showLive(m_workspace, rect);
    }
    const int delay = captureDelay();
    // With no delay the board is asked at once and may answer before grab returns.
    if (delay <= 0)
        grabNow();
    else
        m_delayTimer.start(delay);
}

void CaptureController::grabNow()
{
    if (!m_request || !m_board)
        return;
    if (!m_stillFormatId.isEmpty())
        m_board->selectChoice(CaptureList::StillFormat, m_stillFormatId);
    // Answers that arrive while this is false, such as a late one after the timeout, are dropped
    // by the handlers.
    m_request->waitingForBoard = true;
    m_answerTimer.start(StillAnswerTimeoutMs);
    m_board->requestStill(grabsDirectly());
}

void CaptureController::onStillGrabbed(const QImage &image)
{
    if (!m_request || !m_request->waitingForBoard)
        return;
    m_request->waitingForBoard = false;
    m_answerTimer.stop();
    QString error;
    int number = 0;
    const bool ok = StillFile::write(image, m_request->file, m_request->format, &error, &number);
    // The view is restored before done runs, so callbacks start from the normal live rectangle.
    restoreView();
    if (!ok)
        showFileError(m_request->file, number, error);
    finishRequest(ok);
}

void CaptureController::onStillFailed(const QString &error)
{
    if (!m_request || !m_request->waitingForBoard)
        return;
    m_request->waitingForBoard = false;
    m_answerTimer.stop();
    restoreView();
    showFileError(m_request->file, -1, error);
    finishRequest(false);
}

void CaptureController::finishRequest(bool ok)
{
    if (!m_request)
        return;
    // The request is cleared before its callback runs, so the callback can start another grab.
    auto done = std::move(m_request->done);
    m_request.reset();
    if (done)
        done(ok);
}

void CaptureController::restoreView()
{
    if (m_positioning)
        m_positioning->hide();
    if (isLive())
        m_board->showLive(m_workspace, currentLiveRect());
}

void CaptureController::showFileError(const QString &file, int number, const QString &text)
{
    message(Messages::errorText(st(Str::SavingCapturedImageStart) + file + st(Str::ErrorContextEnd), number, text), Messages::defaultTitle());
}

// --- Saving to the exam --------------------------------------------------------

void CaptureController::saveToExam(int source)
{
    Q_UNUSED(source)
    if (!m_board || !m_host)
        return;
    // A press during recording only stops it; the still and the busy count are settled in
    // onRecordingFinished.
    if (isRecording()) {
        // The second press ends the clip; its still is stored when the board reports the end.
        m_board->stopRecording();
        return;
    }
    if (m_busy > 0)
        return;
    // When not live, a press picks the first empty slot and turns the live view on without
    // capturing.
    if (!isLive()) {
        m_host->selectFirstEmptySlot();
        startLive();
        return;
    }
    if (m_host->permission(CapturePermission) == 0) {
        message(noPermissionText());
        return;
    }
    if (m_host->examSigned()) {
        message(signedText());
        return;
    }
    if (m_kind == Kind::Still && stillFormatName() != QLatin1String("JPG")) {
        message(st(Str::SaveOtherFormatsInFolder));
        return;
    }
    FrameSink *sink = m_host->hasExam() ? m_host->examSink() : nullptr;
    if (!sink) {
        message(st(Str::RegisterExamBeforeImages));
        return;
    }
    beginBusy();
    m_confinement.release();
    // Frozen with the overlay hidden while the sink picks a target; an empty target cancels,
    // undoing the freeze and busy count.
    m_board->setFrozen(true);
    setOverlayShown(false);
    const QString target = sink->stillTarget();
    setOverlayShown(true);
    if (target.isEmpty()) {
        m_board->setFrozen(false);
        endBusy();
        placePointer();
        return;
    }
    // The video path keeps the busy count until the recording finishes or fails.
    if (m_kind == Kind::Video && m_board->videoAvailable()) {
        startVideo(sink, target);
        return;
    }
    // On failure the sink is told the target was abandoned; in both cases the picture thaws and
    // the pointer is held again.
    grab(target, [this, sink, target](bool ok) {
        if (ok)
            storeThrough(sink, target, false);
        else
            sink->stillAbandoned(target);
        if (m_board)
            m_board->setFrozen(false);
        endBusy();
        placePointer();
    });
}

void CaptureController::storeThrough(FrameSink *sink, const QString &target, bool video)
{
    setOverlayShown(false);
    const bool stored = sink->stillStored(target, video);
    setOverlayShown(true);
    if (!stored)
        return;
    // The sound and captureStored follow only a store the sink accepted.
    m_sound.play();
    Q_EMIT captureStored(target);
}

void CaptureController::startVideo(FrameSink *sink, const QString &target)
{
    // Example: a target ending in "IMG0003.jpg" records "IMG0003.avi" in the session's local video
    // folder; completeBaseName keeps inner dots, so "a.b.jpg" gives "a.b.avi".
    const QString clip = ClinicFolders::join(Session::current().localVideoFolder,
                                             QFileInfo(target).completeBaseName() + QStringLiteral(".avi"));
    m_marks.clear();
    m_board->setFrozen(false);
    // On failure the target is abandoned and the busy count from saveToExam ends here.
    if (clip.isEmpty() || !m_board->startRecording(clip, m_videoMaxSeconds)) {
        sink->stillAbandoned(target);
        endBusy();
        showFileError(clip, -1, st(Str::VideoRecordingFailed));
        return;
    }
    m_videoSink = sink;
    m_videoStill = target;
    m_videoClip = clip;
    if (m_pedal && m_fullScreen)
        m_pointerTimer.start(PointerPlacementRecordingMs);
}

void CaptureController::onRecordingFinished()
{
    if (!m_videoSink)
        return;
    // m_videoSink is cleared before the grab so a second finish signal is ignored; the callback
    // ends the busy count taken in saveToExam.
    FrameSink *sink = m_videoSink;
    const QString still = m_videoStill;
    m_videoSink = nullptr;
    grab(still, [this, sink, still](bool ok) {
        if (ok)
            storeThrough(sink, still, true);
        else
            sink->stillAbandoned(still);
        endBusy();
        placePointer();
    });
}

bool CaptureController::isRecording() const
{
    return m_board && m_board->isRecording();
}

// --- Saving to the JPGTemp folder ------------------------------------------------

void CaptureController::saveToFolder()
{
    // Checks run in order: permission, live view, signed exam; each failure shows its message and
    // changes nothing.
    if (!m_board || !m_host || m_busy > 0)
        return;
    if (m_host->permission(CapturePermission) == 0) {
        message(noPermissionText());
        return;
    }
    if (!isLive()) {
        message(st(Str::TurnCameraOn), st(Str::Attention));
        return;
    }
    if (m_host->examSigned()) {
        message(signedText());
        return;
    }
    const QString title = QStringLiteral("Salvar imagem na pasta");
    const QString prompt = QStringLiteral("O arquivo será salvo na pasta 'JPGTemp' do servidor.\r\n"
                                          "Digite o nome do arquivo que deseja salvar.");
    m_confinement.release();
    setOverlayShown(false);
    std::optional<QString> answer;
    // A set m_prompt replaces the input dialog; an empty optional means the user cancelled.
    if (m_prompt) {
        answer = m_prompt(title, prompt);
    } else {
        bool ok = false;
        const QString text = QInputDialog::getText(m_workspace, title, prompt, QLineEdit::Normal, QString(), &ok);
        if (ok)
            answer = text;
    }
    setOverlayShown(true);
    if (!answer || answer->isEmpty()) {
        placePointer();
        return;
    }
    const QString name = *answer;
    if (!BasVellumar::IsValidPlainName(name)) {
        message(QStringLiteral("Caracteres inválidos no nome do arquivo."));
        return;
    }
    // Name length is checked after the character check; the message gives the limit as 50.
    if (name.size() > MaxFolderNameLength) {
        message(QStringLiteral("O nome da imagem, deve ter no máximo 50 caracteres."));
        return;
    }
    const QString folder = ConfigReader::current().value(ConfigKeys::JpgTempFolder);
    beginBusy();
    m_board->setFrozen(true);
    // The freeze is given FolderSaveSettleMs before the grab; the board is checked again because
    // it can be gone by then.
    QTimer::singleShot(FolderSaveSettleMs, this, [this, folder, name] {
        if (!m_board) {
            endBusy();
            return;
        }
        // The sink only builds the target path from folder, name and format here.
        FolderFrameSink sink(folder, name, stillFormatName());
        const QString target = sink.stillTarget();
        if (folder.isEmpty() || !QDir(folder).exists()) {
            m_board->setFrozen(false);
            showFileError(target, -1, QStringLiteral("A pasta não existe."));
            endBusy();
            return;
        }
        // The result is ignored because grab already reports failures; the picture thaws either
        // way.
        grab(target, [this](bool) {
            if (m_board)
                m_board->setFrozen(false);
            endBusy();
            placePointer();
        });
    });
}

// --- Pedal ---------------------------------------------------------------------

bool CaptureController::setPedalMode(bool on)
{
    if (on == m_pedal)
        return true;
    // Turning on refuses while busy and on each failed check, returning false with the mode
    // unchanged.
    if (on) {
        // Moving the active slot now could send the pending still elsewhere.
        if (m_busy > 0)
            return false;
        // The permission and the area, not the help topic the pedal button names.
        if (!m_host || m_host->permission(CapturePermission) == 0) {
            message(noPermissionText());
            return false;
        }
        if (!m_host->areaAllowed(CaptureArea)) {
            message(QStringLiteral("Usuário não tem permissão para acessar Captura."));
            return false;
        }
        if (m_host->examSigned()) {
            message(signedText());
            return false;
        }
        if (!m_host->selectFirstEmptySlot()) {
            message(st(Str::PedalImageLimit));
            return false;
        }
        m_pedal = true;
        // The capture kind is remembered so leaving pedal mode restores it.
        m_kindBeforePedal = m_kind;
        if (pedalFullScreen() && m_workspace) {
            // With PedalFullScreen the window moves to the corner and its old geometry is kept for
            // leaving pedal mode.
            QWidget *window = m_workspace->window();
            m_savedGeometry = window->geometry();
            window->move(0, 0);
        }
        setFullScreenView(true);
        startLive();
        m_pointerTimer.start(PointerPlacementMs);
        Q_EMIT pedalModeChanged(true);
        return true;
    }
    m_pedal = false;
    m_pointerTimer.stop();
    m_confinement.release();
    if (m_savedGeometry && m_workspace)
        m_workspace->window()->setGeometry(*m_savedGeometry);
    m_savedGeometry.reset();
    setFullScreenView(false);
    setCaptureKind(m_kindBeforePedal);
    Q_EMIT pedalModeChanged(false);
    return true;
}

void CaptureController::liveMouseReleased(Qt::MouseButton button)
{
    if (!m_pedal || !m_board)
        return;
    // While busy, only a press during recording gets through, so it can stop the clip.
    if (m_busy > 0 && !isRecording())
        return;
    if (!isRecording())
        setCaptureKind(button == Qt::LeftButton && m_board->videoAvailable() ? Kind::Video : Kind::Still);
    saveToExam(1);
}

void CaptureController::placePointer()
{
    if (!m_pedal || !m_fullScreen || !isLive() || !m_board->liveView())
        return;
    m_confinement.confine(m_board->liveView());
}

// --- Keys ------------------------------------------------------------------------

void CaptureController::stepAdjustment(int which, int delta)
{
    const auto adjustment = CaptureAdjustment(which);
    if (!m_board->adjustmentSupported(adjustment))
        return;
    // Clamped, so 100 plus one stays 100; keyPressed calls this only after isLive, which requires
    // a board.
    const int value = qBound(0, m_board->adjustment(adjustment) + delta, int(CaptureBoard::AdjustmentMaximum));
    m_board->setAdjustment(adjustment, value);
    Q_EMIT adjustmentsChanged();
}

bool CaptureController::keyPressed(int key)
{
    if (!isLive())
        return false;
    switch (key) {
    case Qt::Key_B: stepAdjustment(int(CaptureAdjustment::Brightness), +1); return true;
    case Qt::Key_V: stepAdjustment(int(CaptureAdjustment::Brightness), -1); return true;
    case Qt::Key_C: stepAdjustment(int(CaptureAdjustment::Contrast), +1); return true;
    case Qt::Key_X: stepAdjustment(int(CaptureAdjustment::Contrast), -1); return true;
    case Qt::Key_H: stepAdjustment(int(CaptureAdjustment::Hue), +1); return true;
    case Qt::Key_G: stepAdjustment(int(CaptureAdjustment::Hue), -1); return true;
    case Qt::Key_S: stepAdjustment(int(CaptureAdjustment::Saturation), +1); return true;
    case Qt::Key_A: stepAdjustment(int(CaptureAdjustment::Saturation), -1); return true;
    case Qt::Key_R:
        m_board->resetColours();
        Q_EMIT adjustmentsChanged();
        return true;
    default:
        return false;
    }
}

bool CaptureController::keyReleased(int key)
{
    if (key == Qt::Key_Escape) {
        // Escape counts as handled only if pedal or full screen was on; leaving pedal mode also
        // leaves full screen.
        const bool handled = m_pedal || m_fullScreen;
        if (m_pedal)
            setPedalMode(false);
        setFullScreenView(false);
        return handled;
    }
    if (key == Qt::Key_F12 && m_fullScreen && isLive()) {
        // In pedal mode F12 acts as a right click, a still; otherwise liveMouseReleased returns
        // early and saveToExam runs directly.
        liveMouseReleased(Qt::RightButton);
        if (!m_pedal)
            saveToExam(2);
        return true;
    }
    return false;
}

// --- Messages and the board -------------------------------------------------------

MessageService::Button CaptureController::message(const QString &text, const QString &title,
                                                  MessageService::Buttons buttons, MessageService::Icon icon)
{
    // The pointer is held again afterwards only if it was held before the message.
    const bool held = m_confinement.isHeld();
    m_confinement.release();
    setOverlayShown(false);
    const MessageService::Button answer = Messages::show(text, title, buttons, icon);
    setOverlayShown(true);
    if (held)
        placePointer();
    return answer;
}

void CaptureController::setOverlayShown(bool shown)
{
    if (!m_board)
        return;
    if (!shown) {
        m_board->setOverlayVisible(false);
        return;
    }
    if (!isLive())
        return;
    // With a still pending only visibility changes, so the view keeps the still's rectangle;
    // otherwise it returns to the current live rectangle.
    if (m_request)
        m_board->setOverlayVisible(true);
    else
        m_board->showLive(m_workspace, currentLiveRect());
}

void CaptureController::onDeviceLost()
{
    // A pending still fails without its own error message; a clip in progress is dropped and its
    // busy count ended before the disconnection message.
    if (m_request && m_request->waitingForBoard) {
        m_request->waitingForBoard = false;
        m_answerTimer.stop();
        restoreView();
        finishRequest(false);
    }
    if (m_videoSink) {
        m_videoSink = nullptr;
        endBusy();
    }
    m_confinement.release();
    message(st(Str::BoardDisconnected));
}
