#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Raw jobs for label printers: the bytes reach the printer untouched, either
// through a CUPS queue (format application/vnd.cups-raw) or straight to a
// network printer's raw port, "socket://host[:port]" (9100 when no port is
// given), which needs no installed queue.
//
// The bytes are streamed to the spooler or the socket and never written to a
// file or a log here: labels may carry a patient's web password.
class RawPrinter
{
public:
    enum class Lookup {
        Found,
        NoPrinters,   // no name was configured and there is no default queue
        Missing,      // the configured printer is not there (or not a valid address)
    };

    static constexpr quint16 DefaultSocketPort = 9100;

    RawPrinter() = default;
    virtual ~RawPrinter() = default;
    RawPrinter(const RawPrinter &) = delete;
    RawPrinter &operator=(const RawPrinter &) = delete;

    // The device a configured name stands for: a socket address as given;
    // an empty name the default queue; any other name the installed queue of
    // that name, compared without case. Never the default in place of a
    // named printer: raw commands on another printer print garbage.
    virtual Lookup find(const QString &configured, QString *device) const;

    // One job holding `bytes`, titled `title`. False after keeping the reason
    // (lastError()).
    virtual bool send(const QString &device, const QString &title, const QByteArray &bytes);
    QString lastError() const { return m_error; }

    // The installed CUPS queues and the default one (empty when none).
    static QStringList installedQueues();
    static QString defaultQueue();

    // "socket://host[:port]" with a host and nothing else; the host and port
    // when it is one.
    static bool parseSocketAddress(const QString &device, QString *host = nullptr, quint16 *port = nullptr);

    // How long a socket printer may take to accept the connection and the bytes.
    void setSocketTimeout(int milliseconds) { m_timeout = milliseconds; }

protected:
    void setError(const QString &error) { m_error = error; }

private:
    bool sendToSocket(const QString &device, const QByteArray &bytes);
    bool sendToQueue(const QString &queue, const QString &title, const QByteArray &bytes);

    QString m_error;
    int m_timeout = 10000;
};
