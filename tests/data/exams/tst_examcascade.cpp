/*
 * Checks ExamCascade, which removes an exam and its dependent rows from either the working tables
 * or the "_BK" archive tables, inside a transaction the caller owns. Each case builds a fresh
 * database of one engine with the shared schema, and Clinic fills two exams in both table sets.
 * Clinic then counts each exam's rows per table before and after the cascade. The maps are
 * compared with VL_COMPARE_COUNTS, which names every table that differs. The cases cover which
 * rows go and which stay, reuse of one cascade object, rollback, a failing statement, refused
 * arguments, and dependent rows whose exam row is already gone.
 */
#include "data/Database.h"
#include "data/exams/ExamCascade.h"
#include "data/schema/SchemaBuilder.h"
#include "data/schema/SqlNames.h"
#include "TestDatabases.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <map>

namespace {

const QString kFirst = QStringLiteral("24000001AP");
// Bound, never spliced: an apostrophe in a number is harmless.
const QString kSecond = QStringLiteral("24'000002AP");

// Every table an exam has rows in, with the column that tells whose rows they
// are: the number itself, or an id in the exam's own range (exam k uses ids
// k*1000 to k*1000+999). Tables without an archive twin are marked.
struct Owned
{
    const char *table;
    const char *column;
    bool byNumber;
    // counts() leaves out entries with false here whenever a suffix is given, so the archive set
    // is counted only where the twin table exists.
    bool hasTwin;
};

// Twenty-two tables, the first fifteen with an archive twin. Column spellings vary from table to
// table. A name the schema lacks makes its count query fail and show as -1, which then differs
// from the expected zero.
const Owned kOwned[] = {
    {"Exame", "Número_Exame", true, true},
    {"Exame_Página", "ID_Página", false, true},
    {"Exame_Imagem", "ID_Imagem", false, true},
    {"Exame_Imagem_Original", "Id_Imagem", false, true},
    {"Exame_Imagem_Backup", "ID_Exame_Imagem_Backup", false, true},
    {"Aplique", "Id_Imagem", false, true},
    {"ApliqueXML", "Id_Imagem", false, true},
    {"Bethesda", "Número_Exame", true, true},
    {"Bethesda2006", "Numero_Exame", true, true},
    {"Exame_CID", "ID_Exame_CID", false, true},
    {"Exame_Descritivo_Impressão_Tipo", "ID_Exame_Descritivo_Impressão_Tipo", false, true},
    {"Exame_Responsável", "ID_Exame_Responsável", false, true},
    {"Exame_Etapa", "ID_Exame_Etapa", false, true},
    {"Exame_Etapa_Imprimir", "ID_Exame_Etapa", false, true},
    {"Exame_Etapa_Histórico", "ID_Exame_Etapa_Histórico", false, true},
    {"ExameEtapaProtocoloResposta", "ID_ExameEtapaProtocoloResposta", false, false},
    {"Exame_Responsaveis", "ID_Exame_Responsaveis", false, false},
    {"exame_procedimento", "id_exame_procedimento", false, false},
    {"ExameTabelaValor", "IdExameTabelaValor", false, false},
    {"ExameIntegracao", "ID_ExameIntegracao", false, false},
    {"ExameImagemDICOM", "ID_ExameImagemDICOM", false, false},
    {"Exame_Audio", "Numero_Exame", true, false},
};

using Counts = std::map<QString, int>;

class Clinic
{
public:
    // error keeps the table and driver message of the last failed insert, for the test's failure
    // text.
    explicit Clinic(QSqlDatabase db) : m_db(std::move(db)) {}
    QString error;

    // One "?" per column, with values bound in order, so values must line up with columns. The
    // table name goes through SqlNames::sql, while column names are spliced as given.
    bool insert(const QString &table, const QStringList &columns, const QVariantList &values)
    {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(SqlNames::sql(table), columns.join(QStringLiteral(", ")),
                                                                       marks.join(QStringLiteral(", "))));
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (q.exec())
            return true;
        error = table + QStringLiteral(": ") + q.lastError().text();
        return false;
    }

