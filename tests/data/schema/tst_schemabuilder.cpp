/*
 * Builds real databases with SchemaBuilder on every engine TestDatabases offers and checks them
 * against the Schema description and against statements the program runs. Tests that change
 * structure or need empty tables set up a fresh database with VL_FRESH_DB. Tests that only insert
 * and read share one database per engine, built once in initTestCase and held in m_built; they
 * work inside a transaction and roll it back at the end, so their rows do not reach the next test.
 * The helpers in the anonymous namespace run a statement with bound values, read one column or one
 * value, and take a sorted text snapshot of tables, views and indexes through SchemaCatalog. A
 * before/after comparison of two snapshots then shows any structural change.
 */
#include "data/Database.h"
#include "data/schema/SchemaBuilder.h"
#include "data/schema/SchemaCatalog.h"
#include "data/schema/SqlNames.h"
#include "data/SqlDialect.h"
#include "TestDatabases.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <map>
#include <memory>

namespace {

// Treats the server engine reported by Database::isServer as PostgreSQL. The tests use this to
// choose stored spellings and plan queries.
bool isPostgres(const QSqlDatabase &db)
{
    return Database::isServer(db);
}

// Runs a statement with bound values; the failure text names the statement.
bool exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {}, QString *error = nullptr)
{
    QSqlQuery q(db);
    // PostgreSQL cannot prepare a definition statement.
    bool ok = values.isEmpty() ? q.exec(sql) : q.prepare(sql);
    // Values bind by position, in list order, to the ? placeholders of sql.
    if (ok && !values.isEmpty()) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    // The message is the driver's error followed by the statement, so a failing QVERIFY2 shows
    // both. error is left untouched on success.
    if (!ok && error)
        *error = q.lastError().text() + QStringLiteral(" <- ") + sql;
    return ok;
}

// Returns the first column of every result row, in result order. A failing statement yields a
// single string beginning with "error: ", so comparing it with the expected values fails and shows
// the driver's message.
QVariantList column(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    QVariantList out;
    if (!q.exec())
        return {QStringLiteral("error: ") + q.lastError().text()};
    while (q.next())
        out << q.value(0);
    return out;
}

// Returns the first column of the first row, or an invalid QVariant when there are no rows. A
// failed statement returns its "error: " string as the value.
QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    const QVariantList rows = column(db, sql, values);
    return rows.isEmpty() ? QVariant() : rows.first();
}

// Tables with their columns and the index names, as the engine keeps them.
QStringList snapshot(const QSqlDatabase &db)
{
    // SchemaCatalog reads the engine's own catalog; when it cannot load, the snapshot is the
    // single line "unreadable".
    SchemaCatalog catalog(db);
    if (!catalog.load())
        return {QStringLiteral("unreadable")};
    QStringList lines;
    for (const QString &t : catalog.tables()) {
        QList<SchemaCatalog::Column> cols;
        catalog.columns(t, &cols);
        QStringList names;
        for (const SchemaCatalog::Column &c : cols)
            names << c.name + QLatin1Char(':') + c.declaredType;
        // One line per table, such as Exame (a:type,b:type), with the columns in the catalog's
        // order.
        lines << t + QStringLiteral(" (") + names.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    for (const QString &v : catalog.views())
        lines << QStringLiteral("view ") + v;
    for (const QString &i : catalog.indexes())
        lines << QStringLiteral("index ") + i;
    // Sorting makes the snapshot independent of the order in which the catalog lists things.
    lines.sort();
    return lines;
}

// Applies the Shared target. The builder's text is copied into error after every run, successful
// or not, but only when error is given.
bool applyShared(const QSqlDatabase &db, SchemaBuilder::Changes *changes = nullptr, QString *error = nullptr)
{
    QString text;
    const bool ok = SchemaBuilder::apply(db, SchemaTarget::Shared, &text, changes);
    if (error)
        *error = text;
    return ok;
}

} // namespace

// Statement checks use the databases in m_built; tests that alter structure or need empty tables
// build their own.
class TestSchemaBuilder : public QObject
{
    Q_OBJECT

    // One built database per engine for the statement checks.
    std::map<QString, std::unique_ptr<TestDatabases::Fresh>> m_built;

private Q_SLOTS:
    // Builds one database per engine, named built_<engine>, holding the Shared schema. An engine
    // that cannot open fails the run only for sqlite or when TestDatabases::postgresRequired()
    // says so. Otherwise the closed database is still stored, and each test that reads m_built
    // skips it through its isOpen check.
    void initTestCase()
    {
        for (const QString &engine : TestDatabases::engines()) {
            auto fresh = std::make_unique<TestDatabases::Fresh>(engine, QStringLiteral("built_") + engine);
            if (fresh->isOpen()) {
                QString error;
                QVERIFY2(applyShared(fresh->db(), nullptr, &error), qPrintable(error));
            } else if (engine == QLatin1String("sqlite") || TestDatabases::postgresRequired()) {
                QFAIL(qPrintable(fresh->error()));
            }
            // Every engine gets an entry, open or not, so the m_built.at calls in later tests find
            // it instead of throwing std::out_of_range.
            m_built[engine] = std::move(fresh);
        }
    }

    // On an empty database every described table exists with every column,
    // read back through the driver; views and the version are there.
    void createsEverything_data()
    {
        // Adds the engine column that QFETCH reads below, and the rows for it. The same pair feeds
        // every data function that varies only the engine.
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void createsEverything()
    {
        QFETCH(QString, engine);
        // This test needs an empty database, so it does not use m_built.
        VL_FRESH_DB(fresh, engine);
        QSqlDatabase db = fresh.db();
        SchemaBuilder::Changes changes;
        QString error;
        // changes records what the builder did; the checks below compare it with the description.
        QVERIFY2(applyShared(db, &changes, &error), qPrintable(error));

        // pg decides which stored spelling of each name to expect.
        const bool pg = isPostgres(db);
        const QList<SchemaTable> tables = Schema::vellumar().tablesFor(SchemaTarget::Shared);
        // On an empty database every described Shared table is created, one entry each. No column
        // is reported as added, since no table existed before.
        QCOMPARE(changes.tablesCreated.size(), tables.size());
        QVERIFY(changes.columnsAdded.isEmpty());
        QVERIFY(changes.versionRecorded);
        for (const SchemaTable &t : tables) {
            // The driver folds a bare table name with toLower(), which also
            // folds accented capitals: hand it the name as the engine keeps it.
            const QString stored = SqlNames::stored(t.name, pg);
            // escapeIdentifier quotes the stored spelling, so the driver looks the table up as the
            // engine keeps it instead of folding the name again.
            const QSqlRecord record = db.record(db.driver()->escapeIdentifier(stored, QSqlDriver::TableName));
            // An empty record means no table was found under that spelling.
            QVERIFY2(!record.isEmpty(), qPrintable(t.name));
            QStringList fields;
            for (int i = 0; i < record.count(); ++i)
                fields << record.fieldName(i);
            for (const SchemaColumn &c : t.columns) {
                // SQLite lists generated columns only in table_xinfo.
                if (c.isGenerated() && !pg)
                    continue;
                // Columns are looked up in their stored spelling; on PostgreSQL a bare
                // Número_Exame is listed as número_exame.
                QVERIFY2(fields.contains(SqlNames::stored(c.name, pg)),
                         qPrintable(t.name + QLatin1Char('.') + c.name + QStringLiteral(" in ") + fields.join(QLatin1Char(','))));
            }
        }
        // The Shared schema creates exactly one view.
        QCOMPARE(changes.viewsCreated, QStringList{QStringLiteral("ExameTabelaValorTabelaView")});
        // The version the builder records reads back as Schema::Version.
        QCOMPARE(SchemaBuilder::recordedVersion(db), Schema::Version);
        // missing lists the described objects absent from the database; after a full build it must
        // be empty.
        QCOMPARE(SchemaBuilder::missing(db, SchemaTarget::Shared), QStringList());
        // The exam table of the archive is a table of its own.
        QVERIFY(changes.tablesCreated.contains(QStringLiteral("Exame_BK")));
    }

    // The local database holds only what is placed there.
    void localDatabase_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void localDatabase()
    {
        QFETCH(QString, engine);
        // A database of its own, because the local target is built from nothing.
        VL_FRESH_DB(fresh, engine);
        QSqlDatabase db = fresh.db();
        SchemaBuilder::Changes changes;
        QString error;
        // Calls apply directly with SchemaTarget::Local, since applyShared always builds the
        // Shared target.
        QVERIFY2(SchemaBuilder::apply(db, SchemaTarget::Local, &error, &changes), qPrintable(error));
        QStringList expected;
        for (const SchemaTable &t : Schema::vellumar().tablesFor(SchemaTarget::Local))
            expected << t.name;
        // The created tables must match the description's Local list name for name, in the same
        // order.
        QCOMPARE(changes.tablesCreated, expected);
        // Exame is kept out of the local database.
        QVERIFY(!expected.contains(QStringLiteral("Exame")));
        // The local database records the same schema version.
        QCOMPARE(SchemaBuilder::recordedVersion(db), Schema::Version);
    }

    void secondRunChangesNothing_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void secondRunChangesNothing()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        QSqlDatabase db = fresh.db();
        QString error;
        // The first run, on an empty database.
        QVERIFY2(applyShared(db, nullptr, &error), qPrintable(error));
        // A row added between the runs lets the second run be checked for keeping data as well as
        // structure.
        QVERIFY(exec(db, QStringLiteral("INSERT INTO Exame (Número_Exame, Paciente) VALUES (?, ?)"),
                     {QStringLiteral("26000001AP"), QStringLiteral("Ana")}));
        // Tables with column types, views and index names, as they stand after the first run.
        const QStringList before = snapshot(db);
        SchemaBuilder::Changes changes;
        // The second run, over the complete schema.
        QVERIFY2(applyShared(db, &changes, &error), qPrintable(error));
        // isEmpty must hold for every kind of change; the message joins all four lists to show
        // anything that was redone.
        QVERIFY2(changes.isEmpty(), qPrintable(changes.tablesCreated.join(QLatin1Char(',')) + changes.columnsAdded.join(QLatin1Char(','))
                                               + changes.indexesCreated.join(QLatin1Char(',')) + changes.viewsCreated.join(QLatin1Char(','))));
        // Tables, column types, views and index names are unchanged after the second run.
        QCOMPARE(snapshot(db), before);
        // The row inserted between the runs survives.
        QCOMPARE(scalar(db, QStringLiteral("SELECT Paciente FROM Exame")).toString(), QStringLiteral("Ana"));

        // A version recorded by a newer program is left as it is.
        QVERIFY(exec(db, QStringLiteral("UPDATE Vellumar_Esquema SET Valor = '99' WHERE Chave = 'Versão'")));
        QVERIFY2(applyShared(db, &changes, &error), qPrintable(error));
        // The builder neither records its own version nor lowers the stored one.
        QVERIFY(!changes.versionRecorded);
        QCOMPARE(SchemaBuilder::recordedVersion(db), 99);
    }

