/*
 * Checks TemplateRecord against a live database on each engine. One test inserts, loads, updates
 * and removes a record, and checks that an update on a copy loaded before a removal fails with an
 * error. Another finds duplicate titles within one configured stage, ignoring case, accents and
 * surrounding blanks. A third looks up templates by code within a stage, and the last validates a
 * title's length and characters without any database.
 */
#include "report/text/TemplateRecord.h"
#include "ReportFixture.h"

#include <QtTest>

// The template record: writes, uniqueness of titles within a configured
// stage and the code look-up, on both engines.
class tst_TemplateRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only the engine varies, so the shared helpers add the column and one row per engine.
    void writes_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void writes();
    void titleUsed_data();
    void titleUsed();
    void loadByCode_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void loadByCode();
    void validateTitle_data();
    void validateTitle();
};

void tst_TemplateRecord::writes()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Macroscopia")}});

    TemplateRecord record;
    // The surrounding blanks are stored trimmed, as the next comparison with the Título column
    // shows.
    record.title = QStringLiteral("  Biópsia gástrica ");
    record.stageConfigurationId = configs.at(0);
    record.kind = TemplateRecord::Reference;
    record.textRtf = QStringLiteral("{\\rtf1 a}");
    QVERIFY2(record.insert(fx.userId), qPrintable(record.lastErrorText()));
    QVERIFY(record.id() > 0);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Título FROM Modelo WHERE ID_Modelo = ?"), {record.id()}).toString(),
             QStringLiteral("Biópsia gástrica"));
    // A record inserted with no code must store NULL, not an empty string, in Código.
    QVERIFY(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Modelo WHERE Código IS NULL AND ID_Modelo = ?"), {record.id()}).toInt() == 1);

    TemplateRecord loaded;
    QVERIFY(loaded.loadById(record.id()));
    // The kind read back matches the enum value written, so the insert stored Reference rather
    // than a default.
    QCOMPARE(loaded.kind, int(TemplateRecord::Reference));
    loaded.text = QStringLiteral("Texto");
    loaded.textRtf = QStringLiteral("{\\rtf1 Texto}");
    loaded.auxiliary = QStringLiteral("Aux");
    // The update must write the plain text into the Modelo column and stamp the given user as the
    // last one to change it.
    QVERIFY(loaded.update(fx.userId));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Modelo FROM Modelo WHERE ID_Modelo = ?"), {record.id()}).toString(),
             QStringLiteral("Texto"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Usuário_Alteração FROM Modelo WHERE ID_Modelo = ?"), {record.id()}).toInt(),
             fx.userId);

    // Removed elsewhere: the update says so instead of succeeding.
    TemplateRecord stale;
    QVERIFY(stale.loadById(record.id()));
    // After removal the record's own id is reset to 0, while stale still holds the old id.
    QVERIFY(loaded.remove(fx.userId));
    QCOMPARE(loaded.id(), 0);
    QVERIFY(!stale.update(fx.userId));
    QVERIFY(!stale.lastErrorText().isEmpty());
    // A fresh record cannot load the removed id, so the row is really gone.
    QVERIFY(!TemplateRecord().loadById(record.id()));
}

void tst_TemplateRecord::titleUsed_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("sameStage");
    QTest::addColumn<bool>("excludeItself");
    QTest::addColumn<bool>("used");
    for (const QString &engine : TestDatabases::engines()) {
        // The stored title is "Biópsia gástrica"; the rows that follow vary only case, accents,
        // blanks, stage or exclusion, and each must give the expected answer.
        QTest::addRow("%s: same title", qPrintable(engine)) << engine << QStringLiteral("Biópsia gástrica") << true << false << true;
        QTest::addRow("%s: case only", qPrintable(engine)) << engine << QStringLiteral("BIÓPSIA GÁSTRICA") << true << false << true;
        QTest::addRow("%s: accents only", qPrintable(engine)) << engine << QStringLiteral("biopsia gastrica") << true << false << true;
        QTest::addRow("%s: blanks around", qPrintable(engine)) << engine << QStringLiteral(" Biópsia gástrica ") << true << false << true;
        QTest::addRow("%s: other title", qPrintable(engine)) << engine << QStringLiteral("Biópsia") << true << false << false;
        QTest::addRow("%s: other stage", qPrintable(engine)) << engine << QStringLiteral("Biópsia gástrica") << false << false << false;
        // Passing the template's own id excludes it, so a title matching only itself counts as
        // free, which is what editing an existing template needs.
        QTest::addRow("%s: the template itself", qPrintable(engine)) << engine << QStringLiteral("biópsia gástrica") << true << true << false;
    }
}

