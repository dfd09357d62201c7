/*
 * Exercises clsCritério against settings kept under a temporary config home. Each test writes
 * key=value pairs into the main-list section and the shared dates section, builds a criteria set
 * with a fixed clock and reads it with Lê_Critérios. It then checks the read accessors, the
 * FROM/WHERE text with its bound values, or the exams the list statement returns on a
 * CriteriaClinic. initTestCase points XDG_CONFIG_HOME at m_home before any settings are touched.
 * cleanup removes both sections and resets the session after every test, so stored values do not
 * carry into the next row.
 */
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "components/datalibrary/QueryRunner.h"
#include "data/Database.h"
#include "delivery/criteria/clsCriterio.h"
#include "workspace/ExamListQuery.h"
#include "CriteriaClinic.h"
#include "TestDatabases.h"

#include <QTemporaryDir>
#include <QtTest>

// A criteria set: what it reads from and writes to the settings, the FROM
// and WHERE text with its bound values, and the exams the main list's
// statement selects with it on a small clinic.
class tst_ClsCriterio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void listedExams_data();
    void listedExams();
    void whereText_data();
    void whereText();
    void storedValues_data();
    void storedValues();
    void savedAsRead();
    void resetKeepsTheOtherFilters();
    void todayOnly();

private:
    static void store(const QString &section, const QStringList &pairs);
    // Lives as long as the test object, so every settings file written during the run stays inside
    // this folder.
    QTemporaryDir m_home;
};

namespace {

// The fixed today that every date case below is worked from, for example the last 10 days running
// from 05/03 to 15/03.
const QDate kToday(2024, 3, 15);
// The FROM clause every generated WHERE starts with: the profile's types joined to exam types and
// exams.
const QString kFrom = QStringLiteral(
    " FROM Perfil_TipoExame  INNER JOIN (Exame_Tipo  INNER JOIN Exame ON Exame_Tipo.Código_Tipo = +Exame.Tipo_Exame)  "
    "ON Perfil_TipoExame.Id_Tipo_Exame = Exame_Tipo.Código_Tipo ");

// Hands clsCritério a clock that always answers kToday, so the date cases do not depend on the day
// the test runs.
clsCritério::Clock fixedClock()
{
    return [] { return kToday; };
}

} // namespace

void tst_ClsCriterio::initTestCase()
{
    // Must run before any SettingsStore is created so that reads and writes land in the temporary
    // home.
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
}

void tst_ClsCriterio::cleanup()
{
    // Only these two sections are removed, so a test that saves under another name removes it
    // itself, as savedAsRead does with "Outro".
    for (const QString &section : {clsCritério::MainListSection, clsCritério::SharedDatesSection})
        SettingsStore().removeSection(section);
    // Resets the profile and clinic ids that whereText puts on the session.
    Session::current() = Session();
}

