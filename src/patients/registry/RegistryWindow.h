#pragma once

#include <QString>

#include <functional>

class QWidget;

// Opens the registry window the way every caller does: rsCadastro re-opened
// on the caller's statement, the list on the display column, the panel on its
// layout under the panel layouts folder, the caller's permission; then modal.
namespace RegistryWindow {

// Called with false before the window shows and true after it closed (the
// capture picture hides meanwhile).
using OverlaySwitch = std::function<void(bool shown)>;

// The layout file under the panel layouts folder; a name spelled in another
// case ("GERAL\PROCEDENCIA.PRE") finds the file as it is stored.
QString layoutPath(const QString &relative);

// The standard statement: every row of `table` ordered by `column`.
QString statementFor(const QString &table, const QString &column);

// False (with a message) when the layout cannot be read.
bool open(QWidget *parent, const QString &displayColumn, const QString &statement, const QString &layout, int permission,
          int labelWidth = 0, const OverlaySwitch &overlay = {});

// The registry behind a field of the exam data panel, under the field's
// permission item; false, with the refusal shown, when the user may not.
bool openForExamField(QWidget *parent, const QString &field, const OverlaySwitch &overlay = {});

} // namespace RegistryWindow
