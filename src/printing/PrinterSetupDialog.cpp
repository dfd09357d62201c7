/*
 * Shows a dialog with two combo boxes, the image printer first and the descriptive printer second,
 * preset from the user's stored UserPrinters choices, and saves both on OK. The function returns
 * true only when the dialog was accepted and the save succeeded. Cancelling writes nothing.
 */
#include "printing/PrinterSetupDialog.h"

#include "app/MessageService.h"
#include "app/StringTable.h"
#include "printing/UserPrinters.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>

namespace PrinterSetupDialog {

bool run(QWidget *parent, const QSqlDatabase &db, int userId)
{
    UserPrinters printers(db, userId);
    const bool read = printers.load();
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frmImpressoraConfigurar"));
    dialog.setWindowTitle(st(Str::SetUpPrinters));
    auto *form = new QFormLayout(&dialog);
    const QStringList choices = UserPrinters::choices();
    // If loading failed, both stored names are empty, so both combos start on the first choice.
    const QString stored[2] = {read ? printers.imagePrinter() : QString(), read ? printers.descriptivePrinter() : QString()};
    QComboBox *combos[2];
    for (int i = 0; i < 2; ++i) {
        combos[i] = new QComboBox(&dialog);
        combos[i]->addItems(choices);
        // The match is case-insensitive; a stored name not among the choices gives -1, which is
        // clamped to the first choice.
        combos[i]->setCurrentIndex(std::max(combos[i]->findText(stored[i], Qt::MatchFixedString), 0));
        // The second label is taken from the string id right after ImagePrinterLabel, so the two
        // ids must stay adjacent in that order.
        form->addRow(st(Str::ImagePrinterLabel + i), combos[i]);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The dialog has already closed when saving, so a failure is reported in a separate message
    // built from the database error's native code and text.
    if (!printers.save(combos[0]->currentText(), combos[1]->currentText())) {
        Messages::show(Messages::errorText(Messages::failedWhile(QStringLiteral("configurar as impressoras")),
                                           printers.lastError().nativeErrorCode().toLongLong(), printers.lastError().text()),
                       Messages::attentionTitle());
        return false;
    }
    return true;
}

} // namespace PrinterSetupDialog
