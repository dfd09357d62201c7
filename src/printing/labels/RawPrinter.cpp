#include "printing/labels/RawPrinter.h"

#include "app/ClinicFolders.h"
#include "app/ConfigKeys.h"
#include "app/ConfigReader.h"

#include <QFile>
#include <QTcpSocket>
#include <QUrl>

#include <cups/cups.h>

namespace {

// The queues of the CUPS server, freed on leaving.
class Destinations
{
public:
    // Fetches the server's destinations into an array that this object owns; the deleted copy
    // operations keep that array from being freed twice.
    Destinations() { m_count = cupsGetDests2(CUPS_HTTP_DEFAULT, &m_dests); }
    ~Destinations() { cupsFreeDests(m_count, m_dests); }
    Destinations(const Destinations &) = delete;
    Destinations &operator=(const Destinations &) = delete;

    int count() const { return m_count; }
    const cups_dest_t &at(int i) const { return m_dests[i]; }
    const cups_dest_t *defaultOne() const { return cupsGetDest(nullptr, nullptr, m_count, m_dests); }

private:
    cups_dest_t *m_dests = nullptr;
    int m_count = 0;
};

} // namespace

namespace {

const QLatin1String kFilePrefix("file:");

} // namespace

RawPrinter::RawPrinter()
{
    setFileFolder(ConfigReader::current().value(ConfigKeys::LabelOutputFolder));
}

void RawPrinter::setFileFolder(const QString &folder)
{
    // Trimmed and ended with a slash so that the folder and a plain name join into a path: "
    // /srv/labels " becomes "/srv/labels/". An empty folder stays empty, which turns off every
    // file sink.
    m_fileFolder = folder.trimmed();
    if (!m_fileFolder.isEmpty() && !m_fileFolder.endsWith(QLatin1Char('/')))
        m_fileFolder += QLatin1Char('/');
}

bool RawPrinter::parseFileSink(const QString &device, QString *name)
{
    if (!device.startsWith(kFilePrefix, Qt::CaseInsensitive))
        return false;
    // "FILE:etq.txt" gives "etq.txt"; "file:../etq.txt" and "file: etq.txt" are both turned down
    // by the checks below.
    const QString file = device.mid(kFilePrefix.size());
    // A plain name: no folder part, no way up, nothing to trim away.
    if (!ClinicFolders::isPlainFileName(file) || file.contains(QLatin1String("..")) || file != file.trimmed())
        return false;
    if (name)
        *name = file;
    return true;
}

bool RawPrinter::parseSocketAddress(const QString &device, QString *host, quint16 *port)
{
    if (!device.startsWith(QLatin1String("socket://"), Qt::CaseInsensitive))
        return false;
    const QUrl url(device, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()
        || !(url.path().isEmpty() || url.path() == QLatin1String("/")))
        return false;
    // With no port in the text, url.port gives the 9100 default; the range test turns down an
    // explicit port 0.
    const int p = url.port(DefaultSocketPort);
    if (p < 1 || p > 65535)
        return false;
    if (host)
        *host = url.host();
    if (port)
        *port = quint16(p);
    return true;
}

QStringList RawPrinter::installedQueues()
{
    QStringList names;
    const Destinations dests;
    for (int i = 0; i < dests.count(); ++i)
        if (!dests.at(i).instance)
            names << QString::fromUtf8(dests.at(i).name);
    return names;
}

QString RawPrinter::defaultQueue()
{
    const Destinations dests;
    const cups_dest_t *d = dests.defaultOne();
    return d ? QString::fromUtf8(d->name) : QString();
}