// Splits each pair at the first '=' only: "a=b=c" stores key a with value "b=c", and a pair with
// no '=' stores an empty value.
void tst_ClsCriterio::store(const QString &section, const QStringList &pairs)
{
    SettingsStore s;
    for (const QString &pair : pairs)
        s.setValue(section, pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
}

void tst_ClsCriterio::listedExams_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("criteria");   // key=value of "Critério"
    QTest::addColumn<QStringList>("shared");     // key=value of "Assinatura"
    QTest::addColumn<QStringList>("numbers");    // sorted
    // The exams of types 1 and 2 that the profile shows. No exam 05 is added, so it is absent here
    // too.
    const QStringList visible{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"),
                              QStringLiteral("04"), QStringLiteral("06"), QStringLiteral("07")};
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    struct Case { const char *name; QStringList criteria, shared, numbers; };
    // Each case lists key=value pairs for the criteria section and the shared dates section, plus
    // the expected exam numbers in sorted order.
    const QList<Case> cases{
        // Another clinic's type, a removed type and a type the profile does not show are out.
        {"every filter at any", {}, {}, visible},
        {"printed no", {s("Impressos=2")}, {}, {s("02"), s("03"), s("06"), s("07")}},
        {"printed yes", {s("Impressos=1")}, {}, {s("01"), s("04")}},
        {"printed out of its range counts as any", {s("Impressos=7")}, {}, visible},
        {"printed not a number counts as any", {s("Impressos=sim")}, {}, visible},
        {"signed", {s("Assinados=0")}, {}, {s("01"), s("04")}},
        {"ready", {s("Prontos=0")}, {}, {s("07")}},
        {"type 2", {s("Tipo_Exame=2")}, {}, {s("02"), s("04")}},
        {"a type the profile does not show", {s("Tipo_Exame=7")}, {}, {}},
        // An exit at 31/03 23:59:30 is in, one at 01/04 00:00 is out.
        {"between on the exit date", {s("Option_Data=2"), s("mvarData_Field=1")},
         {s("Data_Início=2024-03-01"), s("Data_Fim=2024-03-31")}, {s("01")}},
        {"between on the exam date, day-first texts written before", {s("Option_Data=2")},
         {s("Data_Início=01/03/2024"), s("Data_Fim=31/03/2024")}, {s("01"), s("02"), s("03"), s("06"), s("07")}},
        // 05/03 to 15/03: the exam of 04/03 is out.
        {"the last 10 days", {s("Option_Data=3"), s("N_Dias=10")}, {}, {s("02"), s("03")}},
        {"only the last number, holding an apostrophe", {s("mvarExame_Fim=24000002AP'")}, {}, {s("01"), s("02")}},
        {"both numbers", {s("mvarExame_Início=24000003CP"), s("mvarExame_Fim=24000006CP")}, {}, {s("03"), s("04"), s("06")}},
        {"source with an apostrophe", {s("mvarProcedência=D'Ávila")}, {}, {s("01")}},
        {"physician with an apostrophe", {s("mvarRequisitante=Dra. O'Hara")}, {}, {s("04")}},
    };
    // Every case runs once for each engine, with rows named like "engine: case name".
    for (const QString &engine : TestDatabases::engines()) {
        for (const Case &c : cases)
            QTest::addRow("%s: %s", qPrintable(engine), c.name) << engine << c.criteria << c.shared << c.numbers;
    }
}

