#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextCharFormat>

#include <functional>
#include <optional>

class FormattingToolbar;
class QTextCursor;
class QTextEdit;
class QWidget;

// The formatting toolbar's effects on a rich-text box, worked on the box's
// QTextDocument: character formats of the selection (or of what is typed
// next when nothing is selected), paragraph alignment and indentation.
namespace RichTextFormatting {

// RTF_Formatar: the effect of the button `key` on the box's selection, then
// the toolbar follows the result. Keys outside the eleven are ignored.
void RTF_Formatar(FormattingToolbar *toolbar, const QString &key, QTextEdit *box);
// RTF_ToolBar: the buttons follow the selection.
void RTF_ToolBar(FormattingToolbar *toolbar, QTextEdit *box);
// RTF_Foco: the eleven buttons are enabled while a rich-text box has the focus.
void RTF_Foco(FormattingToolbar *toolbar, bool gainedFocus);
// Whether the paragraph at the caret is justified.
bool RTF_Alinhamento_Justificado(QTextEdit *box);

// The character formats of the selection, one per fragment; the format at
// the caret when nothing is selected.
QList<QTextCharFormat> selectionFormats(QTextEdit *box);
// Applies `format` to the selection, or to what is typed next.
void mergeFormat(QTextEdit *box, const QTextCharFormat &format);
// The box's base size: its document's default font size in points.
double baseSize(QTextEdit *box);

// Paragraph indentation of the selected paragraphs by one step (points): up
// from a common indent (the step when they differ), down never below 0 (0
// when they differ).
void indent(QTextEdit *box, double stepPoints, bool more);
// The step of IDENTAR_MAIS/MENOS: AvançoTamanho centimetres in points.
double indentStepPoints();
double centimetresToPoints(double centimetres);

// The dialogs of LETRA_TIPO and LETRA_COR; tests put their own answers here.
using FontPicker = std::function<std::optional<QFont>(const QFont &preset, QWidget *parent)>;
using ColorPicker = std::function<std::optional<QColor>(const QColor &preset, QWidget *parent)>;
void setFontPicker(FontPicker picker);     // empty restores QFontDialog
void setColorPicker(ColorPicker picker);   // empty restores QColorDialog

} // namespace RichTextFormatting
