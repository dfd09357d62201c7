/*
 * Tests the coding logic against each database engine TestDatabases lists. Every test builds a
 * fresh ReportFixture and a Coding helper, which seeds the code tables, two organs, an ICD-10 and
 * an ICD-O stage, and one exam. reportText attaches codes through ExamCoding::add, builds lines
 * with CodeLines for one layout key, and compares them with the plain text of the RTF that
 * reportText returns. The other tests check the RTF character format against CodeStageSettings,
 * save and load of those settings, and how ExamCodeRecord matches organ and table and handles a
 * row deleted under it.
 */
#include "app/MessageService.h"
#include "components/datalibrary/CodeStageSettings.h"
#include "components/datalibrary/ExamCodeRecord.h"
#include "report/coding/CodeLines.h"
#include "report/coding/ExamCoding.h"
#include "report/text/RichText.h"
#include "ReportFixture.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

// The coding logic on both engines: the report text of every layout key
// from codes attached through the logic (organs changing between runs of
// codes or not), the order of the exam's codes, the font of the text, and
// the settings record written and read back.
class tst_ExamCoding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportText_data();
    void reportText();
    // These _data functions only add one row per engine, so each test runs once on every engine.
    void reportFont_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void reportFont();
    void settingsRoundTrip_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void settingsRoundTrip();
    void examCodeRecord_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void examCodeRecord();
};

namespace {

// The one exam every test codes; Coding creates it, so codes can be attached to it.
const QString Number = QStringLiteral("24000001AP");

// Code tables, organs and the two coding stages of the fixture's exam type.
struct Coding
{
    // Held by reference, so a Coding must not outlive the fixture it seeds.
    ReportFixture &fx;
    int icd10Stage = 0;
    int icdOStage = 0;
    QHash<QString, int> codes;   // "K29.5" -> ID_CID10, "T:C16.9" / "M:8140/3" -> ICD-O ids
    QHash<QString, int> organs;  // name -> id_orgão

    // addStageGroup returns configuration ids in the order given, so index 0 is the kind-2 stage
    // and index 1 is the kind-4 stage. Each id is taken with lastId right after its insert, before
    // the next insert changes it.
    explicit Coding(ReportFixture &fixture)
        : fx(fixture)
    {
        const QList<int> configs = fx.addStageGroup({{QStringLiteral("CID-10"), 2}, {QStringLiteral("CID-O"), 4}});
        icd10Stage = configs.at(0);
        icdOStage = configs.at(1);
        const QList<std::pair<QString, QString>> icd10{
            {QStringLiteral("K29.5"), QStringLiteral("Gastrite crônica, sem outra especificação")},
            {QStringLiteral("K31.7"), QStringLiteral("Pólipo do estômago e do duodeno")},
            {QStringLiteral("K20"), QStringLiteral("Esofagite")},
            {QStringLiteral("K63.5"), QStringLiteral("Pólipo do cólon")}};
        for (const auto &[code, text] : icd10) {
            fx.exec(QStringLiteral("INSERT INTO CID10 (Código, Texto) VALUES (?, ?)"), {code, text});
            codes.insert(code, fx.lastId(QStringLiteral("CID10"), QStringLiteral("ID_CID10")));
        }
        fx.exec(QStringLiteral("INSERT INTO CID_OT (Número, Topo) VALUES (?, ?)"), {QStringLiteral("C16.9"), QStringLiteral("Estômago, SOE")});
        codes.insert(QStringLiteral("T:C16.9"), fx.lastId(QStringLiteral("CID_OT"), QStringLiteral("ID_Topo")));
        fx.exec(QStringLiteral("INSERT INTO CID_OM (Número, Morfo) VALUES (?, ?)"), {QStringLiteral("8140/3"), QStringLiteral("Adenocarcinoma, SOE")});
        codes.insert(QStringLiteral("M:8140/3"), fx.lastId(QStringLiteral("CID_OM"), QStringLiteral("ID_Morfo")));
        for (const QString &organ : {QStringLiteral("Estômago"), QStringLiteral("Duodeno")}) {
            fx.exec(QStringLiteral("INSERT INTO Orgão (orgão, ID_Exame_Tipo) VALUES (?, ?)"), {organ, fx.examType});
            organs.insert(organ, fx.lastId(QStringLiteral("Orgão"), QStringLiteral("id_orgão")));
        }
        fx.addExam(Number);
    }

