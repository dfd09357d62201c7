/*
 * Tests the Bethesda cytology form's rules with no window. Named answer sets and layouts are
 * written to the exam's Bethesda row and the user's Padrão_Bethesda row on every database engine,
 * read back and compared, and then turned into plain and RTF text that must equal strings
 * assembled by hand from N and T. Further tests cover several things: how the layout row's null
 * columns and other users' rows are read, which RTF characters are bold, underlined and sized, and
 * that the Bethesda row is created only once. They also cover the box arithmetic of
 * BethesdaHormonal::changed, and the step, message and focus that BethesdaSteps::forward returns.
 * Each *_data slot builds rows that its paired slot fetches and runs one at a time.
 */
#include "components/text/RtfDocuments.h"
#include "report/bethesda/BethesdaAnswers.h"
#include "report/bethesda/BethesdaSteps.h"
#include "report/bethesda/BethesdaText.h"
#include "report/text/RichText.h"
#include "ReportFixture.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

// The classic Bethesda form without its window: the answers of the exam's
// Bethesda row written and read back on both engines, the text the fixed
// rules make of them under the user's layout (every block reached, the
// unsatisfactory cut-off, the option pairs at 0, 1 and 100, the squamous
// "Ausentes", no microbiology), its formatting, the hormonal arithmetic and
// what "&Próximo" decides on each step. Every expected text is worked out by
// hand from the form's rules.
class tst_BethesdaText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void texts_data();
    void texts();
    void layoutRow_data();
    void layoutRow();
    // formatting and recordCreatedOnce need only the engine, so their data slots just add the
    // engine column and one row per engine through the TestDatabases helpers.
    void formatting_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void formatting();
    void recordCreatedOnce_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void recordCreatedOnce();
    void hormonal_data();
    void hormonal();
    void steps_data();
    void steps();
};

