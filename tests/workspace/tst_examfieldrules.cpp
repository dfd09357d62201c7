/*
 * Data-driven Qt tests of the exam field rules. Each test slot fetches one row from its _data
 * slot, makes one call into ExamFieldRules and compares the result. The rows cover the rewriting
 * of an age given in months, date acceptance by language, per-field validity with the months age
 * handed back through an out-parameter, whole-year age from a birth date, and the ordered field
 * rules each exam type yields. The rows share no state.
 */
#include "workspace/ExamFieldRules.h"

#include <QtTest>

using namespace ExamFieldRules;

// Validity of the exam panel's fields, the months form of an age, the age
// from a birth date and the rules of the exam types.
class tst_ExamFieldRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void monthsForm_data();
    void monthsForm();
    void dates_data();
    void dates();
    void validity_data();
    void validity();
    void age_data();
    void age();
    void typeRules_data();
    void typeRules();
};

void tst_ExamFieldRules::monthsForm_data()
{
    // In these rows a number above 0 and below 12 followed by a single M, in either case, is
    // rewritten with one blank before the letter and the letter's case kept: "  3  M " becomes "3
    // M". Every other text, including a plain number of years, yields "0".
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("5m") << QStringLiteral("5m") << QStringLiteral("5 m");
    QTest::newRow("11 M") << QStringLiteral("11 M") << QStringLiteral("11 M");
    QTest::newRow("blanks around") << QStringLiteral("  3  M ") << QStringLiteral("3 M");
    QTest::newRow("12 M") << QStringLiteral("12 M") << QStringLiteral("0");
    QTest::newRow("0 M") << QStringLiteral("0 M") << QStringLiteral("0");
    QTest::newRow("3 A") << QStringLiteral("3 A") << QStringLiteral("0");
    QTest::newRow("5 MM") << QStringLiteral("5 MM") << QStringLiteral("0");
    QTest::newRow("M alone") << QStringLiteral("M") << QStringLiteral("0");
    QTest::newRow("years") << QStringLiteral("45") << QStringLiteral("0");
}

void tst_ExamFieldRules::monthsForm()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    // "0" is the refusal marker, not an age of zero months.
    QCOMPARE(Verifica_Idade(text), result);
}

void tst_ExamFieldRules::dates_data()
{
    // language sets the order of day and month. With 0, "25/12/2024" passes; with 1 it fails and
    // "12/25/2024" passes instead. ISO text and a QDate pass with 0. Blanks, a null variant, words
    // and impossible days fail, and 29 February passes only in a leap year.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("valid");
    QTest::newRow("blanks") << QVariant(QStringLiteral("   ")) << 0 << false;
    QTest::newRow("null") << QVariant() << 0 << false;
    QTest::newRow("31/02/2024") << QVariant(QStringLiteral("31/02/2024")) << 0 << false;
    QTest::newRow("29/02/2024") << QVariant(QStringLiteral("29/02/2024")) << 0 << true;
    QTest::newRow("29/02/2023") << QVariant(QStringLiteral("29/02/2023")) << 0 << false;
    QTest::newRow("day first in Portuguese") << QVariant(QStringLiteral("25/12/2024")) << 0 << true;
    QTest::newRow("day first refused in English") << QVariant(QStringLiteral("25/12/2024")) << 1 << false;
    QTest::newRow("month first in English") << QVariant(QStringLiteral("12/25/2024")) << 1 << true;
    QTest::newRow("ISO") << QVariant(QStringLiteral("2024-12-25")) << 0 << true;
    QTest::newRow("a date value") << QVariant(QDate(2024, 12, 25)) << 0 << true;
    QTest::newRow("text") << QVariant(QStringLiteral("ontem")) << 0 << false;
}

void tst_ExamFieldRules::dates()
{
    QFETCH(QVariant, value);
    QFETCH(int, language);
    QFETCH(bool, valid);
    QCOMPARE(Verifica_Data(value, language), valid);
}