    // Sets only arrangement and content and leaves every font field at its CodeStageSettings
    // default. Returns whether the save succeeded, which reportText checks.
    bool settings(int stage, int arrangement, int content)
    {
        CodeStageSettings s(fx.connectionName());
        s.arrangement = arrangement;
        s.content = content;
        return s.save(stage);
    }
};

} // namespace

void tst_ExamCoding::reportText_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("icd10");
    QTest::addColumn<QStringList>("attach");  // "code@organ" in attaching order
    QTest::addColumn<int>("arrangement");
    QTest::addColumn<int>("content");
    QTest::addColumn<QString>("expected");

    const QString t1 = QStringLiteral("Gastrite crônica, sem outra especificação");
    const QString t2 = QStringLiteral("Pólipo do estômago e do duodeno");
    const QStringList oneOrgan{QStringLiteral("K29.5@Estômago"), QStringLiteral("K31.7@Estômago")};
    // Attached stomach, oesophagus, none: listed none, oesophagus, stomach.
    const QStringList organsChange{QStringLiteral("K29.5@Estômago"), QStringLiteral("K20@Duodeno"), QStringLiteral("K63.5@")};
    const QString e = QStringLiteral("Esofagite"), c = QStringLiteral("Pólipo do cólon");

    struct Row
    {
        const char *tag;
        int arrangement, content;
        QString same, change;
    };
    const QList<Row> rows{
        {"0101", 1, 1, QStringLiteral("Estômago, K29.5\r\nK31.7\r\n"), QStringLiteral("K63.5\r\nDuodeno, K20\r\nEstômago, K29.5\r\n")},
        {"0102", 1, 2, QStringLiteral("Estômago, ") + t1 + QStringLiteral("\r\n") + t2 + QStringLiteral("\r\n"),
         c + QStringLiteral("\r\nDuodeno, ") + e + QStringLiteral("\r\nEstômago, ") + t1 + QStringLiteral("\r\n")},
        {"0103", 1, 3, QStringLiteral("Estômago, K29.5, ") + t1 + QStringLiteral("\r\nK31.7, ") + t2 + QStringLiteral("\r\n"),
         QStringLiteral("K63.5, ") + c + QStringLiteral("\r\nDuodeno, K20, ") + e + QStringLiteral("\r\nEstômago, K29.5, ") + t1
             + QStringLiteral("\r\n")},
        {"0201", 2, 1, QStringLiteral("Estômago\r\nK29.5\r\nK31.7\r\n"), QStringLiteral("K63.5\r\nDuodeno\r\nK20\r\nEstômago\r\nK29.5\r\n")},
        {"0202", 2, 2, QStringLiteral("Estômago\r\n") + t1 + QStringLiteral("\r\n") + t2 + QStringLiteral("\r\n"),
         c + QStringLiteral("\r\nDuodeno\r\n") + e + QStringLiteral("\r\nEstômago\r\n") + t1 + QStringLiteral("\r\n")},
        {"0203", 2, 3, QStringLiteral("Estômago\r\nK29.5\t\t") + t1 + QStringLiteral("\r\nK31.7\t\t") + t2 + QStringLiteral("\r\n"),
         QStringLiteral("K63.5\t\t") + c + QStringLiteral("\r\nDuodeno\r\nK20\t\t") + e + QStringLiteral("\r\nEstômago\r\nK29.5\t\t") + t1
             + QStringLiteral("\r\n")},
        {"0301", 3, 1, QStringLiteral("Estômago\r\nK29.5\r\nK31.7\r\n"), QStringLiteral("K63.5\r\nDuodeno\r\nK20\r\nEstômago\r\nK29.5\r\n")},
        {"0302", 3, 2, QStringLiteral("Estômago\r\n") + t1 + QStringLiteral("\r\n") + t2 + QStringLiteral("\r\n"),
         c + QStringLiteral("\r\nDuodeno\r\n") + e + QStringLiteral("\r\nEstômago\r\n") + t1 + QStringLiteral("\r\n")},
        {"0303", 3, 3, QStringLiteral("Estômago - \r\nK29.5\t\t") + t1 + QStringLiteral("\r\nK31.7\t\t") + t2 + QStringLiteral("\r\n"),
         QStringLiteral("K63.5\t\t") + c + QStringLiteral("\r\nDuodeno - \r\nK20\t\t") + e + QStringLiteral("\r\nEstômago - \r\nK29.5\t\t")
             + t1 + QStringLiteral("\r\n")},
        // Outside the nine: an empty line per code.
        {"0401", 4, 1, QStringLiteral("\r\n\r\n"), QStringLiteral("\r\n\r\n\r\n")},
        {"0100", 1, 0, QStringLiteral("\r\n\r\n"), QStringLiteral("\r\n\r\n\r\n")},
    };
    // The T: and M: prefixes pick the table in reportText. ICD-O 0201 attaches morphology first
    // and expects it first, so attaching order is kept.
    const QStringList icdO{QStringLiteral("T:C16.9"), QStringLiteral("M:8140/3")};
    for (const QString &engine : TestDatabases::engines()) {
        for (const Row &r : rows) {
            QTest::addRow("%s %s one organ", qPrintable(engine), r.tag) << engine << true << oneOrgan << r.arrangement << r.content << r.same;
            QTest::addRow("%s %s organs change", qPrintable(engine), r.tag)
                << engine << true << organsChange << r.arrangement << r.content << r.change;
        }
        // ICD-O: topography and morphology as attached, never an organ.
        QTest::addRow("%s ICD-O 0103", qPrintable(engine))
            << engine << false << icdO << 1 << 3 << QStringLiteral("C16.9, Estômago, SOE\r\n8140/3, Adenocarcinoma, SOE\r\n");
        QTest::addRow("%s ICD-O 0303", qPrintable(engine))
            << engine << false << icdO << 3 << 3 << QStringLiteral("C16.9\t\tEstômago, SOE\r\n8140/3\t\tAdenocarcinoma, SOE\r\n");
        QTest::addRow("%s ICD-O 0201", qPrintable(engine)) << engine << false << QStringList{icdO.at(1), icdO.at(0)} << 2 << 1
                                                            << QStringLiteral("8140/3\r\nC16.9\r\n");
        // A key 9, outside the nine, again gives one empty line per code.
        QTest::addRow("%s ICD-O 0901", qPrintable(engine)) << engine << false << icdO << 9 << 1 << QStringLiteral("\r\n\r\n");
    }
}

