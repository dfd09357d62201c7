/*
 * Prints one exam page as a PDF through ExamPrinting and checks the result through a real CUPS
 * queue on the test scheduler. The queue's device is a loopback socket served by PdfPrinterPeer,
 * which plays the printer: it reads the output path from the settings file and toggles the
 * generating flag in the sync file. PeerClock holds the printing's first wait until the peer has
 * the whole job. The test first forces two failures, a missing sync file and a missing queue,
 * checking that each leaves the settings unchanged and writes no PDF. It then creates the queue
 * and checks the file, the settings left behind and the completed job.
 */
#include "app/MessageService.h"
#include "components/datalibrary/IniFile.h"
#include "printing/ExamPrinting.h"
#include "printing/pdf/clsPDF995.h"
#include "ExamDbFixture.h"
#include "PrintingTestTools.h"
#include "TestCupsQueue.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// The exam code keys the database rows, forms the PDF name (code plus "_01.pdf") and is the
// expected title of the queue's only completed job.
const QString Exam = QStringLiteral("24000123AP");

// The PDF995 printer behind the "PDF995" queue: the queue's device is this
// loopback socket. It takes the PDF the spooler passes on, raises the
// progress flag, writes the bytes where the settings file says, and clears
// the flag.
class PdfPrinterPeer : public QThread
{
public:
    PdfPrinterPeer(QString settingsFile, QString progressFile)
        : m_settings(std::move(settingsFile)), m_progress(std::move(progressFile))
    {
        // Blocks until run() has bound its port, so address() is usable once the constructor
        // returns.
        start();
        m_ready.acquire();
    }
    ~PdfPrinterPeer() override
    {
        // The accept loop checks for interruption every 100 ms; once a connection exists, the
        // thread ends only when the sender disconnects or stays silent for 30 s.
        requestInterruption();
        wait();
    }

    // m_port is written before m_ready is released, and the constructor acquires it, so this read
    // sees the bound port.
    QString address() const { return QStringLiteral("socket://127.0.0.1:%1").arg(m_port); }
    // Released once the job arrived whole and the flag is up.
    QSemaphore generating;
    // Filled before generating is released; writtenTo() is filled just after, while the flag is
    // still up.
    QByteArray received() const { return m_received; }
    QString writtenTo() const { return m_writtenTo; }

protected:
    void run() override
    {
        QTcpServer server;
        // Port 0 by default, so the system picks a free local port and parallel runs don't clash.
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        m_ready.release();
        while (!isInterruptionRequested() && !server.waitForNewConnection(100)) {
        }
        // Null when interruption came before any connection; nothing is recorded then.
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        if (!socket)
            return;
        QByteArray bytes;
        // Collects bytes until the spooler closes the connection or 30 s pass with no data; a job
        // counts as complete only at disconnect.
        for (;;) {
            bytes += socket->readAll();
            if (socket->state() != QAbstractSocket::ConnectedState || !socket->waitForReadyRead(30000))
                break;
        }
        // Drains whatever arrived together with the disconnect.
        bytes += socket->readAll();
        m_received = bytes;
        // The flag goes up before the semaphore is released, so PeerClock's first wait returns
        // only once the printing can see the flag set.
        setFlag(QStringLiteral("1"));
        generating.release();
        // Read only now, after the printing has had to write Output File; an empty value writes
        // nothing, and close() on an unopened file does no harm.
        m_writtenTo = IniFile::read(m_settings, clsPDF995::Section, clsPDF995::OutputFileKey);
        QFile out(m_writtenTo);
        if (!m_writtenTo.isEmpty() && out.open(QIODevice::WriteOnly))
            out.write(bytes);
        out.close();
        // Keeps the flag up for 300 ms, long enough for several of the printing's polls to see it.
        msleep(300);
        setFlag(QStringLiteral("0"));
    }

private:
    void setFlag(const QString &value)
    {
        // Loads and saves the whole progress file on each change, so the other keys in it survive.
        IniFile ini(m_progress);
        ini.setValue(clsPDF995::Section, clsPDF995::GeneratingKey, value);
        ini.save();
    }

    QString m_settings;
    QString m_progress;
    QSemaphore m_ready;
    quint16 m_port = 0;
    QByteArray m_received;
    QString m_writtenTo;
};

