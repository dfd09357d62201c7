#include "components/datalibrary/DataObject.h"

#include <QTest>

namespace {
// Opens the protected setters to the test.
class Probe : public DataObject
{
public:
    using DataObject::clearError;
    using DataObject::setError;
};
} // namespace

class TestDataObject : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The engines' native codes: PostgreSQL's SQLSTATE (sometimes with
    // letters), SQLite's result code.
    void sqlError_data()
    {
        QTest::addColumn<QString>("nativeCode");
        QTest::addColumn<int>("number");
        QTest::newRow("sqlstate digits") << QStringLiteral("23502") << 23502;
        QTest::newRow("sqlstate letters") << QStringLiteral("42P01") << -1;
        QTest::newRow("sqlite constraint") << QStringLiteral("19") << 19;
        QTest::newRow("no code") << QString() << -1;
    }
    void sqlError()
    {
        QFETCH(QString, nativeCode);
        QFETCH(int, number);
        Probe p;
        QVERIFY(!p.hasError());
        p.setError(QSqlError(QStringLiteral("QPSQL: Unable to create query"),
                             QStringLiteral("ERROR:  null value in column \"nome\" violates not-null constraint"),
                             QSqlError::StatementError, nativeCode));
        QCOMPARE(p.lastErrorNumber(), number);
        QVERIFY(p.lastErrorText().contains(QStringLiteral("not-null constraint")));
        QVERIFY(p.lastErrorText().contains(QStringLiteral("Unable to create query")));
        QVERIFY(p.hasError());
        p.clearError();
        QCOMPARE(p.lastErrorNumber(), 0);
        QVERIFY(p.lastErrorText().isEmpty());
        QVERIFY(!p.hasError());
    }

    void errorWithoutText()
    {
        Probe p;
        p.setError(QSqlError(QString(), QString(), QSqlError::UnknownError, QStringLiteral("5")));
        QCOMPARE(p.lastErrorNumber(), 5);
        QVERIFY(!p.lastErrorText().isEmpty());   // a number alone would leave the message tail blank
        p.setError(7, QStringLiteral("sete"));
        QCOMPARE(p.lastErrorNumber(), 7);
        QCOMPARE(p.lastErrorText(), QStringLiteral("sete"));
    }
};

QTEST_GUILESS_MAIN(TestDataObject)
#include "tst_dataobject.moc"
