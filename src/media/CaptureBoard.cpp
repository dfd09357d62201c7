/*
 * Keeps the device-independent part of every capture board: a QVideoSink made at construction and
 * a LiveView that shows it, created on first use in the caller's window. The derived board feeds
 * frames to that sink between startStream and stopStream, which showLive and hideLive call only
 * when m_live actually changes. Alongside sit the linear mapping between the 0..100 adjustment
 * scale and a control's own range, and the factory that picks a TestPatternBoard or a CameraBoard
 * from the settings text.
 */
#include "media/CaptureBoard.h"

#include "app/SettingsStore.h"
#include "media/CameraBoard.h"
#include "media/LiveView.h"
#include "media/TestPatternBoard.h"

#include <QVideoSink>
#include <QtMath>

CaptureBoard::CaptureBoard(QObject *parent)
    : QObject(parent)
    , m_sink(new QVideoSink(this))
{
}

CaptureBoard::~CaptureBoard()
{
    // The view lives in the workspace window; it must not outlive the sink it
    // reads. The stream is the derived board's and is already gone here.
    if (m_view) {
        // Disconnecting first keeps the view's destroyed signal from running the lambda set up in
        // ensureView, which would call stopStream while only the base part remains.
        disconnect(m_view, nullptr, this, nullptr);
        delete m_view.data();
    }
}

QString CaptureBoard::currentChoiceName(CaptureList list) const
{
    const QString id = currentChoice(list);
    // An empty current id, or an id missing from the list, yields an empty name.
    for (const CaptureChoice &choice : choices(list))
        if (choice.id == id)
            return choice.name;
    return {};
}

int CaptureBoard::placementMaximum(CapturePlacement placement) const
{
    // Both alignment directions share AlignmentMaximum (1000); only Crop uses 800.
    return placement == CapturePlacement::Crop ? CropMaximum : AlignmentMaximum;
}

QVideoSink *CaptureBoard::videoSink() const
{
    return m_sink;
}

LiveView *CaptureBoard::ensureView(QWidget *window)
{
    // The view is made once per board; the destroyed hook clears m_live and stops the stream if
    // the window deletes the view while live, so the next showLive makes a new view and restarts.
    if (!m_view) {
        m_view = new LiveView(m_sink, window);
        connect(m_view, &QObject::destroyed, this, [this] {
            if (m_live) {
                m_live = false;
                stopStream();
            }
        });
    } else if (m_view->parentWidget() != window) {
        // A later window reuses the same view and sink instead of making a second one; showLive
        // then shows it again.
        m_view->setParent(window);
    }
    return m_view;
}

void CaptureBoard::showLive(QWidget *window, const QRect &rect)
{
    LiveView *view = ensureView(window);
    view->setGeometry(rect);
    view->show();
    view->raise();
    m_liveRect = rect;
    // The stream starts only on the change to live, so moving an already live view to another
    // rectangle only repositions it.
    if (!m_live) {
        m_live = true;
        startStream();
    }
}

void CaptureBoard::hideLive()
{
    if (m_view)
        m_view->hide();
    if (m_live) {
        m_live = false;
        stopStream();
    }
}

void CaptureBoard::setOverlayVisible(bool visible)
{
    // Requires m_live so that ending a message box cannot bring back a view hidden by hideLive.
    if (m_view && m_live)
        m_view->setVisible(visible);
}

bool CaptureBoard::isOverlayVisible() const
{
    return m_view && m_live && m_view->isVisible();
}

void CaptureBoard::setFrozen(bool frozen)
{
    if (m_view)
        m_view->setFrozen(frozen);
}

bool CaptureBoard::isFrozen() const
{
    return m_view && m_view->isFrozen();
}

QImage CaptureBoard::displayedImage() const
{
    return m_view ? m_view->displayedImage() : QImage();
}

int CaptureBoard::toControl(int value, int minimum, int maximum, int step)
{
    value = qBound(0, value, AdjustmentMaximum);
    if (maximum <= minimum)
        return minimum;
    // Example: value 50 on -10..10 with step 3 gives raw 0; steps = round(10/3) = 3, result -10 +
    // 9 = -1. A value outside 0..100 is clamped first; an empty or inverted range returns minimum.
    const double raw = minimum + (double(maximum) - minimum) * value / AdjustmentMaximum;
    if (step <= 1)
        return qBound(minimum, qRound(raw), maximum);
    const int steps = qRound((raw - minimum) / step);
    return qBound(minimum, minimum + steps * step, maximum);
}

int CaptureBoard::fromControl(int raw, int minimum, int maximum)
{
    if (maximum <= minimum)
        return 0;
    raw = qBound(minimum, raw, maximum);
    // Example: raw 5 on -10..10 gives (5+10)*100/20 = 75; raw is clamped to the range first, and
    // an empty range gives 0.
    return qRound((double(raw) - minimum) * AdjustmentMaximum / (double(maximum) - minimum));
}

namespace CaptureBoards {

const SettingKey &boardSetting()
{
    return SettingKeys::CaptureBoard;
}

CaptureBoard *createFromSettings(const SettingsStore &settings, QObject *parent)
{
    return create(settings.text(boardSetting()), parent);
}

CaptureBoard *create(const QString &choice, QObject *parent)
{
    // The comparison ignores case, so "teste" also selects the pattern; every other text, empty
    // included, goes to CameraBoard.
    if (choice.compare(QLatin1String(TestPatternId), Qt::CaseInsensitive) == 0)
        return new TestPatternBoard(parent);
    return new CameraBoard(choice, parent);
}

} // namespace CaptureBoards
