/*
 * Runs the admin executable as a child process against a SQLite database in a temporary directory,
 * then checks its exit code, its output and the rows it left behind. initTestCase writes the ini
 * file the executable reads and runs init-db. It then seeds one stage group with three stage
 * configurations, of kinds 1, 2 and 4, whose ids the later tests pass on the command line. Every
 * call to admin appends --config, and every database check opens and closes its own named
 * connection through rows or insert. The tests share one database and depend on each other's
 * state: importRefused compares against the CID10 rows importAddsAndUpdates left, and
 * codeStageRefused snapshots the rows codeStage wrote.
 */
#include "data/ConnectionString.h"
#include "data/Database.h"

#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

// vellumar-admin's "import-codes" and "code-stage", run as the real
// executable on a temporary SQLite clinic.
class tst_CodeCommands : public QObject
{
    Q_OBJECT

    struct Result
    {
        // Stays -1 when the process fails to start or does not exit normally, so a crash never
        // passes as exit code 0.
        int code = -1;
        QString out, err;
    };

    // Holds the ini, clinica.db and every input file written by file(); all of it is removed with
    // the object when the test ends.
    QTemporaryDir m_dir;
    QString m_ini;
    // Configuration ids returned by the seeding inserts in initTestCase; they stay 0 if that
    // seeding fails.
    int m_icd10Stage = 0, m_icdOStage = 0, m_textStage = 0;

    // Closing the write channel gives the child end of input at once, so a command that reads
    // stdin does not block until the 60 s timeout. Output is read only after the process finishes;
    // a start failure returns the default Result, with code -1 and empty texts.
    Result admin(QStringList args)
    {
        args << QStringLiteral("--config") << m_ini;
        QProcess p;
        p.start(QStringLiteral(VELLUMAR_ADMIN), args);
        if (!p.waitForStarted())
            return {};
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Writes the bytes unchanged, with no BOM or line-end translation, and overwrites an existing
    // file of that name. importRefused relies on this to reuse bad.txt for each row. The QFile
    // closes when the function returns, so the data is on disk before the path reaches the child.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // Rows of a statement, columns joined by '|'.
    QStringList rows(const QString &sql)
    {
        // The inner block destroys the query before the connection is closed, so no query still
        // holds it. A failed statement simply yields no rows.
        const QString name = QStringLiteral("check");
        QStringList out;
        {
            Database::open(name, ConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("clinica.db"))));
            QSqlQuery q(QSqlDatabase::database(name));
            // A NULL cell reads back as an empty string, which is why codeStage wraps nullable
            // columns in COALESCE. Numbers print in C locale, for example 11.5.
            q.exec(sql);
            while (q.next()) {
                QStringList cells;
                for (int c = 0; c < q.record().count(); ++c)
                    cells << q.value(c).toString();
                out << cells.join(QLatin1Char('|'));
            }
        }
        Database::close(name);
        return out;
    }

    // Returns the new row's id, or 0 when the statement fails. initTestCase checks for 0 to catch
    // a failed seed.
    int insert(const QString &sql)
    {
        const QString name = QStringLiteral("seed");
        int id = 0;
        {
            Database::open(name, ConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_dir.filePath(QStringLiteral("clinica.db"))));
            QSqlQuery q(QSqlDatabase::database(name));
            if (q.exec(sql))
                id = q.lastInsertId().toInt();
        }
        Database::close(name);
        return id;
    }

