#include "ConnectionString.h"
#include "Database.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
int usage(QTextStream &err)
{
    err << "usage: vellumar-admin <command> [arguments]\n"
           "  version                 print the program version\n"
           "  check-db \"<connection>\" open the database of a connection text and report\n";
    return 2;
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(err);
    const QString command = args.first();
    if (command == QLatin1String("version")) {
        out << VELLUMAR_VERSION << '\n';
        return 0;
    }
    if (command == QLatin1String("check-db") && args.size() == 2) {
        const ConnectionString connection(args.at(1));
        Database::Error error;
        if (!Database::open(QStringLiteral("admin"), connection, &error)) {
            err << "cannot open " << connection.redacted() << ": " << error.number << " - " << error.text << '\n';
            return 1;
        }
        out << "opened " << connection.redacted() << '\n';
        Database::close(QStringLiteral("admin"));
        return 0;
    }
    return usage(err);
}
