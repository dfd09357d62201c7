#pragma once

#include "app/ClinicFolders.h"
#include "app/exam/CurrentExam.h"
#include "printing/ExamPrinting.h"
#include "printing/signing/ExamSigning.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>

#include <functional>
#include <memory>

class ExamCaptureTab;
class ExamPageCanvas;
class ExamReportTab;
class ExamStripArea;
class SettingsStore;
class QWidget;

// The media work area of the current exam in the main window: the report tab
// (ExamReportTab), the image strip under every tab (ExamStripArea), the
// capture tab (ExamCaptureTab) and the page canvas that ties the strip to
// the report pages. It follows the current exam: opening one fills the strip
// and then the pages; a sign, a withdrawal or a ready mark reaches the pages
// and the report view.
class ExamMediaArea : public QObject
{
    Q_OBJECT
public:
    struct Setup {
        QSqlDatabase db;
        SettingsStore *settings = nullptr;      // not owned; nullptr: the user's store
        ClinicFolders folders;
        int resolutionType = 1;                 // the workstation's screen-layout type
        ExamPrinting::Context printing;
        ExamSigning::Context signing;
        QString userName;                       // the session user's name
        // Verifica_Permissão and ProfileAreaAllowed; unset: the session profile's.
        std::function<int(const QString &item)> permission;
        std::function<bool(int area)> areaAllowed;

        // The configured folders, the session's user, clinic and profile.
        static Setup fromSession(const QSqlDatabase &db);
    };

    // `workspace` is the window the live picture is shown in (the main window).
    ExamMediaArea(Setup setup, CurrentExam *exam, QWidget *workspace, QObject *parent = nullptr);
    ~ExamMediaArea() override;

    ExamReportTab *report() const { return m_report; }
    ExamStripArea *strip() const { return m_strip; }
    ExamCaptureTab *capture() const { return m_capture; }
    ExamPageCanvas *pages() const { return m_pages; }

    // Whether the current exam's strip and pages could be shown when it opened.
    bool examShown() const { return m_shown; }

    // Leaving the exam before any switch: false while a still is pending or
    // when its pages could not be saved, and the workspace stays on it.
    bool leaveExam(bool addingNewExam = false);
    // A still is on its way into the exam: exam switching and log-off wait.
    bool isStillPending() const;
    // Log-off: the held certificate password is dropped and the live view stops.
    void logOff();
    // After a login: the page canvas's may-remove-page flag from "RemoverPagina".
    void applyLoginFlags();

    // The tabs of the main window.
    void reportTabShown();
    void reportTabHidden();
    void captureTabShown();
    void captureTabHidden();
    bool isReportTabShown() const { return m_reportShown; }

    // The main window's keys: F10/F11 and the arrows move in the strip, F12
    // and the colour keys act on the live view. True when taken.
    bool keyPressed(int key);
    bool keyReleased(int key);

    // Another visual style: its name for the report view, its pictures folder
    // (InterfacePicturesFolder) for the capture tab and the strip's placeholder.
    void applyStyle(const QString &name, const QString &picturesFolder);

    // The stages of the current exam changed: the report view's grid again.
    void refreshStageGrid();

Q_SIGNALS:
    void stillPendingChanged(bool pending);
    // EtapaAbrir: the stage window on that stage.
    void stageRequested(int stageId);
    // "Especiais" of the image menu: the exam type's reference images.
    void specialImagesRequested();

private:
    void onExamChanged(ExamChanges changes);
    void openCurrentExam();
    void closeCurrentExam();
    void updateCanvasSetup();

    Setup m_setup;
    std::unique_ptr<SettingsStore> m_ownSettings;
    QPointer<CurrentExam> m_exam;
    bool m_shown = false;
    bool m_reportShown = false;

    ExamReportTab *m_report = nullptr;
    ExamStripArea *m_strip = nullptr;
    ExamCaptureTab *m_capture = nullptr;
    ExamPageCanvas *m_pages = nullptr;
};
