/*
 * Checks the smart-text marker helpers and the walk that fills markers in a QTextEdit. The
 * table-driven slots test how SmartTextMarkers reads marker numbers, lengths, surrounding context
 * and substrings. The walk tests run SmartTextFill::run with a ScriptedChooser, which plays back
 * canned answers and records every SmartTextRequest it receives. The tests then check the recorded
 * requests (what was offered, in what order, with what context and font) and the box afterwards
 * (the text written, its formats and the selection left).
 */
#include "report/text/SmartTextFill.h"
#include "report/text/SmartTextMarkers.h"

#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

#include <functional>

// The smart-text markers and the walk that fills them.
class tst_SmartTextFill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void markers_data();
    void markers();
    void context_data();
    void context();
    void retornarTexto_data();
    void retornarTexto();
    void walk();
    void bareMarkerCarriesItsFont();
    void cancelKeepsMarkerSelected();
    void noMarker();
};

// Answers from a list, recording every request.
class ScriptedChooser : public SmartTextChooser
{
public:
    // Answers are consumed front to back, one per request; a std::nullopt entry stands for the
    // user cancelling that choice.
    QList<std::optional<SmartTextChoice>> answers;
    QList<SmartTextRequest> requests;

    std::optional<SmartTextChoice> choose(const SmartTextRequest &request) override
    {
        // The request is recorded before answering, so a cancelled request is still counted.
        requests << request;
        // Once the list is used up every further request gets nullopt, which run reports as
        // Cancelled, so a test with too few answers ends early instead of failing on an empty
        // list.
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
};

// Builds an unformatted choice. A followUp of 0 chains nothing: in walk the "sem lesões" answer
// adds no request, while the 8 on the first answer brings up marker 8 next.
SmartTextChoice choice(const QString &text, int followUp = 0)
{
    SmartTextChoice c;
    c.text = text;
    c.followUp = followUp;
    return c;
}

void tst_SmartTextFill::markers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("length");
    // The rows show the rule: "@" followed by exactly three digits is a numbered marker of length
    // 4 read as decimal, so @007 gives 7. Fewer digits, or a line break among them, leaves a bare
    // "@" with number -1 and length 1. A fourth digit stays outside the marker.
    QTest::newRow("numbered") << QStringLiteral("Colo @007 normal") << 5 << 7 << 4;
    QTest::newRow("at the end") << QStringLiteral("x @123") << 2 << 123 << 4;
    QTest::newRow("two digits") << QStringLiteral("@12 a") << 0 << -1 << 1;
    QTest::newRow("two digits at the end") << QStringLiteral("@12") << 0 << -1 << 1;
    QTest::newRow("line break") << QStringLiteral("@1\n23") << 0 << -1 << 1;
    QTest::newRow("bare") << QStringLiteral("a @ b") << 2 << -1 << 1;
    QTest::newRow("four digits keep three") << QStringLiteral("@0071") << 0 << 7 << 4;
}

void tst_SmartTextFill::markers()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(int, number);
    QFETCH(int, length);
    QCOMPARE(SmartTextMarkers::numberAt(text, index), number);
    QCOMPARE(SmartTextMarkers::lengthAt(text, index), length);
    QCOMPARE(SmartTextMarkers::isMarker(QStringLiteral("@007")), true);
    QCOMPARE(SmartTextMarkers::isMarker(QStringLiteral("@07")), false);
    // marker() pads the number to three digits, so it builds the same form that isMarker accepts
    // and "@07" fails.
    QCOMPARE(SmartTextMarkers::marker(7), QStringLiteral("@007"));
}

void tst_SmartTextFill::context_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Context is at most fifteen characters on each side, with " ..." on the far end whenever any
    // text exists, and is empty at the edge of the text. In the third row, index 24 is the "@".
    // The fifteen characters before it are "linha\r\nsegunda ", which shrink to "linhasegunda "
    // once the breaks are dropped. After the four-character marker come exactly fifteen
    // characters, " terceira linha".
    QTest::newRow("first character") << QStringLiteral("@007 normal") << 0 << QString() << QStringLiteral(" normal ...");
    QTest::newRow("last character") << QStringLiteral("Colo @") << 5 << QStringLiteral(" ...Colo ") << QString();
    QTest::newRow("fifteen at most, breaks removed")
        << QStringLiteral("Primeira linha\r\nsegunda @007 terceira linha longa") << 24
        << QStringLiteral(" ...linhasegunda ") << QStringLiteral(" terceira linha ...");
}

void tst_SmartTextFill::context()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QCOMPARE(SmartTextMarkers::textBefore(text, index), before);
    // textAfter gets the marker's length so it starts after the whole "@007" and not just after
    // the "@".
    QCOMPARE(SmartTextMarkers::textAfter(text, index, SmartTextMarkers::lengthAt(text, index)), after);
}

void tst_SmartTextFill::retornarTexto_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    // start is 1-based ("abcdef" from 2 for 3 gives "bcd") and 0 behaves like 1. The length is
    // clipped at the end of the text. The result is empty for a start past the end, a zero length
    // or empty text.
    QTest::newRow("middle") << QStringLiteral("abcdef") << 2 << 3 << QStringLiteral("bcd");
    QTest::newRow("zero counts as one") << QStringLiteral("abcdef") << 0 << 2 << QStringLiteral("ab");
    QTest::newRow("shorter at the end") << QStringLiteral("abcdef") << 5 << 10 << QStringLiteral("ef");
    QTest::newRow("past the end") << QStringLiteral("abc") << 4 << 1 << QString();
    QTest::newRow("no length") << QStringLiteral("abc") << 1 << 0 << QString();
    QTest::newRow("empty box") << QString() << 1 << 3 << QString();
}