    // Exam k with two pages of two images each, every image with its overlays,
    // unedited copy and disc backup, two stages with print mark and history,
    // and the rows of every other exam table. The twins get the same rows.
    bool addExam(int k, const QString &number, const QString &s)
    {
        // An empty suffix means the working set. Only then do `plain` inserts write; with a suffix
        // they return true without touching tables that have no twin.
        const bool working = s.isEmpty();
        // For k = 2 every id falls in 2000–2999: pages 2010–2011, images 2100, 2101, 2110 and
        // 2111, stages 2200–2201 and histories 2250–2251. This is the range counts() matches.
        const int base = k * 1000;
        auto ins = [&](const char *table, const QStringList &columns, const QVariantList &values) {
            return insert(QString::fromUtf8(table) + s, columns, values);
        };
        auto plain = [&](const char *table, const QStringList &columns, const QVariantList &values) {
            return !working || insert(QString::fromUtf8(table), columns, values);
        };
        using L = QStringList;
        // The && chain stops at the first failed insert, leaving its message in error.
        bool ok = ins("Exame", L{"Número_Exame", "Tipo_Exame", "Paciente"}, {number, 1, QStringLiteral("Paciente %1").arg(k)})
               && ins("Bethesda", L{"Número_Exame", "Conclusão"}, {number, QStringLiteral("negativo")})
               && ins("Bethesda2006", L{"Numero_Exame", "Texto"}, {number, QStringLiteral("texto")})
               && ins("Exame_CID", L{"ID_Exame_CID", "Número_Exame", "ID", "Tabela_Origem"}, {base + 1, number, 10, 1})
               && ins("Exame_Descritivo_Impressão_Tipo", L{"ID_Exame_Descritivo_Impressão_Tipo", "Número_Exame", "Descritivo_Impressão_Tipo"},
                      {base + 1, number, 2})
               && ins("Exame_Responsável", L{"ID_Exame_Responsável", "Número_Exame", "ID_Responsável"}, {base + 1, number, 3});
        for (int page = 0; ok && page < 2; ++page) {
            const int pageId = base + 10 + page;
            ok = ins("Exame_Página", L{"ID_Página", "Número_Exame", "Num_Página", "Num_Layout"}, {pageId, number, page ? 1 : -1, page ? 11 : -1});
            for (int i = 0; ok && i < 2; ++i) {
                // page * 10 + i gives four images per exam, the figure cascade() checks before
                // deleting.
                const int imageId = base + 100 + page * 10 + i;
                ok = ins("Exame_Imagem", L{"ID_Imagem", "ID_Página", "Imagem_Path"}, {imageId, pageId, QStringLiteral("%1_%2.jpg").arg(k).arg(imageId)})
                  && ins("Exame_Imagem_Original", L{"Id_Imagem", "Imagem_Path"}, {imageId, QStringLiteral("o%1.jpg").arg(imageId)})
                  && ins("Exame_Imagem_Backup", L{"ID_Exame_Imagem_Backup", "Id_Imagem", "ID_DiscoBackup"}, {imageId, imageId, 1})
                  && ins("Aplique", L{"Id_Imagem", "Aplique"}, {imageId, QStringLiteral("a")})
                  && ins("ApliqueXML", L{"Id_Imagem", "ApliqueXML"}, {imageId, QStringLiteral("<a/>")});
            }
        }
        for (int stage = 0; ok && stage < 2; ++stage) {
            const int stageId = base + 200 + stage;
            // Each stage gets history rows stageId and stageId + 50, so four history rows per
            // exam.
            ok = ins("Exame_Etapa", L{"ID_Exame_Etapa", "Número_Exame", "Ordem", "Título"}, {stageId, number, stage, QStringLiteral("Etapa")})
              && ins("Exame_Etapa_Imprimir", L{"ID_Exame_Etapa", "BOX"}, {stageId, 1})
              && ins("Exame_Etapa_Histórico", L{"ID_Exame_Etapa_Histórico", "ID_Exame_Etapa", "ID_Exame_Etapa_Ação"}, {stageId, stageId, 1})
              && ins("Exame_Etapa_Histórico", L{"ID_Exame_Etapa_Histórico", "ID_Exame_Etapa", "ID_Exame_Etapa_Ação"}, {stageId + 50, stageId, 2})
              && plain("ExameEtapaProtocoloResposta", L{"ID_ExameEtapaProtocoloResposta", "ID_Exame_Etapa", "Resposta"},
                       {stageId, stageId, QStringLiteral("sim")});
        }
        return ok
            && plain("Exame_Responsaveis", L{"ID_Exame_Responsaveis", "Número_Exame", "ID_Responsavel", "ID_Responsavel_Tipo"}, {base + 1, number, 4, 1})
            && plain("Exame_Responsaveis", L{"ID_Exame_Responsaveis", "Número_Exame", "ID_Responsavel", "ID_Responsavel_Tipo"}, {base + 2, number, 5, 2})
            && plain("exame_procedimento", L{"id_exame_procedimento", "número_exame", "ID_Procedimento_Prestado", "Quantidade"}, {base + 1, number, 7, 1})
            && plain("ExameTabelaValor", L{"IdExameTabelaValor", "Número_Exame", "IdOperadoraPlano", "IdTabela"}, {base + 1, number, 1, 2})
            && plain("ExameIntegracao", L{"ID_ExameIntegracao", "Número_Exame", "Código_Atendimento"}, {base + 1, number, QStringLiteral("AT1")})
            && plain("ExameImagemDICOM", L{"ID_ExameImagemDICOM", "Número_Exame", "Arquivo"}, {base + 1, number, QStringLiteral("1.jpg")})
            && plain("Exame_Audio", L{"Numero_Exame", "Nome_wav"}, {number, number + QStringLiteral(".wav")});
    }

