/*
 * Implements two mail commands. mail-account stores a user's SMTP sending account with the logon
 * password read from standard input or a file descriptor, never from the command line. mail-test
 * sends a test message through the stored account. Both commands parse their arguments, then call
 * openUser, which loads the configuration, opens the shared connection and finds the user by
 * login. A MailAccount on that connection, with the SecretStore built from the configuration, then
 * saves or reads the account. Database::close runs after openUser whatever its result.
 */
#include "app/ConfigReader.h"
#include "app/SecretStore.h"
#include "app/users/UserStore.h"
#include "components/mail/MailTool.h"
#include "data/Database.h"
#include "delivery/MailAccount.h"
#include "delivery/clsSMTP.h"
#include "main/admin/AdminCommand.h"

#include <QSqlDatabase>

namespace {

const QString kConnection = QStringLiteral("admin-mail");

const char *const kAccountUsage =
    "usage: vellumar-admin mail-account LOGIN --host HOST [--port P] [--ssl] --from ADDRESS [--name NAME] [--logon NAME]\n"
    "                                   --password-stdin [--config FILE]\n"
    "  The logon password is read from standard input (or --password-fd N) and stored encrypted.\n";
const char *const kTestUsage = "usage: vellumar-admin mail-test LOGIN --to ADDRESS [--ca-file FILE] [--config FILE]\n"
    "  --ca-file: the certificates of the authorities to trust instead of the system's.\n";

struct AccountOptions
{
    // The login names the user whose account is set; passwordGiven records that one of the two
    // password options was present.
    QString login;
    MailAccount::Data data;
    bool passwordGiven = false;
};

bool parseAccount(const QStringList &args, AccountOptions *o)
{
    // Stays true when --port is absent, so only a port that is given but not numeric fails here.
    bool portOk = true;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool value = i + 1 < args.size();
        if (a == QLatin1String("--config") && value)
            ++i;
        else if (a == QLatin1String("--host") && value)
            o->data.host = args.at(++i).trimmed();
        else if (a == QLatin1String("--port") && value)
            o->data.port = args.at(++i).toInt(&portOk);
        else if (a == QLatin1String("--ssl"))
            o->data.ssl = true;
        else if (a == QLatin1String("--from") && value)
            o->data.address = args.at(++i).trimmed();
        else if (a == QLatin1String("--name") && value)
            o->data.name = args.at(++i).trimmed();
        else if (a == QLatin1String("--logon") && value)
            o->data.logonName = args.at(++i).trimmed();
        else if (a == QLatin1String("--password-stdin"))
            o->passwordGiven = true;
        else if (a.startsWith(QLatin1String("--")) || !o->login.isEmpty())
            return false;
        else
            o->login = a;
    }
    // Login, host and from address are required, and the port must lie in 0..65535: "70000" or
    // "smtp" is refused.
    return !o->login.isEmpty() && !o->data.host.isEmpty() && !o->data.address.isEmpty() && portOk
        && o->data.port >= 0 && o->data.port <= 65535;
}

// Opens the shared database and finds the user; false after saying why.
bool openUser(const QStringList &args, const QString &login, ConfigReader *config, UserRecord *user, QTextStream &err)
{
    // Returns false after printing the reason; the caller still closes the connection.
    if (!AdminSupport::loadConfig(args, config, err) || !AdminSupport::openShared(*config, kConnection, err))
        return false;
    UserStore users(QSqlDatabase::database(kConnection));
    const std::optional<UserRecord> found = users.find(login);
    if (!found) {
        // users.hasError separates a failed lookup, whose error text is appended, from a login
        // that does not exist.
        err << "no user '" << login << "'" << (users.hasError() ? ": " + users.lastErrorText() : QString()) << '\n';
        return false;
    }
    *user = *found;
    return true;
}