// Each entry is split at '@'. "K63.5@" leaves an empty organ name, which maps to 0 (no organ).
// ICD-O entries have no '@', so their organ stays 0 whatever the entry says.
void tst_ExamCoding::reportText()
{
    QFETCH(QString, engine);
    QFETCH(bool, icd10);
    QFETCH(QStringList, attach);
    QFETCH(int, arrangement);
    QFETCH(int, content);
    QFETCH(QString, expected);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    Coding coding(fx);
    const int stage = icd10 ? coding.icd10Stage : coding.icdOStage;
    QVERIFY(coding.settings(stage, arrangement, content));

    ExamCoding logic(icd10 ? ExamCoding::Kind::Icd10 : ExamCoding::Kind::IcdO);
    for (const QString &entry : attach) {
        ExamCoding::Code code;
        int table = ExamCodeRecord::Icd10;
        int organ = 0;
        if (icd10) {
            code.id = coding.codes.value(entry.section(QLatin1Char('@'), 0, 0));
            organ = coding.organs.value(entry.section(QLatin1Char('@'), 1), 0);
        } else {
            code.id = coding.codes.value(entry);
            table = entry.startsWith(QLatin1String("T:")) ? ExamCodeRecord::Topography : ExamCodeRecord::Morphology;
        }
        // A zero id means a key missing from Coding, which would make add test the wrong thing.
        QVERIFY(code.id > 0);
        QCOMPARE(logic.add(Number, false, false, code, table, organ), ExamCoding::Outcome::Done);
    }
    // Each add must create its own row, one per entry, none merged.
    QCOMPARE(logic.attached(Number)->size(), attach.size());

    // The lines as the key lays them out, over the codes in the order the
    // report lists them.
    const std::optional<QList<CodeLines::Code>> codes = logic.reportCodes(Number);
    QVERIFY(codes);
    // The expected string is compared exactly, including the trailing "\r\n" after each line.
    QCOMPARE(CodeLines::build(CodeLines::layoutKey(arrangement, content), *codes, icd10), expected);

    // The stage's text; its plain twin keeps no line ends after the last line.
    bool found = false;
    const std::optional<QString> rtf = logic.reportText(stage, Number, &found);
    QVERIFY2(rtf, qPrintable(messages.lastText()));
    QVERIFY(found);
    // Trailing CRLF pairs are removed one at a time, so the 0401 expectation "\r\n\r\n" becomes an
    // empty plain text.
    QString plain = expected;
    while (plain.endsWith(QLatin1String("\r\n")))
        plain.chop(2);
    QCOMPARE(RichText::plain(*rtf), plain);
    // A successful run must show no message at all.
    QVERIFY(messages.shown().isEmpty());
}

