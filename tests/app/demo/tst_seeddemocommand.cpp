#include "app/ConfigReader.h"
#include "app/demo/DemoClinic.h"
#include "app/users/UserStore.h"
#include "data/ConnectionString.h"
#include "data/Database.h"

#include <QProcess>
#include <QSettings>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// vellumar-admin's demo-config, init-db and seed-demo, run as the real
// executable on a temporary SQLite installation, as ./vellumar.sh does.
class TestSeedDemoCommand : public QObject
{
    Q_OBJECT

    struct Result
    {
        int code = -1;
        QString out, err;
    };

    static Result admin(const QStringList &args, const QByteArray &input = {})
    {
        QProcess p;
        p.start(QStringLiteral(VELLUMAR_ADMIN), args);
        p.waitForStarted();
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000))
            return {};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // The passwords the command printed, by login.
    static QMap<QString, QStringList> printedPasswords(const QString &out)
    {
        QMap<QString, QStringList> found;
        QRegularExpression line(QStringLiteral("^password of '([^']+)': (\\S+)$"), QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(out); it.hasNext();) {
            const auto m = it.next();
            found[m.captured(1)] << m.captured(2);
        }
        return found;
    }

    static bool valid(const QString &dir, const QString &login, const QString &password)
    {
        const QString name = QStringLiteral("check");
        bool ok = false;
        {
            Database::open(name, ConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + dir + QStringLiteral("/clinica.db")));
            UserStore store(QSqlDatabase::database(name));
            ok = bool(store.validate(login, password));
        }
        Database::close(name);
        return ok;
    }

    // The user settings of the commands this test starts, away from the real user's.
    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
    }

    void demoCapturesFromTheTestPattern()
    {
        QTemporaryDir tmp;
        const QString settings = m_home.filePath(QStringLiteral("Vellumar/Vellumar.ini"));
        QFile::remove(settings);
        QVERIFY(admin({QStringLiteral("demo-config"), tmp.filePath(QStringLiteral("a"))}).code == 0);
        QCOMPARE(QSettings(settings, QSettings::IniFormat).value(QStringLiteral("Captura/Placa")).toString(), QStringLiteral("TESTE"));

        // A board the user chose stays chosen.
        {
            QSettings chosen(settings, QSettings::IniFormat);
            chosen.setValue(QStringLiteral("Captura/Placa"), QStringLiteral("/dev/video0"));
        }
        QVERIFY(admin({QStringLiteral("demo-config"), tmp.filePath(QStringLiteral("b"))}).code == 0);
        QCOMPARE(QSettings(settings, QSettings::IniFormat).value(QStringLiteral("Captura/Placa")).toString(),
                 QStringLiteral("/dev/video0"));
    }

    void generatedPasswordsPrintedOnce()
    {
        QTemporaryDir tmp;
        const QString dir = tmp.filePath(QStringLiteral("demo"));
        const QString ini = dir + QStringLiteral("/vellumar.ini");
        Result r = admin({QStringLiteral("demo-config"), dir});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = admin({QStringLiteral("init-db"), QStringLiteral("--config"), ini});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = admin({QStringLiteral("seed-demo"), QStringLiteral("--config"), ini});
        QVERIFY2(r.code == 0, qPrintable(r.err));

        const QMap<QString, QStringList> passwords = printedPasswords(r.out);
        QCOMPARE(passwords.keys(), (QStringList{DemoClinic::masterLogin(), DemoClinic::physicianLogin()}));
        for (const QString &login : passwords.keys()) {
            QCOMPARE(passwords.value(login).size(), 1);
            const QString password = passwords.value(login).first();
            QCOMPARE(r.out.count(password), 1);
            QVERIFY(password.size() >= 12);
            QVERIFY(valid(dir, login, password));
        }
        QVERIFY(passwords.value(DemoClinic::masterLogin()) != passwords.value(DemoClinic::physicianLogin()));

        // The folders of the configuration were prepared.
        ConfigReader config;
        QVERIFY(config.load(ini));
        QVERIFY(!QDir(config.value(ConfigKeys::ImagesFolder)).entryList({QStringLiteral("*.jpg")}).isEmpty());
        QVERIFY(QFileInfo::exists(config.value(ConfigKeys::InterfacePicturesFolder) + QStringLiteral("Entrada1024.jpg")));
        QVERIFY(QDir(config.value(ConfigKeys::PanelLayoutsFolder)).exists(QStringLiteral("Geral")));
        QVERIFY(QDir(config.value(ConfigKeys::PdfFolder)).exists());

        // A second run refuses, with its own exit code, and prints no password.
        r = admin({QStringLiteral("seed-demo"), QStringLiteral("--config"), ini});
        QCOMPARE(r.code, 3);
        QVERIFY(r.err.contains(QStringLiteral("já tem uma clínica")));
        QVERIFY(printedPasswords(r.out).isEmpty());
        QVERIFY(valid(dir, DemoClinic::masterLogin(), passwords.value(DemoClinic::masterLogin()).first()));
    }

    void givenMasterPasswordIsNotPrinted()
    {
        QTemporaryDir tmp;
        const QString ini = tmp.filePath(QStringLiteral("vellumar.ini"));
        QVERIFY(admin({QStringLiteral("demo-config"), tmp.path()}).code == 0);
        QVERIFY(admin({QStringLiteral("init-db"), QStringLiteral("--config"), ini}).code == 0);
        const Result r = admin({QStringLiteral("seed-demo"), QStringLiteral("--password-stdin"), QStringLiteral("--config"), ini},
                               "Minha senha 1\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(!r.out.contains(QStringLiteral("Minha senha 1")));
        const QMap<QString, QStringList> passwords = printedPasswords(r.out);
        QCOMPARE(passwords.keys(), QStringList{DemoClinic::physicianLogin()});
        QVERIFY(valid(tmp.path(), DemoClinic::masterLogin(), QStringLiteral("Minha senha 1")));
        QVERIFY(valid(tmp.path(), DemoClinic::physicianLogin(), passwords.value(DemoClinic::physicianLogin()).first()));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("without schema") << QStringList{} << QByteArray() << 1 << QStringLiteral("init-db");
        QTest::newRow("empty password") << QStringList{QStringLiteral("--password-stdin")} << QByteArray("\n") << 2
                                        << QStringLiteral("cannot be empty");
        QTest::newRow("a password on the command line")
            << QStringList{QStringLiteral("--password"), QStringLiteral("Minha senha 1")} << QByteArray() << 2 << QStringLiteral("usage:");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--force")} << QByteArray() << 2 << QStringLiteral("usage:");
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        QFETCH(QString, message);
        QTemporaryDir tmp;
        const QString ini = tmp.filePath(QStringLiteral("vellumar.ini"));
        QVERIFY(admin({QStringLiteral("demo-config"), tmp.path()}).code == 0);
        const Result r = admin(QStringList{QStringLiteral("seed-demo"), QStringLiteral("--config"), ini} + args, input);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("imagens"))));
    }
};

QTEST_GUILESS_MAIN(TestSeedDemoCommand)
#include "tst_seeddemocommand.moc"
