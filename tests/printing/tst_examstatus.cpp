/*
 * Checks how ExamStatus records exam states: who may unmark a ready exam, the one-time exit date
 * that may not come before the exam date, the string check behind that rule, and the printed mark.
 * Each database test prepares the schema for its engine and one exam, then drives ExamStatus
 * objects built with a user id and a flag. setClock fixes the time so written timestamps compare
 * exactly. Results are read from the Exame row and from the messages ScriptedMessageService
 * records.
 */
#include "app/MessageService.h"
#include "printing/signing/ExamStatus.h"
#include "ExamDbFixture.h"

#include <QtTest>

namespace {
const QString Exam = QStringLiteral("24000123AP");
}

class tst_ExamStatus : public QObject
{
    Q_OBJECT

    static QVariant value(const QSqlDatabase &db, const QString &column)
    {
        return ExamDb::scalar(db, QStringLiteral("SELECT ") + column + QStringLiteral(" FROM Exame WHERE Número_Exame = ?"), {Exam});
    }

private Q_SLOTS:
    // Marking twice keeps the first mark; only the marker or the master unmarks.
    void readyRules_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void readyRules()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        ExamDb::addExam(db, Exam, QDate(2024, 1, 10));
        const QDateTime first(QDate(2024, 1, 10), QTime(9, 0, 0));
        ScriptedMessageService messages;

        // The first value is the user id that ends up in ID_Usuário_Pronto, as the check below
        // shows.
        ExamStatus ana(db, {7, false});
        ana.setClock([&] { return first; });
        QVERIFY(ana.LaudoPronto(Exam, true));
        ExamStatus bia(db, {8, false});
        bia.setClock([&] { return first.addSecs(3600); });
        // bia marks an hour later, yet the date and user stay ana's, because marking twice keeps
        // the first mark.
        QVERIFY(bia.Exame_Pronto_Atualizar(Exam, true, 0));
        QCOMPARE(value(db, QStringLiteral("Pronto")).toInt(), 1);
        QCOMPARE(value(db, QStringLiteral("Data_Pronto")).toDateTime(), first);
        QCOMPARE(value(db, QStringLiteral("ID_Usuário_Pronto")).toInt(), 7);

