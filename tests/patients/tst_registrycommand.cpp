/*
 * Runs the registry import, export and rename commands as a child process on a temporary SQLite
 * clinic. It checks their exit codes, messages and stored rows. initTestCase writes an ini file
 * with the database path and a panel layout folder taken from VELLUMAR_SOURCE_DIR, then runs
 * init-db. registry() wraps each command with 'registry' and '--config <ini>', write() puts the
 * CSV at one fixed path, and query() reads the first column of any statement through a separate
 * connection. In loadsExportsAndRenames each command works on what the commands before it stored.
 */
#include "data/ConnectionString.h"
#include "data/Database.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// vellumar-admin's "registry" commands, run as the real executable on a
// temporary SQLite clinic with the shipped layouts: an import with one bad
// line changes nothing and names it, a good one loads, export leaves the
// passwords out, and a rename reaches the archived exams.
class TestRegistryCommand : public QObject
{
    Q_OBJECT

    struct Result
    {
        // Stays -1 when the process could not start or crashed.
        int code = -1;
        QString out, err;
    };

    QTemporaryDir m_dir;
    QString m_ini;

    Result admin(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(VELLUMAR_ADMIN), args);
        if (!p.waitForStarted())
            return {};
        p.closeWriteChannel();
        // Closing stdin first means a command that reads input sees end of file instead of waiting
        // out the 60-second limit.
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    Result registry(const QStringList &args)
    {
        QStringList all{QStringLiteral("registry")};
        all << args << QStringLiteral("--config") << m_ini;
        return admin(all);
    }

    // Each call overwrites registro.csv. The QFile closes when it leaves scope, so the bytes are
    // on disk before the command receives the path.
    QString write(const QByteArray &csv)
    {
        const QString file = m_dir.filePath(QStringLiteral("registro.csv"));
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(csv);
        return file;
    }

    // Returns column 0 of every row. It is also used for INSERT ... RETURNING 1, where a one-item
    // result shows that the insert ran.
    QStringList query(const QString &sql)
    {
        QStringList out;
        const QString name = QStringLiteral("check");
        {
            Database::open(name, ConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("clinica.db"))));
            QSqlQuery q(QSqlDatabase::database(name));
            q.exec(sql);
            while (q.next())
                out << q.value(0).toString();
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
        // PanelLayoutsFolder points at the layouts in the source tree, read from
        // VELLUMAR_SOURCE_DIR at run time.
        ini.write("[Vellumar]\nMainConnectionString=\"Provider=SQLite;Data Source=" + m_dir.filePath(QStringLiteral("clinica.db")).toUtf8()
                  + "\"\nPanelLayoutsFolder=\"" + qgetenv("VELLUMAR_SOURCE_DIR") + "/resources/panels/\"\n");
        ini.close();
        const Result init = admin({QStringLiteral("init-db"), QStringLiteral("--config"), m_ini});
        QVERIFY2(init.code == 0, qPrintable(init.err));
    }

    void badLineLoadsNothing()
    {
        const Result r = registry({QStringLiteral("import"), QStringLiteral("Procedência"),
                                   write("Procedência_Código;Nome;CNPJ;Sair_Impresso\n"
                                         "HSC;Hospital Santa Clara;11.222.333/0001-81;1\n"
                                         "UBS;Unidade Básica;11222333000182;1\n"
                                         "AMB;;;1\n"
                                         "CMU;Clínica;11222333000181;1\n")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Linha 3: CPF\\CNPJ '11222333000182' inválido")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("Linha 4: Para salvar, preencha o campo Nome.")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("Linha 5: CNPJ já cadastrado, altere e tente outra vez.")), qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("Nenhuma linha foi carregada.")));
        QVERIFY(!r.err.contains(QStringLiteral("Linha 2")));
        QVERIFY(query(QStringLiteral("SELECT Procedência_Código FROM Procedência")).isEmpty());
    }

    void loadsExportsAndRenames()
    {
        // The quoted 'Plano; Ouro' keeps its semicolon as part of the name; the header is not
        // counted, so 2 rows are added.
        Result r = registry({QStringLiteral("import"), QStringLiteral("Convênio"),
                             write("Convênio;RegistroANS\nPlano A;123456\n\"Plano; Ouro\";\n")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("2 rows added, 0 updated")), qPrintable(r.out));

        // Imported with a Senha_Internet value, so the export below can show that neither the
        // column nor the password is written out.
        r = registry({QStringLiteral("import"), QStringLiteral("Paciente_Médico"),
                      write("Paciente_Médico;Senha_Internet;Sair_EmailRequisitante\nDr. Lima;A1B2C3D4;0\n")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString exported = m_dir.filePath(QStringLiteral("medicos.csv"));
        r = registry({QStringLiteral("export"), QStringLiteral("Paciente_Médico"), exported});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QFile f(exported);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString csv = QString::fromUtf8(f.readAll());
        QVERIFY2(csv.contains(QStringLiteral("Dr. Lima")), qPrintable(csv));
        QVERIFY(!csv.contains(QStringLiteral("A1B2C3D4")));
        QVERIFY(!csv.contains(QStringLiteral("Senha_Internet")));

        // Exams are inserted straight into the tables, one live and one archived. The archived one
        // is written 'plano a' in lower case, and the rename still counts and rewrites it.
        QVERIFY(query(QStringLiteral("INSERT INTO Exame (Número_Exame, Tipo_Exame, Convênio) VALUES ('1', 1, 'Plano A') RETURNING 1")).size() == 1);
        QVERIFY(query(QStringLiteral("INSERT INTO Exame_BK (Número_Exame, Tipo_Exame, Convênio) VALUES ('2', 1, 'plano a') RETURNING 1")).size() == 1);
        r = registry({QStringLiteral("rename"), QStringLiteral("Convênio"), QStringLiteral("Plano A"), QStringLiteral("Plano B")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("Exame: 1 rows, Exame_BK: 1 rows")), qPrintable(r.out));
        QCOMPARE(query(QStringLiteral("SELECT Convênio FROM Exame_BK")), QStringList{QStringLiteral("Plano B")});

        // 'plano; ouro' clashes with the stored 'Plano; Ouro' despite the different case, so the
        // rename exits with 1.
        r = registry({QStringLiteral("rename"), QStringLiteral("Convênio"), QStringLiteral("Plano B"), QStringLiteral("plano; ouro")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Convênio já registrado, altere e tente outra vez.")), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestRegistryCommand)
#include "tst_registrycommand.moc"
