#include "AdminCommand.h"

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

AdminCommand::Registrar::Registrar(AdminCommand command)
{
    auto &commands = registry();
    const auto at = std::lower_bound(commands.begin(), commands.end(), command.name,
                                     [](const AdminCommand &c, const QString &name) { return c.name < name; });
    commands.insert(at, std::move(command));
}
