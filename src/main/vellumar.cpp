#include "datalibrary/DataEnvironment.h"
#include "Session.h"
#include "startup/SessionHeartbeat.h"
#include "startup/SingleInstance.h"
#include "startup/StartupSequence.h"
#include "startup/frmAbout.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vellumar"));
    QApplication::setApplicationName(QStringLiteral("Vellumar"));
    QApplication::setApplicationVersion(QStringLiteral(VELLUMAR_VERSION));

    const QStringList arguments = app.arguments().mid(1);
    if (arguments.contains(QStringLiteral("--version"))) {
        QTextStream(stdout) << "Vellumar " << VELLUMAR_VERSION << '\n';
        return 0;
    }

    SingleInstance instance;
    auto *start = new frmAbout(StartupSequence::systemHost(arguments, instance));
    start->setAttribute(Qt::WA_DeleteOnClose);
    if (!start->load()) {
        const int code = start->exitCode();
        delete start;
        return code;
    }
    SessionHeartbeat heartbeat;
    heartbeat.start(DataEnvironment::instance().sharedConnectionName(), Session::current().workstationName);
    QObject::connect(start, &frmAbout::exitRequested, &app, [&app](int code) { app.exit(code); });
    start->show();
    const int code = app.exec();
    heartbeat.stop();
    DataEnvironment::instance().closeConnections();
    return code;
}
