// A chat between two workstations on loopback, from the send to the line in
// the receiver's messages file (connection, signed frame, sender checked
// against the shared database, status byte, file rewritten), against a bare
// QTcpSocket exchange of the same number of bytes with a one-byte answer, in
// the same run.
#include "app/ConfigReader.h"
#include "app/Session.h"
#include "app/startup/ServerSession.h"
#include "data/schema/SchemaBuilder.h"
#include "messaging/MessageLink.h"
#include "messaging/MessageLists.h"
#include "messaging/MessageWire.h"
#include "messaging/WorkstationMessenger.h"
#include "workspace/WorkspaceMessaging.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Sent by both benchmarks, so the bare exchange puts the same text on the wire.
const QString kText = QStringLiteral("Laudo do exame 26000042AP liberado, pode entregar ao paciente.");

// Runs the event loop until `done` or a few seconds passed.
template<typename F> bool spinUntil(F done)
{
    // Five seconds; on expiry the caller skips the benchmark rather than hang.
    QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Each pass waits for events for at most 50 ms, then checks the condition and the deadline
        // again.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// One shared SQLite database holding a clinic and two active workstations, WS1 logged in as ana
// and WS2 as joao, each running its own WorkspaceMessaging on the loopback address; arrived counts
// chats the receiver got.
struct Clinic
{
    QTemporaryDir dir;
    QSqlDatabase db;
    int clinic = 0;
    // Declared after db and dir, so as members they are destroyed before the database and the
    // folder.
    std::unique_ptr<WorkspaceMessaging> sender, receiver;
    MessagingSession::Station to;
    int arrived = 0;

    bool open()
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(dir.filePath(QStringLiteral("clinica.db")));
        if (!db.open() || !SchemaBuilder::apply(db, SchemaTarget::Shared))
            return false;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("INSERT INTO Clinica (Nome_Clinica) VALUES ('Bench')"))
            || !q.exec(QStringLiteral("SELECT MAX(ID_Clinica) FROM Clinica")) || !q.next())
            return false;
        // The database is new, so the maximum id is the clinic just inserted.
        clinic = q.value(0).toInt();
        // Logs the workstations in only after their Computador rows exist under the new clinic.
        ServerSession session(db);
        for (const char *ws : {"WS1", "WS2"}) {
            q.prepare(QStringLiteral("INSERT INTO Computador (Nome, ID_Clinica, Ativo) VALUES (?, ?, 1)"));
            q.addBindValue(QString::fromLatin1(ws));
            q.addBindValue(clinic);
            if (!q.exec())
                return false;
        }
        session.login(QStringLiteral("WS1"), QStringLiteral("ana"), QString(), 0);
        session.login(QStringLiteral("WS2"), QStringLiteral("joao"), QString(), 0);
        const QString ini = dir.filePath(QStringLiteral("vellumar.ini"));
        {
            // In its own scope so QSettings is destroyed, and the ini written, before ConfigReader
            // loads it.
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue(QStringLiteral("MessagingAddress"), QStringLiteral("127.0.0.1"));
            settings.setValue(QStringLiteral("MessagingPort"), QStringLiteral("0"));
            // The trailing slash makes this the folder itself; the messages files go into the
            // temporary folder.
            settings.setValue(QStringLiteral("MessagesFolder"), dir.path() + QLatin1Char('/'));
        }
        ConfigReader::current().load(ini);
        // Receiver first, so it is already running when the sender's recipients are read; start()
        // overwrites the global Session, which ends up holding WS2's values.
        receiver = start(QStringLiteral("WS1"), QStringLiteral("ana"), 1);
        sender = start(QStringLiteral("WS2"), QStringLiteral("joao"), 2);
        if (!receiver || !sender)
            return false;
        // The receiver is the context object, so the connection ends with it.
        QObject::connect(receiver.get(), &WorkspaceMessaging::chatReceived, receiver.get(), [this] { ++arrived; });
        // Exactly one station must be offered, the other workstation; any other count fails the
        // setup.
        const auto stations = sender->messenger()->recipients();
        if (stations.size() != 1)
            return false;
        to = stations.first();
        return true;
    }

    // Resets the global Session and fills it for one workstation before starting its messaging;
    // returns null if start fails.
    std::unique_ptr<WorkspaceMessaging> start(const QString &ws, const QString &login, int user)
    {
        Session &s = Session::current();
        s = Session();
        s.messagingAvailable = true;
        s.workstationName = ws;
        s.currentUserLogin = login;
        s.currentUserId = user;
        s.currentClinicId = clinic;
        auto m = std::make_unique<WorkspaceMessaging>(db);
        return m->start(ConfigReader::current()) ? std::move(m) : nullptr;
    }
};

