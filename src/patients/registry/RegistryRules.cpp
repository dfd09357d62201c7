/*
 * Implements the save checks that need no database. Each returns a RegistryRefusal with a message,
 * a title and the field to focus, or nullopt when the entry passes or the check does not apply to
 * its kind or layout. Only checkTaxNumber changes the entry: it writes the CNPJ back as digits, so
 * later checks and the save see the normalised value. In checkOutputs the first failing rule wins,
 * so the order of the ifs decides which message the user sees.
 */
#include "patients/registry/RegistryRules.h"

#include "app/BasVellumar.h"
#include "app/MessageService.h"
#include "components/datalibrary/TaxNumber.h"

namespace {

// An empty title falls back to the shared attention title. field names the control to focus.
RegistryRefusal refuse(const QString &message, const QString &field, const QString &title = QString())
{
    return {message, title.isEmpty() ? Messages::attentionTitle() : title, field};
}

// The column names shared by the unit and requesting-doctor output rules.
const QString kEmail = QStringLiteral("E_Mail");
const QString kPassword = QStringLiteral("Senha_Internet");

} // namespace

namespace RegistryRules {

bool isValidCrm(const QString &crm)
{
    return BasVellumar::IsValidPlainName(crm, QStringLiteral(".| "));
}

std::optional<RegistryRefusal> checkCrm(const RegistryEntry &entry)
{
    // Only pathologists are checked, and every other kind passes. The CRM is read as text, so a
    // null value reaches isValidCrm as an empty string.
    if (entry.kind.id != RegistryKind::Pathologist || isValidCrm(entry.values.text(QStringLiteral("CRM"))))
        return std::nullopt;
    return refuse(QStringLiteral("Digito inválido no campo CRM."), QStringLiteral("CRM"), QStringLiteral("Atenção"));
}

std::optional<RegistryRefusal> checkTaxNumber(RegistryEntry &entry)
{
    const QString cnpj = QStringLiteral("CNPJ");
    // Only units are checked, and a blank CNPJ is allowed and left as it is.
    if (entry.kind.id != RegistryKind::Unit || entry.values.text(cnpj).trimmed().isEmpty())
        return std::nullopt;
    const QString digits = TaxNumber::digitsOnly(entry.values.text(cnpj));
    // The value is written back only when digitsOnly changed the text, so an unchanged value does
    // not add CNPJ to written.
    if (digits != entry.values.text(cnpj))
        entry.write(cnpj, digits);
    // Passing either check is enough, so a CPF is accepted in the CNPJ column.
    if (TaxNumber::isValidCpf(digits) || TaxNumber::isValidCnpj(digits))
        return std::nullopt;
    return refuse(QStringLiteral("CPF\\CNPJ '") + digits + QStringLiteral("' inválido"), cnpj);
}

std::optional<RegistryRefusal> checkOutputs(const RegistryEntry &entry)
{
    const RegistryRow &row = entry.values;
    // Blank means empty after trimming, so an address of spaces counts as missing.
    const bool noEmail = row.text(kEmail).trimmed().isEmpty();
    const bool noPassword = row.text(kPassword).trimmed().isEmpty();
    // The rules follow entry.layout, not the kind, so a Plain layout skips every output check.
    if (entry.layout == RegistryKind::Layout::Unit) {
        // A unit must have at least one output enabled. The refusal focuses the print option.
        if (!row.flag(QStringLiteral("Sair_Impresso")) && !row.flag(QStringLiteral("Sair_EmailProcedência"))
            && !row.flag(QStringLiteral("Sair_Site")))
            return refuse(QStringLiteral("É obrigatório selecionar no mínimo um tipo de saída de exame para a procedência "
                                         "(impresso, e-mail, site)."),
                          QStringLiteral("Sair_Impresso"));
        // E-mail output needs a stored address. The refusal focuses the e-mail field.
        if (row.flag(QStringLiteral("Sair_EmailProcedência")) && noEmail)
            return refuse(QStringLiteral("Para manter a saída de exame via email para esta procedência o e-mail deve ser "
                                         "cadastrado."),
                          kEmail);
        // Site output needs both the password and the e-mail. Focus goes to the password field
        // even when only the e-mail is missing.
        if (row.flag(QStringLiteral("Sair_Site")) && (noPassword || noEmail))
            return refuse(QStringLiteral("Para manter a saída de exame via Site para esta procedência a senha e o e-mail "
                                         "devem ser cadastrados."),
                          kPassword);
        if (row.flag(QStringLiteral("PVEmailAvisar")) && noEmail)
            return refuse(QStringLiteral("Portavia - Para manter o aviso por e-mail para esta procedência o e-mail deve "
                                         "ser cadastrado."),
                          kEmail);
        // The same pair is required for the viewing permission, again focusing the password.
        if (row.flag(QStringLiteral("PVPermitirVisualizar")) && (noPassword || noEmail))
            return refuse(QStringLiteral("Portavia- Para manter o 'Permitir visualizar' para esta procedência a senha e o "
                                         "e-mail devem ser cadastrados."),
                          kPassword);
    } else if (entry.layout == RegistryKind::Layout::RequestingDoctor) {
        // Requesting doctors have no at-least-one-output rule. Only the options they enable must
        // be backed by an address or a password.
        if (row.flag(QStringLiteral("Sair_EmailRequisitante")) && noEmail)
            return refuse(QStringLiteral("Para manter a saída de exame ativa o Email deve ser cadastrado."), kEmail);
        if (row.flag(QStringLiteral("PVEmailAvisar")) && noEmail)
            return refuse(QStringLiteral("Portavia - Para manter o aviso por e-mail para este requisitante o e-mail deve "
                                         "ser cadastrado."),
                          kEmail);
        if (row.flag(QStringLiteral("PVPermitirVisualizar")) && (noPassword || noEmail))
            return refuse(QStringLiteral("Portavia- Para manter o 'Permitir visualizar' para este requisitante a Senha e o "
                                         "e-mail devem ser cadastrados."),
                          kPassword);
    }
    return std::nullopt;
}

QString captionInText(const QString &caption)
{
    // Example: "Nome: " gives "Nome" and " : " gives "". Only one trailing colon is removed, so
    // "Nome::" gives "Nome:".
    QString text = caption.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

} // namespace RegistryRules
