/*
 * Runs the admin executable's code128 command as a separate process and checks what it prints
 * against the PNG it writes and against what the zbarimg scanner reads back from that PNG. Each
 * scan case writes its own numbered picture into the shared temporary folder. It then checks that
 * the printed element string, width line and drawn size agree with one another and with the
 * picture. Refusal cases check the exit status, the message on standard error, an empty standard
 * output and that no PNG appears. A last case checks that bar width 0 gives the same output and
 * picture as width 1.
 */
#include "PrintingTestTools.h"

#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

// vellumar-admin code128, run as the real executable; its pictures read back
// by a bar-code scanner program (zbarimg).
class tst_Code128Command : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counter for the scan pictures, so each data row writes its own file instead of overwriting
    // another row's picture.
    int m_pictures = 0;

    // Waits up to a minute for the process. A crash or abnormal end gives -1, so it can't be taken
    // for a real exit code such as 0, 1 or 2. Output and error text are read only when the caller
    // passes somewhere to put them.
    static int admin(const QStringList &args, QString *out = nullptr, QString *err = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral(VELLUMAR_ADMIN), args);
        p.waitForFinished(60000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // What zbarimg reads in the picture: its raw data, or an empty text.
    static QString scan(const QString &png)
    {
        QProcess p;
        // Disables every symbology and then enables only Code 128, so the picture can't be
        // reported as some other code. --raw prints the decoded data alone, with no symbology
        // prefix.
        p.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                                            QStringLiteral("-Scode128.enable"), png});
        p.waitForFinished(60000);
        QByteArray data = p.readAllStandardOutput();
        // zbarimg ends its result with a newline; dropping it lets the result be compared with the
        // input text directly.
        if (data.endsWith('\n'))
            data.chop(1);
        return QString::fromLatin1(data);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void scannerReadsTheDrawnSymbol_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("barWidth");
        const QStringList texts{
            QStringLiteral("26000001AP"),
            QStringLiteral("12345678"),
            QStringLiteral("A1234B"),
            QStringLiteral("X12345Y"),
            QStringLiteral("Lamina 7/2026 - bloco {a|b} ~ #1"),
            QStringLiteral("abc\tdef"),   // lower case after a control character
            QStringLiteral("9"),
        };
        // Each text is drawn at bar widths 2 and 3. The row tag writes a tab as a backslash and t,
        // so the tag stays on one readable line.
        for (int w : {2, 3})
            for (const QString &t : texts)
                QTest::addRow("%s @%d", qPrintable(QString(t).replace(QLatin1Char('\t'), QStringLiteral("\\t"))), w) << t << w;
    }
    void scannerReadsTheDrawnSymbol()
    {
        QFETCH(QString, text);
        QFETCH(int, barWidth);
        if (!haveTool(QStringLiteral("zbarimg")))
            QSKIP("zbarimg (zbar-tools) is needed");
        const QString png = m_dir.filePath(QStringLiteral("scan-%1.png").arg(++m_pictures));
        QString out, err;
        QCOMPARE(admin({QStringLiteral("code128"), text, QStringLiteral("--width"), QString::number(barWidth), QStringLiteral("--png"), png}, &out, &err), 0);
        QVERIFY2(err.isEmpty(), qPrintable(err));

        // The printed element string and width are those of the picture.
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).startsWith(QLatin1String("elements: ")));
        const QString elements = lines.at(0).mid(10);
        // The element digits add up to the symbol's modules, and 28 more are the two 14-module
        // quiet zones. For 12345678 at width 2: 79 + 28 = 107 modules, so the width line reads
        // 214. The picture is two modules wider, (107 + 2) × 2 = 218 pixels.
        int modules = 28;
        for (QChar c : elements)
            modules += c.digitValue();
        QCOMPARE(lines.at(1), QStringLiteral("width: %1").arg(modules * barWidth));
        const QImage image(png);
        QCOMPARE(image.width(), (modules + 2) * barWidth);
        QCOMPARE(image.height(), 60);
        QCOMPARE(lines.at(2), QStringLiteral("drawn: %1x60").arg(image.width()));
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y) & 0xffffff);
        QCOMPARE(colours, (QSet<QRgb>{0x000000, 0xffffff}));

        // The scanner must decode exactly the input text, which checks the code-set switches and
        // the check value end to end.
        QCOMPARE(scan(png), text);
    }

    void refusesBadInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // Exit status 1 is for a text Code 128 can't hold and 2 for a usage error. The reported
        // position counts from 1: 'â' is the second character.
        QTest::newRow("character in no set") << QStringList{QStringLiteral("Lâmina"), QStringLiteral("--width"), QStringLiteral("2")} << 1
                                             << QStringLiteral("Code 128 has no symbol for the character 'â' (U+00E2) at position 2");
        QTest::newRow("no width") << QStringList{QStringLiteral("ABC")} << 2 << QStringLiteral("usage: vellumar-admin code128");
        QTest::newRow("width not a number") << QStringList{QStringLiteral("ABC"), QStringLiteral("--width"), QStringLiteral("two")} << 2
                                            << QStringLiteral("usage: vellumar-admin code128");
        QTest::newRow("height 0") << QStringList{QStringLiteral("ABC"), QStringLiteral("--width"), QStringLiteral("2"), QStringLiteral("--height"),
                                                  QStringLiteral("0")}
                                  << 2 << QStringLiteral("usage: vellumar-admin code128");
    }
    void refusesBadInput()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, error);
        const QString png = m_dir.filePath(QStringLiteral("refused.png"));
        QString out, err;
        // The --png path is appended to every row, so the check that no file appears covers each
        // refusal.
        QCOMPARE(admin(QStringList{QStringLiteral("code128")} + args + QStringList{QStringLiteral("--png"), png}, &out, &err), status);
        QVERIFY2(err.contains(error), qPrintable(err));
        QVERIFY(out.isEmpty());
        QVERIFY(!QFile::exists(png));
    }

    // Width 0 draws as 1; --height sets the picture's height.
    void widthZeroAndHeight()
    {
        const QString zero = m_dir.filePath(QStringLiteral("zero.png")), one = m_dir.filePath(QStringLiteral("one.png"));
        QString outZero, outOne;
        QCOMPARE(admin({QStringLiteral("code128"), QStringLiteral("26000001AP"), QStringLiteral("--width"), QStringLiteral("0"), QStringLiteral("--png"),
                        zero, QStringLiteral("--height"), QStringLiteral("25")},
                       &outZero),
                 0);
        QCOMPARE(admin({QStringLiteral("code128"), QStringLiteral("26000001AP"), QStringLiteral("--width"), QStringLiteral("1"), QStringLiteral("--png"),
                        one, QStringLiteral("--height"), QStringLiteral("25")},
                       &outOne),
                 0);
        // Width 0 is drawn as width 1, so the printed lines (elements, width and drawn size) match
        // as well as the pixels.
        QCOMPARE(outZero, outOne);
        const QImage a(zero), b(one);
        QCOMPARE(a.height(), 25);
        // Both pictures are converted to one format before comparing, so only their pixels decide.
        QCOMPARE(a.convertToFormat(QImage::Format_RGB32), b.convertToFormat(QImage::Format_RGB32));
    }
};

QTEST_GUILESS_MAIN(tst_Code128Command)
#include "tst_code128command.moc"
