#include "printing/labels/RawPrinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// "file:NAME" label printers: jobs land in the configured label folder, one
// after another, and a name from the database never leaves that folder.
class tst_RawPrinterFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString labels() const { return m_dir.filePath(QStringLiteral("etiquetas")) + QLatin1Char('/'); }

private Q_SLOTS:
    void init()
    {
        QDir(labels()).removeRecursively();
        QVERIFY(QDir().mkpath(labels()));
    }

    // Every byte as the job held it, jobs appended in turn, the file the owner's.
    void jobsLandInTheFile()
    {
        RawPrinter printer;
        printer.setFileFolder(m_dir.filePath(QStringLiteral("etiquetas")));
        QCOMPARE(printer.fileFolder(), labels());
        QString device;
        QCOMPARE(printer.find(QStringLiteral("  FILE:lâminas.prn "), &device), RawPrinter::Lookup::Found);
        QCOMPARE(device, QStringLiteral("FILE:lâminas.prn"));
        const QByteArray first("^XA^FD24000123AP^FS^XZ\r\n\x00\xe7\xff", 27);
        const QByteArray second("^XA^FDSenha: K7P2^FS^XZ\r\n");
        QVERIFY2(printer.send(device, QStringLiteral("Vellumar"), first), qPrintable(printer.lastError()));
        QVERIFY2(printer.send(device, QStringLiteral("Vellumar"), second), qPrintable(printer.lastError()));
        QFile file(labels() + QStringLiteral("lâminas.prn"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), first + second);
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QCOMPARE(QDir(labels()).entryList(QDir::Files), QStringList{QStringLiteral("lâminas.prn")});
    }

    // A name with a folder part, a way up or nothing at all is a printer that
    // is not there; so is any file printer without the folder.
    void namesOutsideTheFolder_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<bool>("withFolder");
        QTest::addRow("up a folder") << QStringLiteral("file:../fora.txt") << true;
        QTest::addRow("only up") << QStringLiteral("file:..") << true;
        QTest::addRow("dot dot inside") << QStringLiteral("file:a..b") << true;
        QTest::addRow("the folder itself") << QStringLiteral("file:.") << true;
        QTest::addRow("a subfolder") << QStringLiteral("file:sub/x.txt") << true;
        QTest::addRow("absolute") << QStringLiteral("file:/tmp/x.txt") << true;
        QTest::addRow("backslash") << QStringLiteral("file:..\\x.txt") << true;
        QTest::addRow("drive") << QStringLiteral("file:C:x.txt") << true;
        QTest::addRow("empty") << QStringLiteral("file:") << true;
        QTest::addRow("blank name") << QStringLiteral("file: x.txt") << true;
        QTest::addRow("no folder configured") << QStringLiteral("file:x.txt") << false;
    }
    void namesOutsideTheFolder()
    {
        QFETCH(QString, configured);
        QFETCH(bool, withFolder);
        RawPrinter printer;
        printer.setFileFolder(withFolder ? labels() : QString());
        QString device;
        QCOMPARE(printer.find(configured, &device), RawPrinter::Lookup::Missing);
        // Handed over anyway, the job is refused and nothing is written.
        QVERIFY(!printer.send(configured, QStringLiteral("Vellumar"), "^XA^XZ"));
        QVERIFY(!printer.lastError().isEmpty());
        QVERIFY(QDir(labels()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("fora.txt"))));
    }
};

QTEST_GUILESS_MAIN(tst_RawPrinterFile)
#include "tst_rawprinterfile.moc"
