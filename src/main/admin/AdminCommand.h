#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

class ConfigReader;

// One sub-command of vellumar-admin. Each command file registers its commands
// with a static AdminCommand::Registrar, so the tool's entry point never has
// to know them one by one.
struct AdminCommand
{
    using Run = std::function<int(const QStringList &args, QTextStream &out, QTextStream &err)>;

    QString name;
    QString usage;  // one line: arguments and what the command does
    Run run;
    // Lays out text or pictures (printing), so it needs a GUI application.
    bool needsGui = false;

    static const QList<AdminCommand> &all();
    // The command of that name, nullptr when there is none.
    static const AdminCommand *find(const QString &name);

    struct Registrar
    {
        explicit Registrar(AdminCommand command);
    };
};

// What the commands that work on a clinic's databases share.
namespace AdminSupport {

// Loads the configuration the arguments name (--config FILE, or the usual
// places); false after printing the reason.
bool loadConfig(const QStringList &args, ConfigReader *config, QTextStream &err);
// Opens the configuration's shared database under `connectionName`; false
// after printing the reason (without the connection's password).
bool openShared(const ConfigReader &config, const QString &connectionName, QTextStream &err);

// A password never travels on the command line, where other users of the
// computer see it: it is read from the file descriptor of "--password-fd N",
// else asked twice without echo on a terminal, else one line of standard
// input. False after printing the reason.
bool readPassword(const QStringList &args, QTextStream &err, QString *password);
// The arguments without "--password-fd N" (what is left to parse).
QStringList withoutPasswordOptions(const QStringList &args);
// The positional arguments, "--config FILE" left out; false when another
// option is given.
bool positionalArguments(const QStringList &args, QStringList *positional);

} // namespace AdminSupport
