#pragma once

#include <functional>

class QWidget;
class StageContext;
class StageWindow;

// The window of each stage kind (Etapa_Configuração.ID_Etapa_Tipo). frmEtapas
// asks only here, so a new kind brings its own window files and one line in
// BuiltInStageKinds.cpp.
namespace StageKinds {

// Makes the kind's window for the stage `context` holds, owned by `parent`.
using Maker = std::function<StageWindow *(StageContext *context, QWidget *parent)>;

// Sets the kind's maker; an empty maker takes the kind away.
void registerKind(int kind, Maker maker);
bool has(int kind);
// The kind's window, or null when the kind has none.
StageWindow *make(int kind, StageContext *context, QWidget *parent);

// The kinds the program brings. A kind that has a maker already keeps it, so
// calling this again changes nothing.
void registerBuiltIn();

} // namespace StageKinds
