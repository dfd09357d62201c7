/*
 * Registers a maker for each built-in stage kind number, each creating that kind's stage window
 * for a context and a parent widget. `registerBuiltIn` walks a fixed table and registers only the
 * kinds that `has` does not already report, so a maker registered earlier for a number is kept.
 */
#include "report/bethesda/frmBethesda.h"
#include "report/bethesda/frmBethesda2006.h"
#include "report/coding/frmCID.h"
#include "report/forms/frmCompilacaoLaudo.h"
#include "report/forms/frmEco.h"
#include "report/forms/frmFormulario.h"
#include "report/forms/frmMedicos.h"
#include "report/procedures/frmExameTipoProcedimento.h"
#include "report/stages/StageKinds.h"
#include "report/text/frmTexto.h"

#include <utility>

// Every stage kind the program brings, one line each. Called from code rather
// than from static initialisers: the linker leaves out objects of a static
// library that nothing references.
void StageKinds::registerBuiltIn()
{
    // Kind numbers map to window types; there is no 6. Kinds 3 and 7 both make `frmFormulario`,
    // and kinds 2 and 4 make `frmCID` with `Icd10` and `IcdO` coding respectively.
    const std::pair<int, Maker> kinds[] = {
        {1, [](StageContext *context, QWidget *parent) -> StageWindow * { return new frmTexto(context, parent); }},
        {2, [](StageContext *context, QWidget *parent) -> StageWindow * { return new frmCID(ExamCoding::Kind::Icd10, context, parent); }},
        {3, [](StageContext *context, QWidget *parent) -> StageWindow * { return new frmFormulario(context, parent); }},
        {4, [](StageContext *context, QWidget *parent) -> StageWindow * { return new frmCID(ExamCoding::Kind::IcdO, context, parent); }},
        {5, [](StageContext *context, QWidget *parent) -> StageWindow * { return new frmBethesda(context, parent); }},
        {7, [](StageContext *context, QWidget *parent) -> StageWindow * { return new frmFormulario(context, parent); }},
        {8, [](StageContext *context, QWidget *parent) -> StageWindow * { return new frmExameTipoProcedimento(context, parent); }},
        {9, [](StageContext *context, QWidget *parent) -> StageWindow * { return new frmCompilacaoLaudo(context, parent); }},
        {10, [](StageContext *context, QWidget *parent) -> StageWindow * { return new frmMedicos(context, parent); }},
        {11, [](StageContext *context, QWidget *parent) -> StageWindow * { return new frmEco(context, parent); }},
        {12, [](StageContext *context, QWidget *parent) -> StageWindow * { return new frmBethesda2006(context, parent); }},
    };
    // Skipping kinds already present lets this run more than once and leaves any earlier
    // registration for a number in place.
    for (const auto &[kind, maker] : kinds)
        if (!has(kind))
            registerKind(kind, maker);
}
