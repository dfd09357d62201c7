#include "main/admin/AdminCommand.h"

#include "app/ConfigReader.h"
#include "data/ConnectionString.h"
#include "data/Database.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
QList<AdminCommand> &registry()
{
    static QList<AdminCommand> commands;
    return commands;
}
}

const QList<AdminCommand> &AdminCommand::all()
{
    return registry();
}

const AdminCommand *AdminCommand::find(const QString &name)
{
    for (const AdminCommand &command : registry()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

AdminCommand::Registrar::Registrar(AdminCommand command)
{
    auto &commands = registry();
    const auto at = std::lower_bound(commands.begin(), commands.end(), command.name,
                                     [](const AdminCommand &c, const QString &name) { return c.name < name; });
    commands.insert(at, std::move(command));
}

namespace AdminSupport {

bool loadConfig(const QStringList &args, ConfigReader *config, QTextStream &err)
{
    if (config->load(ConfigReader::locate(args, QCoreApplication::applicationDirPath())))
        return true;
    err << "Ao ler o INI, ocorreu o seguinte erro:\n\n" << config->lastErrorNumber() << " - " << config->lastErrorText() << '\n';
    return false;
}

bool openShared(const ConfigReader &config, const QString &connectionName, QTextStream &err)
{
    const ConnectionString connection(config.value(ConfigKeys::MainConnectionString));
    Database::Error error;
    if (Database::open(connectionName, connection, &error))
        return true;
    err << "cannot open the shared database " << connection.redacted() << ": " << error.number << " - " << error.text << '\n';
    return false;
}

} // namespace AdminSupport
