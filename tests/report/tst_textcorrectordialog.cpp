/*
 * Drives TextCorrectorDialog against a QTextEdit without showing it. The dialog walks misspelt
 * words, selects each in the box, offers suggestions and applies change, change-all or ignore-all.
 * It then moves on to the next misspelt word by itself, and its current word is empty once the
 * walk is over. Replacements must keep the character format of the word they replace.
 */
#include "app/MessageService.h"
#include "report/text/TextCorrectorDialog.h"

#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

// The corrector's walk over a rich-text box: the word it stops at, its
// suggestions, and replacements that keep the text's format.
class tst_TextCorrectorDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void walkAndChange();
    void changeAllAndIgnore();
    void cleanText();
};

void tst_TextCorrectorDialog::walkAndChange()
{
    QTextEdit box;
    QTextCursor cursor(box.document());
    cursor.insertText(QStringLiteral("Exame "));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Only the misspelt word is bold, so the later format check shows the replacement took that
    // word's format.
    cursor.insertText(QStringLiteral("citologico"), bold);
    cursor.insertText(QStringLiteral(" com inflamassão."), QTextCharFormat());

    TextCorrectorDialog dialog(&box);
    QVERIFY(dialog.isAvailable());
    QVERIFY(dialog.next());
    QCOMPARE(dialog.currentWord(), QStringLiteral("citologico"));
    // The dialog moves the box's own cursor so the word is selected for the user.
    QCOMPARE(box.textCursor().selectedText(), QStringLiteral("citologico"));
    QVERIFY(dialog.currentSuggestions().contains(QStringLiteral("citológico")));
    dialog.change(QStringLiteral("citológico"));
    QCOMPARE(box.toPlainText(), QStringLiteral("Exame citológico com inflamassão."));
    QTextCursor at(box.document());
    // Position 10 falls inside "citológico" (characters 6 to 15), so it must still be bold after
    // the replacement.
    at.setPosition(10);
    QVERIFY(at.charFormat().fontWeight() >= QFont::DemiBold);
    // The walk went on to the next word.
    QCOMPARE(dialog.currentWord(), QStringLiteral("inflamassão"));
    dialog.change(QStringLiteral("inflamação"));
    QCOMPARE(box.toPlainText(), QStringLiteral("Exame citológico com inflamação."));
    // After the last change there is nothing left, so the current word is empty.
    QCOMPARE(dialog.currentWord(), QString());
}

void tst_TextCorrectorDialog::changeAllAndIgnore()
{
    QTextEdit box;
    box.setPlainText(QStringLiteral("exmae um, exmae dois, Xpto, exmae três, Xpto."));
    TextCorrectorDialog dialog(&box);
    QVERIFY(dialog.next());
    QCOMPARE(dialog.currentWord(), QStringLiteral("exmae"));
    // All three "exmae" are replaced, and the walk then stops at the next misspelt word, Xpto.
    dialog.changeAll(QStringLiteral("exame"));
    QCOMPARE(box.toPlainText(), QStringLiteral("exame um, exame dois, Xpto, exame três, Xpto."));
    QCOMPARE(dialog.currentWord(), QStringLiteral("Xpto"));
    // Ignoring all skips the second Xpto too, which ends the walk.
    dialog.ignoreAll();
    QCOMPARE(dialog.currentWord(), QString());
}

void tst_TextCorrectorDialog::cleanText()
{
    // The scripted service collects the message texts so the test can read what would have been
    // shown.
    ScriptedMessageService messages;
    QTextEdit box;
    box.setPlainText(QStringLiteral("Biópsia gástrica sem alterações."));
    TextCorrectorDialog dialog(&box);
    // On text with no misspelt word the whole run only reports completion and leaves the text
    // unchanged.
    dialog.run();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("A verificação ortográfica foi concluída.")});
    QCOMPARE(box.toPlainText(), QStringLiteral("Biópsia gástrica sem alterações."));
}

QTEST_MAIN(tst_TextCorrectorDialog)
#include "tst_textcorrectordialog.moc"