void tst_ExamCoding::reportFont()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    Coding coding(fx);
    CodeStageSettings settings(fx.connectionName());
    settings.arrangement = 1;
    settings.content = 3;
    settings.fontName = QStringLiteral("Liberation Serif");
    settings.fontSize = 13;
    settings.bold = true;
    settings.underline = true;
    settings.color = QColor(0x80, 0x10, 0x20);
    QVERIFY(settings.save(coding.icd10Stage));

    ExamCoding logic(ExamCoding::Kind::Icd10);
    // With arrangement 1 and content 3, the single code produces the line "K20, Esofagite".
    QCOMPARE(logic.add(Number, false, false, ExamCoding::Code{coding.codes.value(QStringLiteral("K20")), QStringLiteral("K20"), QString()}, ExamCodeRecord::Icd10, 0),
             ExamCoding::Outcome::Done);
    const std::optional<QString> rtf = logic.reportText(coding.icd10Stage, Number);
    QVERIFY(rtf);
    QTextDocument document;
    RichText::load(&document, *rtf);
    // The format of the first fragment of the first block, which carries the stage's font
    // settings.
    const QTextCharFormat format = QTextCursor(document.begin()).block().begin().fragment().charFormat();
    QCOMPARE(document.begin().text(), QStringLiteral("K20, Esofagite"));
    QCOMPARE(format.fontFamilies().toStringList().value(0), QStringLiteral("Liberation Serif"));
    QCOMPARE(format.fontPointSize(), 13.0);
    // Checked with >=, since any weight at or above Bold satisfies the bold setting.
    QVERIFY(format.fontWeight() >= QFont::Bold);
    QVERIFY(!format.fontItalic());
    QVERIFY(format.fontUnderline());
    QCOMPARE(format.foreground().color(), QColor(0x80, 0x10, 0x20));

    // Without settings there is no text, and the window's sentence is shown.
    bool found = true;
    // This test saved no settings for the ICD-O stage, so reportText returns nothing, sets found
    // to false, and shows exactly one message.
    QVERIFY(!logic.reportText(coding.icdOStage, Number, &found));
    QVERIFY(!found);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Não foi localizado a configuração da etapa.")});
}

