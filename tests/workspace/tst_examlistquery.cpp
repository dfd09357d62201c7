#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "data/Database.h"
#include "workspace/ExamListQuery.h"
#include "TestDatabases.h"
#include "WorkspaceFixture.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The exam list's statement: what the criteria's dates, the profile's
// visible types, the order options and the row limit make of it.
class tst_ExamListQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void dates_data();
    void dates();
    void limit_data();
    void limit();
    void todayOnlyRoundTrip();
    void rows_data();
    void rows();
    void rowLimit_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void rowLimit();
    void visibleTypes_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void visibleTypes();

private:
    QTemporaryDir m_home;
};

void tst_ExamListQuery::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
}

void tst_ExamListQuery::cleanup()
{
    for (const char *section : {"Critério", "Assinatura", "LimitarRegistros"})
        SettingsStore().removeSection(QString::fromUtf8(section));
    ConnectionHolder::release();
    Session::current() = Session();
}

void tst_ExamListQuery::dates_data()
{
    QTest::addColumn<QStringList>("criteria");   // key=value of "Critério"
    QTest::addColumn<QStringList>("shared");     // key=value of "Assinatura"
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("todayOnly");
    const QDate today(2024, 3, 15);
    QTest::newRow("nothing saved: all dates") << QStringList{} << QStringList{} << QDate() << QDate() << 0 << false;
    QTest::newRow("between, ISO dates")
        << QStringList{QStringLiteral("Option_Data=2")}
        << QStringList{QStringLiteral("Data_Início=2024-03-01"), QStringLiteral("Data_Fim=2024-03-31")} << QDate(2024, 3, 1)
        << QDate(2024, 3, 31) << 0 << false;
    QTest::newRow("between, day-first texts written before")
        << QStringList{QStringLiteral("Option_Data=2"), QStringLiteral("mvarData_Field=1")}
        << QStringList{QStringLiteral("Data_Início=01/03/2024"), QStringLiteral("Data_Fim=5/3/2024")} << QDate(2024, 3, 1)
        << QDate(2024, 3, 5) << 1 << false;
    QTest::newRow("between today and today") << QStringList{QStringLiteral("Option_Data=2")}
                                             << QStringList{QStringLiteral("Data_Início=2024-03-15"), QStringLiteral("Data_Fim=2024-03-15")}
                                             << today << today << 0 << true;
    QTest::newRow("between with a missing end: all dates")
        << QStringList{QStringLiteral("Option_Data=2")} << QStringList{QStringLiteral("Data_Início=2024-03-01")} << QDate()
        << QDate() << 0 << false;
    // Eleven calendar days, 05/03 to 15/03.
    QTest::newRow("last 10 days") << QStringList{QStringLiteral("Option_Data=3"), QStringLiteral("N_Dias=10")} << QStringList{}
                                  << QDate(2024, 3, 5) << today << 0 << false;
    QTest::newRow("last days without a count: 10") << QStringList{QStringLiteral("Option_Data=3")} << QStringList{}
                                                   << QDate(2024, 3, 5) << today << 0 << false;
    QTest::newRow("unknown kind: all dates") << QStringList{QStringLiteral("Option_Data=9")} << QStringList{} << QDate()
                                             << QDate() << 0 << false;
}