private Q_SLOTS:
    // Runs once before all tests. The ini points MainConnectionString at clinica.db, and init-db
    // must exit 0 or its stderr is shown.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_ini = m_dir.filePath(QStringLiteral("vellumar.ini"));
        QFile ini(m_ini);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Vellumar]\nMainConnectionString=\"Provider=SQLite;Data Source=" + m_dir.filePath(QStringLiteral("clinica.db")).toUtf8()
                  + "\"\n");
        ini.close();
        const Result init = admin({QStringLiteral("init-db")});
        QVERIFY2(init.code == 0, qPrintable(init.err));
        // Kind 1 ('Laudo') is the text stage that codeStageRefused expects to be refused. Kinds 2
        // and 4 are the ICD-10 and ICD-O coding stages. Ordem 0..2 fixes their order, and the
        // ICD-10 stage gets the smaller id.
        const int group = insert(QStringLiteral("INSERT INTO Etapa_Grupo (ID_Exame_Tipo, Etapa_Grupo, Padrão, Removido) VALUES (6, 'Padrão', 1, 0)"));
        QVERIFY(group > 0);
        m_textStage = insert(QStringLiteral("INSERT INTO Etapa_Configuração (ID_Etapa_Grupo, Etapa, Ordem, Removido, ID_Etapa_Tipo) "
                                            "VALUES (%1, 'Laudo', 0, 0, 1)").arg(group));
        m_icd10Stage = insert(QStringLiteral("INSERT INTO Etapa_Configuração (ID_Etapa_Grupo, Etapa, Ordem, Removido, ID_Etapa_Tipo) "
                                             "VALUES (%1, 'CID-10', 1, 0, 2)").arg(group));
        m_icdOStage = insert(QStringLiteral("INSERT INTO Etapa_Configuração (ID_Etapa_Grupo, Etapa, Ordem, Removido, ID_Etapa_Tipo) "
                                            "VALUES (%1, 'CID-O', 2, 0, 4)").arg(group));
        QVERIFY(m_icdOStage > 0);
    }

    void importAddsAndUpdates()
    {
        // A byte-order mark, CR LF line ends, a blank line and a text with ';'.
        const QString first = file(QStringLiteral("cid10.txt"),
                                   "\xEF\xBB\xBF" "K29.5;Gastrite crônica, sem outra especificação\r\n"
                                   "K31.7;Pólipo do estômago e do duodeno\r\n\r\n"
                                   "C16.9; Neoplasia maligna do estômago; não especificado \r\n");
        // Shows that the BOM is dropped and the blank line is not counted (3 lines read). The code
        // ends at the first ';', and the rest is trimmed but keeps later ';', so " Neoplasia…; não
        // especificado " is stored without its outer spaces.
        Result r = admin({QStringLiteral("import-codes"), QStringLiteral("CID10"), first});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("CID10: 3 lines read, 3 codes added, 0 texts updated\n"));
        // Ordering by ID_CID10 gives insertion order, which the second import relies on to show
        // that updated rows keep their ids.
        QCOMPARE(rows(QStringLiteral("SELECT Código, Texto FROM CID10 ORDER BY ID_CID10")),
                 (QStringList{QStringLiteral("K29.5|Gastrite crônica, sem outra especificação"),
                              QStringLiteral("K31.7|Pólipo do estômago e do duodeno"),
                              QStringLiteral("C16.9|Neoplasia maligna do estômago; não especificado")}));

        // A new text for one code, one code added; the code left out stays.
        const QString second = file(QStringLiteral("cid10b.txt"),
                                    "K29.5;Gastrite crônica não especificada\nK20;Esofagite\nC16.9;Neoplasia maligna do estômago; não especificado\n");
        // K29.5 gets a new text (1 update) and K20 is new (1 added). C16.9 has the same trimmed
        // text and counts as neither. K31.7 is absent from the file but is not deleted.
        r = admin({QStringLiteral("import-codes"), QStringLiteral("CID10"), second});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("CID10: 3 lines read, 1 codes added, 1 texts updated\n"));
        // K20 comes last because it got the newest id, while K29.5 kept its place after its text
        // changed.
        QCOMPARE(rows(QStringLiteral("SELECT Código, Texto FROM CID10 ORDER BY ID_CID10")),
                 (QStringList{QStringLiteral("K29.5|Gastrite crônica não especificada"),
                              QStringLiteral("K31.7|Pólipo do estômago e do duodeno"),
                              QStringLiteral("C16.9|Neoplasia maligna do estômago; não especificado"), QStringLiteral("K20|Esofagite")}));

        // The ICD-O tables by their own columns.
        r = admin({QStringLiteral("import-codes"), QStringLiteral("CID_OM"), file(QStringLiteral("om.txt"), "8140/3;Adenocarcinoma, SOE\n")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = admin({QStringLiteral("import-codes"), QStringLiteral("CID_OT"), file(QStringLiteral("ot.txt"), "C16.9;Estômago, SOE\n")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(rows(QStringLiteral("SELECT Número, Morfo FROM CID_OM")), QStringList{QStringLiteral("8140/3|Adenocarcinoma, SOE")});
        QCOMPARE(rows(QStringLiteral("SELECT Número, Topo FROM CID_OT")), QStringList{QStringLiteral("C16.9|Estômago, SOE")});
    }

    // Exit code 1 marks a file refused for its content, with a Portuguese message naming the line.
    // Exit code 2 marks a bad argument. Every content row starts with a valid Z00 line, so any
    // partial write would show up.
    void importRefused_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no separator") << QStringLiteral("CID10") << QByteArray("Z00;Exame geral\nZ01 Exame especial\n") << 1
                                      << QStringLiteral("Linha 2: falta o ';' entre o código e o texto.");
        QTest::newRow("empty code") << QStringLiteral("CID10") << QByteArray("Z00;Exame geral\n ;Sem código\n") << 1
                                    << QStringLiteral("Linha 2: o código está vazio.");
        QTest::newRow("empty text") << QStringLiteral("CID10") << QByteArray("Z00;\n") << 1 << QStringLiteral("Linha 1: o texto está vazio.");
        // The lone byte 0xE9 is not valid UTF-8, so the whole file is refused before any line is
        // parsed.
        QTest::newRow("not UTF-8") << QStringLiteral("CID10") << QByteArray("Z00;Exame m\xe9" "dico\n") << 1
                                   << QStringLiteral("O arquivo não está em UTF-8.");
        QTest::newRow("unknown table") << QStringLiteral("Usuário") << QByteArray("Z00;Exame geral\n") << 2
                                       << QStringLiteral("unknown code table 'Usuário'");
    }

    // CID10 must be byte-for-byte unchanged after a refusal. The COUNT(*) check returns "0", so it
    // proves the valid first line Z00 was not written either.
    void importRefused()
    {
        QFETCH(QString, table);
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        QFETCH(QString, message);
        const QStringList before = rows(QStringLiteral("SELECT Código, Texto FROM CID10 ORDER BY ID_CID10"));
        const Result r = admin({QStringLiteral("import-codes"), table, file(QStringLiteral("bad.txt"), content)});
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(rows(QStringLiteral("SELECT Código, Texto FROM CID10 ORDER BY ID_CID10")), before);
        QVERIFY(!rows(QStringLiteral("SELECT COUNT(*) FROM CID10 WHERE Código = 'Z00'")).contains(QStringLiteral("1")));
    }

    // Shows that a decimal comma in --size is accepted and stored as 11.5. The colour digits are
    // read case-insensitively as an integer: 8000fF gives 0x8000FF, which is 8388863.
    void codeStage()
    {
        Result r = admin({QStringLiteral("code-stage"), QString::number(m_icd10Stage), QStringLiteral("--arrangement"), QStringLiteral("2"),
                          QStringLiteral("--content"), QStringLiteral("3"), QStringLiteral("--organ-required"), QStringLiteral("--font"),
                          QStringLiteral("Liberation Serif"), QStringLiteral("--size"), QStringLiteral("11,5"), QStringLiteral("--bold"),
                          QStringLiteral("--underline"), QStringLiteral("--color"), QStringLiteral("8000fF")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(rows(QStringLiteral("SELECT ID_Etapa_Configuração, Orgao_Obrigatorio, Disposicao, Conteudo, Fonte, Fonte_Tamanho, Negrito, "
                                     "Italico, Sublinhado, Cor FROM Etapa_CID_Configuracao")),
                 QStringList{QStringLiteral("%1|1|2|3|Liberation Serif|11.5|1|0|1|%2").arg(m_icd10Stage).arg(0x8000FF)});

        // Written whole: a second run leaves off what it does not name.
        r = admin({QStringLiteral("code-stage"), QString::number(m_icd10Stage), QStringLiteral("--arrangement"), QStringLiteral("1"),
                   QStringLiteral("--content"), QStringLiteral("1")});
        // Naming only arrangement and content, this run must reset every other column of the
        // ICD-10 row.
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Options may come in any order. This run creates a second row, for the ICD-O stage.
        r = admin({QStringLiteral("code-stage"), QString::number(m_icdOStage), QStringLiteral("--content"), QStringLiteral("3"),
                   QStringLiteral("--arrangement"), QStringLiteral("3"), QStringLiteral("--italic")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // COALESCE makes NULLs visible: '-' for no font, 0 for no size, -1 for no colour. The
        // ICD-10 row now has organ 0, no bold or underline, and a NULL font, size and colour.
        QCOMPARE(rows(QStringLiteral("SELECT ID_Etapa_Configuração, Orgao_Obrigatorio, Disposicao, Conteudo, COALESCE(Fonte, '-'), "
                                     "COALESCE(Fonte_Tamanho, 0), Negrito, Italico, Sublinhado, COALESCE(Cor, -1) "
                                     "FROM Etapa_CID_Configuracao ORDER BY ID_Etapa_Configuração")),
                 (QStringList{QStringLiteral("%1|0|1|1|-|0|0|0|0|-1").arg(m_icd10Stage),
                              QStringLiteral("%1|0|3|3|-|0|0|1|0|-1").arg(m_icdOStage)}));
    }

    // Exit code 1 covers refusals that need the database (wrong kind, missing stage, organ on
    // ICD-O). Exit code 2 covers argument errors, some of which print the usage line.
    void codeStageRefused_data()
    {
        QTest::addColumn<QString>("stage");  // "icd10", "icdo", "text" or a number
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // A valid arrangement and content pair, so each row that appends to it has exactly one
        // error.
        const QStringList layout{QStringLiteral("--arrangement"), QStringLiteral("1"), QStringLiteral("--content"), QStringLiteral("2")};
        QTest::newRow("text stage") << QStringLiteral("text") << layout << 1 << QStringLiteral("is of kind 1, not a coding stage");
        QTest::newRow("no such stage") << QStringLiteral("99999") << layout << 1 << QStringLiteral("there is no configured stage 99999");
        QTest::newRow("organ on ICD-O") << QStringLiteral("icdo") << (layout + QStringList{QStringLiteral("--organ-required")}) << 1
                                        << QStringLiteral("--organ-required is for ICD-10 stages");
        QTest::newRow("arrangement 4") << QStringLiteral("icd10")
                                       << QStringList{QStringLiteral("--arrangement"), QStringLiteral("4"), QStringLiteral("--content"), QStringLiteral("1")}
                                       << 2 << QStringLiteral("--arrangement takes 1, 2 or 3");
        QTest::newRow("no content") << QStringLiteral("icd10") << QStringList{QStringLiteral("--arrangement"), QStringLiteral("1")} << 2
                                    << QStringLiteral("usage: vellumar-admin code-stage");
        QTest::newRow("colour name") << QStringLiteral("icd10") << (layout + QStringList{QStringLiteral("--color"), QStringLiteral("red")}) << 2
                                     << QStringLiteral("--color takes six hexadecimal digits");
        QTest::newRow("size zero") << QStringLiteral("icd10") << (layout + QStringList{QStringLiteral("--size"), QStringLiteral("0")}) << 2
                                   << QStringLiteral("--size takes a size in points");
        QTest::newRow("unknown option") << QStringLiteral("icd10") << (layout + QStringList{QStringLiteral("--shadow")}) << 2
                                        << QStringLiteral("usage: vellumar-admin code-stage");
    }

    // Symbolic stage names map to the seeded ids, and anything else, such as 99999, is passed
    // through verbatim. SELECT * snapshots every column of both rows codeStage left, so any
    // partial write fails the comparison.
    void codeStageRefused()
    {
        QFETCH(QString, stage);
        QFETCH(QStringList, options);
        QFETCH(int, code);
        QFETCH(QString, message);
        const QString id = stage == QLatin1String("icd10") ? QString::number(m_icd10Stage)
            : stage == QLatin1String("icdo")               ? QString::number(m_icdOStage)
            : stage == QLatin1String("text")               ? QString::number(m_textStage)
                                                           : stage;
        const QStringList before = rows(QStringLiteral("SELECT * FROM Etapa_CID_Configuracao ORDER BY ID_Etapa_Configuração"));
        const Result r = admin(QStringList{QStringLiteral("code-stage"), id} + options);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(rows(QStringLiteral("SELECT * FROM Etapa_CID_Configuracao ORDER BY ID_Etapa_Configuração")), before);
    }
};

// Uses QCoreApplication only; nothing here needs a GUI.
QTEST_GUILESS_MAIN(tst_CodeCommands)
#include "tst_codecommands.moc"
