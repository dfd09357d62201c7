/*
 * Runs the admin executable's fee-table import as a separate process against a seeded database and
 * checks its exit code, its output and error text, and the rows of four procedure tables. Registry
 * seeds the health plans, plans, second clinic and exam types the CSV lines name. Admin writes an
 * ini file holding the fixture's connection into a temporary directory, writes input files beside
 * it and starts the process with fee-table, the test's arguments and --config. counts() snapshots
 * four table sizes to show whether anything was written, and offered() reads back through
 * PerformedProcedures what a stage would then offer for a plan and exam type.
 */
#include "components/text/Windows1252.h"
#include "report/procedures/PerformedProcedures.h"
#include "ReportFixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// vellumar-admin's "fee-table import", run as the real executable on both
// engines: what the lines write, that a second import keeps the rows and
// adds only what is new, and that one refused line leaves everything unwritten.
class tst_FeeTableCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importAndAgain_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void importAndAgain();
    void refusedLines_data();
    void refusedLines();
    void commandErrors_data();
    void commandErrors();
};

namespace {

// The fee table every import here passes; it matches the table set on the health plan of plans A
// and B, while plan C's is 7.
constexpr int kTable = 5;

// code stays -1 when the process times out or does not exit normally, so any comparison with an
// expected exit code fails.
struct Result
{
    int code = -1;
    QString out, err;
};

// The registry the files name: plans A and B of "Unimed" (fee table 5), plan
// C of a health plan of table 7, plan D of one without a table yet, exam
// type 11 of the clinic, 12 removed, 13 of another clinic.
struct Registry
{
    // Ids filled by seed() and substituted into the CSV lines and expected errors.
    int planA = 0, planB = 0, planC = 0, planD = 0, otherClinic = 0;

    bool seed(ReportFixture &fx)
    {
        // Creates the health plan only the first time its name is seen, so plans A and B share one
        // row; the fee table is set on every call, then a plan row is inserted and its new id
        // stored through id.
        auto plan = [&fx](const QString &healthPlan, const QVariant &table, const QString &name, int *id) {
            if (!fx.scalar(QStringLiteral("SELECT ID_Convênio FROM Convênio WHERE Convênio = ?"), {healthPlan}).isValid()
                && !fx.exec(QStringLiteral("INSERT INTO Convênio (Convênio) VALUES (?)"), {healthPlan}))
                return false;
            if (!fx.exec(QStringLiteral("UPDATE Convênio SET ID_Tabela_Honorarios = ? WHERE Convênio = ?"), {table, healthPlan}))
                return false;
            const int healthPlanId = fx.scalar(QStringLiteral("SELECT ID_Convênio FROM Convênio WHERE Convênio = ?"), {healthPlan}).toInt();
            if (!fx.exec(QStringLiteral("INSERT INTO Convenio_Plano (ID_Convenio, Convenio_Plano) VALUES (?, ?)"), {healthPlanId, name}))
                return false;
            *id = fx.lastId(QStringLiteral("Convenio_Plano"), QStringLiteral("ID_Convenio_Plano"));
            return true;
        };
        // A null int QVariant for the last health plan leaves it without a fee table.
        if (!plan(QStringLiteral("Unimed"), kTable, QStringLiteral("A"), &planA) || !plan(QStringLiteral("Unimed"), kTable, QStringLiteral("B"), &planB)
            || !plan(QStringLiteral("Bradesco Saúde"), 7, QStringLiteral("C"), &planC)
            || !plan(QStringLiteral("Amil"), QVariant(QMetaType(QMetaType::Int)), QStringLiteral("D"), &planD))
            return false;
        if (!fx.exec(QStringLiteral("INSERT INTO Clinica (Nome_Clinica) VALUES (?)"), {QStringLiteral("Clínica São Lucas")}))
            return false;
        otherClinic = fx.lastId(QStringLiteral("Clinica"), QStringLiteral("ID_Clinica"));
        const QString type = QStringLiteral("INSERT INTO Exame_Tipo (Código_Tipo, Exame_Tipo, Sigla, ID_Clinica, Removido) VALUES (?, ?, ?, ?, ?)");
        // Type 12 is flagged removed and type 13 belongs to the second clinic, feeding the
        // "removed type" and "type of another clinic" cases.
        return fx.exec(type, {11, QStringLiteral("Citologia"), QStringLiteral("CO"), fx.clinicId, 0})
               && fx.exec(type, {12, QStringLiteral("Antigo"), QStringLiteral("AN"), fx.clinicId, 1})
               && fx.exec(type, {13, QStringLiteral("Outra clínica"), QStringLiteral("OC"), otherClinic, 0});
    }
};

class Admin
{
public:
    // m_ini is set before the open, so if writing fails the path still names a file that does not
    // exist and the command reads no connection.
    explicit Admin(const ReportFixture &fx)
        : m_clinic(fx.clinicId)
    {
        m_ini = m_dir.filePath(QStringLiteral("vellumar.ini"));
        QFile f(m_ini);
        if (!f.open(QIODevice::WriteOnly))
            return;
        QString text = fx.connection().toString();
        // Backslashes are doubled before quotes are escaped, so the connection text stays one
        // quoted value and the escapes added for quotes are not doubled again.
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        f.write("[Vellumar]\nMainConnectionString=\"" + text.toUtf8() + "\"\n");
        // It may hold the server's password.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    // The path is returned even when the open fails, leaving the command to report the file as
    // unreadable.
    QString file(const QByteArray &content, const QString &name = QStringLiteral("tabela.csv")) const
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        return path;
    }