    // An older schema: Exame without most of its columns, Exame_Imagem without
    // its key and with a column the description no longer has, everything
    // else missing. The upgrade keeps every row and value.
    void upgradesOlderSchema_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void upgradesOlderSchema()
    {
        QFETCH(QString, engine);
        // A database of its own, set up by hand as an older schema before the builder runs.
        VL_FRESH_DB(fresh, engine);
        QSqlDatabase db = fresh.db();
        QString error;
        // An older Exame with only three of its columns, keyed by the exam number as text.
        QVERIFY2(exec(db, QStringLiteral("CREATE TABLE Exame (Número_Exame TEXT NOT NULL PRIMARY KEY, Paciente TEXT, Data_Exame DATE)"), {}, &error), qPrintable(error));
        // An older Exame_Imagem with no ID_Imagem key and with Legenda_Antiga, a column the
        // description no longer has.
        QVERIFY2(exec(db, QStringLiteral("CREATE TABLE Exame_Imagem (ID_Página INTEGER, Imagem_Path TEXT, Legenda_Antiga TEXT)"), {}, &error), qPrintable(error));
        // Two exams, 25000001AP and 25000002AP, each with a patient and an exam date.
        for (int i = 1; i <= 2; ++i)
            QVERIFY(exec(db, QStringLiteral("INSERT INTO Exame (Número_Exame, Paciente, Data_Exame) VALUES (?, ?, ?)"),
                         {QStringLiteral("2500000%1AP").arg(i), QStringLiteral("Paciente %1").arg(i), QDate(2025, 3, i)}));
        // Three images on page 7 that differ only in path and old caption.
        for (int i = 1; i <= 3; ++i)
            QVERIFY(exec(db, QStringLiteral("INSERT INTO Exame_Imagem (ID_Página, Imagem_Path, Legenda_Antiga) VALUES (?, ?, ?)"),
                         {7, QStringLiteral("img%1.jpg").arg(i), QStringLiteral("antiga %1").arg(i)}));

        SchemaBuilder::Changes changes;
        // The upgrade itself.
        QVERIFY2(applyShared(db, &changes, &error), qPrintable(error));
        // Tables absent from the old schema, such as Exame_Audio, are created, while the tables
        // that exist are extended rather than recreated.
        QVERIFY(changes.tablesCreated.contains(QStringLiteral("Exame_Audio")));
        QVERIFY(!changes.tablesCreated.contains(QStringLiteral("Exame")));
        QVERIFY(changes.columnsAdded.contains(QStringLiteral("Exame.Pronto")));
        // The key column is added to a table that already holds rows; changes names each added
        // column as table.column.
        QVERIFY(changes.columnsAdded.contains(QStringLiteral("Exame_Imagem.ID_Imagem")));
        // After the upgrade nothing described is missing.
        QCOMPARE(SchemaBuilder::missing(db, SchemaTarget::Shared), QStringList());

        // Existing values survive the upgrade, read back in key order.
        QCOMPARE(column(db, QStringLiteral("SELECT Paciente FROM Exame ORDER BY Número_Exame")),
                 (QVariantList{QStringLiteral("Paciente 1"), QStringLiteral("Paciente 2")}));
        // Columns added to existing rows take their defaults, so both old exams read 0 for Pronto
        // and Assinatura.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Pronto = 0 AND Assinatura = 0")).toInt(), 2);
        // A column the description lacks is kept with all its values rather than dropped.
        QCOMPARE(column(db, QStringLiteral("SELECT Legenda_Antiga FROM Exame_Imagem ORDER BY Imagem_Path")),
                 (QVariantList{QStringLiteral("antiga 1"), QStringLiteral("antiga 2"), QStringLiteral("antiga 3")}));
        // The old rows got keys, and new rows follow them.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(DISTINCT ID_Imagem) FROM Exame_Imagem")).toInt(), 3);
        // A row inserted without an id takes the next number after the highest key: with old ids
        // 1, 2 and 3 it must get 4.
        QVERIFY(exec(db, QStringLiteral("INSERT INTO Exame_Imagem (ID_Página, Imagem_Path) VALUES (7, 'img4.jpg')")));
        QCOMPARE(scalar(db, QStringLiteral("SELECT ID_Imagem FROM Exame_Imagem WHERE Imagem_Path = 'img4.jpg'")).toInt(),
                 scalar(db, QStringLiteral("SELECT MAX(ID_Imagem) FROM Exame_Imagem WHERE Imagem_Path <> 'img4.jpg'")).toInt() + 1);

        // A run on the upgraded database reports no changes at all.
        SchemaBuilder::Changes again;
        QVERIFY2(applyShared(db, &again, &error), qPrintable(error));
        QVERIFY(again.isEmpty());
    }

