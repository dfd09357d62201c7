/*
 * Exercises SmartTextMaker, the editor for smart texts, against the report fixture database. A
 * ScriptedMessageService captures every message the maker shows and can script the answer to a
 * question, so the tests check both return values and the exact texts shown. The last two
 * constructor flags are varied across the tests. A new text opened with open(0) is editable even
 * with both flags false. An existing one is read-only unless the first flag is set, and it can be
 * removed only when the second flag is set.
 */
#include "app/MessageService.h"
#include "report/text/SmartTextMaker.h"
#include "report/text/SmartTextStore.h"
#include "ReportFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QtTest>

// The smart-text builder: new smart texts with their phrases, the number it
// answers, and the two permissions on existing ones.
class tst_SmartTextMaker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once per database engine row supplied by TestDatabases.
    void buildsANewOne_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void buildsANewOne();
    void refusals();
    void editAndRemove();
};

void tst_SmartTextMaker::buildsANewOne()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    ScriptedMessageService messages;
    // Both permission flags are false, yet the new text below is editable: the flags only restrict
    // existing smart texts.
    SmartTextMaker maker(nullptr, QString(), fx.clinicId, fx.examType, fx.profileId, false, false);
    maker.open(0);
    QVERIFY(maker.isEditable());
    // Nothing typed: nothing to confirm.
    QVERIFY(!maker.confirm());
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Selecione ou crie um texto inteligente.")});
    messages.clear();

    maker.nameBox()->setText(QStringLiteral("Aspecto do colo"));
    maker.addPhrase(QStringLiteral("de aspecto habitual"));
    maker.addPhrase(QStringLiteral("com ectrópio"), 8);
    maker.boldBox()->setChecked(true);  // the selected (second) phrase
    maker.addPhrase(QStringLiteral("a remover"));
    // removePhrase drops the selected row, which is "a remover" just added. setCurrentCell then
    // selects "com ectrópio" and movePhrase(-1) moves it up to row 0, the order the store later
    // returns.
    maker.removePhrase();
    maker.phraseTable()->setCurrentCell(1, 0);
    maker.movePhrase(-1);
    QVERIFY(maker.confirm());
    QVERIFY(messages.shown().isEmpty());
    // After a successful confirm, result() holds the number the store assigned to the new text.
    const std::optional<int> number = maker.result();
    QVERIFY(number && *number > 0);

    SmartTextStore::SmartText stored;
    QVERIFY(SmartTextStore().load(*number, &stored));
    QCOMPARE(stored.name, QStringLiteral("Aspecto do colo"));
    QCOMPARE(stored.examType, fx.examType);
    QCOMPARE(stored.clinicId, fx.clinicId);
    QCOMPARE(stored.phrases.size(), 2);
    QCOMPARE(stored.phrases.at(0).text, QStringLiteral("com ectrópio"));
    QCOMPARE(stored.phrases.at(0).followUp, 8);
    QVERIFY(stored.phrases.at(0).bold);
    QCOMPARE(stored.phrases.at(1).text, QStringLiteral("de aspecto habitual"));
    QVERIFY(!stored.phrases.at(1).bold);
}

void tst_SmartTextMaker::refusals()
{
    VL_REPORT_FIXTURE(fx, QStringLiteral("sqlite"));
    ScriptedMessageService messages;
    // Altering is allowed but removal is not, so the later removeSmartText must be refused.
    SmartTextMaker maker(nullptr, QString(), fx.clinicId, fx.examType, fx.profileId, true, false);
    maker.open(0);
    maker.addPhrase(QStringLiteral("sem nome"));
    // The first save fails on the missing name. Column 1 of the phrase table holds the follow-up
    // number, and 1000 is refused as outside 0 to 999. Both messages are expected in that order.
    QVERIFY(!maker.save());
    maker.nameBox()->setText(QStringLiteral("Colo"));
    maker.phraseTable()->item(0, 1)->setText(QStringLiteral("1000"));
    QVERIFY(!maker.save());
    QCOMPARE(messages.texts(), (QStringList{QStringLiteral("Digite o nome do texto inteligente."),
                                            QStringLiteral("O texto inteligente seguinte deve ser um número de 0 a 999.")}));
    maker.phraseTable()->item(0, 1)->setText(QStringLiteral("12"));
    // With a follow-up of 12 in range and a name given, the same unsaved text now saves.
    QVERIFY(maker.save());
    messages.clear();
    QVERIFY(!maker.removeSmartText());
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("O usuário não tem permissão para remover textos inteligentes.")});
}

void tst_SmartTextMaker::editAndRemove()
{
    VL_REPORT_FIXTURE(fx, QStringLiteral("sqlite"));
    ScriptedMessageService messages;
    SmartTextStore::SmartText text;
    text.name = QStringLiteral("Colo");
    text.clinicId = fx.clinicId;
    text.examType = fx.examType;
    SmartTextStore::Phrase p;
    p.text = QStringLiteral("normal");
    text.phrases << p;
    // The text is stored directly through SmartTextStore so both makers open an existing number.
    QVERIFY(SmartTextStore().save(&text, fx.userId));

    // Without the right to alter, an existing smart text is only shown.
    SmartTextMaker readOnly(nullptr, QString(), fx.clinicId, fx.examType, fx.profileId, false, false);
    readOnly.open(text.number);
    QVERIFY(!readOnly.isEditable());
    QVERIFY(readOnly.nameBox()->isReadOnly());
    QCOMPARE(readOnly.smartTextList()->count(), 1);
    // The read-only maker ignores addPhrase, so the table keeps its single row.
    readOnly.addPhrase(QStringLiteral("ignorada"));
    QCOMPARE(readOnly.phraseTable()->rowCount(), 1);
    // Confirming an unchanged one answers its number.
    QVERIFY(readOnly.confirm());
    QCOMPARE(readOnly.result(), std::optional<int>(text.number));

    SmartTextMaker full(nullptr, QString(), fx.clinicId, fx.examType, fx.profileId, true, true);
    full.open(text.number);
    full.phraseTable()->item(0, 0)->setText(QStringLiteral("sem alterações"));
    QVERIFY(full.save());
    SmartTextStore::SmartText stored;
    QVERIFY(SmartTextStore().load(text.number, &stored));
    QCOMPARE(stored.phrases.at(0).text, QStringLiteral("sem alterações"));
    // Scripts a Yes answer to the confirmation question; without it removeSmartText would get no
    // Yes to go on.
    messages.answer(MessageService::Yes);
    QVERIFY(full.removeSmartText());
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Tem certeza de que deseja apagar o texto inteligente 'Colo'?")});
    QVERIFY(!SmartTextStore().load(text.number, &stored));
    // Removal also takes the text out of the maker's list of smart texts.
    QCOMPARE(full.smartTextList()->count(), 0);
}

QTEST_MAIN(tst_SmartTextMaker)
#include "tst_smarttextmaker.moc"
