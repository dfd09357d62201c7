/*
 * Shows a modal QMessageBox for a MessageService request, translating its icon and button flags
 * into Qt's and the pressed Qt button back again.
 */
#include "app/WidgetMessageService.h"

#include <QMessageBox>

MessageService::Button WidgetMessageService::show(const QString &text, const QString &title,
                                                   Buttons buttons, Icon icon)
{
    QMessageBox box;
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    struct Map { Button ours; QMessageBox::StandardButton qt; };
    static const Map map[] = {
        {Ok, QMessageBox::Ok}, {Cancel, QMessageBox::Cancel}, {Yes, QMessageBox::Yes},
        {No, QMessageBox::No}, {Abort, QMessageBox::Abort}, {Retry, QMessageBox::Retry},
        {Ignore, QMessageBox::Ignore},
    };
    QMessageBox::StandardButtons standard;
    for (const Map &m : map)
        if (buttons.testFlag(m.ours))
            standard |= m.qt;
    // If none of the known flags was asked for, the box still offers Ok so that it can be closed.
    box.setStandardButtons(standard ? standard : QMessageBox::Ok);
    const int result = box.exec();
    // exec() returns the standard button that was pressed, and the table maps it back to ours.
    for (const Map &m : map)
        if (result == m.qt)
            return m.ours;
    // A result that is not in the table counts as Cancel when Cancel was offered, and otherwise as
    // MessageService::firstButton of the requested flags.
    return buttons.testFlag(Cancel) ? Cancel : MessageService::firstButton(buttons);
}

