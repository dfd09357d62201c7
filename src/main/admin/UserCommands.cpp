/*
 * Implements the admin "user" command, which adds a user or sets a user's password in the shared
 * database. The arguments are checked in turn: parse handles the action, login and add-only
 * options, the login is validated, and then the configuration and the password are read from the
 * raw arguments; only after all that is the shared connection opened. Usage errors exit with 2 and
 * later failures with 1.
 */
#include "app/ConfigReader.h"
#include "app/users/UserStore.h"
#include "components/datalibrary/TransactionScope.h"
#include "data/ConnectionString.h"
#include "data/Database.h"
#include "main/admin/AdminCommand.h"

#include <QCoreApplication>


namespace {

const QString kConnection = QStringLiteral("admin-user");

const char *const kUsage =
    "usage: vellumar-admin user add LOGIN [--name NAME] [--master] [--profile PROFILE] [--password-fd N] [--config FILE]\n"
    "       vellumar-admin user passwd LOGIN [--password-fd N] [--config FILE]\n";

// Parsed command line; password is filled later by readPassword, not by parse.
struct Options
{
    QString action, login, name, profile, password;
    bool master = false;
};

// Returns false for any shape the usage does not allow. For example, "passwd bob --master" fails
// because --master, --name and --profile are accepted only with add, and an option that needs a
// value fails when it comes last, since hasValue is then false.
bool parse(const QStringList &args, Options *o)
{
    if (args.size() < 2 || (args.at(0) != QLatin1String("add") && args.at(0) != QLatin1String("passwd")))
        return false;
    o->action = args.at(0);
    o->login = args.at(1);
    if (o->login.startsWith(QLatin1String("--")))
        return false;
    const bool adding = o->action == QLatin1String("add");
    for (qsizetype i = 2; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--master") && adding) {
            o->master = true;
        } else if (a == QLatin1String("--config") && hasValue) {
            // The config file is read by loadConfig from the full arguments; here only its value
            // is stepped over.
            ++i;
        } else if (a == QLatin1String("--name") && hasValue && adding) {
            // A repeated --name or --profile keeps the last value.
            o->name = args.at(++i);
        } else if (a == QLatin1String("--profile") && hasValue && adding) {
            o->profile = args.at(++i);
        } else {
            return false;
        }
    }
    return true;
}

int user(const QStringList &args, QTextStream &out, QTextStream &err)
{
    Options o;
    // Password options are removed first, so parse never sees --password-fd; readPassword later
    // reads them from the unfiltered args.
    if (!parse(AdminSupport::withoutPasswordOptions(args), &o)) {
        err << kUsage;
        return 2;
    }
    QString why;
    if (!UserStore::isValidLogin(o.login, &why)) {
        err << why << '\n';
        return 2;
    }

    ConfigReader config;
    if (!AdminSupport::loadConfig(args, &config, err))
        return 1;
    if (!AdminSupport::readPassword(args, err, &o.password))
        return 1;
    if (o.password.isEmpty()) {
        err << "the password cannot be empty\n";
        return 1;
    }

    if (!AdminSupport::openShared(config, kConnection, err))
        return 1;
    int rc = 0;
    {
        // These objects live in their own block, so db, store and the transaction scope are gone
        // before Database::close releases the connection.
        QSqlDatabase db = QSqlDatabase::database(kConnection);
        UserStore store(db);
        if (o.action == QLatin1String("passwd")) {
            if (store.setPassword(o.login, o.password)) {
                const std::optional<UserRecord> changed = store.find(o.login);
                // Prints the login as stored when it can be read back, otherwise the trimmed login
                // that was given.
                out << "password of '" << (changed ? changed->login : o.login.trimmed()) << "' changed\n";
            } else {
                err << "the password was not changed: " << store.lastErrorText() << '\n';
                rc = 1;
            }
        } else {
            // The user and its profile go in together or not at all.
            TransactionScope scope(db);
            NewUser user;
            user.login = o.login;
            user.name = o.name;
            user.master = o.master;
            // id stays 0 when the transaction cannot begin, and a positive id marks a successful
            // add; a failed profile assignment also resets it to 0, so commit is skipped.
            int id = scope.begin() ? store.add(user, o.password) : 0;
            if (id > 0 && !o.profile.isEmpty() && !store.addToProfile(id, o.profile))
                id = 0;
            if (id > 0 && scope.commit()) {
                out << "user '" << o.login.trimmed() << "' added (id " << id << ")\n";
                if (o.profile.isEmpty())
                    out << "it has no profile yet: it can log in once a profile of the clinic is given to it\n";
            } else {
                // The store's own error is preferred; the transaction's error is shown only when
                // the store has none, as after a failed begin or commit.
                err << "the user was not added: "
                    << (store.hasError() ? store.lastErrorText() : scope.lastError().text()) << '\n';
                rc = 1;
            }
        }
    }
    Database::close(kConnection);
    return rc;
}

const AdminCommand::Registrar userCommand(
    {QStringLiteral("user"),
     QStringLiteral("add LOGIN [--name NAME] [--master] [--profile PROFILE] [--password-fd N] [--config FILE] | "
                    "passwd LOGIN [--password-fd N] [--config FILE]  add a user or set a password "
                    "(read from file descriptor N, else the terminal or standard input)"),
     user});

} // namespace
