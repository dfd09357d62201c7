#include "printing/signing/PasswordDialog.h"

#include "app/MessageService.h"

#include <QInputDialog>
#include <QLineEdit>

namespace CertificatePassword {

PdfDigitalSignature::PasswordPrompt passwordDialog(QWidget *parent)
{
    return [parent](const QString &text) -> std::optional<QString> {
        bool ok = false;
        const QString typed = QInputDialog::getText(parent, Messages::attentionTitle(), text, QLineEdit::Password, QString(), &ok);
        if (!ok)
            return std::nullopt;
        return typed;
    };
}

} // namespace CertificatePassword