namespace {

// Line break used throughout the expected texts; texts() removes trailing breaks two characters at
// a time because this pair is two characters long.
const QString N = QStringLiteral("\r\n");
// One tab. Indents and the gaps in the hormonal columns are counted in these, so a missing or
// extra T in an expected string is a real difference.
const QString T = QStringLiteral("\t");

// Returns the named answer set, starting from a default-constructed BethesdaAnswers, so any field
// a case leaves alone keeps the struct's default. Sets may build on one another, and an unknown
// name stops the run through qFatal instead of quietly testing the defaults.
BethesdaAnswers answerSet(const QString &name)
{
    BethesdaAnswers a;
    if (name == QLatin1String("nothing"))
        return a;
    if (name == QLatin1String("none chosen")) {
        // What a store of untouched panels writes: every option index at 100.
        a.sampleEvaluation = 100;
        a.benign = 100;
        a.endocervical = 100;
        a.endometrial = 100;
        a.transition = 100;
        a.glandularOption = 100;
        return a;
    }
    if (name == QLatin1String("unsatisfactory")) {
        // Everything answered; the unsatisfactory sample cuts it all off.
        a = answerSet(QStringLiteral("every block"));
        // Option 2 is the unsatisfactory evaluation; the expected text keeps only the evaluation
        // line, with this reason after " - ", and drops every other answer copied from "every
        // block".
        a.sampleEvaluation = 2;
        a.sampleReason = QStringLiteral("material escasso ou hemorrágico");
        return a;
    }
    if (name == QLatin1String("every block")) {
        a.sampleEvaluation = 0;
        a.hormonalImpaired = false;
        // Order of the eight boxes, as the expected text reads them: superficial cornified 40,
        // pre-cornified 30, intermediate 20, deep 10, karyopyknotic index 70, then the three
        // maturation parts 10, 20 and 70.
        a.hormonal = {QStringLiteral("40"), QStringLiteral("30"), QStringLiteral("20"), QStringLiteral("10"),
                      QStringLiteral("70"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("70")};
        a.benign = 1;
        // Flags 0, 2, 5 and 6 give "Inflamação, Reparação, Citólise, Exsudato": the last flag,
        // index 6, adds the typed findingsText rather than a fixed name.
        a.findings = {true, false, true, false, false, true, true};
        a.findingsText = QStringLiteral("Exsudato");
        a.squamousAbsent = false;
        a.squamousHerpes = true;
        a.squamousChoice = QStringLiteral("Displasia leve (NIC I) TBS Baixo grau");
        // For these presence options, 1 prints "presentes", 0 prints "ausentes", and 100 prints no
        // line at all, as the other sets show.
        a.endocervical = 1;
        a.endometrial = 0;
        a.transition = 0;
        a.glandularAbsent = false;
        a.glandularOption = 0;
        // The first, fifth and ninth flags give "Bacilos, Candida sp, Leptothrix"; the ninth
        // contributes the typed microbiologyText.
        a.microbiology = {true, false, false, false, true, false, false, false, true};
        a.microbiologyText = QStringLiteral("Leptothrix");
        return a;
    }
    if (name == QLatin1String("normal, absent squamous, transition 1")) {
        a.sampleEvaluation = 1;
        a.sampleReason = QStringLiteral("presença de sangue");
        a.hormonalImpaired = true;
        a.hormonalReason = QStringLiteral("gravidez");
        a.benign = 0;
        a.squamousAbsent = true;
        a.endocervical = 0;
        // 100 leaves out the endometrial line, so the normal text lists only endocervical and
        // transition cells.
        a.endometrial = 100;
        a.transition = 1;
        // Absent glandular alterations together with option 100 write no "Alterações em células
        // epiteliais glandulares" block.
        a.glandularAbsent = true;
        a.glandularOption = 100;
        return a;
    }
    if (name == QLatin1String("typed reasons, transition 100")) {
        a.sampleEvaluation = 1;
        // "Outros" as the reason makes the text use sampleReasonText instead of the word itself,
        // as the expected "limitada por amostra com lubrificante" shows.
        a.sampleReason = QStringLiteral("Outros");
        a.sampleReasonText = QStringLiteral("amostra com lubrificante");
        a.hormonalImpaired = true;
        a.hormonalReason = QStringLiteral("Outros");
        a.hormonalReasonText = QStringLiteral("uso de hormônio");
        a.benign = 1;
        a.findings = {false, false, false, false, false, false, true};
        a.findingsText = QStringLiteral("Alterações actínicas");
        a.squamousAbsent = false;
        a.squamousPapilloma = true;
        a.endocervical = 0;
        a.endometrial = 1;
        // Transition 100 drops the transition line, while endocervical 0 and endometrial 1 still
        // write theirs.
        a.transition = 100;
        a.glandularAbsent = true;
        // "Outros" checked with nothing typed lists nothing.
        a.microbiology = {false, true, false, false, false, false, false, false, true};
        return a;
    }
    if (name == QLatin1String("impaired by the limited sample, no text")) {
        a.sampleEvaluation = 0;
        a.hormonalImpaired = true;
        // With this reason and no typed reason text, the expected output has no hormonal line at
        // all, only the evaluation.
        a.hormonalReason = QStringLiteral("amostra satisfatória mas limitada por:");
        return a;
    }
    if (name == QLatin1String("hormonal only")) {
        // No sample evaluation is set here; the "tabs, colon" case uses this set to show the
        // hormonal block on its own.
        a.hormonalImpaired = false;
        a.hormonal = {QStringLiteral("40"), QStringLiteral("30"), QStringLiteral("20"), QStringLiteral("10"),
                      QStringLiteral("70"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("70")};
        return a;
    }
    if (name == QLatin1String("squamous title alone, glandular absent only")) {
        // Squamous "Ausentes" unchecked with nothing else; glandular
        // "Ausentes" alone writes no glandular block.
        a.sampleEvaluation = 0;
        a.squamousAbsent = false;
        a.glandularAbsent = true;
        // glandularOption 1 is ignored while glandularAbsent is true: no glandular alteration
        // block is expected.
        a.glandularOption = 1;
        return a;
    }
    // qFatal ends the process, so the return only satisfies the compiler.
    qFatal("unknown answer set %s", qPrintable(name));
    return a;
}

// Maps a layout name to the BethesdaLayout it stands for. "defaults" and any unknown name give a
// default-constructed layout, and texts() compares the reader's result with this, so storeLayout
// must write exactly these values.
BethesdaLayout layoutOf(const QString &name)
{
    BethesdaLayout layout;
    if (name == QLatin1String("no gap, colon")) {
        // Paragraphs is the number of empty lines after each section: 0 leaves one N per section
        // line, the default gives N N, and 2 gives N N N, as the expected texts show.
        layout.paragraphs = 0;
        layout.colonAfter = QStringLiteral(":");
    } else if (name == QLatin1String("two lines")) {
        layout.paragraphs = 2;
    } else if (name == QLatin1String("tabs, colon")) {
        layout.colonAfter = QStringLiteral(":");
        // Each character is the tab count at one of four places on a hormonal line: before the
        // first label, between it and its value, before the second label, and between it and its
        // value. "2101" gives T T label T value label T value, and the default "1212" gives one
        // tab before each label and two before each value.
        layout.hormonalTabs[0] = QStringLiteral("0000");
        layout.hormonalTabs[1] = QStringLiteral("2101");
        // The "x" is not a digit, so it counts no tabs before "*Índice de maturação".
        layout.hormonalTabs[2] = QStringLiteral("03x1");
    }
    return layout;
}

// Writes the layout as the user's Padrão_Bethesda row (null where default).
bool storeLayout(ReportFixture &fx, const QString &name)
{
    // "defaults" writes no row at all, so the reader must fall back to the default layout when the
    // user has no row.
    if (name == QLatin1String("defaults"))
        return true;
    const BethesdaLayout l = layoutOf(name);
    // An empty colonAfter is bound as a typed null QString, so the column holds null rather than
    // text.
    return fx.exec(QStringLiteral("INSERT INTO Padrão_Bethesda (ID_Usuário, AvHormonal0, AvHormonal1, AvHormonal2, "
                                  "ParagrafoEntreTitulos, DoisPontosApos) VALUES (?, ?, ?, ?, ?, ?)"),
                   {fx.userId, l.hormonalTabs[0], l.hormonalTabs[1], l.hormonalTabs[2], l.paragraphs,
                    l.colonAfter.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(l.colonAfter)});
}

} // namespace

// Every case is repeated for each engine from TestDatabases::engines(), with the engine name
// prefixed so the row names stay unique.
void tst_BethesdaText::texts_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("expected");

    // Default layout: each section is followed by one empty line, the last, microbiology, ends
    // with a single N, and titles with no colon keep their trailing space, as in "Citológico
    // descritivo ".
    const QString everyBlock =
        N + N + QStringLiteral("Avaliação da amostra satisfatória") + N + N
        + QStringLiteral("Avaliação hormonal") + N
        + T + QStringLiteral("Células sup. corneificadas") + T + QStringLiteral("40%") + T
        + QStringLiteral("Células sup. pré-corneificadas") + T + QStringLiteral("30%") + N
        + T + QStringLiteral("Células intermediárias") + T + T + QStringLiteral("20%") + T + QStringLiteral("Células profundas")
        + T + T + QStringLiteral("10%") + N
        + T + QStringLiteral("Índice de cariopicnose") + T + T + QStringLiteral("70%") + T + QStringLiteral("*Índice de maturação")
        + T + T + QStringLiteral("10% / 20% / 70%") + N + N
        + QStringLiteral("Citológico descritivo ") + N + QStringLiteral("Alterações inflamatórias ou reparativas") + N
        + T + QStringLiteral("Inflamação, Reparação, Citólise, Exsudato") + N + N
        + QStringLiteral("Anormalidades em células epiteliais escamosas ") + N
        + T + QStringLiteral("Sugestivas de efeito citopático compatível com Herpes virus") + N
        + T + QStringLiteral("Displasia leve (NIC I) TBS Baixo grau") + N + N
        + QStringLiteral("Células glandulares ") + N + T + QStringLiteral("Células endocervicais presentes") + N
        + T + QStringLiteral("Células endometriais ausentes") + N + T + QStringLiteral("Células de transição ausentes") + N + N
        + QStringLiteral("Alterações em células epiteliais glandulares") + N
        + T + QStringLiteral("Atipias de significado indeterminado (AGUS)") + N + N
        + QStringLiteral("Microbiologia Bacilos, Candida sp, Leptothrix") + N;
    // Shared by the default, "no gap, colon" and "two lines" cases through the same answer set.
    // Only the gaps and colons differ between them.
    const QString normal =
        N + N + QStringLiteral("Avaliação da amostra satisfatória mas limitada por presença de sangue") + N + N
        + QStringLiteral("Avaliação hormonal prejudicada por gravidez") + N + N
        + QStringLiteral("Citológico descritivo ") + N + QStringLiteral("Dentro dos limites da normalidade.") + N + N
        + QStringLiteral("Células glandulares ") + N + T + QStringLiteral("Células endocervicais ausentes") + N
        + T + QStringLiteral("Células de transição presentes") + N + N;

    struct Case
    {
        const char *name;
        QString answers;
        QString layout;
        QString expected;
    };
    // Each case names an answer set and a layout, both resolved by the helpers above, and the full
    // text BethesdaText::plain must return.
    const Case cases[] = {
        {"nothing answered", QStringLiteral("nothing"), QStringLiteral("defaults"), N + N + N},
        {"100 is no answer", QStringLiteral("none chosen"), QStringLiteral("defaults"), N + N + N},
        {"every block", QStringLiteral("every block"), QStringLiteral("defaults"), everyBlock},
        {"unsatisfactory cut-off", QStringLiteral("unsatisfactory"), QStringLiteral("defaults"),
         N + N + QStringLiteral("Avaliação da amostra insatisfatória - material escasso ou hemorrágico") + N + N},
        {"normal, squamous absent, transition 1, no microbiology", QStringLiteral("normal, absent squamous, transition 1"),
         QStringLiteral("defaults"), normal},
        {"typed reasons, transition 100", QStringLiteral("typed reasons, transition 100"), QStringLiteral("defaults"),
         N + N + QStringLiteral("Avaliação da amostra satisfatória mas limitada por amostra com lubrificante") + N + N
             + QStringLiteral("Avaliação hormonal prejudicada por uso de hormônio") + N + N
             + QStringLiteral("Citológico descritivo ") + N + QStringLiteral("Alterações inflamatórias ou reparativas") + N
             + T + QStringLiteral("Alterações actínicas") + N + N
             + QStringLiteral("Anormalidades em células epiteliais escamosas ") + N
             + T + QStringLiteral("Sugestivas de efeito citopático viral por Papiloma virus") + N + N
             + QStringLiteral("Células glandulares ") + N + T + QStringLiteral("Células endocervicais ausentes") + N
             + T + QStringLiteral("Células endometriais presentes") + N + N
             + QStringLiteral("Microbiologia Lactobacilos") + N},
        {"impaired without its text", QStringLiteral("impaired by the limited sample, no text"), QStringLiteral("defaults"),
         N + N + QStringLiteral("Avaliação da amostra satisfatória") + N + N},
        {"squamous title alone", QStringLiteral("squamous title alone, glandular absent only"), QStringLiteral("defaults"),
         N + N + QStringLiteral("Avaliação da amostra satisfatória") + N + N
             + QStringLiteral("Anormalidades em células epiteliais escamosas ") + N + N},
        {"no gap, colon", QStringLiteral("normal, absent squamous, transition 1"), QStringLiteral("no gap, colon"),
         N + QStringLiteral("Avaliação da amostra: satisfatória mas limitada por presença de sangue") + N
             + QStringLiteral("Avaliação hormonal: prejudicada por gravidez") + N
             + QStringLiteral("Citológico descritivo: ") + N + QStringLiteral("Dentro dos limites da normalidade.") + N
             + QStringLiteral("Células glandulares: ") + N + T + QStringLiteral("Células endocervicais: ausentes") + N
             + T + QStringLiteral("Células de transição: presentes") + N},
        {"two lines between sections", QStringLiteral("normal, absent squamous, transition 1"), QStringLiteral("two lines"),
         N + N + N + QStringLiteral("Avaliação da amostra satisfatória mas limitada por presença de sangue") + N + N + N
             + QStringLiteral("Avaliação hormonal prejudicada por gravidez") + N + N + N
             + QStringLiteral("Citológico descritivo ") + N + QStringLiteral("Dentro dos limites da normalidade.") + N + N + N
             + QStringLiteral("Células glandulares ") + N + T + QStringLiteral("Células endocervicais ausentes") + N
             + T + QStringLiteral("Células de transição presentes") + N + N + N},
        {"hormonal tab counts", QStringLiteral("hormonal only"), QStringLiteral("tabs, colon"),
         N + N + N + QStringLiteral("Avaliação hormonal:") + N
             + QStringLiteral("Células sup. corneificadas:40%Células sup. pré-corneificadas:30%") + N
             + T + T + QStringLiteral("Células intermediárias:") + T + QStringLiteral("20%Células profundas:") + T
             + QStringLiteral("10%") + N
             // "03x1": a character that is not a digit counts no tab.
             + QStringLiteral("Índice de cariopicnose:") + T + T + T + QStringLiteral("70%*Índice de maturação:") + T
             + QStringLiteral("10% / 20% / 70%") + N + N},
    };
    // Engines form the outer loop, so every case runs once per engine, in case order.
    for (const QString &engine : TestDatabases::engines())
        for (const Case &c : cases)
            QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QString::fromLatin1(c.name)))
                << engine << c.answers << c.layout << c.expected;
}

