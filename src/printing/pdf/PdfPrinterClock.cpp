#include "printing/pdf/PdfPrinterClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {

class SystemClock : public PdfPrinterClock
{
public:
    SystemClock() { m_started.start(); }

    void sleep(int milliseconds) override
    {
        if (milliseconds <= 0)
            return;
        // Events go on (repaints, sockets); clicks wait, so the print that
        // is waiting cannot be started a second time meanwhile.
        if (QCoreApplication::instance()) {
            QEventLoop loop;
            QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            return;
        }
        QThread::msleep(static_cast<unsigned long>(milliseconds));
    }

    qint64 elapsed() const override { return m_started.elapsed(); }

private:
    QElapsedTimer m_started;
};

} // namespace

std::shared_ptr<PdfPrinterClock> PdfPrinterClock::system()
{
    return std::make_shared<SystemClock>();
}
