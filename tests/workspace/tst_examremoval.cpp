/*
 * Tests ExamRemoval on each engine. Removing one of two exams must delete all its rows and its 13
 * files while the other exam stays whole. A statement that fails partway must leave every row and
 * file in place and show one error message after the locks are let go. isPlainFileName is checked
 * on its own for the names it accepts as a bare file name.
 */
#include "app/MessageService.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "workspace/ExamRemoval.h"
#include "LockProbeMessages.h"
#include "TestDatabases.h"
#include "WorkspaceFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

// Removing an exam: every row of it in one transaction, then its files by
// their exact names; a failure leaves rows and files as they were.
class tst_ExamRemoval : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ConnectionHolder::release(); }
    void removes_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void removes();
    void failureKeepsEverything_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void failureKeepsEverything();
    void plainNames_data();
    void plainNames();
};

namespace {

// Gives the exam pages, images and a sound, so it has files in the image, unedited and audio
// folders passed to ExamRemoval; the count of 13 is checked below.
WorkspaceFixture::Exam fullExam(const QString &number)
{
    WorkspaceFixture::Exam exam;
    exam.number = number;
    exam.pages = 2;
    exam.imagesPerPage = 2;
    exam.audio = true;
    return exam;
}

ExamRemoval::Folders folders(const WorkspaceFixture &fixture)
{
    ExamRemoval::Folders f;
    f.images = fixture.imagesFolder();
    f.uneditedImages = fixture.uneditedFolder();
    f.audio = fixture.audioFolder();
    return f;
}

} // namespace

void tst_ExamRemoval::removes()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    const QString connection = fixture.sharedDb().connectionName();
    QVERIFY(ConnectionHolder::setConnection(connection));
    QVERIFY(fixture.addExam(fullExam(QStringLiteral("24000001AP"))));
    QVERIFY(fixture.addExam(fullExam(QStringLiteral("24000002AP"))));
    QCOMPARE(fixture.filesOf(QStringLiteral("24000001AP")).size(), 13);   // 6 images, 6 unedited copies, the sound

    ScriptedMessageService messages;
    ExamRemoval removal(connection, folders(fixture));
    QVERIFY(removal.remove(QStringLiteral("24000001AP"), fixture.userId()));
    QVERIFY(messages.shown().isEmpty());
    // The flag says whether the exam's rows should still exist: the removed exam must have none
    // and the second exam all of them. An empty string means no difference was found.
    QCOMPARE(fixture.examRowsMismatch(QStringLiteral("24000001AP"), false), QString());
    QCOMPARE(fixture.examRowsMismatch(QStringLiteral("24000002AP"), true), QString());
    // All 13 files counted before the removal are reported deleted, and none failed.
    QCOMPARE(removal.deletedFiles().size(), 13);
    QVERIFY(removal.failedFiles().isEmpty());
}

void tst_ExamRemoval::failureKeepsEverything()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    const QString connection = fixture.sharedDb().connectionName();
    QVERIFY(ConnectionHolder::setConnection(connection));
    QVERIFY(fixture.addExam(fullExam(QStringLiteral("24000001AP"))));
    // A statement of the cascade that cannot run.
    QVERIFY2(fixture.exec(QStringLiteral("DROP TABLE ExameImagemDICOM")), qPrintable(fixture.error()));

    // LockProbeMessages notes whether database locks were held when each message was shown; the
    // check below expects the error only after the transaction has released them.
    LockProbeMessages messages(fixture.sharedDb());
    ExamRemoval removal(connection, folders(fixture));
    // With ExameImagemDICOM dropped, one statement of the cascade fails, so the whole remove
    // returns false.
    QVERIFY(!removal.remove(QStringLiteral("24000001AP"), fixture.userId()));
    QCOMPARE(messages.shown().size(), 1);
    QVERIFY2(messages.lastText().startsWith(QStringLiteral("Ao remover o exame '24000001AP', ocorreu o seguinte erro:\n\n")),
             qPrintable(messages.lastText()));
    QVERIFY(!messages.shownHoldingLocks());
    // The stages, the responsible and the images are back with the exam, and
    // no file was touched.
    for (const char *table : {"Exame", "Exame_Etapa", "Exame_Responsável", "Exame_Página"})
        QVERIFY(fixture.rowsOf(QString::fromUtf8(table), QStringLiteral("24000001AP")) > 0);
    QVERIFY(fixture.imageRowsOf(QStringLiteral("Exame_Imagem"), QStringLiteral("24000001AP")) > 0);
    // The files are handled only after the rows are gone, so a failed transaction leaves every
    // file on disk and deletedFiles empty.
    for (const QString &file : fixture.filesOf(QStringLiteral("24000001AP")))
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    QVERIFY(removal.deletedFiles().isEmpty());
}

void tst_ExamRemoval::plainNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    // Blanks are allowed in a name. The empty name, '..', either path separator, an absolute path
    // and control characters such as a newline are refused.
    QTest::newRow("exam image") << QStringLiteral("24000001AP001.jpg") << true;
    QTest::newRow("with blanks") << QStringLiteral("imagem 1.jpg") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("parent") << QStringLiteral("..") << false;
    QTest::newRow("folder") << QStringLiteral("../outro.jpg") << false;
    QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << false;
    QTest::newRow("backslash") << QStringLiteral("c:\\imagens\\a.jpg") << false;
    QTest::newRow("control character") << QStringLiteral("a\nb.jpg") << false;
}

void tst_ExamRemoval::plainNames()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(ExamRemoval::isPlainFileName(name), plain);
}

QTEST_GUILESS_MAIN(tst_ExamRemoval)
#include "tst_examremoval.moc"
