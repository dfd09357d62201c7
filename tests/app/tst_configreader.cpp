#include "app/ConfigReader.h"
#include "app/Version.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestConfigReader : public QObject
{
    Q_OBJECT
private:
    static void write(const QString &path, const QByteArray &text)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

private Q_SLOTS:
    void loadsValuesAndFolders()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("vellumar.ini"));
        write(ini, "[Vellumar]\n"
                   "MainConnectionString=\"Provider=SQLite;Data Source=/srv/v/clinica.db\"\n"
                   "LocalConnectionString=\"Provider=SQLite;Data Source=/srv/v/local.db\"\n"
                   "ImagesFolder=/srv/v/Imagens\n"
                   "PdfFolder=/srv/v/PDF/\n"
                   "AudioFolder=C:\\\\Vellumar\\\\Audio\n"
                   "SessionLoginNumber=7\n");
        ConfigReader config;
        QVERIFY2(config.load(ini), qPrintable(config.lastErrorText()));
        QCOMPARE(config.value(ConfigKeys::MainConnectionString), QStringLiteral("Provider=SQLite;Data Source=/srv/v/clinica.db"));
        QCOMPARE(config.value(ConfigKeys::ImagesFolder), QStringLiteral("/srv/v/Imagens/"));
        QCOMPARE(config.value(ConfigKeys::PdfFolder), QStringLiteral("/srv/v/PDF/"));
        QCOMPARE(config.value(ConfigKeys::AudioFolder), QStringLiteral("C:/Vellumar/Audio/"));
        QCOMPARE(config.sessionLoginNumber(), 7);
        QCOMPARE(config.value(ConfigKeys::VideoFolder), QString());
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("create");
        QTest::addColumn<int>("number");
        QTest::newRow("missing file") << QByteArray() << false << 53;
        QTest::newRow("no main connection") << QByteArray("ImagesFolder=/x\n") << true << 94;
    }
    void failures()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, create);
        QFETCH(int, number);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("vellumar.ini"));
        if (create)
            write(ini, content);
        ConfigReader config;
        QVERIFY(!config.load(ini));
        QCOMPARE(config.lastErrorNumber(), number);
        QVERIFY(!config.lastErrorText().isEmpty());
    }

    void locateOrder()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(program);
        const QString beside = program + QStringLiteral("/vellumar.ini");
        write(beside, "MainConnectionString=x\n");
        qunsetenv("VELLUMAR_CONFIG");
        QCOMPARE(ConfigReader::locate({QStringLiteral("vellumar")}, program), beside);
        qputenv("VELLUMAR_CONFIG", "/etc/v.ini");
        QCOMPARE(ConfigReader::locate({QStringLiteral("vellumar")}, program), QStringLiteral("/etc/v.ini"));
        QCOMPARE(ConfigReader::locate({QStringLiteral("vellumar"), QStringLiteral("--config"), QStringLiteral("/a/b.ini")}, program),
                 QStringLiteral("/a/b.ini"));
        qunsetenv("VELLUMAR_CONFIG");
    }

    void style()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("Café"));
        ConfigReader config;
        QVERIFY(config.loadStyle(dir.path(), QStringLiteral("Café")));
        QCOMPARE(config.value(ConfigKeys::InterfacePicturesFolder), dir.path() + QStringLiteral("/Café/"));
        QVERIFY(!config.loadStyle(dir.path(), QStringLiteral("Esmeralda")));
        QCOMPARE(config.lastErrorNumber(), 76);
    }

    void version_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("maior") << "maior" << "5";
        QTest::newRow("menor") << "MENOR" << "0";
        QTest::newRow("revisao") << "Revisão" << "14";
        QTest::newRow("completo") << "COMPLETO" << "5.0.14";
        QTest::newRow("other") << "X" << "";
    }
    void version()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QCOMPARE(Version::GetVersão(kind), expected);
    }

    void updateDue_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("due");
        QTest::newRow("newer minor") << "5.1.0" << true;
        QTest::newRow("older revision as numbers") << "5.0.9" << false;
        QTest::newRow("newer revision") << "5.0.15" << true;
        QTest::newRow("same") << "5.0.14" << false;
        QTest::newRow("fewer parts") << "5.0" << true;
        QTest::newRow("older major") << "4.9.99" << false;
    }
    void updateDue()
    {
        QFETCH(QString, server);
        QFETCH(bool, due);
        QCOMPARE(Version::isUpdateDue(QStringLiteral("5.0.14"), server), due);
    }
};

QTEST_GUILESS_MAIN(TestConfigReader)
#include "tst_configreader.moc"
