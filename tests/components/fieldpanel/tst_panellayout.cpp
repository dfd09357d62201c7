/*
 * Exercises PanelLayout, which reads and writes panel layouts. A layout holds '#' comment lines,
 * '@key=value' headers and one ';'-separated line per PanelField; '|' separates language variants
 * or list parts, and '\' escapes ';' and '|'. Single lines go through parseFieldLine and
 * fieldLine, and whole texts go through parse/toText and load/save. On failure these report the
 * first error with its line number, a Portuguese message and, for files, the path. listStatement
 * merges a filter into a combo's list SQL, and the last test loads every layout shipped under
 * resources/panels.
 */
#include "components/fieldpanel/PanelLayout.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets PanelField serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(PanelField)

namespace {

// Builds the smallest field the rows start from: group, one label and name, with every other
// member left at its default. Each row then sets only what its line changes.
PanelField textField(const QString &group, const QString &label, const QString &name)
{
    PanelField f;
    f.group = group;
    f.labels = QStringList{label};
    f.name = name;
    return f;
}

// The line ends in ";;" after the visible flag. The test below expects fieldLine to give it back
// character for character, so the writer has to produce this same trailing form.
const char SearchStageLine[] = "Etapas;Macroscopia:;0;Observações;0;TEXT;;;;0;;0;OBS;TEXT;1;;";

} // namespace

class TestPanelLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Column order as the rows show it: 1 group, 2 labels by language, 3 required, 4 name, 5
    // locked, 6 kind, 7 width, 8 list SQL, 9 key|display columns, 10 button, 11 registry, 12 size
    // or decimals, 13 tag, 14 value type, 15 visible, 16 tool tips.
    void parseValidLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<PanelField>("expected");

        PanelField stage = textField(QStringLiteral("Etapas"), QStringLiteral("Macroscopia:"), QStringLiteral("Observações"));
        stage.tag = QStringLiteral("OBS");
        QTest::newRow("search window stage line") << QString::fromUtf8(SearchStageLine) << stage;

        PanelField minimal = textField(QStringLiteral("Exame"), QStringLiteral("Paciente"), QStringLiteral("Paciente"));
        minimal.locked = true;
        QTest::newRow("six columns, rest default") << QStringLiteral("Exame;Paciente;0;Paciente;1;TEXT") << minimal;

        PanelField plan;
        plan.group = QStringLiteral("Exame");
        plan.labels = QStringList{QStringLiteral("Plano:"), QStringLiteral("Plan:"), QStringLiteral("Plan:")};
        plan.required = true;
        plan.name = QStringLiteral("ID_Convenio_Plano");
        plan.kind = PanelField::Kind::Combo;
        plan.width = 260;
        // The '|' inside the SQL literal stays as written, because only the label, key/display and
        // tip columns are split on '|'.
        plan.listSql = QStringLiteral("SELECT ID_Convenio_Plano, Plano FROM Convenio_Plano WHERE Plano <> 'a|b'");
        plan.keyColumn = QStringLiteral("ID_Convenio_Plano");
        plan.displayColumn = QStringLiteral("Plano");
        plan.button = true;
        plan.registry = QStringLiteral("Convenio_Plano");
        plan.valueType = PanelField::ValueType::Integer;
        // In column 16, "\;" is a literal ';' inside the first tip rather than a column break.
        plan.toolTips = QStringList{QStringLiteral("Plano; do convênio"), QStringLiteral("Health plan")};
        QTest::newRow("list, escaped semicolon in a tip")
            << QStringLiteral("Exame;Plano:|Plan:|Plan:;1;ID_Convenio_Plano;0;COMBO;260;"
                              "SELECT ID_Convenio_Plano, Plano FROM Convenio_Plano WHERE Plano <> 'a|b';"
                              "ID_Convenio_Plano|Plano;1;Convenio_Plano;0;;INTEGER;1;Plano\\; do convênio|Health plan;")
            << plan;

        // The line writes "m\|cm", so the bar stays inside the Portuguese label, giving two labels
        // rather than three.
        PanelField height = textField(QStringLiteral("Exame"), QStringLiteral("Altura (m|cm)"), QStringLiteral("Altura"));
        height.labels << QStringLiteral("Height");
        height.kind = PanelField::Kind::Number;
        height.width = 80;
        height.size = 2;
        QTest::newRow("escaped bar in a label, number with decimals")
            << QStringLiteral("Exame;Altura (m\\|cm)|Height;0;Altura;0;NUMBER;80;;;0;;2;;;1;") << height;

        PanelField date = textField(QStringLiteral("Exame"), QStringLiteral("Data do exame:"), QStringLiteral("Data_Exame"));
        date.required = true;
        date.kind = PanelField::Kind::Date;
        date.button = true;
        date.registry = QStringLiteral("Calendario");
        QTest::newRow("date with its own value type")
            << QStringLiteral("Exame;Data do exame:;1;Data_Exame;0;DATE;;;;1;Calendario;0;;DATE;1;") << date;

        PanelField atlas = textField(QStringLiteral("Exame"), QStringLiteral("Atlas"), QStringLiteral("Atlas"));
        atlas.kind = PanelField::Kind::Check;
        atlas.visible = false;
        QTest::newRow("hidden check box") << QStringLiteral("Exame;Atlas;0;Atlas;0;CHECK;;;;0;;0;;INTEGER;0;") << atlas;

        PanelField city = textField(QStringLiteral("Paciente"), QStringLiteral("Cidade:"), QStringLiteral("Cidade"));
        city.kind = PanelField::Kind::Combo;
        // Backslashes not followed by ';' or '|' are kept, so the LIKE escape and the quoted
        // backslash reach listSql unchanged.
        city.listSql = QStringLiteral("SELECT DISTINCT Cidade FROM Paciente WHERE Cidade NOT LIKE '%\\_%' ESCAPE '\\'");
        QTest::newRow("other backslashes read as written")
            << QStringLiteral("Paciente;Cidade:;0;Cidade;0;COMBO;;SELECT DISTINCT Cidade FROM Paciente WHERE Cidade NOT LIKE '%\\_%' ESCAPE '\\';;0;;0;;;1;")
            << city;

        // Empty flag and number columns take their defaults, the kind matches without regard to
        // case, and the columns after the twelfth may be left off.
        PanelField memo = textField(QString(), QStringLiteral("Observação"), QStringLiteral("OBS"));
        memo.kind = PanelField::Kind::Memo;
        memo.size = 500;
        QTest::newRow("kind without regard to case") << QStringLiteral(";Observação;;OBS;;memo;;;;;;500") << memo;
    }
    void parseValidLine()
    {
        QFETCH(QString, line);
        QFETCH(PanelField, expected);
        PanelField field;
        QString error;
        QVERIFY2(PanelLayout::parseFieldLine(line, &field, &error), qPrintable(error));
        // Members are compared one at a time so a mismatch names the member; the closing == then
        // covers the rest.
        QCOMPARE(field.group, expected.group);
        QCOMPARE(field.labels, expected.labels);
        QCOMPARE(field.name, expected.name);
        QCOMPARE(field.kind, expected.kind);
        QCOMPARE(field.listSql, expected.listSql);
        QCOMPARE(field.keyColumn, expected.keyColumn);
        QCOMPARE(field.displayColumn, expected.displayColumn);
        QCOMPARE(field.registryName(), expected.registryName());
        QCOMPARE(field.effectiveValueType(), expected.effectiveValueType());
        QCOMPARE(field.toolTips, expected.toolTips);
        QVERIFY(field == expected);   // and every other column
    }

    // The search window writes these lines itself; they must come back unchanged.
    void searchStageLineWritesBackAsIs()
    {
        PanelField field;
        QString error;
        QVERIFY(PanelLayout::parseFieldLine(QString::fromUtf8(SearchStageLine), &field, &error));
        QCOMPARE(PanelLayout::fieldLine(field), QString::fromUtf8(SearchStageLine));
    }

    void labelsByLanguage()
    {
        PanelField field;
        QString error;
        QVERIFY(PanelLayout::parseFieldLine(QStringLiteral("Exame;Sexo:|Sex:;0;Sexo;0;TEXT"), &field, &error));
        QCOMPARE(field.label(0), QStringLiteral("Sexo:"));
        QCOMPARE(field.label(1), QStringLiteral("Sex:"));
        QCOMPARE(field.label(2), QStringLiteral("Sexo:"));   // no Spanish text: the Portuguese one
    }

    // Each row gives a whole layout text, the physical line the error must name, and a piece of
    // the Portuguese message. Line numbers count every line, including '#' comments, '@' headers
    // and blank lines.
    void malformed_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("unknown kind after comment and header")
            << QByteArray("# painel\n@name=Exame\nExame;A;0;A;0;TEXTO;\n") << 3 << "tipo de campo desconhecido 'TEXTO'";
        QTest::newRow("too few columns") << QByteArray("Exame;A;0;A\n") << 1 << "ao menos 6";
        QTest::newRow("too many columns")
            << QByteArray("Exame;A;0;A;0;TEXT;;;;0;;0;;TEXT;1;;extra\n") << 1 << "o máximo é 16";
        QTest::newRow("empty field name") << QByteArray("Exame;A;0;A;0;TEXT\nExame;B;0; ;0;TEXT\n") << 2 << "nome do campo";
        // A flag must be exactly 0 or 1, and the message names both the column number and its
        // meaning.
        QTest::newRow("flag not 0 or 1") << QByteArray("Exame;A;2;A;0;TEXT\n") << 1 << "coluna 3 (obrigatório): use 0 ou 1";
        QTest::newRow("width not a number") << QByteArray("Exame;A;0;A;0;TEXT;largo\n") << 1 << "coluna 7 (largura)";
        // List SQL and COMBO go together: a combo needs SQL, and any other kind must leave the SQL
        // column empty.
        QTest::newRow("list without SQL") << QByteArray("Exame;A;0;A;0;COMBO\n") << 1 << "precisa do SQL";
        QTest::newRow("SQL on a text field") << QByteArray("Exame;A;0;A;0;TEXT;;SELECT 1\n") << 1 << "só valem para campos COMBO";
        // A value type must be known and must suit the field's kind; TEXT on a DATE field is
        // refused.
        QTest::newRow("value type of another kind") << QByteArray("Exame;A;0;A;0;DATE;;;;0;;0;;TEXT;1;\n") << 1 << "não serve para um campo DATE";
        QTest::newRow("unknown value type") << QByteArray("Exame;A;0;A;0;TEXT;;;;0;;0;;MONEY;1;\n") << 1 << "tipo de valor desconhecido";
        // List SQL is one SELECT: no ';' anywhere, not even in a literal or at the end.
        QTest::newRow("two statements")
            << QByteArray("Exame;A;0;A;0;COMBO;;SELECT a FROM t\\; DELETE FROM t\n") << 1
            << "coluna 8 (SQL da lista): o SQL da lista tem de ser um único SELECT, sem ';'.";
        QTest::newRow("closing semicolon") << QByteArray("Exame;A;0;A;0;COMBO;;SELECT a FROM t\\;\n") << 1 << "um único SELECT";
        QTest::newRow("semicolon in a literal")
            << QByteArray("Exame;A;0;A;0;COMBO;;SELECT a FROM t WHERE b <> 'x\\;y'\n") << 1 << "um único SELECT";
        // The statement must open with the word SELECT as its first token. Another statement, a
        // leading comment and a longer word that starts with SELECT all fail.
        QTest::newRow("not a SELECT") << QByteArray("Exame;A;0;A;0;COMBO;;UPDATE t SET a = 1\n") << 1 << "um único SELECT";
        QTest::newRow("comment before the statement")
            << QByteArray("Exame;A;0;A;0;COMBO;;/* x */ DELETE FROM t\n") << 1 << "um único SELECT";
        QTest::newRow("a word that starts with SELECT")
            << QByteArray("Exame;A;0;A;0;COMBO;;SELECTED a FROM t\n") << 1 << "um único SELECT";
        // Column 9 holds at most two '|' parts: key, then display.
        QTest::newRow("too many list columns") << QByteArray("Exame;A;0;A;0;COMBO;;SELECT a,b,c FROM t;a|b|c\n") << 1 << "chave|exibição";
        QTest::newRow("too many decimals") << QByteArray("Exame;A;0;A;0;NUMBER;;;;0;;5\n") << 1 << "4 casas decimais";
        QTest::newRow("four languages") << QByteArray("Exame;a|b|c|d;0;A;0;TEXT\n") << 1 << "três idiomas";
        // Headers may appear only before the first field. An unknown key, a missing '=', a
        // non-numeric label width and a version above 1 each fail on their own line.
        QTest::newRow("header after a field") << QByteArray("Exame;A;0;A;0;TEXT\n@name=x\n") << 2 << "antes do primeiro campo";
        QTest::newRow("unknown header") << QByteArray("@cor=azul\n") << 1 << "configuração desconhecida 'cor'";
        QTest::newRow("header without =") << QByteArray("@name\n") << 1 << "sem '='";
        QTest::newRow("bad label width") << QByteArray("@labelwidth=abc\n") << 1 << "largura de rótulo";
        QTest::newRow("newer format") << QByteArray("@version=2\n") << 1 << "versão de layout 2";
        // The second line holds a byte that is not valid UTF-8, and the error points at that line.
        QTest::newRow("not UTF-8") << QByteArray("Exame;A;0;A;0;TEXT\nExame;Endere\xe7o;0;B;0;TEXT\n") << 2 << "UTF-8";
        QTest::newRow("CRLF lines counted") << QByteArray("# a\r\n\r\nExame;A;0;A;0;XX\r\n") << 3 << "'XX'";
    }
    void malformed()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(QString, fragment);
        PanelLayout layout;
        // A failed parse keeps no fields, even those from lines before the error, as the
        // fieldCount check at the end shows.
        QVERIFY(!layout.parse(text));
        QCOMPARE(layout.errorLine(), line);
        QVERIFY2(layout.errorText().startsWith(QStringLiteral("Erro na linha %1 do layout").arg(line)),
                 qPrintable(layout.errorText()));
        QVERIFY2(layout.errorText().contains(fragment), qPrintable(layout.errorText()));
        QCOMPARE(layout.fieldCount(), 0);
    }

    void fileErrorsNameTheFile()
    {
        QTemporaryDir dir;
        PanelLayout layout;
        const QString missing = dir.filePath(QStringLiteral("Geral/nada.pre"));
        QVERIFY(!layout.load(missing));
        QCOMPARE(layout.errorText(), QStringLiteral("O arquivo de layout '%1' não foi encontrado.").arg(missing));
        QCOMPARE(layout.errorLine(), 0);

        const QString bad = dir.filePath(QStringLiteral("ruim.pre"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Exame;A;0;A;0;TEXT\n\nExame;B;0;B;0;LISTA\n");
        f.close();
        QVERIFY(!layout.load(bad));
        QCOMPARE(layout.errorLine(), 3);
        QVERIFY(layout.errorText().startsWith(QStringLiteral("Erro na linha 3 do layout '%1': ").arg(bad)));
    }

    void headerCommentsBomAndCrlf()
    {
        // The text has a UTF-8 byte order mark before the first comment, CRLF endings, a blank
        // line and an indented comment. parse must pass over all of them and keep only the headers
        // and the two fields.
        const QByteArray text = "\xEF\xBB\xBF# Painel do exame\r\n"
                                "@version=1\r\n"
                                "@name=Exame padrão\r\n"
                                "@labelwidth=118\r\n"
                                "\r\n"
                                "Exame;Número:;1;Número_Exame;1;TEXT;120\r\n"
                                "   # comentário recuado\r\n"
                                "Exame;Paciente:;0;Paciente;1;TEXT\r\n";
        PanelLayout layout;
        QVERIFY2(layout.parse(text), qPrintable(layout.errorText()));
        QCOMPARE(layout.name(), QStringLiteral("Exame padrão"));
        QCOMPARE(layout.labelWidth(), 118);
        QCOMPARE(layout.fieldCount(), 2);
        QCOMPARE(layout.field(0).name, QStringLiteral("Número_Exame"));
        QCOMPARE(layout.field(0).width, 120);
        // indexOf matches field names without regard to case and returns -1 for a name not in the
        // layout.
        QCOMPARE(layout.indexOf(QStringLiteral("PACIENTE")), 1);
        QCOMPARE(layout.indexOf(QStringLiteral("Idade")), -1);
    }

    // Fields carry ';', '\' and '|' inside labels, tips and tag. They also include an SQL that
    // ends in a backslash and a field with an empty group and label. All of these must survive
    // toText then parse, and save then load.
    void roundTrip()
    {
        PanelLayout layout;
        layout.setName(QStringLiteral("examecriterio"));
        layout.setLabelWidth(114);
        PanelField a = textField(QStringLiteral("Exame"), QStringLiteral("Nota; com \\ barra | e pipe"), QStringLiteral("Nota"));
        a.labels << QStringLiteral("Note") << QStringLiteral("Nota es");
        a.toolTips = QStringList{QStringLiteral("dica; 1"), QStringLiteral("tip|2")};
        a.tag = QStringLiteral("OBS;X");
        a.size = 40;
        a.locked = true;
        layout.addField(a);
        PanelField b;
        b.group = QStringLiteral("Exame");
        b.labels = QStringList{QStringLiteral("Responsável:")};
        b.name = QStringLiteral("Patologista_Responsável");
        b.kind = PanelField::Kind::Combo;
        // When the line is written, the SQL's final backslash sits next to the column separator,
        // and the round trip has to tell it apart from an escaped ';'.
        b.listSql = QStringLiteral("SELECT Patologista_Nome, Patologista_Nome || ' (' || CRM || ')' AS Nome FROM Patologista -- fim \\");
        b.displayColumn = QStringLiteral("Nome");
        b.valueType = PanelField::ValueType::Text;
        b.button = true;
        b.required = true;
        b.width = 250;
        layout.addField(b);
        PanelField c = textField(QString(), QString(), QStringLiteral("Valor_Exame"));
        c.kind = PanelField::Kind::Number;
        c.size = 2;
        c.visible = false;
        layout.addField(c);

        PanelLayout again;
        QVERIFY2(again.parse(layout.toText()), qPrintable(again.errorText()));
        QCOMPARE(again.name(), layout.name());
        QCOMPARE(again.labelWidth(), 114);
        QCOMPARE(again.fieldCount(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(again.field(i) == layout.field(i), qPrintable(PanelLayout::fieldLine(again.field(i))));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.pre"));
        QVERIFY(layout.save(path));
        PanelLayout fromFile;
        QVERIFY2(fromFile.load(path), qPrintable(fromFile.errorText()));
        QCOMPARE(fromFile.toText(), layout.toText());
    }

    // listStatement drops a closing ';', ignores a blank filter, and puts the filter before a
    // top-level ORDER BY or GROUP BY. If the query already has a top-level WHERE and the filter
    // starts with WHERE in any case, both conditions are wrapped in parentheses and joined with
    // AND. A filter like " AND z = 1" is added as given. Keywords inside parentheses, quotes or
    // longer words are ignored.
    void listStatement_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no filter") << "SELECT a, b FROM t;" << "  " << "SELECT a, b FROM t";
        QTest::newRow("appended") << "SELECT a, b FROM t" << " WHERE ID_Convenio = 3"
                                  << "SELECT a, b FROM t WHERE ID_Convenio = 3";
        QTest::newRow("before ORDER BY") << "SELECT a, b FROM t ORDER BY b" << " WHERE ID_Convenio = 3"
                                         << "SELECT a, b FROM t WHERE ID_Convenio = 3 ORDER BY b";
        QTest::newRow("joined with the query's WHERE")
            << "SELECT a FROM t WHERE Removido = 0 ORDER BY a;" << "Where  (x IN (1,2))"
            << "SELECT a FROM t WHERE (Removido = 0) AND ((x IN (1,2))) ORDER BY a";
        QTest::newRow("before GROUP BY") << "SELECT c, count(*) FROM t GROUP BY c" << "WHERE c > 0"
                                         << "SELECT c, count(*) FROM t WHERE c > 0 GROUP BY c";
        QTest::newRow("clauses inside parentheses ignored")
            << "SELECT a FROM (SELECT a FROM u WHERE k = 1 ORDER BY a) s ORDER BY a" << " WHERE a > 2"
            << "SELECT a FROM (SELECT a FROM u WHERE k = 1 ORDER BY a) s WHERE a > 2 ORDER BY a";
        QTest::newRow("clauses inside quotes ignored")
            << "SELECT a FROM t WHERE n <> 'x ORDER BY y'" << " AND z = 1"
            << "SELECT a FROM t WHERE n <> 'x ORDER BY y' AND z = 1";
        QTest::newRow("words that contain keywords")
            << "SELECT Border, Ordered, Onde_Where FROM t" << "WHERE x = 1"
            << "SELECT Border, Ordered, Onde_Where FROM t WHERE x = 1";
    }
    void listStatement()
    {
        QFETCH(QString, sql);
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(PanelLayout::listStatement(sql, filter), expected);
    }

    // The layouts shipped in resources/panels are read by the windows as they are.
    void shippedLayoutsParse()
    {
        // Layouts are found through VELLUMAR_SOURCE_DIR; the seen checks below fail unless it
        // points at a tree that holds these files.
        const QString root = qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QStringLiteral("/resources/panels");
        QDirIterator it(root, QStringList{QStringLiteral("*.pre")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList seen;
        while (it.hasNext()) {
            const QString path = it.next();
            PanelLayout layout;
            QVERIFY2(layout.load(path), qPrintable(layout.errorText()));
            QVERIFY2(layout.fieldCount() > 0, qPrintable(path));
            // Paths are kept relative to root, such as "Geral/exame.pre", so the checks below
            // match them.
            seen << path.mid(root.size() + 1);
        }
        QVERIFY2(seen.contains(QStringLiteral("Geral/exame.pre")), qPrintable(seen.join(QLatin1Char(','))));
        QVERIFY(seen.contains(QStringLiteral("Paciente/Paciente.pre")));
        QVERIFY(seen.contains(QStringLiteral("Consulta/Exame_Consulta.pre")));

        PanelLayout exam;
        QVERIFY(exam.load(root + QStringLiteral("/Geral/exame.pre")));
        // The names go through fromUtf8 because some have accents and the layout file is read as
        // UTF-8.
        for (const char *name : {"Número_Exame", "Data_Exame", "Paciente", "Sexo", "Data_Nascimento", "Idade",
                                 "Convênio", "ID_Convenio_Plano", "Patologista_Responsável"})
            QVERIFY2(exam.indexOf(QString::fromUtf8(name)) >= 0, name);
    }
};

QTEST_GUILESS_MAIN(TestPanelLayout)
#include "tst_panellayout.moc"
