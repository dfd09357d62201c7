/*
 * Runs the admin executable, whose path is fixed at build time, as a child process per step:
 * demo-config writes a configuration into a folder, init-db creates the schema, seed-demo fills
 * the demo clinic and print-pdf renders a report page. admin() feeds stdin and collects the exit
 * code and both outputs, printedPasswords() parses stdout, and valid() opens the folder's
 * clinica.db through UserStore to check a login. Each slot builds its own installation in a
 * QTemporaryDir, and initTestCase moves XDG_CONFIG_HOME into m_home first so the children's user
 * settings land there.
 */
#include "app/ConfigReader.h"
#include "app/demo/DemoClinic.h"
#include "app/users/UserStore.h"
#include "data/ConnectionString.h"
#include "data/Database.h"

#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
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
        // Stays -1 when the command times out or does not exit normally; on timeout out and err
        // are empty too.
        int code = -1;
        QString out, err;
    };

    static Result admin(const QStringList &args, const QByteArray &input = {})
    {
        QProcess p;
        p.start(QStringLiteral(VELLUMAR_ADMIN), args);
        p.waitForStarted();
        p.write(input);
        // Closing stdin after the write gives the child end of input, so a command reading
        // --password-stdin does not wait; empty input means immediate end of input.
        p.closeWriteChannel();
        // A command that cannot start, or runs past two minutes, makes waitForFinished return
        // false, and the default Result with code -1 comes back.
        if (!p.waitForFinished(120000))
            return {};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // The passwords the command printed, by login.
    static QMap<QString, QStringList> printedPasswords(const QString &out)
    {
        QMap<QString, QStringList> found;
        // MultilineOption anchors ^ and $ at each line; a line "password of 'x': Ab3" maps x to
        // Ab3. The password is any run without spaces, and a login printed twice collects two
        // entries.
        QRegularExpression line(QStringLiteral("^password of '([^']+)': (\\S+)$"), QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(out); it.hasNext();) {
            const auto m = it.next();
            found[m.captured(1)] << m.captured(2);
        }
        return found;
    }

    // Uses its own connection name, and the inner block destroys UserStore before Database::close,
    // so no handle on the connection is alive when it is removed. The path is built from dir, not
    // read from the configuration.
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
        // QProcess passes this environment on to every command the test starts, so it must be set
        // before the first one.
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
    }

    void demoCapturesFromTheTestPattern()
    {
        QTemporaryDir tmp;
        const QString settings = m_home.filePath(QStringLiteral("Vellumar/Vellumar.ini"));
        // Removing the settings first means the TESTE value must come from demo-config itself, not
        // from an earlier run.
        QFile::remove(settings);
        QVERIFY(admin({QStringLiteral("demo-config"), tmp.filePath(QStringLiteral("a"))}).code == 0);
        QCOMPARE(QSettings(settings, QSettings::IniFormat).value(QStringLiteral("Captura/Placa")).toString(), QStringLiteral("TESTE"));

        // A board the user chose stays chosen.
        {
            // The inner block destroys the QSettings, which writes the chosen board to the file
            // before the second demo-config reads it.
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
        // QMap keys come out sorted, so this list holds only while masterLogin sorts before
        // physicianLogin.
        QCOMPARE(passwords.keys(), (QStringList{DemoClinic::masterLogin(), DemoClinic::physicianLogin()}));
        for (const QString &login : passwords.keys()) {
            QCOMPARE(passwords.value(login).size(), 1);
            const QString password = passwords.value(login).first();
            // count() scans the whole stdout, so the password may appear in no other line either.
            QCOMPARE(r.out.count(password), 1);
            QVERIFY(password.size() >= 12);
            QVERIFY(valid(dir, login, password));
        }
        QVERIFY(passwords.value(DemoClinic::masterLogin()) != passwords.value(DemoClinic::physicianLogin()));

        // The folders of the configuration were prepared.
        ConfigReader config;
        QVERIFY(config.load(ini));
        QVERIFY(!QDir(config.value(ConfigKeys::ImagesFolder)).entryList({QStringLiteral("*.jpg")}).isEmpty());
        // The folder value is joined to the file name without a separator, so it must end with
        // one.
        QVERIFY(QFileInfo::exists(config.value(ConfigKeys::InterfacePicturesFolder) + QStringLiteral("Entrada1024.jpg")));
        QVERIFY(QDir(config.value(ConfigKeys::PanelLayoutsFolder)).exists(QStringLiteral("Geral")));
        QVERIFY(QDir(config.value(ConfigKeys::PdfFolder)).exists());

        // A second run refuses, with its own exit code, and prints no password.
        r = admin({QStringLiteral("seed-demo"), QStringLiteral("--config"), ini});
        // Exit code 3 is distinct from the 1 for a missing schema and the 2 for bad arguments that
        // refusals checks.
        QCOMPARE(r.code, 3);
        QVERIFY(r.err.contains(QStringLiteral("já tem uma clínica")));
        QVERIFY(printedPasswords(r.out).isEmpty());
        // The first run's master password still validates, so the refused run changed no user.
        QVERIFY(valid(dir, DemoClinic::masterLogin(), passwords.value(DemoClinic::masterLogin()).first()));
    }

    void givenMasterPasswordIsNotPrinted()
    {
        QTemporaryDir tmp;
        const QString ini = tmp.filePath(QStringLiteral("vellumar.ini"));
        QVERIFY(admin({QStringLiteral("demo-config"), tmp.path()}).code == 0);
        QVERIFY(admin({QStringLiteral("init-db"), QStringLiteral("--config"), ini}).code == 0);
        // The trailing newline ends the line on stdin; valid() below uses the password without it.
        const Result r = admin({QStringLiteral("seed-demo"), QStringLiteral("--password-stdin"), QStringLiteral("--config"), ini},
                               "Minha senha 1\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(!r.out.contains(QStringLiteral("Minha senha 1")));
        const QMap<QString, QStringList> passwords = printedPasswords(r.out);
        QCOMPARE(passwords.keys(), QStringList{DemoClinic::physicianLogin()});
        QVERIFY(valid(tmp.path(), DemoClinic::masterLogin(), QStringLiteral("Minha senha 1")));
        QVERIFY(valid(tmp.path(), DemoClinic::physicianLogin(), passwords.value(DemoClinic::physicianLogin()).first()));
    }

    // The demo's finished report prints: its stills on page 1, its text on page 2.
    void signedReportPrints()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdfimages and pdftotext (poppler-utils) are needed");
        QTemporaryDir tmp;
        const QString dir = tmp.filePath(QStringLiteral("demo"));
        const QString ini = dir + QStringLiteral("/vellumar.ini");
        QVERIFY(admin({QStringLiteral("demo-config"), dir}).code == 0);
        QVERIFY(admin({QStringLiteral("init-db"), QStringLiteral("--config"), ini}).code == 0);
        Result r = admin({QStringLiteral("seed-demo"), QStringLiteral("--config"), ini});
        QVERIFY2(r.code == 0, qPrintable(r.err));

        QString number;
        {
            const QString name = QStringLiteral("report");
            Database::open(name, ConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + dir + QStringLiteral("/clinica.db")));
            QSqlQuery q(QSqlDatabase::database(name));
            // Exactly one signed exam must have a page 1 with layout 2; the second next() must
            // find no row.
            QVERIFY(q.exec(QStringLiteral("SELECT Exame.Número_Exame FROM Exame INNER JOIN Exame_Página ON Exame_Página.Número_Exame = "
                                          "Exame.Número_Exame WHERE Exame.Assinatura = 1 AND Exame_Página.Num_Página = 1 "
                                          "AND Exame_Página.Num_Layout = 2")));
            QVERIFY(q.next());
            number = q.value(0).toString();
            QVERIFY(!q.next());
        }
        Database::close(QStringLiteral("report"));

        const QString out = tmp.filePath(QStringLiteral("saida"));
        r = admin({QStringLiteral("print-pdf"), number, QStringLiteral("--page"), QStringLiteral("1"), QStringLiteral("--config"), ini,
                   QStringLiteral("--out"), out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // print-pdf writes into --out and prints the path; for page 1 of exam 123 it is
        // out/123_01.pdf.
        const QString pdf = out + QLatin1Char('/') + number + QStringLiteral("_01.pdf");
        QCOMPARE(r.out.trimmed(), pdf);

        // Waits up to a minute and returns stdout only; a tool that fails yields text the checks
        // below reject.
        auto run = [](const QString &program, const QStringList &args) {
            QProcess p;
            p.start(program, args);
            p.waitForFinished(60000);
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        // The two stills, each once, besides the physician's signature.
        int stills = 0;
        const QStringList listing = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'));
        // pdfimages -list starts with two header lines, skipped by mid(2); simplified() collapses
        // the column padding so splitting on single spaces gives the columns.
        for (const QString &line : listing.mid(2)) {
            const QStringList columns = line.simplified().split(QLatin1Char(' '));
            // page num type width height ...: the stills are 640 x 480.
            if (columns.size() > 4 && columns.at(2) == QLatin1String("image") && columns.at(3) == QLatin1String("640")
                && columns.at(4) == QLatin1String("480"))
                ++stills;
        }
        QVERIFY2(stills == 2, qPrintable(listing.join(QLatin1Char('\n'))));
        // With their comments and the report's text.
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("Esôfago distal")) && text.contains(QStringLiteral("Antro gástrico")), qPrintable(text));
        QVERIFY2(text.contains(number), qPrintable(text));

        // The report's text on the page after.
        r = admin({QStringLiteral("print-pdf"), number, QStringLiteral("--page"), QStringLiteral("2"), QStringLiteral("--config"), ini,
                   QStringLiteral("--out"), out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString second = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), r.out.trimmed(), QStringLiteral("-")});
        // simplified() joins the sentence even where the layout output breaks or pads it.
        QVERIFY2(second.simplified().contains(QStringLiteral("Gastrite enantematosa leve de antro.")), qPrintable(second));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Only demo-config runs before seed-demo here, so without init-db the command must exit 1
        // and name init-db.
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
        // No images folder may exist after a refusal, so each refusal comes before seed-demo
        // prepares any folder.
        QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("imagens"))));
    }
};

QTEST_GUILESS_MAIN(TestSeedDemoCommand)
#include "tst_seeddemocommand.moc"