void tst_ClsCriterio::listedExams()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, criteria);
    QFETCH(QStringList, shared);
    QFETCH(QStringList, numbers);
    VL_SCHEMA_FIXTURE(CriteriaClinic, clinic, engine);
    const auto exitAt = [](int month, int day, int h, int m, int sec) { return QDateTime(QDate(2024, month, day), QTime(h, m, sec)); };
    // Exam 01 is printed and signed, comes from D'Ávila and exits 30 seconds before the end of
    // 31/03, so a between filter ending on 31/03 keeps it.
    QVERIFY(clinic.addExam(QStringLiteral("24000001CP"), 1, QDate(2024, 3, 1),
                           {{QStringLiteral("imprimiu"), 1}, {QStringLiteral("Assinatura"), 1},
                            {QStringLiteral("Procedência"), QStringLiteral("D'Ávila")},
                            {QStringLiteral("Data_Saída"), exitAt(3, 31, 23, 59, 30)}}));
    // Exam 02 exits exactly at midnight on 01/04, which the exclusive upper bound of the date
    // range leaves out.
    QVERIFY(clinic.addExam(QStringLiteral("24000002AP"), 2, QDate(2024, 3, 5),
                           {{QStringLiteral("Procedência"), QStringLiteral("Central")},
                            {QStringLiteral("Data_Saída"), exitAt(4, 1, 0, 0, 0)}}));
    // Dated today, so it counts among the last 10 days.
    QVERIFY(clinic.addExam(QStringLiteral("24000003CP"), 1, QDate(2024, 3, 15)));
    QVERIFY(clinic.addExam(QStringLiteral("24000004AP"), 2, QDate(2024, 2, 20),
                           {{QStringLiteral("imprimiu"), 1}, {QStringLiteral("Assinatura"), 1},
                            {QStringLiteral("Paciente_Médico"), QStringLiteral("Dra. O'Hara")},
                            {QStringLiteral("Data_Saída"), exitAt(2, 29, 12, 0, 0)}}));
    // Dated 04/03, one day before the last-10-days window that starts on 05/03, so that case drops
    // it.
    QVERIFY(clinic.addExam(QStringLiteral("24000006CP"), 1, QDate(2024, 3, 4)));
    // Dated after today and the only exam with Pronto 1, so "ready" selects it alone.
    QVERIFY(clinic.addExam(QStringLiteral("24000007CP"), 1, QDate(2024, 3, 31), {{QStringLiteral("Pronto"), 1}}));
    // Types 7, 8 and 9 fail the Exibir, ID_Clinica and Removido conditions, so none of these three
    // exams appears in any case.
    QVERIFY(clinic.addExam(QStringLiteral("24000070OC"), 7, QDate(2024, 3, 10)));
    QVERIFY(clinic.addExam(QStringLiteral("24000080OU"), 8, QDate(2024, 3, 10)));
    QVERIFY(clinic.addExam(QStringLiteral("24000090RM"), 9, QDate(2024, 3, 10)));

    store(clsCritério::MainListSection, criteria);
    store(clsCritério::SharedDatesSection, shared);
    clsCritério c(fixedClock());
    QVERIFY(c.Lê_Critérios(clsCritério::MainListSection));
    const CriteriaSql where = c.Get_SQLWhere(CriteriaClinic::Profile, CriteriaClinic::Clinic);
    // Every placeholder in the text must have exactly one bound value.
    QCOMPARE(where.text.count(QLatin1Char('?')), where.values.size());
    // Values holding apostrophes, such as D'Ávila, must travel as bound values, never as quoted
    // text.
    QVERIFY(!where.text.contains(QLatin1Char('\'')));
    QVariantList binds;
    const QString sql = ExamListQuery::sql(where, ExamListQuery::Options(), Database::dialectOf(clinic.db()), QString(),
                                           CriteriaClinic::Profile, CriteriaClinic::Clinic, &binds);
    QueryRunner runner(clinic.connectionName());
    QVERIFY2(runner.run(sql, binds), qPrintable(runner.lastErrorText() + QStringLiteral(": ") + sql));
    QStringList got;
    for (int r = 0; r < runner.rowCount(); ++r)
        got << runner.value(r, QStringLiteral("Número_Exame")).toString().mid(6, 2);
    // The statement's row order is not checked, only which exams come back.
    got.sort();
    QCOMPARE(got, numbers);
}

