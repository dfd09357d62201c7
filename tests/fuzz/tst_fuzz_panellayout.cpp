/*
 * Fuzzes PanelLayout::parse with mutated panel files and checks that each parse either fails
 * cleanly or gives a layout that round-trips. A failed parse must report a non-empty error text
 * and a line number within the input, and it must leave no fields and no name behind. A successful
 * parse must keep label width, field widths and sizes within bounds, give every field a name, and
 * keep list SQL only on combo fields. Parsing its toText output must then reproduce the name, the
 * label width and every field.
 */
#include "Mutator.h"

#include "components/fieldpanel/PanelLayout.h"

#include <QTest>

// Panel layouts come from a shared folder and are edited by hand: a mutated
// layout is read or refused with its line, never half-read; what is read
// holds the rules of the format and writes back to the same layout.
class FuzzPanelLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mutatedLayouts()
    {
        QList<QByteArray> seeds = Fuzz::seedFiles(QStringLiteral("resources/panels"), {QStringLiteral("*.pre")});
        QVERIFY(seeds.size() >= 5);
        // An extra seed with a byte-order mark, CRLF line ends, every header line, escaped
        // separators in labels, tooltips and SQL, and both a NUMBER and a COMBO row.
        seeds << QByteArray("\xEF\xBB\xBF# escapes, header and every column\r\n@version=1\r\n@name=Teste\r\n@labelwidth=118\r\n"
                            "Exame;Altura (m\\|cm)|Height;1;Altura;0;NUMBER;80;;;0;;2;;NUMBER;1;dica\\; 1|tip;\r\n"
                            "Paciente;Cidade:;0;Cidade;0;COMBO;;SELECT DISTINCT Cidade FROM Paciente WHERE Cidade NOT LIKE '%\\_%' ESCAPE '\\';"
                            "Cidade|Cidade;1;Cidades;0;OBS;TEXT;0;\r\n");
        // The tokens include column type names, escape pairs, header keys, runs of empty columns
        // and a non-SELECT statement, so a combo whose SQL listSqlProblem rejects must be refused
        // by parse.
        Fuzz::Mutator mutator(20261213, Fuzz::bytes(";|\\@#=\r\n 01AZaz\xC3\xA9\xFF\x00"),
                              {"COMBO", "TEXT", "NUMBER", "DATE", "CHECK", "MEMO", "INTEGER", "SELECT ", "\\;", "\\|",
                               "\\\\", "@name=", "@labelwidth=", "@version=", ";;;;", "\n", "99999", "-1", "DELETE FROM t"});
        int read = 0;
        for (int round = 0; round < 3000; ++round) {
            const QByteArray input = mutator.mutate(seeds.at(round % seeds.size()));
            const QByteArray where = Fuzz::describe(round, input);
            PanelLayout layout;
            if (!layout.parse(input)) {
                QVERIFY2(!layout.errorText().isEmpty(), where.constData());
                QVERIFY2(layout.errorLine() >= 1 && layout.errorLine() <= input.count('\n') + 1, where.constData());
                // Never half-read: a refused input leaves the layout with no fields and no name.
                QVERIFY2(layout.fieldCount() == 0 && layout.name().isEmpty(), where.constData());
                continue;
            }
            ++read;
            QVERIFY2(layout.labelWidth() >= 0 && layout.labelWidth() <= 1000, where.constData());
            for (const PanelField &f : layout.fields()) {
                QVERIFY2(!f.name.trimmed().isEmpty(), where.constData());
                QVERIFY2(f.labels.size() <= 3 && f.toolTips.size() <= 3, where.constData());
                QVERIFY2(f.width >= 0 && f.width <= 10000 && f.size >= 0 && f.size <= 10000, where.constData());
                // Combo fields must carry list SQL that listSqlProblem accepts; every other kind
                // must carry neither list SQL nor a key column.
                if (f.kind == PanelField::Kind::Combo)
                    QVERIFY2(PanelLayout::listSqlProblem(f.listSql).isEmpty(), where.constData());
                else
                    QVERIFY2(f.listSql.isEmpty() && f.keyColumn.isEmpty(), where.constData());
            }
            PanelLayout again;
            QVERIFY2(again.parse(layout.toText()), (where + " / " + again.errorText().toUtf8()).constData());
            QVERIFY2(again.fieldCount() == layout.fieldCount() && again.name() == layout.name()
                         && again.labelWidth() == layout.labelWidth(),
                     where.constData());
            // Each field must compare equal after the round trip; the message prints both lines
            // through fieldLine to show which column differs.
            for (int i = 0; i < layout.fieldCount(); ++i)
                QVERIFY2(again.field(i) == layout.field(i),
                         (where + "\n read: " + PanelLayout::fieldLine(layout.field(i)).toUtf8() + "\n again: "
                          + PanelLayout::fieldLine(again.field(i)).toUtf8()).constData());
        }
        // The mutations must leave enough layouts readable to test the writer.
        QVERIFY2(read > 200, QByteArray::number(read).constData());
    }
};

QTEST_GUILESS_MAIN(FuzzPanelLayout)
#include "tst_fuzz_panellayout.moc"
