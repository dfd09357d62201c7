#include "app/startup/SingleInstance.h"

#include <QTemporaryDir>
#include <QTest>

// One program per workstation identity: two identities on one computer run
// side by side, the same identity twice does not, and a name never carries
// a path into the lock's file name.
class TestSingleInstance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }

    void perIdentity()
    {
        SingleInstance host;
        QVERIFY(host.acquire());

        SingleInstance second;
        second.setIdentity(QStringLiteral("ESTACAO2"));
        QVERIFY(second.acquire());

        SingleInstance again;
        again.setIdentity(QStringLiteral("ESTACAO2"));
        QVERIFY(!again.acquire());

        SingleInstance plain;
        QVERIFY(!plain.acquire());
        // An empty identity keeps the host's lock.
        plain.setIdentity(QStringLiteral("  "));
        QVERIFY(!plain.acquire());
    }

    void fileName()
    {
        const QString file = SingleInstance::lockFileFor(QStringLiteral("../../etc/x y"));
        QVERIFY2(file.startsWith(m_runtime.path()), qPrintable(file));
        QVERIFY2(file.endsWith(QStringLiteral("-______etc_x_y.lock")), qPrintable(file));
    }

private:
    QTemporaryDir m_runtime;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
