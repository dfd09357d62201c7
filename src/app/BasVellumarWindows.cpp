/*
 * Shared window and panel helpers: they give focus to a control only when it can take it, find a
 * top-level window by object name regardless of case, centre a window on its screen, and keep the
 * window position in SettingsStore. They also bind a FieldPanel to a record set and narrow a
 * panel's plan list to one health plan. Each position call builds its own SettingsStore, so what
 * is shared between calls lives in the stored settings, not in this code.
 */
#include "app/BasVellumarWindows.h"

#include "app/SettingsStore.h"
#include "components/fieldpanel/FieldPanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace BasVellumar {

void SetFocusIfPossible(QWidget *control)
{
    // A disabled or hidden control is skipped, so callers may pass any control, or null, without
    // checking first.
    if (control && control->isEnabled() && control->isVisible())
        control->setFocus();
}

bool IsWindowLoaded(const QString &name)
{
    // Both sides are upper-cased, so "frmMain" matches a window named "FRMMAIN"; the first match
    // ends the search.
    const QString wanted = name.toUpper();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName().toUpper() == wanted)
            return true;
    return false;
}

void CenterWindow(QWidget *window)
{
    if (!window)
        return;
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, a 640x480 area at the origin is used.
    QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
    // Never smaller than the smallest layout the program supports.
    area.setWidth(qMax(area.width(), 640));
    // Example: a 1280x720 area at (0,0) and a 400x300 frame put the window at ((1280-400)/2,
    // (720-300)/2) = (440, 210).
    area.setHeight(qMax(area.height(), 480));
    // The frame size includes the title bar and borders, so the whole outer window is centred and
    // not just its client area.
    const QSize size = window->frameGeometry().size();
    window->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

void SaveWindowPosition(int left, int top)
{
    SettingsStore().setWindowPosition(QPoint(left, top));
}

// Either pointer may be null; when nothing is stored the result is false and both outputs are left
// untouched.
bool ReadWindowPosition(int *left, int *top)
{
    const auto position = SettingsStore().windowPosition();
    if (!position)
        return false;
    if (left)
        *left = position->x();
    if (top)
        *top = position->y();
    return true;
}

bool BindFieldPanel(FieldPanel *panel, const QString &layoutPath, Recordset *dataSource,
                    const QString &dataMember, const QString &dataField, const QVariant &externalData)
{
    // The record set carries its own connection; nothing else travels as
    // external data here.
    Q_UNUSED(externalData)
    if (!panel)
        return false;
    panel->setPreferencesPath(layoutPath);
    panel->setDataSource(dataSource, dataMember, dataField);
    // The preferences path and the data source must be set before init, whose result is the result
    // of the bind.
    return panel->init();
}

void FilterConvenioPlans(FieldPanel *panel, const QString &name, bool reset)
{
    if (!panel)
        return;
    // The id is an integer read from the database, not text from the user.
    panel->setListFilter(QStringLiteral("ID_Convenio_Plano"),
                         QStringLiteral(" WHERE ID_Convenio = ") + QString::number(ConvenioIdByName(name)));
    // With reset the plan already chosen is cleared, so the panel never keeps a plan of another
    // health plan.
    if (reset)
        panel->setValue(QStringLiteral("ID_Convenio_Plano"), 0);
}

} // namespace BasVellumar