    Result run(const QStringList &args) const
    {
        QProcess p;
        // --config goes after the caller's arguments, so every command, help included, reads the
        // temporary ini.
        p.start(QStringLiteral(VELLUMAR_ADMIN), QStringList{QStringLiteral("fee-table")} + args + QStringList{QStringLiteral("--config"), m_ini});
        // A run still going after 60 seconds returns the default Result with code -1.
        if (!p.waitForFinished(60000))
            return {};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // With the fixture's clinic, the registry having a second one.
    Result import(const QByteArray &content, const QStringList &more = {}) const
    {
        // --clinic names the fixture's clinic explicitly, since the seeded second clinic otherwise
        // makes the command refuse.
        return run(QStringList{QStringLiteral("import"), QString::number(kTable), file(content), QStringLiteral("--clinic"),
                               QString::number(m_clinic)}
                   + more);
    }

private:
    // The directory and every file written into it are removed when Admin is destroyed.
    QTemporaryDir m_dir;
    QString m_ini;
    int m_clinic = 0;
};

// Rows of the four tables, to tell that nothing was written.
QList<int> counts(ReportFixture &fx)
{
    QList<int> out;
    // The list follows this table order, so an expectation such as {2, 2, 3, 3} reads procedures,
    // clinic offers, plan links, exam type links.
    for (const char *table : {"Procedimento", "Procedimento_Prestado", "Plano_Procedimento", "Exame_Tipo_Procedimento"})
        out << fx.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
    return out;
}

QStringList offered(ReportFixture &fx, int plan, int type)
{
    // Scope is the exam number, the fixture's clinic, the health plan carrying table 5, and the
    // given plan and exam type.
    PerformedProcedures procedures(fx.connectionName());
    PerformedProcedures::Scope scope;
    scope.examNumber = QStringLiteral("24000001AP");
    scope.clinicId = fx.clinicId;
    scope.healthPlanId = fx.scalar(QStringLiteral("SELECT ID_Convênio FROM Convênio WHERE Convênio = 'Unimed'")).toInt();
    scope.planId = plan;
    scope.examTypeId = type;
    QStringList out;
    if (!procedures.start(scope))
        return {QStringLiteral("start failed: ") + procedures.lastErrorText()};
    for (const PerformedProcedures::Offered &p : procedures.offer().value_or(QList<PerformedProcedures::Offered>{}))
        out << p.code + QLatin1Char(' ') + p.name;
    return out;
}

} // namespace

void tst_FeeTableCommands::importAndAgain()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    Registry r;
    QVERIFY2(r.seed(fx), qPrintable(fx.error()));
    Admin admin(fx);