// Set in main before any benchmark runs; the benchmark dereferences it unchecked.
Clinic *g_clinic = nullptr;

void BM_ChatToReceiverFile(benchmark::State &state)
{
    Clinic &c = *g_clinic;
    int n = 0;
    for (auto _ : state) {
        // Compared against the value before the send, so the counter never needs resetting.
        const int before = c.arrived;
        c.sender->messenger()->sendTo(c.to, c.sender->messenger()->compose(WireMessage::Chat, kText));
        if (!spinUntil([&] { return c.arrived > before; })) {
            state.SkipWithError("the message did not arrive");
            return;
        }
        // A user's received list stays short: clear it now and then, untimed.
        if (++n % 100 == 0) {
            state.PauseTiming();
            c.receiver->lists()->clear(MessageLists::Received);
            c.sender->lists()->clear(MessageLists::Sent);
            state.ResumeTiming();
        }
    }
}

void BM_BareSocketExchange(benchmark::State &state)
{
    // The same bytes a chat puts on the wire: header, text and MAC.
    WireMessage m;
    m.type = WireMessage::Chat;
    m.workstation = QStringLiteral("WS2");
    m.login = QStringLiteral("joao");
    m.time = QStringLiteral("10:11:12");
    m.text = kText;
    // Built once outside the loop, so only the socket exchange is timed.
    const QByteArray frame = MessageLink::frame(7, MessageLink::newKey(), MessageWire::encode(m).toUtf8());

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost)) {
        state.SkipWithError("no loopback listener");
        return;
    }
    // Each accepted peer gets its own byte counter in a shared_ptr, kept alive by the lambda that
    // holds it.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, size = frame.size()] {
        while (QTcpSocket *peer = server.nextPendingConnection()) {
            auto received = std::make_shared<int>(0);
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, received, size] {
                *received += int(peer->readAll().size());
                // The frame can arrive over several readyRead signals; only when all its bytes are
                // in does the peer answer one zero byte and disconnect.
                if (*received >= size) {
                    peer->write("\0", 1);
                    peer->disconnectFromHost();
                }
            });
            // The peer deletes itself once the client is gone.
            QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    for (auto _ : state) {
        // A new client each iteration, so connecting is timed as well.
        QTcpSocket client;
        bool answered = false;
        QObject::connect(&client, &QTcpSocket::connected, &client, [&] { client.write(frame); });
        // Any byte read counts as the answer.
        QObject::connect(&client, &QTcpSocket::readyRead, &client, [&] { answered = !client.readAll().isEmpty(); });
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (!spinUntil([&] { return answered; })) {
            state.SkipWithError("no answer");
            return;
        }
        // Drops the connection at once instead of closing it gracefully.
        client.abort();
    }
}

BENCHMARK(BM_ChatToReceiverFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSocketExchange)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // No painting here, so a core application is enough.
    QCoreApplication app(argc, argv);
    Clinic clinic;
    if (!clinic.open()) {
        fprintf(stderr, "could not set up the two workstations\n");
        return 1;
    }
    g_clinic = &clinic;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Sender first, then receiver: the reverse of the order in which member destruction would
    // remove them.
    clinic.sender.reset();
    clinic.receiver.reset();
    return 0;
}
