#include "admin/AdminCommand.h"

#include <QGuiApplication>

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
    // Printing lays out text, which needs a GUI application; the commands
    // run headless unless a platform was asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vellumar"));
    QCoreApplication::setApplicationName(QStringLiteral("Vellumar"));
    QTextStream out(stdout), err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(err);
    if (args.first() == QLatin1String("help")) {
        usage(out);
        return 0;
    }
    for (const AdminCommand &command : AdminCommand::all()) {
        if (command.name == args.first())
            return command.run(args.mid(1), out, err);
    }
    err << "unknown command: " << args.first() << '\n';
    return usage(err);
}
