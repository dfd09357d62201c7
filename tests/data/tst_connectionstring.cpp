/*
 * Checks how ConnectionString reads 'key=value;' text: which engine the Provider names and whether
 * it is a server, how values are looked up, and how the text is written back with and without the
 * password. Each test builds a fresh ConnectionString from literal text, so no state passes
 * between rows.
 */
#include "data/ConnectionString.h"

#include <QTest>

class TestConnectionString : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void engine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("engine");
        QTest::addColumn<bool>("server");
        QTest::newRow("sqlite") << "Provider=SQLite;Data Source=/srv/v/clinica.db" << int(ConnectionString::Engine::SQLite) << false;
        QTest::newRow("postgres") << "Provider=PostgreSQL;Host=db;Port=5432;Database=v;User ID=vl;Password=x" << int(ConnectionString::Engine::PostgreSQL) << true;
        // Keys and the provider name match whatever their case.
        QTest::newRow("key case") << "provider=postgresql;host=db" << int(ConnectionString::Engine::PostgreSQL) << true;
        // Blanks around keys, values and separators, and a trailing semicolon, must not change the
        // result.
        QTest::newRow("spaces") << "  Provider = SQLite ; Data Source = a.db ;" << int(ConnectionString::Engine::SQLite) << false;
        // A provider the class does not know gives Unknown, which is not a server dialect.
        QTest::newRow("unknown") << "Provider=SQLOLEDB;Data Source=x" << int(ConnectionString::Engine::Unknown) << false;
        QTest::newRow("empty") << "" << int(ConnectionString::Engine::Unknown) << false;
    }
    void engine()
    {
        QFETCH(QString, text);
        QFETCH(int, engine);
        QFETCH(bool, server);
        const ConnectionString cs(text);
        QCOMPARE(int(cs.engine()), engine);
        QCOMPARE(cs.isServerDialect(), server);
    }

    void valuesKeepCaseAndEquals()
    {
        // Only the first '=' splits a pair, so the password keeps its own '='; values keep case
        // and accents while key lookup ignores case.
        const ConnectionString cs(QStringLiteral("Provider=PostgreSQL;Password=Ab=c;Database=Clínica"));
        QCOMPARE(cs.value(QStringLiteral("password")), QStringLiteral("Ab=c"));
        QCOMPARE(cs.value(QStringLiteral("DATABASE")), QStringLiteral("Clínica"));
        QCOMPARE(cs.value(QStringLiteral("Host"), QStringLiteral("localhost")), QStringLiteral("localhost"));
    }

    void redactedHidesPassword()
    {
        const ConnectionString cs(QStringLiteral("Provider=PostgreSQL;Host=db;Password=segredo;User ID=vl"));
        QVERIFY(!cs.redacted().contains(QStringLiteral("segredo")));
        QVERIFY(cs.redacted().contains(QStringLiteral("Host=db")));
        QVERIFY(cs.toString().contains(QStringLiteral("segredo")));
    }
};

QTEST_APPLESS_MAIN(TestConnectionString)
#include "tst_connectionstring.moc"
