#pragma once

#include <QString>

#include <optional>

// The rules of the stage window, free of data access so that each can be
// checked on its own.
namespace StageRules {

// Access levels of a profile for a configured stage.
enum AccessLevel { Hidden = 0, ReadOnly = 1, Normal = 2, AlwaysEditable = 3 };

struct AlterInputs
{
    bool alterAfterSigned = false;  // the permission "AlterarLaudoAposAssinado"
    int accessLevel = Normal;
    bool ready = false;             // the stage itself
    bool examSigned = false;
    bool obeyOrder = false;         // Obedecer_Etapa_Ordem of the exam's stage group
    // The stage at position Ordem - 1; empty when there is none.
    std::optional<bool> previousReady;
};

// Whether the selected stage may be altered: the first of the five rules
// that applies decides.
bool mayAlter(const AlterInputs &in);

enum class ReadyRefusal { None, Signed, PreviousNotReady, LaterReady };

// Whether a stage may be marked ready (newReady) or not ready. Neighbours are
// the stages at Ordem - 1 and Ordem + 1, empty when there is none.
ReadyRefusal readyChange(bool examSigned, bool obeyOrder, bool newReady, std::optional<bool> previousReady,
                         std::optional<bool> nextReady);

// The message shown for a refusal; empty for None.
QString refusalText(ReadyRefusal refusal);

} // namespace StageRules