void tst_ClsCriterio::whereText_data()
{
    QTest::addColumn<QStringList>("criteria");
    QTest::addColumn<QStringList>("shared");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("values");
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    const QString anyPrinted = s(" Where (Perfil_TipoExame.ID_Perfil = ? ) And (Perfil_TipoExame.Exibir = 1) "
                                 "AND (Exame_Tipo.ID_Clinica = ?) AND (Exame_Tipo.Removido = 0) ");
    // mvarImagens_Copiadas=2 is needed for a truly unfiltered WHERE, because with nothing saved
    // the set adds Copiar_Mover Is Null. The values 4 and 6 are the profile and clinic passed to
    // Get_SQLWhere.
    QTest::newRow("every filter at any") << QStringList{s("mvarImagens_Copiadas=2")} << QStringList{}
                                         << kFrom + anyPrinted + s(" ") << QVariantList{4, 6};
    // Nothing saved: images not copied yet, the default of the set.
    QTest::newRow("nothing saved") << QStringList{} << QStringList{}
                                   << kFrom + anyPrinted + s(" AND (Exame.Copiar_Mover Is Null) ") << QVariantList{4, 6};
    // For printed, 2 means not printed. For signed, ready, published and the deliveries, 0 asks
    // for the flag at 1 and 1 asks for it at 0. The exam-date range binds Data_Fim plus one day
    // with <: 31/03 becomes 01/04. The bound values follow the order of the text: profile, clinic,
    // dates, type, last number, source, physician.
    QTest::newRow("printed no, exam dates, last number, source and physician")
        << QStringList{s("Impressos=2"), s("Tipo_Exame=5"), s("Option_Data=2"), s("mvarExame_Fim=X'1"),
                       s("mvarProcedência=D'Ávila"), s("mvarRequisitante=O'Hara"), s("Assinados=0"), s("Prontos=1"),
                       s("mvarSair_Impresso=True"), s("Publicados=0"), s("EnviadosProcedência=1"), s("EnviadoFinanceiro=0")}
        << QStringList{s("Data_Início=2024-03-01"), s("Data_Fim=2024-03-31")}
        << kFrom
               + s(" Where (Perfil_TipoExame.ID_Perfil = ? ) And (Perfil_TipoExame.Exibir = 1) And (Exame.imprimiu =  0) "
                   "AND (Exame_Tipo.ID_Clinica = ?) AND (Exame_Tipo.Removido = 0) "
                   " AND Exame.Data_Exame >= ? AND Exame.Data_Exame < ?  "
                   " AND Exame.Tipo_Exame = ? "
                   " And Exame.Número_Exame <= ? "
                   " AND (Exame.Copiar_Mover Is Null)"
                   " And Exame.Publicado = 1"
                   " AND Exame.Procedência = ? "
                   " "
                   " AND Exame.Paciente_Médico= ? "
                   " AND Exame.Assinatura = 1 "
                   " AND Exame.Pronto = 0 "
                   " AND Exame.Sair_Impresso =  1"
                   " And Exame.EnviadoProcedência = 0"
                   " AND Exame.EnviadoParaFinanceiro = 1 ")
        << QVariantList{4, 6, QDate(2024, 3, 1), QDate(2024, 4, 1), 5, s("X'1"), s("D'Ávila"), s("O'Hara")};
    // On the exit date the bounds are date-times at midnight, 01/03 00:00 and 01/04 00:00, rather
    // than plain dates. mvarImagens_Copiadas=0 asks for Copiar_Mover = 0.
    QTest::newRow("printed yes, exit dates, both numbers, copied images, deliveries")
        << QStringList{s("Impressos=1"), s("Option_Data=2"), s("mvarData_Field=1"), s("mvarExame_Início=A"),
                       s("mvarExame_Fim=B"), s("mvarImagens_Copiadas=0"), s("mvarSair_Site=True"),
                       s("mvarSair_EmailProcedência=True"), s("mvarSair_EmailRequisitante=True"), s("EnviadosRequisitante=0")}
        << QStringList{s("Data_Início=2024-03-01"), s("Data_Fim=2024-03-31")}
        << kFrom
               + s(" Where (Perfil_TipoExame.ID_Perfil = ? ) And (Perfil_TipoExame.Exibir = 1) And (Exame.imprimiu = 1) "
                   "AND (Exame_Tipo.ID_Clinica = ?) AND (Exame_Tipo.Removido = 0) "
                   " AND Exame.Data_Saída >= ? AND Exame.Data_Saída < ?  "
                   " And ((Exame.Número_Exame) >= ? And  (Exame.Número_Exame) <= ?) "
                   " AND Exame.Copiar_Mover = 0 "
                   " "
                   " AND Exame.Sair_Site = 1 AND Exame.Sair_EmailProcedência = 1 AND Exame.Sair_EmailRequisitante = 1"
                   " And Exame.EnviadoRequisitante = 1")
        << QVariantList{4, 6, QDateTime(QDate(2024, 3, 1), QTime(0, 0)), QDateTime(QDate(2024, 4, 1), QTime(0, 0)), s("A"), s("B")};
    // With today at 15/03 and 10 days, the range is 15 - 10 = 05/03 up to before 16/03. A first
    // number alone uses >= with no upper bound.
    QTest::newRow("only the first number, last 10 days")
        << QStringList{s("mvarImagens_Copiadas=2"), s("mvarExame_Início=24"), s("Option_Data=3"), s("N_Dias=10")} << QStringList{}
        << kFrom + anyPrinted + s(" AND Exame.Data_Exame >= ? AND Exame.Data_Exame < ?  ") + s(" And Exame.Número_Exame >= ? ")
               + s(" ")
        << QVariantList{4, 6, QDate(2024, 3, 5), QDate(2024, 3, 16), s("24")};
}