void tst_SmartTextFill::retornarTexto()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, expected);
    QCOMPARE(SmartTextMarkers::RetornarTexto(text, start, length), expected);
}

void tst_SmartTextFill::walk()
{
    QTextEdit box;
    // Three requests are expected in order: @007, then the follow-up 8 chained by the first
    // answer, then the bare "@" at the end, each filled by the next answer in the list.
    box.setPlainText(QStringLiteral("Colo @007 normal. Fim @"));
    ScriptedChooser chooser;
    SmartTextChoice first = choice(QStringLiteral("uterino"), 8);
    first.bold = true;
    first.color = QColor(0, 0, 200);
    chooser.answers << first << choice(QStringLiteral("sem lesões")) << choice(QStringLiteral("."));
    // The exam type passed to run is copied into every request, as request 0 shows.
    QCOMPARE(SmartTextFill::run(&box, 10, chooser), SmartTextFill::Result::Finished);

    // The follow-up marker is offered next in the same walk; the bare "@" last.
    QCOMPARE(box.toPlainText(), QStringLiteral("Colo uterino sem lesões normal. Fim ."));
    QCOMPARE(chooser.requests.size(), 3);
    QCOMPARE(chooser.requests.at(0).number, 7);
    QCOMPARE(chooser.requests.at(0).examType, 10);
    QCOMPARE(chooser.requests.at(0).textBefore, QStringLiteral(" ...Colo "));
    // Only fourteen characters follow the first marker, so the whole rest of the text appears,
    // including the unfilled "@".
    QCOMPARE(chooser.requests.at(0).textAfter, QStringLiteral(" normal. Fim @ ..."));
    QCOMPARE(chooser.requests.at(1).number, 8);
    // The follow-up request already sees "uterino" in its context, so the follow-up is asked for
    // after the first phrase has been written into the box.
    QCOMPARE(chooser.requests.at(1).textBefore, QStringLiteral(" ...Colo uterino "));
    QCOMPARE(chooser.requests.at(2).number, -1);
    QCOMPARE(chooser.requests.at(2).textAfter, QString());
    // A finished walk leaves no selection behind, unlike a cancelled one.
    QVERIFY(!box.textCursor().hasSelection());

    // Each phrase takes the format its choice gives.
    QTextCursor at(box.document());
    // A cursor's char format comes from the character before its position: position 6 reads the
    // "u" of "uterino", which starts at 5, and position 15 reads inside "sem lesões", which starts
    // at 13.
    at.setPosition(6);
    QCOMPARE(at.charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(at.charFormat().foreground().color(), QColor(0, 0, 200));
    at.setPosition(15);
    // The plain second choice does not inherit the bold of the phrase before it.
    QVERIFY(at.charFormat().fontWeight() < QFont::DemiBold);
}

void tst_SmartTextFill::bareMarkerCarriesItsFont()
{
    QTextEdit box;
    QTextCursor cursor(box.document());
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("Courier New")});
    format.setFontPointSize(14);
    cursor.insertText(QStringLiteral("Nota: "));
    // Only the "@" carries Courier New at 14 points; the request must report the format of the
    // marker character itself.
    cursor.insertText(QStringLiteral("@"), format);
    ScriptedChooser chooser;
    chooser.answers << choice(QStringLiteral("ok"));
    QCOMPARE(SmartTextFill::run(&box, 10, chooser), SmartTextFill::Result::Finished);
    QCOMPARE(chooser.requests.at(0).number, -1);
    QCOMPARE(chooser.requests.at(0).fontSize, 14.0);
    QCOMPARE(chooser.requests.at(0).fontName, QStringLiteral("Courier New"));
    QCOMPARE(box.toPlainText(), QStringLiteral("Nota: ok"));
}

// The first marker is filled and the nullopt answer then ends the walk. The unfilled "@002" stays
// selected so the user can see where it stopped, and no further request is made.
void tst_SmartTextFill::cancelKeepsMarkerSelected()
{
    QTextEdit box;
    box.setPlainText(QStringLiteral("A @001 B @002"));
    ScriptedChooser chooser;
    chooser.answers << choice(QStringLiteral("um")) << std::nullopt;
    QCOMPARE(SmartTextFill::run(&box, 10, chooser), SmartTextFill::Result::Cancelled);
    QCOMPARE(box.toPlainText(), QStringLiteral("A um B @002"));
    QCOMPARE(box.textCursor().selectedText(), QStringLiteral("@002"));
    QCOMPARE(chooser.requests.size(), 2);
}

void tst_SmartTextFill::noMarker()
{
    QTextEdit box;
    box.setPlainText(QStringLiteral("Sem marcadores."));
    ScriptedChooser chooser;
    // With no marker the chooser is never asked and the text is left exactly as it was.
    QCOMPARE(SmartTextFill::run(&box, 10, chooser), SmartTextFill::Result::NoMarker);
    QVERIFY(chooser.requests.isEmpty());
    QCOMPARE(box.toPlainText(), QStringLiteral("Sem marcadores."));
}

QTEST_MAIN(tst_SmartTextFill)
#include "tst_smarttextfill.moc"
