/*
 * Drives the rich-text formatting commands on a QTextEdit the way the toolbar does. RTF_Formatar
 * applies a command by its key, RTF_ToolBar reads the selection back into the button states, and
 * isPressed reports them. fill gives each test the same fully selected two-paragraph document in
 * the empty report's font. The font and colour pickers are replaced through setFontPicker and
 * setColorPicker, which hold across tests, so cleanup clears them after each one. The last tests
 * check the indent step stored in Padrão_Texto_Formatação on each engine, and that formatting
 * survives a round trip through RTF.
 */
#include "components/text/RtfDocuments.h"
#include "report/text/FormattingToolbar.h"
#include "report/text/RichText.h"
#include "report/text/RichTextFormatting.h"
#include "ReportFixture.h"

#include <QAction>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

using namespace RichTextFormatting;

// The formatting toolbar's effects on the document and the button states
// that follow the selection.
class tst_RichTextFormatting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void toggles_data();
    void toggles();
    void sizes();
    void alignment();
    void fontAndColour();
    void indentation();
    void indentStep_data();
    void indentStep();
    void focus();
    void survivesRtf();

private:
    // "Primeiro parágrafo" / "segundo" in the empty report's font, all selected.
    void fill(QTextEdit &box)
    {
        // Loads the empty report template first so the text takes its font; the size tests rely on
        // the 10-point base it gives.
        RichText::load(box.document(), RtfDocuments::emptyReport());
        QTextCursor c(box.document());
        c.insertText(QStringLiteral("Primeiro parágrafo"));
        c.insertBlock();
        c.insertText(QStringLiteral("segundo"));
        c.select(QTextCursor::Document);
        box.setTextCursor(c);
    }
};

void tst_RichTextFormatting::cleanup()
{
    // Clears the replaced pickers so that no later test calls a lambda whose captured locals are
    // gone.
    setFontPicker({});
    setColorPicker({});
}

void tst_RichTextFormatting::toggles_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("property");
    // Each row pairs a toolbar key with the QTextFormat property it toggles; isOn reads that
    // property back.
    QTest::newRow("bold") << QStringLiteral("NEGRITO") << int(QTextFormat::FontWeight);
    QTest::newRow("italic") << QStringLiteral("ITÁLICO") << int(QTextFormat::FontItalic);
    QTest::newRow("underline") << QStringLiteral("SUBLINHADO") << int(QTextFormat::TextUnderlineStyle);
}

void tst_RichTextFormatting::toggles()
{
    QFETCH(QString, key);
    QFETCH(int, property);
    // Bold counts as on from DemiBold up.
    auto isOn = [&](const QTextCharFormat &f) {
        if (property == QTextFormat::FontWeight)
            return f.fontWeight() >= QFont::DemiBold;
        if (property == QTextFormat::FontItalic)
            return f.fontItalic();
        return f.fontUnderline();
    };
    QTextEdit box;
    FormattingToolbar toolbar;
    fill(box);
    // Part of the selection on: the toggle turns the whole selection on.
    QTextCursor first(box.document());
    first.setPosition(0);
    // Only the first word is turned on before the toolbar reads the selection, so the selection is
    // mixed and the button is not pressed.
    first.setPosition(8, QTextCursor::KeepAnchor);
    QTextCharFormat on;
    if (property == QTextFormat::FontWeight)
        on.setFontWeight(QFont::Bold);
    else if (property == QTextFormat::FontItalic)
        on.setFontItalic(true);
    else
        on.setFontUnderline(true);
    first.mergeCharFormat(on);
    RTF_ToolBar(&toolbar, &box);
    QVERIFY(!toolbar.isPressed(key));

    // On a mixed selection the toggle turns the whole selection on; pressing again turns it all
    // off.
    RTF_Formatar(&toolbar, key, &box);
    QVERIFY(toolbar.isPressed(key));
    for (const QTextCharFormat &f : selectionFormats(&box))
        QVERIFY(isOn(f));
    RTF_Formatar(&toolbar, key, &box);
    QVERIFY(!toolbar.isPressed(key));
    for (const QTextCharFormat &f : selectionFormats(&box))
        QVERIFY(!isOn(f));

    // Without a selection the toggle sets what is typed next.
    QTextCursor caret = box.textCursor();
    caret.movePosition(QTextCursor::End);
    box.setTextCursor(caret);
    RTF_Formatar(&toolbar, key, &box);
    box.insertPlainText(QStringLiteral("!"));
    caret.movePosition(QTextCursor::End);
    QVERIFY(isOn(caret.charFormat()));
}