void tst_ClsCriterio::whereText()
{
    QFETCH(QStringList, criteria);
    QFETCH(QStringList, shared);
    QFETCH(QString, text);
    QFETCH(QVariantList, values);
    store(clsCritério::MainListSection, criteria);
    store(clsCritério::SharedDatesSection, shared);
    clsCritério c(fixedClock());
    QVERIFY(c.Lê_Critérios(clsCritério::MainListSection));
    // The distinct ids 4 and 6 show where the profile and the clinic land among the bound values.
    const CriteriaSql where = c.Get_SQLWhere(4, 6);
    QCOMPARE(where.text, text);
    QCOMPARE(where.values, values);
    // The session's profile and clinic by default.
    Session::current().currentProfileId = 4;
    Session::current().currentClinicId = 6;
    QCOMPARE(c.Get_SQLWhere().listText(), where.listText());
}

void tst_ClsCriterio::storedValues_data()
{
    QTest::addColumn<QStringList>("criteria");
    QTest::addColumn<QStringList>("shared");
    QTest::addColumn<int>("printed");
    QTest::addColumn<int>("signedExams");
    QTest::addColumn<int>("dateKind");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<int>("lastDays");
    QTest::addColumn<bool>("site");
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    // The defaults when nothing is stored: printed 3 and signed 2 (any), date kind 1 with no
    // dates, 10 days, and no site exit.
    QTest::newRow("nothing saved") << QStringList{} << QStringList{} << 3 << 2 << 1 << QDate() << QDate() << 10 << false;
    // Blanks around a number are ignored, so " 1 " reads as 1, and True turns the site exit on.
    QTest::newRow("numbers with blanks") << QStringList{s("Impressos= 1 "), s("Assinados=1"), s("mvarSair_Site=True")}
                                         << QStringList{} << 1 << 1 << 1 << QDate() << QDate() << 10 << true;
    // Each value out of range or unreadable falls back to its default: printed 0, signed "x", date
    // kind 9, days -4 and the flag "Talvez".
    QTest::newRow("out of range and not numbers")
        << QStringList{s("Impressos=0"), s("Assinados=x"), s("Option_Data=9"), s("N_Dias=-4"), s("mvarSair_Site=Talvez")}
        << QStringList{} << 3 << 2 << 1 << QDate() << QDate() << 10 << false;
    // An absent date is today; between keeps the stored ones.
    QTest::newRow("between without dates saved") << QStringList{s("Option_Data=2")} << QStringList{} << 3 << 2 << 2 << kToday
                                                 << kToday << 10 << false;
    // An unreadable start stays an invalid date, while the readable end is kept as stored.
    QTest::newRow("between, an unreadable date") << QStringList{s("Option_Data=2")}
                                                 << QStringList{s("Data_Início=ontem"), s("Data_Fim=2024-03-20")} << 3 << 2
                                                 << 2 << QDate() << QDate(2024, 3, 20) << 10 << false;
    // Date kind 1 leaves both dates invalid even though the shared section holds some.
    QTest::newRow("all dates clears stored dates") << QStringList{s("Option_Data=1")}
                                                   << QStringList{s("Data_Início=2024-03-01"), s("Data_Fim=2024-03-20")} << 3
                                                   << 2 << 1 << QDate() << QDate() << 10 << false;
    // Last days derives its start from the clock, 15/03 - 3 = 12/03, with today as the end, and
    // ignores the stored 2020 start.
    QTest::newRow("last days from the clock") << QStringList{s("Option_Data=3"), s("N_Dias=3")}
                                              << QStringList{s("Data_Início=2020-01-01")} << 3 << 2 << 3 << QDate(2024, 3, 12)
                                              << kToday << 3 << false;
}

