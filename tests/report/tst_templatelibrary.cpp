/*
 * Checks that TemplateLibrary::fill lists the right template titles on each database engine, one
 * data row per case. Each row picks a scope (one configured stage or every stage of the exam
 * type), a kind and a search text. fill() builds the same templates for every row, adds a stage of
 * another exam type that must never appear, and then compares the titles it gets in order.
 * Together the rows cover ordering that ignores accents, search that ignores case and accents, and
 * wildcard and quote characters that must match literally.
 */
#include "report/text/TemplateLibrary.h"
#include "ReportFixture.h"

#include <QtTest>

// The template list: one stage or the whole exam type, templates or
// reference texts, and the search that ignores case and accents, on both engines.
class tst_TemplateLibrary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fill_data();
    void fill();
};

void tst_TemplateLibrary::fill_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("all");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("titles");
    for (const QString &engine : TestDatabases::engines()) {
        // The UTF-8 bytes are kept in a named array so the pointer passed to each addRow stays
        // valid for the whole loop pass.
        const QByteArray name = engine.toUtf8();
        const char *e = name.constData();
        // An empty search on the stage lists every kind-0 title of configs.at(0) sorted as if
        // unaccented, so Ácido comes before Biópsia; Conclusão benigna is on the other stage and
        // is left out.
        QTest::addRow("%s: stage, in folded order", e) << engine << false << 0 << QString()
            << QStringList{QStringLiteral("Ácido"), QStringLiteral("Biópsia gástrica"), QStringLiteral("Citológico normal"),
                           QStringLiteral("Peça 100% livre")};
        QTest::addRow("%s: biopsia finds Biópsia", e) << engine << false << 0 << QStringLiteral("biopsia")
                                                      << QStringList{QStringLiteral("Biópsia gástrica")};
        QTest::addRow("%s: citologico finds Citológico", e) << engine << false << 0 << QStringLiteral("CITOLOGICO")
                                                            << QStringList{QStringLiteral("Citológico normal")};
        QTest::addRow("%s: accented search finds plain", e) << engine << false << 0 << QStringLiteral("ÁCI")
                                                            << QStringList{QStringLiteral("Ácido")};
        // The trailing % has to match a real percent sign rather than anything, so only the title
        // with 100% qualifies.
        QTest::addRow("%s: percent is literal", e) << engine << false << 0 << QStringLiteral("0%")
                                                   << QStringList{QStringLiteral("Peça 100% livre")};
        // No title has an underscore, so an empty result shows that _ is not treated as a
        // one-character wildcard.
        QTest::addRow("%s: underscore is literal", e) << engine << false << 0 << QStringLiteral("_") << QStringList{};
        // A quote in the search must neither break the query (fill still has to return true) nor
        // match anything.
        QTest::addRow("%s: apostrophe", e) << engine << false << 0 << QStringLiteral("d'á") << QStringList{};
        // Kind 1 selects only the template added with kind 1 on the stage.
        QTest::addRow("%s: reference texts", e) << engine << false << 1 << QString()
                                                << QStringList{QStringLiteral("Referência de Bethesda")};
        // With allOfType, the search "o" reaches both stages of type 10: Conclusão benigna is
        // included, Peça 100% livre has no o, and Biópsia matches through its folded ó.
        QTest::addRow("%s: all of the type", e) << engine << true << 0 << QStringLiteral("o")
            << QStringList{QStringLiteral("Ácido"), QStringLiteral("Biópsia gástrica"), QStringLiteral("Citológico normal"),
                           QStringLiteral("Conclusão benigna")};
    }
}

void tst_TemplateLibrary::fill()
{
    QFETCH(QString, engine);
    QFETCH(bool, all);
    QFETCH(int, kind);
    QFETCH(QString, search);
    QFETCH(QStringList, titles);
    VL_REPORT_FIXTURE(fx, engine);
    // Two configured stages in one group: index 0 is the stage the query names, and index 1 is
    // only reachable through allOfType.
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Macroscopia")}, {QStringLiteral("Conclusão")}});
    fx.addTemplate(configs.at(0), QStringLiteral("Citológico normal"));
    fx.addTemplate(configs.at(0), QStringLiteral("Peça 100% livre"));
    fx.addTemplate(configs.at(0), QStringLiteral("Biópsia gástrica"));
    fx.addTemplate(configs.at(0), QStringLiteral("Ácido"));
    // The trailing 1 is the kind, so this title appears only in the reference-texts row.
    fx.addTemplate(configs.at(0), QStringLiteral("Referência de Bethesda"), 1);
    fx.addTemplate(configs.at(1), QStringLiteral("Conclusão benigna"));
    // Another exam type's stage never shows.
    fx.examType = 20;
    // The group added next belongs to type 20, so its "Outro tipo" template tests that the type
    // filter holds for every row, including allOfType ones.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Exame_Tipo (Código_Tipo, Exame_Tipo, Sigla, ID_Clinica, Removido) VALUES (20, 'Citologia', 'CO', ?, 0)"),
                    {fx.clinicId}));
    const QList<int> other = fx.addStageGroup({{QStringLiteral("Diagnóstico")}});
    fx.addTemplate(other.at(0), QStringLiteral("Outro tipo"));

    TemplateLibrary library;
    TemplateLibrary::Query query;
    // Type 10 is not type 20, so only the stages added before examType was changed are in scope.
    query.examType = 10;
    query.stageConfigurationId = configs.at(0);
    query.kind = kind;
    query.allOfType = all;
    query.search = search;
    // The error text goes into the failure message so an engine-specific SQL error shows up in the
    // test log.
    QVERIFY2(library.fill(query), qPrintable(library.lastErrorText()));
    QStringList found;
    for (const TemplateLibrary::Entry &e : library.entries())
        found << e.title;
    QCOMPARE(found, titles);
}

QTEST_GUILESS_MAIN(tst_TemplateLibrary)
#include "tst_templatelibrary.moc"
