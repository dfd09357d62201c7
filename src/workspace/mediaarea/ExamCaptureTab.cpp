/*
 * Connects the capture board, its controller and its panel to the current exam and the image
 * strip. The nested Host answers the controller's questions about the exam, the strip and
 * permissions, and hands it the ExamFrameSink that stores stills; each stored still is reported to
 * the strip. Live view starts in shown() and stops in hidden(), in stopLive() and on destruction.
 * The live place is given in the workspace's coordinates. Setup's functions, when set, replace the
 * global permission and area checks.
 */
#include "workspace/mediaarea/ExamCaptureTab.h"

#include "app/exam/CurrentExam.h"
#include "app/login/Permissions.h"
#include "media/CaptureBoard.h"
#include "media/CaptureController.h"
#include "media/CaptureHost.h"
#include "media/CapturePanel.h"
#include "media/images/ExamFrameSink.h"
#include "media/view/StripSelectionView.h"
#include "workspace/mediaarea/ExamStripArea.h"

#include <QHBoxLayout>
#include <QLabel>

// The capture flow's view of the current exam and the strip.
class ExamCaptureTab::Host : public CaptureHost
{
public:
    explicit Host(ExamCaptureTab *tab)
        : m_tab(tab)
    {
    }

    bool hasExam() const override { return m_tab->m_exam && m_tab->m_exam->isOpen(); }
    bool examSigned() const override { return m_tab->m_exam && m_tab->m_exam->isSigned(); }
    // True when there is a strip and firstEmptySlot() is not negative; nothing is selected here.
    bool selectFirstEmptySlot() override { return m_tab->m_strip && m_tab->m_strip->firstEmptySlot() >= 0; }
    // With no open exam, the controller gets no sink.
    FrameSink *examSink() override { return hasExam() ? m_tab->m_sink.get() : nullptr; }
    int permission(const QString &item) const override { return m_tab->permission(item); }
    bool areaAllowed(int area) const override
    {
        return m_tab->m_setup.areaAllowed ? m_tab->m_setup.areaAllowed(area) : Permissions::ProfileAreaAllowed(area);
    }

private:
    ExamCaptureTab *m_tab;
};

ExamCaptureTab::ExamCaptureTab(const Setup &setup, CurrentExam *exam, ExamStripArea *strip, QWidget *workspace,
                               QObject *parent)
    : QObject(parent)
    , m_setup(setup)
    , m_exam(exam)
    , m_strip(strip)
    , m_workspace(workspace)
{
    m_host = std::make_unique<Host>(this);
    ExamImageOperations::Context context;
    context.userId = m_setup.userId;
    context.folders = m_setup.folders;
    context.permission = [this](const QString &item) { return permission(item); };
    m_sink = std::make_unique<ExamFrameSink>(m_setup.db, context);
    m_sink->setExam(exam);
    // The sink asks for the active slot's tag each time it needs it, so a still follows the slot
    // active at that moment; with no strip the tag is empty.
    m_sink->setActiveTag([this] { return m_strip ? m_strip->model()->tag(m_strip->model()->active()) : QString(); });
    m_sink->setStoredHandler([this](const ExamFrameSink::Stored &s) {
        if (m_strip)
            m_strip->stillStored(s.tag, s.fullPath, s.replaced, s.replacedPath);
    });

    m_tab = new QWidget;
    m_tab->setObjectName(QStringLiteral("ExamCaptureTab"));
    m_board = CaptureBoards::createFromSettings(*m_setup.settings, m_tab);
    m_capture = new CaptureController(m_board, m_host.get(), m_setup.settings, m_workspace);
    m_panel = new CapturePanel(m_capture, m_setup.settings, m_tab);
    m_panel->loadPictures(m_setup.folders.interfacePictures);
    // The live picture is shown over this place of the tab, in the workspace window.
    m_livePlace = new QLabel(m_tab);
    m_livePlace->setObjectName(QStringLiteral("picCaptura"));
    m_livePlace->setMinimumSize(320, 240);
    auto *layout = new QHBoxLayout(m_tab);
    layout->addWidget(m_livePlace, 1);
    layout->addWidget(m_panel);
    connect(m_capture, &CaptureController::stillPendingChanged, this, &ExamCaptureTab::stillPendingChanged);
    // The strip's view follows the live state.
    connect(m_capture, &CaptureController::liveChanged, this, [this](bool on) {
        if (m_strip)
            m_strip->view()->setLiveView(on);
    });
}

// Live is stopped before anything is deleted. m_tab is a QPointer, so if the window that took the
// tab has already deleted it, the delete does nothing.
ExamCaptureTab::~ExamCaptureTab()
{
    if (m_capture)
        m_capture->stopLive();
    // The widgets go before the objects they point to.
    delete m_tab;
    delete m_capture;
}

// Setup's permission function, when set, wins over Verifica_Permissão.
int ExamCaptureTab::permission(const QString &item) const
{
    return m_setup.permission ? m_setup.permission(item) : Permissions::Verifica_Permissão(item);
}

bool ExamCaptureTab::boardPresent() const
{
    return m_capture->board() && m_capture->board()->isPresent();
}

// The panel's controls are set and the live place is measured before live starts, so the picture
// opens on the current spot.
void ExamCaptureTab::shown()
{
    m_panel->Placa_Controles();
    updateLiveRect();
    m_capture->startLive();
}

void ExamCaptureTab::hidden()
{
    m_capture->stopLive();
}

bool ExamCaptureTab::isStillPending() const
{
    return m_capture && m_capture->stillPending();
}

void ExamCaptureTab::stopLive()
{
    if (m_capture)
        m_capture->stopLive();
}

void ExamCaptureTab::applyPictures(const QString &picturesFolder)
{
    m_setup.folders.interfacePictures = picturesFolder;
    m_panel->loadPictures(picturesFolder);
}

bool ExamCaptureTab::isLive() const
{
    return m_capture->isLive();
}

// Key presses go to the controller only while live.
bool ExamCaptureTab::keyPressed(int key)
{
    return m_capture->isLive() && m_capture->keyPressed(key);
}

// Releases are passed on even when not live, so a key released after live stops still reaches the
// controller.
bool ExamCaptureTab::keyReleased(int key)
{
    return m_capture->keyReleased(key);
}

// The place is the label's top-left mapped into the workspace, with the label's size. A hidden
// label, or one under 16 on either side, gives a 320×240 rect at the workspace origin instead; a
// 10×300 label, for example, yields (0,0,320,240).
void ExamCaptureTab::updateLiveRect()
{
    if (!m_workspace || !m_livePlace)
        return;
    QRect place(m_livePlace->mapTo(m_workspace, QPoint(0, 0)), m_livePlace->size());
    if (!m_livePlace->isVisible() || place.width() < 16 || place.height() < 16)
        place = QRect(QPoint(0, 0), QSize(320, 240));
    m_capture->setLiveRect(place);
}
