/*
 * Builds the exam's media area from one Setup and keeps it in step with the current exam. The
 * report tab, image strip, page canvas and capture tab share the database, the settings store, the
 * folders and one permission check. They are built in a fixed order: the strip needs the report's
 * laudo, the canvas needs the laudo, the report view and the strip model, and the capture tab
 * needs the strip. After that the area follows the exam's changed signal to open or close the
 * canvas and to pass sign and ready changes on. It also hands the main window's tabs, keys, style,
 * log-off and leave requests to whichever part handles them.
 */
#include "workspace/mediaarea/ExamMediaArea.h"

#include "app/login/Permissions.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "media/view/ExamPageCanvas.h"
#include "media/view/ReportView.h"
#include "media/view/StripSelection.h"
#include "printing/signing/ExamSigning.h"
#include "workspace/mediaarea/ExamCaptureTab.h"
#include "workspace/mediaarea/ExamImagePreview.h"
#include "workspace/mediaarea/ExamReportTab.h"
#include "workspace/mediaarea/ExamStripArea.h"

#include <QPointer>

// Only the session-wide values are filled. Settings, permission and areaAllowed stay unset, so the
// constructor falls back to its own store and the session profile's checks.
ExamMediaArea::Setup ExamMediaArea::Setup::fromSession(const QSqlDatabase &db)
{
    Setup s;
    s.db = db;
    s.folders = ClinicFolders::current();
    s.printing = ExamPrinting::sessionContext();
    s.signing = ExamSigning::sessionContext();
    s.userName = Session::current().currentUserName;
    return s;
}

