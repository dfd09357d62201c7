/*
 * Tests the questionnaire answers, the text built from them and their storage. Named answer sets
 * from answerSet and layouts from layoutOf drive the data-driven slots. texts compares three
 * renderings against hand-built strings, conclusions checks the summary line, and refusals builds
 * partial answers to check each validation message and section key. The JSON slots check the round
 * trip, refused input and lenient reading. formatting inspects the character formats of the
 * generated RTF in a QTextDocument, while layoutRow and store run on each engine through
 * ReportFixture; texts, conclusions and jsonRoundTrip call normalise first.
 */
#include "report/bethesda/Bethesda2006Answers.h"
#include "report/bethesda/Bethesda2006Store.h"
#include "report/text/RichText.h"
#include "ReportFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

// The 2006 questionnaire without its window: answers to text (every section,
// the cut-offs of a rejected and of an unsatisfactory sample, the layout
// settings) and to the JSON of Respostas and back, on both engines through
// the Bethesda2006 row. The expected texts are worked out by hand from the
// rules of docs/bethesda2006-answers.md.
class tst_Bethesda2006 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void texts_data();
    void texts();
    void conclusions_data();
    void conclusions();
    void refusals_data();
    void refusals();
    void jsonRoundTrip_data();
    void jsonRoundTrip();
    void jsonRefused_data();
    void jsonRefused();
    void jsonPartial();
    void formatting();
    void layoutRow_data();
    void layoutRow();
    // Adds the engine column and the engine rows through the TestDatabases helpers; store reads
    // that column as "engine".
    void store_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void store();
};

namespace {

// N is the line break of generated text, and T indents each item of the descriptive diagnosis.
const QString N = QStringLiteral("\r\n");
const QString T = QStringLiteral("\t");
const QString Title = QStringLiteral("Exame citopatológico cervicovaginal");
// Title opens every expected text, and Conformity closes it unless the layout turns it off.
const QString Conformity =
    QStringLiteral("Laudo emitido de acordo com a Nomenclatura Brasileira para Laudos Cervicais e Condutas Preconizadas (2006).");

// An unknown name aborts the run through qFatal; "empty" gives default-constructed answers, which
// count as not answered.
Bethesda2006Answers answerSet(const QString &name)
{
    using A = Bethesda2006Answers;
    A a;
    if (name == QLatin1String("negative")) {
        a.adequacy = A::Adequacy::Satisfactory;
        a.epithelia = {QStringLiteral("escamoso"), QStringLiteral("glandular")};
        a.normal = true;
        a.benign = {QStringLiteral("inflamacao")};
        a.microbiology = {QStringLiteral("lactobacillus"), QStringLiteral("cocos")};
    } else if (name == QLatin1String("rejected")) {
        a.rejected = true;
        a.rejectionReasons = {QStringLiteral("lamina-danificada"), QStringLiteral("causas-alheias")};
        a.rejectionExternal = QStringLiteral("frasco quebrado no transporte");
        // Answered before the sample was rejected; left out of the text.
        a.adequacy = A::Adequacy::Satisfactory;
        a.normal = true;
        a.microbiology = {QStringLiteral("candida")};
    } else if (name == QLatin1String("unsatisfactory")) {
        a.adequacy = A::Adequacy::Unsatisfactory;
        a.unsatisfactoryReasons = {QStringLiteral("sangue"), QStringLiteral("outros")};
        a.unsatisfactoryOther = QStringLiteral("lâmina com lubrificante.");
        a.epithelia = {QStringLiteral("escamoso")};
        a.microbiology = {QStringLiteral("candida")};
        a.conclusionNote = QStringLiteral("Repetir a coleta.");
    } else if (name == QLatin1String("atypias")) {
        a.adequacy = A::Adequacy::Satisfactory;
        a.benign = {QStringLiteral("outras")};
        a.benignOther = QStringLiteral("alterações actínicas");
        a.undetermined = {QStringLiteral("asc-h")};
        // normalise turns this into lsil then hsil, the order used in the expected text and in
        // jsonPartial.
        a.squamous = {QStringLiteral("hsil"), QStringLiteral("lsil")};  // stored in catalogue order
        a.glandular = {QStringLiteral("adenocarcinoma-in-situ")};
        a.otherNeoplasia = QStringLiteral("Sarcoma");
        a.endometrialCells = true;
        a.microbiology = {QStringLiteral("outros")};
        a.microbiologyOther = QStringLiteral("Leptothrix");
    } else if (name == QLatin1String("empty")) {
    } else {
        qFatal("unknown answer set %s", qPrintable(name));
    }
    return a;
}

// Any other name, such as "defaults", gives the default-constructed layout.
Bethesda2006Layout layoutOf(const QString &name)
{
    Bethesda2006Layout l;
    if (name == QLatin1String("no colon, no gap, no closing line")) {
        // With no colon, a section name is followed only by a space, as in "Avaliação
        // pré-analítica Amostra aceita."; 0 paragraphs puts one line break between sections
        // instead of two.
        l.colonAfter = QString();
        l.paragraphs = 0;
        l.conformityPrint = false;
    } else if (name == QLatin1String("no conclusion")) {
        l.conclusionPrint = false;
    } else if (name == QLatin1String("two lines, dash")) {
        // Sections end up three line breaks apart: the break count is paragraphs plus one, since 0
        // gives one break and the default gives two.
        l.paragraphs = 2;
        l.colonAfter = QStringLiteral(" -");
    }
    return l;
}

// Codes become words ("inflamacao" prints as "inflamação", "lactobacillus" as "Lactobacillus sp"),
// and the epithelia line follows adequacy after a single break rather than a section gap.
const QString kNegative = Title + N + N + QStringLiteral("Avaliação pré-analítica: Amostra aceita.") + N + N
    + QStringLiteral("Adequabilidade do material: Satisfatória.") + N
    + QStringLiteral("Epitélios representados na amostra: escamoso, glandular.") + N + N
    + QStringLiteral("Diagnóstico descritivo:") + N + T + QStringLiteral("Dentro dos limites da normalidade no material examinado.") + N
    + T + QStringLiteral("Alterações celulares benignas reativas ou reparativas: inflamação.") + N + N
    + QStringLiteral("Microbiologia: Lactobacillus sp; Cocos.") + N + N
    + QStringLiteral("Conclusão: Negativo para lesão intraepitelial ou malignidade.") + N + N + Conformity;

} // namespace

