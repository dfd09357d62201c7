#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Raw jobs for label printers: the bytes reach the printer untouched, either
// through a CUPS queue (format application/vnd.cups-raw) or straight to a
// network printer's raw port, "socket://host[:port]" (9100 when no port is
// given), which needs no installed queue.
//
// "file:NAME" is a file sink in place of a printer (a demo, a test bench): the
// jobs go to NAME inside the configured label output folder, each job
// appended after the ones before, as a printer queue would take them one after
// another. NAME is a plain file name only; the name, read from the shared
// database, never reaches outside that folder, and without the folder there is
// no such printer. The file is the owner's alone.
//
// Otherwise the bytes are streamed to the spooler or the socket and never
// written to a file or a log here: labels may carry a patient's web password.
class RawPrinter
{
public:
    enum class Lookup {
        Found,
        NoPrinters,   // no name was configured and there is no default queue
        Missing,      // the configured printer is not there (or not a valid address)
    };

    static constexpr quint16 DefaultSocketPort = 9100;

    // The file sinks' folder from the program's configuration.
    RawPrinter();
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
    // "file:NAME" with a plain NAME; the name when it is one.
    static bool parseFileSink(const QString &device, QString *name = nullptr);

    // Where "file:NAME" printers write; empty: there are none.
    void setFileFolder(const QString &folder);
    QString fileFolder() const { return m_fileFolder; }

    // How long a socket printer may take to accept the connection and the bytes.
    void setSocketTimeout(int milliseconds) { m_timeout = milliseconds; }

protected:
    void setError(const QString &error) { m_error = error; }

private:
    bool sendToSocket(const QString &device, const QByteArray &bytes);
    bool sendToQueue(const QString &queue, const QString &title, const QByteArray &bytes);
    bool sendToFile(const QString &device, const QByteArray &bytes);

    QString m_error;
    QString m_fileFolder;
    int m_timeout = 10000;
};
