/*
 * Computes an exam's money value, either from its category's price per CH times its quantities or
 * from the total of its procedure items, and shows each refusal itself. calculationKind() and
 * financialActive() read the installation settings. calculate() sends ByCategory to byCategory()
 * and every other kind to byProcedures(). forSigning() loads the stored exam and runs the
 * configured kind. A Result with no value means the value was not calculated; its field, when set,
 * names the panel field to blame.
 */
#include "workspace/ExamValue.h"

#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "components/datalibrary/QueryRunner.h"
#include "patients/billing/CategoryRecord.h"
#include "patients/billing/ExamPriceItem.h"

namespace ExamValue {

namespace {

const QString NotCalculated = QStringLiteral("Valor do exame não calculado. ");

// A refusal returns no value plus the field to blame. failedQuery() returns an empty Result with
// no field after its error message.
Result refuse(const QString &text, const QString &field = {})
{
    Messages::show(text, Messages::attentionTitle());
    return Result{std::nullopt, field};
}

Result failedQuery(const DataObject &source, const QString &action)
{
    Messages::error(Messages::failedWhile(action), source.lastErrorNumber(), source.lastErrorText());
    return Result{};
}

bool signedRefused(const ExamInputs &exam, int signedPermission)
{
    // A signed exam is recalculated only with Full permission. An unsigned exam always passes this
    // check.
    return exam.isSigned && signedPermission != Permissions::Full;
}

QVariant installationValue(const QString &column, const QString &connectionName)
{
    QueryRunner q(connectionName);
    // The value comes from the first IntegracaoInstalacao row by id. A failed query returns a null
    // QVariant, which reads as 0.
    if (!q.run(QStringLiteral("SELECT ") + column
               + QStringLiteral(" FROM IntegracaoInstalacao ORDER BY ID_IntegracaoInstalacao")))
        return {};
    return q.scalar();
}

} // namespace

Kind calculationKind(const QString &connectionName)
{
    // 2 selects ByProcedures and 3 selects ProceduresFirst. Anything else, including the 0 from a
    // missing row or a failed query, falls back to ByCategory.
    switch (installationValue(QStringLiteral("Financeiro_Tipo_Calculo"), connectionName).toInt()) {
    case 2: return Kind::ByProcedures;
    case 3: return Kind::ProceduresFirst;
    default: return Kind::ByCategory;
    }
}

bool financialActive(const QString &connectionName)
{
    // A missing row or a failed query counts as inactive.
    return installationValue(QStringLiteral("Financeiro_Ativo"), connectionName).toInt() != 0;
}

Result byCategory(const ExamInputs &exam, int signedPermission, const QString &connectionName)
{
    if (signedRefused(exam, signedPermission))
        return refuse(QStringLiteral("Não é permitido recalcular exames assinados."));
    const QString code = exam.category.toString().trimmed();
    if (code.isEmpty())
        return refuse(NotCalculated
                          + QStringLiteral("Para se calcular o valor do exame é obrigatório especificar o campo 'Categoria'."),
                      QStringLiteral("Categoria"));
    // Whole, non-negative quantities only: "2,5" CH is a typing error, not
    // two and a half units.
    const std::optional<qint64> ch = wholeQuantity(exam.chQuantity);
    // An unreadable or negative quantity is refused and blames its field. Zero is accepted and
    // leads to a value of zero.
    if (!ch || *ch < 0)
        return refuse(NotCalculated
                          + QStringLiteral("Para se calcular o valor do exame é obrigatório especificar o campo 'Qtde. de CH'."),
                      QStringLiteral("QTD_CH"));
    const std::optional<qint64> exams = wholeQuantity(exam.examQuantity);
    if (!exams || *exams < 0)
        return refuse(NotCalculated
                          + QStringLiteral("Para se calcular o valor do exame é obrigatório especificar o campo 'Qtde. de Exames'."),
                      QStringLiteral("QTD_Exames"));
    CategoryRecord category(connectionName);
    if (!category.findByCode(code)) {
        if (category.hasError())
            return failedQuery(category, QStringLiteral("localizar a categoria '") + code + QStringLiteral("'"));
        return refuse(NotCalculated + QStringLiteral("Cadastro de categoria associada ao exame, '") + code
                          + QStringLiteral("', não foi localizado."),
                      QStringLiteral("Categoria"));
    }
    // An empty result from either multiplication is refused as over the limit. Otherwise, for
    // example, a price per CH of 10.00 with 3 CH and 2 exams gives 60.00.
    std::optional<Money> value = category.valuePerCh().times(*ch);
    if (value)
        value = value->times(*exams);
    if (!value)
        return refuse(NotCalculated + QStringLiteral("O valor excede o limite permitido."), QStringLiteral("QTD_CH"));
    return Result{value, {}};
}

Result byProcedures(const ExamInputs &exam, int signedPermission, bool proceduresJustShown, const QString &connectionName)
{
    if (signedRefused(exam, signedPermission))
        return refuse(QStringLiteral("Não é permitido recalcular exames assinados."));
    ExamPriceItem items(connectionName);
    // A caller that has just shown the procedures skips this existence check. calculate() always
    // performs it.
    if (!proceduresJustShown) {
        const std::optional<bool> has = items.hasEntries(exam.number);
        // hasEntries() has three outcomes: no answer is a query failure, false means no procedures
        // are entered, and true goes on to the total.
        if (!has)
            return failedQuery(items, QStringLiteral("obter os procedimentos do exame '") + exam.number + QStringLiteral("'"));
        if (!*has)
            return refuse(NotCalculated + QStringLiteral("Para se calcular o valor do exame é obrigatório especificar os procedimentos."));
    }
    const std::optional<Money> total = items.examTotal(exam.number);
    if (!total)
        return failedQuery(items, QStringLiteral("somar os procedimentos do exame '") + exam.number + QStringLiteral("'"));
    return Result{total, {}};
}

Result calculate(Kind kind, const ExamInputs &exam, int signedPermission, const QString &connectionName)
{
    // ProceduresFirst takes the same path as ByProcedures here.
    return kind == Kind::ByCategory ? byCategory(exam, signedPermission, connectionName)
                                    : byProcedures(exam, signedPermission, false, connectionName);
}

std::optional<ExamInputs> storedExam(const QString &number, const QString &connectionName)
{
    QueryRunner q(connectionName);
    if (!q.run(QStringLiteral("SELECT Número_Exame, Assinatura, Qtd_CH, Qtd_Exames, Categoria FROM Exame WHERE Número_Exame = ?"),
               {number})) {
        // A query failure or an unknown number shows its message and yields no exam.
        Messages::error(QStringLiteral("Ao obter os dados para recalcular o exame, ocorreu o seguinte erro:"), q.lastErrorNumber(),
                        q.lastErrorText());
        return std::nullopt;
    }
    if (q.isEmpty()) {
        Messages::show(QStringLiteral("Exame '") + number + QStringLiteral("' não localizado."), Messages::attentionTitle());
        return std::nullopt;
    }
    ExamInputs exam;
    exam.number = q.value(0, 0).toString();
    // Any non-zero Assinatura counts as signed.
    exam.isSigned = q.value(0, 1).toInt() != 0;
    exam.chQuantity = q.value(0, 2);
    exam.examQuantity = q.value(0, 3);
    exam.category = q.value(0, 4);
    return exam;
}

std::optional<Money> forSigning(const QString &number, int signedPermission, const QString &connectionName)
{
    const std::optional<ExamInputs> exam = storedExam(number, connectionName);
    if (!exam)
        return std::nullopt;
    // Only the value is kept; the field is dropped. An empty value covers both a refusal and a
    // failure.
    return calculate(calculationKind(connectionName), *exam, signedPermission, connectionName).value;
}

} // namespace ExamValue
