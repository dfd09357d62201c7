#pragma once

#include "workspace/WorkspaceActions.h"

// btnData of the top bar: the criteria of the exam list.
namespace CriteriaButton {

WorkspaceAction action();

} // namespace CriteriaButton