// Each row names an answer set, a layout and the whole expected text.
void tst_Bethesda2006::texts_data()
{
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("expected");

    QTest::newRow("negative") << QStringLiteral("negative") << QStringLiteral("defaults") << kNegative;
    // A rejected sample keeps only the pre-analytical section and the conclusion. Reasons are
    // joined with "; ", and the external cause follows its reason after a colon; the adequacy,
    // diagnosis and microbiology answers are left out.
    QTest::newRow("rejected: the pre-analytical section only")
        << QStringLiteral("rejected") << QStringLiteral("defaults")
        << Title + N + N
               + QStringLiteral("Avaliação pré-analítica: Amostra rejeitada por: lâmina danificada ou ausente; causas alheias ao "
                                "laboratório: frasco quebrado no transporte.")
               + N + N + QStringLiteral("Conclusão: Amostra rejeitada.") + N + N + Conformity;
    QTest::newRow("unsatisfactory: no diagnosis nor microbiology")
        << QStringLiteral("unsatisfactory") << QStringLiteral("no colon, no gap, no closing line")
        << Title + N + QStringLiteral("Avaliação pré-analítica Amostra aceita.") + N
               + QStringLiteral("Adequabilidade do material Insatisfatória para avaliação oncótica devido a: sangue em mais de 75% "
                                "do esfregaço; lâmina com lubrificante.")
               + N + QStringLiteral("Epitélios representados na amostra: escamoso.") + N
               + QStringLiteral("Conclusão Amostra insatisfatória para avaliação oncótica.") + N
               + QStringLiteral("Repetir a coleta.");
    // The conclusion is off but conformity is on, so the conformity line directly follows
    // microbiology; "outras" in the benign list is replaced by benignOther.
    QTest::newRow("atypias, no conclusion")
        << QStringLiteral("atypias") << QStringLiteral("no conclusion")
        << Title + N + N + QStringLiteral("Avaliação pré-analítica: Amostra aceita.") + N + N
               + QStringLiteral("Adequabilidade do material: Satisfatória.") + N + N + QStringLiteral("Diagnóstico descritivo:") + N
               + T + QStringLiteral("Alterações celulares benignas reativas ou reparativas: alterações actínicas.") + N
               + T + QStringLiteral("Células atípicas de significado indeterminado: escamosas, não se podendo afastar lesão "
                                    "intraepitelial de alto grau (ASC-H).")
               + N + T
               + QStringLiteral("Atipias em células escamosas: lesão intraepitelial de baixo grau (compreendendo efeito citopático "
                                "pelo HPV e neoplasia intraepitelial cervical grau I); lesão intraepitelial de alto grau "
                                "(compreendendo neoplasias intraepiteliais cervicais graus II e III).")
               + N + T + QStringLiteral("Atipias em células glandulares: adenocarcinoma in situ.") + N
               + T + QStringLiteral("Outras neoplasias malignas: Sarcoma.") + N
               + T + QStringLiteral("Presença de células endometriais (na pós-menopausa ou acima de 40 anos, fora do período "
                                    "menstrual).")
               + N + N + QStringLiteral("Microbiologia: Leptothrix.") + N + N + Conformity;
    // The dash replaces only the colon after section names; the colon inside "rejeitada por:" is
    // part of the content and stays.
    QTest::newRow("two lines and a dash")
        << QStringLiteral("rejected") << QStringLiteral("two lines, dash")
        << Title + N + N + N
               + QStringLiteral("Avaliação pré-analítica - Amostra rejeitada por: lâmina danificada ou ausente; causas alheias ao "
                                "laboratório: frasco quebrado no transporte.")
               + N + N + N + QStringLiteral("Conclusão - Amostra rejeitada.") + N + N + N + Conformity;
}

