/*
 * Checks the label numbering of LabelSeries in two ways. labels() turns a request into label texts
 * or a refusal without touching a database. build() stores one user's run, which stored() and the
 * report query read back. The rows show two forms: a plain number followed by a letter, or, when
 * automatic, the sigla, the year's last two digits and the number padded to six digits before the
 * letter, as AP26000041A for number 41 in 2026.
 */
#include "app/MessageService.h"
#include "printing/labels/LabelSeries.h"
#include "ExamDbFixture.h"

#include <QtTest>

class tst_LabelSeries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void labels_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("perNumber");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("three per number") << 1 << 2 << 3 << false
                                          << QStringList{"1A", "1B", "1C", "2A", "2B", "2C"} << QString();
        QTest::newRow("numbers in order") << 9 << 10 << 1 << false << QStringList{"9A", "10A"} << QString();
        QTest::newRow("automatic numbers") << 41 << 42 << 2 << true
                                           << QStringList{"AP26000041A", "AP26000041B", "AP26000042A", "AP26000042B"} << QString();
        QTest::newRow("one number") << 7 << 7 << 1 << true << QStringList{"AP26000007A"} << QString();
        QStringList alphabet;
        for (char c = 'A'; c <= 'Z'; ++c)
            alphabet << QStringLiteral("5") + QLatin1Char(c);
        // Letters run from A to Z, so 26 per number is the most a request may ask for; 27 is
        // refused and gives no labels.
        QTest::newRow("26 per number up to Z") << 5 << 5 << 26 << false << alphabet << QString();
        QTest::newRow("27 per number") << 5 << 5 << 27 << false << QStringList()
                                       << QStringLiteral("A quantidade de etiquetas por nº de exame não pode passar de 26.");
        QTest::newRow("none per number") << 1 << 2 << 0 << false << QStringList()
                                         << QStringLiteral("Digite a quantidade de etiquetas por nº de exame.");
        QTest::newRow("first after last") << 3 << 2 << 1 << false << QStringList()
                                          << QStringLiteral("O nº inicial não pode ser maior que o nº final.");
    }
    void labels()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, perNumber);
        QFETCH(bool, automatic);
        QFETCH(QStringList, labels);
        QFETCH(QString, refusal);
        LabelSeries::Request r;
        r.first = first;
        r.last = last;
        r.perNumber = perNumber;
        r.automatic = automatic;
        r.sigla = QStringLiteral("AP");
        // A fixed date keeps the year part of the automatic labels at 26.
        r.today = QDate(2026, 12, 13);
        QString why;
        // A refused request returns an empty list and fills the reason; an accepted one leaves the
        // reason empty.
        QCOMPARE(LabelSeries::labels(r, &why), labels);
        QCOMPARE(why, refusal);
    }

    // The rows come back in the order they were added, whatever their text
    // sorts like; a run replaces only the user's own rows, and a refused one
    // leaves them as they were.
    void rowsOfARun_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void rowsOfARun()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        ScriptedMessageService messages;
        // The second argument is the user who owns the rows: the report query bound to 3 reads
        // ana's run.
        LabelSeries ana(db, 3), bia(db, 4);

        LabelSeries::Request r;
        r.first = 8;
        r.last = 11;
        r.perNumber = 2;
        // bia's run is built first so that ana's later runs can be shown to leave it alone.
        QVERIFY(bia.build(r));
        r.first = 2;
        r.last = 10;
        r.perNumber = 1;
        QVERIFY(ana.build(r));
        // Added order, not text order: as text, 10A would sort before 2A.
        const QStringList run{"2A", "3A", "4A", "5A", "6A", "7A", "8A", "9A", "10A"};
        QCOMPARE(ana.stored(), run);
        QSqlQuery report(db);
        report.prepare(LabelSeries::reportQuery());
        report.addBindValue(3);
        QVERIFY(report.exec());
        QStringList read;
        while (report.next())
            read << report.value(QStringLiteral("Num_Etiqueta")).toString();
        QCOMPARE(read, run);

        r.automatic = true;
        r.sigla = QStringLiteral("CP");
        r.today = QDate(2025, 1, 2);
        r.first = 1;
        r.last = 1;
        r.perNumber = 3;
        // This run replaces ana's nine rows with three automatic ones, while bia's eight rows, two
        // for each of 8 to 11, stay as they were.
        QVERIFY(ana.build(r));
        QCOMPARE(ana.stored(), (QStringList{"CP25000001A", "CP25000001B", "CP25000001C"}));
        QCOMPARE(bia.stored(), (QStringList{"8A", "8B", "9A", "9B", "10A", "10B", "11A", "11B"}));

        r.perNumber = 30;
        // A refused build raises its reason through the message service and keeps the rows of the
        // previous run.
        QVERIFY(!ana.build(r));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("A quantidade de etiquetas por nº de exame não pode passar de 26.")});
        QCOMPARE(ana.stored(), (QStringList{"CP25000001A", "CP25000001B", "CP25000001C"}));
    }
};

QTEST_GUILESS_MAIN(tst_LabelSeries)
#include "tst_labelseries.moc"
