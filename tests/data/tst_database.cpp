/*
 * Tests Database::open on SQLite files in a temporary directory, the option string
 * Database::postgresConnectOptions builds from a ConnectionString, and the session limits a live
 * PostgreSQL server reports after open. Each test that opens a connection does so under a name and
 * closes it by that name at the end, so rows can reuse the name. The PostgreSQL test takes its
 * server from TestDatabases and is skipped, or failed when a server is required, if none is
 * configured.
 */
#include "data/Database.h"
#include "TestDatabases.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// Opening connections: an SQLite file only when it is there (or set-up asks
// to create it, then for its owner alone), and the limits and TLS settings
// every PostgreSQL connection starts with.
class tst_Database : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sqliteFiles_data()
    {
        // Each row gives the file name, whether the test writes the file beforehand, whether
        // set-up may create it, and whether open should succeed.
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("mayCreate");
        QTest::addColumn<bool>("opens");
        QTest::newRow("existing file") << QStringLiteral("clinica.db") << true << false << true;
        QTest::newRow("mistyped path") << QStringLiteral("clinca.db") << false << false << false;
        QTest::newRow("set-up creates it") << QStringLiteral("nova.db") << false << true << true;
        // An empty source leaves the Data Source value empty, and even MayCreate must refuse that.
        QTest::newRow("no file named") << QString() << false << true << false;
    }
    void sqliteFiles()
    {
        QFETCH(QString, source);
        QFETCH(bool, exists);
        QFETCH(bool, mayCreate);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        // The empty row keeps the path empty rather than pointing at the directory itself.
        const QString file = source.isEmpty() ? QString() : dir.filePath(source);
        // Opening for writing makes an empty file, which is all the existing-file row needs.
        if (exists)
            QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        Database::Error error;
        const bool opened = Database::open(QStringLiteral("t"), ConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + file),
                                           &error, mayCreate ? Database::OpenMode::MayCreate : Database::OpenMode::Existing);
        QCOMPARE(opened, opens);
        if (!opens) {
            // Both refusals report number 53, and the text names the file, or the Data Source key
            // when no file was given.
            QCOMPARE(error.number, 53);
            QVERIFY(error.text.contains(source.isEmpty() ? QStringLiteral("Data Source") : file));
            // A refused path leaves nothing behind.
            QVERIFY(file.isEmpty() || !QFileInfo::exists(file));
        } else if (!exists) {
            // A file that open created itself must have no group or other read bits.
            QCOMPARE(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFile::Permissions());
        }
        // Closing frees the name t for the next row; the temporary directory and its files go when
        // dir leaves scope.
        Database::close(QStringLiteral("t"));
    }

    void postgresOptions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("defaults") << QStringLiteral("Provider=PostgreSQL;Host=h")
                                  << QStringList{QStringLiteral("connect_timeout=10"), QStringLiteral("keepalives=1")}
                                  << QStringList{QStringLiteral("sslmode")};
        QTest::newRow("verified TLS") << QStringLiteral("Provider=PostgreSQL;Host=h;SSL Mode=verify-full;SSL Root Cert=/etc/v/ca.pem")
                                      << QStringList{QStringLiteral("sslmode=verify-full"), QStringLiteral("sslrootcert=/etc/v/ca.pem")}
                                      << QStringList{};
        // A value holding a blank and a second key=value must not reach the options at all:
        // neither its sslmode nor the host it carries may appear.
        QTest::newRow("a value smuggling an option") << QStringLiteral("Provider=PostgreSQL;Host=h;SSL Mode=disable host=evil")
                                                     << QStringList{} << QStringList{QStringLiteral("sslmode"), QStringLiteral("evil")};
    }
    void postgresOptions()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const QString options = Database::postgresConnectOptions(ConnectionString(text));
        // Present items must be whole ';'-separated entries, while absent ones must not occur
        // anywhere, not even inside another entry.
        for (const QString &p : present)
            QVERIFY2(options.split(QLatin1Char(';')).contains(p), qPrintable(options));
        for (const QString &a : absent)
            QVERIFY2(!options.contains(a), qPrintable(options));
    }

    // A PostgreSQL session waits for a lock, runs a statement and sits in a
    // transaction only so long.
    void postgresLimits()
    {
        const QString connection = TestDatabases::postgresConnection();
        if (connection.isEmpty()) {
            if (TestDatabases::postgresRequired())
                QFAIL("PostgreSQL not configured");
            QSKIP("PostgreSQL not configured");
        }
        ConnectionString text(connection);
        // SSL Mode is forced to disable on top of whatever the configured text says.
        text.setValue(QStringLiteral("SSL Mode"), QStringLiteral("disable"));
        Database::Error error;
        QVERIFY2(Database::open(QStringLiteral("limits"), text, &error), qPrintable(error.text));
        {
            // The block drops this QSqlDatabase copy before Database::close runs.
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("limits"));
            const struct { const char *setting; const char *value; } expected[] = {
                {"lock_timeout", "30s"}, {"statement_timeout", "5min"}, {"idle_in_transaction_session_timeout", "10min"},
            };
            // current_setting returns each value as text in the server's display units, so 30s,
            // 5min and 10min must match exactly.
            for (const auto &e : expected)
                QCOMPARE(TestDatabases::scalar(db, QStringLiteral("SELECT current_setting(?)"), {QLatin1String(e.setting)}).toString(),
                         QLatin1String(e.value));
        }
        Database::close(QStringLiteral("limits"));
    }
};

QTEST_GUILESS_MAIN(tst_Database)
#include "tst_database.moc"