        // bia is neither the marker nor built with the flag set, so unmarking is refused with a
        // warning and Pronto stays 1.
        QVERIFY(!bia.LaudoPronto(Exam, false));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Só o usuário Master ou o proprio usuário que marcou o exame como pronto "
                                                              "podem desmarca-lo.")});
        QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
        QCOMPARE(value(db, QStringLiteral("Pronto")).toInt(), 1);

        ExamStatus master(db, {1, true});
        const QDateTime removed = first.addDays(1);
        master.setClock([&] { return removed; });
        // The object built with the flag set may unmark, and its clock time goes to
        // Data_Pronto_Alteração.
        QVERIFY(master.LaudoPronto(Exam, false));
        QCOMPARE(value(db, QStringLiteral("Pronto")).toInt(), 0);
        QCOMPARE(value(db, QStringLiteral("Data_Pronto_Alteração")).toDateTime(), removed);
        // A second removal changes nothing.
        master.setClock([&] { return removed.addDays(1); });
        // Unmarking an already unmarked exam still returns true but leaves the first removal time
        // in place.
        QVERIFY(master.Exame_Pronto_Atualizar(Exam, false, 0));
        QCOMPARE(value(db, QStringLiteral("Data_Pronto_Alteração")).toDateTime(), removed);

        // The marker may remove its own mark.
        QVERIFY(ana.LaudoPronto(Exam, true));
        QVERIFY(ana.LaudoPronto(Exam, false));
        QCOMPARE(value(db, QStringLiteral("Pronto")).toInt(), 0);

        messages.clear();
        // An empty exam number is refused with a prompt to choose an exam.
        QVERIFY(!ana.LaudoPronto(QString(), true));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Escolha um exame.")});
    }

    // The exit date is written once, and never for an exam dated in the future.
    void exitDate_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void exitDate()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        const QDateTime now(QDate(2024, 1, 10), QTime(15, 4, 5));
        // The exam is dated the 11th while now is the 10th, so the exit would come first: nothing
        // is written, and the message shows both dates as dd/MM/yyyy.
        ExamDb::addExam(db, Exam, QDate(2024, 1, 11));
        ExamStatus status(db, {7, false});
        status.setClock([&] { return now; });
        ScriptedMessageService messages;

        QVERIFY(!status.Exame_Data_Saida_Salvar(Exam, 0));
        QVERIFY(value(db, QStringLiteral("Data_Saída")).isNull());
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("O exame '24000123AP' está cadastrado com a data '11/01/2024', o sistema deveria "
                                                              "atualizar a data de saída com a data atual '10/01/2024 15:04:05'. Como o "
                                                              "sistema não permite que a data de saída seja maior que a data de exame isto "
                                                              "não será feito.")});

        messages.clear();
        // Moving the exam to today lets the exit date be written.
        QVERIFY(ExamDb::exec(db, QStringLiteral("UPDATE Exame SET Data_Exame = ?"), {QDate(2024, 1, 10)}));
        QVERIFY(status.Exame_Data_Saida_Salvar(Exam, 0));
        QCOMPARE(value(db, QStringLiteral("Data_Saída")).toDateTime(), now);
        status.setClock([&] { return now.addDays(3); });
        // A later save returns false without a message and keeps the first exit date.
        QVERIFY(!status.Exame_Data_Saida_Salvar(Exam, 0));
        QCOMPARE(value(db, QStringLiteral("Data_Saída")).toDateTime(), now);
        QVERIFY(messages.shown().isEmpty());
    }

    void exitDateCheck_data()
    {
        QTest::addColumn<QString>("examDate");
        QTest::addColumn<QString>("exitDate");
        QTest::addColumn<bool>("passes");
        QTest::newRow("exit before exam") << QStringLiteral("11/01/2024") << QStringLiteral("10/01/2024") << false;
        QTest::newRow("same day") << QStringLiteral("10/01/2024") << QStringLiteral("10/01/2024 08:00:00") << true;
        QTest::newRow("exit after exam") << QStringLiteral("10/01/2024") << QStringLiteral("12/01/2024") << true;
        // An exam date that doesn't parse is let through, and so is an empty exit date in the next
        // row.
        QTest::newRow("exam date not a date") << QStringLiteral("amanhã") << QStringLiteral("10/01/2024") << true;
        QTest::newRow("empty exit date") << QStringLiteral("10/01/2024") << QString() << true;
    }
    void exitDateCheck()
    {
        QFETCH(QString, examDate);
        QFETCH(QString, exitDate);
        QFETCH(bool, passes);
        ScriptedMessageService messages;
        QCOMPARE(ExamStatus::Exame_Data_SaidaValidarString(examDate, exitDate), passes);
        QCOMPARE(messages.texts(), passes ? QStringList() : QStringList{QStringLiteral("Data de saída menor que data do exame.")});
    }

    // Printed mark, and the ready mark only when asked for.
    void printedMark_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void printedMark()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        VL_SCHEMA(fresh);
        const QSqlDatabase db = fresh.db();
        ExamDb::addExam(db, Exam, QDate(2024, 1, 10));
        ExamStatus status(db, {9, false});
        // With false, only the printed mark and its user are set and Pronto stays 0; passing true
        // also marks the exam ready by the same user.
        QVERIFY(status.Exame_Imprimir_Atualizar(Exam, 0, false));
        QCOMPARE(value(db, QStringLiteral("imprimiu")).toInt(), 1);
        QCOMPARE(value(db, QStringLiteral("ID_Usuário_Imprimiu")).toInt(), 9);
        QCOMPARE(value(db, QStringLiteral("Pronto")).toInt(), 0);
        QVERIFY(status.Exame_Imprimir_Atualizar(Exam, 0, true));
        QCOMPARE(value(db, QStringLiteral("Pronto")).toInt(), 1);
        QCOMPARE(value(db, QStringLiteral("ID_Usuário_Pronto")).toInt(), 9);
    }
};

QTEST_MAIN(tst_ExamStatus)
#include "tst_examstatus.moc"
