#include "workspace/CriteriaButton.h"

#include "workspace/frmPrincipal.h"

namespace CriteriaButton {

WorkspaceAction action()
{
    WorkspaceAction a;
    a.name = QStringLiteral("btnData");
    a.toolTip = QStringLiteral("Critérios de seleção de exames");
    a.place = WorkspaceAction::Place::TopBar;
    // Offered while editing too: the window itself tells why it refuses.
    a.enabled = [](const frmPrincipal &) { return true; };
    a.run = [](frmPrincipal &w) { w.Escolher_Critérios(); };
    return a;
}

} // namespace CriteriaButton
