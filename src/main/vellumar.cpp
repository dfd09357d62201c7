/*
 * Entry point of the desktop program: it sets up the application and the widget message boxes,
 * answers --version, then lets ProgramWindows start the session and runs the event loop until an
 * exit request, with a session heartbeat running meanwhile.
 */
#include "app/Session.h"
#include "app/startup/SessionHeartbeat.h"
#include "app/startup/SingleInstance.h"
#include "app/startup/StartupSequence.h"
#include "app/WidgetMessageService.h"
#include "components/datalibrary/DataEnvironment.h"
#include "workspace/ProgramWindows.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vellumar"));
    QApplication::setApplicationName(QStringLiteral("Vellumar"));
    QApplication::setApplicationVersion(QStringLiteral(VELLUMAR_VERSION));
    // The windows come and go (log-off, exit); only an exit request ends the run.
    QApplication::setQuitOnLastWindowClosed(false);
    // boxes lives on main's stack, so the message service instance stays valid for the whole run.
    WidgetMessageService boxes;
    MessageService::setInstance(&boxes);

    const QStringList arguments = app.arguments().mid(1);
    if (arguments.contains(QStringLiteral("--version"))) {
        QTextStream(stdout) << "Vellumar " << VELLUMAR_VERSION << '\n';
        return 0;
    }

    SingleInstance instance;
    ProgramWindows windows(StartupSequence::systemHost(arguments, instance));
    // A failed start ends the program with the code ProgramWindows reports, before the heartbeat
    // or the event loop starts.
    if (!windows.start())
        return windows.exitCode();
    SessionHeartbeat heartbeat;
    heartbeat.start(DataEnvironment::instance().sharedConnectionName(), Session::current().workstationName);
    QObject::connect(&windows, &ProgramWindows::exitRequested, &app, [&app](int code) { app.exit(code); });
    const int code = app.exec();
    // The heartbeat is stopped before the connections are closed, since it was started on the
    // shared connection's name.
    heartbeat.stop();
    DataEnvironment::instance().closeConnections();
    return code;
}