void tst_ExamFieldRules::validity_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("age");   // the text that replaces Idade
    // A null QVariant, not an empty string. Sexo and the required fields refuse it, while Idade
    // and QTD_CH accept it.
    const QVariant empty;
    // Field names match in any case (SEXO, data_nascimento, qtd_ch), and values are trimmed before
    // checking (" f ").
    QTest::newRow("Sexo f") << QStringLiteral("Sexo") << QVariant(QStringLiteral(" f ")) << true << QString();
    QTest::newRow("Sexo M") << QStringLiteral("SEXO") << QVariant(QStringLiteral("M")) << true << QString();
    QTest::newRow("Sexo X") << QStringLiteral("Sexo") << QVariant(QStringLiteral("X")) << false << QString();
    QTest::newRow("Sexo empty") << QStringLiteral("Sexo") << empty << false << QString();
    QTest::newRow("Idade empty") << QStringLiteral("Idade") << empty << true << QString();
    QTest::newRow("Idade 45") << QStringLiteral("Idade") << QVariant(QStringLiteral("45")) << true << QString();
    // Only a months age fills the out-parameter. "45" is valid but leaves it empty, and a refused
    // "12 M" leaves it empty too.
    QTest::newRow("Idade 5m") << QStringLiteral("Idade") << QVariant(QStringLiteral("5m")) << true << QStringLiteral("5 m");
    QTest::newRow("Idade 12 M") << QStringLiteral("Idade") << QVariant(QStringLiteral("12 M")) << false << QString();
    QTest::newRow("Data_Exame") << QStringLiteral("Data_Exame") << QVariant(QDate(2024, 3, 1)) << true << QString();
    QTest::newRow("Data_Saída empty") << QStringLiteral("Data_Saída") << empty << false << QString();
    QTest::newRow("Data_coleta bad") << QStringLiteral("Data_coleta") << QVariant(QStringLiteral("31/02/2024")) << false << QString();
    QTest::newRow("Data_Nascimento") << QStringLiteral("data_nascimento") << QVariant(QStringLiteral("01/02/1980")) << true << QString();
    // Data_Mestruação accepts any value, even text that is not a date.
    QTest::newRow("Data_Mestruação anything") << QStringLiteral("Data_Mestruação") << QVariant(QStringLiteral("x")) << true << QString();
    QTest::newRow("Convênio chosen") << QStringLiteral("Convênio") << QVariant(QStringLiteral("Unimed")) << true << QString();
    // A single blank counts as empty for Convênio.
    QTest::newRow("Convênio empty") << QStringLiteral("Convênio") << QVariant(QStringLiteral(" ")) << false << QString();
    QTest::newRow("ID_Cliente") << QStringLiteral("ID_Cliente") << QVariant(3) << true << QString();
    QTest::newRow("ID_FaturarPor empty") << QStringLiteral("ID_FaturarPor") << empty << false << QString();
    QTest::newRow("Patologista empty") << QStringLiteral("Patologista_Responsável") << empty << false << QString();
    QTest::newRow("QTD_CH empty") << QStringLiteral("qtd_ch") << empty << true << QString();
    QTest::newRow("QTD_CH text") << QStringLiteral("QTD_CH") << QVariant(QStringLiteral("dez")) << false << QString();
    QTest::newRow("QTD_EXAMES 2") << QStringLiteral("QTD_EXAMES") << QVariant(2) << true << QString();
    // Valor_Exame accepts grouped text with a decimal comma as well as dot-decimal text.
    QTest::newRow("Valor 1.234,56") << QStringLiteral("Valor_Exame") << QVariant(QStringLiteral("1.234,56")) << true << QString();
    QTest::newRow("Valor decimal text") << QStringLiteral("Valor_Exame") << QVariant(QStringLiteral("120.5000")) << true << QString();
    QTest::newRow("Valor empty") << QStringLiteral("Valor_Exame") << empty << false << QString();
    // A field the rules do not know is reported invalid.
    QTest::newRow("any other field") << QStringLiteral("Paciente") << QVariant(QStringLiteral("Ana")) << false << QString();
}

void tst_ExamFieldRules::validity()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, valid);
    QFETCH(QString, age);
    // normalized starts empty, so the second comparison shows whether FieldExameOK wrote to it.
    QString normalized;
    QCOMPARE(FieldExameOK(field, value, 0, &normalized), valid);
    QCOMPARE(normalized, age);
}

void tst_ExamFieldRules::age_data()
{
    // Only completed years count. A 29 February birthday is reached on 1 March in common years, so
    // 28 February still gives one year less. The day before any birthday also gives one year less.
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("years");
    QTest::newRow("29/02/2000 on 28/02/2025") << QDate(2000, 2, 29) << QDate(2025, 2, 28) << 24;
    QTest::newRow("29/02/2000 on 01/03/2025") << QDate(2000, 2, 29) << QDate(2025, 3, 1) << 25;
    QTest::newRow("29/02/2000 on 29/02/2024") << QDate(2000, 2, 29) << QDate(2024, 2, 29) << 24;
    QTest::newRow("day before the birthday") << QDate(1980, 6, 15) << QDate(2024, 6, 14) << 43;
    QTest::newRow("on the birthday") << QDate(1980, 6, 15) << QDate(2024, 6, 15) << 44;
}