// Real waits, short: the first one lasts until the printer has the job.
class PeerClock : public PdfPrinterClock
{
public:
    // A null peer makes this a plain clock that never blocks on a job.
    explicit PeerClock(PdfPrinterPeer *peer) : m_peer(peer) {}
    void sleep(int milliseconds) override
    {
        // Only the first call waits, for up to 60 s; if that wait times out, m_peerStarted stays
        // false and every later call waits again.
        if (m_peer && !m_peerStarted)
            m_peerStarted = m_peer->generating.tryAcquire(1, 60000);
        QThread::msleep(100);
        // Simulated time advances by the requested amount, not the real 100 ms: two sleep(1000)
        // calls make elapsed() 2000.
        m_now += milliseconds;
        ++sleeps;
    }
    qint64 elapsed() const override { return m_now; }
    int sleeps = 0;

private:
    PdfPrinterPeer *m_peer;
    bool m_peerStarted = false;
    qint64 m_now = 0;
};

} // namespace

// A PDF printed through the PDF995 printer: the page goes to the "PDF995"
// CUPS queue and the file is what that printer writes. The one test that
// owns the queue name on the test scheduler.
class tst_PdfPrinterQueue : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared by all data rows; only folders.pdf is replaced per engine.
    ExamPrinting::Context m_context;

    QString folder(const QString &name) const
    {
        // Creates the folder and returns it with a trailing slash, because callers append file
        // names directly.
        QDir().mkpath(m_dir.filePath(name));
        return m_dir.filePath(name) + QLatin1Char('/');
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Without a test scheduler the test fails when one is required and is skipped otherwise.
        if (!TestCupsQueue::useTestServer()) {
            if (TestCupsQueue::required())
                QFAIL("no CUPS test scheduler");
            QSKIP("no CUPS test scheduler");
        }
        QVERIFY(m_dir.isValid());
        // Reports, print templates and page layouts come from the source tree, not from the
        // temporary folder.
        const QString source = qEnvironmentVariable("VELLUMAR_SOURCE_DIR");
        QVERIFY2(!source.isEmpty(), "VELLUMAR_SOURCE_DIR names the source tree");
        m_context.userId = 1;
        m_context.clinicId = 1;
        m_context.workstationId = 4;
        m_context.folders.images = folder(QStringLiteral("imagens"));
        m_context.folders.signatures = folder(QStringLiteral("assinaturas"));
        m_context.folders.reportFiles = source + QStringLiteral("/resources/reports/");
        m_context.folders.reportPrintTemplates = source + QStringLiteral("/resources/reports/");
        m_context.folders.pageLayouts = source + QStringLiteral("/resources/layouts/");
    }

    void throughTheQueue_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void throughTheQueue()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        // Per-engine PDF folder and INI names keep rows apart inside the one temporary folder.
        m_context.folders.pdf = folder(QStringLiteral("pdf-") + engine);
        const QString ini = m_dir.filePath(QStringLiteral("pdf995-%1.ini").arg(engine));
        const QString sync = m_dir.filePath(QStringLiteral("pdfsync-%1.ini").arg(engine));
        // CRLF lines, a comment and an empty Output File: the failures must leave these bytes
        // exactly as they are, and the success must keep the comment.
        const QByteArray settings("[Parameters]\r\n; the printer's own\r\nOutput File=\r\nAutoLaunch=1\r\nConversion Parameters=\r\nUse GPL Ghostscript=1\r\n");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(settings) == settings.size());
        f.close();
        IniFile progress(sync);
        // The generating flag starts cleared.
        progress.setValue(clsPDF995::Section, clsPDF995::GeneratingKey, QStringLiteral("0"));
        QVERIFY(progress.save());

        ExamDb::addExam(db, Exam, QDate(2024, 1, 10));
        ExamDb::addPage(db, Exam, 1, 11);
        ExamDb::addStage(db, Exam, 1, QStringLiteral("Microscopia"), QString(), QStringLiteral("Gastrite crônica leve do antro."));
        // Another computer's row says nothing for this one.
        QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Padrao_PDF995 (idComputador, utilizarPDF995, PDF995Ini, PDF995SyncINI) VALUES (9, 0, '', '')")));
        // The row for this workstation points its sync file at a file that does not exist, which
        // triggers the first failure.
        QVERIFY(ExamDb::exec(db, QStringLiteral("INSERT INTO Padrao_PDF995 (idComputador, utilizarPDF995, PDF995Ini, PDF995SyncINI) VALUES (?, 1, ?, ?)"),
                             {m_context.workstationId, ini, m_dir.filePath(QStringLiteral("sumiu.ini"))}));
        const QString pdf = m_context.folders.pdf + Exam + QStringLiteral("_01.pdf");

        // Collects the messages the printing shows; texts() and shown() are checked after each
        // attempt.
        ScriptedMessageService messages;
        // An invalid setting stops the page.
        {
            ExamPrinting printing(db, m_context);
            // Exactly one message, naming the missing sync path.
            QCOMPARE(printing.Exame_Imprimir(Exam, 0, ExamPrinting::Action::Pdf, 0, false), ExamPrinting::Result::PageFailed);
            QCOMPARE(messages.texts(), QStringList{QStringLiteral("Caminho do INI de sincronização da impressora PDF995 '")
                                                   + m_dir.filePath(QStringLiteral("sumiu.ini")) + QStringLiteral("' não localizado.")});
        }
        // Points the sync file at the real progress file so the next attempt gets past that check.
        QVERIFY(ExamDb::exec(db, QStringLiteral("UPDATE Padrao_PDF995 SET PDF995SyncINI = ? WHERE idComputador = ?"), {sync, m_context.workstationId}));

        // Without the queue the page stops, the settings untouched.
        messages.clear();
        // The test creates the queue itself and expects it to be absent before that.
        if (!QPrinterInfo::printerInfo(clsPDF995::QueueName).isNull())
            QSKIP("a PDF995 queue is already on the test scheduler");
        {
            ExamPrinting printing(db, m_context);
            QCOMPARE(printing.Exame_Imprimir(Exam, 0, ExamPrinting::Action::Pdf, 0, false), ExamPrinting::Result::PageFailed);
            QCOMPARE(messages.texts(), QStringList{QStringLiteral("Impressora PDF995 não localizada.")});
        }
        // The failure left the settings byte for byte as written and produced no PDF.
        QFile same(ini);
        QVERIFY(same.open(QIODevice::ReadOnly));
        QCOMPARE(same.readAll(), settings);
        same.close();
        QVERIFY(!QFile::exists(pdf));

        messages.clear();
        // The peer is created before the queue because the queue's device is the peer's address;
        // locals are destroyed in reverse order, so the queue goes before the peer.
        PdfPrinterPeer peer(ini, sync);
        TestCupsQueue queue(clsPDF995::QueueName, peer.address());
        QVERIFY2(queue.isValid(), qPrintable(queue.error()));
        auto clock = std::make_shared<PeerClock>(&peer);
        ExamPrinting printing(db, m_context);
        // The printing waits on this clock, so its first wait lasts until the peer has the job.
        printing.setPdfPrinterClock(clock);
        QCOMPARE(printing.Exame_Imprimir(Exam, 0, ExamPrinting::Action::Pdf, 0, false), ExamPrinting::Result::Ok);
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('|'))));
        // The peer wrote to the exact PDF path, so the printing had put that path into Output File
        // before sending the job.
        QCOMPARE(peer.writtenTo(), pdf);
        QVERIFY(peer.received().startsWith("%PDF"));
        QVERIFY(QFile::exists(pdf));
        QCOMPARE(printing.writtenPdfs(), QStringList{pdf});
        QVERIFY(runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("Gastrite crônica leve do antro.")));
        // The print's two seconds, the first second, and polls while the flag was up.
        QVERIFY(clock->sleeps >= 2);
        // After success the printing has emptied Output File, set AutoLaunch to 0 and Conversion
        // Parameters to the default, and kept the comment line.
        const IniFile after(ini);
        QCOMPARE(after.value(clsPDF995::Section, clsPDF995::OutputFileKey), QString());
        QCOMPARE(after.value(clsPDF995::Section, clsPDF995::AutoLaunchKey), QStringLiteral("0"));
        QCOMPARE(after.value(clsPDF995::Section, clsPDF995::ConversionKey), clsPDF995::DefaultConversion);
        QVERIFY(after.text().contains(QStringLiteral("; the printer's own")));
        // Exactly one job ran to completion, titled with the exam code.
        QCOMPARE(queue.completedTitles(), QStringList{Exam});
    }
};

QTEST_MAIN(tst_PdfPrinterQueue)
#include "tst_pdfprinterqueue.moc"