// The answers go through the exam's Bethesda row and the layout through the
// user's Padrão_Bethesda row before the text is made.
void tst_BethesdaText::texts()
{
    QFETCH(QString, engine);
    QFETCH(QString, answers);
    QFETCH(QString, layout);
    QFETCH(QString, expected);
    VL_REPORT_FIXTURE(fx, engine);
    // The exam must exist before BethesdaRecord::open can make its Bethesda row.
    fx.addStageGroup({{QStringLiteral("Citologia"), 5}});
    fx.addExam(QStringLiteral("24000001CP"));
    QVERIFY2(storeLayout(fx, layout), qPrintable(fx.error()));

    const BethesdaAnswers given = answerSet(answers);
    BethesdaRecord record;
    // open makes or finds the exam's row, and update writes every answer field into it.
    QVERIFY2(record.open(QStringLiteral("24000001CP")), qPrintable(record.lastErrorText()));
    QVERIFY2(record.update(given), qPrintable(record.lastErrorText()));
    // A second record loads the row afresh, so equality with given shows every field survives the
    // columns of this engine.
    BethesdaRecord again;
    bool found = false;
    QVERIFY(again.load(QStringLiteral("24000001CP"), &found));
    QVERIFY(found);
    QCOMPARE(again.answers(), given);

    BethesdaLayout read;
    BethesdaLayoutReader reader;
    // Read from the database rather than built by layoutOf, so the text below depends on how the
    // reader maps the stored row.
    QVERIFY2(reader.read(fx.userId, &read), qPrintable(reader.lastErrorText()));
    QCOMPARE(read, layoutOf(layout));

    // Built from the reloaded answers, not from given, so a value lost in storage would change the
    // text.
    const QString text = BethesdaText::plain(again.answers(), read);
    QCOMPARE(text, expected);

    // The RTF carries the same lines; its plain twin drops the trailing empty ones.
    const BethesdaText::Result result = BethesdaText::generate(again.answers(), read);
    QVERIFY(result.rtf.startsWith(QStringLiteral("{\\rtf1")));
    // The plain twin is the expected text with its trailing CR LF pairs chopped: everyBlock loses
    // its last N, and "nothing answered" loses all three.
    QString twin = expected;
    while (twin.endsWith(N))
        twin.chop(2);
    QCOMPARE(result.plain, twin);
    // Turning the RTF back into plain text must give the same lines, so the two outputs cannot
    // drift apart.
    QCOMPARE(RichText::plain(result.rtf), result.plain);
}

