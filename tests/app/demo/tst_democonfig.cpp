/*
 * Checks DemoConfig::write against what ConfigReader then loads. A fresh folder must yield three
 * written paths, an ini whose connection strings and folders all sit under that folder, a 32-byte
 * key readable only by its owner, and a second workstation ini that shares the main database. A
 * rerun must leave existing files untouched, two folders must get different keys, and a folder
 * name holding ';' is refused before anything is created. Each case works in its own
 * QTemporaryDir, which is removed when the case ends.
 */
#include "app/ConfigReader.h"
#include "app/demo/DemoConfig.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestDemoConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writesAConfigurationInsideTheFolder()
    {
        QTemporaryDir tmp;
        // The target is two levels below the temporary folder, so write has to create the missing
        // parents itself before the ini can load.
        const QString dir = tmp.filePath(QStringLiteral("Vellumar/demo"));
        QString error;
        QStringList written;
        QVERIFY2(DemoConfig::write(dir, &error, &written), qPrintable(error));
        // A fresh folder reports three paths; keepsWhatIsThere expects none when every file
        // already exists.
        QCOMPARE(written.size(), 3);

        ConfigReader config;
        QVERIFY2(config.load(DemoConfig::iniFile(dir)), qPrintable(config.lastErrorText()));
        QCOMPARE(config.value(ConfigKeys::MainConnectionString), QStringLiteral("Provider=SQLite;Data Source=") + dir + QStringLiteral("/clinica.db"));
        QCOMPARE(config.value(ConfigKeys::LocalConnectionString), QStringLiteral("Provider=SQLite;Data Source=") + dir + QStringLiteral("/local.db"));
        QStringList folders;
        for (const ConfigKey &key : ConfigKeys::folders()) {
            const QString folder = config.value(key);
            // Each folder value must lie under dir and end in a slash; the failure message names
            // the key and its value.
            QVERIFY2(folder.startsWith(dir + QLatin1Char('/')) && folder.endsWith(QLatin1Char('/')), qPrintable(key.text() + QLatin1Char('=') + folder));
            folders << folder;
        }
        // Each value has its own folder.
        folders.removeDuplicates();
        // The counts match after removeDuplicates only if no two folder keys were given the same
        // path.
        QCOMPARE(folders.size(), ConfigKeys::folders().size());
        QCOMPARE(config.value(ConfigKeys::ProgramFilesFolder), dir + QStringLiteral("/programas/"));
        QCOMPARE(config.value(ConfigKeys::StyleKey), dir + QStringLiteral("/estilos/"));
        // The pictures folder name has a non-ASCII letter, so this also checks that the ini
        // round-trips it unchanged.
        QCOMPARE(config.value(ConfigKeys::InterfacePicturesFolder), dir + QStringLiteral("/estilos/Clássico/"));
        QCOMPARE(config.value(ConfigKeys::SessionLoginText), QStringLiteral("Vellumar"));
        // The login number is read through its own accessor rather than value().
        QCOMPARE(config.sessionLoginNumber(), 1);
        QCOMPARE(config.value(ConfigKeys::SecretKeyFile), DemoConfig::keyFile(dir));

        QFile key(DemoConfig::keyFile(dir));
        QCOMPARE(key.size(), 32);
        // Masking with every group and other bit and comparing to empty permissions requires all
        // of them to be clear, while the owner must still be able to read.
        QCOMPARE(key.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QVERIFY(key.permissions() & QFileDevice::ReadOwner);

        // The second workstation: the same clinic, its own identity, port and messages.
        ConfigReader second;
        QVERIFY2(second.load(DemoConfig::secondIniFile(dir)), qPrintable(second.lastErrorText()));
        // Both workstations point at one main database, so they share the clinic's data.
        QCOMPARE(second.value(ConfigKeys::MainConnectionString), config.value(ConfigKeys::MainConnectionString));
        QCOMPARE(second.value(ConfigKeys::WorkstationName), QStringLiteral("ESTACAO2"));
        QCOMPARE(second.value(ConfigKeys::MessagingAddress), QStringLiteral("127.0.0.1"));
        QCOMPARE(config.value(ConfigKeys::MessagingAddress), QStringLiteral("127.0.0.1"));
        QCOMPARE(second.value(ConfigKeys::MessagingPort), QStringLiteral("0"));
        // Each workstation gets a separate messages folder, even though both use the same address.
        QVERIFY(second.value(ConfigKeys::MessagesFolder) != config.value(ConfigKeys::MessagesFolder));
    }

    void keepsWhatIsThere()
    {
        QTemporaryDir tmp;
        QString error;
        QVERIFY(DemoConfig::write(tmp.path(), &error));
        QFile key(DemoConfig::keyFile(tmp.path()));
        QVERIFY(key.open(QIODevice::ReadOnly));
        const QByteArray secret = key.readAll();
        key.close();
        QFile ini(DemoConfig::iniFile(tmp.path()));
        QVERIFY(ini.open(QIODevice::Append));
        ini.write("; edited by hand\n");
        ini.close();

        QStringList written;
        QVERIFY(DemoConfig::write(tmp.path(), &error, &written));
        QVERIFY(written.isEmpty());
        QVERIFY(key.open(QIODevice::ReadOnly));
        QCOMPARE(key.readAll(), secret);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().endsWith("; edited by hand\n"));

        // Two installations never share a key.
        QTemporaryDir other;
        // A key is generated per write into an empty folder, so a second folder's key must differ
        // from the first.
        QVERIFY(DemoConfig::write(other.path(), &error));
        QFile otherKey(DemoConfig::keyFile(other.path()));
        QVERIFY(otherKey.open(QIODevice::ReadOnly));
        QVERIFY(otherKey.readAll() != secret);
    }

    void refusesAFolderThatBreaksTheConnectionText()
    {
        QTemporaryDir tmp;
        QString error;
        QVERIFY(!DemoConfig::write(tmp.filePath(QStringLiteral("a;b")), &error));
        QVERIFY(error.contains(QStringLiteral("';'")));
        // The refused folder must not exist afterwards, so the check happens before any directory
        // is made.
        QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("a;b"))));
    }
};

QTEST_GUILESS_MAIN(TestDemoConfig)
#include "tst_democonfig.moc"
