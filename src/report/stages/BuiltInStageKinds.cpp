#include "report/bethesda/frmBethesda.h"
#include "report/bethesda/frmBethesda2006.h"
#include "report/stages/StageKinds.h"
#include "report/text/frmTexto.h"

#include <utility>

// Every stage kind the program brings, one line each. Called from code rather
// than from static initialisers: the linker leaves out objects of a static
// library that nothing references.
void StageKinds::registerBuiltIn()
{
    const std::pair<int, Maker> kinds[] = {
        {1, [](StageContext *context, QWidget *parent) -> StageWindow * { return new frmTexto(context, parent); }},
        {5, [](StageContext *context, QWidget *parent) -> StageWindow * { return new frmBethesda(context, parent); }},
        {12, [](StageContext *context, QWidget *parent) -> StageWindow * { return new frmBethesda2006(context, parent); }},
    };
    for (const auto &[kind, maker] : kinds)
        if (!has(kind))
            registerKind(kind, maker);
}
