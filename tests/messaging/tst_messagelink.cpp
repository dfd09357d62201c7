/*
 * Tests MessageLink by sending texts between two instances over loopback and checking each send's
 * completion status. Peers is an in-memory directory keyed by entry id that the receiver consults
 * to check who is sending. Pair sets up a receiver and a sender on ephemeral ports, each with a
 * fresh key, and registers both in that directory. The rejected cases change one directory row or
 * the sender's identity before sending, and complete waits for the status reported for a given
 * send id.
 */
#include "messaging/MessageLink.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <map>

// The link between two workstations on loopback: a text arrives with its
// sender; a wrong key, an unknown or own entry, another address and an
// oversized text are rejected and never arrive; nobody listening and a
// silent peer end with their own status.
class tst_MessageLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void delivered();
    void rejected_data();
    void rejected();
    void noPeer_data();
    void noPeer();
    void refusesAllInterfaces();
};

namespace {

class Peers : public MessagePeers
{
public:
    std::optional<MessagePeer> find(int entryId) const override
    {
        const auto it = rows.find(entryId);
        // Unknown ids give nullopt, so erasing a row is enough to make its entry unknown.
        return it == rows.end() ? std::nullopt : std::optional<MessagePeer>(it->second);
    }
    std::map<int, MessagePeer> rows;
};

struct Pair {
    Peers peers;
    MessageLink receiver;
    MessageLink sender;
    // Default member initialisers run before the constructor body, so both keys exist by the time
    // setIdentity uses them.
    QByteArray senderKey = MessageLink::newKey();
    QByteArray receiverKey = MessageLink::newKey();

    Pair()
    {
        // Port 0 lets the system pick a free port, which the tests read back with port().
        receiver.listen(QHostAddress::LocalHost, 0);
        sender.listen(QHostAddress::LocalHost, 0);
        // Only the receiver is given the directory; the sender only needs an identity to send.
        receiver.setPeers(&peers);
        receiver.setIdentity(1, receiverKey);
        sender.setIdentity(2, senderKey);
        // Entry 1 is the receiver and entry 2 the sender, both on loopback with their own keys;
        // the rejected cases edit these rows.
        peers.rows[1] = {1, receiverKey, QHostAddress::LocalHost, QStringLiteral("WS1"), QStringLiteral("ana")};
        peers.rows[2] = {2, senderKey, QHostAddress::LocalHost, QStringLiteral("WS2"), QStringLiteral("joao")};
    }
};

// Waits for the send's completion; its status.
int complete(MessageLink &sender, int id)
{
    QSignalSpy done(&sender, &MessageLink::completed);
    // Polls for up to 200 waits of 50 ms, about 10 seconds, until any completion arrives.
    for (int i = 0; i < 200 && done.isEmpty(); ++i)
        done.wait(50);
    for (const QList<QVariant> &args : done)
        if (args.at(0).toInt() == id)
            return args.at(1).toInt();
    // -1 means no completion carried this send's id.
    return -1;
}

} // namespace

void tst_MessageLink::delivered()
{
    Pair p;
    QVERIFY(p.receiver.isListening());
    QSignalSpy arrived(&p.receiver, &MessageLink::arrived);
    // Non-ASCII letters and unusual characters check that the text arrives byte for byte.
    const QString text = QStringLiteral("0|WS2|joao|10:11:12|Olá, ação ###~~~ ok");
    const int id = p.sender.send(QHostAddress::LocalHost, p.receiver.port(), text);
    QCOMPARE(complete(p.sender, id), int(MessageLink::Sent));
    QTRY_COMPARE(arrived.size(), 1);
    QCOMPARE(arrived.first().at(0).toString(), text);
    // The second argument is the sender's address as the receiver saw it.
    QCOMPARE(arrived.first().at(1).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(arrived.first().at(3).value<MessagePeer>().login, QStringLiteral("joao"));
}

void tst_MessageLink::rejected_data()
{
    QTest::addColumn<QString>("case_");
    QTest::newRow("wrong key") << "key";
    QTest::newRow("unknown entry") << "unknown";
    QTest::newRow("own entry") << "own";
    QTest::newRow("another address") << "address";
    QTest::newRow("text too long") << "long";
}

void tst_MessageLink::rejected()
{
    QFETCH(QString, case_);
    Pair p;
    QString text = QStringLiteral("0|WS2|joao|10:11:12|oi");
    if (case_ == QLatin1String("key"))
        p.peers.rows[2].key = MessageLink::newKey();
    else if (case_ == QLatin1String("unknown"))
        p.peers.rows.erase(2);
    else if (case_ == QLatin1String("own"))
        p.sender.setIdentity(1, p.receiverKey);
    else if (case_ == QLatin1String("address"))
        p.peers.rows[2].address = QHostAddress(QStringLiteral("127.0.0.2"));
    else
        text = QString(MessageLink::MaxTextBytes + 1, QLatin1Char('x'));
    QSignalSpy arrived(&p.receiver, &MessageLink::arrived);
    const int id = p.sender.send(QHostAddress::LocalHost, p.receiver.port(), text);
    QCOMPARE(complete(p.sender, id), int(MessageLink::Rejected));
    // The short wait gives a late arrived signal time to show up.
    QTest::qWait(50);
    QCOMPARE(arrived.size(), 0);
}

void tst_MessageLink::noPeer_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("status");
    QTest::newRow("nobody listening") << false << int(MessageLink::Refused);
    QTest::newRow("a peer that never answers") << true << int(MessageLink::TimedOut);
}

void tst_MessageLink::noPeer()
{
    QFETCH(bool, silent);
    QFETCH(int, status);
    QTcpServer quiet;
    QVERIFY(quiet.listen(QHostAddress::LocalHost, 0));
    const quint16 port = quiet.serverPort();
    // Closing the server leaves a port where connections are refused, while the open one accepts
    // but never answers, so the 300 ms timeout applies.
    if (!silent)
        quiet.close();
    MessageLink sender;
    sender.setIdentity(2, MessageLink::newKey());
    sender.setTimeoutMs(300);
    const int id = sender.send(QHostAddress::LocalHost, port, QStringLiteral("0|WS2|joao|10:11:12|oi"));
    QCOMPARE(complete(sender, id), status);
    QVERIFY(!MessageLink::statusText(status).isEmpty());
}

void tst_MessageLink::refusesAllInterfaces()
{
    MessageLink link;
    // Listening on every interface is refused, and the refusal leaves an error text.
    QVERIFY(!link.listen(QHostAddress::Any, 0));
    QVERIFY(!link.isListening());
    QVERIFY(!link.errorText().isEmpty());
}

// The link needs no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(tst_MessageLink)
#include "tst_messagelink.moc"
