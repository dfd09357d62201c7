#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// A network label printer on loopback: it accepts raw jobs and never
// answers. Raw jobs are sent whole before the sender returns, so the test
// collects them afterwards, each connection's bytes one job.
class RawListener
{
public:
    RawListener() { m_server.listen(QHostAddress::LocalHost); }

    bool isListening() const { return m_server.isListening(); }
    QString address() const { return QStringLiteral("socket://127.0.0.1:%1").arg(m_server.serverPort()); }

    // The jobs that arrived, in order of connection. A spooler delivers
    // later than the sender returns: with `expected`, wait up to `waitMs`
    // for that many connections.
    QList<QByteArray> jobs(int expected = 0, int waitMs = 30000)
    {
        QList<QByteArray> received;
        QDeadlineTimer deadline(waitMs);
        while (m_server.hasPendingConnections()
               || m_server.waitForNewConnection(received.size() < expected ? int(deadline.remainingTime()) : 0)) {
            std::unique_ptr<QTcpSocket> socket(m_server.nextPendingConnection());
            if (!socket)
                break;
            QByteArray bytes;
            for (;;) {
                bytes += socket->readAll();
                if (socket->state() != QAbstractSocket::ConnectedState || !socket->waitForReadyRead(30000))
                    break;
            }
            bytes += socket->readAll();
            received << bytes;
        }
        return received;
    }

    // The address of a loopback port where nothing listens.
    static QString deadAddress()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("socket://127.0.0.1:%1").arg(port);
    }

private:
    QTcpServer m_server;
};
