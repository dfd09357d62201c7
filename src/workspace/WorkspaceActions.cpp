/*
 * Keeps the main window's actions in one process-wide list, built on first use and keyed by name.
 * Adding a known name replaces that entry in place, so its button keeps its position.
 */
#include "workspace/WorkspaceActions.h"

namespace WorkspaceActions {

namespace {

QList<WorkspaceAction> &registry()
{
    static QList<WorkspaceAction> actions;
    return actions;
}

} // namespace

void add(WorkspaceAction action)
{
    QList<WorkspaceAction> &actions = registry();
    for (WorkspaceAction &a : actions) {
        if (a.name == action.name) {
            a = std::move(action);
            return;
        }
    }
    actions.append(std::move(action));
}

void remove(const QString &name)
{
    registry().removeIf([&](const WorkspaceAction &a) { return a.name == name; });
}

const QList<WorkspaceAction> &all()
{
    return registry();
}

const WorkspaceAction *find(const QString &name)
{
    // The returned pointer points into the list, so a later add or remove may leave it dangling.
    for (const WorkspaceAction &a : registry())
        if (a.name == name)
            return &a;
    return nullptr;
}

} // namespace WorkspaceActions
