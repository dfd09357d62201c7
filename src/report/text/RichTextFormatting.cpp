/*
 * Applies the formatting toolbar's buttons to a QTextEdit and then shows the result on the
 * toolbar. RTF_Formatar reads the character formats of the selection through selectionFormats.
 * From them it decides a toggle or a new value, merges the change with mergeFormat and ends with
 * RTF_ToolBar. RTF_ToolBar recomputes each button's pressed state from the same formats and from
 * the alignment of the paragraph at the caret. Indentation works on whole paragraphs found by
 * selectedBlocks and is one undo step. The font and colour dialogs go through replaceable pickers
 * held in function-local statics, which setFontPicker and setColorPicker overwrite.
 */
#include "report/text/RichTextFormatting.h"

#include "app/BasVellumar.h"
#include "report/text/FormattingToolbar.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace RichTextFormatting {

namespace {

FontPicker &fontPicker()
{
    // Shared by pickFont and setFontPicker; while this function is empty, the standard dialog is
    // used.
    static FontPicker picker;
    return picker;
}

ColorPicker &colorPicker()
{
    static ColorPicker picker;
    return picker;
}

std::optional<QFont> pickFont(const QFont &preset, QWidget *parent)
{
    // A non-empty installed picker answers instead of the dialog, and its nullopt counts as a
    // cancel.
    if (fontPicker())
        return fontPicker()(preset, parent);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, preset, parent);
    // ok stays false when the dialog is cancelled, which becomes nullopt so the caller leaves the
    // text unchanged.
    return ok ? std::optional<QFont>(font) : std::nullopt;
}

std::optional<QColor> pickColor(const QColor &preset, QWidget *parent)
{
    if (colorPicker())
        return colorPicker()(preset, parent);
    const QColor color = QColorDialog::getColor(preset, parent);
    // QColorDialog::getColor returns an invalid colour on cancel, which is mapped to nullopt.
    return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
}

QString familyOf(const QTextCharFormat &format)
{
    // Reads the FontFamilies property directly. An empty result means the fragment sets no family
    // of its own, so it matches only other fragments without one.
    const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    return families.isEmpty() ? QString() : families.first();
}

bool all(const QList<QTextCharFormat> &formats, const std::function<bool(const QTextCharFormat &)> &test)
{
    for (const QTextCharFormat &f : formats)
        if (!test(f))
            return false;
    // An empty list yields false, so no button shows pressed and every toggle turns its attribute
    // on.
    return !formats.isEmpty();
}

// The size shared by the whole selection; 0 when it mixes sizes.
double commonSize(QTextEdit *box, const QList<QTextCharFormat> &formats)
{
    // -1 marks that no fragment has been seen yet.
    double size = -1;
    for (const QTextCharFormat &f : formats) {
        // A fragment without its own point size counts as baseSize. Example: base 10 with
        // fragments at 12 and unset gives 12, then 10; they differ, so 0 is returned.
        const double s = f.fontPointSize() > 0 ? f.fontPointSize() : baseSize(box);
        if (size >= 0 && !qFuzzyCompare(size, s))
            return 0;
        size = s;
    }
    return size < 0 ? baseSize(box) : size;
}

QList<QTextBlock> selectedBlocks(QTextEdit *box)
{
    const QTextCursor cursor = box->textCursor();
    QTextDocument *doc = box->document();
    // The blocks run from the one holding the selection start to the one holding its end,
    // inclusive. Without a selection both are the caret's block.
    QTextBlock block = doc->findBlock(cursor.selectionStart());
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    QList<QTextBlock> blocks;
    while (block.isValid()) {
        blocks << block;
        if (block == last)
            break;
        block = block.next();
    }
    return blocks;
}

void setAlignment(FormattingToolbar *toolbar, QTextEdit *box, Qt::Alignment alignment)
{
    // QTextEdit::setAlignment acts on the paragraphs under the cursor. The refresh afterwards
    // leaves only the matching alignment button pressed.
    box->setAlignment(alignment);
    RTF_ToolBar(toolbar, box);
}

} // namespace

double baseSize(QTextEdit *box)
{
    const double size = box->document()->defaultFont().pointSizeF();
    // pointSizeF is -1 for a pixel-sized font, so 10 points is used whenever no positive size is
    // set.
    return size > 0 ? size : 10.0;
}

QList<QTextCharFormat> selectionFormats(QTextEdit *box)
{
    const QTextCursor cursor = box->textCursor();
    // Without a selection, the format that typing will use stands alone, so the list is never
    // empty.
    if (!cursor.hasSelection())
        return {box->currentCharFormat()};
    QList<QTextCharFormat> formats;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QTextDocument *doc = box->document();
    for (QTextBlock block = doc->findBlock(start); block.isValid() && block.position() < end; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Keeps only fragments that overlap [start, end). Example: with a selection of 5..9, a
            // fragment at 0 of length 5 (ending at 5) and one starting at 9 are both dropped.
            if (fragment.position() + fragment.length() <= start || fragment.position() >= end)
                continue;
            formats << fragment.charFormat();
        }
    }
    // A selection that covers no fragment, such as paragraph separators only, falls back to the
    // cursor's format, so callers can always take first().
    if (formats.isEmpty())
        formats << cursor.charFormat();
    return formats;
}