void tst_ExamCoding::settingsRoundTrip()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    Coding coding(fx);
    CodeStageSettings written(fx.connectionName());
    written.organRequired = true;
    written.arrangement = 3;
    written.content = 2;
    written.fontName = QStringLiteral("Liberation Sans");
    written.fontSize = 10.5;
    written.italic = true;
    written.color = QColor(0x00, 0x33, 0xCC);
    QVERIFY(written.save(coding.icd10Stage));
    // A second save updates the one row.
    written.content = 3;
    QVERIFY(written.save(coding.icd10Stage));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Etapa_CID_Configuracao")).toInt(), 1);
    // The colour is stored as a 0xRRGGBB integer: 0x0033CC is 13260.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Cor FROM Etapa_CID_Configuracao")).toInt(), 0x0033CC);

    CodeStageSettings read(fx.connectionName());
    QVERIFY(read.load(coding.icd10Stage));
    QVERIFY(read.organRequired);
    QCOMPARE(read.arrangement, 3);
    QCOMPARE(read.content, 3);
    QCOMPARE(read.fontName, QStringLiteral("Liberation Sans"));
    QCOMPARE(read.fontSize, 10.5);
    QVERIFY(read.italic && !read.bold && !read.underline);
    QCOMPARE(read.color, QColor(0x00, 0x33, 0xCC));
    // stageKind returns the configured kind, 2 or 4, and 0 for an id that does not exist.
    QCOMPARE(read.stageKind(coding.icd10Stage), 2);
    QCOMPARE(read.stageKind(coding.icdOStage), 4);
    QCOMPARE(read.stageKind(99999), 0);
    // A stage without a settings row fails to load but does not set an error, so a missing row and
    // a database failure can be told apart.
    QVERIFY(!read.load(coding.icdOStage));
    QVERIFY(!read.hasError());

    ExamCoding logic(ExamCoding::Kind::Icd10);
    // The flag follows each stage's saved setting. The ICD-O stage has none, so it falls back to
    // false.
    logic.configureOrganRequired(coding.icd10Stage);
    QVERIFY(logic.organRequired());
    logic.configureOrganRequired(coding.icdOStage);
    QVERIFY(!logic.organRequired());
}

void tst_ExamCoding::examCodeRecord()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    Coding coding(fx);
    const int k20 = coding.codes.value(QStringLiteral("K20"));
    // A row another program wrote without an organ counts as no organ.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Exame_CID (Número_Exame, Tabela_Origem, ID, ID_Orgão) VALUES (?, 2, ?, NULL)"),
                    {Number, k20}));
    ExamCodeRecord record(fx.connectionName());
    // A NULL ID_Orgão matches organ 0 but not a real organ such as Duodeno.
    QVERIFY(record.isAttached(Number, ExamCodeRecord::Icd10, k20, 0));
    QVERIFY(!record.isAttached(Number, ExamCodeRecord::Icd10, k20, coding.organs.value(QStringLiteral("Duodeno"))));
    // ICD-O rows ignore the organ; the table is part of the combination.
    record.setExamNumber(Number);
    record.setCodeId(coding.codes.value(QStringLiteral("T:C16.9")));
    record.setTable(ExamCodeRecord::Topography);
    record.setOrganId(coding.organs.value(QStringLiteral("Duodeno")));
    // The organ set on a Topography record is dropped on add: the stored ID_Orgão is 0.
    QVERIFY(record.add());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Orgão FROM Exame_CID WHERE ID_Exame_CID = ?"), {record.id()}).toInt(), 0);
    // Any organ id, here 5, still matches an ICD-O row, but the same code id under Morphology does
    // not.
    QVERIFY(record.isAttached(Number, ExamCodeRecord::Topography, coding.codes.value(QStringLiteral("T:C16.9")), 5));
    QVERIFY(!record.isAttached(Number, ExamCodeRecord::Morphology, coding.codes.value(QStringLiteral("T:C16.9"))));

    // A row removed meanwhile by another workstation is not reported removed.
    ExamCodeRecord loaded(fx.connectionName());
    QVERIFY(loaded.loadById(record.id()));
    QCOMPARE(loaded.table(), int(ExamCodeRecord::Topography));
    QVERIFY(fx.exec(QStringLiteral("DELETE FROM Exame_CID WHERE ID_Exame_CID = ?"), {record.id()}));
    // remove reports failure and sets an error when the row is already gone. A later loadById for
    // the missing row fails without setting an error.
    QVERIFY(!loaded.remove());
    QVERIFY(loaded.hasError());
    QVERIFY(!loaded.loadById(record.id()));
    QVERIFY(!loaded.hasError());
}

// The full QTEST_MAIN is used because reportFont builds a QTextDocument and reads fonts, which
// need a GUI application object.
QTEST_MAIN(tst_ExamCoding)
#include "tst_examcoding.moc"