int mailAccount(const QStringList &args, QTextStream &out, QTextStream &err)
{
    AccountOptions o;
    // Checked on the raw arguments because withoutPasswordOptions removes --password-fd before
    // parseAccount sees them.
    o.passwordGiven = args.contains(QStringLiteral("--password-fd"));
    if (!parseAccount(AdminSupport::withoutPasswordOptions(args), &o) || !o.passwordGiven) {
        err << kAccountUsage;
        return 2;
    }
    // The address is checked before the password is read, so a bad address ends the command
    // without consuming the password input.
    if (!MailTool::isPlainAddress(o.data.address)) {
        err << "O endereço de e-mail '" << o.data.address << "' não é válido.\n";
        return 2;
    }
    QStringList passwordArgs;
    // passwordArgs holds "--password-fd N" when it was given and stays empty for --password-stdin.
    if (const qsizetype at = args.indexOf(QStringLiteral("--password-fd")); at >= 0)
        passwordArgs = args.mid(at, 2);
    if (!AdminSupport::readPassword(passwordArgs, err, &o.data.logonPassword))
        return 1;
    if (o.data.logonPassword.isEmpty()) {
        err << "the logon password cannot be empty\n";
        return 1;
    }

    ConfigReader config;
    UserRecord user;
    int rc = 0;
    if (!openUser(args, o.login, &config, &user, err)) {
        rc = 1;
    } else {
        // When left out, the sender's name is the user's name and the logon name is the from
        // address.
        if (o.data.name.isEmpty())
            o.data.name = user.name;
        if (o.data.logonName.isEmpty())
            o.data.logonName = o.data.address;
        MailAccount account(QSqlDatabase::database(kConnection), SecretStore::fromConfig(config));
        if (account.save(user.id, o.data)) {
            out << "mail account of '" << user.login << "' set: " << MailTool::serverUrl(o.data.host, o.data.port, o.data.ssl)
                << (o.data.ssl ? " (TLS required)" : "") << ", from " << MailTool::mailbox(o.data.name, o.data.address)
                << ", logon " << o.data.logonName << '\n';
        } else {
            err << "the mail account was not saved: " << account.lastErrorText() << '\n';
            rc = 1;
        }
    }
    Database::close(kConnection);
    return rc;
}

int mailTest(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString login, to, caFile;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool value = i + 1 < args.size();
        if (a == QLatin1String("--config") && value) {
            ++i;
        } else if (a == QLatin1String("--to") && value) {
            to = args.at(++i).trimmed();
        } else if (a == QLatin1String("--ca-file") && value) {
            caFile = args.at(++i);
        } else if (a.startsWith(QLatin1String("--")) || !login.isEmpty()) {
            err << kTestUsage;
            return 2;
        } else {
            login = a;
        }
    }
    // Both the login and --to are required; --ca-file is optional and stays empty when not given.
    if (login.isEmpty() || to.isEmpty()) {
        err << kTestUsage;
        return 2;
    }
    ConfigReader config;
    UserRecord user;
    int rc = 0;
    if (!openUser(args, login, &config, &user, err)) {
        rc = 1;
    } else {
        MailAccount account(QSqlDatabase::database(kConnection), SecretStore::fromConfig(config));
        // read fills the account's data from the database for this user id; on failure its error
        // text is printed.
        if (!account.read(user.id)) {
            err << account.lastErrorText() << '\n';
            rc = 1;
        } else {
            const MailAccount::Data &a = account.data();
            // The SMTP client is filled entirely from the stored account, plus the recipient and a
            // fixed subject and body.
            clsSMTP smtp;
            smtp.setCaFile(caFile);
            smtp.setHostSMTP(a.host);
            smtp.setPorta(a.port);
            smtp.setSSL(a.ssl);
            smtp.setLogonName(a.logonName);
            smtp.setLogonPassWord(a.logonPassword);
            smtp.setFromNameMSG(a.name);
            smtp.setFromAdressMSG(a.address);
            smtp.setToAdressMSG(to);
            smtp.setSubjectMSG(QStringLiteral("Mensagem de teste do Vellumar"));
            smtp.setBodyMSG(QStringLiteral("Esta mensagem de teste foi enviada pela conta de e-mail de '%1'.").arg(user.login));
            const bool sent = smtp.SendMessage();
            (sent ? out : err) << smtp.LastErrorCodeMSG() << " - " << smtp.LastErrorStringMSG() << '\n';
            rc = sent ? 0 : 1;
        }
    }
    Database::close(kConnection);
    return rc;
}

// mail-account is registered at static initialization together with its help text.
const AdminCommand::Registrar mailAccountCommand(
    {QStringLiteral("mail-account"),
     QStringLiteral("LOGIN --host HOST [--port P] [--ssl] --from ADDRESS [--name NAME] [--logon NAME] --password-stdin "
                    "[--config FILE]  set the user's sending account (the password, read from standard input, is stored "
                    "encrypted)"),
     mailAccount});
const AdminCommand::Registrar mailTestCommand(
    {QStringLiteral("mail-test"),
     QStringLiteral("LOGIN --to ADDRESS [--ca-file FILE] [--config FILE]  send a test message through the user's account and print the "
                    "code and text"),
     mailTest});

} // namespace