ExamMediaArea::ExamMediaArea(Setup setup, CurrentExam *exam, QWidget *workspace, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_exam(exam)
{
    // With no store given, the area owns one in m_ownSettings for its whole life. Every component
    // gets the same raw pointer.
    if (!m_setup.settings) {
        m_ownSettings = std::make_unique<SettingsStore>();
        m_setup.settings = m_ownSettings.get();
    }
    // The same check is used by every component. It takes the injected function when one is set,
    // otherwise the session profile's Verifica_Permissão, and reads m_setup at call time.
    auto permission = [this](const QString &item) {
        return m_setup.permission ? m_setup.permission(item) : Permissions::Verifica_Permissão(item);
    };

    ExamReportTab::Setup report;
    report.db = m_setup.db;
    report.settings = m_setup.settings;
    report.folders = m_setup.folders;
    report.resolutionType = m_setup.resolutionType;
    report.printing = m_setup.printing;
    report.signing = m_setup.signing;
    report.permission = permission;
    report.userName = m_setup.userName;
    m_report = new ExamReportTab(report, exam, workspace, this);

    ExamStripArea::Setup strip;
    strip.db = m_setup.db;
    strip.settings = m_setup.settings;
    strip.folders = m_setup.folders;
    strip.userId = m_setup.signing.userId;
    strip.resolutionType = m_setup.resolutionType;
    strip.permission = permission;
    m_strip = new ExamStripArea(strip, exam, m_report->laudo(), this);
    // The strip's tags carry each image's crop to the printed page and tell
    // whether the exam has a video for the CD.
    m_report->setStripTags([model = QPointer<StripSelection>(m_strip->model())] {
        // The model is held through a QPointer. Once it is gone the loop condition fails at once
        // and an empty list comes back.
        QStringList tags;
        for (int slot = 0; model && slot < model->count(); ++slot)
            tags << model->tag(slot);
        return tags;
    });

    // The canvas is built only once the report and strip exist. Its setup, which includes the
    // strip size, is sent before the report and strip receive it and before startCanvas runs.
    m_pages = new ExamPageCanvas(exam, m_report->laudo(), m_report->view(), m_strip->model(), this);
    updateCanvasSetup();
    m_report->setPageCanvas(m_pages);
    m_strip->setPageCanvas(m_pages);
    m_report->startCanvas();

    ExamCaptureTab::Setup capture;
    capture.db = m_setup.db;
    capture.settings = m_setup.settings;
    capture.folders = m_setup.folders;
    capture.userId = m_setup.signing.userId;
    capture.permission = permission;
    capture.areaAllowed = m_setup.areaAllowed;
    m_capture = new ExamCaptureTab(capture, exam, m_strip, workspace, this);

    connect(m_report, &ExamReportTab::stageRequested, this, &ExamMediaArea::stageRequested);
    // The comment being typed prints with its image.
    connect(m_report, &ExamReportTab::aboutToPrint, m_strip->preview(), &ExamImagePreview::commit);
    connect(m_report, &ExamReportTab::aboutToPrint, m_strip, &ExamStripArea::selectFirstImage);
    connect(m_strip, &ExamStripArea::specialImagesRequested, this, &ExamMediaArea::specialImagesRequested);
    // A size change rebuilds and resends the whole canvas setup, because the strip size is part of
    // it.
    connect(m_strip, &ExamStripArea::sizeChanged, this, &ExamMediaArea::updateCanvasSetup);
    connect(m_capture, &ExamCaptureTab::stillPendingChanged, this, &ExamMediaArea::stillPendingChanged);
    // Without an exam nothing opens the canvas, and examShown stays false.
    if (exam)
        connect(exam, &CurrentExam::changed, this, &ExamMediaArea::onExamChanged);
}

// The parts are parented to the area, but deleting them here fixes their order. Each one leaves
// the area's children as it is deleted, so QObject cleanup does not delete it again.
ExamMediaArea::~ExamMediaArea()
{
    // The capture tab's live view goes first, then the canvas that points at
    // the strip and the report view.
    delete m_capture;
    delete m_pages;
    delete m_strip;
    delete m_report;
}

// The setup is rebuilt from m_setup and the strip's current size each time, so a changed folder or
// size reaches the canvas only through this call.
void ExamMediaArea::updateCanvasSetup()
{
    ExamPageCanvas::Setup canvas;
    canvas.db = m_setup.db;
    canvas.folders = m_setup.folders;
    canvas.userId = m_setup.signing.userId;
    canvas.resolutionType = m_setup.resolutionType;
    canvas.stripSize = m_strip->stripSize();
    m_pages->setSetup(canvas);
}

void ExamMediaArea::applyStyle(const QString &name, const QString &picturesFolder)
{
    // The folder is stored first so that updateCanvasSetup passes it to the canvas.
    m_setup.folders.interfacePictures = picturesFolder;
    updateCanvasSetup();
    m_capture->applyPictures(picturesFolder);
    m_report->applyStyle(name);
}

void ExamMediaArea::applyLoginFlags()
{
    m_report->applyLoginFlags();
}

// --- The exam ------------------------------------------------------------------

void ExamMediaArea::onExamChanged(ExamChanges changes)
{
    // An Opened change is decided by the exam's state now: open loads it, anything else closes.
    // Other flags carried in the same change are not looked at then.
    if (changes.testFlag(ExamChange::Opened)) {
        if (m_exam && m_exam->isOpen())
            openCurrentExam();
        else
            closeCurrentExam();
        return;
    }
    // The report refreshes the ready and signed state and the sign permission, and the canvas
    // reapplies the signature.
    if (changes.testFlag(ExamChange::Signature) || changes.testFlag(ExamChange::Ready)) {
        m_report->examStateChanged();
        m_pages->applySignature();
    }
}

void ExamMediaArea::openCurrentExam()
{
    // The active slot is cleared before the report and canvas load the new exam. The first image
    // is selected only after the pages have opened.
    m_strip->model()->setActive(-1);
    m_report->examOpened();
    // Read once per opening: any non-zero access to "AlterarLaudoAposAssinado" lets the canvas
    // change a signed report's pages.
    const bool mayChange = (m_setup.permission ? m_setup.permission(QStringLiteral("AlterarLaudoAposAssinado"))
                                               : Permissions::Verifica_Permissão(QStringLiteral("AlterarLaudoAposAssinado")))
                           != 0;
    m_shown = m_pages->openExam(mayChange);
    m_strip->selectFirstImage();
}

void ExamMediaArea::closeCurrentExam()
{
    m_pages->closeExam();
    // The report refreshes after closing, so with no open exam it shows unready, unsigned and the
    // plain sign permission.
    m_shown = false;
    m_report->examStateChanged();
}

void ExamMediaArea::refreshStageGrid()
{
    m_report->fillStageGrid();
}

// The checks run in this order, and a failed one keeps the workspace on the exam. Only when both
// pass does the canvas decide.
bool ExamMediaArea::leaveExam(bool addingNewExam)
{
    // The pending still would land in whatever exam is current when it is stored.
    if (isStillPending())
        return false;
    // The comment being typed belongs to this exam's image.
    if (!m_strip->preview()->commit())
        return false;
    return m_pages->leaveExam(addingNewExam);
}

bool ExamMediaArea::isStillPending() const
{
    return m_capture->isStillPending();
}

void ExamMediaArea::logOff()
{
    // At log-off the comment is committed but its result is ignored, and log-off goes on.
    m_strip->preview()->commit();
    ExamPdfSigning::logOff();
    m_capture->stopLive();
}

// --- Tabs and keys ---------------------------------------------------------------

void ExamMediaArea::reportTabShown()
{
    // The flag is kept here and in the strip, and the report view is made visible again each time
    // the tab shows.
    m_reportShown = true;
    m_strip->setReportShown(true);
    m_report->view()->show();
}

void ExamMediaArea::reportTabHidden()
{
    m_reportShown = false;
    m_strip->setReportShown(false);
}

void ExamMediaArea::captureTabShown()
{
    m_capture->shown();
}

void ExamMediaArea::captureTabHidden()
{
    m_capture->hidden();
}

bool ExamMediaArea::keyPressed(int key)
{
    // Presses go only to the capture tab; the strip reacts on release.
    return m_capture->keyPressed(key);
}

bool ExamMediaArea::keyReleased(int key)
{
    // The capture tab has first claim on a release. Otherwise Right/F11 and Left/F10 move in the
    // strip, told whether the live view runs; for example, Right released while live calls
    // advance(true).
    if (m_capture->keyReleased(key))
        return true;
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_F11:
        m_strip->model()->advance(m_capture->isLive());
        return true;
    case Qt::Key_Left:
    case Qt::Key_F10:
        m_strip->model()->back(m_capture->isLive());
        return true;
    default:
        return false;
    }
}
