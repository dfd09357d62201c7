#pragma once

#include <QString>
#include <QStringList>

// A print queue on the private CUPS scheduler that ./test.sh starts
// (VELLUMAR_TEST_CUPS, "host:port"). The scheduler is made the process's
// server by useTestServer(), before anything asks CUPS for printers; with
// VELLUMAR_REQUIRE_CUPS=1 a missing scheduler fails the test instead of
// skipping it. A queue is raw: its device (usually a socket:// listener the
// test serves) receives the job's bytes unchanged.
class TestCupsQueue
{
public:
    static QString server();        // empty when not configured
    static bool required();
    // Points libcups (and so QPrinterInfo) at the test scheduler; false when
    // there is none.
    static bool useTestServer();

    TestCupsQueue(const QString &name, const QString &deviceUri);
    ~TestCupsQueue();
    TestCupsQueue(const TestCupsQueue &) = delete;
    TestCupsQueue &operator=(const TestCupsQueue &) = delete;

    bool isValid() const { return m_valid; }
    QString name() const { return m_name; }
    QString error() const { return m_error; }

    // Titles of the queue's finished jobs, oldest first, after waiting until
    // no job of it is pending (at most `waitMs`).
    QStringList completedTitles(int waitMs = 30000) const;

private:
    QString m_name;
    QString m_error;
    bool m_valid = false;
};
