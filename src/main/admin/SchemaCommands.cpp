/*
 * Implements three admin commands and registers each by name at static initialization: version
 * prints the build version, check-db opens and closes one connection text to report whether it
 * works, and init-db reads the configuration and applies the schema to the shared and then the
 * local database. Each command returns 0 on success, 1 when a database or the schema step fails,
 * and 2 on wrong usage.
 */
#include "app/ConfigReader.h"
#include "data/ConnectionString.h"
#include "data/Database.h"
#include "data/schema/SchemaBuilder.h"
#include "main/admin/AdminCommand.h"

#include <QCoreApplication>

namespace {

int version(const QStringList &, QTextStream &out, QTextStream &)
{
    out << VELLUMAR_VERSION << '\n';
    return 0;
}

int checkDb(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // Exactly one argument, the quoted connection text shown in the usage, is accepted; anything
    // else is usage error 2.
    if (args.size() != 1) {
        err << "usage: vellumar-admin check-db \"<connection>\"\n";
        return 2;
    }
    const ConnectionString connection(args.first());
    Database::Error error;
    // The connection is opened under the name "admin" only to test it, and is closed again right
    // after the success message.
    if (!Database::open(QStringLiteral("admin"), connection, &error)) {
        err << "cannot open " << connection.redacted() << ": " << error.number << " - " << error.text << '\n';
        return 1;
    }
    out << "opened " << connection.redacted() << '\n';
    Database::close(QStringLiteral("admin"));
    return 0;
}

int initDb(const QStringList &args, QTextStream &out, QTextStream &err)
{
    ConfigReader config;
    if (!AdminSupport::loadConfig(args, &config, err))
        return 1;
    const struct { ConfigKey key; SchemaTarget target; const char *label; } targets[] = {
        {ConfigKeys::MainConnectionString, SchemaTarget::Shared, "shared"},
        {ConfigKeys::LocalConnectionString, SchemaTarget::Local, "local"},
    };
    // The shared target is handled first and a failure returns at once, so the local database is
    // then left untouched while the shared one may already have been changed.
    for (const auto &t : targets) {
        const ConnectionString connection(config.value(t.key));
        // An empty connection text skips that database instead of failing, so a configuration with
        // only one of them still succeeds.
        if (connection.toString().isEmpty())
            continue;
        Database::Error error;
        const QString name = QStringLiteral("admin-") + QLatin1String(t.label);
        // Set-up creates the database files it is pointed at.
        if (!Database::open(name, connection, &error, Database::OpenMode::MayCreate)) {
            err << "cannot open the " << t.label << " database " << connection.redacted() << ": " << error.number
                << " - " << error.text << '\n';
            return 1;
        }
        QString text;
        const bool ok = SchemaBuilder::apply(QSqlDatabase::database(name), t.target, &text);
        // The connection is closed before the result is checked, so it is released on both
        // outcomes.
        Database::close(name);
        if (!ok) {
            err << "the " << t.label << " schema was not changed: " << text << '\n';
            return 1;
        }
        out << "schema of the " << t.label << " database is up to date\n";
    }
    return 0;
}

const AdminCommand::Registrar versionCommand({QStringLiteral("version"), QStringLiteral("print the program version"), version});
const AdminCommand::Registrar checkDbCommand({QStringLiteral("check-db"),
                                              QStringLiteral("\"<connection>\"  open the database of a connection text and report"),
                                              checkDb});
const AdminCommand::Registrar initDbCommand(
    {QStringLiteral("init-db"),
     QStringLiteral("[--config FILE]  create or upgrade the schema of the shared and the local database"), initDb});

}