void mergeFormat(QTextEdit *box, const QTextCharFormat &format)
{
    QTextCursor cursor = box->textCursor();
    // The selection's fragments are changed directly. The editor's current format is also merged,
    // and it governs what is typed next when nothing is selected.
    if (cursor.hasSelection())
        cursor.mergeCharFormat(format);
    box->mergeCurrentCharFormat(format);
}

void RTF_Formatar(FormattingToolbar *toolbar, const QString &key, QTextEdit *box)
{
    // toolbar is not checked here, and the NEGRITO, ITÁLICO and SUBLINHADO branches call it
    // directly.
    if (!box)
        return;
    const QList<QTextCharFormat> formats = selectionFormats(box);
    QTextCharFormat change;
    if (key == QLatin1String("NEGRITO")) {
        // If every fragment is already DemiBold or heavier, bold is removed; otherwise the whole
        // selection becomes Bold, so a mixed selection turns fully bold. The two branches below
        // apply the same rule to italic and underline.
        const bool bold = !all(formats, [](const QTextCharFormat &f) { return f.fontWeight() >= QFont::DemiBold; });
        change.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        mergeFormat(box, change);
        toolbar->setPressed(key, bold);
    } else if (key == QStringLiteral("ITÁLICO")) {
        const bool italic = !all(formats, [](const QTextCharFormat &f) { return f.fontItalic(); });
        change.setFontItalic(italic);
        mergeFormat(box, change);
        toolbar->setPressed(key, italic);
    } else if (key == QLatin1String("SUBLINHADO")) {
        const bool underline = !all(formats, [](const QTextCharFormat &f) { return f.fontUnderline(); });
        change.setFontUnderline(underline);
        mergeFormat(box, change);
        toolbar->setPressed(key, underline);
    } else if (key == QLatin1String("LETRA_MAIOR") || key == QLatin1String("LETRA_MENOR")) {
        // A mixed selection (commonSize 0) steps from the base size. Example: base 10 and mixed
        // sizes give 11 for LETRA_MAIOR. A common size of 1 under LETRA_MENOR reaches 0, and
        // nothing changes.
        double size = commonSize(box, formats);
        if (size <= 0)
            size = baseSize(box);
        size += key == QLatin1String("LETRA_MAIOR") ? 1 : -1;
        if (size <= 0)
            return;
        change.setFontPointSize(size);
        mergeFormat(box, change);
    } else if (key == QLatin1String("LETRA_TIPO")) {
        // Mixed values are offered empty, 0 or off.
        QFont preset;
        // The first fragment's family is the reference that every other fragment must match for
        // the dialog to preset it.
        const QString family = familyOf(formats.first());
        const bool sameFamily = all(formats, [&](const QTextCharFormat &f) { return familyOf(f) == family; });
        preset.setFamilies(sameFamily && !family.isEmpty() ? QStringList{family} : QStringList{});
        const double size = commonSize(box, formats);
        if (size > 0)
            preset.setPointSizeF(size);
        // Each attribute is preset on only when every fragment has it.
        preset.setBold(all(formats, [](const QTextCharFormat &f) { return f.fontWeight() >= QFont::DemiBold; }));
        preset.setItalic(all(formats, [](const QTextCharFormat &f) { return f.fontItalic(); }));
        preset.setUnderline(all(formats, [](const QTextCharFormat &f) { return f.fontUnderline(); }));
        const std::optional<QFont> font = pickFont(preset, box);
        if (!font)
            return;
        // Falls back to family() when families() is empty, so the merged format always names a
        // family.
        change.setFontFamilies(font->families().isEmpty() ? QStringList{font->family()} : font->families());
        if (font->pointSizeF() > 0)
            change.setFontPointSize(font->pointSizeF());
        change.setFontWeight(font->bold() ? QFont::Bold : QFont::Normal);
        change.setFontItalic(font->italic());
        change.setFontUnderline(font->underline());
        mergeFormat(box, change);
    } else if (key == QLatin1String("LETRA_COR")) {
        const QTextCharFormat &first = formats.first();
        // The preset follows the first fragment only, and is black when that fragment has no
        // foreground of its own.
        const QColor preset = first.hasProperty(QTextFormat::ForegroundBrush) ? first.foreground().color() : QColor(Qt::black);
        const std::optional<QColor> color = pickColor(preset, box);
        if (!color)
            return;
        change.setForeground(*color);
        mergeFormat(box, change);
    } else if (key == QLatin1String("AL_ESQUERDA")) {
        setAlignment(toolbar, box, Qt::AlignLeft);
        return;
    } else if (key == QLatin1String("AL_DIREITA")) {
        setAlignment(toolbar, box, Qt::AlignRight);
        return;
    } else if (key == QLatin1String("AL_CENTRALIZADO")) {
        setAlignment(toolbar, box, Qt::AlignHCenter);
        return;
    } else if (key == QLatin1String("AL_JUSTIFICADO")) {
        // For a hidden or disabled box, justification is not applied and the toolbar is only
        // synchronised with the current alignment.
        if (!box->isVisible() || !box->isEnabled()) {
            RTF_ToolBar(toolbar, box);
            return;
        }
        box->setFocus();
        setAlignment(toolbar, box, Qt::AlignJustify);
        return;
    } else {
        return;
    }
    // Only the character-format branches reach this line; the alignment branches refresh through
    // setAlignment or return earlier.
    RTF_ToolBar(toolbar, box);
}

