/*
 * Builds the certificate password prompt as a callable that opens a new modal input box on each
 * call, giving the typed text on OK and no value when the box is cancelled.
 */
#include "printing/signing/PasswordDialog.h"

#include "app/frmInputBox.h"
#include "app/MessageService.h"

namespace CertificatePassword {

PdfDigitalSignature::PasswordPrompt passwordDialog(QWidget *parent)
{
    return [parent](const QString &text) -> std::optional<QString> {
        frmInputBox window(parent);
        window.Iniciar(Messages::attentionTitle(), text, true);
        window.exec();
        if (!window.OK())
            return std::nullopt;
        return window.TextoRetorno();
    };
}

} // namespace CertificatePassword
