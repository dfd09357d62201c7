#pragma once

#include "workspace/WorkspaceActions.h"

#include <QList>

// The four label buttons of the top bar: each prints the open exam's label
// of the type and on the printer this workstation configured for it.
namespace LabelButtons {

QList<WorkspaceAction> actions();

} // namespace LabelButtons
