#include "app/SecretStore.h"
#include "app/demo/DemoClinic.h"
#include "app/demo/DemoClinic_p.h"
#include "app/demo/DemoContent.h"
#include "app/users/GeneratedPassword.h"

namespace DemoClinicInternal {

void Writer::mailAccount(const QString &secretKeyFile)
{
    if (rows.failed() || secretKeyFile.isEmpty())
        return;
    // The demo's mail goes to a server on this computer that keeps what it
    // gets ("python3 -m aiosmtpd -n -l localhost:1025"); it asks for no
    // password, but the account is complete only with one.
    const QString address = DemoClinic::physicianLogin() + QStringLiteral("@clinica.example");
    SecretStore secrets(secretKeyFile);
    QString sealed;
    if (!secrets.encrypt(GeneratedPassword::make(12), &sealed)) {
        rows.fail(DemoClinic::FileFailed, secrets.errorText());
        return;
    }
    rows.insert(QStringLiteral("Padrão_Internet"), {{QStringLiteral("ID_Usuário"), physicianId},
                                                    {QStringLiteral("Nome"), DemoContent::pathologists().first().name},
                                                    {QStringLiteral("Email"), address},
                                                    {QStringLiteral("SMTPHost"), QStringLiteral("localhost")},
                                                    {QStringLiteral("Porta"), 1025},
                                                    {QStringLiteral("POPUsername"), address},
                                                    {QStringLiteral("POPPassword"), sealed},
                                                    {QStringLiteral("SSLHabilitar"), 0}});
}

} // namespace DemoClinicInternal