void tst_BethesdaText::layoutRow_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("allNull");
    for (const QString &engine : TestDatabases::engines()) {
        QTest::newRow(qPrintable(engine + QStringLiteral(": every column null"))) << engine << true;
        QTest::newRow(qPrintable(engine + QStringLiteral(": every column set"))) << engine << false;
    }
}

// Null columns take the standard defaults; a row for another user changes nothing.
void tst_BethesdaText::layoutRow()
{
    QFETCH(QString, engine);
    QFETCH(bool, allNull);
    VL_REPORT_FIXTURE(fx, engine);
    // A row for a different user, with paragraphs 5 and font size 20. If the reader ignored the
    // user id, these values would show up in the result.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Padrão_Bethesda (ID_Usuário, ParagrafoEntreTitulos, FontSize) VALUES (?, 5, 20)"),
                    {fx.userId + 1000}));
    if (allNull) {
        // A row with only the user id, so every layout column is null and must read as the
        // default.
        QVERIFY(fx.exec(QStringLiteral("INSERT INTO Padrão_Bethesda (ID_Usuário) VALUES (?)"), {fx.userId}));
    } else {
        QVERIFY(fx.exec(QStringLiteral("INSERT INTO Padrão_Bethesda (ID_Usuário, AvHormonal0, AvHormonal1, AvHormonal2, "
                                       "ParagrafoEntreTitulos, DoisPontosApos, TituloNegrito, TituloSublinhado, "
                                       "SubTituloNegrito, SubTituloSublinhado, FontSize) VALUES (?, '2222', '0101', '3000', "
                                       "0, ' -', 1, 1, 1, 0, 12)"),
                        {fx.userId}));
    }
    BethesdaLayout layout;
    BethesdaLayoutReader reader;
    QVERIFY2(reader.read(fx.userId, &layout), qPrintable(reader.lastErrorText()));
    BethesdaLayout expected;
    // When every column is set, each column maps to one field. With all nulls, the expected layout
    // stays default-constructed.
    if (!allNull) {
        expected.hormonalTabs[0] = QStringLiteral("2222");
        expected.hormonalTabs[1] = QStringLiteral("0101");
        expected.hormonalTabs[2] = QStringLiteral("3000");
        expected.paragraphs = 0;
        expected.colonAfter = QStringLiteral(" -");
        expected.titleBold = true;
        expected.titleUnderline = true;
        expected.subtitleBold = true;
        expected.subtitleUnderline = false;
        expected.fontSize = 12;
    }
    QCOMPARE(layout, expected);
    // These pin the defaults themselves: tabs "1111" and "1212" and font size 10 when the row is
    // all null.
    QCOMPARE(expected.hormonalTabs[0], allNull ? QStringLiteral("1111") : QStringLiteral("2222"));
    QCOMPARE(expected.hormonalTabs[1], allNull ? QStringLiteral("1212") : QStringLiteral("0101"));
    QCOMPARE(expected.fontSize, allNull ? 10 : 12);
}