void tst_TemplateRecord::titleUsed()
{
    QFETCH(QString, engine);
    QFETCH(QString, title);
    QFETCH(bool, sameStage);
    QFETCH(bool, excludeItself);
    QFETCH(bool, used);
    VL_REPORT_FIXTURE(fx, engine);
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Macroscopia")}, {QStringLiteral("Conclusão")}});
    const int id = fx.addTemplate(configs.at(0), QStringLiteral("Biópsia gástrica"));
    TemplateRecord record;
    // sameStage picks configs.at(0), where the template lives, or configs.at(1), where the same
    // title is still free.
    QCOMPARE(record.titleUsed(configs.at(sameStage ? 0 : 1), title, excludeItself ? id : 0), used);
    // A false answer must come from the query, not from a failure, so the error state is checked
    // too.
    QVERIFY(!record.hasError());
}

void tst_TemplateRecord::loadByCode()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Macroscopia")}, {QStringLiteral("Conclusão")}});
    // The fourth argument is the kind and the fifth the code; the text "Normal." is checked after
    // loading to show the whole record was read.
    const int n1 = fx.addTemplate(configs.at(0), QStringLiteral("Normal"), 0, QStringLiteral("N1"), {QStringLiteral("Normal.")});
    fx.addTemplate(configs.at(1), QStringLiteral("Outra"), 0, QStringLiteral("N2"));

    TemplateRecord record;
    QVERIFY(record.loadByCode(configs.at(0), QStringLiteral("N1")));
    QCOMPARE(record.id(), n1);
    QCOMPARE(record.text, QStringLiteral("Normal."));
    // The code is matched trimmed and case-insensitively: " n1 " finds the template stored as N1.
    QVERIFY(record.loadByCode(configs.at(0), QStringLiteral(" n1 ")));
    QCOMPARE(record.id(), n1);
    // Codes belong to their configured stage.
    QVERIFY(!record.loadByCode(configs.at(0), QStringLiteral("N2")));
    // A code that is not found returns false without setting an error, so callers can tell
    // "absent" from "failed".
    QVERIFY(!record.hasError());
    QVERIFY(!record.loadByCode(configs.at(0), QStringLiteral("XX")));
}

void tst_TemplateRecord::validateTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << QStringLiteral("Biópsia gástrica") << true;
    QTest::newRow("blank") << QStringLiteral("   ") << false;
    // Exactly TitleMaxLength characters is allowed and one more is not, pinning the limit at its
    // boundary.
    QTest::newRow("longest") << QString(TemplateRecord::TitleMaxLength, QLatin1Char('a')) << true;
    QTest::newRow("too long") << QString(TemplateRecord::TitleMaxLength + 1, QLatin1Char('a')) << false;
    // A title must be a single line; an embedded newline is rejected even though the length is
    // fine.
    QTest::newRow("line break") << QStringLiteral("Biópsia\ngástrica") << false;
}

void tst_TemplateRecord::validateTitle()
{
    QFETCH(QString, title);
    QFETCH(bool, valid);
    QString error;
    QCOMPARE(TemplateRecord::validateTitle(title, &error), valid);
    // The error text is filled exactly when validation fails and left empty when it passes.
    QCOMPARE(error.isEmpty(), valid);
}

QTEST_GUILESS_MAIN(tst_TemplateRecord)
#include "tst_templaterecord.moc"
