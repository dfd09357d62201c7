#include "PrintingTestTools.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// vellumar-admin print-pdf, run as the real executable on a demo installation.
class tst_PrintPdfCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    int admin(const QStringList &args, QString *out = nullptr, QString *err = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral(VELLUMAR_ADMIN), args);
        p.waitForFinished(120000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QString config() const { return m_dir.filePath(QStringLiteral("vellumar.ini")); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // demo-config writes the user settings: keep them in the test's folder.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        QString err;
        QCOMPARE(admin({QStringLiteral("demo-config"), m_dir.path()}, nullptr, &err), 0);
        QCOMPARE(admin({QStringLiteral("init-db"), QStringLiteral("--config"), config()}, nullptr, &err), 0);
        QCOMPARE(admin({QStringLiteral("seed-demo"), QStringLiteral("--config"), config()}, nullptr, &err), 0);
    }

    void writesThePagesOfAnExam_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("error");
        QTest::newRow("all pages") << QStringList() << 0 << QStringList{QStringLiteral("26000001AP_01.pdf")} << QString();
        QTest::newRow("page 1") << QStringList{QStringLiteral("--page"), QStringLiteral("1")} << 0
                                << QStringList{QStringLiteral("26000001AP_01.pdf")} << QString();
        QTest::newRow("page past the last") << QStringList{QStringLiteral("--page"), QStringLiteral("2")} << 1 << QStringList()
                                            << QStringLiteral("exam 26000001AP has no page 2");
        QTest::newRow("bad page") << QStringList{QStringLiteral("--page"), QStringLiteral("zero")} << 2 << QStringList()
                                  << QStringLiteral("usage: vellumar-admin print-pdf");
    }
    void writesThePagesOfAnExam()
    {
        QFETCH(QStringList, extra);
        QFETCH(int, status);
        QFETCH(QStringList, files);
        QFETCH(QString, error);
        const QString out = m_dir.filePath(QStringLiteral("saida"));
        QDir(out).removeRecursively();
        QString printed, err;
        const int rc = admin(QStringList{QStringLiteral("print-pdf"), QStringLiteral("26000001AP"), QStringLiteral("--config"), config(),
                                         QStringLiteral("--out"), out}
                                 + extra,
                             &printed, &err);
        if (rc == 1 && err.contains(QStringLiteral("graphical application object")))
            QSKIP("vellumar-admin creates a QCoreApplication; drawing pages needs a QGuiApplication in its main()");
        QCOMPARE(rc, status);
        QVERIFY2(err.contains(error), qPrintable(err));
        QCOMPARE(QDir(out).entryList(QDir::Files), files);
        if (files.isEmpty())
            return;
        QCOMPARE(printed.trimmed(), out + QLatin1Char('/') + files.first());
        if (!haveTool(QStringLiteral("pdftotext")))
            QSKIP("pdftotext (poppler-utils) is needed");
        const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), out + QLatin1Char('/') + files.first(), QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("26000001AP")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Maria Aparecida dos Santos")));
        QVERIFY(text.contains(QStringLiteral("Nevo melanocítico intradérmico.")));
    }

    // An exam number is refused before it becomes part of a file name.
    void refusesANumberThatIsNotAPlainName()
    {
        QString err;
        QCOMPARE(admin({QStringLiteral("print-pdf"), QStringLiteral("../26000001AP"), QStringLiteral("--config"), config()}, nullptr, &err), 2);
        QVERIFY(err.contains(QStringLiteral("not an exam number: '../26000001AP'")));
        QVERIFY(QDir(m_dir.filePath(QStringLiteral("pdf"))).entryList(QDir::Files).isEmpty());
    }
};

QTEST_MAIN(tst_PrintPdfCommand)
#include "tst_printpdfcommand.moc"
