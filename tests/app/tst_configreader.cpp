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
                   "AudioFolder=C:\\Vellumar\\Audio\n"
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

    // The lines as the README shows them, unquoted: a value is the whole rest
    // of its line after the first "=", with its ";", "=" and ",".
    void documentedLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("PostgreSQL connection")
            << QByteArray("MainConnectionString=Provider=PostgreSQL;Host=db.clinica.lan;Port=5432;Database=vellumar;"
                          "User ID=vellumar;Password=a,b=c")
            << QStringLiteral("MainConnectionString")
            << QStringLiteral("Provider=PostgreSQL;Host=db.clinica.lan;Port=5432;Database=vellumar;User ID=vellumar;Password=a,b=c");
        QTest::newRow("SQLite connection") << QByteArray("LocalConnectionString=Provider=SQLite;Data Source=/var/lib/vellumar/local.db")
                                           << QStringLiteral("LocalConnectionString")
                                           << QStringLiteral("Provider=SQLite;Data Source=/var/lib/vellumar/local.db");
        QTest::newRow("quoted") << QByteArray("LocalConnectionString = \"Provider=SQLite;Data Source=/v/l.db\" ")
                                << QStringLiteral("LocalConnectionString") << QStringLiteral("Provider=SQLite;Data Source=/v/l.db");
        QTest::newRow("folder with a comma") << QByteArray("ImagesFolder=/srv/Imagens, laudos") << QStringLiteral("ImagesFolder")
                                             << QStringLiteral("/srv/Imagens, laudos/");
        QTest::newRow("accents") << QByteArray("PdfFolder=/srv/Relatórios") << QStringLiteral("PdfFolder")
                                 << QStringLiteral("/srv/Relatórios/");
    }
    void documentedLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("vellumar.ini"));
        // Before any section, as the README writes it, and among comments.
        write(ini, "; Vellumar\n" + (key == QLatin1String("MainConnectionString") ? QByteArray() : QByteArray("MainConnectionString=Provider=SQLite;Data Source=/x.db\n"))
                       + line + "\n# end\n");
        ConfigReader config;
        QVERIFY2(config.load(ini), qPrintable(config.lastErrorText()));
        const ConfigKey *found = nullptr;
        for (const ConfigKey &k : ConfigKeys::all())
            if (k.text() == key)
                found = &k;
        QVERIFY(found);
        QCOMPARE(config.value(*found), value);
    }

    // A password in a file others may read is told; the owner's own file is not.
    void exposedPassword_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("othersRead");
        QTest::addColumn<bool>("exposed");
        const QByteArray withPassword("MainConnectionString=Provider=PostgreSQL;Host=h;Database=v;User ID=u;Password=s3gredo\n");
        const QByteArray without("MainConnectionString=Provider=SQLite;Data Source=/v/c.db\n");
        QTest::newRow("password, readable by others") << withPassword << true << true;
        QTest::newRow("password, owner only") << withPassword << false << false;
        QTest::newRow("no password, readable by others") << without << true << false;
    }
    void exposedPassword()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, othersRead);
        QFETCH(bool, exposed);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("vellumar.ini"));
        write(ini, content);
        QFile::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (othersRead)
            permissions |= QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QVERIFY(QFile::setPermissions(ini, permissions));
        ConfigReader config;
        QVERIFY(config.load(ini));
        QCOMPARE(config.exposesPassword(), exposed);
        QVERIFY(!config.exposedPasswordWarning().contains(QLatin1String("s3gredo")));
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
