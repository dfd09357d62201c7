/*
 * Runs the price-table import command as a separate process against a temporary SQLite database.
 * It checks the command's exit codes, its messages and the price rows it leaves behind.
 * initTestCase writes the ini file that every later call passes with --config, runs init-db, and
 * seeds one clinic, exam type 10, an operator and a plan, keeping the plan id in m_plan. Each test
 * writes a CSV through import(), which passes the file path and the positional arguments to
 * admin(), and then reads the stored prices back through prices() on its own connection. Qt runs
 * the test slots in declaration order, so refusedFileLoadsNothing sees an empty price table before
 * loads fills it.
 */
#include "data/ConnectionString.h"
#include "data/Database.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// vellumar-admin's "price-table import", run as the real executable on a
// temporary SQLite configuration.
class TestPriceTableCommand : public QObject
{
    Q_OBJECT

    struct Result
    {
        // Stays -1 when the process never started or did not exit normally, so a crash cannot pass
        // as exit code 0.
        int code = -1;
        QString out, err;
    };

    // Holds the ini file, clinica.db and the CSV, and is removed with its contents when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    QString m_ini;
    // Id of the plan seeded in initTestCase; unknownPlan adds 50 to it to name a plan the seed did
    // not create.
    int m_plan = 0;

    Result admin(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(VELLUMAR_ADMIN), args);
        if (!p.waitForStarted())
            return {};
        // With stdin closed, a command that tries to read input gets end of file instead of
        // waiting out the 60-second limit.
        p.closeWriteChannel();
        p.waitForFinished(60000);
        // Only a normal exit reports the process's own code; a crash reports -1.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    Result import(const QStringList &positional, const QByteArray &csv)
    {
        const QString file = m_dir.filePath(QStringLiteral("tabela.csv"));
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(csv);
        f.close();
        QStringList args{QStringLiteral("price-table"), QStringLiteral("import")};
        args << positional << file << QStringLiteral("--config") << m_ini;
        return admin(args);
    }

    // Opens its own named connection on clinica.db to read what the child process committed.
    // Returns one string per priced line as 'code xQTDE Valor', sorted by code, e.g. '40202038 x2
    // 1234.5'.
    QStringList prices()
    {
        QStringList out;
        const QString name = QStringLiteral("prices");
        {
            Database::open(name, ConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("clinica.db"))));
            QSqlQuery q(QSqlDatabase::database(name));
            q.exec(QStringLiteral("SELECT TabelaValor.Codigo, OperadoraPlanoTabelaValor.QTDE, OperadoraPlanoTabelaValor.Valor "
                                  "FROM OperadoraPlanoTabelaValor INNER JOIN TabelaValor ON TabelaValor.IdTabela = "
                                  "OperadoraPlanoTabelaValor.IdTabela ORDER BY TabelaValor.Codigo"));
            while (q.next())
                out << QStringLiteral("%1 x%2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        }
        Database::close(name);
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_ini = m_dir.filePath(QStringLiteral("vellumar.ini"));
        QFile ini(m_ini);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The whole connection string is quoted so it reads back as one value, separators
        // included.
        ini.write("[Vellumar]\nMainConnectionString=\"Provider=SQLite;Data Source=" + m_dir.filePath(QStringLiteral("clinica.db")).toUtf8()
                  + "\"\n");
        ini.close();
        // init-db builds the schema in the configured database; the inserts below need its tables.
        const Result init = admin({QStringLiteral("init-db"), QStringLiteral("--config"), m_ini});
        QVERIFY2(init.code == 0, qPrintable(init.err));
        const QString name = QStringLiteral("seed");
        {
            Database::open(name, ConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("clinica.db"))));
            QSqlQuery q(QSqlDatabase::database(name));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO Clinica (Nome_Clinica) VALUES ('Clínica')")));
            const int clinic = q.lastInsertId().toInt();
            // Type code 10 is the value every import below passes as its second positional
            // argument.
            QVERIFY(q.exec(QStringLiteral("INSERT INTO Exame_Tipo (Código_Tipo, Exame_Tipo, Sigla, ID_Clinica, Removido) "
                                          "VALUES (10, 'Endoscopia', 'EN', %1, 0)").arg(clinic)));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO Operadora (RazaoSocial, NomeFantasia) VALUES ('Vida Saúde S.A.', 'Vida')")));
            const int op = q.lastInsertId().toInt();
            QVERIFY(q.exec(QStringLiteral("INSERT INTO OperadoraPlano (IdOperadora, IdClinica, Nome) VALUES (%1, %2, 'Apartamento')")
                               .arg(op)
                               .arg(clinic)));
            m_plan = q.lastInsertId().toInt();
        }
        Database::close(name);
        QVERIFY(m_plan > 0);
    }

    void refusedFileLoadsNothing()
    {
        const Result r = import({QString::number(m_plan), QStringLiteral("10")},
                                "10101012;Consulta;1;80,00\n40202038;Biópsia;dois;45,50\n31602231;Sedação;1;1.234\n");
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Linha 2: quantidade inválida 'dois'")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("Linha 3: preço unitário inválido '1.234'")), qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("Nenhum preço foi carregado.")));
        QVERIFY(prices().isEmpty());
    }

    void loads()
    {
        // The header line is not counted, so 2 lines are read; '1.234,50' is Brazilian format and
        // is stored as 1234.5.
        const Result r = import({QString::number(m_plan), QStringLiteral("10")},
                                "codigo;descricao;quantidade;valor\n10101012;Consulta;1;80,00\n40202038;Biópsia;2;1.234,50\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("2 lines read, 2 prices added, 0 updated, 2 table lines created")), qPrintable(r.out));
        // Values come back as the database returns them, so 80,00 reads '80' and 1.234,50 reads
        // '1234.5'.
        QCOMPARE(prices(), (QStringList{QStringLiteral("10101012 x1 80"), QStringLiteral("40202038 x2 1234.5")}));
    }

    // Each row is an argument error that the command answers with exit code 2 and a usage text: a
    // type that is not a number, plan 0, or a single positional argument.
    void usage_data()
    {
        QTest::addColumn<QStringList>("positional");
        QTest::newRow("type not a number") << QStringList{QStringLiteral("1"), QStringLiteral("EN")};
        QTest::newRow("plan zero") << QStringList{QStringLiteral("0"), QStringLiteral("10")};
        QTest::newRow("missing type") << QStringList{QStringLiteral("1")};
    }
    void usage()
    {
        QFETCH(QStringList, positional);
        const Result r = import(positional, "10101012;Consulta;1;80,00\n");
        QCOMPARE(r.code, 2);
        QVERIFY(r.err.startsWith(QStringLiteral("usage:")));
    }

    void unknownPlan()
    {
        // m_plan + 50 names an id that the seed never created; the command exits with 1 and names
        // it in its message.
        const Result r = import({QString::number(m_plan + 50), QStringLiteral("10")}, "10101012;Consulta;1;80,00\n");
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("O plano %1 não foi localizado.").arg(m_plan + 50)), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestPriceTableCommand)
#include "tst_pricetablecommand.moc"
