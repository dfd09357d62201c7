/*
 * Runs the vellumar-admin "user" subcommands as a child process against a SQLite database that
 * initTestCase creates with "init-db" in a temporary directory, then checks exit codes, output and
 * the rows left behind. Each slot drives the executable through user() and admin(), then opens its
 * own short-lived connection through validate() or users() to inspect the database directly. The
 * slots share one database and run in declaration order, so later ones depend on users added
 * earlier: the duplicate row in addRefused and the whole of passwd need 'Helena' from
 * addWithPassword.
 */
#include "app/users/UserStore.h"
#include "data/ConnectionString.h"
#include "data/Database.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// vellumar-admin's "user" command, run as the real executable on a temporary
// SQLite configuration.
class TestUserCommands : public QObject
{
    Q_OBJECT

    struct Result
    {
        // Stays -1 when the program could not be started or did not exit normally, so no test
        // mistakes that for a success or a refusal code.
        int code = -1;
        QString out, err;
    };

    // Holds the INI file and clinica.db for the whole run; both are removed when the test object
    // is destroyed.
    QTemporaryDir m_dir;
    QString m_ini;

    // Starts the program named by the VELLUMAR_ADMIN macro, feeds it the given standard input and
    // collects its exit code and both output streams as UTF-8.
    Result admin(const QStringList &args, const QByteArray &input = {})
    {
        QProcess p;
        p.start(QStringLiteral(VELLUMAR_ADMIN), args);
        if (!p.waitForStarted())
            return {};
        p.write(input);
        // Closing the write channel gives the child end-of-file on standard input; without it a
        // command still waiting for another password line would only stop at the timeout.
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Prefixes "user" and appends "--config <ini>", so {"add","bruno"} runs "user add bruno
    // --config <dir>/vellumar.ini".
    Result user(QStringList args, const QByteArray &input = {})
    {
        args.prepend(QStringLiteral("user"));
        args << QStringLiteral("--config") << m_ini;
        return admin(args, input);
    }

    // Checks a login and password through UserStore on its own connection named "check",
    // independent of the child process.
    std::optional<UserRecord> validate(const QString &login, const QString &password)
    {
        const QString name = QStringLiteral("check");
        std::optional<UserRecord> result;
        {
            Database::open(name, ConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("clinica.db"))));
            UserStore store(QSqlDatabase::database(name));
            result = store.validate(login, password);
        }
        Database::close(name);
        return result;
    }

    // Counts rows in Usuário on a separate connection; returns -1 if the query fails, which never
    // equals a real count.
    int users()
    {
        const QString name = QStringLiteral("count");
        int n = -1;
        {
            Database::open(name, ConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("clinica.db"))));
            QSqlQuery q(QSqlDatabase::database(name));
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM Usuário")) && q.next())
                n = q.value(0).toInt();
        }
        Database::close(name);
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_ini = m_dir.filePath(QStringLiteral("vellumar.ini"));
        QFile ini(m_ini);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The INI points MainConnectionString at the same clinica.db that validate() and users()
        // open directly.
        ini.write("[Vellumar]\nMainConnectionString=\"Provider=SQLite;Data Source=" + m_dir.filePath(QStringLiteral("clinica.db")).toUtf8()
                  + "\"\n");
        ini.close();
        const Result init = admin({QStringLiteral("init-db"), QStringLiteral("--config"), m_ini});
        QVERIFY2(init.code == 0, qPrintable(init.err));
        const QString name = QStringLiteral("profiles");
        {
            Database::open(name, ConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("clinica.db"))));
            QSqlQuery q(QSqlDatabase::database(name));
            // Adds profile 'Recepção' under clinic 1 so that addToProfile has a profile to find by
            // the unaccented upper-case name "RECEPCAO".
            QVERIFY(q.exec(QStringLiteral("INSERT INTO Perfil (Perfil, ID_Clinica, Perfil_Tipo) VALUES ('Recepção', 1, 0)")));
        }
        Database::close(name);
    }

    void addWithPassword()
    {
        const Result r = user({QStringLiteral("add"), QStringLiteral("Helena"), QStringLiteral("--name"),
                               QStringLiteral("Dra. Helena Brandão")}, "Colo#Utero1\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("user 'Helena' added")));
        // The password must not be echoed on either stream.
        QVERIFY(!r.out.contains(QStringLiteral("Colo#Utero1")) && !r.err.contains(QStringLiteral("Colo#Utero1")));
        // Looked up as "helena" while added as "Helena": validation matches the login regardless
        // of case.
        const std::optional<UserRecord> u = validate(QStringLiteral("helena"), QStringLiteral("Colo#Utero1"));
        QVERIFY(u);
        QCOMPARE(u->name, QStringLiteral("Dra. Helena Brandão"));
        QVERIFY(!u->master);
    }

    void addReadsStandardInput()
    {
        const Result r = user({QStringLiteral("add"), QStringLiteral("bruno"), QStringLiteral("--master")},
                              QByteArrayLiteral("Senha lida da entrada\r\nlinha seguinte\n"));
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const std::optional<UserRecord> u = validate(QStringLiteral("bruno"), QStringLiteral("Senha lida da entrada"));
        QVERIFY(u);
        QVERIFY(u->master);
    }

    void addRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        // Refusals exit with 1 and usage errors with 2.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Relies on 'Helena' from addWithPassword; the refusal message quotes the login as stored,
        // not as typed.
        QTest::newRow("duplicate in another case")
            << QStringList{QStringLiteral("add"), QStringLiteral("HELENA")}
            << QByteArray("x\n") << 1 << QStringLiteral("Já existe o usuário 'Helena'.");
        QTest::newRow("unknown profile")
            << QStringList{QStringLiteral("add"), QStringLiteral("carlos"), QStringLiteral("--profile"), QStringLiteral("Diretoria")}
            << QByteArray("x\n") << 1 << QStringLiteral("Não foi localizado o perfil 'Diretoria'.");
        // A blank first line and no input at all are reported differently: an empty password
        // versus a missing one.
        QTest::newRow("empty line on input") << QStringList{QStringLiteral("add"), QStringLiteral("dora")} << QByteArray("\n") << 1
                                             << QStringLiteral("the password cannot be empty");
        QTest::newRow("no input") << QStringList{QStringLiteral("add"), QStringLiteral("dora")} << QByteArray() << 1
                                  << QStringLiteral("no password on standard input");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("add"), QStringLiteral("dora"), QStringLiteral("--admin")}
                                        << QByteArray() << 2 << QStringLiteral("usage:");
        QTest::newRow("passwd takes no name")
            << QStringList{QStringLiteral("passwd"), QStringLiteral("helena"), QStringLiteral("--name"), QStringLiteral("x")}
            << QByteArray() << 2 << QStringLiteral("usage:");
    }
    void addRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        QFETCH(QString, message);
        const int before = users();
        const Result r = user(args, input);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Every refusal, including usage errors, must leave the user count unchanged.
        QCOMPARE(users(), before);
    }

    // A script hands the password through a descriptor, never on the command line.
    void passwordFromDescriptor()
    {
        QFile secret(m_dir.filePath(QStringLiteral("senha.txt")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("Senha do descritor 3\n");
        secret.close();
        QProcess p;
        // bash gets the program as $0, the INI as $1 and the secret file as $2; "3<" opens the
        // file on descriptor 3 and exec replaces the shell, so the exit code is the program's own.
        p.start(QStringLiteral("/bin/bash"),
                {QStringLiteral("-c"), QStringLiteral("exec \"$0\" user add tereza --password-fd 3 --config \"$1\" 3<\"$2\""),
                 QStringLiteral(VELLUMAR_ADMIN), m_ini, secret.fileName()});
        // Standard input is closed empty, so the password can only have come from descriptor 3.
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QVERIFY(validate(QStringLiteral("tereza"), QStringLiteral("Senha do descritor 3")));
    }

    void addToProfile()
    {
        const Result r = user({QStringLiteral("add"), QStringLiteral("recepcao"), QStringLiteral("--profile"), QStringLiteral("RECEPCAO")}, "balcao\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // With a matched profile the output must not report a missing one.
        QVERIFY(!r.out.contains(QStringLiteral("no profile")));
        QVERIFY(validate(QStringLiteral("recepcao"), QStringLiteral("balcao")));
    }

    void passwd()
    {
        // "HELENA" matches the stored login, and the confirmation names it as stored, 'Helena'.
        Result r = user({QStringLiteral("passwd"), QStringLiteral("HELENA")}, "Nova senha 2\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("password of 'Helena' changed")));
        // The old password must stop working once replaced.
        QVERIFY(!validate(QStringLiteral("helena"), QStringLiteral("Colo#Utero1")));
        QVERIFY(validate(QStringLiteral("helena"), QStringLiteral("Nova senha 2")));

        r = user({QStringLiteral("passwd"), QStringLiteral("helena")}, QByteArrayLiteral("Terceira\n"));
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(validate(QStringLiteral("helena"), QStringLiteral("Terceira")));

        // An unknown login is a refusal with exit code 1, like the failed add cases.
        r = user({QStringLiteral("passwd"), QStringLiteral("ninguem")}, "x\n");
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QStringLiteral("Não foi localizado o usuário 'ninguem'.")));
    }
};

QTEST_GUILESS_MAIN(TestUserCommands)
#include "tst_usercommands.moc"
