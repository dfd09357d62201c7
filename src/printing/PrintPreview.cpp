/*
 * Opens Qt's print preview dialog for a PrintJob on the job's default printer and repaints through
 * PrintJob::render whenever the dialog asks. The user's zoom percentage is read from the settings
 * before the dialog shows and stored back after it closes.
 */
#include "printing/PrintPreview.h"

#include "app/SettingsStore.h"
#include "printing/PrintJob.h"

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

bool PrintPreview::show(PrintJob &job, QWidget *parent, SettingsStore *settings)
{
    QPrinter printer(QPrinter::HighResolution);
    QString ignored;
    // A failure is not reported here; with no printer installed, the dialog still opens on the
    // QPrinter's own setup.
    job.configurePrinter(&printer, PrintJob::DefaultPrinterName, &ignored);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(PrintJob::PreviewTitle);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&job](QPrinter *target) { job.render(target); });
    auto *view = dialog.findChild<QPrintPreviewWidget *>();
    // The zoom is applied only when the dialog's preview widget is found and settings were given;
    // a stored value of 0 or less keeps the dialog's own zoom.
    if (view && settings) {
        const int zoom = settings->number(SettingKeys::PrintPreviewZoom, 100);
        if (zoom > 0) {
            view->setZoomMode(QPrintPreviewWidget::CustomZoom);
            view->setZoomFactor(zoom / 100.0);
        }
    }
    // The dialog accepts only after the user printed from it.
    const bool printed = dialog.exec() == QDialog::Accepted;
    // Saved only while the zoom is still custom; if the user switched to a fit mode, the stored
    // value stays. A factor of 1.25 is stored as 125.
    if (view && settings && view->zoomMode() == QPrintPreviewWidget::CustomZoom)
        settings->setNumber(SettingKeys::PrintPreviewZoom, qRound(view->zoomFactor() * 100));
    return printed;
}