void tst_ExamFieldRules::age()
{
    QFETCH(QDate, birth);
    QFETCH(QDate, today);
    QFETCH(int, years);
    QCOMPARE(ageInYears(birth, today), years);
}

void tst_ExamFieldRules::typeRules_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("system");         // "lock", "unlock", "6+lock" or "keep"
    QTest::addColumn<QString>("menstruation");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("sex");            // value set, empty for none
    QTest::addColumn<QString>("material");       // value set when empty
    // Type 1 unlocks Id_Sistema and locks the other two. Types 2 and 3 set Id_Sistema to 6 before
    // locking it, unlock Data_Mestruação and set Sexo to F. Only type 2 fills an empty
    // Material_Coletado. Type 4 alone unlocks Tipo_Exame_Extra. Type 8 leaves all three fields as
    // they were.
    QTest::newRow("1") << 1 << "unlock" << "lock" << "lock" << "" << "";
    QTest::newRow("2") << 2 << "6+lock" << "unlock" << "lock" << "F" << "Colo Uterino";
    QTest::newRow("3") << 3 << "6+lock" << "unlock" << "lock" << "F" << "";
    QTest::newRow("4") << 4 << "unlock" << "lock" << "unlock" << "" << "";
    QTest::newRow("5") << 5 << "unlock" << "unlock" << "lock" << "" << "";
    QTest::newRow("other") << 8 << "keep" << "keep" << "keep" << "" << "";
}

void tst_ExamFieldRules::typeRules()
{
    QFETCH(int, type);
    QFETCH(QString, system);
    QFETCH(QString, menstruation);
    QFETCH(QString, extra);
    QFETCH(QString, sex);
    QFETCH(QString, material);
    // An ordered list in which one field can have several entries.
    const QList<FieldRule> rules = ExamFieldRules::typeRules(type);
    // The rules of one field in order: a value as "value+", then its lock.
    auto describe = [&](const QString &field) {
        // Joins every entry for the field in list order, so a value entry followed by a lock reads
        // "F+lock". An entry with no valid value and no lock change adds nothing.
        QString d;
        for (const FieldRule &r : rules) {
            // Matches in any case; the Material_Coletado loop below compares exactly.
            if (r.field.compare(field, Qt::CaseInsensitive) != 0)
                continue;
            if (r.value.isValid())
                d += r.value.toString() + QLatin1Char('+');
            if (r.lock == FieldRule::Lock::Lock)
                d += QStringLiteral("lock");
            else if (r.lock == FieldRule::Lock::Unlock)
                d += QStringLiteral("unlock");
        }
        // A field with no entries reads "keep", as for the type 8 row.
        return d.isEmpty() ? QStringLiteral("keep") : d;
    };
    QCOMPARE(describe(QStringLiteral("Id_Sistema")), system);
    QCOMPARE(describe(QStringLiteral("Data_Mestruação")), menstruation);
    QCOMPARE(describe(QStringLiteral("Tipo_Exame_Extra")), extra);
    // Sexo is a patient field: always locked, and set to F by types 2 and 3.
    QCOMPARE(describe(QStringLiteral("Sexo")), sex.isEmpty() ? QStringLiteral("lock") : QStringLiteral("F+lock"));
    QString materialRule;
    for (const FieldRule &r : rules) {
        // Every Material_Coletado entry must apply only to an empty field; if there are several,
        // the last value is the one compared.
        if (r.field == QLatin1String("Material_Coletado")) {
            QVERIFY(r.onlyWhenEmpty);
            materialRule = r.value.toString();
        }
    }
    // With no Material_Coletado entry materialRule stays empty, which the rows with an empty
    // material column expect.
    QCOMPARE(materialRule, material);
    // Every type ends by locking every patient field.
    for (const QString &field : patientFields())
        QVERIFY2(describe(field).endsWith(QStringLiteral("lock")) && !describe(field).endsWith(QStringLiteral("unlock")), qPrintable(field));
}

// Runs the tests with a QCoreApplication, since no widget is created.
QTEST_GUILESS_MAIN(tst_ExamFieldRules)
#include "tst_examfieldrules.moc"
