/*
 * Runs the vellumar-admin executable as a child process against a throwaway installation.
 * initTestCase builds a demo configuration and database in a temporary folder, then replaces the
 * first workstation's label-button row with three buttons of its own. Each row of runsAButton then
 * runs the label command for one exam and one button. It checks the exit status, the error text,
 * the bytes written to a file and the jobs that RawListener received as a network printer.
 * XDG_CONFIG_HOME is pointed into the temporary folder before the first child starts, and every
 * child inherits it.
 */
#include "RawListener.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Stored as the template of the label type that buttons 1 and 2 use; Filled, below, is the output
// runsAButton expects from it for the seeded exam.
const QString Template = QStringLiteral("^XA^FD@@ExameNumero,1,12@@|@@PacienteIniciais,1,10@@|@@Paciente,1,12@@|@@Paciente,2,12@@^FS^XZ\r\n");
// The demo clinic's exam 26000001AP of Maria Aparecida dos Santos.
const QByteArray Filled("^XA^FD26000001AP|M.A.S.|Maria|Aparecida do^FS^XZ\r\n");

} // namespace

// vellumar-admin label, run as the real executable on a demo installation
// whose workstation has label buttons set up.
class tst_LabelCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_workstation;
    RawListener m_listener;

    QString config() const { return m_dir.filePath(QStringLiteral("vellumar.ini")); }

    // Returns the child's exit code, or -1 when it did not exit normally, so a crash never matches
    // an expected status of 0, 1 or 2; the wait is capped at 120000 ms, two minutes.
    static int admin(const QStringList &args, QString *out = nullptr, QString *err = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral(VELLUMAR_ADMIN), args);
        p.waitForFinished(120000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Binds the values by position in list order; on failure it prints the statement and the
    // driver's error before returning false, since QVERIFY alone would not show why the statement
    // failed.
    bool exec(QSqlDatabase &db, const QString &sql, const QVariantList &values)
    {
        QSqlQuery q(db);
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (q.exec())
            return true;
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_listener.isListening());
        // Set before any child starts, since each child takes this process's environment.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        QString err;
        QCOMPARE(admin({QStringLiteral("demo-config"), m_dir.path()}, nullptr, &err), 0);
        QCOMPARE(admin({QStringLiteral("init-db"), QStringLiteral("--config"), config()}, nullptr, &err), 0);
        QCOMPARE(admin({QStringLiteral("seed-demo"), QStringLiteral("--config"), config()}, nullptr, &err), 0);

        // Button 1 prints on a printer named in the row (the file replaces
        // it), button 2 on a network printer served here, button 3 nothing.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("labels"));
            db.setDatabaseName(m_dir.filePath(QStringLiteral("clinica.db")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The workstation with the lowest ID is the one whose buttons are replaced;
            // runsAButton passes its name as --computer unless a row names another.
            QVERIFY(q.exec(QStringLiteral("SELECT ID_Computador, Nome FROM Computador ORDER BY ID_Computador")) && q.next());
            const int computer = q.value(0).toInt();
            m_workstation = q.value(1).toString();
            q.finish();
            // Type 2 with a template is the label that prints; Nenhuma, type 0 and without a
            // template, is the one button 3 points at.
            QVERIFY(exec(db, QStringLiteral("INSERT INTO Padrão_Etiqueta (Nome, Descricao, Tipo_De_Impressão, Template) VALUES (?, ?, 2, ?)"),
                         {QStringLiteral("Pedido"), QStringLiteral("Etiqueta do pedido"), Template}));
            QVERIFY(exec(db, QStringLiteral("INSERT INTO Padrão_Etiqueta (Nome, Descricao, Tipo_De_Impressão) VALUES (?, ?, 0)"),
                         {QStringLiteral("Nenhuma"), QStringLiteral("Sem etiqueta")}));
            // MAX(ID_Etiqueta) right after the two inserts is the Nenhuma row, and none - 1 is
            // taken as Pedido, inserted just before it; ids 6 and 7, for example, give none = 7
            // and Pedido = 6.
            QVERIFY(q.exec(QStringLiteral("SELECT MAX(ID_Etiqueta) FROM Padrão_Etiqueta")) && q.next());
            const int none = q.value(0).toInt();
            q.finish();
            // In place of the demo's own buttons.
            QVERIFY(exec(db, QStringLiteral("DELETE FROM Padrao_Etiqueta_Impressora WHERE Id_Computador = ?"), {computer}));
            // After the delete the workstation has this one row; no column is set for a fourth
            // button, which the "button not set up" row relies on.
            QVERIFY(exec(db, QStringLiteral("INSERT INTO Padrao_Etiqueta_Impressora (Id_Computador, Id_Etiqueta_Identificacao, "
                                            "Identificacao_Impressora, Id_Etiqueta_Lamina, Lamina_Impressora, Id_Etiqueta_Botao3) "
                                            "VALUES (?, ?, ?, ?, ?, ?)"),
                         {computer, none - 1, QStringLiteral("Zebra_Recepcao"), none - 1, m_listener.address(), none}));
            // The block ends db's life before removeDatabase, so Qt finds no open handle on the
            // connection it removes.
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("labels"));
    }

    void runsAButton_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("toFile");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<QByteArray>>("jobs");
        QTest::addColumn<QString>("error");
        const QString exam = QStringLiteral("26000001AP");
        QTest::newRow("bytes to a file") << QStringList{exam, QStringLiteral("--button"), QStringLiteral("1")} << true << 0 << Filled
                                         << QList<QByteArray>{} << QString();
        QTest::newRow("network printer") << QStringList{exam, QStringLiteral("--button"), QStringLiteral("2")} << false << 0 << QByteArray()
                                         << QList<QByteArray>{Filled} << QString();
        QTest::newRow("nothing to print") << QStringList{exam, QStringLiteral("--button"), QStringLiteral("3")} << true << 0 << QByteArray()
                                          << QList<QByteArray>{} << QString();
        QTest::newRow("button not set up") << QStringList{exam, QStringLiteral("--button"), QStringLiteral("4")} << true << 1 << QByteArray()
                                           << QList<QByteArray>{}
                                           << QStringLiteral("Etiqueta Zebra - Botão 4 não foi configurada, acesse Padrão | Etiqueta e configure.");
        QTest::newRow("missing exam") << QStringList{QStringLiteral("26999999AP"), QStringLiteral("--button"), QStringLiteral("2")} << false << 1
                                      << QByteArray() << QList<QByteArray>{}
                                      << QStringLiteral("O exame '26999999AP' não foi localizado. Provavelmente ele foi removido por outro usuário.");
        QTest::newRow("unknown workstation") << QStringList{exam, QStringLiteral("--button"), QStringLiteral("1"), QStringLiteral("--computer"),
                                                            QStringLiteral("outra-sala")}
                                             << true << 1 << QByteArray() << QList<QByteArray>{}
                                             << QStringLiteral("no active workstation 'outra-sala' in the database");
        QTest::newRow("button 5") << QStringList{exam, QStringLiteral("--button"), QStringLiteral("5")} << true << 2 << QByteArray()
                                  << QList<QByteArray>{} << QStringLiteral("usage: vellumar-admin label");
    }
    void runsAButton()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, toFile);
        QFETCH(int, status);
        QFETCH(QByteArray, file);
        QFETCH(QList<QByteArray>, jobs);
        QFETCH(QString, error);
        const QString out = m_dir.filePath(QStringLiteral("etiqueta.prn"));
        // Any file left by an earlier row is removed, so the existence and content checks only see
        // this run's output.
        QFile::remove(out);
        QStringList all = QStringList{QStringLiteral("label")} + args + QStringList{QStringLiteral("--config"), config()};
        // Every row runs on the seeded workstation unless it names its own, as "unknown
        // workstation" does.
        if (!args.contains(QStringLiteral("--computer")))
            all << QStringLiteral("--computer") << m_workstation;
        if (toFile)
            all << QStringLiteral("--out") << out;
        QString printed, err;
        QCOMPARE(admin(all, &printed, &err), status);
        // An empty expected error means the child must write nothing to standard error; otherwise
        // the expected text only has to appear within it.
        QVERIFY2(error.isEmpty() ? err.isEmpty() : err.contains(error), qPrintable(err));
        QCOMPARE(m_listener.jobs(), jobs);
        // The label's bytes go to the file or the printer, never to the output.
        QVERIFY(!printed.contains(QStringLiteral("M.A.S.")) && !err.contains(QStringLiteral("M.A.S.")));
        // A failed run, or a run to the network printer, must leave no file behind.
        if (status != 0 || !toFile) {
            QVERIFY(!QFile::exists(out));
            return;
        }
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), file);
        // Worked example: button 3 writes an empty file and must report "0 job(s), 0 bytes written
        // to" the path, while button 1 reports 1 job of Filled's size.
        QCOMPARE(printed.trimmed(), QStringLiteral("%1 job(s), %2 bytes written to %3").arg(file.isEmpty() ? 0 : 1).arg(file.size()).arg(out));
    }
};

QTEST_GUILESS_MAIN(tst_LabelCommand)
#include "tst_labelcommand.moc"
