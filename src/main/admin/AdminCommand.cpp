/*
 * Keeps the registry of vellumar-admin sub-commands and the helpers those commands share. Each
 * static Registrar inserts its command into one function-local list kept sorted by name, so all()
 * returns the commands in alphabetical order and find() searches that list in order. The helpers
 * load the configuration, open the shared database, split the arguments and read a password from a
 * file descriptor, a silent terminal or standard input.
 */
#include "main/admin/AdminCommand.h"

#include "app/ConfigReader.h"
#include "data/ConnectionString.h"
#include "data/Database.h"

#include <QCoreApplication>
#include <QFile>

#include <iostream>
#include <string>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

#include <algorithm>

namespace {
QList<AdminCommand> &registry()
{
    // The list is built on first use, so Registrars in other files that run during static
    // initialisation always find it constructed.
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
    // lower_bound places a new command before any command of the same name, so find returns the
    // one registered last.
    const auto at = std::lower_bound(commands.begin(), commands.end(), command.name,
                                     [](const AdminCommand &c, const QString &name) { return c.name < name; });
    commands.insert(at, std::move(command));
}

namespace {

bool readLine(std::istream &in, QString *line)
{
    std::string text;
    if (!std::getline(in, text))
        return false;
    // Drops the CR of a CR LF line end, so a line piped from a file with such endings compares
    // equal to one that was typed.
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    *line = QString::fromStdString(text);
    return true;
}

// From a terminal: asked twice without echo. Otherwise: one line of standard input.
bool askPassword(QTextStream &err, QString *password)
{
#ifdef Q_OS_UNIX
    if (isatty(STDIN_FILENO)) {
        termios saved;
        if (tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios quiet = saved;
            // Only echo is turned off. TCSAFLUSH also discards anything typed before the prompt.
            quiet.c_lflag &= ~tcflag_t(ECHO);
            QString first, second;
            err << "Password: " << Qt::flush;
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
            bool ok = readLine(std::cin, &first);
            err << '\n' << "Password again: " << Qt::flush;
            // The second prompt is read only when the first line arrived.
            ok = ok && readLine(std::cin, &second);
            // The terminal is restored before any result is checked, so no failure path leaves
            // echo off.
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
            err << '\n';
            if (!ok) {
                err << "no password was typed\n";
                return false;
            }
            if (first != second) {
                err << "the two passwords differ\n";
                return false;
            }
            *password = first;
            return true;
        }
    }
#endif
    // When stdin is not a terminal, or its settings cannot be read, one line is read without a
    // prompt and with no second asking.
    if (!readLine(std::cin, password)) {
        err << "no password on standard input\n";
        return false;
    }
    return true;
}

} // namespace

namespace AdminSupport {

bool loadConfig(const QStringList &args, ConfigReader *config, QTextStream &err)
{
    if (config->load(ConfigReader::locate(args, QCoreApplication::applicationDirPath()))) {
        // An exposed password only produces a warning; the configuration still counts as loaded.
        if (config->exposesPassword())
            err << config->exposedPasswordWarning() << '\n';
        return true;
    }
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
    // For an SQLite connection that fails with error number 53, it also prints the init-db command
    // for this configuration file.
    if (connection.engine() == ConnectionString::Engine::SQLite && error.number == 53)
        err << "create it first: vellumar-admin init-db --config " << config.fileName() << '\n';
    return false;
}

bool positionalArguments(const QStringList &args, QStringList *positional)
{
    positional->clear();
    for (qsizetype i = 0; i < args.size(); ++i) {
        // Example: "verify --config a.ini" gives ["verify"]. A final "--config" with no value
        // falls through and fails as an unknown option.
        if (args.at(i) == QLatin1String("--config") && i + 1 < args.size()) {
            ++i;
            continue;
        }
        if (args.at(i).startsWith(QLatin1String("--")))
            return false;
        *positional << args.at(i);
    }
    return true;
}

QStringList withoutPasswordOptions(const QStringList &args)
{
    QStringList rest;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // A trailing "--password-fd" with no value after it is kept in the result.
        if (args.at(i) == QLatin1String("--password-fd") && i + 1 < args.size()) {
            ++i;
            continue;
        }
        rest << args.at(i);
    }
    return rest;
}

bool readPassword(const QStringList &args, QTextStream &err, QString *password)
{
    // Only the first "--password-fd" counts.
    const qsizetype at = args.indexOf(QStringLiteral("--password-fd"));
    if (at < 0)
        return askPassword(err, password);
    bool number = false;
    const int fd = at + 1 < args.size() ? args.at(at + 1).toInt(&number) : -1;
    QFile in;
    // The descriptor stays open for its owner. A missing, non-numeric or negative value, or one
    // that cannot be opened, is refused.
    if (!number || fd < 0 || !in.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        err << "cannot read the password from file descriptor " << (at + 1 < args.size() ? args.at(at + 1) : QString()) << '\n';
        return false;
    }
    QByteArray bytes = in.readAll();
    // Every trailing CR and LF is removed, so "abc\r\n" yields "abc"; spaces stay part of the
    // password.
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    *password = QString::fromUtf8(bytes);
    return true;
}

} // namespace AdminSupport