    // A failing step leaves the database as it was.
    void failureChangesNothing_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void failureChangesNothing()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        QSqlDatabase db = fresh.db();
        // Two users with one login name: the unique index cannot be made.
        QVERIFY(exec(db, QStringLiteral("CREATE TABLE Usuário (ID_Usuário INTEGER, Usuário TEXT)")));
        QVERIFY(exec(db, QStringLiteral("INSERT INTO Usuário (ID_Usuário, Usuário) VALUES (1, 'ana'), (2, 'ana')")));
        // The structure before the failed run, to compare with the structure afterwards.
        const QStringList before = snapshot(db);
        QString error;
        SchemaBuilder::Changes changes;
        // apply fails and reports a message through error.
        QVERIFY(!applyShared(db, &changes, &error));
        QVERIFY(!error.isEmpty());
        // A run that failed reports no change.
        QVERIFY(changes.isEmpty());
        // Whatever the builder created before the failing step is gone, so the structure matches
        // the earlier snapshot.
        QCOMPARE(snapshot(db), before);
        // Both conflicting rows are still there.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Usuário")).toInt(), 2);
    }

    // Only ASCII letters fold: a column written with other ASCII capitals is
    // the same column, one written with an accented capital is not.
    void asciiCaseOnly_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void asciiCaseOnly()
    {
        QFETCH(QString, engine);
        // Uses the shared built database and writes only inside transactions that are rolled back.
        QSqlDatabase db = m_built.at(engine)->db();
        // Skips when initTestCase could not open this engine.
        if (!db.isOpen())
            QSKIP("engine not available");
        QVERIFY(db.transaction());
        QString error;
        // Column and table names in other ASCII capitals reach the described columns. The ú and á
        // are left as lower-case letters.
        QVERIFY2(exec(db, QStringLiteral("INSERT INTO EXAME (NúMERO_EXAME, PACIENTE, ID_USUáRIO_IMPRIMIU) VALUES (?, ?, ?)"),
                      {QStringLiteral("26000002AP"), QStringLiteral("Bia"), 3}, &error), qPrintable(error));
        // The row is read back through the described spellings.
        QCOMPARE(scalar(db, QStringLiteral("SELECT Paciente FROM Exame WHERE Número_Exame = ? AND ID_Usuário_Imprimiu = 3"),
                        {QStringLiteral("26000002AP")}).toString(), QStringLiteral("Bia"));
        // All-lower-case names, including exame_página in a join, reach the same tables.
        QCOMPARE(scalar(db, QStringLiteral("SELECT paciente FROM exame LEFT JOIN exame_página ON exame_página.número_exame = exame.número_exame")).toString(),
                 QStringLiteral("Bia"));
        // On PostgreSQL a failed statement aborts its transaction, so each expected failure below
        // runs in a transaction of its own that is rolled back afterwards.
        db.rollback();
        QVERIFY(db.transaction());
        // NÚMERO_EXAME uses a capital Ú, which is a different letter from ú, so no column is
        // found.
        QVERIFY(!exec(db, QStringLiteral("SELECT NÚMERO_EXAME FROM Exame")));
        db.rollback();
        QVERIFY(db.transaction());
        // In the same way, the PÁ in this table name names no table.
        QVERIFY(!exec(db, QStringLiteral("SELECT Número_Exame FROM EXAME_PÁGINA")));
        db.rollback();
    }

    // Bethesda2006 and Exame_Audio carry the number without its accent, and
    // still join the exams, in the working tables and in the archive.
    void unaccentedNumberJoins_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void unaccentedNumberJoins()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = m_built.at(engine)->db();
        if (!db.isOpen())
            QSKIP("engine not available");
        QVERIFY(db.transaction());
        // The exam number that all the joined rows share.
        const QString number = QStringLiteral("26000003CO");
        QString error;
        // Adds two exams, one of them 26000004CO with no matching rows. It also adds rows in
        // Bethesda2006 and Exame_Audio under Numero_Exame, and archive rows in Exame_BK and
        // Bethesda2006_BK.
        for (const QString &sql : {QStringLiteral("INSERT INTO Exame (Número_Exame) VALUES (?)"),
                                   QStringLiteral("INSERT INTO Exame (Número_Exame) VALUES ('26000004CO')"),
                                   QStringLiteral("INSERT INTO Bethesda2006 (Numero_Exame, Texto) VALUES (?, 'NILM')"),
                                   QStringLiteral("INSERT INTO Exame_Audio (Numero_Exame, Nome_wav, ID_Usuario) VALUES (?, '26000003CO.wav', 1)"),
                                   QStringLiteral("INSERT INTO Exame_BK (Número_Exame) VALUES (?)"),
                                   QStringLiteral("INSERT INTO Bethesda2006_BK (Numero_Exame, Texto) VALUES (?, 'ASC-US')")}) {
            // Only statements with a placeholder get the number bound; the others carry their
            // values inline.
            QVERIFY2(exec(db, sql, sql.contains(QLatin1Char('?')) ? QVariantList{number} : QVariantList{}, &error), qPrintable(error));
        }
        // Inner joins on Numero_Exame = Número_Exame return exactly the one exam that has rows in
        // both tables; 26000004CO drops out.
        QCOMPARE(column(db, QStringLiteral("SELECT Exame.Número_Exame FROM Exame "
                                           "INNER JOIN Bethesda2006 ON Bethesda2006.Numero_Exame = Exame.Número_Exame "
                                           "INNER JOIN Exame_Audio ON Exame.Número_Exame = Exame_Audio.Numero_Exame")),
                 QVariantList{number});
        // The archive twins join the same way and return only the archived Bethesda2006_BK text.
        QCOMPARE(column(db, QStringLiteral("SELECT Bethesda2006_BK.Texto FROM Exame_BK "
                                           "INNER JOIN Bethesda2006_BK ON Bethesda2006_BK.Numero_Exame = Exame_BK.Número_Exame")),
                 QVariantList{QStringLiteral("ASC-US")});
        db.rollback();
    }

    // A deleted row's id is never handed out again.
    void identityNotReused_data()
    {
        // Each row names a table, its identity key, and a text column that can be written on its
        // own.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("column");
        // The four tables repeat for every engine, and each row is named by engine and table.
        for (const QString &engine : TestDatabases::engines()) {
            const auto row = [&](const char *t, const char *k, const char *c) {
                QTest::addRow("%s %s", qPrintable(engine), t) << engine << QString::fromUtf8(t) << QString::fromUtf8(k) << QString::fromUtf8(c);
            };
            row("Exame_Imagem", "ID_Imagem", "Imagem_Path");
            row("Exame_Etapa", "ID_Exame_Etapa", "Título");
            row("Paciente", "ID_Paciente", "Nome");
            row("Exame_Tipo", "Id_Exame_Tipo", "Exame_Tipo");
        }
    }
    void identityNotReused()
    {
        QFETCH(QString, engine);
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, column);
        // A database of its own, because this test empties the table.
        VL_FRESH_DB(fresh, engine);
        QSqlDatabase db = fresh.db();
        QString error;
        QVERIFY2(applyShared(db, nullptr, &error), qPrintable(error));
        // Only the text column is written, so the key comes from the identity.
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, column);
        for (const char *v : {"a", "b", "c"})
            QVERIFY2(exec(db, insert, {QString::fromLatin1(v)}, &error), qPrintable(error));
        // The highest id after three inserts; with ids 1, 2 and 3 this is 3.
        const int last = scalar(db, QStringLiteral("SELECT MAX(%1) FROM %2").arg(key, table)).toInt();
        // Deletes the newest row, whose id a reusing counter would hand out again.
        QVERIFY(exec(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, key), {last}));
        QVERIFY(exec(db, insert, {QStringLiteral("d")}));
        // The next row gets last + 1 (4 in the example), not the freed 3.
        QCOMPARE(scalar(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'd'").arg(key, table, column)).toInt(), last + 1);
        // Emptying the table must not reset the counter either.
        QVERIFY(exec(db, QStringLiteral("DELETE FROM %1").arg(table)));
        QVERIFY(exec(db, insert, {QStringLiteral("e")}));
        // With a single row left, the unfiltered select reads the new id: last + 2, which is 5 in
        // the example.
        QCOMPARE(scalar(db, QStringLiteral("SELECT %1 FROM %2").arg(key, table)).toInt(), last + 2);
    }

    // A row that does not name a flag reads it as 0 (or 1 where the program
    // reads a missing value as yes); the backup mode stays null.
    void flagDefaults_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void flagDefaults()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = m_built.at(engine)->db();
        if (!db.isOpen())
            QSKIP("engine not available");
        // Works inside a transaction on the shared built database, rolled back at the end.
        QVERIFY(db.transaction());
        // Each insert names only one column, so every flag of the row takes its default.
        QVERIFY(exec(db, QStringLiteral("INSERT INTO Exame (Número_Exame) VALUES ('26000005AP')")));
        QVERIFY(exec(db, QStringLiteral("INSERT INTO Padrão_Laudo (ID_Clinica) VALUES (1)")));
        for (const char *table : {"Exame", "Padrão_Laudo"}) {
            const SchemaTable *t = Schema::vellumar().table(QString::fromUtf8(table));
            int flags = 0;
            // Reads back every YesNo column of the described table.
            for (const SchemaColumn &c : t->columns) {
                if (c.kind != ColumnKind::YesNo)
                    continue;
                ++flags;
                const QVariant v = scalar(db, QStringLiteral("SELECT %1 FROM %2").arg(SqlNames::sql(c.name), t->name));
                // A flag must not read null on a row that did not set it.
                QVERIFY2(!v.isNull(), qPrintable(t->name + QLatin1Char('.') + c.name));
                // The value equals the described default: 0 unless the description gives 1.
                QCOMPARE(v.toInt(), c.defaultValue.toInt());
            }
            // More than five flags in each table, so the loop really checked something.
            QVERIFY(flags > 5);
        }
        // The backup mode column has no default and stays null.
        QVERIFY(scalar(db, QStringLiteral("SELECT Copiar_Mover FROM Exame")).isNull());
        QCOMPARE(scalar(db, QStringLiteral("SELECT Titulo_Imprimir FROM Padrão_Laudo")).toInt(), 1);
        // The ready update of the workspace tests the flag against 0.
        QVERIFY(exec(db, QStringLiteral("UPDATE Exame SET Pronto = 1 WHERE Número_exame = '26000005AP' AND Pronto = 0")));
        // The update found the row because Pronto read 0 rather than null.
        QCOMPARE(scalar(db, QStringLiteral("SELECT Pronto FROM Exame")).toInt(), 1);
        db.rollback();
    }

    // Money keeps its four decimals exactly.
    void moneyExact_data()
    {
        // Five values per engine: the smallest four-decimal step, a large value, a negative value,
        // a repeating third, and 99999999999.9999. The last has eleven integer digits plus four
        // decimals and still fits NUMERIC(19,4).
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("value");
        for (const QString &engine : TestDatabases::engines()) {
            for (const char *v : {"0.0001", "1234567.8912", "-42.5001", "99999999999.9999", "0.3333"})
                QTest::addRow("%s %s", qPrintable(engine), v) << engine << QString::fromLatin1(v);
        }
    }
    void moneyExact()
    {
        QFETCH(QString, engine);
        QFETCH(QString, value);
        QSqlDatabase db = m_built.at(engine)->db();
        if (!db.isOpen())
            QSKIP("engine not available");
        QVERIFY(db.transaction());
        QString error;
        // The value is bound as text, so it is not converted to floating point on the way in.
        QVERIFY2(exec(db, QStringLiteral("INSERT INTO Exame (Número_Exame, Valor_Exame) VALUES ('26000006AP', ?)"), {value}, &error),
                 qPrintable(error));
        // Copies the row with SELECT *, which needs the twin's columns in the same order as those
        // of Exame.
        QVERIFY(exec(db, QStringLiteral("INSERT INTO Exame_BK SELECT * FROM Exame")));
        // Reading the archived value as text must give back the same digits, such as 0.3333, not a
        // rounded binary fraction.
        QCOMPARE(scalar(db, QStringLiteral("SELECT CAST(Valor_Exame AS TEXT) FROM Exame_BK")).toString(), value);
        // Comparing with the value cast to NUMERIC(19,4) finds the row, so the stored value is
        // that exact decimal.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Valor_Exame = CAST(? AS NUMERIC(19,4))"), {value}).toInt(), 1);
        db.rollback();
    }

    // The older name of the mapping column reads the same value.
    void olderColumnName_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void olderColumnName()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = m_built.at(engine)->db();
        if (!db.isOpen())
            QSKIP("engine not available");
        QVERIFY(db.transaction());
        // The row is written through VLValor.
        QVERIFY(exec(db, QStringLiteral("INSERT INTO IntegracaoRelacionamento (ID_IntegracaoRelacionamentoTabela, RelacionamentoValor, VLValor) VALUES (3, 'US', 7)")));
        // LIValor reads back the same value, 7.
        QCOMPARE(scalar(db, QStringLiteral("SELECT LIValor FROM IntegracaoRelacionamento")).toInt(), 7);
        QVERIFY(exec(db, QStringLiteral("UPDATE IntegracaoRelacionamento SET VLValor = 9")));
        // After VLValor is updated to 9, LIValor reads 9 too.
        QCOMPARE(scalar(db, QStringLiteral("SELECT LIValor FROM IntegracaoRelacionamento")).toInt(), 9);
        // LIValor itself cannot be written, so this statement fails.
        QVERIFY(!exec(db, QStringLiteral("UPDATE IntegracaoRelacionamento SET LIValor = 1")));
        db.rollback();
    }

    // The priced-procedures view offers a plan's procedures the exam lacks
    // next to the exam's own entries.
    void pricedProceduresView_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void pricedProceduresView()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = m_built.at(engine)->db();
        if (!db.isOpen())
            QSKIP("engine not available");
        QVERIFY(db.transaction());
        QString error;
        // Plan 40 prices three TabelaValor rows of exam type 2: rows 50 and 51, and row 52, which
        // is marked Removido. Exam 26000007CO already holds its own entry for 51, with quantity 2.
        for (const char *sql : {
                 "INSERT INTO OperadoraPlano (IdOperadoraPlano, IdOperadora, IdClinica, Nome) VALUES (40, 1, 1, 'Ouro')",
                 "INSERT INTO TabelaValor (IdTabela, IdClinica, IdExameTipo, Codigo, Descricao) VALUES (50, 1, 2, '40601110', 'Citologia')",
                 "INSERT INTO TabelaValor (IdTabela, IdClinica, IdExameTipo, Codigo, Descricao) VALUES (51, 1, 2, '40601129', 'Biópsia')",
                 "INSERT INTO TabelaValor (IdTabela, IdClinica, IdExameTipo, Codigo, Descricao, Removido) VALUES (52, 1, 2, '1', 'Antigo', 1)",
                 "INSERT INTO OperadoraPlanoTabelaValor (IdOperadoraPlano, IdTabela, QTDE, Valor) VALUES (40, 50, 1, 31.5)",
                 "INSERT INTO OperadoraPlanoTabelaValor (IdOperadoraPlano, IdTabela, QTDE, Valor) VALUES (40, 51, 1, 80.25)",
                 "INSERT INTO OperadoraPlanoTabelaValor (IdOperadoraPlano, IdTabela, QTDE, Valor) VALUES (40, 52, 1, 1)",
                 "INSERT INTO ExameTabelaValor (Número_Exame, IdOperadoraPlano, IdTabela, QTDE, Valor) VALUES ('26000007CO', 40, 51, 2, 160.5)",
             }) {
            QVERIFY2(exec(db, QString::fromUtf8(sql), {}, &error), qPrintable(error));
        }
        QSqlQuery q(db);
        // The query the program runs. It takes the plan entries (empty Número_Exame) that the exam
        // does not already hold, together with the exam's own entries.
        QVERIFY2(q.exec(QStringLiteral(
                     "SELECT Descricao, QTDE, IdExameTabelaValor FROM ExameTabelaValorTabelaView "
                     "WHERE IdClinica = 1 AND IdOperadoraPlano = 40 AND "
                     "((IdExameTipo = 2 AND Número_Exame = '' AND IdTabela NOT IN "
                     "  (SELECT IdTabela FROM ExameTabelaValor WHERE Número_Exame = '26000007CO' AND IdOperadoraPlano = 40)) "
                     " OR (Número_Exame = '26000007CO')) ORDER BY Descricao")),
                 qPrintable(q.lastError().text()));
        // Biópsia comes from the exam's own entry, with quantity 2 and a real IdExameTabelaValor;
        // the NOT IN excludes the plan's Biópsia.
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Biópsia"));
        QCOMPARE(q.value(1).toInt(), 2);
        QVERIFY(q.value(2).toInt() > 0);
        QVERIFY(q.next());
        // Citologia is offered from the plan and has no IdExameTabelaValor.
        QCOMPARE(q.value(0).toString(), QStringLiteral("Citologia"));
        QVERIFY(q.value(2).isNull());
        // Antigo, the Removido row, is not offered at all.
        QVERIFY(!q.next());
        // finish releases the result set before the rollback.
        q.finish();
        db.rollback();
    }

    // A removed stage configuration leaves the stage lists while exams keep
    // the stages they already hold.
    void removedStageKeptByExams_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void removedStageKeptByExams()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = m_built.at(engine)->db();
        if (!db.isOpen())
            QSKIP("engine not available");
        QVERIFY(db.transaction());
        QString error;
        // Stage group 60 for exam type 2 holds Macroscopia and Microscopia, with the second marked
        // Removido. Exam 26000008AP holds both stages.
        for (const char *sql : {
                 "INSERT INTO Etapa_Grupo (ID_Etapa_Grupo, ID_Exame_Tipo, Padrão) VALUES (60, 2, 1)",
                 "INSERT INTO Etapa_Configuração (ID_Etapa_Configuração, ID_Etapa_Grupo, Etapa, Ordem) VALUES (61, 60, 'Macroscopia', 0)",
                 "INSERT INTO Etapa_Configuração (ID_Etapa_Configuração, ID_Etapa_Grupo, Etapa, Ordem, Removido) VALUES (62, 60, 'Microscopia', 1, 1)",
                 "INSERT INTO Exame_Etapa (Número_Exame, ID_Etapa_Configuração, Ordem) VALUES ('26000008AP', 61, 0)",
                 "INSERT INTO Exame_Etapa (Número_Exame, ID_Etapa_Configuração, Ordem) VALUES ('26000008AP', 62, 1)",
             }) {
            QVERIFY2(exec(db, QString::fromUtf8(sql), {}, &error), qPrintable(error));
        }
        // The stage list leaves out the removed Microscopia. Etapa_Grupo.Removido and the Removido
        // of stage 61 are never set here, so this also needs their defaults to read 0.
        QCOMPARE(column(db, QStringLiteral(
                                "SELECT Etapa_Configuração.Etapa FROM Etapa_Configuração INNER JOIN "
                                "Etapa_Grupo ON Etapa_Configuração.ID_Etapa_Grupo = Etapa_Grupo.ID_Etapa_Grupo "
                                "Where (Etapa_Configuração.Removido = 0) And (Etapa_Grupo.Padrão = 1) And (Etapa_Grupo.Removido = 0) "
                                "AND (Etapa_Grupo.ID_Exame_Tipo = 2) ORDER BY Etapa_Configuração.Ordem")),
                 QVariantList{QStringLiteral("Macroscopia")});
        // The exam's own stages, joined through Exame_Etapa, still include Microscopia, in the
        // order of Exame_Etapa.Ordem.
        QCOMPARE(column(db, QStringLiteral(
                                "SELECT Etapa_Configuração.Etapa FROM Exame_Etapa INNER JOIN Etapa_Configuração "
                                "ON Exame_Etapa.ID_Etapa_Configuração = Etapa_Configuração.ID_Etapa_Configuração "
                                "WHERE Exame_Etapa.Número_Exame = '26000008AP' ORDER BY Exame_Etapa.Ordem")),
                 (QVariantList{QStringLiteral("Macroscopia"), QStringLiteral("Microscopia")}));
        db.rollback();
    }

    // Statements the program runs find their tables and columns on both
    // engines (written here in the forms both engines accept).
    void programStatements_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("sql");
        // Pairs of a row name and the statement text, both given as UTF-8 literals.
        const QList<std::pair<const char *, const char *>> statements{
            {"user list", "SELECT Usuário.Usuário FROM Usuário INNER JOIN Usuario_Perfil ON Usuário.ID_Usuário = Usuario_Perfil.ID_Usuario "
                          "INNER JOIN Perfil ON Usuario_Perfil.ID_Perfil = Perfil.Id_Perfil WHERE (Usuário.Ativo = 1) "
                          "AND ((Perfil.ID_Clinica = 1) OR (Perfil.ID_Clinica = 0)) ORDER BY Usuário.Usuário"},
            {"permission", "SELECT Permissao.Permissao FROM Permissao INNER JOIN Permissao_Item ON Permissao.Id_PermissaoItem = "
                           "Permissao_Item.Id_PermissaoItem WHERE (Permissao_Item.Item = 'RemoverExames') AND (Permissao.Id_Perfil = 1)"},
            {"profile area", "SELECT Permitido FROM Perfil_Area WHERE Id_Perfil = 1 AND Area = 6"},
            {"stage access", "SELECT Nivel FROM Perfil_Etapa WHERE Id_Perfil = 1 AND ID_Etapa_Configuração = 2"},
            {"types of profile", "SELECT Perfil_TipoExame.Id_Tipo_Exame FROM Perfil_TipoExame INNER JOIN Exame_Tipo ON "
                                 "Perfil_TipoExame.Id_Tipo_Exame = Exame_Tipo.Código_Tipo WHERE (Perfil_TipoExame.ID_Perfil = 1) "
                                 "And (Exame_Tipo.ID_Clinica = 1) AND (Perfil_TipoExame.Exibir = 1) AND (Exame_Tipo.Removido = 0)"},
            {"exam list", "SELECT Exame.Número_Exame, Exame.Tipo_Exame, Exame.Paciente, Exame.Data_Exame FROM Perfil_TipoExame "
                          "INNER JOIN (Exame_Tipo INNER JOIN Exame ON Exame_Tipo.Código_Tipo = Exame.Tipo_Exame) "
                          "ON Perfil_TipoExame.Id_Tipo_Exame = Exame_Tipo.Código_Tipo Where (Perfil_TipoExame.ID_Perfil = 1) "
                          "AND (Exame.imprimiu = 1) AND (Exame.Assinatura = 0) AND (Exame.EnviadoParaFinanceiro = 0) "
                          "AND (Exame.EnviadoProcedência = 1) AND (Exame.Copiar_Mover IS NULL) "
                          "ORDER BY Exame.Data_Exame DESC, Exame.Número_Exame DESC"},
            {"exam row", "Select Exame.* From Exame Where Número_Exame = '24000123AP'"},
            {"single type", "SELECT * FROM Padrão_Exame_Único Where ID_Usuário = 1"},
            {"counter", "UPDATE Exame_Tipo SET Último_Número = '000124', Ano_Atual = '2026' WHERE Código_Tipo = 2 "
                        "AND Numeração_Automática = 1 AND Último_Número = '000123'"},
            {"mark ready", "Update Exame Set Pronto = 1, Data_Pronto = '2026-01-02 10:00:00', ID_Usuário_Pronto = 1 "
                           "Where Número_exame = '24000123AP' And Pronto = 0"},
            {"unmark ready", "Update Exame Set Pronto = 0, Data_Pronto_Alteração = '2026-01-02 10:00:00' "
                             "Where Número_exame = '24000123AP' And Pronto = 1"},
            {"printed", "Update Exame_BK Set Imprimiu = 1, ID_Usuário_Imprimiu = 1 Where Número_exame = '24000123AP'"},
            {"exit date", "Update Exame Set Data_Saída = COALESCE(Data_Saída, '2026-01-02 10:00:00') Where Número_exame = '24000123AP'"},
            {"value", "SELECT Número_Exame, Assinatura, Qtd_CH, Qtd_Exames, Categoria FROM Exame WHERE Número_Exame = '24000123AP'"},
            {"new exam", "Insert Into Exame (Número_Exame, Tipo_Exame, Data_Exame, Paciente, Valor_Exame, ID_FaturarPor, ID_Usuário, "
                         "Bloco, CellBlock, Fragmento, Lâmina, FrascoQTDE, Sair_EmailPaciente) "
                         "Values ('24000124AP', 2, '2026-01-02', 'Maria', 10.5, 1, 1, 1, 0, 0, 1, 0, 1)"},
            {"mandatory fields", "SELECT * FROM Padrão_Campos_Obrigatórios WHERE Id_Tipo_Exame = 4 AND ID_Tipo_Exame_Extra = 'X'"},
            {"clinic clients", "SELECT Cliente_Clinica.Numero_Cliente FROM Cliente_Clinica WHERE Cliente_Clinica.ID_Clinica = 1"},
            {"client list", "SELECT * FROM Cliente WHERE (Cliente.Número_Cliente IN (1, 2))"},
            {"patient by id", "Select ID_Paciente, Nome_Completo From Paciente Where ID_Paciente = 0 Order By Nome_Completo"},
            {"patient soundex", "SELECT ID_Paciente FROM Paciente WHERE Nome_Soundex = 'M600' AND Nome_Último_Soundex = 'S200'"},
            {"patient password", "SELECT Senha_Internet FROM Paciente WHERE Senha_Internet = 'A1B2C3D4' AND (ID_Paciente <> 3)"},
            {"document conflict", "INSERT INTO Paciente_Documento_Conflito (ID_Paciente, RG_Descartado, CIC_Descartado, "
                                  "ID_Paciente_RG, ID_Paciente_CIC, Data, ID_Usuário) VALUES (1, '12', NULL, 2, NULL, CURRENT_TIMESTAMP, 1)"},
            {"modalities", "SELECT DISTINCT IntegracaoRelacionamento.RelacionamentoValor FROM IntegracaoRelacionamento INNER JOIN "
                           "Exame_Tipo ON IntegracaoRelacionamento.LIValor = Exame_Tipo.Código_Tipo Where "
                           "(IntegracaoRelacionamento.ID_IntegracaoRelacionamentoTabela = 3) AND (Exame_Tipo.ID_Clinica = 1)"},
            {"physician from attendance", "INSERT INTO Paciente_Médico (Paciente_Médico, Paciente_Médico_CRM) Values ('Dr. Luz', '123')"},
            {"registry propagation", "Update Exame_BK Set Paciente_Médico = 'Dr. Luz', Paciente_Médico_CRM = '1', "
                                     "Paciente_Médico_DR_DRA = 'Dr.' Where Paciente_Médico = 'Luz'"},
            {"plan in use", "SELECT COUNT(*) FROM ExameTabelaValor INNER JOIN OperadoraPlano ON ExameTabelaValor.IdOperadoraPlano = "
                            "OperadoraPlano.IdOperadoraPlano INNER JOIN Operadora ON OperadoraPlano.IdOperadora = Operadora.IdOperadora "
                            "INNER JOIN Convênio ON Operadora.Id_Convenio = Convênio.Id_Convênio WHERE Convênio.Id_convênio = 1"},
            {"new type fields", "INSERT INTO Padrão_Campos_Obrigatórios ( ID_Tipo_Exame ) Values (5)"},
            {"operator plans", "SELECT DISTINCT Operadora.IdOperadora, Operadora.RazaoSocial, Operadora.NomeFantasia, "
                               "OperadoraPlano.IdOperadoraPlano, OperadoraPlano.Nome FROM OperadoraPlanoTabelaValor "
                               "INNER JOIN OperadoraPlano ON OperadoraPlanoTabelaValor.IdOperadoraPlano = OperadoraPlano.IdOperadoraPlano "
                               "INNER JOIN Operadora ON OperadoraPlano.IdOperadora = Operadora.IdOperadora "
                               "INNER JOIN OperadoraDMTabelas ON Operadora.IdOperadora = OperadoraDMTabelas.IdOperadora "
                               "AND OperadoraDMTabelas.Padrao = 1 AND OperadoraDMTabelas.IdClinica = OperadoraPlano.IdClinica "
                               "WHERE OperadoraPlanoTabelaValor.Removido = 0 AND OperadoraPlano.IdClinica = 1 UNION "
                               "SELECT DISTINCT Operadora.IdOperadora, Operadora.RazaoSocial, Operadora.NomeFantasia, "
                               "OperadoraPlano.IdOperadoraPlano, OperadoraPlano.Nome FROM ExameTabelaValor "
                               "INNER JOIN OperadoraPlano ON ExameTabelaValor.IdOperadoraPlano = OperadoraPlano.IdOperadoraPlano "
                               "INNER JOIN Operadora ON OperadoraPlano.IdOperadora = Operadora.IdOperadora "
                               "WHERE ExameTabelaValor.Número_Exame = '24000123AP' ORDER BY NomeFantasia, Nome"},
            {"procedure offer", "SELECT Procedimento_Prestado.ID_Procedimento_Prestado, Procedimento.Procedimento, Procedimento.Codigo AS Codigo "
                                "FROM Procedimento INNER JOIN Procedimento_Prestado ON Procedimento.ID_Procedimento = Procedimento_Prestado.ID_Procedimento "
                                "INNER JOIN Plano_Procedimento ON Procedimento_Prestado.ID_Procedimento_Prestado = Plano_Procedimento.ID_Procedimento_Prestado "
                                "INNER JOIN Exame_Tipo_Procedimento ON Procedimento_Prestado.ID_Procedimento_Prestado = Exame_Tipo_Procedimento.ID_Procedimento_Prestado "
                                "WHERE (Procedimento_Prestado.ID_Clinica = 1 AND Plano_Procedimento.ID_Convenio_Plano = 1 "
                                "AND Exame_Tipo_Procedimento.ID_Exame_Tipo = 1 AND Procedimento.ID_Tabela_Honorarios = 1)"},
            {"procedures performed", "select exame_procedimento.id_exame_procedimento, exame_procedimento.id_procedimento_prestado, "
                                     "Procedimento.codigo, Procedimento.Procedimento, exame_procedimento.Quantidade From exame_procedimento "
                                     "inner join Procedimento_Prestado ON exame_procedimento.ID_Procedimento_Prestado = Procedimento_Prestado.ID_Procedimento_Prestado "
                                     "inner join Procedimento ON Procedimento_Prestado.ID_Procedimento = Procedimento.ID_Procedimento "
                                     "where exame_procedimento.número_exame = '24000123AP'"},
            {"plans of a health plan", "SELECT ID_Convenio_Plano, Convenio_Plano FROM Convenio_Plano WHERE ID_Convenio = 1"},
            {"exam for stages", "SELECT Exame.Tipo_Exame, Exame.Número_Exame, Exame.ID_Paciente, Convênio.Id_Convênio, Exame.Data_Exame, "
                                "Exame.Assinatura, Exame.ID_Convenio_Plano FROM Exame LEFT OUTER JOIN Convênio ON Exame.Convênio = Convênio.Convênio "
                                "WHERE Exame.Número_Exame = '24000123AP'"},
            {"stage group order", "SELECT Obedecer_Etapa_Ordem FROM Etapa_Grupo WHERE ID_Etapa_Grupo = 1"},
            {"last page", "Select max(num_página) From Exame_página Where número_exame = '24000123AP'"},
            {"templates of type", "SELECT Modelo.ID_Modelo, Modelo.Título FROM Modelo INNER JOIN Etapa_Configuração ON "
                                  "Modelo.ID_Etapa_Configuração = Etapa_Configuração.ID_Etapa_Configuração INNER JOIN Etapa_Grupo ON "
                                  "Etapa_Configuração.ID_Etapa_Grupo = Etapa_Grupo.ID_Etapa_Grupo Where Etapa_Grupo.ID_Exame_Tipo = 1 "
                                  "And Modelo.Modelo_Tipo = 0 ORDER BY Modelo.Título"},
            {"special fields", "SELECT Bloco, CellBlock, Fragmento, Lâmina, FrascoQTDE FROM Etapa_Campos_Especiais WHERE ID_Etapa_Configuração = 1"},
            {"smart text", "SELECT Texto_Inteligente_Opcao.Texto, Texto_Inteligente_Opcao.Seguinte FROM Texto_Inteligente INNER JOIN "
                           "Texto_Inteligente_Opcao ON Texto_Inteligente.ID_Texto_Inteligente = Texto_Inteligente_Opcao.ID_Texto_Inteligente "
                           "WHERE Texto_Inteligente.ID_Texto_Inteligente = 7 ORDER BY Texto_Inteligente_Opcao.Ordem"},
            {"text formatting", "Insert Into Padrão_Texto_Formatação (AvançoTamanho) values (0.3)"},
            {"bethesda", "Select Bethesda.* From Bethesda WHERE Bethesda.Número_Exame = '24000123AP'"},
            {"bethesda 2006 settings", "Select * From Padrao_Bethesda2006 Where ID_Usuario = 1"},
            {"exam responsible", "Update Exame_Responsável Set ID_Estagiário = 2 Where Número_Exame = '24000123AP'"},
            {"trainees", "insert into Exame_Responsaveis(Número_Exame, ID_Responsavel, ID_Responsavel_Tipo) values('24000123AP', 1, 2)"},
            {"trainee names", "select Patologista.Patologista_Nome, Patologista.CRM from Patologista inner join Exame_Responsaveis on "
                              "Patologista.ID_Patologista = Exame_Responsaveis.ID_Responsavel where Exame_Responsaveis.ID_Responsavel_Tipo = 2 "
                              "and Exame_Responsaveis.Número_Exame = '24000123AP' order by Patologista.Patologista_Nome"},
            {"compilation stages", "insert into Exame_Tipo_Etapa(ID_Usuario, ID_Etapa_Configuracao) values(1, 2)"},
            {"body data", "Select Peso, Altura, Massa_Corpórea From Exame Where Número_exame = '24000123AP'"},
            {"icd-10 of exam", "SELECT Exame_CID.ID_Exame_CID, Exame_CID.Número_Exame, CID10.ID_CID10, CID10.Código, CID10.Texto, "
                               "orgão.id_orgão, orgão.orgão FROM CID10 INNER JOIN Exame_CID ON CID10.ID_CID10 = Exame_CID.ID "
                               "LEFT OUTER JOIN orgão ON Exame_CID.ID_Orgão = orgão.id_orgão Where (Exame_CID.Tabela_Origem = 2) "
                               "AND Exame_CID.Número_Exame = '24000123AP'"},
            {"icd-o of exam", "SELECT Exame_CID.ID_Exame_CID, Exame_CID.Número_Exame, CID_OM.ID_Morfo as ID, CID_OM.Número as Código, "
                              "CID_OM.Morfo as Texto FROM CID_OM INNER JOIN Exame_CID ON CID_OM.ID_Morfo= Exame_CID.ID "
                              "Where (Exame_CID.Tabela_Origem = 0) AND Exame_CID.Número_Exame = '24000123AP' Union "
                              "SELECT Exame_CID.ID_Exame_CID, Exame_CID.Número_Exame, CID_OT.ID_Topo as ID, CID_OT.Número as Código, "
                              "CID_OT.Topo as Texto FROM CID_OT INNER JOIN Exame_CID ON CID_OT.ID_Topo= Exame_CID.ID "
                              "Where (Exame_CID.Tabela_Origem = 1) AND Exame_CID.Número_Exame = '24000123AP' ORDER BY ID_Exame_CID"},
            {"code stage", "SELECT Orgao_Obrigatorio, Disposicao, Conteudo, Fonte, Fonte_Tamanho, Negrito, Italico, Sublinhado, Cor "
                           "FROM Etapa_CID_Configuracao WHERE ID_Etapa_Configuração = 1"},
            {"images of exam", "SELECT Exame_Página_BK.Número_Exame, Exame_Imagem_BK.ID_Imagem, Exame_Imagem_BK.Imagem_Path, "
                               "Exame_Imagem_BK.Imagem_Descritivo, Exame_Imagem_BK.Video, ApliqueXML_BK.ApliqueXML, "
                               "COALESCE(Exame_Imagem_Original_BK.Imagem_Path,'') as Imagem_Path_Original "
                               "FROM (Exame_Página_BK INNER JOIN Exame_Imagem_BK ON Exame_Página_BK.ID_Página = Exame_Imagem_BK.ID_Página) "
                               "LEFT JOIN ApliqueXML_BK ON Exame_Imagem_BK.ID_Imagem = ApliqueXML_BK.Id_Imagem "
                               "LEFT JOIN Exame_Imagem_Original_BK ON Exame_Imagem_BK.ID_Imagem = Exame_Imagem_Original_BK.Id_Imagem "
                               "WHERE ((Exame_Página_BK.Número_Exame='24000123AP')) ORDER BY Exame_Imagem_BK.ID_Imagem"},
            {"new image", "Insert Into Exame_Imagem (ID_Página, Imagem_Path, Imagem_Descritivo, ID_Usuário, Video) Values (1, 'a.jpg', '', 1, 0)"},
            {"new page", "INSERT INTO Exame_Página (Número_Exame, Num_Página, Num_Layout, ID_Usuário) VALUES ('24000123AP', -1, -1, 1)"},
            {"preferred layouts", "SELECT Num_Layout FROM Layout_Preferido WHERE ID_Usuário = 1 ORDER BY Posição"},
            {"image backup disc", "SELECT DiscoBackup.Nome, Exame_Imagem_Backup.* FROM Exame_Imagem_Backup LEFT OUTER JOIN DiscoBackup "
                                  "ON Exame_Imagem_Backup.ID_DiscoBackup = DiscoBackup.ID_DiscoBackup Where (Exame_Imagem_Backup.ID_Imagem = 1)"},
            {"delete image", "Delete From Exame_Imagem_Backup WHERE ID_Imagem = 1"},
            {"old overlay", "Delete From Aplique Where ID_Imagem = 1"},
            {"reference images", "Select * From Exame_Tipo_Imagem Where ID_Exame_Tipo = 3 And InserirAoCriarExame = 1"},
            {"overlay defaults", "SELECT ApliqueXML FROM Aplique_Usuario WHERE ID_Usuário = 1"},
            {"audio row", "Insert into Exame_Audio (Numero_Exame, Nome_wav, ID_Usuario) Values ('24000123AP', '24000123AP.wav', 1)"},
            {"audio length", "Select TempoMaximoAudio From Padrao_Audio Where ID_Usuario = 1"},
            {"capture settings", "SELECT * FROM Padrao_Captura WHERE idComputador = 1"},
            {"print settings", "Update Padrão_Impressão Set imagem_com_Logotipo = 1 Where ID_Usuário = 1"},
            {"report options", "Select Padrão_Laudo.* From Padrão_Laudo Where ID_Clinica = 1"},
            {"report header", "SELECT E.*, Exame_Tipo.Exame_Tipo AS Tipo_Exame_Nome, Sistema.Sistema AS Sistema, Categoria.Nome AS Categoria_Nome, "
                              "Procedência.Nome AS Procedência_Nome, Exame_Tipo.Título as Tipo_Exame_Título, Paciente.MaeNome, Paciente.PaiNome "
                              "FROM Exame E LEFT OUTER JOIN Paciente ON E.ID_Paciente = Paciente.ID_Paciente LEFT OUTER JOIN Categoria ON "
                              "E.Categoria = Categoria.Categoria_Código LEFT OUTER JOIN Procedência ON E.Procedência = Procedência.Procedência_Código "
                              "LEFT OUTER JOIN Sistema ON E.Id_Sistema = Sistema.Id_Sistema LEFT OUTER JOIN Exame_Tipo ON "
                              "E.Tipo_Exame = Exame_Tipo.Código_Tipo WHERE E.Número_Exame = '24000123AP'"},
            {"header layout", "SELECT Cliente_Cabeçalho.* FROM Cliente_Cabeçalho Where Cliente_Cabeçalho.Número_Cliente = 1"},
            {"stages to print", "SELECT Exame_Etapa.*, Exame_Etapa_Imprimir.BOX FROM Exame_Etapa LEFT OUTER JOIN Exame_Etapa_Imprimir ON "
                                "Exame_Etapa.ID_Exame_Etapa = Exame_Etapa_Imprimir.ID_Exame_Etapa WHERE (Exame_Etapa.Número_Exame = '24000123AP') "
                                "AND (Exame_Etapa.Imprimir = 1) ORDER BY Exame_Etapa.Ordem"},
            {"signer", "SELECT Patologista_Nome, Path_Assinatura FROM Patologista WHERE ID_Patologista = 1"},
            {"digital signature", "SELECT Em_Uso, Permite_Retirar_Assinatura, Tipo_Certificado FROM Usuario_Assinatura_Digital WHERE ID_Usuario = 1"},
            {"pdf printer", "Select * from Padrao_PDF995 where idComputador = 1"},
            {"label buttons", "SELECT * FROM Padrao_Etiqueta_Impressora WHERE Id_Computador = 1"},
            {"label types", "SELECT * FROM Padrão_Etiqueta WHERE Tipo_de_Impressão in ('2')"},
            {"label data", "SELECT Exame.Número_Exame, Exame.Data_Exame, Exame.Data_Saída, Exame_Tipo.Exame_Tipo, Exame_Tipo.Sigla, "
                           "Clinica.Nome_Clinica, Clinica.Telefone as Telefone_Clinica, Clinica.Site as Site_Clinica, "
                           "Clinica.Email as Email_Clinica, Clinica.Codigo as ClinicaCodigo, Exame.Paciente, Exame.Idade, "
                           "Exame.Data_Nascimento, Exame.Sexo, Exame.Raça, Paciente.Senha_Internet as Senha_Paciente, "
                           "Paciente.Email as Email_Paciente, Exame.Telefone as Telefone_Paciente, Exame.Paciente_Médico, "
                           "Exame.Paciente_Médico_CRM, Exame.Paciente_Médico_DR_DRA, Exame.Convênio From Exame "
                           "INNER JOIN Exame_Tipo ON Exame.Tipo_Exame = Exame_Tipo.Código_Tipo INNER JOIN Clinica ON "
                           "Exame_Tipo.ID_Clinica = Clinica.ID_Clinica LEFT OUTER JOIN Paciente ON Exame.ID_Paciente = Paciente.ID_Paciente "
                           "Where Exame.Número_Exame = '24000123AP'"},
            {"label numbers", "Delete From Num_Etiqueta Where ID_Usuário = 1"},
            {"other exams of patient", "SELECT Número_Exame, Paciente, Data_Exame, Exame_Tipo.Exame_Tipo, Prontuário FROM Perfil_TipoExame "
                                       "INNER JOIN Exame_Tipo ON Perfil_TipoExame.Id_Tipo_Exame = Exame_Tipo.Código_Tipo INNER JOIN Exame ON "
                                       "Exame_Tipo.Código_Tipo = Exame.Tipo_Exame Where (Perfil_TipoExame.Id_Perfil = 1) AND "
                                       "(Perfil_TipoExame.Exibir = 1) AND (Exame_Tipo.ID_Clinica = 1) AND (Exame_Tipo.Removido = 0) AND "
                                       "(ID_Paciente = 1) AND (Número_Exame <> '24000123AP') Order By Número_Exame DESC"},
            {"exams with video", "SELECT Exame.Número_Exame FROM Exame LEFT OUTER JOIN Exame_Página ON Exame.Número_Exame = "
                                 "Exame_Página.Número_Exame LEFT OUTER JOIN Exame_Imagem ON Exame_Página.ID_Página = Exame_Imagem.ID_Página "
                                 "WHERE Exame_Imagem.Video = 1 GROUP BY Exame.Número_Exame"},
            {"restore history", "INSERT INTO Exame_Etapa_Histórico (ID_Exame_Etapa, ID_Exame_Etapa_Ação, ID_Usuário, Data, OBS) SELECT "
                                "ID_Exame_Etapa, ID_Exame_Etapa_Ação, ID_Usuário, Data, OBS FROM Exame_Etapa_Histórico_BK WHERE ID_Exame_Etapa = 1"},
            {"restore highlight", "INSERT INTO Exame_Etapa_Imprimir (ID_Exame_Etapa, BOX) SELECT ID_Exame_Etapa, BOX FROM Exame_Etapa_Imprimir_BK"},
            {"batch list", "SELECT Exame.*, Exame_Tipo.Exame_Tipo FROM Exame_Tipo INNER JOIN Exame ON Exame_Tipo.Código_Tipo = Exame.Tipo_Exame "
                           "Where Número_Exame = '~~~~~' ORDER BY Exame.Data_Exame DESC, Exame.Número_Exame DESC"},
            {"mail flags", "Update Exame Set EnviadoProcedência = 1, EnviadoRequisitante = 1 Where Número_Exame = '24000123AP'"},
            {"mail account", "SELECT ID_Padrão_Internet, ID_Usuário, Nome, Email, POPPassword, POPUsername, SMTPHost, COALESCE(Porta,0) as Porta, "
                             "COALESCE(SSLHabilitar, 0) as SSLHabilitar, 'Banda Larga' as PhoneBook From Padrão_Internet WHERE ID_Usuário = 1"},
            {"publication staging", "SELECT Paciente_Médico.Paciente_Médico as Destinatário, Exame_Tipo.Exame_Tipo, Exame_Web.Número_Exame, "
                                    "Paciente_Médico.E_Mail, Exame_Web.Paciente, Exame_Web.Número_Origem, Paciente_Médico.Senha_Internet "
                                    "FROM (Exame_Web INNER JOIN Paciente_Médico ON Exame_Web.Paciente_Médico = Paciente_Médico.Paciente_Médico) "
                                    "LEFT JOIN Exame_Tipo ON Exame_Web.Tipo_Exame = Exame_Tipo.Id_Exame_Tipo WHERE LENGTH(Paciente_Médico.E_Mail) > 0 "
                                    "ORDER BY Paciente_Médico.Paciente_Médico, Exame_Tipo.Exame_Tipo, Exame_Web.Número_Exame"},
            {"published", "UPDATE Exame SET Publicado = 1 WHERE Número_Exame IN (SELECT Número_Exame FROM Exame_Web)"},
            {"task", "INSERT INTO NBServicoTarefa (IdCOMEmpresa, IdNBServicoTarefaAcao, IdNBServicoTarefaStatus, IdProprietario, Data, "
                     "DataUltimaTentativa, DataProximaTentativa, Erro, EmailEnviado) VALUES ('1', 1, 1, '24000123AP', CURRENT_TIMESTAMP, NULL, "
                     "CURRENT_TIMESTAMP, '', 0)"},
            {"financial plan", "SELECT IdOperadora, RegistroANS, CNPJ, Email FROM Operadora WHERE RegistroANS = '123456'"},
            {"protocol stage", "SELECT Exame_Etapa.Id_Exame_Etapa FROM Exame_Etapa INNER JOIN Protocolo_configuracao ON "
                               "Exame_Etapa.ID_Etapa_configuração = Protocolo_configuracao.ID_etapa_configuracao WHERE Número_Exame = '24000123AP' "
                               "AND ID_Etapa_Tipo = 13 AND Protocolo_Configuracao.Id_Protocolo_Projeto = 1"},
            {"storage address", "SELECT SOAP FROM DicomModalidadeMediaStorage where Modality = 'US'"},
            {"integration link", "SELECT Código_Atendimento, Código_Tipo_Exame_Origem, Estudo_DICOM, DICOM, DICOM_Estado FROM ExameIntegracao "
                                 "WHERE Número_Exame = '24000123AP'"},
            {"protocol printout", "SELECT Exame.*, CASE Exame_Tipo.Exame_Tipo WHEN 'Extras' THEN Exame.Tipo_Exame_Extra ELSE Exame_Tipo.Exame_Tipo "
                                  "END AS Exame_Tipo_Tipo_Exame, Categoria.Nome AS Categoria_Nome, Categoria.Valor_CH AS Categoria_Valor_CH, "
                                  "Procedência.Nome AS Procedência_Nome, categoria.valor_ch * Exame.qtd_ch * Exame.qtd_exames AS Total, "
                                  "Paciente.Senha_Internet as PacienteSenha_Internet, Paciente.Email as PacienteEmail FROM Exame INNER JOIN "
                                  "Exame_Tipo ON Exame.Tipo_Exame = Exame_Tipo.Código_Tipo LEFT OUTER JOIN Categoria ON Exame.Categoria = "
                                  "Categoria.Categoria_Código LEFT OUTER JOIN Procedência ON Exame.Procedência = Procedência.Procedência_Código "
                                  "LEFT OUTER JOIN Paciente ON Exame.ID_Paciente = Paciente.ID_Paciente WHERE (Exame.Número_Exame = '24000123AP')"},
            {"archive audio", "SELECT Exame_Audio.Numero_Exame From Exame_Audio Inner Join Temp_Arquivar ON Exame_Audio.Numero_Exame = "
                              "Temp_Arquivar.Número_Exame"},
            {"image backup", "UPDATE Exame SET PathBackup = '/media/BK/VELLUMAR20/JPGBK/', Copiar_Mover = 1, Drive_BackUp = '/media/BK/', "
                             "Disco_BackUp = 'BK01' Where Exame.Número_Exame = '24000123AP'"},
            {"last backup", "INSERT INTO Backup (Último_BackUp_Imagens, Drive) VALUES ('2026-01-02', '/media/BK/')"},
            {"consultation senders", "SELECT Patologista.*, \"E-Mail\" FROM Patologista ORDER BY Patologista.Patologista_Nome"},
            {"consultation person", "SELECT \"E-mail\" FROM Centro_de_Consulta_Responsável WHERE ID_Centro_de_Consulta = 1 AND Responsável = 'Ana'"},
            {"consultation centres", "DELETE FROM Centro_de_Consulta_Responsável WHERE ((Centro_de_Consulta_Responsável.ID_Centro_de_Consulta=1))"},
            {"consultation sent", "INSERT INTO Email (Nome, Recebido, Novo, Data, Centro_de_Consulta, \"From\", From_Email, \"To\", To_Email, "
                                  "ID_Usuário) VALUES ('Consulta', 0, 1, CURRENT_TIMESTAMP, 'Centro', 'Ana', 'a@b', 'Bia', 'b@c', 1)"},
            {"consultation texts", "SELECT Consulta_Histórico, Consulta_Diagnósticos_Presumíveis FROM Exame WHERE Número_Exame = '24000123AP'"},
            {"header models", "Select PADRÃO_IMPRESSÃO_MODELOS.* FROM PADRÃO_IMPRESSÃO_MODELOS WHERE PADRÃO_IMPRESSÃO_MODELOS.Modelos_Cabeçalho "
                              "<>'<Nenhum>' AND PADRÃO_IMPRESSÃO_MODELOS.Modelos_Cabeçalho <>'Padrão' ORDER BY PADRÃO_IMPRESSÃO_MODELOS.Modelos_Cabeçalho"},
            {"printer list", "Delete From Padrão_Impressão_Impressora WHERE ID_Padrão_Impressão = 1"},
            {"label printer list", "Delete From Computador_Impressora WHERE ID_Computador = 1"},
            {"settings rows", "SELECT (SELECT COUNT(*) FROM Padrão_Bethesda WHERE ID_Usuário = 1) + (SELECT COUNT(*) FROM Padrao_Varios WHERE "
                              "ID_Usuario = 1) + (SELECT COUNT(*) FROM Padrão_Paciente WHERE Consultar_BD_Externo = 1) + (SELECT COUNT(*) "
                              "FROM Padrao_Paciente_Externo WHERE Id_Padrao_Paciente_Externo = 1) + (SELECT COUNT(*) FROM "
                              "Padrao_RecalcularExame WHERE Id_Clinica = 1) + (SELECT COUNT(*) FROM Padrão_Backup) + (SELECT COUNT(*) "
                              "FROM Padrão_Diretórios) + (SELECT COUNT(*) FROM Padrão_Campos_Obrigatórios_Paciente)"},
            {"workstation", "SELECT ID_Computador, ID_Clinica, DICOM_AETitle_Local FROM Computador WHERE Endereço_IP = '10.0.0.5' OR Nome = 'SALA1'"},
            {"session", "SELECT Estacao, Usuario_Login FROM Sessao_Estacao WHERE Ativo = 1 AND Data_Sinal > CURRENT_TIMESTAMP"},
        };
        // Every statement becomes one row per engine, named by engine and then statement name.
        for (const QString &engine : TestDatabases::engines()) {
            for (const auto &[name, sql] : statements)
                QTest::addRow("%s %s", qPrintable(engine), name) << engine << QString::fromUtf8(sql);
        }
    }
    void programStatements()
    {
        QFETCH(QString, engine);
        QFETCH(QString, sql);
        QSqlDatabase db = m_built.at(engine)->db();
        if (!db.isOpen())
            QSKIP("engine not available");
        // Each statement runs inside a transaction on the shared built database.
        QVERIFY(db.transaction());
        QString error;
        const bool ok = exec(db, sql, {}, &error);
        // Rolls back before checking, so a failed QVERIFY2 cannot leave the transaction open and
        // the statement's writes do not reach later rows.
        db.rollback();
        QVERIFY2(ok, qPrintable(error));
    }

    // The indexes serve the lists and searches as the program writes them;
    // on PostgreSQL the folded-name index matches the dialect's expression.
    void indexesServeSearches_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("sql");
        // Each row gives a query and the name of an index that its plan must use.
        QTest::addColumn<QString>("index");
        for (const QString &engine : TestDatabases::engines()) {
            const auto row = [&](const char *name, const QString &sql, const char *index) {
                QTest::addRow("%s %s", qPrintable(engine), name) << engine << sql << QString::fromLatin1(index);
            };
            // The expected names follow the ix_<table>_<columns> form, lowered and in unaccented
            // ASCII.
            row("exam list", QStringLiteral("SELECT Número_Exame FROM Exame ORDER BY Data_Exame DESC, Número_Exame DESC"),
                "ix_exame_data_exame_numero_exame");
            row("soundex", QStringLiteral("SELECT ID_Paciente FROM Paciente WHERE Nome_Último_Soundex = 'S200'"),
                "ix_paciente_nome_ultimo_soundex");
            row("pages", QStringLiteral("SELECT ID_Página FROM Exame_Página WHERE Número_Exame = '1' ORDER BY Num_Página"),
                "ix_exame_pagina_numero_exame_num_pagina");
            row("archived stages", QStringLiteral("SELECT ID_Exame_Etapa FROM Exame_Etapa_BK WHERE Número_Exame = '1' AND Ordem = 0"),
                "ix_exame_etapa_bk_numero_exame_ordem");
            row("image by name", QStringLiteral("SELECT ID_Imagem FROM Exame_Imagem WHERE Imagem_Path = '1ins.jpg'"),
                "ix_exame_imagem_imagem_path");
            // The folded-name rows run only on PostgreSQL. They are built from the expression
            // SqlDialect::folded writes, and the _fold indexes must match that expression to be
            // chosen.
            if (engine == QLatin1String("postgresql")) {
                const SqlDialect pg(SqlDialect::Engine::PostgreSQL);
                row("folded name prefix",
                    QStringLiteral("SELECT ID_Paciente FROM Paciente WHERE %1 LIKE 'joa%'").arg(pg.folded(QStringLiteral("Paciente.Nome_Último"))),
                    "ix_paciente_nome_ultimo_fold");
                row("folded patient of exam",
                    QStringLiteral("SELECT Número_Exame FROM Exame_BK WHERE %1 = 'maria'").arg(pg.folded(QStringLiteral("Paciente"))),
                    "ix_exame_bk_paciente_fold");
            }
        }
    }
    void indexesServeSearches()
    {
        QFETCH(QString, engine);
        QFETCH(QString, sql);
        QFETCH(QString, index);
        QSqlDatabase db = m_built.at(engine)->db();
        if (!db.isOpen())
            QSKIP("engine not available");
        // SET LOCAL below lasts only until this transaction ends, so the rollback also restores
        // the planner setting.
        QVERIFY(db.transaction());
        QSqlQuery q(db);
        // pg chooses the EXPLAIN form and which plan column to read.
        const bool pg = isPostgres(db);
        // Tables are empty here: make the server prefer any usable index.
        if (pg)
            QVERIFY(q.exec(QStringLiteral("SET LOCAL enable_seqscan = off")));
        // PostgreSQL takes EXPLAIN, and SQLite takes EXPLAIN QUERY PLAN.
        QVERIFY2(q.exec((pg ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql), qPrintable(q.lastError().text()));
        QStringList plan;
        while (q.next())
            plan << q.value(pg ? 0 : 3).toString();
        // finish releases the plan result before the rollback.
        q.finish();
        db.rollback();
        // The joined plan text must mention the expected index; the failure message prints the
        // whole plan.
        QVERIFY2(plan.join(QLatin1Char('\n')).contains(index), qPrintable(plan.join(QLatin1Char('\n'))));
    }

    // Every archived table copies into its twin and back, column for column.
    void archiveCopies_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void archiveCopies()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = m_built.at(engine)->db();
        if (!db.isOpen())
            QSKIP("engine not available");
        QVERIFY(db.transaction());
        // One exam and one image to follow through the round trip: a date, a four-decimal money
        // value and set flags.
        QVERIFY(exec(db, QStringLiteral("INSERT INTO Exame (Número_Exame, Data_Exame, Valor_Exame, Pronto) VALUES ('24000200AP', '2024-05-06', 12.3456, 1)")));
        QVERIFY(exec(db, QStringLiteral("INSERT INTO Exame_Imagem (ID_Página, Imagem_Path, Video) VALUES (1, 'x.jpg', 1)")));
        QString error;
        // For each archived table, copies every described column into the twin, empties the
        // working table, and then copies the rows back.
        for (const QString &name : Schema::vellumar().archivedTables()) {
            // Column names come from the working table's description, and the twin has the same
            // ones.
            const QStringList cols = Schema::vellumar().table(name)->columnNames();
            QStringList sqlCols;
            for (const QString &c : cols)
                sqlCols << SqlNames::sql(c);
            // An explicit, quoted column list makes the copy work by name, whatever order the
            // engine keeps the columns in.
            const QString list = sqlCols.join(QStringLiteral(", "));
            // %2 fills both the insert list and the select list.
            QVERIFY2(exec(db, QStringLiteral("INSERT INTO %1_BK (%2) SELECT %2 FROM %1").arg(name, list), {}, &error), qPrintable(error));
            QVERIFY2(exec(db, QStringLiteral("DELETE FROM %1").arg(name), {}, &error), qPrintable(error));
            QVERIFY2(exec(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %1_BK").arg(name, list), {}, &error), qPrintable(error));
        }
        // The date comes back unchanged after both copies.
        QCOMPARE(scalar(db, QStringLiteral("SELECT Data_Exame FROM Exame")).toDate(), QDate(2024, 5, 6));
        // Only the first seven characters are compared, so trailing zeros that an engine adds to
        // the text form do not matter.
        QCOMPARE(scalar(db, QStringLiteral("SELECT CAST(Valor_Exame AS TEXT) FROM Exame_BK")).toString().left(7), QStringLiteral("12.3456"));
        // The Video flag survived the round trip.
        QCOMPARE(scalar(db, QStringLiteral("SELECT Video FROM Exame_Imagem")).toInt(), 1);
        db.rollback();
    }

    void cleanupTestCase()
    {
        // Releases every per-engine database while the test application is still running.
        m_built.clear();
    }
};

// Builds main() around a QCoreApplication with no GUI. The moc include is needed because a
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSchemaBuilder)
#include "tst_schemabuilder.moc"