// Three routes must give the same text: plain(), the plain member of generate(), and generate()'s
// RTF turned back into plain text by RichText.
void tst_Bethesda2006::texts()
{
    QFETCH(QString, answers);
    QFETCH(QString, layout);
    QFETCH(QString, expected);
    Bethesda2006Answers a = answerSet(answers);
    a.normalise();
    QCOMPARE(Bethesda2006Text::plain(a, layoutOf(layout)), expected);
    const Bethesda2006Text::Result result = Bethesda2006Text::generate(a, layoutOf(layout));
    QCOMPARE(result.plain, expected);
    QCOMPARE(RichText::plain(result.rtf), expected);
}

void tst_Bethesda2006::conclusions_data()
{
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("expected");
    QTest::newRow("negative") << QStringLiteral("negative") << QStringLiteral("Negativo para lesão intraepitelial ou malignidade.");
    QTest::newRow("rejected") << QStringLiteral("rejected") << QStringLiteral("Amostra rejeitada.");
    QTest::newRow("unsatisfactory") << QStringLiteral("unsatisfactory") << QStringLiteral("Amostra insatisfatória para avaliação oncótica.");
    // Items are joined with "; " and end with a period; benign changes and endometrial cells,
    // though answered, are not part of the conclusion.
    QTest::newRow("atypias") << QStringLiteral("atypias")
                             << QStringLiteral("Células escamosas atípicas de significado indeterminado, não se podendo afastar lesão "
                                               "intraepitelial de alto grau (ASC-H); Lesão intraepitelial escamosa de baixo grau; "
                                               "Lesão intraepitelial escamosa de alto grau; Adenocarcinoma in situ; Outra neoplasia "
                                               "maligna: Sarcoma.");
    // Answers with nothing chosen produce no conclusion text.
    QTest::newRow("not answered") << QStringLiteral("empty") << QString();
}

void tst_Bethesda2006::conclusions()
{
    QFETCH(QString, answers);
    QFETCH(QString, expected);
    Bethesda2006Answers a = answerSet(answers);
    a.normalise();
    QCOMPARE(a.conclusion(), expected);
}

