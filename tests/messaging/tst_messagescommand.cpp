/*
 * Drives the admin executable end to end. It writes a demo configuration, creates and seeds the
 * database, and reads the first workstation name straight from the SQLite file. It then starts a
 * second process that listens on the second configuration. Only after that process prints its
 * ready line does the test list the stations and send a broadcast through the first configuration.
 * Finally it polls the listener's output until the sent text shows up.
 */
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// vellumar-admin's "messages" through the real executable on the demo
// clinic's two workstations: one listens as carla, the other lists it and
// sends to every workstation as admin; the text arrives.
class TestMessagesCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Runs the executable named by VELLUMAR_ADMIN and blocks until it ends, for up to two minutes.
    // It returns the exit code, or -1 when the process fails to start, times out or crashes.
    // Output and error are read only after the process has finished, and only when a pointer is
    // given.
    int admin(const QStringList &args, QString *out = nullptr, QString *err = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral(VELLUMAR_ADMIN), args);
        if (!p.waitForStarted() || !p.waitForFinished(120000))
            return -1;
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

private Q_SLOTS:
    void sendAndListen()
    {
        // Child processes inherit this environment, so they look for per-user settings inside the
        // temporary folder.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        // The first file is used to create the database, seed it, list the stations and send. The
        // second is used only by the listener.
        const QString first = m_dir.filePath(QStringLiteral("vellumar.ini"));
        const QString second = m_dir.filePath(QStringLiteral("estacao2.ini"));
        QString out, err;
        QCOMPARE(admin({QStringLiteral("demo-config"), m_dir.path()}, &out, &err), 0);
        QCOMPARE(admin({QStringLiteral("init-db"), QStringLiteral("--config"), first}, &out, &err), 0);
        QVERIFY2(admin({QStringLiteral("seed-demo"), QStringLiteral("--config"), first}, &out, &err) == 0, qPrintable(err));
        QString computer;
        {
            // A named connection can be removed afterwards without touching the default one. The
            // lowest ID_Computador gives the name passed as --computer to the stations and send
            // commands.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("names"));
            db.setDatabaseName(m_dir.filePath(QStringLiteral("clinica.db")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT Nome FROM Computador ORDER BY ID_Computador")) && q.next());
            computer = q.value(0).toString();
            db.close();
        }
        // This runs after the block has ended, so db and q are already destroyed. Removing a
        // connection that is still in use makes Qt warn.
        QSqlDatabase::removeDatabase(QStringLiteral("names"));

        QProcess listener;
        listener.start(QStringLiteral(VELLUMAR_ADMIN), {QStringLiteral("messages"), QStringLiteral("listen"), QStringLiteral("--as"),
                                                        QStringLiteral("carla"), QStringLiteral("--seconds"), QStringLiteral("20"),
                                                        QStringLiteral("--config"), second});
        QVERIFY(listener.waitForStarted());
        QString heard;
        // Polls up to 200 times at 100 ms, about 20 seconds, until the ready line appears. Output
        // may arrive in pieces, so each read is appended.
        for (int i = 0; i < 200 && !heard.contains(QStringLiteral("listening")); ++i) {
            listener.waitForReadyRead(100);
            heard += QString::fromUtf8(listener.readAllStandardOutput());
        }
        // The listener's workstation comes from the second configuration, which this check expects
        // to be ESTACAO2.
        QVERIFY2(heard.contains(QStringLiteral("listening as carla on ESTACAO2")), qPrintable(heard));

        QString stations;
        QCOMPARE(admin({QStringLiteral("messages"), QStringLiteral("stations"), QStringLiteral("--computer"), computer,
                        QStringLiteral("--config"), first},
                       &stations, &err),
                 0);
        // Station lines are tab separated: workstation, login, then address and port. The check
        // also looks for a tab-led answers field.
        QVERIFY2(stations.contains(QStringLiteral("ESTACAO2\tcarla\t127.0.0.1:")) && stations.contains(QStringLiteral("\tanswers")),
                 qPrintable(stations + err));

        // The text holds a bar and accented letters, so it checks that both pass through the
        // command line and the wire unchanged.
        QVERIFY2(admin({QStringLiteral("messages"), QStringLiteral("send"), QStringLiteral("--all"), QStringLiteral("--as"),
                        QStringLiteral("admin"), QStringLiteral("--computer"), computer, QStringLiteral("--config"), first,
                        QStringLiteral("Reunião às 14h | sala 2")},
                       &out, &err)
                     == 0,
                 qPrintable(err));
        QVERIFY2(out.contains(QStringLiteral("sent to ESTACAO2 (carla)")), qPrintable(out));
        // A second wait, up to about 10 seconds, that keeps appending to what was already heard.
        for (int i = 0; i < 100 && !heard.contains(QStringLiteral("Reunião")); ++i) {
            listener.waitForReadyRead(100);
            heard += QString::fromUtf8(listener.readAllStandardOutput());
        }
        // The listener was given 20 seconds, so it is killed here rather than waited out.
        listener.kill();
        listener.waitForFinished();
        // The listener prints the sender's login from --as, then @, the workstation given as
        // --computer, a colon and the text.
        QVERIFY2(heard.contains(QStringLiteral("admin@") + computer + QStringLiteral(": Reunião às 14h | sala 2")), qPrintable(heard));
    }
};

QTEST_GUILESS_MAIN(TestMessagesCommand)
#include "tst_messagescommand.moc"