// Section titles (with the colon) bold or underlined at their first
// occurrence only, the whole text in the layout's size; the title settings
// change nothing: the text has no title line.
void tst_BethesdaText::formatting()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    // Colon ":" with bold and underlined subtitles at 12 pt. The title settings are left null here
    // and tried separately below.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Padrão_Bethesda (ID_Usuário, DoisPontosApos, SubTituloNegrito, "
                                   "SubTituloSublinhado, FontSize) VALUES (?, ':', 1, 1, 12)"),
                    {fx.userId}));
    BethesdaLayout layout;
    BethesdaLayoutReader reader;
    QVERIFY(reader.read(fx.userId, &layout));
    const BethesdaAnswers answers = answerSet(QStringLiteral("every block"));
    const BethesdaText::Result result = BethesdaText::generate(answers, layout);

    QTextDocument document;
    RichText::load(&document, result.rtf);
    // QTextCursor::charFormat gives the format of the character before the cursor, so the cursor
    // is placed one past the wanted position.
    auto formatAt = [&document](int position) {
        QTextCursor cursor(&document);
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    };
    const QString text = document.toPlainText();
    for (const QString &title : BethesdaText::sectionTitles()) {
        const QString heading = title + QStringLiteral(":");
        // indexOf finds only the first occurrence, which is the one that must carry the
        // formatting.
        const int at = int(text.indexOf(heading));
        QVERIFY2(at >= 0, qPrintable(heading));
        for (int i = 0; i < heading.size(); ++i) {
            QVERIFY2(formatAt(at + i).fontWeight() >= QFont::Bold, qPrintable(heading));
            QVERIFY2(formatAt(at + i).fontUnderline(), qPrintable(heading));
        }
        // The word after it is plain text.
        if (at + heading.size() + 1 < text.size() && text.at(at + heading.size() + 1) != QChar::ParagraphSeparator) {
            QVERIFY2(formatAt(at + int(heading.size()) + 1).fontWeight() < QFont::Bold, qPrintable(heading));
        }
    }
    // "Células endocervicais:" inside the glandular block is not a section title.
    const int cells = int(text.indexOf(QStringLiteral("Células endocervicais:")));
    QVERIFY(cells > 0);
    QVERIFY(formatAt(cells).fontWeight() < QFont::Bold);
    // Every character, empty lines too, in 12 pt Arial.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QCOMPARE(block.charFormat().fontPointSize(), 12.0);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QCOMPARE(it.fragment().charFormat().fontPointSize(), 12.0);
            QCOMPARE(it.fragment().charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
        }
    }
    // Title bold and underlined: no title line, the same text.
    BethesdaLayout titled = layout;
    titled.titleBold = true;
    titled.titleUnderline = true;
    // The generated RTF has no title line, so turning on title bold and underline must leave it
    // byte for byte the same.
    QCOMPARE(BethesdaText::generate(answers, titled).rtf, result.rtf);
    // Without the subtitle settings nothing is bold.
    BethesdaLayout plainLayout = layout;
    plainLayout.subtitleBold = false;
    plainLayout.subtitleUnderline = false;
    static const QRegularExpression bold(QStringLiteral("\\\\b(?![a-z])"));
    static const QRegularExpression underline(QStringLiteral("\\\\ul(?![a-z])"));
    QVERIFY(!BethesdaText::generate(answers, plainLayout).rtf.contains(bold));
    QVERIFY(!BethesdaText::generate(answers, plainLayout).rtf.contains(underline));
    QVERIFY(result.rtf.contains(bold));
    QVERIFY(result.rtf.contains(underline));
    // RTF sizes fonts in half-points, so 12 pt appears as \fs24.
    QVERIFY(result.rtf.contains(QStringLiteral("\\fs24")));
}

