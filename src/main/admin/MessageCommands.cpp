/*
 * Implements the "messages" admin command. parse turns the arguments into Options. run then loads
 * the configuration, opens the shared database connection and settles which active workstation
 * this process acts as. For "stations" it only probes each recipient's TCP endpoint. For "send"
 * and "listen" it logs LOGIN into a server session, starts the messenger, and then either sends
 * one chat message and waits for the per-station results, or prints incoming messages. wait runs a
 * local event loop so that the messenger's asynchronous signals are delivered while run waits for
 * them.
 */
#include "app/ConfigKeys.h"
#include "app/ConfigReader.h"
#include "app/startup/NetworkInfo.h"
#include "app/startup/ServerSession.h"
#include "app/startup/WorkstationStore.h"
#include "data/Database.h"
#include "main/admin/AdminCommand.h"
#include "messaging/WorkstationMessenger.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSysInfo>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Name of the database connection that this command opens and closes; it differs from the
// connection names the other admin commands here use.
const QString kConnection = QStringLiteral("admin-messages");

const char *const kUsage =
    "usage: vellumar-admin messages stations [--computer NAME] [--config FILE]\n"
    "       vellumar-admin messages send (--station NAME | --all) --as LOGIN TEXT [--computer NAME] [--config FILE]\n"
    "       vellumar-admin messages listen --as LOGIN [--seconds N] [--computer NAME] [--config FILE]\n"
    "  The workstation is the configuration's WorkstationName, else --computer, else this computer's name;\n"
    "  send and listen log it in as LOGIN while they run, so the other workstations accept it.\n";

// Filled by parse. For send, exactly one of all and station is set. A seconds value of 0 means
// listen until the application's event loop ends.
struct Options {
    QString action, station, login, text, computer;
    bool all = false;
    int seconds = 0;
};

// An option takes its value only when another argument follows it. Otherwise it falls through to
// the "--" test and parsing fails, so a trailing "--as" is a usage error. The --config value is
// skipped here because loadConfig reads it from the same list. Every argument that is not an
// option is positional, and the first positional argument is the action. A non-numeric --seconds
// becomes 0.
bool parse(const QStringList &args, Options *o)
{
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool value = i + 1 < args.size();
        if (a == QLatin1String("--config") && value)
            ++i;
        else if (a == QLatin1String("--station") && value)
            o->station = args.at(++i);
        else if (a == QLatin1String("--as") && value)
            o->login = args.at(++i);
        else if (a == QLatin1String("--computer") && value)
            o->computer = args.at(++i);
        else if (a == QLatin1String("--seconds") && value)
            o->seconds = args.at(++i).toInt();
        else if (a == QLatin1String("--all"))
            o->all = true;
        else if (a.startsWith(QLatin1String("--")))
            return false;
        else
            positional << a;
    }
    o->action = positional.value(0);
    if (o->action == QLatin1String("stations"))
        return positional.size() == 1;
    if (o->action == QLatin1String("send")) {
        // For send, every word after the action is the message text, so "send hi there" gives "hi
        // there".
        o->text = positional.mid(1).join(QLatin1Char(' '));
        // Requires exactly one of --all and --station. With --all and no station: true != false
        // passes. With both, or with neither, the two sides are equal and parsing fails.
        return !o->login.isEmpty() && !o->text.isEmpty() && (o->all != !o->station.isEmpty());
    }
    if (o->action == QLatin1String("listen"))
        return positional.size() == 1 && !o->login.isEmpty() && o->seconds >= 0;
    return false;
}

