#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

// One sub-command of vellumar-admin. Each command file registers its commands
// with a static AdminCommand::Registrar, so the tool's entry point never has
// to know them one by one.
struct AdminCommand
{
    using Run = std::function<int(const QStringList &args, QTextStream &out, QTextStream &err)>;

    QString name;
    QString usage;  // one line: arguments and what the command does
    Run run;

    static const QList<AdminCommand> &all();

    struct Registrar
    {
        explicit Registrar(AdminCommand command);
    };
};