// The row is made on the first opening with the empty document, and found
// afterwards.
void tst_BethesdaText::recordCreatedOnce()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    fx.addStageGroup({{QStringLiteral("Citologia"), 5}});
    fx.addExam(QStringLiteral("24000001CP"));
    BethesdaRecord record;
    bool created = false;
    // The created flag reports whether this call inserted the row. It is checked true here and
    // false on the second open.
    QVERIFY2(record.open(QStringLiteral("24000001CP"), &created), qPrintable(record.lastErrorText()));
    QVERIFY(created);
    QCOMPARE(record.conclusion(), RtfDocuments::emptyReport());
    // Nothing answered: the yes/no columns at the schema's 0, everything else null.
    BethesdaAnswers fresh;
    fresh.hormonalImpaired = false;
    fresh.squamousAbsent = false;
    fresh.glandularAbsent = false;
    QCOMPARE(record.answers(), fresh);
    QVERIFY(!record.answers().sampleEvaluation);
    QVERIFY(!record.answers().benign);
    QVERIFY(record.open(QStringLiteral("24000001CP"), &created));
    QVERIFY(!created);
    // Exactly one row after two opens shows the second open found the row instead of inserting
    // another.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Bethesda WHERE Número_Exame = ?"), {QStringLiteral("24000001CP")}).toInt(), 1);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Conclusão FROM Bethesda")).toString(), RtfDocuments::emptyReport());
    // An exam whose row went away: the update says so.
    QVERIFY(fx.exec(QStringLiteral("DELETE FROM Bethesda")));
    QVERIFY(!record.update(answerSet(QStringLiteral("every block"))));
    QVERIFY(record.lastErrorText().contains(QStringLiteral("não foi localizado")));
}

