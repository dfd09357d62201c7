#pragma once

#include "components/fieldpanel/Money.h"

#include <QString>
#include <QVariant>

#include <optional>

// The value an exam is billed at: the category's value per CH times the CH
// and exam quantities, or the total of the exam's priced procedures. Each
// calculation shows why it refused (title "Atenção!") and names the field at
// fault, so the window can focus it; the stored value is never touched here.
namespace ExamValue {

// IntegracaoInstalacao.Financeiro_Tipo_Calculo.
enum class Kind {
    ByCategory = 1,
    ByProcedures = 2,
    // By procedures, the procedures window opened first from the value button.
    ProceduresFirst = 3,
};

// The installation's kind; by category without a row, with an unknown kind or
// when the settings cannot be read.
Kind calculationKind(const QString &connectionName = {});
// IntegracaoInstalacao.Financeiro_Ativo.
bool financialActive(const QString &connectionName = {});

// What a calculation reads of an exam (from a panel or from the stored row).
struct ExamInputs
{
    QString number;
    QVariant category;
    QVariant chQuantity;
    QVariant examQuantity;
    bool isSigned = false;
};

struct Result
{
    std::optional<Money> value;
    QString faultField;   // "Categoria", "QTD_CH", "QTD_Exames" or empty

    bool ok() const { return value.has_value(); }
};

// `signedPermission` is the user's Verifica_Permissão("AlterarCadastroAposAssinado").
Result byCategory(const ExamInputs &exam, int signedPermission, const QString &connectionName = {});
// With `proceduresJustShown` an exam without procedures is worth 0 instead of
// being refused: the user has just been shown the procedures window.
Result byProcedures(const ExamInputs &exam, int signedPermission, bool proceduresJustShown,
                    const QString &connectionName = {});
// By the installation's kind.
Result calculate(Kind kind, const ExamInputs &exam, int signedPermission, const QString &connectionName = {});

// The stored exam read by number; empty after showing why it could not be
// (not found or a failed query).
std::optional<ExamInputs> storedExam(const QString &number, const QString &connectionName = {});
// The value of a stored exam by the installation's kind, as signing takes it.
std::optional<Money> forSigning(const QString &number, int signedPermission, const QString &connectionName = {});

} // namespace ExamValue