    // A header, a comment, a blank line, quoted fields, CRLF line ends.
    const QByteArray first = QStringLiteral(
                                 "Código;Descrição;Tipos;Planos\r\n"
                                 "# anatomia patológica\r\n"
                                 "40601110;\"Biópsia; peça \"\"pequena\"\"\";10, 11;%1,%2\r\n"
                                 "\r\n"
                                 "40601200;Citologia oncótica;11;%1\r\n")
                                 .arg(r.planA)
                                 .arg(r.planD)
                                 .toUtf8();
    // Only the two code lines count as imported; the header, comment and blank line are not. Plan
    // links are 2 + 1 = 3 and exam type links 2 + 1 = 3, giving {2, 2, 3, 3}.
    Result result = admin.import(first);
    QVERIFY2(result.code == 0, qPrintable(result.err));
    QCOMPARE(result.out, QStringLiteral("fee table 5, clinic %1: 2 lines imported; procedures 2 added, 0 renamed; clinic offers 2 added; "
                                        "plan links 3 added; exam type links 3 added\n")
                             .arg(fx.clinicId));
    QCOMPARE(counts(fx), (QList<int>{2, 2, 3, 3}));
    // The doubled quotes in the quoted field become single quotes, and its semicolon stays in the
    // text.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Procedimento FROM Procedimento WHERE Codigo = '40601110' AND ID_Tabela_Honorarios = 5")).toString(),
             QStringLiteral("Biópsia; peça \"pequena\""));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Clinica FROM Procedimento_Prestado")).toInt(), fx.clinicId);
    // What the stage then offers.
    QCOMPARE(offered(fx, r.planA, 11), (QStringList{QStringLiteral("40601110 Biópsia; peça \"pequena\""),
                                                    QStringLiteral("40601200 Citologia oncótica")}));
    QCOMPARE(offered(fx, r.planA, 10), QStringList{QStringLiteral("40601110 Biópsia; peça \"pequena\"")});
    // Plan B was named on no line, so nothing is offered for it.
    QVERIFY(offered(fx, r.planB, 11).isEmpty());

    // Again, in Windows-1252, with a new name, a new plan and a new code:
    // the rows stay (performed procedures point at them), only what is new is added.
    QByteArray again;
    // 40601110 exists, so it is renamed, not added; it gains plan B, while 40601300 is new with
    // plan B and type 10. That is 1 added, 1 renamed, 2 plan links and 1 type link, so the totals
    // become {3, 3, 5, 4}.
    QVERIFY(Windows1252::encode(QStringLiteral("40601110;Biópsia simples;10;%1,%2\n40601300;Imuno-histoquímica;10;%2\n")
                                    .arg(r.planA)
                                    .arg(r.planB),
                                &again));
    result = admin.import(again);
    QVERIFY2(result.code == 0, qPrintable(result.err));
    QVERIFY2(result.out.contains(QStringLiteral("2 lines imported; procedures 1 added, 1 renamed; clinic offers 1 added; plan links 2 added; "
                                                "exam type links 1 added")),
             qPrintable(result.out));
    QCOMPARE(counts(fx), (QList<int>{3, 3, 5, 4}));
    // Plan B now gets both codes, and 40601110 shows its new name.
    QCOMPARE(offered(fx, r.planB, 10), (QStringList{QStringLiteral("40601110 Biópsia simples"), QStringLiteral("40601300 Imuno-histoquímica")}));
}