RawPrinter::Lookup RawPrinter::find(const QString &configured, QString *device) const
{
    const QString name = configured.trimmed();
    // A file sink needs both a valid name and a configured folder. Otherwise it is Missing rather
    // than falling through to a queue of that name.
    if (name.startsWith(kFilePrefix, Qt::CaseInsensitive)) {
        if (m_fileFolder.isEmpty() || !parseFileSink(name))
            return Lookup::Missing;
        *device = name;
        return Lookup::Found;
    }
    if (name.startsWith(QLatin1String("socket://"), Qt::CaseInsensitive)) {
        if (!parseSocketAddress(name))
            return Lookup::Missing;
        *device = name;
        return Lookup::Found;
    }
    if (name.isEmpty()) {
        *device = defaultQueue();
        // Only an empty name may fall back to the default queue. Here *device is written even when
        // no default exists.
        return device->isEmpty() ? Lookup::NoPrinters : Lookup::Found;
    }
    for (const QString &queue : installedQueues()) {
        // The match ignores case, but the queue's own spelling is what is handed back for CUPS.
        if (queue.compare(name, Qt::CaseInsensitive) == 0) {
            *device = queue;
            return Lookup::Found;
        }
    }
    return Lookup::Missing;
}

bool RawPrinter::send(const QString &device, const QString &title, const QByteArray &bytes)
{
    m_error.clear();
    if (device.startsWith(kFilePrefix, Qt::CaseInsensitive))
        return sendToFile(device, bytes);
    if (device.startsWith(QLatin1String("socket://"), Qt::CaseInsensitive))
        return sendToSocket(device, bytes);
    return sendToQueue(device, title, bytes);
}

bool RawPrinter::sendToSocket(const QString &device, const QByteArray &bytes)
{
    QString host;
    quint16 port = 0;
    if (!parseSocketAddress(device, &host, &port)) {
        m_error = QStringLiteral("endereço de impressora inválido: ") + device;
        return false;
    }
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(m_timeout)) {
        m_error = socket.errorString();
        return false;
    }
    // write() may accept fewer bytes than offered, so it loops until all of them are buffered. An
    // empty array skips the loop and only connects and disconnects.
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = socket.write(bytes.constData() + written, bytes.size() - written);
        if (n < 0) {
            m_error = socket.errorString();
            return false;
        }
        written += n;
    }
    // Each wait may use the full timeout, so one send can take several times m_timeout.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(m_timeout)) {
            m_error = socket.errorString();
            return false;
        }
    }
    // A raw port prints what it got once the connection closes.
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState && !socket.waitForDisconnected(m_timeout)) {
        m_error = socket.errorString();
        return false;
    }
    return true;
}

bool RawPrinter::sendToFile(const QString &device, const QByteArray &bytes)
{
    QString name;
    // Checked again here because send() accepts any device, not only devices that passed find().
    if (m_fileFolder.isEmpty() || !parseFileSink(device, &name)) {
        m_error = QStringLiteral("impressora inválida: ") + device;
        return false;
    }
    QFile file(m_fileFolder + name);
    // Append keeps earlier jobs in the file. The owner-only permissions take effect when the file
    // is created, and the file is closed when it leaves scope.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        m_error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}

bool RawPrinter::sendToQueue(const QString &queue, const QString &title, const QByteArray &bytes)
{
    const QByteArray name = queue.toUtf8();
    const QByteArray jobTitle = title.toUtf8();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), jobTitle.constData(), 0, nullptr);
    if (job == 0) {
        m_error = QString::fromUtf8(cupsLastErrorString());
        return false;
    }
    // Streamed to the spooler: no spool file of ours on this computer.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, jobTitle.constData(), CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
        // The final 1 passed to cupsStartDocument makes this the job's only document. When
        // starting fails, the job that was already created is cancelled.
        m_error = QString::fromUtf8(cupsLastErrorString());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return false;
    }
    // An empty array writes nothing and goes straight to finishing. When a write fails, the
    // document is finished and the job cancelled, in that order.
    if (!bytes.isEmpty() && cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE) {
        m_error = QString::fromUtf8(cupsLastErrorString());
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return false;
    }
    // Statuses above IPP_STATUS_OK_CONFLICTING count as failure, so plain ok and the variants up
    // to that one pass.
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) > IPP_STATUS_OK_CONFLICTING) {
        m_error = QString::fromUtf8(cupsLastErrorString());
        return false;
    }
    return true;
}
