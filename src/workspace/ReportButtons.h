#pragma once

#include "workspace/WorkspaceActions.h"

// The exam buttons that print through the report window: the exam's
// protocol ("btnProtocolo") and the numbered label series ("btnEtiqueta").
namespace ReportButtons {

WorkspaceAction protocol();
WorkspaceAction labelSeries();

} // namespace ReportButtons