void tst_RichTextFormatting::sizes()
{
    QTextEdit box;
    FormattingToolbar toolbar;
    fill(box);
    // From the 10-point base, LETRA_MAIOR gives 11 everywhere.
    RTF_Formatar(&toolbar, QStringLiteral("LETRA_MAIOR"), &box);
    for (const QTextCharFormat &f : selectionFormats(&box))
        QCOMPARE(f.fontPointSize(), 11.0);
    // Mixed sizes step from the box's base size.
    QTextCursor part(box.document());
    part.setPosition(0);
    // The first four characters at 20 points make the sizes mixed; LETRA_MENOR then steps down
    // from baseSize, not from 20 or 11, and sets that one size on the whole selection.
    part.setPosition(4, QTextCursor::KeepAnchor);
    QTextCharFormat big;
    big.setFontPointSize(20);
    part.mergeCharFormat(big);
    RTF_Formatar(&toolbar, QStringLiteral("LETRA_MENOR"), &box);
    for (const QTextCharFormat &f : selectionFormats(&box))
        QCOMPARE(f.fontPointSize(), baseSize(&box) - 1);
    // Never down to 0.
    QTextCharFormat tiny;
    tiny.setFontPointSize(1);
    box.textCursor().mergeCharFormat(tiny);
    RTF_Formatar(&toolbar, QStringLiteral("LETRA_MENOR"), &box);
    for (const QTextCharFormat &f : selectionFormats(&box))
        QCOMPARE(f.fontPointSize(), 1.0);
}

void tst_RichTextFormatting::alignment()
{
    QTextEdit box;
    FormattingToolbar toolbar;
    fill(box);
    // The box is shown and exposed first because alignment commands leave a hidden box alone, as
    // the end of this test checks.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    RTF_Formatar(&toolbar, QStringLiteral("AL_JUSTIFICADO"), &box);
    // RTF_Alinhamento_Justificado tells whether the selection is justified; the alignment buttons
    // act as a group, with pressing one releasing the others.
    QVERIFY(RTF_Alinhamento_Justificado(&box));
    QVERIFY(toolbar.isPressed(QStringLiteral("AL_JUSTIFICADO")));
    QVERIFY(!toolbar.isPressed(QStringLiteral("AL_ESQUERDA")));
    for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
        QCOMPARE(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);

    RTF_Formatar(&toolbar, QStringLiteral("AL_CENTRALIZADO"), &box);
    QVERIFY(!RTF_Alinhamento_Justificado(&box));
    QVERIFY(toolbar.isPressed(QStringLiteral("AL_CENTRALIZADO")));
    QVERIFY(!toolbar.isPressed(QStringLiteral("AL_JUSTIFICADO")));
    RTF_Formatar(&toolbar, QStringLiteral("AL_DIREITA"), &box);
    QVERIFY(toolbar.isPressed(QStringLiteral("AL_DIREITA")));
    RTF_Formatar(&toolbar, QStringLiteral("AL_ESQUERDA"), &box);
    QVERIFY(toolbar.isPressed(QStringLiteral("AL_ESQUERDA")));
    QVERIFY(!toolbar.isPressed(QStringLiteral("AL_DIREITA")));

    // A hidden box is left alone.
    box.hide();
    RTF_Formatar(&toolbar, QStringLiteral("AL_JUSTIFICADO"), &box);
    QVERIFY(!RTF_Alinhamento_Justificado(&box));
}

void tst_RichTextFormatting::fontAndColour()
{
    QTextEdit box;
    FormattingToolbar toolbar;
    fill(box);
    QFont offered;
    // The picker receives the selection's font as its preset, plus a parent widget; the returned
    // font applies its family, size and italic to the whole selection.
    setFontPicker([&](const QFont &preset, QWidget *) {
        offered = preset;
        QFont chosen(QStringLiteral("Liberation Serif"));
        chosen.setPointSizeF(12);
        chosen.setItalic(true);
        return std::optional<QFont>(chosen);
    });
    RTF_Formatar(&toolbar, QStringLiteral("LETRA_TIPO"), &box);
    // The preset is the template's 10-point font, not bold.
    QCOMPARE(offered.pointSizeF(), 10.0);
    QVERIFY(!offered.bold());
    for (const QTextCharFormat &f : selectionFormats(&box)) {
        QCOMPARE(f.property(QTextFormat::FontFamilies).toStringList().value(0), QStringLiteral("Liberation Serif"));
        QCOMPARE(f.fontPointSize(), 12.0);
        QVERIFY(f.fontItalic());
    }
    // Cancel changes nothing.
    setFontPicker([](const QFont &, QWidget *) { return std::optional<QFont>(); });
    RTF_Formatar(&toolbar, QStringLiteral("LETRA_TIPO"), &box);
    QCOMPARE(selectionFormats(&box).first().fontPointSize(), 12.0);

    QColor presetColour;
    setColorPicker([&](const QColor &preset, QWidget *) {
        presetColour = preset;
        return std::optional<QColor>(QColor(0, 128, 0));
    });
    RTF_Formatar(&toolbar, QStringLiteral("LETRA_COR"), &box);
    // The colour picker is preset with the current text colour, black here, and the chosen green
    // is applied as the foreground.
    QCOMPARE(presetColour, QColor(Qt::black));
    QCOMPARE(selectionFormats(&box).first().foreground().color(), QColor(0, 128, 0));
}