void RTF_ToolBar(FormattingToolbar *toolbar, QTextEdit *box)
{
    if (!toolbar || !box)
        return;
    const QList<QTextCharFormat> formats = selectionFormats(box);
    toolbar->setPressed(QStringLiteral("NEGRITO"), all(formats, [](const QTextCharFormat &f) { return f.fontWeight() >= QFont::DemiBold; }));
    toolbar->setPressed(QStringLiteral("ITÁLICO"), all(formats, [](const QTextCharFormat &f) { return f.fontItalic(); }));
    toolbar->setPressed(QStringLiteral("SUBLINHADO"), all(formats, [](const QTextCharFormat &f) { return f.fontUnderline(); }));
    const Qt::Alignment alignment = box->alignment() & Qt::AlignHorizontal_Mask;
    const bool justified = RTF_Alinhamento_Justificado(box);
    // Justified takes priority and shows centre and right released. Left is pressed when neither
    // the centre bit nor the right bit is set, which also covers an alignment with no horizontal
    // flag.
    toolbar->setPressed(QStringLiteral("AL_CENTRALIZADO"), !justified && (alignment & Qt::AlignHCenter));
    toolbar->setPressed(QStringLiteral("AL_DIREITA"), !justified && (alignment & Qt::AlignRight));
    const bool left = !justified && !(alignment & (Qt::AlignHCenter | Qt::AlignRight));
    toolbar->setPressed(QStringLiteral("AL_ESQUERDA"), left);
    toolbar->setPressed(QStringLiteral("AL_JUSTIFICADO"), justified);
}

void RTF_Foco(FormattingToolbar *toolbar, bool gainedFocus)
{
    if (toolbar)
        toolbar->setKeysEnabled(FormattingToolbar::formattingKeys(), gainedFocus);
}

bool RTF_Alinhamento_Justificado(QTextEdit *box)
{
    // All bits of Qt::AlignJustify must be set in the caret paragraph's block format; a null box
    // counts as not justified.
    return box && (box->textCursor().blockFormat().alignment() & Qt::AlignJustify) == Qt::AlignJustify;
}

void indent(QTextEdit *box, double stepPoints, bool more)
{
    const QList<QTextBlock> blocks = selectedBlocks(box);
    if (blocks.isEmpty())
        return;
    const double first = blocks.first().blockFormat().leftMargin();
    bool mixed = false;
    for (const QTextBlock &b : blocks)
        mixed = mixed || !qFuzzyCompare(1.0 + b.blockFormat().leftMargin(), 1.0 + first);
    double margin;
    // Example with a step of 8.5: a common margin of 17 becomes 25.5 going up or 8.5 going down,
    // and 4 going down clamps to 0. Mixed margins become 8.5 up or 0 down.
    if (more)
        margin = mixed ? stepPoints : first + stepPoints;
    else
        margin = mixed ? 0.0 : qMax(0.0, first - stepPoints);
    QTextCursor cursor = box->textCursor();
    // The edit block groups every paragraph's change into one undo step.
    cursor.beginEditBlock();
    for (const QTextBlock &b : blocks) {
        QTextCursor at(b);
        // A fresh format carries only the left margin, so the merge keeps alignment and every
        // other paragraph property.
        QTextBlockFormat format;
        format.setLeftMargin(margin);
        at.mergeBlockFormat(format);
    }
    cursor.endEditBlock();
}

double centimetresToPoints(double centimetres)
{
    // 72 points per inch and 2.54 cm per inch, so 0.3 cm is about 8.50 points.
    return centimetres * 72.0 / 2.54;
}

double indentStepPoints()
{
    const QVariant value = BasVellumar::TextFormattingSetting(QStringLiteral("AvançoTamanho"));
    bool ok = false;
    const double cm = value.toDouble(&ok);
    // A missing, non-numeric or non-positive setting falls back to 0.3 cm.
    return centimetresToPoints(ok && cm > 0 ? cm : 0.3);
}

void setFontPicker(FontPicker picker)
{
    // Later pickFont calls use this picker; an empty function brings QFontDialog back.
    fontPicker() = std::move(picker);
}

void setColorPicker(ColorPicker picker)
{
    colorPicker() = std::move(picker);
}

} // namespace RichTextFormatting
