/*
 * Checks the exam list's SQL from ExamListQuery by running it on every engine in TestDatabases and
 * comparing the exam numbers it returns, in order. rows seeds seven exams through
 * WorkspaceFixture, three of them hidden, and expects one order for each mix of the today-only,
 * patient and ordering flags and the kept exam. rowLimit seeds one exam more than
 * ExamListQuery::RowLimit to see which row the limit drops and where a kept exam lands, and on
 * SQLite it also reads the query plan. limit covers how the stored LimitRecords text becomes the
 * on/off choice.
 */
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "data/Database.h"
#include "delivery/criteria/clsCriterio.h"
#include "workspace/ExamListQuery.h"
#include "TestDatabases.h"
#include "WorkspaceFixture.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The exam list's statement over the criteria: the order options, the row
// limit and the extra exam a caller keeps in the list.
class tst_ExamListQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void limit_data();
    void limit();
    void rows_data();
    void rows();
    void rowLimit_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void rowLimit();

private:
    QTemporaryDir m_home;
};

void tst_ExamListQuery::initTestCase()
{
    // Sets XDG_CONFIG_HOME to the temporary folder before any test touches settings, so a store
    // that finds its files through that variable writes into a folder that goes away with the test
    // object.
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
}

void tst_ExamListQuery::cleanup()
{
    // Removes the sections a test may have written and resets the connection and the session, so
    // each data row starts from the same state; a leftover LimitarRegistros value would otherwise
    // change the next limit row.
    for (const char *section : {"Critério", "Assinatura", "LimitarRegistros"})
        SettingsStore().removeSection(QString::fromUtf8(section));
    ConnectionHolder::release();
    Session::current() = Session();
}

void tst_ExamListQuery::limit_data()
{
    QTest::addColumn<QString>("stored");   // null: no value saved
    QTest::addColumn<bool>("limited");
    // Only a stored zero turns the limit off, even with blanks around it; a missing value, one, or
    // text that is not a number keeps the list limited.
    QTest::newRow("missing") << QString() << true;
    QTest::newRow("zero") << QStringLiteral("0") << false;
    QTest::newRow("zero with blanks") << QStringLiteral(" 0 ") << false;
    QTest::newRow("one") << QStringLiteral("1") << true;
    QTest::newRow("not a number") << QStringLiteral("não") << true;
}

void tst_ExamListQuery::limit()
{
    QFETCH(QString, stored);
    QFETCH(bool, limited);
    SettingsStore store;
    if (!stored.isNull())
        store.setText(SettingKeys::LimitRecords, stored);
    QCOMPARE(ExamListQuery::limitRows(store), limited);
}

void tst_ExamListQuery::rows_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("todayOnly");
    QTest::addColumn<bool>("showPatient");
    QTest::addColumn<bool>("ordered");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QStringList>("numbers");
    const auto list = [](const char *numbers) { return QString::fromLatin1(numbers).split(QLatin1Char(' '), Qt::SkipEmptyParts); };
    // Visible: types 1 and 2 of the clinic. Hidden: type 7 (not shown to the
    // profile), 8 (another clinic), 9 (removed).
    for (const QString &engine : TestDatabases::engines()) {
        const auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", qPrintable(engine), name) << engine; };
        // The seeded exams are A1, type 1, 30 days old; A2, type 1, and A3, type 2, both today;
        // and B1, type 2, 3 days old. The default order puts the newest date first and then the
        // higher number, so A3 comes before A2 on the same day.
        row("by date then number") << false << false << false << QString() << list("A3 A2 B1 A1");
        // ordered alone sorts by number, highest first: B1, A3, A2, A1.
        row("ordered by number") << false << false << true << QString() << list("B1 A3 A2 A1");
        // With both flags on, the sort is by patient name ascending: Ana (A2), Bia (A3), Caio
        // (B1), Zélia (A1).
        row("ordered by patient") << false << true << true << QString() << list("A2 A3 B1 A1");
        row("patient shown, by date") << false << true << false << QString() << list("A3 A2 B1 A1");
        row("today only") << true << false << false << QString() << list("A3 A2");
        // The extra exam takes its place in the order of the whole list.
        row("today only, an older exam kept") << true << false << false << QStringLiteral("A1") << list("A3 A2 A1");
        // A1 belongs to Zélia, the last name, so it still ends the list when sorted by patient.
        row("today only, kept exam by patient") << true << true << true << QStringLiteral("A1") << list("A2 A3 A1");
        // B1 has the highest number, so when sorted by number it goes before today's exams.
        row("today only, kept exam by number") << true << false << true << QStringLiteral("B1") << list("B1 A3 A2");
        // A2 is already in today's list, so keeping it adds no second row.
        row("today only, a listed exam kept once") << true << false << false << QStringLiteral("A2") << list("A3 A2");
        // The kept exam goes through the same clinic, profile and removal filters as the list; H8,
        // H7 and H9 each fail one of them and are left out.
        row("another clinic's exam is not kept") << true << false << false << QStringLiteral("H8") << list("A3 A2");
        row("a type hidden from the profile is not kept") << true << false << false << QStringLiteral("H7") << list("A3 A2");
        row("a removed type is not kept") << true << false << false << QStringLiteral("H9") << list("A3 A2");
    }
}

