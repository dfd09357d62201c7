#include "app/BasVellumar.h"
#include "app/BasVellumarWindows.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldPanel.h"
#include "TestDatabases.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace BasVellumar;

// The shared routines that read the database, on both engines.
class TestBasVellumarData : public QObject
{
    Q_OBJECT
private:
    static bool exec(QSqlDatabase db, const QString &sql)
    {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            qWarning() << sql << q.lastError().text();
            return false;
        }
        return true;
    }

    static void createFixture(QSqlDatabase db)
    {
        QVERIFY(exec(db, QStringLiteral("CREATE TABLE Convênio (ID_Convênio INTEGER, Convênio VARCHAR(60))")));
        QVERIFY(exec(db, QStringLiteral("INSERT INTO Convênio VALUES (7, 'Sant''Ana Saúde'), (9, 'Unimed')")));
        QVERIFY(exec(db, QStringLiteral("CREATE TABLE Exame_Tipo (Código_Tipo INTEGER, ID_Clinica INTEGER, Removido SMALLINT)")));
        QVERIFY(exec(db, QStringLiteral("INSERT INTO Exame_Tipo VALUES (1, 1, 0), (2, 1, 0), (3, 1, 1), (4, 2, 0), (5, 1, 0)")));
        QVERIFY(exec(db, QStringLiteral("CREATE TABLE Perfil_TipoExame (ID_Perfil INTEGER, Id_Tipo_Exame INTEGER, Exibir SMALLINT)")));
        // Profile 10: types 1 and 5 shown, 2 hidden, 3 removed, 4 of another clinic.
        QVERIFY(exec(db, QStringLiteral("INSERT INTO Perfil_TipoExame VALUES (10, 1, 1), (10, 2, 0), (10, 3, 1), (10, 4, 1), (10, 5, 1)")));
        QVERIFY(exec(db, QStringLiteral("CREATE TABLE Padrão_Texto_Formatação (ID INTEGER, AvançoTamanho REAL, Fonte VARCHAR(40))")));
    }

