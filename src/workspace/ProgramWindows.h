#pragma once

#include "app/startup/frmAbout.h"
#include "app/startup/StartupSequence.h"
#include "workspace/frmPrincipal.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <memory>

class MessageEnvelope;
class WorkspaceMessaging;

// The windows of a run of the program: the start window logs a user in, the
// main window follows at its position; a log-off brings a new start window
// at the main window's position, which then closes the other windows; the
// exit of either ends the program.
class ProgramWindows : public QObject
{
    Q_OBJECT
public:
    explicit ProgramWindows(StartupSequence::Host host, QObject *parent = nullptr);
    ~ProgramWindows() override;

    // Loads and shows the start window. False when the program must end at
    // once; exitCode() then tells how.
    bool start();
    int exitCode() const { return m_exitCode; }

    frmAbout *loginWindow() const { return m_login.data(); }
    frmPrincipal *mainWindow() const { return m_main.data(); }
    // The logged-in user's messaging and its envelope (null when logged out).
    WorkspaceMessaging *messaging() const { return m_messaging.get(); }
    MessageEnvelope *envelope() const { return m_envelope.get(); }

    // Delay before the start window shown after a log-off closes the others.
    static constexpr int CloseOthersDelay = 100;

Q_SIGNALS:
    // The workstation was logged out; the program ends with `code`.
    void exitRequested(int code);

private:
    frmAbout *newLoginWindow();
    void onLoggedIn(const QPoint &position);
    void onLogOff(const QPoint &position);

    StartupSequence::Host m_host;
    QPointer<frmAbout> m_login;
    QPointer<frmPrincipal> m_main;
    // The logged-in user's messages between workstations.
    std::unique_ptr<WorkspaceMessaging> m_messaging;
    std::unique_ptr<MessageEnvelope> m_envelope;
    int m_exitCode = 0;
};
