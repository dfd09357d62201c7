#pragma once

#include <QList>
#include <QString>

#include <functional>

class frmPrincipal;

// A feature of the main window: its button, its key, the permission item it
// needs and what it does. A feature adds its own files and registers here;
// the main window places one button per action and runs it.
struct WorkspaceAction
{
    enum class Place {
        TopBar,        // beside the exam number, under every tab
        ExamButtons,   // the row of buttons over the exam data panel
    };

    QString name;        // the button's object name ("btnData")
    QString toolTip;
    // A file of the style's pictures folder; empty: the button's picture of
    // InterfacePictures. Without a picture file the tool tip's first letter.
    QString picture;
    Place place = Place::ExamButtons;
    int key = 0;         // a key of the main window, 0 for none
    // Checked each time the action runs: 0 refuses with `refusal` (title
    // "Atenção!"). Empty: the action checks what it needs itself.
    QString permission;
    QString refusal;
    // Unset: the button is placed but offers nothing yet (disabled).
    std::function<void(frmPrincipal &window)> run;
    // Whether the button is enabled; unset: whenever the window is browsing.
    std::function<bool(const frmPrincipal &window)> enabled;
    // Whether the button is shown at all, asked when the window loads;
    // unset: always.
    std::function<bool()> shown;
};

namespace WorkspaceActions {

// Adds an action, or replaces the one of the same name.
void add(WorkspaceAction action);
void remove(const QString &name);
const QList<WorkspaceAction> &all();
const WorkspaceAction *find(const QString &name);

// The main window's own actions, in the order their buttons stand; safe to
// call again (an action registered by a feature before stays as it is).
void registerBuiltIn();

} // namespace WorkspaceActions