private Q_SLOTS:
    void init()
    {
        Session::current().currentClinicId = 1;
        Session::current().currentProfileId = 10;
    }
    void cleanup() { ConnectionHolder::release(); }

    void routines_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void routines()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        createFixture(fresh.db());
        QVERIFY(ConnectionHolder::setConnection(fresh.db().connectionName()));
        ScriptedMessageService script;

        QCOMPARE(ConvenioIdByName(QStringLiteral("Sant'Ana Saúde")), 7);
        QCOMPARE(ConvenioIdByName(QStringLiteral("Particular")), 0);
        QCOMPARE(ConvenioIdByName(QStringLiteral("' OR 1=1 --")), 0);

        QCOMPARE(ExamTypeFilterForProfile(), QStringLiteral(" (Exame_Tipo.Código_Tipo IN (1,5))"));
        Session::current().currentProfileId = 11;
        QCOMPARE(ExamTypeFilterForProfile(), QStringLiteral(" (Exame_Tipo.Código_Tipo = -1)"));
        QVERIFY(script.shown().isEmpty());

        // No row: one is created with the default indentation step.
        QCOMPARE(TextFormattingSetting(QStringLiteral("AvançoTamanho")).toDouble(), 0.3);
        QSqlQuery count(fresh.db());
        QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM Padrão_Texto_Formatação")) && count.next());
        QCOMPARE(count.value(0).toInt(), 1);
        QVERIFY(exec(fresh.db(), QStringLiteral("UPDATE Padrão_Texto_Formatação SET AvançoTamanho = 0.5, Fonte = 'Arial'")));
        QCOMPARE(TextFormattingSetting(QStringLiteral("AVANÇOTAMANHO")).toDouble(), 0.5);
        QCOMPARE(TextFormattingSetting(QStringLiteral("Fonte")).toString(), QStringLiteral("Arial"));
        QVERIFY(TextFormattingSetting(QStringLiteral("NãoExiste")).isNull());
        QVERIFY(exec(fresh.db(), QStringLiteral("UPDATE Padrão_Texto_Formatação SET AvançoTamanho = NULL, Fonte = NULL")));
        QCOMPARE(TextFormattingSetting(QStringLiteral("AvançoTamanho")).toDouble(), 0.3);
        QVERIFY(TextFormattingSetting(QStringLiteral("Fonte")).isNull());

        // Columns in the driver's order, readable back through the list.
        const QString columns = ColumnList(QString(), QStringLiteral("Exame_Tipo"), QString());
        QVERIFY2(columns.startsWith(QStringLiteral("Exame_Tipo.\"")), qPrintable(columns));
        QCOMPARE(columns.count(QStringLiteral(", ")), 2);
        QVERIFY(columns.toLower().indexOf(QStringLiteral("tipo\"")) < columns.toLower().indexOf(QStringLiteral("clinica\"")));
        QSqlQuery select(fresh.db());
        QVERIFY2(select.exec(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM Exame_Tipo")), qPrintable(select.lastError().text()));

        QVERIFY(CanOpenSource(QString(), QStringLiteral("SELECT * FROM Convênio")));
        QVERIFY(!CanOpenSource(QString(), QStringLiteral("SELECT * FROM Tabela_Inexistente")));
        QVERIFY(script.shown().isEmpty());
    }

    void failuresReported_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    // Without the tables the routines show their own message and give the neutral value.
    void failuresReported()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        QVERIFY(ConnectionHolder::setConnection(fresh.db().connectionName()));
        ScriptedMessageService script;
        QCOMPARE(ConvenioIdByName(QStringLiteral("Unimed")), 0);
        QVERIFY(script.lastText().startsWith(QStringLiteral("Ao obter o ID do convênio, ocorreu o seguinte erro:\n\n")));
        QCOMPARE(ExamTypeFilterForProfile(), QStringLiteral(" (Exame_Tipo.Código_Tipo = -1)"));
        QVERIFY(script.lastText().startsWith(QStringLiteral("Em Exame_Tipo_Exibir_Obter_Where, ocorreu o seguinte:\n\n")));
        QCOMPARE(script.shown().size(), 2);
        QVERIFY(TextFormattingSetting(QStringLiteral("AvançoTamanho")).isNull());
        QCOMPARE(script.shown().size(), 2);
    }

    void dataEnvironmentRoutines_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    // Re-opening a data-environment recordset re-reads it and asks its windows
    // to rebind; field delimiters follow the current exam's column kinds.
    void dataEnvironmentRoutines()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        QVERIFY(exec(fresh.db(), QStringLiteral("CREATE TABLE Exame (Número_Exame VARCHAR(20), Data_Exame DATE, QTD_CH INTEGER, Paciente VARCHAR(80))")));
        QVERIFY(exec(fresh.db(), QStringLiteral("INSERT INTO Exame VALUES ('26000001AP', '2026-12-01', 2, 'Ana'), ('26000002AP', '2026-12-02', 1, 'Bia')")));
        DataEnvironment::resetInstance();
        DataEnvironment &env = DataEnvironment::instance();
        env.setConnectionNames(fresh.db().connectionName(), fresh.db().connectionName());
        QStringList rebinds;
        connect(&env, &DataEnvironment::rebind, this, [&](const QString &name) { rebinds << name; });

        Recordset *list = env.recordset(QStringLiteral("rsPaciente_Lista"));
        ReopenDataEnvironmentRecordset(list, QStringLiteral("SELECT Paciente FROM Exame ORDER BY Paciente"));
        QCOMPARE(list->recordCount(), 2);
        QCOMPARE(rebinds, QStringList{QStringLiteral("PACIENTE_LISTA")});

        Recordset *exam = env.recordset(QStringLiteral("rsExame"));
        ReopenDataEnvironmentRecordset(exam, QStringLiteral("SELECT Exame.* FROM Exame WHERE Número_Exame = '26000002AP'"));
        QCOMPARE(exam->value(QStringLiteral("Paciente")).toString(), QStringLiteral("Bia"));
        QCOMPARE(SqlDelimiterForExamField(QStringLiteral("Número_Exame")), QStringLiteral("'"));
        QCOMPARE(SqlDelimiterForExamField(QStringLiteral("Data_Exame")), QStringLiteral("'"));
        QCOMPARE(SqlDelimiterForExamField(QStringLiteral("QTD_CH")), QString());
        QCOMPARE(SqlDelimiterForExamField(QStringLiteral("Inexistente")), QString());

        QVERIFY(exec(fresh.db(), QStringLiteral("UPDATE Exame SET Paciente = 'Beatriz' WHERE Número_Exame = '26000002AP'")));
        RequeryAndRebind(QStringLiteral("EXAME"), exam);
        QCOMPARE(exam->value(QStringLiteral("Paciente")).toString(), QStringLiteral("Beatriz"));
        QCOMPARE(rebinds.last(), QStringLiteral("EXAME"));

        Recordset own;
        QVERIFY(OpenRecordset(&own, QStringLiteral("SELECT * FROM Exame"), true));
        QCOMPARE(own.recordCount(), 2);
        QVERIFY(!OpenRecordset(&own, QStringLiteral("SELECT * FROM Nada")));
        QVERIFY(own.lastErrorNumber() != 0 || !own.lastErrorText().isEmpty());
        DataEnvironment::resetInstance();
    }

    void panelBindingAndPlans_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    // A panel bound from a layout file; the plan list follows the health plan
    // chosen by name, and a reset clears the plan.
    void panelBindingAndPlans()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        createFixture(fresh.db());
        QVERIFY(exec(fresh.db(), QStringLiteral("CREATE TABLE Convenio_Plano (ID_Convenio_Plano INTEGER, ID_Convenio INTEGER, Plano VARCHAR(40))")));
        QVERIFY(exec(fresh.db(), QStringLiteral("INSERT INTO Convenio_Plano VALUES (1, 7, 'Básico'), (2, 7, 'Master'), (3, 9, 'Ouro')")));
        QVERIFY(exec(fresh.db(), QStringLiteral("CREATE TABLE Exame (Número_Exame VARCHAR(20), ID_Convenio_Plano INTEGER)")));
        QVERIFY(exec(fresh.db(), QStringLiteral("INSERT INTO Exame VALUES ('26000001AP', 3)")));
        QVERIFY(ConnectionHolder::setConnection(fresh.db().connectionName()));

        QTemporaryDir dir;
        const QString layout = dir.filePath(QStringLiteral("exame.pre"));
        QFile file(layout);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Exame;Número:;1;Número_Exame;1;TEXT\n"
                   "Exame;Plano:;0;ID_Convenio_Plano;0;COMBO;;SELECT ID_Convenio_Plano, Plano FROM Convenio_Plano ORDER BY Plano;"
                   "ID_Convenio_Plano|Plano;0;;0;;INTEGER\n");
        file.close();

        Recordset exam;
        QVERIFY(exam.open(QStringLiteral("SELECT * FROM Exame"), fresh.db().connectionName()));
        exam.setUpdateTable(QStringLiteral("Exame"), {QStringLiteral("Número_Exame")});
        FieldPanel panel;
        QVERIFY(BindFieldPanel(&panel, layout, &exam, QStringLiteral("Exame"), QStringLiteral("Número_Exame")));
        QCOMPARE(panel.value(QStringLiteral("Número_Exame")).toString(), QStringLiteral("26000001AP"));
        QCOMPARE(panel.value(QStringLiteral("ID_Convenio_Plano")).toInt(), 3);

        FilterConvenioPlans(&panel, QStringLiteral("Sant'Ana Saúde"), true);
        auto *combo = qobject_cast<QComboBox *>(panel.editor(QStringLiteral("ID_Convenio_Plano")));
        QVERIFY(combo);
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            if (!combo->itemText(i).isEmpty())
                shown << combo->itemText(i);
        QCOMPARE(shown, (QStringList{QStringLiteral("Básico"), QStringLiteral("Master")}));
        QCOMPARE(panel.value(QStringLiteral("ID_Convenio_Plano")).toInt(), 0);

        QVERIFY(!BindFieldPanel(&panel, dir.filePath(QStringLiteral("nao_existe.pre")), &exam, QString(), QString()));
    }

    void replaceDatabaseFile_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sqlite") << "Provider=SQLite;Data Source=/srv/v/clinica.db" << "Provider=SQLite;Data Source=/mnt/copia/web.db";
        QTest::newRow("postgres unchanged") << "Provider=PostgreSQL;Host=db" << "Provider=PostgreSQL;Host=db";
        QTest::newRow("no file unchanged") << "Provider=SQLite" << "Provider=SQLite";
    }
    void replaceDatabaseFile()
    {
        QFETCH(QString, connection);
        QFETCH(QString, expected);
        QCOMPARE(ReplaceDatabaseFileInConnectionString(QStringLiteral("/mnt/copia/web.db"), connection), expected);
    }
};

QTEST_MAIN(TestBasVellumarData)
#include "tst_basvellumardata.moc"
