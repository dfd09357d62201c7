/*
 * Entry point of the admin tool: it looks up the command named by the first argument, creates a
 * headless or GUI application to suit it, and runs it with the remaining arguments, printing the
 * list of registered commands for help, no command or an unknown one.
 */
#include "main/admin/AdminCommand.h"

#include <QGuiApplication>

#include <memory>

namespace {
int usage(QTextStream &out)
{
    out << "usage: vellumar-admin <command> [arguments]\n";
    for (const AdminCommand &command : AdminCommand::all())
        out << "  " << command.name << ' ' << command.usage << '\n';
    return 2;
}
}

int main(int argc, char *argv[])
{
    // The command is found from the raw argv before any application exists, because whether it
    // needs a GUI decides which application class is created.
    const AdminCommand *command = argc > 1 ? AdminCommand::find(QString::fromLocal8Bit(argv[1])) : nullptr;
    // Only printing needs a GUI application; it runs headless unless a
    // platform was asked for.
    std::unique_ptr<QCoreApplication> app;
    if (command && command->needsGui) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Vellumar"));
    QCoreApplication::setApplicationName(QStringLiteral("Vellumar"));
    QTextStream out(stdout), err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    // No command prints the usage to standard error and exits with 2; the help forms print it to
    // standard output and exit with 0.
    if (args.isEmpty())
        return usage(err);
    if (args.first() == QLatin1String("help") || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        usage(out);
        return 0;
    }
    if (command)
        return command->run(args.mid(1), out, err);
    err << "unknown command: " << args.first() << '\n';
    return usage(err);
}