void tst_ClsCriterio::storedValues()
{
    QFETCH(QStringList, criteria);
    QFETCH(QStringList, shared);
    store(clsCritério::MainListSection, criteria);
    store(clsCritério::SharedDatesSection, shared);
    clsCritério c(fixedClock());
    QVERIFY(c.Lê_Critérios(clsCritério::MainListSection));
    QTEST(c.Impressos(), "printed");
    QTEST(c.Assinados(), "signedExams");
    QTEST(c.Data_Tipo(), "dateKind");
    QTEST(c.Data_Início(), "start");
    QTEST(c.Data_Fim(), "end");
    QTEST(c.Últimos_Dias(), "lastDays");
    QTEST(c.Sair_Site(), "site");
    // Never an empty WHERE, whatever was stored.
    QVERIFY(c.Get_SQLWhere(1, 1).text.startsWith(kFrom));
}

void tst_ClsCriterio::savedAsRead()
{
    // Sets every field through its setter, then saves under a section name other than the main
    // list.
    clsCritério c(fixedClock());
    c.setExame_Tipo(3);
    c.setImpressos(2);
    c.setAssinados(0);
    c.setProntos(1);
    c.setEnviadoFinanceiro(0);
    c.setPublicados(1);
    c.setEnviadosProcedência(0);
    c.setEnviadosRequisitante(1);
    c.setImagens_Copiadas(2);
    c.setData_Tipo(clsCritério::Between);
    c.setData_Início(QDate(2024, 1, 2));
    c.setData_Fim(QDate(2024, 2, 3));
    c.setÚltimos_Dias(7);
    c.setData_Field(1);
    c.setProcedência(QStringLiteral("D'Ávila"));
    c.setRequisitante(QStringLiteral("Dra. O'Hara"));
    c.setExame_Início(QStringLiteral("A"));
    c.setExame_Fim(QStringLiteral("Z"));
    c.setSair_Impresso(true);
    c.setSair_EmailRequisitante(true);
    QVERIFY(c.Salva_Critérios(QStringLiteral("Outro")));
    SettingsStore store;
    // Integers as decimal text, flags as True/False, dates as ISO text in the shared section.
    QCOMPARE(store.value(QStringLiteral("Outro"), QStringLiteral("Impressos")), QStringLiteral("2"));
    QCOMPARE(store.value(QStringLiteral("Outro"), QStringLiteral("mvarSair_Impresso")), QStringLiteral("True"));
    QCOMPARE(store.value(QStringLiteral("Outro"), QStringLiteral("mvarSair_Site")), QStringLiteral("False"));
    QCOMPARE(store.value(clsCritério::SharedDatesSection, QStringLiteral("Data_Início")), QStringLiteral("2024-01-02"));
    // The start date is written only in the shared section, not under the set's own section.
    QVERIFY(!store.contains(SettingKeys::criteria(QStringLiteral("Outro"), QStringLiteral("Data_Início"))));

    clsCritério read(fixedClock());
    QVERIFY(read.Lê_Critérios(QStringLiteral("Outro")));
    // Reading back what was saved must rebuild the same WHERE.
    QCOMPARE(read.Get_SQLWhere(1, 1).listText(), c.Get_SQLWhere(1, 1).listText());
    QCOMPARE(read.Últimos_Dias(), 7);
    // The other set reads the same between dates.
    store.setValue(clsCritério::MainListSection, QStringLiteral("Option_Data"), QStringLiteral("2"));
    clsCritério main(fixedClock());
    QVERIFY(main.Lê_Critérios(clsCritério::MainListSection));
    QCOMPARE(main.Data_Início(), QDate(2024, 1, 2));
    QCOMPARE(main.Data_Fim(), QDate(2024, 2, 3));
    // cleanup removes only the two fixed sections, so this set is removed here.
    store.removeSection(QStringLiteral("Outro"));
}

