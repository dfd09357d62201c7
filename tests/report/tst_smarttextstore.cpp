/*
 * Round-trips a smart text through SmartTextStore's save, load, list and remove on each engine
 * row. The first save assigns the number. Formatting written on a phrase comes back unchanged,
 * while unset fields load as defaults: follow-up 0, an invalid color and a size of 0.0. Saving the
 * loaded text again rewrites its name and replaces its phrase list under the same number.
 */
#include "report/text/SmartTextStore.h"
#include "ReportFixture.h"

#include <QtTest>

// Numbered smart texts and their phrases, on both engines.
class tst_SmartTextStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveLoadRemove_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void saveLoadRemove();
};

void tst_SmartTextStore::saveLoadRemove()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    SmartTextStore store;

    SmartTextStore::SmartText text;
    text.name = QStringLiteral("Aspecto do colo");
    text.clinicId = fx.clinicId;
    text.examType = fx.examType;
    SmartTextStore::Phrase plain;
    plain.text = QStringLiteral("de aspecto habitual");
    SmartTextStore::Phrase formatted;
    formatted.text = QStringLiteral("com ectrópio");
    formatted.followUp = 8;
    formatted.bold = true;
    formatted.underline = true;
    formatted.font = QStringLiteral("Arial");
    formatted.size = 11.5;
    formatted.color = QColor(200, 0, 0);
    text.phrases << plain << formatted;
    // lastErrorText becomes the failure message, so an engine error shows in the test output.
    QVERIFY2(store.save(&text, fx.userId), qPrintable(store.lastErrorText()));
    // save writes the new number back through the pointer.
    QVERIFY(text.number > 0);

    SmartTextStore::SmartText loaded;
    QVERIFY(store.load(text.number, &loaded));
    QCOMPARE(loaded.name, text.name);
    QCOMPARE(loaded.examType, fx.examType);
    QCOMPARE(loaded.phrases.size(), 2);
    QCOMPARE(loaded.phrases.at(0).text, plain.text);
    QCOMPARE(loaded.phrases.at(0).followUp, 0);
    QVERIFY(!loaded.phrases.at(0).color.isValid());
    QCOMPARE(loaded.phrases.at(0).size, 0.0);
    const SmartTextStore::Phrase &second = loaded.phrases.at(1);
    QCOMPARE(second.followUp, 8);
    QVERIFY(second.bold);
    QVERIFY(!second.italic);
    QVERIFY(second.underline);
    QCOMPARE(second.font, QStringLiteral("Arial"));
    QCOMPARE(second.size, 11.5);
    QCOMPARE(second.color, QColor(200, 0, 0));

    // Saving again replaces the phrases, in their new order.
    loaded.phrases = {second};
    loaded.name = QStringLiteral("Colo");
    QVERIFY(store.save(&loaded, fx.userId));
    SmartTextStore::SmartText again;
    QVERIFY(store.load(text.number, &again));
    QCOMPARE(again.name, QStringLiteral("Colo"));
    QCOMPARE(again.phrases.size(), 1);
    QCOMPARE(again.phrases.at(0).text, QStringLiteral("com ectrópio"));

    QList<SmartTextStore::SmartText> listed;
    QVERIFY(store.list(fx.clinicId, fx.examType, &listed));
    QCOMPARE(listed.size(), 1);
    // list filters by clinic and exam type; an exam type with no texts still succeeds, with an
    // empty list.
    QVERIFY(store.list(fx.clinicId, fx.examType + 1, &listed));
    QVERIFY(listed.isEmpty());

    QVERIFY(store.remove(text.number, fx.userId));
    QVERIFY(!store.load(text.number, &again));
    // Loading a removed number fails without setting an error, so absence can be told apart from a
    // database failure.
    QVERIFY(!store.hasError());
    QVERIFY(store.list(fx.clinicId, fx.examType, &listed));
    QVERIFY(listed.isEmpty());
    // Removing a number that does not exist returns false.
    QVERIFY(!store.remove(999, fx.userId));
}

QTEST_GUILESS_MAIN(tst_SmartTextStore)
#include "tst_smarttextstore.moc"
