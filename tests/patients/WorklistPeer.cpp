/*
 * Runs DCMTK's worklist provider as a child process so that tests can query it over loopback. The
 * constructor prepares a temporary data tree with a WORKLIST directory and its lock file. addStep
 * turns each Step into a dump2dcm text dump and converts it into a .wl file in that directory, and
 * start picks a free port, launches wlmscpfs on the tree and polls until the port accepts
 * connections. Every failure is recorded in m_error and reported as false. port, settings and
 * stationSettings use m_port, so they only mean something after start has succeeded.
 */
#include "WorklistPeer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

WorklistPeer::WorklistPeer()
{
    // The directory name matches the called AE title WORKLIST that stationSettings reports, and
    // wlmscpfs expects a lockfile inside each AE title directory. Opening and closing the file
    // only creates it empty, and a failure here is not reported.
    QDir().mkpath(m_dir.filePath(QStringLiteral("db/WORKLIST")));
    QFile lock(m_dir.filePath(QStringLiteral("db/WORKLIST/lockfile")));
    if (lock.open(QIODevice::WriteOnly))
        lock.close();
}

WorklistPeer::~WorklistPeer()
{
    // The process is killed only while it runs, and the wait of up to 5 s lets it end before the
    // temporary directory it reads from is removed along with m_dir.
    if (m_scp.state() != QProcess::NotRunning) {
        m_scp.kill();
        m_scp.waitForFinished(5000);
    }
}

bool WorklistPeer::toolsAvailable()
{
    // Both programs are looked up on PATH, and both must be found.
    return !QStandardPaths::findExecutable(QStringLiteral("wlmscpfs")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("dump2dcm")).isEmpty();
}

int WorklistPeer::freePort()
{
    // Port 0 lets the system pick an unused port, which is read back before the probe closes; 0 is
    // returned when listening fails.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool WorklistPeer::addStep(const QString &fileName, const Step &s)
{
    QByteArray d;
    // Each element becomes one dump line such as "(0008,0050) SH [ACC100]".
    auto line = [&](const char *tag, const char *vr, const QByteArray &value) {
        d += QByteArray(tag) + ' ' + vr + " [" + value + "]\n";
    };
    // With an empty charset no Specific Character Set element is written at all.
    if (!s.charset.isEmpty())
        line("(0008,0005)", "CS", s.charset);
    line("(0008,0050)", "SH", s.accession);
    line("(0008,0090)", "PN", "MEDICO^SOLICITANTE");
    line("(0010,0010)", "PN", s.name);
    line("(0010,0020)", "LO", s.patientId);
    line("(0010,0030)", "DA", s.birth.toString(QStringLiteral("yyyyMMdd")).toLatin1());
    line("(0010,0040)", "CS", s.sex);
    // The Study Instance UID ends in the digits of the patient id: "P100" gives the suffix "100",
    // and an id without digits gives "1".
    QByteArray digits;
    for (char c : s.patientId)
        if (c >= '0' && c <= '9')
            digits += c;
    line("(0020,000d)", "UI", "1.2.826.0.1.3680043.2.1125." + (digits.isEmpty() ? QByteArray("1") : digits));
    line("(0032,1060)", "LO", s.description);
    line("(0040,1001)", "SH", "RP" + s.patientId);
    // This opens the Scheduled Procedure Step Sequence with one item, so the elements up to the
    // closing lines below belong to that item.
    d += "(0040,0100) SQ\n(fffe,e000) -\n";
    line("(0008,0060)", "CS", s.modality);
    line("(0040,0001)", "AE", "VL_ESTACAO");
    line("(0040,0002)", "DA", s.date.toString(QStringLiteral("yyyyMMdd")).toLatin1());
    line("(0040,0003)", "TM", s.time);
    line("(0040,0007)", "LO", s.description);
    line("(0040,0009)", "SH", "SPS" + s.patientId);
    // These lines close the item and then the sequence, in that order.
    d += "(fffe,e00d) -\n(fffe,e0dd) -\n";

    const QString dumpFile = m_dir.filePath(fileName + QStringLiteral(".dump"));
    QFile f(dumpFile);
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = f.errorString();
        return false;
    }
    f.write(d);
    f.close();
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("dump2dcm"), {QStringLiteral("--write-xfer-little"), dumpFile,
                                            m_dir.filePath(QStringLiteral("db/WORKLIST/") + fileName + QStringLiteral(".wl"))});
    // A timeout, a crash or a non-zero exit all fail the step, and the tool's merged output
    // becomes the error text.
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        m_error = QString::fromLocal8Bit(tool.readAll());
        return false;
    }
    return true;
}

bool WorklistPeer::start()
{
    m_port = freePort();
    if (m_port <= 0) {
        m_error = QStringLiteral("no free port");
        return false;
    }
    m_scp.setProcessChannelMode(QProcess::MergedChannels);
    m_scp.start(QStringLiteral("wlmscpfs"), {QStringLiteral("--single-process"), QStringLiteral("--keep-char-set"),
                                             QStringLiteral("--disable-file-reject"), QStringLiteral("--data-files-path"),
                                             m_dir.filePath(QStringLiteral("db")), QString::number(m_port)});
    if (!m_scp.waitForStarted(10000)) {
        m_error = m_scp.errorString();
        return false;
    }
    // Up to 100 attempts, each waiting 100 ms to connect and then 50 ms, give wlmscpfs about 15 s
    // to start listening. A successful connect means it is ready.
    for (int i = 0; i < 100; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (probe.waitForConnected(100))
            return true;
        QThread::msleep(50);
    }
    // When the port never answers, whatever wlmscpfs printed is kept as the error.
    m_error = QString::fromLocal8Bit(m_scp.readAll());
    return false;
}

WorklistSettings WorklistPeer::settings() const
{
    return WorklistSettings::fromStation(stationSettings());
}

QStringList WorklistPeer::stationSettings() const
{
    // The order is calling AE title, called AE title, host, port, the order that
    // WorklistSettings::fromStation reads.
    return {QStringLiteral("VL_ESTACAO"), QStringLiteral("WORKLIST"), QStringLiteral("127.0.0.1"), QString::number(m_port)};
}
