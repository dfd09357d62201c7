#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <optional>

class QTcpServer;
class QTcpSocket;

// A login entry of the clinic that may send to this workstation: the key it
// signs with and the address it was recorded at.
struct MessagePeer
{
    int entryId = 0;
    QByteArray key;
    QHostAddress address;
    QString workstation;
    QString login;
};

// Looks up the sender of an arriving message (the shared database's login
// entries, or a table in the tests).
Q_DECLARE_METATYPE(MessagePeer)

class MessagePeers
{
public:
    virtual ~MessagePeers() = default;
    // Only entries that are active and of this workstation's clinic.
    virtual std::optional<MessagePeer> find(int entryId) const = 0;
};

// One text per connection between workstations, on the UI thread. A frame is
// the sender's login entry id and the text's length (4 bytes each, big
// endian), the UTF-8 text and an HMAC-SHA-256 over both with the sender's
// key; the receiver answers one status byte, 0 when it took the text. A text
// is taken only from a known entry other than our own, from the address the
// entry was recorded at, under a MAC that verifies; anything else is answered
// "rejected" and dropped.
class MessageLink : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxTextBytes = 16 * 1024;
    static constexpr int KeyBytes = 32;
    enum Status { Sent = 0, Refused = 1, TimedOut = 2, Unreachable = 3, Rejected = 4 };

    explicit MessageLink(QObject *parent = nullptr);
    ~MessageLink() override;

    // A fresh random key (libsodium) for this workstation's login entry.
    static QByteArray newKey();
    static QByteArray frame(int entryId, const QByteArray &key, const QByteArray &utf8Text);

    // Never all interfaces: the caller gives the workstation's own address.
    bool listen(const QHostAddress &address, quint16 port);
    void close();
    bool isListening() const;
    quint16 port() const;
    QHostAddress address() const;
    QString errorText() const { return m_error; }

    void setPeers(const MessagePeers *peers) { m_peers = peers; }
    void setIdentity(int ownEntryId, const QByteArray &key);
    // How long a send waits for the connection and the answer.
    void setTimeoutMs(int milliseconds) { m_timeoutMs = milliseconds; }

    // Sends one text; completed() follows once with this send's number.
    int send(const QHostAddress &address, quint16 port, const QString &text);

    // The words of a completion status.
    static QString statusText(int status);

Q_SIGNALS:
    void completed(int sendId, int status, const QString &text);
    void arrived(const QString &text, const QString &address, quint16 port, const MessagePeer &peer);

private:
    void onNewConnection();
    void onIncoming(QTcpSocket *socket);
    void answer(QTcpSocket *socket, quint8 status);
    void finishSend(QTcpSocket *socket, int status);

    QTcpServer *m_server = nullptr;
    const MessagePeers *m_peers = nullptr;
    int m_ownEntry = 0;
    QByteArray m_key;
    int m_timeoutMs = 5000;
    int m_nextSend = 0;
    QString m_error;
    QHash<QTcpSocket *, QByteArray> m_incoming;
    QHash<QTcpSocket *, int> m_outgoing;
};