void tst_Bethesda2006::refusals_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("section");
    // Each row's name doubles as its change; message is read as UTF-8 for the accents, and an
    // empty message and section mean the answers are accepted.
    auto row = [](const char *change, const char *message, const char *section) {
        QTest::newRow(change) << QString::fromLatin1(change) << QString::fromUtf8(message) << QString::fromLatin1(section);
    };
    row("complete negative", "", "");
    row("complete rejected", "", "");
    row("complete unsatisfactory", "", "");
    row("complete atypias", "", "");
    row("nothing", "Escolha a adequabilidade do material.", "adequabilidade");
    row("rejected without reason", "Escolha o motivo da rejeição da amostra.", "avaliacaoPreAnalitica");
    row("rejected, external causes not told", "Especifique as causas alheias ao laboratório.", "avaliacaoPreAnalitica");
    row("rejected, other causes not told", "Especifique as outras causas da rejeição da amostra.", "avaliacaoPreAnalitica");
    row("unsatisfactory without reason", "Escolha o motivo de o material ser insatisfatório.", "adequabilidade");
    row("unsatisfactory, other not told", "Especifique o outro motivo de o material ser insatisfatório.", "adequabilidade");
    row("satisfactory without diagnosis", "Escolha ao menos um item do diagnóstico descritivo.", "diagnosticoDescritivo");
    row("normal with an atypia", "\"Dentro dos limites da normalidade\" não pode ser escolhido junto com atipias celulares.",
        "diagnosticoDescritivo");
    row("benign other not told", "Especifique as outras alterações celulares benignas.", "diagnosticoDescritivo");
    row("microbiology other not told", "Especifique os outros achados da microbiologia.", "microbiologia");
}

void tst_Bethesda2006::refusals()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    QFETCH(QString, section);
    using A = Bethesda2006Answers;
    A a;
    // mid(9) drops "complete " (nine characters), so "complete negative" loads the "negative" set.
    if (change.startsWith(QLatin1String("complete ")))
        a = answerSet(change.mid(9));
    else if (change.startsWith(QLatin1String("rejected"))) {
        // Every rejected row gets a blank rejectionOther, but only the "other causes" row chooses
        // "outras-causas", which makes that blank the text refused there.
        a.rejected = true;
        if (change.contains(QLatin1String("external")))
            a.rejectionReasons = {QStringLiteral("causas-alheias")};
        if (change.contains(QLatin1String("other causes")))
            a.rejectionReasons = {QStringLiteral("identificacao"), QStringLiteral("outras-causas")};
        a.rejectionOther = QStringLiteral("   ");
    } else if (change.startsWith(QLatin1String("unsatisfactory"))) {
        a.adequacy = A::Adequacy::Unsatisfactory;
        // "other" matches only "unsatisfactory, other not told"; "without reason" leaves the
        // reason list empty.
        if (change.contains(QLatin1String("other")))
            a.unsatisfactoryReasons = {QStringLiteral("outros")};
    } else if (change != QLatin1String("nothing")) {
        a.adequacy = A::Adequacy::Satisfactory;
        if (change.startsWith(QLatin1String("normal"))) {
            a.normal = true;
            a.squamous = {QStringLiteral("lsil")};
        } else if (change.startsWith(QLatin1String("benign"))) {
            a.benign = {QStringLiteral("outras")};
        } else if (change.startsWith(QLatin1String("microbiology"))) {
            // normal is set so the diagnosis check passes and the refusal comes from microbiology.
            a.normal = true;
            a.microbiology = {QStringLiteral("outros")};
        }
    }
    // Starts as "?" so the test shows that refusal overwrites it, with an empty key when the
    // answers pass.
    QString where = QStringLiteral("?");
    QCOMPARE(a.refusal(&where), message);
    QCOMPARE(where, section);
}

