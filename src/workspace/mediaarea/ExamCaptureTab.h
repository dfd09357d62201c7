#pragma once

#include "app/ClinicFolders.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>

#include <functional>
#include <memory>

class CaptureBoard;
class CaptureController;
class CapturePanel;
class CurrentExam;
class ExamFrameSink;
class ExamStripArea;
class SettingsStore;
class QWidget;

// The "Captura" tab: the capture board's live picture over the main window,
// the capture panel, and the stills stored into the current exam's strip.
class ExamCaptureTab : public QObject
{
    Q_OBJECT
public:
    struct Setup {
        QSqlDatabase db;
        SettingsStore *settings = nullptr;   // not owned
        ClinicFolders folders;               // images, unedited, video; the style's pictures
        int userId = 0;
        std::function<int(const QString &item)> permission;
        std::function<bool(int area)> areaAllowed;
    };

    // `workspace` is the window the live picture is shown in (the main window).
    ExamCaptureTab(const Setup &setup, CurrentExam *exam, ExamStripArea *strip, QWidget *workspace, QObject *parent = nullptr);
    ~ExamCaptureTab() override;

    // Not parented: the main window takes it into its tab.
    QWidget *widget() const { return m_tab; }
    CaptureController *controller() const { return m_capture; }
    CapturePanel *panel() const { return m_panel; }
    bool boardPresent() const;

    void shown();
    void hidden();
    // A still is on its way into the exam.
    bool isStillPending() const;
    void stopLive();
    void applyPictures(const QString &picturesFolder);

    // The main window's keys for the live view; true when taken.
    bool keyPressed(int key);
    bool keyReleased(int key);
    bool isLive() const;

Q_SIGNALS:
    void stillPendingChanged(bool pending);

private:
    class Host;
    void updateLiveRect();
    int permission(const QString &item) const;

    Setup m_setup;
    QPointer<CurrentExam> m_exam;
    QPointer<ExamStripArea> m_strip;
    QPointer<QWidget> m_workspace;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<ExamFrameSink> m_sink;
    CaptureBoard *m_board = nullptr;
    CaptureController *m_capture = nullptr;
    CapturePanel *m_panel = nullptr;
    QPointer<QWidget> m_tab;
    QWidget *m_livePlace = nullptr;
};
