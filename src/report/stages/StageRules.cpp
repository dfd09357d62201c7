/*
 * Decides from plain inputs alone whether a stage may be altered and whether its ready mark may
 * change, and turns a refusal into the message shown.
 */
#include "report/stages/StageRules.h"

namespace StageRules {

bool mayAlter(const AlterInputs &in)
{
    // The order of the tests matters: the permission to alter signed reports and the
    // always-editable level win even over a ready stage or a signed exam.
    if (in.alterAfterSigned)
        return true;
    if (in.accessLevel == AlwaysEditable)
        return true;
    if (in.ready || in.examSigned || in.accessLevel == ReadOnly)
        return false;
    if (!in.obeyOrder)
        return true;
    // With the order obeyed, a stage with no previous one may be altered; any other stage only
    // when the previous one is ready.
    return in.previousReady.value_or(true);
}

ReadyRefusal readyChange(bool examSigned, bool obeyOrder, bool newReady, std::optional<bool> previousReady,
                         std::optional<bool> nextReady)
{
    if (examSigned)
        return ReadyRefusal::Signed;
    if (!obeyOrder)
        return ReadyRefusal::None;
    // For example, marking stage 3 ready while stage 2 is not ready is refused; a missing
    // neighbour never causes a refusal.
    if (newReady && previousReady.has_value() && !*previousReady)
        return ReadyRefusal::PreviousNotReady;
    if (!newReady && nextReady.has_value() && *nextReady)
        return ReadyRefusal::LaterReady;
    return ReadyRefusal::None;
}

QString refusalText(ReadyRefusal refusal)
{
    switch (refusal) {
    case ReadyRefusal::None:
        break;
    case ReadyRefusal::Signed:
        return QStringLiteral("Exame está assinado, portanto nenhuma alteração é permitida.");
    case ReadyRefusal::PreviousNotReady:
        return QStringLiteral("Este exame está configurado para obedecer a ordem das etapas, portanto para marcar está "
                              "etapa como pronta a anterior já deve estar concluída.");
    case ReadyRefusal::LaterReady:
        return QStringLiteral("Este exame está configurado para obedecer a ordem das etapas, portanto não poderá ser "
                              "marcada como não pronta se as etapas posteriores estiverem marcadas como prontas.");
    }
    return {};
}

} // namespace StageRules
