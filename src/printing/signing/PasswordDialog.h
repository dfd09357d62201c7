#pragma once

#include "printing/PdfDigitalSignature.h"

class QWidget;

namespace CertificatePassword {

// The masked prompt for a certificate password: title "Atenção!", OK and Cancel.
PdfDigitalSignature::PasswordPrompt passwordDialog(QWidget *parent);

} // namespace CertificatePassword