void tst_RichTextFormatting::indentation()
{
    QTextEdit box;
    fill(box);
    // Margins are in points, so the 0.3 cm step is converted with centimetresToPoints.
    const double step = centimetresToPoints(0.3);
    indent(&box, step, true);
    indent(&box, step, true);
    for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
        QCOMPARE(b.blockFormat().leftMargin(), 2 * step);
    indent(&box, step, false);
    QCOMPARE(box.document()->begin().blockFormat().leftMargin(), step);

    // Mixed indents: up gives one step, down gives 0.
    QTextCursor firstOnly(box.document()->begin());
    box.setTextCursor(firstOnly);
    indent(&box, step, true);
    QTextCursor all(box.document());
    all.select(QTextCursor::Document);
    box.setTextCursor(all);
    indent(&box, step, true);
    for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
        QCOMPARE(b.blockFormat().leftMargin(), step);
    indent(&box, step, false);
    indent(&box, step, false);
    for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
        QCOMPARE(b.blockFormat().leftMargin(), 0.0);
}

void tst_RichTextFormatting::indentStep_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

void tst_RichTextFormatting::indentStep()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    // No row: 0.3 cm and the row is created.
    QCOMPARE(indentStepPoints(), centimetresToPoints(0.3));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Padrão_Texto_Formatação")).toInt(), 1);
    QVERIFY(fx.exec(QStringLiteral("UPDATE Padrão_Texto_Formatação SET AvançoTamanho = 1.27")));
    // The stored size is in centimetres: 1.27 cm is half an inch, which is 36 points.
    QCOMPARE(indentStepPoints(), 36.0);
    // A null size falls back to 0.3 cm.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Padrão_Texto_Formatação SET AvançoTamanho = NULL")));
    QCOMPARE(indentStepPoints(), centimetresToPoints(0.3));
}

void tst_RichTextFormatting::focus()
{
    FormattingToolbar toolbar;
    // Every formatting key has an action, and each one stays disabled until RTF_Foco reports that
    // a text box has focus.
    for (const QString &key : FormattingToolbar::formattingKeys())
        QVERIFY2(toolbar.action(key) && !toolbar.action(key)->isEnabled(), qPrintable(key));
    RTF_Foco(&toolbar, true);
    for (const QString &key : FormattingToolbar::formattingKeys())
        QVERIFY(toolbar.action(key)->isEnabled());
    // Losing focus disables them again.
    RTF_Foco(&toolbar, false);
    QVERIFY(!toolbar.action(QStringLiteral("NEGRITO"))->isEnabled());
}

void tst_RichTextFormatting::survivesRtf()
{
    // Bold, a justified paragraph and an indent come back from the column.
    QTextEdit box;
    FormattingToolbar toolbar;
    fill(box);
    box.show();
    QTextCursor word(box.document());
    word.setPosition(0);
    word.setPosition(8, QTextCursor::KeepAnchor);
    box.setTextCursor(word);
    RTF_Formatar(&toolbar, QStringLiteral("NEGRITO"), &box);
    RTF_Formatar(&toolbar, QStringLiteral("AL_JUSTIFICADO"), &box);
    // Bold goes on the first word, while justify and one indent step apply to its paragraph; the
    // reloaded document must keep all three.
    indent(&box, centimetresToPoints(0.3), true);

    QTextEdit again;
    RichText::load(again.document(), RichText::rtf(*box.document()));
    QCOMPARE(again.toPlainText(), box.toPlainText());
    const QTextBlock first = again.document()->begin();
    QCOMPARE(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    // RTF stores margins in twentieths of a point, so the margins are compared after rounding to
    // that unit.
    QCOMPARE(qRound(first.blockFormat().leftMargin() * 20), qRound(centimetresToPoints(0.3) * 20));
    QTextCursor at(again.document());
    // Position 3 lies in the bold first word, and position 12 in the rest of the first paragraph,
    // which was never made bold.
    at.setPosition(3);
    QVERIFY(at.charFormat().fontWeight() >= QFont::DemiBold);
    at.setPosition(12);
    QVERIFY(at.charFormat().fontWeight() < QFont::DemiBold);
    // Only the first paragraph held the selection, so the second must not be justified.
    QVERIFY(!(first.next().blockFormat().alignment() & Qt::AlignJustify));
}

QTEST_MAIN(tst_RichTextFormatting)
#include "tst_richtextformatting.moc"