// boxes are the eight inputs and changed is the index of the box just edited. expected holds the
// boxes afterwards, cellSum and maturationSum are the two totals as percentages, and message is 0
// on success or the id reported otherwise.
void tst_BethesdaText::hormonal_data()
{
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("changed");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("cellSum");
    QTest::addColumn<QString>("maturationSum");
    QTest::addColumn<int>("message");

    auto row = [](const char *name, const QStringList &boxes, int changed, const QStringList &expected, const char *cells,
                  const char *maturation, int message = 0) {
        QTest::newRow(name) << boxes << changed << expected << QString::fromLatin1(cells) << QString::fromLatin1(maturation)
                            << message;
    };
    // 40 + 30 give the karyopyknotic index 70; with 20 intermediate the deep cells are 10 and the sum 100%.
    row("40, 30, 20", {"40", "30", "20", "", "", "", "", ""}, 2, {"40", "30", "20", "10", "70", "", "30", "70"}, "100%", "100%");
    row("40, 30 only", {"40", "30", "", "", "", "", "", ""}, 1, {"40", "30", "", "30", "70", "", "30", "70"}, "100%", "100%");
    // A sum of 0 or less gives 100, not 100 - 0 by accident.
    row("all zero", {"0", "0", "0", "", "", "", "", ""}, 0, {"0", "0", "0", "100", "0", "", "100", "0"}, "100%", "100%");
    row("blanks count 0", {"", "", "", "", "", "", "", ""}, 0, {"", "", "", "100", "0", "", "100", "0"}, "100%", "100%");
    // 60 + 50 + 10 = 120 gives deep -20 and index 110; box 6 = 100 - 110 = -10, while the cell sum
    // still totals 100%.
    row("over 100", {"60", "50", "10", "", "", "", "", ""}, 1, {"60", "50", "10", "-20", "110", "", "-10", "110"}, "100%", "100%");
    row("negative cell", {"-10", "30", "20", "", "", "", "", ""}, 0, {"-10", "30", "20", "60", "20", "", "80", "20"}, "100%", "100%");
    // The cell sum -60 + 20 + 10 = -30 is 0 or less, so deep becomes 100 and the cell total is
    // 70%. The maturation parts 0 + -40 are also 0 or less, so box 6 is 100, giving 100 - 40 =
    // 60%.
    row("negative sum", {"-60", "20", "10", "", "", "", "", ""}, 2, {"-60", "20", "10", "100", "-40", "", "100", "-40"}, "70%", "60%");
    // Whole numbers: decimal parts are dropped, by comma or point.
    row("decimals", {"40,5", "30.7", "20", "", "", "", "", ""}, 2, {"40,5", "30.7", "20", "10", "70", "", "30", "70"}, "100%", "100%");
    // Editing box 5 only rebalances box 6: 100 - 15 - 70 = 15, and the cell boxes stay as typed.
    row("maturation first part", {"40", "30", "20", "10", "70", "15", "", ""}, 5, {"40", "30", "20", "10", "70", "15", "15", "70"},
        "100%", "100%");
    row("karyopyknotic typed over", {"40", "30", "20", "10", "50", "10", "", ""}, 4, {"40", "30", "20", "10", "50", "10", "40", "50"},
        "100%", "100%");
    // Editing box 4 does not fill the blank deep box, so the cell sum is 0%. The maturation parts
    // 0 + -5 are 0 or less, so box 6 is 100 and the total is 95%.
    row("maturation sum 0 or less", {"", "", "", "", "-5", "0", "", ""}, 4, {"", "", "", "", "-5", "0", "100", "-5"}, "0%", "95%");
    // On a non-number the boxes come back untouched. The cell sum shows the numbers it could read,
    // 30 + 20 = 50%.
    row("cell not a number", {"4a", "30", "20", "", "", "", "", ""}, 0, {"4a", "30", "20", "", "", "", "", ""}, "50%", "0%", 142);
    row("index not a number", {"40", "30", "20", "10", "7x", "", "", ""}, 4, {"40", "30", "20", "10", "7x", "", "", ""}, "100%", "0%",
        2237);
    row("maturation not a number", {"40", "30", "20", "10", "70", "abc", "", ""}, 5, {"40", "30", "20", "10", "70", "abc", "", ""},
        "100%", "0%", 142);
}

void tst_BethesdaText::hormonal()
{
    QFETCH(QStringList, boxes);
    QFETCH(int, changed);
    QFETCH(QStringList, expected);
    QFETCH(QString, cellSum);
    QFETCH(QString, maturationSum);
    QFETCH(int, message);
    BethesdaHormonal::Boxes in;
    // Boxes is indexed 0 to 7, so exactly eight strings are copied from the row.
    for (int i = 0; i < 8; ++i)
        in[i] = boxes.at(i);
    const BethesdaHormonal::Result result = BethesdaHormonal::changed(in, changed);
    QCOMPARE(result.ok, message == 0);
    QCOMPARE(result.messageId, message);
    // On failure, box names the box that caused the message, which is always the one just changed
    // in these rows.
    if (message != 0)
        QCOMPARE(result.box, changed);
    QStringList out;
    for (const QString &box : result.boxes)
        out << box;
    QCOMPARE(out, expected);
    QCOMPARE(result.cellSum, cellSum);
    QCOMPARE(result.maturationSum, maturationSum);
}

