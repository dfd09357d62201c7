#pragma once

#include "app/MessageService.h"

// Shows boxes through QMessageBox; the program installs it at start.
class WidgetMessageService : public MessageService
{
public:
    Button show(const QString &text, const QString &title, Buttons buttons, Icon icon) override;
};