// Runs a nested event loop. It stops as soon as done() returns true, checked every 20 ms, or when
// the time runs out, whichever comes first.
void wait(int milliseconds, const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    tick.start(20);
    // Because the loop is the context object, this single shot cannot fire after the loop is gone.
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

int run(const QStringList &args, QTextStream &out, QTextStream &err)
{
    Options o;
    // Exit code 2 means wrong usage, and 1 means a failure while running.
    if (!parse(args, &o)) {
        err << kUsage;
        return 2;
    }
    ConfigReader config;
    if (!AdminSupport::loadConfig(args, &config, err) || !AdminSupport::openShared(config, kConnection, err))
        return 1;
    int rc = 0;
    {
        QSqlDatabase db = QSqlDatabase::database(kConnection);
        // Precedence: the configured WorkstationName first, then --computer, then the host name.
        QString identity = config.value(ConfigKeys::WorkstationName).trimmed();
        if (identity.isEmpty())
            identity = o.computer.isEmpty() ? QSysInfo::machineHostName() : o.computer;
        WorkstationStore workstations(db);
        if (!workstations.find(identity)) {
            err << "no active workstation '" << identity << "' in the database; give --computer NAME\n";
            Database::close(kConnection);
            return 1;
        }
        // Replaces the looked-up text with the name the store holds, and that name is used from
        // here on.
        identity = workstations.name();
        WorkstationMessenger messenger(db, workstations.clinicId());
        if (o.action == QLatin1String("stations")) {
            for (const MessagingSession::Station &s : messenger.session().recipients(identity)) {
                QTcpSocket probe;
                probe.connectToHost(s.address, s.port);
                // Each probe blocks for up to 2000 ms, so a list of N silent stations can take up
                // to about 2N seconds.
                const bool answers = probe.waitForConnected(2000);
                probe.abort();
                out << s.workstation << '\t' << s.login << '\t' << s.address.toString() << ':' << s.port << '\t'
                    << (answers ? "answers" : "does not answer") << '\n';
            }
        } else {
            ServerSession server(db);
            // Only a Refused result stops the command; any other login result goes on to start the
            // messenger.
            if (server.login(identity, o.login, config.value(ConfigKeys::SessionLoginText), config.sessionLoginNumber())
                == ServerSession::LoginResult::Refused) {
                err << server.lastErrorText() << '\n';
                Database::close(kConnection);
                return 1;
            }
            const QString configured = config.value(ConfigKeys::MessagingAddress).trimmed();
            // MessagingAddress from the configuration wins; otherwise the address that
            // NetworkInfo::probe finds is used.
            const QHostAddress address(configured.isEmpty() ? NetworkInfo::probe().address : configured);
            // Started with port 0; for listen, the port in use is read back with port().
            if (!messenger.start(identity, o.login, address, 0)) {
                err << messenger.errorText() << '\n';
                rc = 1;
            } else if (o.action == QLatin1String("send")) {
                QList<MessagingSession::Station> to;
                // Station names match without regard to case; --all takes every recipient.
                for (const MessagingSession::Station &s : messenger.recipients())
                    if (o.all || s.workstation.compare(o.station, Qt::CaseInsensitive) == 0)
                        to << s;
                // With no target, rc becomes 1 but the flow goes on. The wait then ends at its
                // first tick, because 0 >= 0.
                if (to.isEmpty()) {
                    err << "no workstation to send to\n";
                    rc = 1;
                }
                int finished = 0;
                // The slot is connected before anything is sent, so that results reported during
                // sendTo are counted too. A status of 0 is success; any other status prints the
                // text and the status, and sets rc to 1.
                QObject::connect(&messenger, &WorkstationMessenger::sent, &messenger,
                                 [&](const MessagingSession::Station &s, const WireMessage &, int status, const QString &text) {
                                     ++finished;
                                     if (status == 0) {
                                         out << "sent to " << s.workstation << " (" << s.login << ")\n";
                                     } else {
                                         err << s.workstation << ": " << text << "  " << status << '\n';
                                         rc = 1;
                                     }
                                 });
                const WireMessage message = messenger.compose(WireMessage::Chat, o.text);
                for (const MessagingSession::Station &s : to)
                    messenger.sendTo(s, message);
                // Waits up to 15 s for one sent signal per target. Stations that have not reported
                // by then are neither printed nor counted against rc.
                wait(15000, [&] { return finished >= to.size(); });
            } else {
                QObject::connect(&messenger, &WorkstationMessenger::received, &messenger,
                                 [&out](const WireMessage &m, const QString &) {
                                     // Qt::endl flushes each line, so a script reading the output
                                     // sees every message as it arrives.
                                     out << m.time << ' ' << m.login << '@' << m.workstation << ": " << m.text << Qt::endl;
                                 });
                out << "listening as " << o.login << " on " << identity << " port " << messenger.port() << Qt::endl;
                // With --seconds the wait is bounded and never ends early. Without it, the
                // application's event loop runs until something quits it.
                if (o.seconds > 0)
                    wait(o.seconds * 1000, [] { return false; });
                else
                    QCoreApplication::exec();
            }
            // Reached on every path after a successful login, including a failed start, so that
            // the session is always logged out.
            messenger.stop();
            server.logout(identity);
        }
    }
    Database::close(kConnection);
    return rc;
}

// Registers run under the name "messages" together with its one-line help.
const AdminCommand::Registrar messagesCommand(
    {QStringLiteral("messages"),
     QStringLiteral("stations | send (--station NAME|--all) --as LOGIN TEXT | listen --as LOGIN [--seconds N]  messages "
                    "between the clinic's workstations from a script"),
     run});

} // namespace