    // Rows of exam k per table (twins with their suffix).
    Counts counts(int k, const QString &number, const QString &s, const QString &skip = {}) const
    {
        // Keys are table names with the suffix appended. skip leaves one table out entirely, for a
        // table that has been dropped.
        Counts out;
        for (const Owned &o : kOwned) {
            if ((!s.isEmpty() && !o.hasTwin) || skip == QLatin1String(o.table))
                continue;
            const QString table = QString::fromUtf8(o.table) + s;
            QSqlQuery q(m_db);
            if (o.byNumber) {
                q.prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(SqlNames::sql(table), QString::fromUtf8(o.column)));
                q.addBindValue(number);
            } else {
                q.prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 BETWEEN ? AND ?").arg(SqlNames::sql(table), QString::fromUtf8(o.column)));
                q.addBindValue(k * 1000);
                q.addBindValue(k * 1000 + 999);
            }
            // -1 marks a failed query, kept apart from a real zero.
            out[table] = q.exec() && q.next() ? q.value(0).toInt() : -1;
        }
        return out;
    }

private:
    QSqlDatabase m_db;
};

// Only mismatching tables are listed. -2 marks a table expected but absent from the actual map.
QString describe(const Counts &actual, const Counts &expected)
{
    QStringList lines;
    for (const auto &[table, n] : expected) {
        const auto at = actual.find(table);
        const int got = at == actual.end() ? -2 : at->second;
        if (got != n)
            lines << QStringLiteral("%1: %2 rows, expected %3").arg(table).arg(got).arg(n);
    }
    return lines.join(QStringLiteral("; "));
}

// Same keys, all zero: what a full deletion should leave.
Counts zero(Counts counts)
{
    for (auto &entry : counts)
        entry.second = 0;
    return counts;
}

} // namespace

// Each argument is copied once into a local, so counts() runs only once per comparison.
#define VL_COMPARE_COUNTS(actual, expected)                                        \
    do {                                                                           \
        const Counts a_ = (actual), e_ = (expected);                               \
        QVERIFY2(a_ == e_, qPrintable(describe(a_, e_)));                          \
    } while (false)

// Two exams, each in the working tables and in the archive twins.
#define VL_CLINIC(fresh, engine, clinic)                                                                              \
    VL_FRESH_DB(fresh, engine);                                                                                       \
    {                                                                                                                 \
        QString schemaError;                                                                                          \
        QVERIFY2(SchemaBuilder::apply(fresh.db(), SchemaTarget::Shared, &schemaError), qPrintable(schemaError));         \
    }                                                                                                                 \
    Clinic clinic(fresh.db());                                                                                        \
    QVERIFY(fresh.db().transaction());                                                                                \
    QVERIFY2(clinic.addExam(1, kFirst, QString()) && clinic.addExam(2, kSecond, QString())                             \
                 && clinic.addExam(1, kFirst, QStringLiteral("_BK")) && clinic.addExam(2, kSecond, QStringLiteral("_BK")), \
             qPrintable(clinic.error));                                                                               \
    QVERIFY(fresh.db().commit())

