/*
 * ask calls the installed Prompt when there is one and otherwise shows a QInputDialog; setPrompt
 * installs or clears that override for the whole program.
 */
#include "report/text/TextPrompt.h"

#include <QInputDialog>

namespace TextPrompt {

namespace {

Prompt &current()
{
    // A function-local static, so one override is shared by every caller.
    static Prompt prompt;
    return prompt;
}

} // namespace

std::optional<QString> ask(QWidget *parent, const QString &text, const QString &title, const QString &preset)
{
    if (current())
        return current()(text, title, preset);
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, text, QLineEdit::Normal, preset, &ok);
    // Only Cancel gives nullopt; an accepted empty text still returns a value.
    return ok ? std::optional<QString>(answer) : std::nullopt;
}

void setPrompt(Prompt prompt)
{
    current() = std::move(prompt);
}

} // namespace TextPrompt
