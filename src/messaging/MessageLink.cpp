/*
 * Sends and receives single signed texts over TCP between workstations. send() opens a socket,
 * writes frame() once connected and reads the one status byte; every outcome ends in finishSend(),
 * which emits completed() once. On the receiving side, onNewConnection() keeps each socket in
 * m_incoming with a buffer and a timeout, onIncoming() waits for a whole frame and checks it
 * against the peer found through m_peers, and answer() replies and starts the disconnect.
 * Receiving accepts nothing until setPeers() has been given a lookup.
 */
#include "messaging/MessageLink.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <sodium.h>

namespace {

constexpr int kHeaderBytes = 8;
constexpr int kMacBytes = crypto_auth_hmacsha256_BYTES;

QHostAddress plain(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : address;
}

QByteArray mac(const QByteArray &key, const QByteArray &data)
{
    // The MAC is 32 bytes, and the key is read as HMAC-SHA-256's fixed 32-byte key.
    QByteArray out(kMacBytes, '\0');
    crypto_auth_hmacsha256(reinterpret_cast<unsigned char *>(out.data()), reinterpret_cast<const unsigned char *>(data.constData()),
                           quint64(data.size()), reinterpret_cast<const unsigned char *>(key.constData()));
    return out;
}

} // namespace

MessageLink::MessageLink(QObject *parent)
    : QObject(parent)
{
    // The static local runs sodium_init() once per process, when the first instance is built.
    static const bool ready = sodium_init() >= 0;
    Q_UNUSED(ready)
}

MessageLink::~MessageLink()
{
    close();
}

QByteArray MessageLink::newKey()
{
    QByteArray key(KeyBytes, '\0');
    randombytes_buf(key.data(), size_t(key.size()));
    return key;
}

QByteArray MessageLink::frame(int entryId, const QByteArray &key, const QByteArray &utf8Text)
{
    // For entry 7 and the text "oi", the frame is 00000007 00000002 'o' 'i' followed by the
    // 32-byte MAC over those 10 bytes, 42 bytes in all.
    QByteArray data(kHeaderBytes, '\0');
    qToBigEndian<quint32>(quint32(entryId), data.data());
    qToBigEndian<quint32>(quint32(utf8Text.size()), data.data() + 4);
    data += utf8Text;
    return data + mac(key, data);
}

bool MessageLink::listen(const QHostAddress &address, quint16 port)
{
    // Any earlier server is closed first, so the link listens on one address at a time.
    close();
    m_server = new QTcpServer(this);
    // A wildcard is refused because send() binds to the server's address as its source, and the
    // receiver compares that source with the address the entry was recorded at.
    if (address == QHostAddress::Any || address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6) {
        m_error = QStringLiteral("O endereço de mensagens deve ser o da estação, não todos os endereços.");
        close();
        return false;
    }
    if (!m_server->listen(address, port)) {
        m_error = m_server->errorString();
        close();
        return false;
    }
    connect(m_server, &QTcpServer::newConnection, this, &MessageLink::onNewConnection);
    m_error.clear();
    return true;
}

void MessageLink::close()
{
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
}

bool MessageLink::isListening() const
{
    return m_server && m_server->isListening();
}

quint16 MessageLink::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QHostAddress MessageLink::address() const
{
    return m_server ? m_server->serverAddress() : QHostAddress();
}

void MessageLink::setIdentity(int ownEntryId, const QByteArray &key)
{
    m_ownEntry = ownEntryId;
    m_key = key;
}

QString MessageLink::statusText(int status)
{
    switch (status) {
    // Sent has no words; Rejected and any unknown status share the default text.
    case Sent: return QString();
    case Refused: return QStringLiteral("A estação recusou a conexão.");
    case TimedOut: return QStringLiteral("A estação não respondeu a tempo.");
    case Unreachable: return QStringLiteral("A estação não foi encontrada na rede.");
    default: break;
    }
    return QStringLiteral("A estação não aceitou a mensagem.");
}

// --- Receiving ------------------------------------------------------------------