void tst_BethesdaText::steps_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("review");
    QTest::addColumn<int>("next");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");

    using F = BethesdaSteps::Focus;
    // next is the step forward moves to, or -1 when it stays put with a message and a control to
    // focus. Focus is stored as an int so it can live in a test column.
    auto row = [](const char *name, int step, const char *change, bool review, int next, const QString &message = {},
                  F focus = F::None) {
        QTest::newRow(name) << step << QString::fromLatin1(change) << review << next << message << int(focus);
    };
    row("0 none chosen", 0, "", false, -1, QStringLiteral("Escolha uma das opções."), F::EvaluationOptions);
    row("0 none chosen, 100", 0, "evaluation 100", false, -1, QStringLiteral("Escolha uma das opções."), F::EvaluationOptions);
    // With review set, step 0 without any evaluation jumps straight to step 6, the text, instead
    // of asking for an option.
    row("0 review without evaluation", 0, "", true, 6);
    row("0 satisfactory", 0, "evaluation 0", false, 1);
    row("0 limited without item", 0, "evaluation 1", false, -1, QStringLiteral("Escolha um dos itens que justifique sua resposta."),
        F::LimitedList);
    row("0 limited Outros without text", 0, "evaluation 1, Outros", false, -1, QStringLiteral("Especifique o porquê desta opção."),
        F::LimitedText);
    row("0 limited Outros with text", 0, "evaluation 1, Outros, text", false, 1);
    row("0 limited item", 0, "evaluation 1, item", false, 1);
    row("0 unsatisfactory without item", 0, "evaluation 2", false, -1,
        QStringLiteral("Escolha um dos itens que justifique sua resposta."), F::UnsatisfactoryList);
    row("0 unsatisfactory Outros without text", 0, "evaluation 2, Outros", false, -1,
        QStringLiteral("Especifique o porquê desta opção."), F::UnsatisfactoryText);
    // An unsatisfactory sample with a reason skips the remaining steps and goes to 6, just as the
    // text drops every later block.
    row("0 unsatisfactory to the text", 0, "evaluation 2, item", false, 6);
    row("1 values", 1, "hormonal", false, 2);
    row("1 negative value", 1, "hormonal negative", false, -1, QStringLiteral("Apenas são aceitos valores positivos."), F::HormonalBox);
    row("1 not a number", 1, "hormonal letters", false, -1, QStringLiteral("Digite um valor numérico."), F::HormonalBox);
    // An impaired hormonal evaluation moves on even with a negative box, because the values are
    // ignored.
    row("1 impaired, values ignored", 1, "hormonal negative, impaired", false, 2);
    row("2 normal", 2, "benign 0", false, 4);
    row("2 inflammatory without finding", 2, "benign 1", false, -1,
        QStringLiteral("Escolha uma opção que justifique a escolha anterior."), F::BenignFindings);
    row("2 inflammatory with Outros", 2, "benign 1, Outros", false, 3);
    // With benign left unchosen, step 2 moves on to 3, while the normal option 0 skips the
    // squamous step and goes to 4.
    row("2 none chosen", 2, "", false, 3);
    row("3 nothing", 3, "", false, -1, QStringLiteral("Escolha uma das opções."), F::SquamousAbsent);
    row("3 Ausentes", 3, "squamous absent", false, 4);
    row("3 list", 3, "squamous list", false, 4);
    row("4 nothing", 4, "", false, -1, QStringLiteral("Escolha uma das opções."), F::GlandularAbsent);
    row("4 option 0", 4, "glandular 0", false, 5);
    row("4 Ausentes", 4, "glandular absent", false, 5);
    row("5 to the text", 5, "", false, 6);
}

void tst_BethesdaText::steps()
{
    QFETCH(int, step);
    QFETCH(QString, change);
    QFETCH(bool, review);
    QFETCH(int, next);
    QFETCH(QString, message);
    QFETCH(int, focus);
    // The change string is read by keywords, so one row can set several fields at once, as in
    // "evaluation 1, Outros, text".
    BethesdaAnswers a;
    if (change.startsWith(QLatin1String("evaluation")))
        a.sampleEvaluation = change.section(QLatin1Char(' '), 1, 1).remove(QLatin1Char(',')).toInt();
    if (change.contains(QLatin1String("Outros"))) {
        a.sampleReason = QStringLiteral("Outros");
        // "Outros" sets both the sample reason and finding flag 6, so the same keyword serves step
        // 0 and step 2.
        a.findings[6] = true;
    }
    if (change.contains(QLatin1String("text")))
        a.sampleReasonText = QStringLiteral("lubrificante");
    if (change.contains(QLatin1String("item")))
        a.sampleReason = QStringLiteral("presença de sangue");
    if (change.startsWith(QLatin1String("hormonal"))) {
        a.hormonalImpaired = change.contains(QLatin1String("impaired"));
        // Consistent values that step 1 accepts, with box 5 blank. The negative and letters
        // keywords then spoil box 3 or box 5.
        a.hormonal = {QStringLiteral("40"), QStringLiteral("30"), QStringLiteral("20"), QStringLiteral("10"),
                      QStringLiteral("70"), QString(), QStringLiteral("30"), QStringLiteral("70")};
        if (change.contains(QLatin1String("negative")))
            a.hormonal[3] = QStringLiteral("-10");
        if (change.contains(QLatin1String("letters")))
            a.hormonal[5] = QStringLiteral("dez");
    }
    if (change.startsWith(QLatin1String("benign")))
        a.benign = change.section(QLatin1Char(' '), 1, 1).remove(QLatin1Char(',')).toInt();
    if (change == QLatin1String("squamous absent"))
        a.squamousAbsent = true;
    if (change == QLatin1String("squamous list"))
        a.squamousChoice = QStringLiteral("Carcinoma de células escamosas, invasivo");
    if (change == QLatin1String("glandular 0"))
        a.glandularOption = 0;
    if (change == QLatin1String("glandular absent"))
        a.glandularAbsent = true;

    const BethesdaSteps::Outcome outcome = BethesdaSteps::forward(step, a, review);
    QCOMPARE(outcome.next, next);
    QCOMPARE(outcome.message, message);
    QCOMPARE(int(outcome.focus), focus);
    // The box is checked only when the negative value actually stops the step; the impaired row
    // moves on and is skipped.
    if (change.contains(QLatin1String("negative")) && next < 0)
        QCOMPARE(outcome.box, 3);
    if (change.contains(QLatin1String("letters")))
        QCOMPARE(outcome.box, 5);
}

// QTEST_MAIN supplies main() and runs each private slot with every row of its data slot.
QTEST_MAIN(tst_BethesdaText)
#include "tst_bethesdatext.moc"