void tst_FeeTableCommands::refusedLines_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("lines");     // after a good first line; %A %B %C %D are the plans
    QTest::addColumn<QStringList>("errors");
    struct Case
    {
        const char *name;
        QString lines;
        QStringList errors;
    };
    const Case cases[] = {
        {"three fields", QStringLiteral("40601200;Citologia;10"),
         {QStringLiteral("line 2: expected 4 fields (code; description; exam types; plans), found 3")}},
        {"quote left open", QStringLiteral("40601200;\"Citologia;10;%A"), {QStringLiteral("line 2: a quoted field is not closed")}},
        {"empty code and description", QStringLiteral(";;10;%A"),
         {QStringLiteral("line 2: the code is empty"), QStringLiteral("line 2: the description is empty")}},
        {"long code", QStringLiteral("12345678901;Citologia;10;%A"), {QStringLiteral("line 2: the code '12345678901' is longer than 10 characters")}},
        {"long description", QStringLiteral("40601200;") + QString(256, QLatin1Char('x')) + QStringLiteral(";10;%A"),
         {QStringLiteral("line 2: the description is longer than 255 characters")}},
        {"no plan", QStringLiteral("40601200;Citologia;10;"), {QStringLiteral("line 2: no plan given")}},
        {"type not a number", QStringLiteral("40601200;Citologia;10,x;%A"), {QStringLiteral("line 2: exam type 'x' is not a whole number above 0")}},
        {"plan zero", QStringLiteral("40601200;Citologia;10;0"), {QStringLiteral("line 2: plan '0' is not a whole number above 0")}},
        {"unknown type", QStringLiteral("40601200;Citologia;99;%A"), {QStringLiteral("line 2: exam type 99 does not exist")}},
        {"removed type", QStringLiteral("40601200;Citologia;12;%A"), {QStringLiteral("line 2: exam type 12 was removed")}},
        {"type of another clinic", QStringLiteral("40601200;Citologia;13;%A"), {QStringLiteral("line 2: exam type 13 belongs to another clinic")}},
        {"unknown plan", QStringLiteral("40601200;Citologia;10;9999"), {QStringLiteral("line 2: plan 9999 does not exist")}},
        {"plan of another table", QStringLiteral("40601200;Citologia;10;%C"),
         {QStringLiteral("line 2: plan %C belongs to a health plan of fee table 7")}},
        {"code repeated", QStringLiteral("40601110;Outra;10;%A"), {QStringLiteral("line 2: the code '40601110' was given on line 1 already")}},
        {"several lines", QStringLiteral("40601200;Citologia;99;%A\n40601300;Imuno;10;%A\n40601400;Congelação;10;0"),
         {QStringLiteral("line 2: exam type 99 does not exist"), QStringLiteral("line 4: plan '0' is not a whole number above 0")}},
        {"SQL taken as text", QStringLiteral("40601200;\"x'); DELETE FROM Procedimento; --\";10;%A\n40601300';Imuno;10;%A"), {}},
    };
    for (const QString &engine : TestDatabases::engines())
        for (const Case &c : cases)
            QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(c.name))) << engine << c.lines << c.errors;
}