class TestExamCascade : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Per engine: exam 1 in the working set, exam 1 in the archive set, and the apostrophe number
    // in the working set.
    void cascade_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("second");
        for (const QString &engine : TestDatabases::engines()) {
            const QByteArray e = engine.toUtf8();
            QTest::newRow(e + ": working") << engine << QString() << false;
            QTest::newRow(e + ": archive") << engine << QStringLiteral("_BK") << false;
            QTest::newRow(e + ": working, number with apostrophe") << engine << QString() << true;
        }
    }
    // Everything of the exam goes in the tables of the suffix; the other
    // exam, and the same number in the other set of tables, keep every row.
    void cascade()
    {
        QFETCH(QString, engine);
        QFETCH(QString, suffix);
        QFETCH(bool, second);
        VL_CLINIC(fresh, engine, clinic);
        QSqlDatabase db = fresh.db();
        // other is the exam that must survive, and twin the table set the cascade must not touch.
        const int k = second ? 2 : 1, other = second ? 1 : 2;
        const QString number = second ? kSecond : kFirst, otherNumber = second ? kFirst : kSecond;
        const QString twin = suffix.isEmpty() ? QStringLiteral("_BK") : QString();

        // Four snapshots taken before deleting: the target, its twin set, and the other exam in
        // both sets.
        const Counts full = clinic.counts(k, number, suffix);
        const Counts fullTwin = clinic.counts(k, number, twin);
        const Counts otherFull = clinic.counts(other, otherNumber, suffix);
        const Counts otherTwin = clinic.counts(other, otherNumber, twin);
        // These checks make sure the fixtures exist, so comparing with zero afterwards proves real
        // deletion.
        QCOMPARE(full.at(QStringLiteral("Exame_Imagem") + suffix), 4);
        QCOMPARE(full.at(QStringLiteral("Exame_Etapa_Histórico") + suffix), 4);

        QVERIFY(db.transaction());
        Database::Error error;
        // The static call runs inside the caller's transaction; refused() shows it will not run
        // without one.
        QVERIFY2(ExamCascade::Deleta_Exame_em_Cascata(db, number, suffix, &error), qPrintable(error.text));
        QVERIFY(db.commit());

        VL_COMPARE_COUNTS(clinic.counts(k, number, suffix), zero(full));
        VL_COMPARE_COUNTS(clinic.counts(k, number, twin), fullTwin);
        VL_COMPARE_COUNTS(clinic.counts(other, otherNumber, suffix), otherFull);
        VL_COMPARE_COUNTS(clinic.counts(other, otherNumber, twin), otherTwin);
    }

    void severalExams_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    // One cascade object, its statements prepared once, removes exam after
    // exam; a number it does not find changes nothing in between.
    void severalExams()
    {
        QFETCH(QString, engine);
        VL_CLINIC(fresh, engine, clinic);
        QSqlDatabase db = fresh.db();
        const Counts first = clinic.counts(1, kFirst, QString());
        const Counts second = clinic.counts(2, kSecond, QString());
        const Counts archive = clinic.counts(1, kFirst, QStringLiteral("_BK"));

        QVERIFY(db.transaction());
        // The object is bound to the working tables by its empty suffix and serves all three
        // removals.
        ExamCascade cascade(db, QString());
        Database::Error error;
        QVERIFY2(cascade.remove(kFirst, &error), qPrintable(error.text));
        // A number with no rows must still succeed. The second exam is checked intact before it
        // too is removed.
        QVERIFY2(cascade.remove(QStringLiteral("99999999ZZ"), &error), qPrintable(error.text));
        VL_COMPARE_COUNTS(clinic.counts(2, kSecond, QString()), second);
        QVERIFY2(cascade.remove(kSecond, &error), qPrintable(error.text));
        QVERIFY(db.commit());

        VL_COMPARE_COUNTS(clinic.counts(1, kFirst, QString()), zero(first));
        VL_COMPARE_COUNTS(clinic.counts(2, kSecond, QString()), zero(second));
        VL_COMPARE_COUNTS(clinic.counts(1, kFirst, QStringLiteral("_BK")), archive);
    }

    void rollback_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    // The caller's rollback brings back every row the cascade deleted.
    void rollback()
    {
        QFETCH(QString, engine);
        VL_CLINIC(fresh, engine, clinic);
        QSqlDatabase db = fresh.db();
        const Counts working = clinic.counts(1, kFirst, QString());
        const Counts archive = clinic.counts(1, kFirst, QStringLiteral("_BK"));

        QVERIFY(db.transaction());
        Database::Error error;
        QVERIFY2(ExamCascade::Deleta_Exame_em_Cascata(db, kFirst, QString(), &error), qPrintable(error.text));
        // Both sets are removed in the same transaction, and the working set is seen empty inside
        // it before the rollback.
        QVERIFY2(ExamCascade::Deleta_Exame_em_Cascata(db, kFirst, QStringLiteral("_BK"), &error), qPrintable(error.text));
        VL_COMPARE_COUNTS(clinic.counts(1, kFirst, QString()), zero(working));
        QVERIFY(db.rollback());

        VL_COMPARE_COUNTS(clinic.counts(1, kFirst, QString()), working);
        VL_COMPARE_COUNTS(clinic.counts(1, kFirst, QStringLiteral("_BK")), archive);
    }

    void failingStatement_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("missingTable");
        for (const QString &engine : TestDatabases::engines()) {
            QTest::newRow(qPrintable(engine + QStringLiteral(": delete refused"))) << engine << false;
            QTest::newRow(qPrintable(engine + QStringLiteral(": table missing"))) << engine << true;
        }
    }
    // A statement that fails stops the cascade with the engine's error and
    // undoes what it had deleted; the caller's transaction keeps its own work
    // and stays usable. A table that is missing fails before anything runs.
    void failingStatement()
    {
        QFETCH(QString, engine);
        QFETCH(bool, missingTable);
        VL_CLINIC(fresh, engine, clinic);
        QSqlDatabase db = fresh.db();
        QSqlQuery q(db);
        QString expected;
        // Dropping the table makes the cascade fail. The expected text is the table name in lower
        // case, and the later check ignores case.
        if (missingTable) {
            QVERIFY2(q.exec(QStringLiteral("DROP TABLE ExameIntegracao")), qPrintable(q.lastError().text()));
            expected = QStringLiteral("exameintegracao");
        } else {
            // The link of an exam to the other system refuses to go.
            const QStringList trigger = engine == QLatin1String("postgresql")
                ? QStringList{QStringLiteral("CREATE FUNCTION vl_recusa() RETURNS trigger AS $$ BEGIN "
                                             "RAISE EXCEPTION 'remoção recusada'; END $$ LANGUAGE plpgsql"),
                              QStringLiteral("CREATE TRIGGER vl_recusa BEFORE DELETE ON ExameIntegracao "
                                             "FOR EACH ROW EXECUTE FUNCTION vl_recusa()")}
                : QStringList{QStringLiteral("CREATE TRIGGER vl_recusa BEFORE DELETE ON ExameIntegracao "
                                             "BEGIN SELECT RAISE(ABORT, 'remoção recusada'); END")};
            // PostgreSQL needs a plpgsql function plus a trigger. The other branch uses SQLite's
            // RAISE(ABORT, …) inside a trigger body.
            for (const QString &sql : trigger)
                QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
            expected = QStringLiteral("remoção recusada");
        }
        // The dropped table has no count to take, so it is left out of every snapshot.
        const QString dropped = missingTable ? QStringLiteral("ExameIntegracao") : QString();
        auto now = [&] { return clinic.counts(1, kFirst, QString(), dropped); };
        const Counts working = now();

        QVERIFY(db.transaction());
        // The caller's own row goes in before the cascade. It must still be there afterwards,
        // showing that the cascade undid only its own deletions.
        QVERIFY2(clinic.insert(QStringLiteral("Temp_Arquivar"), {QStringLiteral("Número_Exame")}, {kSecond}), qPrintable(clinic.error));
        Database::Error error;
        QVERIFY(!ExamCascade::Deleta_Exame_em_Cascata(db, kFirst, QString(), &error));
        QVERIFY2(error.text.contains(expected, Qt::CaseInsensitive), qPrintable(error.text));
        // This is still inside the caller's transaction, so equal counts mean the cascade restored
        // what it had deleted.
        VL_COMPARE_COUNTS(now(), working);
        QVERIFY2(q.exec(QStringLiteral("SELECT count(*) FROM Temp_Arquivar")) && q.next(), qPrintable(q.lastError().text()));
        QCOMPARE(q.value(0).toInt(), 1);
        QVERIFY(db.rollback());
        VL_COMPARE_COUNTS(now(), working);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("inTransaction");
        QTest::addColumn<QString>("message");
        for (const QString &engine : TestDatabases::engines()) {
            const QByteArray e = engine.toUtf8();
            const QString bad = QStringLiteral("Sufixo de tabela inválido: '%1'.");
            // Lower case, a longer suffix and SQL text are each refused with one message that
            // quotes the suffix as given.
            QTest::newRow(e + ": lower-case suffix") << engine << QStringLiteral("_bk") << true << bad.arg(QStringLiteral("_bk"));
            QTest::newRow(e + ": other suffix") << engine << QStringLiteral("_BK2") << true << bad.arg(QStringLiteral("_BK2"));
            QTest::newRow(e + ": statement in suffix") << engine << QStringLiteral(" WHERE 1=0; DELETE FROM Exame") << true
                                                       << bad.arg(QStringLiteral(" WHERE 1=0; DELETE FROM Exame"));
            // Without a transaction the message names the exam number.
            QTest::newRow(e + ": no transaction") << engine << QString() << false
                                                  << QStringLiteral("A remoção do exame '24000001AP' tem de ser feita dentro de uma transação.");
        }
    }
    // Refused before any statement runs: every row stays.
    void refused()
    {
        QFETCH(QString, engine);
        QFETCH(QString, suffix);
        QFETCH(bool, inTransaction);
        QFETCH(QString, message);
        VL_CLINIC(fresh, engine, clinic);
        QSqlDatabase db = fresh.db();
        const Counts working = clinic.counts(1, kFirst, QString());
        const Counts archive = clinic.counts(1, kFirst, QStringLiteral("_BK"));

        if (inTransaction)
            QVERIFY(db.transaction());
        Database::Error error;
        QVERIFY(!ExamCascade::Deleta_Exame_em_Cascata(db, kFirst, suffix, &error));
        QCOMPARE(error.text, message);
        // Committing after the refusal and recounting shows that nothing was deleted, even inside
        // the transaction.
        if (inTransaction)
            QVERIFY(db.commit());

        VL_COMPARE_COUNTS(clinic.counts(1, kFirst, QString()), working);
        VL_COMPARE_COUNTS(clinic.counts(1, kFirst, QStringLiteral("_BK")), archive);
    }

    void orphanRows_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    // Rows reach the cascade only through their exam row: a number with no
    // exam row deletes nothing (the pages of a number being created on another
    // workstation stay).
    void orphanRows()
    {
        QFETCH(QString, engine);
        VL_CLINIC(fresh, engine, clinic);
        QSqlDatabase db = fresh.db();
        QSqlQuery q(db);
        // The exam row goes in autocommit, outside any transaction, leaving its pages, images and
        // other dependants behind.
        q.prepare(QStringLiteral("DELETE FROM Exame WHERE Número_Exame = ?"));
        q.addBindValue(kFirst);
        QVERIFY(q.exec());
        const Counts before = clinic.counts(1, kFirst, QString());
        QCOMPARE(before.at(QStringLiteral("Exame")), 0);
        QCOMPARE(before.at(QStringLiteral("Exame_Imagem")), 4);

        QVERIFY(db.transaction());
        Database::Error error;
        // The call must succeed yet delete nothing, since the cascade finds dependants only
        // through the exam row.
        QVERIFY2(ExamCascade::Deleta_Exame_em_Cascata(db, kFirst, QString(), &error), qPrintable(error.text));
        QVERIFY(db.commit());
        VL_COMPARE_COUNTS(clinic.counts(1, kFirst, QString()), before);
    }
};

QTEST_GUILESS_MAIN(TestExamCascade)
#include "tst_examcascade.moc"
