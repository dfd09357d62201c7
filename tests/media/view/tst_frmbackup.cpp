/*
 * Tests the frmBackUp dialog in two ways. It checks which entry of the given drive list it
 * preselects from a saved drive string. It also checks when OK accepts, using real folders built
 * in a temporary directory. Messages go to a ScriptedMessageService, whose recorded texts the test
 * compares.
 */
#include "app/MessageService.h"
#include "media/view/frmBackUp.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestFrmBackUp : public QObject
{
    Q_OBJECT

private slots:
    void startDrive_data();
    void startDrive();
    void accept();
};

void TestFrmBackUp::startDrive_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<int>("expected");
    // An exact match picks index 2. "E:\\" picks "E:/" at index 1 because the first two characters
    // agree. An unknown drive and a null string both fall back to index 0.
    QTest::newRow("the saved drive") << QStringLiteral("/media/disc2") << 2;
    QTest::newRow("same first two characters") << QStringLiteral("E:\\") << 1;
    QTest::newRow("unknown drive") << QStringLiteral("Z:") << 0;
    QTest::newRow("none saved") << QString() << 0;
}

void TestFrmBackUp::startDrive()
{
    QFETCH(QString, saved);
    QFETCH(int, expected);
    // The saved drive is the second field of the first argument. The second argument is the drive
    // list, so the expected numbers are indexes into that list.
    frmBackUp window({false, saved, QStringLiteral("Disco 7"), QStringLiteral("b.jpg")},
                     {QStringLiteral("/media/disc1"), QStringLiteral("E:/"), QStringLiteral("/media/disc2")});
    QCOMPARE(window.driveList()->currentIndex(), expected);
    QCOMPARE(window.windowTitle(), QStringLiteral("Restaura imagens do backup"));
}

// OK stays open while the image is not on the chosen drive.
void TestFrmBackUp::accept()
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty"));
    const QString disc = dir.filePath(QStringLiteral("disc"));
    QVERIFY(QDir().mkpath(empty));
    // Only the disc folder gets VELLUMAR20/JPGBK holding b.jpg, so drive 0 (empty) must fail and
    // drive 1 must succeed.
    QVERIFY(QDir().mkpath(disc + QStringLiteral("/VELLUMAR20/JPGBK")));
    QFile image(disc + QStringLiteral("/VELLUMAR20/JPGBK/b.jpg"));
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.close();

    ScriptedMessageService messages;
    frmBackUp window({false, QString(), QStringLiteral("Disco 7"), QStringLiteral("b.jpg")}, {empty, disc});
    // A refused accept returns false, shows exactly one message naming the image, and leaves
    // folder() empty.
    QVERIFY(!window.accept(0));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Não foi encontrada a imagem 'b.jpg' no drive especificado.")});
    QCOMPARE(window.folder(), QString());
    QVERIFY(window.accept(1));
    // On success the folder is the full JPGBK path with a trailing slash, and the dialog result
    // becomes Accepted.
    QCOMPARE(window.folder(), disc + QStringLiteral("/VELLUMAR20/JPGBK/"));
    QCOMPARE(window.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestFrmBackUp)
#include "tst_frmbackup.moc"
