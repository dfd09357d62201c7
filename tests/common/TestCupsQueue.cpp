/*
 * Manages a raw print queue on the separate CUPS scheduler named in the environment. The queue is
 * created with lpadmin on construction and deleted on destruction, but only if creation succeeded.
 * completedTitles talks to the same scheduler through libcups: it waits for the queue's active
 * jobs to drain, then lists the finished jobs' titles. useTestServer has to run before any other
 * code queries CUPS, so that the later queries see the test scheduler.
 */
#include "TestCupsQueue.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <cups/cups.h>

namespace {

bool run(const QString &program, const QStringList &arguments, QString *output, QString *error)
{
    QProcess process;
    process.start(program, arguments);
    // Fails on a 30 s timeout, a crash or any non-zero exit. On failure, error holds the program
    // name and its trimmed standard error; output is filled only on success.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = program + QLatin1String(": ") + QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return true;
}

} // namespace

QString TestCupsQueue::server()
{
    return qEnvironmentVariable("VELLUMAR_TEST_CUPS");
}

bool TestCupsQueue::required()
{
    return qEnvironmentVariableIntValue("VELLUMAR_REQUIRE_CUPS") == 1;
}

bool TestCupsQueue::useTestServer()
{
    const QString address = server();
    if (address.isEmpty())
        return false;
    // Sets both the process environment and libcups's current server, so code that reads either
    // one finds the test scheduler.
    qputenv("CUPS_SERVER", address.toUtf8());
    cupsSetServer(address.toUtf8().constData());
    return true;
}

TestCupsQueue::TestCupsQueue(const QString &name, const QString &deviceUri)
    : m_name(name)
{
    if (server().isEmpty()) {
        m_error = QStringLiteral("no CUPS test scheduler (VELLUMAR_TEST_CUPS)");
        return;
    }
    // -E after -p enables the queue and lets it accept jobs. m_valid is true only when lpadmin
    // exits with 0.
    m_valid = run(QStringLiteral("lpadmin"),
                  {QStringLiteral("-h"), server(), QStringLiteral("-p"), name, QStringLiteral("-v"), deviceUri,
                   QStringLiteral("-E")},
                  nullptr, &m_error);
}

TestCupsQueue::~TestCupsQueue()
{
    // A failed removal is ignored.
    if (m_valid)
        run(QStringLiteral("lpadmin"), {QStringLiteral("-h"), server(), QStringLiteral("-x"), m_name}, nullptr, nullptr);
}

QStringList TestCupsQueue::completedTitles(int waitMs) const
{
    const QByteArray host = server().toUtf8();
    http_t *http = httpConnect2(host.left(host.lastIndexOf(':')).constData(), host.mid(host.lastIndexOf(':') + 1).toInt(),
                                nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000, nullptr);
    if (!http)
        return {};
    const QByteArray queue = m_name.toUtf8();
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        cups_job_t *jobs = nullptr;
        const int count = cupsGetJobs2(http, &jobs, queue.constData(), 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(count, jobs);
        // A count of zero means no active job is left. A negative count, from a failed request,
        // also ends the wait.
        if (count <= 0 || deadline.hasExpired())
            break;
        QThread::msleep(100);
    }
    cups_job_t *jobs = nullptr;
    const int count = cupsGetJobs2(http, &jobs, queue.constData(), 0, CUPS_WHICHJOBS_COMPLETED);
    QList<QPair<int, QString>> byId;
    for (int i = 0; i < count; ++i)
        byId.append({jobs[i].id, QString::fromUtf8(jobs[i].title)});
    cupsFreeJobs(count, jobs);
    httpClose(http);
    // Pairs sort by job id first, so the titles come out in the order the scheduler numbered the
    // jobs.
    std::sort(byId.begin(), byId.end());
    QStringList titles;
    for (const auto &job : byId)
        titles << job.second;
    return titles;
}
