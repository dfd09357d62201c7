#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The one-line text prompt of the template library (titles of new and
// renamed templates). Tests put their own answers in place of the dialog.
namespace TextPrompt {

// The typed text, or empty when the user cancelled.
std::optional<QString> ask(QWidget *parent, const QString &text, const QString &title, const QString &preset = {});

using Prompt = std::function<std::optional<QString>(const QString &text, const QString &title, const QString &preset)>;
void setPrompt(Prompt prompt);  // empty restores the dialog

} // namespace TextPrompt
