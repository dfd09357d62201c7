/*
 * Checks the schema description returned by Schema::vellumar() and the naming rules of SqlNames
 * without opening any database. Each slot walks the tables, columns, keys and indexes of the
 * description and folds names with SqlNames::asciiLower, so two spellings that differ only in
 * ASCII case count as one. Each data-driven check pairs a _data slot, which adds named rows, with
 * the slot of the same name, which reads every row through QFETCH, so each row runs and reports as
 * its own case. Failure messages carry the offending table or table.column through QVERIFY2.
 */
#include "data/schema/Schema.h"
#include "data/schema/SqlNames.h"

#include <QSet>
#include <QTest>

// QtTest runs every private slot as a test function in declaration order; QTEST_GUILESS_MAIN at
// the end supplies main().
class TestSchema : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Names are unique the way the engines compare them (ASCII case only),
    // and every key names a declared column.
    void namesAndKeys()
    {
        const Schema &schema = Schema::vellumar();
        // Holds the folded table names seen so far across the Shared and Local lists together, so
        // a clash between the two lists also fails.
        QSet<QString> tables;
        // A table placed in both targets is returned by both calls, so it appears twice in the
        // joined list.
        for (const SchemaTable &t : schema.tablesFor(SchemaTarget::Shared) + schema.tablesFor(SchemaTarget::Local)) {
            // Only a Both table that was already seen is skipped. Its first occurrence was fully
            // checked, and any other repeated name still reaches the duplicate check below.
            if (t.placement == Placement::Both && tables.contains(SqlNames::asciiLower(t.name)))
                continue;
            QVERIFY2(!tables.contains(SqlNames::asciiLower(t.name)), qPrintable(t.name));
            tables.insert(SqlNames::asciiLower(t.name));
            // Column names only have to be unique within their own table.
            QSet<QString> columns;
            // Counts the Identity columns; a table may have none or one.
            int identities = 0;
            for (const SchemaColumn &c : t.columns) {
                QVERIFY2(!columns.contains(SqlNames::asciiLower(c.name)), qPrintable(t.name + QLatin1Char('.') + c.name));
                columns.insert(SqlNames::asciiLower(c.name));
                if (c.kind == ColumnKind::Identity)
                    ++identities;
                // A generated column must name, through aliasOf, a column that exists in the same
                // table.
                if (c.isGenerated())
                    QVERIFY2(t.hasColumn(c.aliasOf), qPrintable(t.name + QLatin1Char('.') + c.name));
            }
            QVERIFY2(identities <= 1, qPrintable(t.name));
            // An identity forces a single-column key: a table with one Identity column and a
            // two-column key fails here. The check does not require the key to be the identity
            // column itself.
            if (identities == 1)
                QCOMPARE(t.primaryKey.size(), 1);
            for (const QString &k : t.primaryKey)
                QVERIFY2(t.hasColumn(k), qPrintable(t.name + QLatin1Char('.') + k));
            // Every column an index lists must exist. The index's folded flag is not examined
            // here.
            for (const SchemaIndex &ix : t.indexes) {
                for (const QString &c : ix.columns)
                    QVERIFY2(t.hasColumn(c), qPrintable(t.name + QLatin1Char('.') + c));
            }
        }
        // Only the two staging tables go without a key.
        for (const SchemaTable &t : schema.tables()) {
            // Walks schema.tables() rather than the per-target lists. Any other table with an
            // empty primaryKey fails and is reported by name.
            if (t.primaryKey.isEmpty())
                QVERIFY2(t.name == QLatin1String("Temp_Arquivar") || t.name == QLatin1String("Exame_Web"), qPrintable(t.name));
        }
    }

    // The archive holds exactly the exam tables that archiving moves; each
    // twin has the same columns, its ids as plain integers.
    void archiveTwins()
    {
        const Schema &schema = Schema::vellumar();
        // The fifteen tables expected to move to the archive, in no particular order.
        const QStringList moved{
            QStringLiteral("Exame"), QStringLiteral("Bethesda"), QStringLiteral("Bethesda2006"),
            QStringLiteral("Exame_Página"), QStringLiteral("Exame_Imagem"), QStringLiteral("ApliqueXML"),
            QStringLiteral("Aplique"), QStringLiteral("Exame_Imagem_Backup"), QStringLiteral("Exame_Imagem_Original"),
            QStringLiteral("Exame_Etapa"), QStringLiteral("Exame_Etapa_Histórico"), QStringLiteral("Exame_Etapa_Imprimir"),
            QStringLiteral("Exame_CID"), QStringLiteral("Exame_Descritivo_Impressão_Tipo"), QStringLiteral("Exame_Responsável"),
        };
        QStringList archived = schema.archivedTables();
        QStringList expected = moved;
        // Sorting both lists makes the comparison ignore order while still catching a missing,
        // extra or repeated name.
        archived.sort();
        expected.sort();
        QCOMPARE(archived, expected);

        for (const QString &name : moved) {
            const SchemaTable *working = schema.table(name);
            // Each twin is found by appending _BK to the working table's name.
            const SchemaTable *twin = schema.table(name + QStringLiteral("_BK"));
            // QVERIFY returns from the slot on failure, so neither pointer is dereferenced when a
            // table is absent.
            QVERIFY(working && twin);
            QVERIFY(twin->isTwin);
            // Names must match in order, not just as sets, because the kinds are compared by
            // position below.
            QCOMPARE(twin->columnNames(), working->columnNames());
            QCOMPARE(twin->primaryKey, working->primaryKey);
            QCOMPARE(twin->indexes.size(), working->indexes.size());
            // The index i is valid for the twin because the name comparison above already proved
            // both tables have the same column count.
            for (int i = 0; i < working->columns.size(); ++i) {
                const ColumnKind kind = working->columns.at(i).kind;
                // Kinds must agree position by position, except that an Identity column in the
                // working table appears as Integer in the twin.
                QCOMPARE(twin->columns.at(i).kind, kind == ColumnKind::Identity ? ColumnKind::Integer : kind);
            }
        }
        // Twins come right after their table, so they are created together.
        const QList<SchemaTable> all = schema.tablesFor(SchemaTarget::Shared);
        // Walks the Shared creation order; each archived table must be followed directly by its
        // _BK twin.
        for (int i = 0; i < all.size(); ++i) {
            if (all.at(i).archived)
                QCOMPARE(all.at(i + 1).name, all.at(i).name + QStringLiteral("_BK"));
        }
    }

    // The publication staging table takes every column of Exame.
    void webStagingMirrorsExam()
    {
        const Schema &schema = Schema::vellumar();
        // Only the names and their order are compared; the kinds and keys of Exame_Web are not
        // checked against Exame.
        QCOMPARE(schema.table(QStringLiteral("Exame_Web"))->columnNames(), schema.table(QStringLiteral("Exame"))->columnNames());
    }

    // Lookups fold ASCII letters only, and keep the spellings the program
    // writes: the unaccented exam number of two tables, both user-key forms.
    void spellings_data()
    {
        // Each row gives a table spelling, a column spelling, and whether Schema::column should
        // find the pair.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("found");
        // ASCII letters change case in both names while ú stays as written, and the lookup still
        // succeeds.
        QTest::newRow("ascii case of table and column") << "exame" << "NúMERO_exame" << true;
        // Ú and ú are different characters to the lookup, because only ASCII letters fold.
        QTest::newRow("accented capital is another name") << "Exame" << "NÚMERO_EXAME" << false;
        QTest::newRow("Bethesda2006 without accent") << "Bethesda2006" << "Numero_Exame" << true;
        QTest::newRow("Bethesda2006 has no accented form") << "Bethesda2006" << "Número_Exame" << false;
        QTest::newRow("audio without accent") << "Exame_Audio" << "Numero_Exame" << true;
        QTest::newRow("audio user without accent") << "Exame_Audio" << "ID_Usuario" << true;
        QTest::newRow("image user with accent") << "Exame_Imagem" << "ID_Usuário" << true;
        // Exame_Imagem keeps only the accented user column, unlike Exame_Audio.
        QTest::newRow("image user without accent") << "Exame_Imagem" << "ID_Usuario" << false;
        // Lookups reach the twin tables too, by folded name.
        QTest::newRow("archive twin") << "exame_bk" << "Valor_Exame" << true;
        // The header-models table is found under its all-capitals spelling with Ã and Ã. Writing ã
        // instead gives another name, even though the ASCII letters would fold.
        QTest::newRow("header models in capitals") << "PADRÃO_IMPRESSÃO_MODELOS" << "Modelos_Cabeçalho" << true;
        QTest::newRow("header models other capitals") << "Padrão_Impressão_Modelos" << "Modelos_Cabeçalho" << false;
    }
    void spellings()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(bool, found);
        // A null pointer from Schema::column means the pair is not described.
        QCOMPARE(Schema::vellumar().column(table, column) != nullptr, found);
    }

    // Kinds the program depends on: flags are 1/0 with 0 unless stated, the
    // backup mode keeps null apart from 0, money is exact.
    void kinds_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("defaultValue");
        // Each row is named table.column. The kind is passed as an int, and an omitted default is
        // an invalid QVariant, meaning the column must have no default.
        const auto row = [](const char *t, const char *c, ColumnKind k, const QVariant &d = {}) {
            QTest::addRow("%s.%s", t, c) << QString::fromUtf8(t) << QString::fromUtf8(c) << int(k) << d;
        };
        row("Exame", "Pronto", ColumnKind::YesNo, 0);
        row("Exame", "Assinatura", ColumnKind::YesNo, 0);
        row("Exame", "imprimiu", ColumnKind::YesNo, 0);
        // Copiar_Mover is a plain Integer with no default, so a new row leaves it null instead of
        // 0.
        row("Exame", "Copiar_Mover", ColumnKind::Integer);
        row("Exame", "Valor_Exame", ColumnKind::Money);
        row("Exame", "Data_Exame", ColumnKind::Date);
        row("Exame", "Data_Saída", ColumnKind::DateTime);
        row("Exame", "Data_Pronto", ColumnKind::DateTime);
        row("Exame_Etapa_Imprimir", "BOX", ColumnKind::YesNo, 0);
        // These two flags default to 1 rather than 0.
        row("Padrão_Laudo", "Titulo_Imprimir", ColumnKind::YesNo, 1);
        row("Padrão_Impressão", "Imagem_com_Logotipo", ColumnKind::YesNo, 1);
        // The working table has an identity id, while its twin holds the same column as a plain
        // Integer.
        row("Exame_Imagem", "ID_Imagem", ColumnKind::Identity);
        row("Exame_Imagem_BK", "ID_Imagem", ColumnKind::Integer);
        row("Categoria", "Valor_CH", ColumnKind::Money);
    }
    void kinds()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, kind);
        QFETCH(QVariant, defaultValue);
        const SchemaColumn *c = Schema::vellumar().column(table, column);
        QVERIFY(c);
        QCOMPARE(int(c->kind), kind);
        // An invalid expected value matches only a column whose defaultValue is also invalid.
        QCOMPARE(c->defaultValue, defaultValue);
    }

    // The settings window copies the six header-model values into the print
    // settings row by position, from its eleventh column on.
    void headerModelColumnsByPosition()
    {
        const Schema &schema = Schema::vellumar();
        // Takes the third through eighth columns of the header-models table, skipping its first
        // two.
        const QStringList models = schema.table(QStringLiteral("PADRÃO_IMPRESSÃO_MODELOS"))->columnNames().mid(2, 6);
        // Takes the eleventh through sixteenth columns of the print settings table, the positions
        // the settings window writes.
        const QStringList print = schema.table(QStringLiteral("Padrão_Impressão"))->columnNames().mid(10, 6);
        // mid returns fewer names when a table is shorter, so this proves the models table has at
        // least eight columns.
        QCOMPARE(models.size(), 6);
        // The same names in the same order mean a copy by position lands each value in the column
        // of the same name.
        QCOMPARE(print, models);
    }

    // Each row gives a written name, the form SqlNames::sql puts into statements, and the form
    // SqlNames::stored reports for the server engine.
    void quoting_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("storedOnServer");
        // Accented letters need no quotes. On the server a bare name is stored with only its ASCII
        // letters lowered, giving número_exame.
        QTest::newRow("accented bare") << "Número_Exame" << "Número_Exame" << "número_exame";
        // É is not an ASCII letter, so the stored server form lowers only the P, giving
        // Épatologista.
        QTest::newRow("accented capital kept") << "ÉPatologista" << "ÉPatologista" << "Épatologista";
        // A name that needs quotes, such as this hyphenated one, is stored exactly as written.
        QTest::newRow("hyphen") << "E-Mail" << "\"E-Mail\"" << "E-Mail";
        QTest::newRow("reserved word") << "From" << "\"From\"" << "From";
        // Reserved words are recognised in any case and quoted as written.
        QTest::newRow("reserved any case") << "to" << "\"to\"" << "to";
        QTest::newRow("leading digit") << "1a" << "\"1a\"" << "1a";
    }
    void quoting()
    {
        QFETCH(QString, name);
        QFETCH(QString, sql);
        QFETCH(QString, storedOnServer);
        QCOMPARE(SqlNames::sql(name), sql);
        QCOMPARE(SqlNames::stored(name, true), storedOnServer);
        // For the other engine, stored returns every name unchanged.
        QCOMPARE(SqlNames::stored(name, false), name);
    }

    // Index names stay within PostgreSQL's 63 bytes, in ASCII, and differ.
    void indexNames()
    {
        // Index names must be unique across every Shared table, not just within one table.
        QSet<QString> names;
        for (const SchemaTable &t : Schema::vellumar().tablesFor(SchemaTarget::Shared)) {
            for (const SchemaIndex &ix : t.indexes) {
                // The name is built from the table, the index columns and the folded flag.
                const QString name = SqlNames::indexName(t.name, ix.columns, ix.folded);
                // The limit counts UTF-8 bytes, where an accented letter would take two. The ASCII
                // check below makes bytes and characters equal.
                QVERIFY2(name.toUtf8().size() <= 63, qPrintable(name));
                // The name must also be usable bare in a statement.
                QVERIFY2(!SqlNames::needsQuotes(name), qPrintable(name));
                for (const QChar c : name)
                    QVERIFY2(c.unicode() < 128, qPrintable(name));
                QVERIFY2(!names.contains(name), qPrintable(name));
                names.insert(name);
            }
        }
        // Joined in the ix_<table>_<columns> form that the prefix shows, this name would run to 85
        // characters.
        const QString longName = SqlNames::indexName(QStringLiteral("Exame_Descritivo_Impressão_Tipo_BK"),
                                                     {QStringLiteral("Número_Exame"), QStringLiteral("ID_Exame_Descritivo_Impressão_Tipo")});
        // The result is cut to exactly 63 characters, which is 63 bytes because it is all ASCII.
        QCOMPARE(longName.size(), 63);
        // The start keeps the table and first column, lowered and without accents.
        QVERIFY(longName.startsWith(QLatin1String("ix_exame_descritivo_impressao_tipo_bk_numero_exame")));
    }
};

// Builds main() around a QCoreApplication with no GUI. The moc include is needed because a
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