void MessageLink::onNewConnection()
{
    // The loop drains every pending connection and stops at once if the server has been closed.
    while (QTcpSocket *socket = m_server ? m_server->nextPendingConnection() : nullptr) {
        // Accepted sockets become children of this object rather than the server, so close() does
        // not take connections still being read.
        socket->setParent(this);
        // An entry in m_incoming marks the socket as still waiting for its frame; answer() removes
        // it.
        m_incoming.insert(socket, QByteArray());
        // A peer that never finishes its frame is dropped.
        QTimer::singleShot(m_timeoutMs, socket, [this, socket] {
            if (m_incoming.contains(socket)) {
                m_incoming.remove(socket);
                socket->abort();
                socket->deleteLater();
            }
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onIncoming(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_incoming.remove(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before readyRead was connected are handled at once.
        if (socket->bytesAvailable() > 0)
            onIncoming(socket);
    }
}

void MessageLink::answer(QTcpSocket *socket, quint8 status)
{
    // Removing the socket first makes later readyRead data and the timeout ignore it.
    m_incoming.remove(socket);
    socket->write(QByteArray(1, char(status)));
    // disconnectFromHost() sends the pending status byte before closing, and the disconnected
    // handler then deletes the socket.
    socket->disconnectFromHost();
}

void MessageLink::onIncoming(QTcpSocket *socket)
{
    if (!m_incoming.contains(socket))
        return;
    QByteArray &buffer = m_incoming[socket];
    buffer += socket->readAll();
    if (buffer.size() < kHeaderBytes)
        return;
    const int entryId = int(qFromBigEndian<quint32>(buffer.constData()));
    const quint32 length = qFromBigEndian<quint32>(buffer.constData() + 4);
    // An oversized length is refused from the header alone, before its text is buffered.
    if (length > quint32(MaxTextBytes)) {
        answer(socket, 1);
        return;
    }
    // With a 2-byte text the whole frame is 8 + 2 + 32 = 42 bytes; anything shorter waits for more
    // data.
    const int total = kHeaderBytes + int(length) + kMacBytes;
    if (buffer.size() < total)
        return;
    const QByteArray signedPart = buffer.left(kHeaderBytes + int(length));
    const QByteArray received = buffer.mid(kHeaderBytes + int(length), kMacBytes);
    const std::optional<MessagePeer> peer = m_peers ? m_peers->find(entryId) : std::nullopt;
    // A buffer longer than the frame is rejected, as is an unknown entry, our own entry, a key of
    // the wrong size, a different source address or a MAC that does not verify; *peer is used only
    // when all checks hold.
    const bool accepted = buffer.size() == total && peer && entryId != m_ownEntry && peer->key.size() == KeyBytes
        && plain(socket->peerAddress()) == plain(peer->address)
        && crypto_auth_hmacsha256_verify(reinterpret_cast<const unsigned char *>(received.constData()),
                                         reinterpret_cast<const unsigned char *>(signedPart.constData()),
                                         quint64(signedPart.size()), reinterpret_cast<const unsigned char *>(peer->key.constData()))
            == 0;
    // Address and port are read before answer() starts closing the connection.
    const QString address = plain(socket->peerAddress()).toString();
    const quint16 port = socket->peerPort();
    answer(socket, accepted ? 0 : 1);
    // The status byte is written before any arrived() handler runs.
    if (accepted)
        Q_EMIT arrived(QString::fromUtf8(signedPart.mid(kHeaderBytes)), address, port, *peer);
}

// --- Sending --------------------------------------------------------------------

int MessageLink::send(const QHostAddress &address, quint16 port, const QString &text)
{
    // Send numbers start at 1 and grow by one per call, whether or not the text goes out.
    const int id = ++m_nextSend;
    const QByteArray utf8 = text.toUtf8();
    auto *socket = new QTcpSocket(this);
    m_outgoing.insert(socket, id);
    if (utf8.size() > MaxTextBytes) {
        // A text over MaxTextBytes is failed as Rejected through a zero timer, so completed()
        // still comes after send() has returned its number.
        QTimer::singleShot(0, this, [this, socket] { finishSend(socket, Rejected); });
        return id;
    }
    // Sent from the workstation's own address, so the receiver sees the recorded one.
    if (isListening())
        socket->bind(m_server->serverAddress());
    const QByteArray data = frame(m_ownEntry, m_key, utf8);
    connect(socket, &QTcpSocket::connected, this, [socket, data] { socket->write(data); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        const QByteArray status = socket->read(1);
        // Status byte 0 means Sent; any other byte, or none, means Rejected.
        finishSend(socket, !status.isEmpty() && status.at(0) == 0 ? Sent : Rejected);
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        // When the receiver closes after writing its status, the waiting byte is left to the
        // readyRead handler.
        if (error == QAbstractSocket::RemoteHostClosedError && socket->bytesAvailable() > 0)
            return;
        // A refused connection maps to Refused, a close without a status to Rejected, and every
        // other error to Unreachable.
        finishSend(socket, error == QAbstractSocket::ConnectionRefusedError ? Refused
                           : error == QAbstractSocket::RemoteHostClosedError ? Rejected
                                                                              : Unreachable);
    });
    // One timer covers both the connection and the answer, and it goes away with the socket.
    QTimer::singleShot(m_timeoutMs, socket, [this, socket] { finishSend(socket, TimedOut); });
    socket->connectToHost(address, port);
    return id;
}

void MessageLink::finishSend(QTcpSocket *socket, int status)
{
    const auto it = m_outgoing.find(socket);
    // Only the first outcome for a socket counts; later ones (timer, error or status) find it gone
    // and return.
    if (it == m_outgoing.end())
        return;
    const int id = it.value();
    m_outgoing.erase(it);
    // The handlers are disconnected first, so no signal the socket emits while aborting reaches
    // the lambdas above.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    Q_EMIT completed(id, status, statusText(status));
}