void tst_ExamListQuery::rows()
{
    QFETCH(QString, engine);
    QFETCH(bool, todayOnly);
    QFETCH(bool, showPatient);
    QFETCH(bool, ordered);
    QFETCH(QString, extra);
    QFETCH(QStringList, numbers);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(ConnectionHolder::setConnection(fixture.sharedDb().connectionName()));

    const QDate today = QDate::currentDate();
    const struct { const char *number; int type; int daysAgo; const char *patient; } exams[] = {
        {"A1", 1, 30, "Zélia"}, {"A2", 1, 0, "Ana"}, {"A3", 2, 0, "Bia"}, {"B1", 2, 3, "Caio"},
        {"H7", 7, 0, "Oculto"}, {"H8", 8, 0, "Outra"}, {"H9", 9, 0, "Removido"},
    };
    for (const auto &e : exams) {
        WorkspaceFixture::Exam exam;
        exam.number = QString::fromLatin1(e.number);
        exam.type = e.type;
        exam.date = today.addDays(-e.daysAgo);
        exam.patient = QString::fromUtf8(e.patient);
        exam.stages = false;
        QVERIFY(fixture.addExam(exam));
    }

    clsCritério criteria;
    criteria.Zera();
    criteria.setTodayOnly(todayOnly);
    ExamListQuery::Options options;
    options.showPatient = showPatient;
    options.ordered = ordered;
    QVariantList binds;
    // sql() appends its bound values to binds; the count check below holds only while every '?' in
    // the text is a placeholder with one value each.
    const QString sql = ExamListQuery::sql(criteria.Get_SQLWhere(fixture.profile(), fixture.clinicId()), options,
                                           Database::dialectOf(fixture.sharedDb()), extra, fixture.profile(),
                                           fixture.clinicId(), &binds);
    QCOMPARE(sql.count(QLatin1Char('?')), binds.size());
    QueryRunner runner;
    QVERIFY2(runner.run(sql, binds), qPrintable(runner.lastErrorText() + QStringLiteral(": ") + sql));
    QStringList got;
    for (int r = 0; r < runner.rowCount(); ++r)
        got << runner.value(r, QStringLiteral("Número_Exame")).toString();
    QCOMPARE(got, numbers);
    QCOMPARE(ExamListQuery::orderToolTip(showPatient),
             showPatient ? QStringLiteral("Ordenar por paciente") : QStringLiteral("Ordenar por número de exame"));
}