void tst_ExamListQuery::dates()
{
    QFETCH(QStringList, criteria);
    QFETCH(QStringList, shared);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(int, field);
    QFETCH(bool, todayOnly);
    SettingsStore store;
    for (const QString &pair : criteria)
        store.setValue(QStringLiteral("Critério"), pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    for (const QString &pair : shared)
        store.setValue(QStringLiteral("Assinatura"), pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    const QDate today(2024, 3, 15);
    const ExamListDates dates = ExamListDates::read(store, QStringLiteral("Critério"), today);
    QCOMPARE(dates.start, start);
    QCOMPARE(dates.end, end);
    QCOMPARE(dates.dateField, field);
    QCOMPARE(dates.isTodayOnly(today), todayOnly);
}

void tst_ExamListQuery::limit_data()
{
    QTest::addColumn<QString>("stored");   // null: no value saved
    QTest::addColumn<bool>("limited");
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

void tst_ExamListQuery::todayOnlyRoundTrip()
{
    SettingsStore store;
    const QDate today(2024, 3, 15);
    ExamListQuery::setTodayOnly(store, true, today);
    // The dates are kept as ISO text, never in a language's order.
    QCOMPARE(store.value(QStringLiteral("Assinatura"), QStringLiteral("Data_Início")), QStringLiteral("2024-03-15"));
    QVERIFY(ExamListDates::read(store, QStringLiteral("Critério"), today).isTodayOnly(today));
    QVERIFY(!ExamListDates::read(store, QStringLiteral("Critério"), today.addDays(1)).isTodayOnly(today.addDays(1)));
    ExamListQuery::setTodayOnly(store, false, today);
    const ExamListDates all = ExamListDates::read(store, QStringLiteral("Critério"), today);
    QCOMPARE(all.kind, int(ExamListDates::AllDates));
    QVERIFY(!all.start.isValid());
}

void tst_ExamListQuery::rows_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("dateKind");
    QTest::addColumn<bool>("showPatient");
    QTest::addColumn<bool>("ordered");
    QTest::addColumn<QStringList>("numbers");
    // Visible: types 1 and 2 of the clinic. Hidden: type 7 (not shown to the
    // profile), 8 (another clinic), 9 (removed).
    for (const QString &engine : TestDatabases::engines()) {
        QTest::addRow("%s: all dates, by date then number", qPrintable(engine))
            << engine << int(ExamListDates::AllDates) << false << false
            << QStringList{QStringLiteral("A3"), QStringLiteral("A2"), QStringLiteral("B1"), QStringLiteral("A1")};
        QTest::addRow("%s: ordered by number", qPrintable(engine))
            << engine << int(ExamListDates::AllDates) << false << true
            << QStringList{QStringLiteral("B1"), QStringLiteral("A3"), QStringLiteral("A2"), QStringLiteral("A1")};
        QTest::addRow("%s: ordered by patient", qPrintable(engine))
            << engine << int(ExamListDates::AllDates) << true << true
            << QStringList{QStringLiteral("A2"), QStringLiteral("A3"), QStringLiteral("B1"), QStringLiteral("A1")};
        QTest::addRow("%s: patient shown, by date", qPrintable(engine))
            << engine << int(ExamListDates::AllDates) << true << false
            << QStringList{QStringLiteral("A3"), QStringLiteral("A2"), QStringLiteral("B1"), QStringLiteral("A1")};
        QTest::addRow("%s: today only", qPrintable(engine))
            << engine << int(ExamListDates::Between) << false << false << QStringList{QStringLiteral("A3"), QStringLiteral("A2")};
        QTest::addRow("%s: last 10 days", qPrintable(engine))
            << engine << int(ExamListDates::LastDays) << false << false
            << QStringList{QStringLiteral("A3"), QStringLiteral("A2"), QStringLiteral("B1")};
    }
}

void tst_ExamListQuery::rows()
{
    QFETCH(QString, engine);
    QFETCH(int, dateKind);
    QFETCH(bool, showPatient);
    QFETCH(bool, ordered);
    QFETCH(QStringList, numbers);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(ConnectionHolder::setConnection(fixture.sharedDb().connectionName()));
    Session::current().currentClinicId = fixture.clinicId();
    Session::current().currentProfileId = fixture.profile();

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

    SettingsStore store;
    if (dateKind == ExamListDates::Between)
        ExamListQuery::setTodayOnly(store, true, today);
    else
        store.setValue(QStringLiteral("Critério"), QStringLiteral("Option_Data"), QString::number(dateKind));
    ExamListQuery::Options options;
    options.showPatient = showPatient;
    options.ordered = ordered;
    QVariantList binds;
    const QString sql = ExamListQuery::sql(ExamListDates::read(store, QStringLiteral("Critério"), today), options,
                                           Database::dialectOf(fixture.sharedDb()),
                                           ExamListQuery::visibleTypeCondition(fixture.profile(), fixture.clinicId()), &binds);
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
    Session::current().currentClinicId = fixture.clinicId();
    Session::current().currentProfileId = fixture.profile();
    QSqlDatabase db = fixture.sharedDb();
    QVERIFY(db.transaction());
    QSqlQuery insert(db);
    QVERIFY(insert.prepare(QStringLiteral("INSERT INTO Exame (Número_Exame, Tipo_Exame, Data_Exame) VALUES (?, 1, ?)")));
    for (int i = 0; i < ExamListQuery::RowLimit + 1; ++i) {
        insert.addBindValue(QStringLiteral("%1AP").arg(i, 8, 10, QLatin1Char('0')));
        insert.addBindValue(QDate(2024, 1, 1).addDays(i));
        QVERIFY(insert.exec());
    }
    QVERIFY(db.commit());

    for (const bool limited : {true, false}) {
        ExamListQuery::Options options;
        options.limited = limited;
        QVariantList binds;
        const QString sql = ExamListQuery::sql(ExamListDates(), options, Database::dialectOf(db),
                                               ExamListQuery::visibleTypeCondition(fixture.profile(), fixture.clinicId()), &binds);
        QueryRunner runner;
        QVERIFY(runner.run(sql, binds));
        QCOMPARE(runner.rowCount(), limited ? ExamListQuery::RowLimit : ExamListQuery::RowLimit + 1);
        // The newest exams come first, so the limit drops the oldest.
        QCOMPARE(runner.value(0, 0).toString(), QStringLiteral("00000500AP"));
        // The list walks the date index from the newest exam and stops at the
        // limit; it never reads and sorts every exam of the visible types.
        if (engine == QLatin1String("sqlite")) {
            QSqlQuery plan(db);
            QVERIFY(plan.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql));
            QStringList steps;
            while (plan.next())
                steps << plan.value(3).toString();
            QVERIFY2(steps.join(QLatin1Char(' ')).contains(QStringLiteral("INDEX ix_exame_data_exame_numero_exame")), qPrintable(steps.join(QLatin1Char('|'))));
            QVERIFY2(!steps.join(QLatin1Char(' ')).contains(QStringLiteral("TEMP B-TREE")), qPrintable(steps.join(QLatin1Char('|'))));
        }
    }
}

void tst_ExamListQuery::visibleTypes()
{
    QFETCH(QString, engine);
    WorkspaceFixture fixture(engine);
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));
    QVERIFY(ConnectionHolder::setConnection(fixture.sharedDb().connectionName()));
    ScriptedMessageService messages;
    QCOMPARE(ExamListQuery::visibleTypeCondition(fixture.profile(), fixture.clinicId()), QStringLiteral(" (+Exame.Tipo_Exame IN (1,2,3,4,5))"));
    // Another clinic, or a profile that sees nothing: the list shows nothing.
    QCOMPARE(ExamListQuery::visibleTypeCondition(fixture.profile(), fixture.clinicId() + 5), QStringLiteral(" (Exame.Tipo_Exame = -1)"));
    QCOMPARE(ExamListQuery::visibleTypeCondition(fixture.profile() + 5, fixture.clinicId()), QStringLiteral(" (Exame.Tipo_Exame = -1)"));
    QVERIFY(messages.shown().isEmpty());
    // A failed query shows its message and lists nothing.
    QVERIFY(fixture.exec(QStringLiteral("DROP TABLE Perfil_TipoExame")));
    QCOMPARE(ExamListQuery::visibleTypeCondition(fixture.profile(), fixture.clinicId()), QStringLiteral(" (Exame.Tipo_Exame = -1)"));
    QCOMPARE(messages.shown().size(), 1);
    QVERIFY(messages.lastText().startsWith(QStringLiteral("Em Exame_Tipo_Exibir_Obter_Where, ocorreu o seguinte:\n\n")));
}

QTEST_GUILESS_MAIN(tst_ExamListQuery)
#include "tst_examlistquery.moc"
