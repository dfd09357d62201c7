#pragma once

#include <QString>

// The permission model every window consults at the moment of an action:
// named items with a value per profile (0 none, 1 view only, 2 full),
// numbered areas of the main window, and the access level per stage.
// All of them ask about the session's profile on the shared connection.
namespace Permissions {

enum Value { None = 0, ViewOnly = 1, Full = 2 };

// No row for the item gives 2; a null value gives 0; a failed query shows
// its message and gives 0, so the action is refused.
int Verifica_Permissão(const QString &item);
// False when the profile has no entry for the area.
bool ProfileAreaAllowed(int area);
// The stored level, or 2 without an entry (0 hides the stage); a null level
// or a failed query gives 0.
int ProfileStageAccess(int stageConfigurationId);

} // namespace Permissions