void tst_ExamListQuery::rowLimit()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(ConnectionHolder::setConnection(fixture.sharedDb().connectionName()));
    QSqlDatabase db = fixture.sharedDb();
    QVERIFY(db.transaction());
    QSqlQuery insert(db);
    QVERIFY(insert.prepare(QStringLiteral("INSERT INTO Exame (Número_Exame, Tipo_Exame, Data_Exame) VALUES (?, ?, ?)")));
    for (int i = 0; i < ExamListQuery::RowLimit + 1; ++i) {
        // Numbers are i padded to eight digits followed by AP, so 5 gives 00000005AP and text
        // order matches i. Dates rise one day per i from 2024-01-01, so i = 0 is the oldest of
        // these rows and the last one inserted is the newest.
        insert.addBindValue(QStringLiteral("%1AP").arg(i, 8, 10, QLatin1Char('0')));
        insert.addBindValue(1);
        insert.addBindValue(QDate(2024, 1, 1).addDays(i));
        QVERIFY(insert.exec());
    }
    // The oldest exam of all, of another clinic's type.
    insert.addBindValue(QStringLiteral("OUTRA"));
    insert.addBindValue(8);
    insert.addBindValue(QDate(2020, 1, 1));
    QVERIFY(insert.exec());
    QVERIFY(db.commit());

    clsCritério criteria;
    criteria.Zera();
    const CriteriaSql where = criteria.Get_SQLWhere(fixture.profile(), fixture.clinicId());
    const struct { bool limited; const char *extra; int rows; const char *last; } cases[] = {
        {true, "", ExamListQuery::RowLimit, "00000001AP"},
        {false, "", ExamListQuery::RowLimit + 1, "00000000AP"},
        // Beyond row 500: the limit is the criteria's, the kept exam comes on top.
        {true, "00000000AP", ExamListQuery::RowLimit + 1, "00000000AP"},
        {true, "00000400AP", ExamListQuery::RowLimit, "00000001AP"},
        {true, "OUTRA", ExamListQuery::RowLimit, "00000001AP"},
    };
    for (const auto &c : cases) {
        ExamListQuery::Options options;
        options.limited = c.limited;
        QVariantList binds;
        const QString sql = ExamListQuery::sql(where, options, Database::dialectOf(db), QString::fromLatin1(c.extra),
                                               fixture.profile(), fixture.clinicId(), &binds);
        QueryRunner runner;
        QVERIFY2(runner.run(sql, binds), qPrintable(runner.lastErrorText()));
        // With the limit on and no kept exam, RowLimit rows come back and the oldest, 00000000AP,
        // is dropped, so the last row is 00000001AP. Without the limit all RowLimit + 1 rows come
        // back and OUTRA stays hidden.
        QCOMPARE(runner.rowCount(), c.rows);
        // The newest exams come first, so the limit drops the oldest.
        QCOMPARE(runner.value(0, 0).toString(), QStringLiteral("00000500AP"));
        // A kept exam beyond the limit, 00000000AP, is added as row RowLimit + 1. A kept exam
        // already inside the limit, 00000400AP, or one of another clinic, OUTRA, adds nothing.
        QCOMPARE(runner.value(c.rows - 1, 0).toString(), QString::fromLatin1(c.last));
        // The list walks the date index from the newest exam and stops at the
        // limit; it never reads and sorts every exam of the visible types.
        if (engine == QLatin1String("sqlite")) {
            QSqlQuery plan(db);
            QVERIFY(plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql));
            for (const QVariant &value : binds)
                plan.addBindValue(value);
            QVERIFY(plan.exec());
            QStringList steps;
            while (plan.next())
                steps << plan.value(3).toString();
            const QString joined = steps.join(QLatin1Char('|'));
            QVERIFY2(joined.contains(QStringLiteral("SCAN Exame USING INDEX ix_exame_data_exame_numero_exame")), qPrintable(joined));
            // A TEMP B-TREE step would mean a separate sort. It is ruled out only when no exam is
            // kept: *c.extra is the first character of the kept number and is zero for the empty
            // string.
            if (!*c.extra)
                QVERIFY2(!joined.contains(QStringLiteral("TEMP B-TREE")), qPrintable(joined));
        }
    }
}

QTEST_GUILESS_MAIN(tst_ExamListQuery)
#include "tst_examlistquery.moc"
