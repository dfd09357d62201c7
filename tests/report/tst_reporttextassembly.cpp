/*
 * Checks that ReportTextAssembly builds an exam's report text from its stages, once per database
 * engine. Each stage is written with a plain and an RTF title and text, plus a print flag.
 * Gerar_Texto fills a QTextDocument and generateRtf returns RTF. Both must hold only the stages
 * that print and have text, each separated from the next by an empty line.
 */
#include "report/text/ReportTextAssembly.h"
#include "report/text/RichText.h"
#include "ReportFixture.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

// Gerar_Texto over printing, non-printing and empty stages, on both engines.
class tst_ReportTextAssembly : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void assemble_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void assemble();
};

namespace {

// Wraps plain text in RTF, starting from the document that RichText::load makes of an empty
// string.
QString documentWith(const QString &text)
{
    QTextDocument doc;
    RichText::load(&doc, QString());
    QTextCursor c(&doc);
    c.insertText(text);
    return RichText::rtf(doc);
}

} // namespace

void tst_ReportTextAssembly::assemble()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    fx.addStageGroup({{QStringLiteral("Macroscopia")}, {QStringLiteral("Observação interna")}, {QStringLiteral("Microscopia")},
                      {QStringLiteral("Conclusão")}});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));
    // Fills all five columns of one stage, writing the plain and RTF forms together so that they
    // agree.
    auto write = [&](int stage, const QString &title, const QString &text, bool print) {
        QVERIFY(fx.setStage(stage, QStringLiteral("Título"), title));
        QVERIFY(fx.setStage(stage, QStringLiteral("Título_RTF"), documentWith(title)));
        QVERIFY(fx.setStage(stage, QStringLiteral("Descritivo"), text));
        QVERIFY(fx.setStage(stage, QStringLiteral("Descritivo_RTF"), documentWith(text)));
        QVERIFY(fx.setStage(stage, QStringLiteral("Imprimir"), print ? 1 : 0));
    };
    write(ids.at(0), QStringLiteral("MACROSCOPIA"), QStringLiteral("Fragmento pardo."), true);
    write(ids.at(1), QStringLiteral("INTERNO"), QStringLiteral("Não sai no laudo."), false);
    // A printing stage with no text is left out entirely, title included, as the expected text
    // shows.
    write(ids.at(2), QStringLiteral("MICROSCOPIA"), QString(), true);   // printed but empty
    write(ids.at(3), QStringLiteral("CONCLUSÃO"), QStringLiteral("Gastrite crônica."), true);

    ReportTextAssembly assembly;
    QTextDocument target;
    QVERIFY2(assembly.Gerar_Texto(QStringLiteral("24000001AP"), &target), qPrintable(assembly.lastErrorText()));
    QCOMPARE(target.toPlainText(),
             QStringLiteral("MACROSCOPIA\nFragmento pardo.\n\nCONCLUSÃO\nGastrite crônica."));

    const QString rtf = assembly.generateRtf(QStringLiteral("24000001AP"));
    // The plain form of the RTF uses CR LF line ends, where the QTextDocument uses LF.
    QCOMPARE(RichText::plain(rtf), QStringLiteral("MACROSCOPIA\r\nFragmento pardo.\r\n\r\nCONCLUSÃO\r\nGastrite crônica."));

    // An exam without stages gives the empty document.
    QVERIFY(assembly.Gerar_Texto(QStringLiteral("24999999AP"), &target));
    QVERIFY(target.toPlainText().isEmpty());
}

QTEST_MAIN(tst_ReportTextAssembly)
#include "tst_reporttextassembly.moc"