// One refused line and nothing is written, the good lines before it included;
// each refusal names its line and reason.
void tst_FeeTableCommands::refusedLines()
{
    QFETCH(QString, engine);
    QFETCH(QString, lines);
    QFETCH(QStringList, errors);
    VL_REPORT_FIXTURE(fx, engine);
    Registry r;
    QVERIFY2(r.seed(fx), qPrintable(fx.error()));
    Admin admin(fx);
    // The same substitution runs over the lines and the expected errors, such as "plan %C belongs
    // to…"; %B and %D are not substituted here.
    auto plans = [&r](QString text) {
        return text.replace(QStringLiteral("%A"), QString::number(r.planA)).replace(QStringLiteral("%C"), QString::number(r.planC));
    };
    // The first line is always valid, so all-zero counts after a refusal prove it was not written
    // either.
    const QString content = QStringLiteral("40601110;Biópsia;10;%A\n").replace(QStringLiteral("%A"), QString::number(r.planA)) + plans(lines)
                            + QLatin1Char('\n');
    const Result result = admin.import(content.toUtf8());
    if (errors.isEmpty()) {
        // Quotes and semicolons in a description are its text.
        QVERIFY2(result.code == 0, qPrintable(result.err));
        // Three procedures: the first line's code, 40601200 with the SQL-looking description, and
        // the code 40601300' with its quote kept.
        QCOMPARE(counts(fx).first(), 3);
        QCOMPARE(fx.scalar(QStringLiteral("SELECT Procedimento FROM Procedimento WHERE Codigo = '40601200'")).toString(),
                 QStringLiteral("x'); DELETE FROM Procedimento; --"));
        QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Procedimento WHERE Codigo = ?"), {QStringLiteral("40601300'")}).toInt(), 1);
        return;
    }
    // A refusal exits with 1, prints nothing to standard output and lists the errors on standard
    // error, then the closing "nothing was imported" line.
    QCOMPARE(result.code, 1);
    QVERIFY(result.out.isEmpty());
    QStringList expected;
    for (const QString &e : std::as_const(errors))
        expected << plans(e);
    expected << QStringLiteral("nothing was imported");
    QCOMPARE(result.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    QCOMPARE(counts(fx), (QList<int>{0, 0, 0, 0}));
}

void tst_FeeTableCommands::commandErrors_data()
{
    // %E is a file with only a comment and a blank line, %U holds UTF-16 bytes and %K is the
    // fixture's clinic id; a bad table number or a missing argument exits with 2, every other
    // failure with 1.
    QTest::addColumn<QStringList>("args");    // %F: a file with one good line
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error");
    QTest::newRow("table zero") << QStringList{QStringLiteral("import"), QStringLiteral("0"), QStringLiteral("%F")} << 2
                                << QStringLiteral("the fee table must be a whole number above 0, not '0'");
    QTest::newRow("no file") << QStringList{QStringLiteral("import"), QStringLiteral("5")} << 2
                             << QStringLiteral("usage: vellumar-admin fee-table import TABLE FILE [--clinic ID] [--config FILE]");
    QTest::newRow("missing file") << QStringList{QStringLiteral("import"), QStringLiteral("5"), QStringLiteral("/nonexistent/tabela.csv")} << 1
                                  << QStringLiteral("cannot read /nonexistent/tabela.csv");
    // Without --clinic the seeded second clinic makes two, so the command refuses to choose one.
    QTest::newRow("two clinics") << QStringList{QStringLiteral("import"), QStringLiteral("5"), QStringLiteral("%F")} << 1
                                 << QStringLiteral("the database has 2 clinics: name one with --clinic ID");
    QTest::newRow("unknown clinic") << QStringList{QStringLiteral("import"), QStringLiteral("5"), QStringLiteral("%F"), QStringLiteral("--clinic"),
                                                   QStringLiteral("999")}
                                    << 1 << QStringLiteral("clinic 999 does not exist");
    QTest::newRow("empty file") << QStringList{QStringLiteral("import"), QStringLiteral("5"), QStringLiteral("%E"), QStringLiteral("--clinic"),
                                               QStringLiteral("%K")}
                                << 1 << QStringLiteral("the file has no procedure lines");
    QTest::newRow("not text") << QStringList{QStringLiteral("import"), QStringLiteral("5"), QStringLiteral("%U"), QStringLiteral("--clinic"),
                                             QStringLiteral("%K")}
                              << 1 << QStringLiteral("the file is not a text file (UTF-8 or Windows-1252)");
    QTest::newRow("the clinic named") << QStringList{QStringLiteral("import"), QStringLiteral("5"), QStringLiteral("%F"), QStringLiteral("--clinic"),
                                                     QStringLiteral("%K")}
                                      << 0 << QString();
    QTest::newRow("help") << QStringList{QStringLiteral("help")} << 0 << QString();
}

void tst_FeeTableCommands::commandErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, error);
    // Only the sqlite engine is used, as these cases test argument handling and file checks.
    VL_REPORT_FIXTURE(fx, QStringLiteral("sqlite"));
    Registry r;
    QVERIFY2(r.seed(fx), qPrintable(fx.error()));
    Admin admin(fx);
    const QString good = admin.file(QStringLiteral("40601110;Biópsia;10;%1\n").arg(r.planA).toUtf8());
    const QString empty = admin.file("# nada\n\n", QStringLiteral("vazio.csv"));
    // The explicit length of 6 keeps the zero bytes in the buffer, which the command is expected
    // to refuse as neither UTF-8 nor Windows-1252.
    const QString utf16 = admin.file(QByteArray("4\0" "0\0" ";\0", 6), QStringLiteral("utf16.csv"));
    for (QString &a : args)
        a.replace(QStringLiteral("%F"), good).replace(QStringLiteral("%E"), empty).replace(QStringLiteral("%U"), utf16).replace(
            QStringLiteral("%K"), QString::number(fx.clinicId));
    const Result result = admin.run(args);
    QCOMPARE(result.code, code);
    if (code == 0) {
        if (args.first() == QLatin1String("help")) {
            QVERIFY(result.out.contains(QStringLiteral("code; description; exam types; plans")));
        } else {
            // The one good line writes one row in each of the four tables.
            QCOMPARE(counts(fx), (QList<int>{1, 1, 1, 1}));
        }
        return;
    }
    // Only the start of the error text is compared, so anything printed after the message is not
    // checked.
    QVERIFY2(result.err.startsWith(error), qPrintable(result.err));
    QCOMPARE(counts(fx), (QList<int>{0, 0, 0, 0}));
}

QTEST_GUILESS_MAIN(tst_FeeTableCommands)
#include "tst_feetablecommands.moc"