void tst_ClsCriterio::resetKeepsTheOtherFilters()
{
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    store(clsCritério::MainListSection,
          {s("Tipo_Exame=2"), s("Impressos=1"), s("Assinados=0"), s("Prontos=0"), s("Publicados=1"), s("EnviadosProcedência=1"),
           s("EnviadosRequisitante=0"), s("EnviadoFinanceiro=1"), s("mvarImagens_Copiadas=0"), s("Option_Data=3"), s("N_Dias=4"),
           s("mvarData_Field=1"), s("mvarProcedência=Central"), s("mvarRequisitante=Dr. Silva"), s("mvarExame_Início=A"),
           s("mvarExame_Fim=B"), s("mvarSair_Impresso=True"), s("mvarSair_Site=True"), s("mvarSair_EmailProcedência=True"),
           s("mvarSair_EmailRequisitante=True")});
    clsCritério c(fixedClock());
    QVERIFY(c.Lê_Critérios(clsCritério::MainListSection));
    // Zera returns type, date kind, printed, signed, published, copied images, source, physician
    // and the start date to any. Ready, the sent flags, the day count, the date field, the numbers
    // and the exit flags keep their values.
    c.Zera();
    QVERIFY(c.Salva_Critérios(clsCritério::MainListSection));

    SettingsStore store;
    const auto stored = [&](const char *key) { return store.value(clsCritério::MainListSection, QString::fromUtf8(key)); };
    // Back to any.
    QCOMPARE(stored("Tipo_Exame"), s("0"));
    QCOMPARE(stored("Option_Data"), s("1"));
    QCOMPARE(stored("Impressos"), s("3"));
    QCOMPARE(stored("Assinados"), s("2"));
    QCOMPARE(stored("Publicados"), s("2"));
    QCOMPARE(stored("mvarImagens_Copiadas"), s("2"));
    QCOMPARE(stored("mvarProcedência"), QString());
    QCOMPARE(stored("mvarRequisitante"), QString());
    // Read from the shared section, where the start date is kept.
    QCOMPARE(store.value(clsCritério::SharedDatesSection, s("Data_Início")), QString());
    // Kept.
    QCOMPARE(stored("Prontos"), s("0"));
    QCOMPARE(stored("EnviadosProcedência"), s("1"));
    QCOMPARE(stored("EnviadosRequisitante"), s("0"));
    QCOMPARE(stored("EnviadoFinanceiro"), s("1"));
    QCOMPARE(stored("N_Dias"), s("4"));
    QCOMPARE(stored("mvarData_Field"), s("1"));
    QCOMPARE(stored("mvarExame_Início"), s("A"));
    QCOMPARE(stored("mvarExame_Fim"), s("B"));
    for (const char *key : {"mvarSair_Impresso", "mvarSair_Site", "mvarSair_EmailProcedência", "mvarSair_EmailRequisitante"})
        QCOMPARE(stored(key), s("True"));
}

void tst_ClsCriterio::todayOnly()
{
    clsCritério c(fixedClock());
    // Turning today-only on fixes both dates to the clock's day before they are saved.
    c.setTodayOnly(true);
    QVERIFY(c.isTodayOnly());
    QVERIFY(c.Salva_Critérios(clsCritério::MainListSection));
    // Stored as ISO text, never in a language's order.
    QCOMPARE(SettingsStore().value(clsCritério::SharedDatesSection, QStringLiteral("Data_Início")), QStringLiteral("2024-03-15"));
    // A clock one day later reads the stored 15/03, which is no longer its today, so the set is
    // not today-only.
    clsCritério tomorrow([] { return kToday.addDays(1); });
    QVERIFY(tomorrow.Lê_Critérios(clsCritério::MainListSection));
    QVERIFY(!tomorrow.isTodayOnly());
    // Turning it off returns to all dates with no start date.
    c.setTodayOnly(false);
    QCOMPARE(c.Data_Tipo(), int(clsCritério::AllDates));
    QVERIFY(!c.Data_Início().isValid());
    QVERIFY(!c.isTodayOnly());
}

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_ClsCriterio)
#include "tst_clscriterio.moc"