// Covers every named set, including the empty answers.
void tst_Bethesda2006::jsonRoundTrip_data()
{
    QTest::addColumn<QString>("answers");
    for (const char *name : {"empty", "negative", "rejected", "unsatisfactory", "atypias"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Answers to JSON and back give the same answers and the same text.
void tst_Bethesda2006::jsonRoundTrip()
{
    QFETCH(QString, answers);
    Bethesda2006Answers a = answerSet(answers);
    a.normalise();
    const QByteArray json = a.toJson();
    Bethesda2006Answers back;
    QString error;
    QVERIFY2(Bethesda2006Answers::fromJson(json, &back, &error), qPrintable(error));
    QCOMPARE(back, a);
    // Encoding the decoded answers gives the same bytes again, so the output is stable.
    QCOMPARE(back.toJson(), json);
    QCOMPARE(Bethesda2006Text::plain(back, Bethesda2006Layout()), Bethesda2006Text::plain(a, Bethesda2006Layout()));
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    // Each document carries its format name and version 1 at the top level.
    QCOMPARE(root.value(QStringLiteral("formato")).toString(), QStringLiteral("vellumar.bethesda2006"));
    QCOMPARE(root.value(QStringLiteral("versao")).toInt(), 1);
}

void tst_Bethesda2006::jsonRefused_data()
{
    // error holds a fragment of the expected message; jsonRefused checks it with contains.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    // A valid opening with the format, the version and a trailing comma; each row adds one member
    // and closes the object.
    const QByteArray head = R"({"formato":"vellumar.bethesda2006","versao":1,)";
    QTest::newRow("not JSON") << QByteArray("{\"formato\":") << QStringLiteral("não puderam ser lidas");
    QTest::newRow("not an object") << QByteArray("[1, 2]") << QStringLiteral("não são um objeto JSON");
    QTest::newRow("another format") << QByteArray(R"({"formato":"outro","versao":1})") << QStringLiteral("\"vellumar.bethesda2006\"");
    QTest::newRow("a later version") << QByteArray(R"({"formato":"vellumar.bethesda2006","versao":2})")
                                     << QStringLiteral("A versão 2 das respostas");
    QTest::newRow("unknown code") << head + R"("diagnosticoDescritivo":{"atipiasEscamosas":["lsil","nic-4"]}})"
                                  << QStringLiteral("\"diagnosticoDescritivo.atipiasEscamosas\" tem o código desconhecido \"nic-4\"");
    // A code that is valid for benign changes is refused under microbiology, because codes are
    // checked against the list they appear in.
    QTest::newRow("code of another list") << head + R"("microbiologia":{"itens":["inflamacao"]}})"
                                          << QStringLiteral("\"microbiologia.itens\" tem o código desconhecido \"inflamacao\"");
    QTest::newRow("flag of the wrong kind") << head + R"("avaliacaoPreAnalitica":{"rejeitada":"sim"}})"
                                            << QStringLiteral("\"avaliacaoPreAnalitica.rejeitada\" deveria ser verdadeiro ou falso");
    QTest::newRow("text of the wrong kind") << head + R"("conclusao":{"observacao":7}})"
                                            << QStringLiteral("\"conclusao.observacao\" deveria ser um texto");
    QTest::newRow("unknown adequacy") << head + R"("adequabilidade":{"resultado":"otima"}})"
                                      << QStringLiteral("\"adequabilidade.resultado\" tem o código desconhecido \"otima\"");
    QTest::newRow("list of the wrong kind") << head + R"("adequabilidade":{"epitelios":"escamoso"}})"
                                            << QStringLiteral("\"adequabilidade.epitelios\" deveria ser uma lista");
}

void tst_Bethesda2006::jsonRefused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    // Pre-filled and compared afterwards, which shows that a refused document leaves the target
    // answers unchanged.
    Bethesda2006Answers kept = answerSet(QStringLiteral("negative"));
    const Bethesda2006Answers before = kept;
    QString why;
    QVERIFY(!Bethesda2006Answers::fromJson(json, &kept, &why));
    QVERIFY2(why.contains(error), qPrintable(why));
    QCOMPARE(kept, before);
}

// Members left out count as not answered; lists come back in catalogue
// order without repeats; texts of unchosen items are dropped; unknown
// members are ignored.
void tst_Bethesda2006::jsonPartial()
{
    // The members come in a different order. The repeated "hsil" collapses into {"lsil", "hsil"},
    // the null neoplasia reads as unanswered, and "esquecido" is dropped because the microbiology
    // list is empty.
    const QByteArray json = R"({"versao":1,"formato":"vellumar.bethesda2006","extra":{"x":1},)"
                            R"("diagnosticoDescritivo":{"atipiasEscamosas":["hsil","lsil","hsil"],"outrasNeoplasias":null},)"
                            R"("microbiologia":{"itens":[],"outros":"esquecido"}})";
    Bethesda2006Answers read;
    QString error;
    QVERIFY2(Bethesda2006Answers::fromJson(json, &read, &error), qPrintable(error));
    Bethesda2006Answers expected;
    // Every member except the squamous list keeps its default.
    expected.squamous = {QStringLiteral("lsil"), QStringLiteral("hsil")};
    QCOMPARE(read, expected);
}

void tst_Bethesda2006::layoutRow_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("allNull");
    for (const QString &engine : TestDatabases::engines()) {
        // Two rows per engine: one of explicit nulls and one with every column set.
        QTest::newRow(qPrintable(engine + QStringLiteral(": every column null"))) << engine << true;
        QTest::newRow(qPrintable(engine + QStringLiteral(": every column set"))) << engine << false;
    }
}

void tst_Bethesda2006::layoutRow()
{
    QFETCH(QString, engine);
    QFETCH(bool, allNull);
    VL_REPORT_FIXTURE(fx, engine);
    if (allNull) {
        // The schema's defaults do not apply to explicit nulls.
        QVERIFY(fx.exec(QStringLiteral("INSERT INTO Padrao_Bethesda2006 (ID_Usuario, ConclusaoImprimir, ConformidadeImprimir, "
                                       "DoisPontosApos, ParagrafoEntreTitulos, TituloNegrito, TituloItalico, TituloSublinhado, "
                                       "SubTituloNegrito, SubTituloItalico, SubTituloSublinhado) VALUES (?, NULL, NULL, NULL, "
                                       "NULL, NULL, NULL, NULL, NULL, NULL, NULL)"),
                        {fx.userId}));
    } else {
        // Column by column, 0 and 1 map to the flags, ' =' to colonAfter and 3 to paragraphs,
        // matching expected below.
        QVERIFY(fx.exec(QStringLiteral("INSERT INTO Padrao_Bethesda2006 (ID_Usuario, ConclusaoImprimir, ConformidadeImprimir, "
                                       "DoisPontosApos, ParagrafoEntreTitulos, TituloNegrito, TituloItalico, TituloSublinhado, "
                                       "SubTituloNegrito, SubTituloItalico, SubTituloSublinhado) VALUES (?, 0, 0, ' =', 3, 0, 1, "
                                       "0, 0, 1, 0)"),
                        {fx.userId}));
    }
    Bethesda2006Store store;
    Bethesda2006Layout layout;
    // readLayout returns false on a failed read, and its error text is shown then.
    QVERIFY2(store.readLayout(fx.userId, &layout), qPrintable(store.lastErrorText()));
    Bethesda2006Layout expected;
    if (!allNull) {
        expected.conclusionPrint = false;
        expected.conformityPrint = false;
        expected.colonAfter = QStringLiteral(" =");
        expected.paragraphs = 3;
        expected.titleBold = false;
        expected.titleItalic = true;
        expected.titleUnderline = false;
        expected.subtitleBold = false;
        expected.subtitleItalic = true;
        expected.subtitleUnderline = false;
    }
    QCOMPARE(layout, expected);
    // A user without a row gets the defaults too.
    QVERIFY(store.readLayout(fx.userId + 1000, &layout));
    QCOMPARE(layout, Bethesda2006Layout());
}

// The title line carries the title settings, the section names the
// subtitle settings, the rest is plain Arial 10.
void tst_Bethesda2006::formatting()
{
    Bethesda2006Layout layout;
    layout.titleBold = false;
    layout.titleItalic = true;
    layout.titleUnderline = true;
    layout.subtitleBold = true;
    layout.subtitleItalic = false;
    layout.subtitleUnderline = false;
    Bethesda2006Answers a = answerSet(QStringLiteral("negative"));
    const Bethesda2006Text::Result result = Bethesda2006Text::generate(a, layout);
    QTextDocument document;
    RichText::load(&document, result.rtf);
    const QString text = document.toPlainText();
    // A cursor's charFormat is that of the character before it, so position + 1 reads the
    // character at position.
    auto formatAt = [&document](int position) {
        QTextCursor cursor(&document);
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    };
    const QTextCharFormat title = formatAt(0);
    QVERIFY(title.fontItalic());
    QVERIFY(title.fontUnderline());
    QVERIFY(title.fontWeight() < QFont::Bold);
    for (const QString &name : Bethesda2006Text::sections()) {
        // Each section name is found together with its colon; at > 0 holds because the title comes
        // first.
        const int at = int(text.indexOf(name + QStringLiteral(":")));
        QVERIFY2(at > 0, qPrintable(name));
        // i runs up to name.size() so the colon is covered as well as the name.
        for (int i = 0; i <= name.size(); ++i) {
            QVERIFY2(formatAt(at + i).fontWeight() >= QFont::Bold, qPrintable(name));
            QVERIFY2(!formatAt(at + i).fontUnderline(), qPrintable(name));
        }
        // at + size is the colon, + 1 the space and + 2 the first content character; "Diagnóstico
        // descritivo:" is followed by a line break, so that section skips the check.
        const QTextCharFormat after = formatAt(at + int(name.size()) + 2);
        if (text.at(at + name.size() + 1) == QLatin1Char(' '))
            QVERIFY2(after.fontWeight() < QFont::Bold, qPrintable(name));
    }
    // The closing line is looked up by its full text and must sit after the title.
    const int closing = int(text.indexOf(Conformity));
    QVERIFY(closing > 0);
    QVERIFY(formatAt(closing).fontWeight() < QFont::Bold);
    QCOMPARE(formatAt(closing).fontPointSize(), 10.0);
}

// Stored on both engines: the row written once and updated afterwards, its
// columns (answers, text, RTF, user, date), and read back.
void tst_Bethesda2006::store()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    const QString number = QStringLiteral("24000007CP");
    Bethesda2006Store store;
    Bethesda2006Answers read;
    // found starts true so the test shows that load clears it; with no row, load still succeeds.
    bool found = true;
    QVERIFY(store.load(number, &read, &found));
    QVERIFY(!found);

    const QDateTime first(QDate(2024, 3, 15), QTime(10, 30));
    // setNow fixes the time written to Data_Alteracao, so it can be compared exactly.
    store.setNow(first);
    Bethesda2006Answers given = answerSet(QStringLiteral("atypias"));
    QVERIFY2(store.save(number, given, Bethesda2006Layout(), fx.userId), qPrintable(store.lastErrorText()));
    // Normalised only after saving, because the store writes the normalised form, as the Respostas
    // and read-back comparisons below require.
    given.normalise();
    // text() holds the plain text of the last save.
    QCOMPARE(store.text(), Bethesda2006Text::plain(given, Bethesda2006Layout()));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Bethesda2006 WHERE Numero_Exame = ?"), {number}).toInt(), 1);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Respostas FROM Bethesda2006 WHERE Numero_Exame = ?"), {number}).toString(),
             QString::fromUtf8(given.toJson()));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Texto FROM Bethesda2006 WHERE Numero_Exame = ?"), {number}).toString(), store.text());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Texto_RTF FROM Bethesda2006 WHERE Numero_Exame = ?"), {number}).toString(), store.rtf());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Usuario FROM Bethesda2006 WHERE Numero_Exame = ?"), {number}).toInt(), fx.userId);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Data_Alteracao FROM Bethesda2006 WHERE Numero_Exame = ?"), {number}).toDateTime(), first);
    QVERIFY(store.load(number, &read, &found));
    QVERIFY(found);
    QCOMPARE(read, given);

    // Stored again: the same row, the new answers.
    const QDateTime second(QDate(2024, 3, 16), QTime(8, 0));
    store.setNow(second);
    Bethesda2006Layout layout = layoutOf(QStringLiteral("no conclusion"));
    QVERIFY(store.save(number, answerSet(QStringLiteral("negative")), layout, fx.userId));
    // The whole table still holds one row, because saving the same exam again updates it.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Bethesda2006")).toInt(), 1);
    QVERIFY(store.load(number, &read, &found));
    // Compared without normalise, since the negative set is already in catalogue order.
    QCOMPARE(read, answerSet(QStringLiteral("negative")));
    // The layout of this save drops the conclusion from the stored text.
    QVERIFY(!store.text().contains(QStringLiteral("Conclusão")));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Data_Alteracao FROM Bethesda2006")).toDateTime(), second);

    // Answers that cannot be read are told, never replaced by empty ones.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Bethesda2006 SET Respostas = ?"), {QStringLiteral("{\"formato\":\"vellumar.bethesda2006\",\"versao\":9}")}));
    Bethesda2006Answers untouched = answerSet(QStringLiteral("rejected"));
    // load fails, names the version in its error, and leaves the passed answers as they were.
    QVERIFY(!store.load(number, &untouched, &found));
    QVERIFY(store.lastErrorText().contains(QStringLiteral("versão 9")));
    QCOMPARE(untouched, answerSet(QStringLiteral("rejected")));
}

QTEST_MAIN(tst_Bethesda2006)
#include "tst_bethesda2006.moc"
