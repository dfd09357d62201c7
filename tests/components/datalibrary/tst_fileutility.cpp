/*
 * Checks FileUtility's static exists and its rename and remove members, which report failures
 * through hasError and lastErrorText. renameAndRemove swaps one PDF for another: it moves the
 * original aside under a temporary name, moves the replacement into the original's place and
 * deletes the temporary. Along the way it checks that a rename onto an existing file, or from a
 * missing one, fails and names the path involved.
 */
#include "components/datalibrary/FileUtility.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Creates or overwrites the file and succeeds only if every byte was written.
bool touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
} // namespace

class TestFileUtility : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void exists()
    {
        QTemporaryDir dir;
        QVERIFY(touch(dir.filePath(QStringLiteral("Versao.ini"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Util")));
        QVERIFY(FileUtility::exists(dir.filePath(QStringLiteral("Versao.ini"))));
        QVERIFY(FileUtility::exists(dir.filePath(QStringLiteral("Util"))));
        // A directory given with a trailing slash still counts as existing.
        QVERIFY(FileUtility::exists(dir.filePath(QStringLiteral("Util/"))));
        // No file of this name was created, so it must not exist.
        QVERIFY(!FileUtility::exists(dir.filePath(QStringLiteral("versao.ini.bak"))));
        // An empty path is reported as not existing.
        QVERIFY(!FileUtility::exists(QString()));
    }

    void renameAndRemove()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("26000001CP_01.pdf"));
        const QString temp = dir.filePath(QStringLiteral("26000001CP_01_101112_remover.pdf"));
        const QString signedPdf = dir.filePath(QStringLiteral("26000001CP_01_101112.pdf"));
        QVERIFY(touch(pdf, "original"));
        QVERIFY(touch(signedPdf, "assinado"));

        FileUtility files;
        QVERIFY(!files.rename(pdf, signedPdf));          // target exists: nothing moves
        QVERIFY(files.hasError());
        QVERIFY(files.lastErrorText().contains(signedPdf));
        // Moving the original aside frees its name for the replacement.
        QVERIFY(files.rename(pdf, temp));
        QVERIFY(!files.hasError());
        QVERIFY(files.rename(signedPdf, pdf));
        QVERIFY(files.remove(temp));
        QVERIFY(!FileUtility::exists(temp));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The original's path now holds the replacement's bytes.
        QCOMPARE(f.readAll(), QByteArray("assinado"));

        QVERIFY(!files.rename(temp, signedPdf));         // source gone
        QVERIFY(files.lastErrorText().contains(temp));
        QVERIFY(files.remove(temp));                     // nothing to remove is fine
        QVERIFY(!files.hasError());
    }
};

QTEST_GUILESS_MAIN(TestFileUtility)
#include "tst_fileutility.moc"
