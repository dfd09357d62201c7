/*
 * Runs the built admin executable as a child process against a configuration written to a
 * temporary folder. init-db must create the shared and local SQLite files, and check-db must
 * report a mistyped database path without creating it. Exit codes and standard error are the only
 * channel between this test and the program.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The set-up commands through the real executable, on a configuration
// written as the README shows it (unquoted connection texts).
class tst_InitDbCommand : public QObject
{
    Q_OBJECT

private:
    // VELLUMAR_ADMIN is a path fixed at build time. The wait allows up to a minute and its result
    // is not checked; callers read the exit code and output afterwards.
    static QProcess *run(const QStringList &arguments, QProcess *process)
    {
        process->start(QStringLiteral(VELLUMAR_ADMIN), arguments);
        process->waitForFinished(60000);
        return process;
    }

private Q_SLOTS:
    void readmeLinesCreateTheDatabases()
    {
        QTemporaryDir dir;
        const QString shared = dir.filePath(QStringLiteral("clinica.db"));
        const QString local = dir.filePath(QStringLiteral("local.db"));
        const QString ini = dir.filePath(QStringLiteral("vellumar.ini"));
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(("MainConnectionString=Provider=SQLite;Data Source=" + shared + "\n"
                    "LocalConnectionString=Provider=SQLite;Data Source=" + local + "\n").toUtf8());
        file.close();

        QProcess process;
        // One QProcess serves all three runs; each start happens only after the previous run has
        // been waited for.
        run({QStringLiteral("init-db"), QStringLiteral("--config"), ini}, &process);
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        QVERIFY(QFileInfo(shared).size() > 0);
        QVERIFY(QFileInfo::exists(local));
        // The mask keeps just the group and other read bits, and both must be clear, so the shared
        // database is not readable beyond its owner.
        QCOMPARE(QFile::permissions(shared) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFile::Permissions());

        // Checking a mistyped file names it and creates nothing.
        const QString typo = dir.filePath(QStringLiteral("clinca.db"));
        // The path differs from clinica.db by one letter; the error must name that exact path, and
        // the file must still be absent afterwards.
        run({QStringLiteral("check-db"), QStringLiteral("Provider=SQLite;Data Source=") + typo}, &process);
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(typo));
        QVERIFY(!QFileInfo::exists(typo));
        run({QStringLiteral("check-db"), QStringLiteral("Provider=SQLite;Data Source=") + shared}, &process);
        QCOMPARE(process.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_InitDbCommand)
#include "tst_initdbcommand.moc"
