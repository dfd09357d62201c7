#include "ConnectionString.h"
#include "ConfigReader.h"
#include "Database.h"
#include "schema/SchemaBuilder.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
int usage(QTextStream &err)
{
    err << "usage: vellumar-admin <command> [arguments]\n"
           "  version                 print the program version\n"
           "  check-db \"<connection>\" open the database of a connection text and report\n"
           "  init-db [--config FILE]  create or upgrade the schema of the shared and the local database\n";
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
    if (command == QLatin1String("init-db")) {
        ConfigReader config;
        if (!config.load(ConfigReader::locate(args, QCoreApplication::applicationDirPath()))) {
            err << "Ao ler o INI, ocorreu o seguinte erro:\n\n" << config.lastErrorNumber() << " - " << config.lastErrorText() << '\n';
            return 1;
        }
        const struct { const char *key; SchemaTarget target; const char *label; } targets[] = {
            {"MainConnectionString", SchemaTarget::Shared, "shared"},
            {"LocalConnectionString", SchemaTarget::Local, "local"},
        };
        for (const auto &t : targets) {
            const ConnectionString connection(config.value(QString::fromLatin1(t.key)));
            if (connection.toString().isEmpty())
                continue;
            Database::Error error;
            const QString name = QStringLiteral("admin-") + QLatin1String(t.label);
            if (!Database::open(name, connection, &error)) {
                err << "cannot open the " << t.label << " database " << connection.redacted() << ": " << error.number
                    << " - " << error.text << '\n';
                return 1;
            }
            QString text;
            const bool ok = SchemaBuilder::apply(QSqlDatabase::database(name), t.target, &text);
            Database::close(name);
            if (!ok) {
                err << "the " << t.label << " schema was not changed: " << text << '\n';
                return 1;
            }
            out << "schema of the " << t.label << " database is up to date\n";
        }
        return 0;
    }
    return usage(err);
}
