/*
 * A dialog that loads a list report by name into its ListReport and fills it from one or two
 * queries or a recordset. It then either prints the report at once or shows it in a preview whose
 * pages ListReport renders. Each Imprimir_ method follows the same order: load, set the data, then
 * output(). The printer combo box chooses where the preview's print button sends the report.
 */
#include "printing/frmRPT.h"

#include "app/ClinicFolders.h"
#include "app/MessageService.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

const QString frmRPT::Caption = QStringLiteral("Pré-visualização da Impressão");

namespace {

// Shows the wait cursor for its lifetime and restores it on every exit from the scope, including
// early returns.
struct BusyPointer
{
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

} // namespace

frmRPT::frmRPT(QWidget *parent)
    : frmRPT(ConnectionHolder::database(DataEnvironment::instance().sharedConnectionName()), ClinicFolders::current().reportTemplates,
             parent)
{
}

// The preview draws on this high-resolution printer, which the dialog holds.
frmRPT::frmRPT(const QSqlDatabase &db, const QString &templatesFolder, QWidget *parent)
    : QDialog(parent), m_report(db, templatesFolder), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("frmRPT"));
    setWindowTitle(Caption);
    build();
}

frmRPT::~frmRPT() = default;

void frmRPT::build()
{
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Impressora:"), this));
    m_printers = new QComboBox(this);
    m_printers->setObjectName(QStringLiteral("cboImpressora"));
    m_printers->addItems(QPrinterInfo::availablePrinterNames());
    // Preselects the system default printer when it appears in the list.
    m_printers->setCurrentText(QPrinterInfo::defaultPrinterName());
    bar->addWidget(m_printers, 1);
    m_print = new QPushButton(QStringLiteral("&Imprimir"), this);
    m_print->setObjectName(QStringLiteral("cmdImprimir"));
    bar->addWidget(m_print);
    auto *close = new QPushButton(QStringLiteral("&Fechar"), this);
    close->setObjectName(QStringLiteral("cmdFechar"));
    bar->addWidget(close);
    layout->addLayout(bar);
    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    m_preview->setObjectName(QStringLiteral("CRViewer"));
    m_preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    layout->addWidget(m_preview, 1);
    // Every preview refresh, including the updatePreview() call in output(), has ListReport render
    // the loaded report onto the preview's printer.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) { m_report.render(printer); });
    connect(m_print, &QPushButton::clicked, this, &frmRPT::printFromPreview);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmRPT::Imprimir_Report(const QString &reportName, const ReportQuery &sql, bool printDirectly, bool configurePrinter)
{
    // Reports carry no printer of their own: either way they go to the
    // workstation's default printer.
    Q_UNUSED(configurePrinter);
    {
        // The inner block ends the wait cursor before output(), so the modal preview or any error
        // message appears with the normal cursor.
        BusyPointer busy;
        if (!m_report.load(reportName) || !m_report.setTable1(sql))
            return false;
    }
    return output(printDirectly);
}

bool frmRPT::Imprimir_Report1(const QString &reportName, const ReportQuery &sql1, const ReportQuery &sql2, bool printDirectly,
                              const QString &examNumber)
{
    {
        BusyPointer busy;
        if (!m_report.load(reportName) || !m_report.setTable1(sql1) || !m_report.setTable2(sql2))
            return false;
        // Only reports that take a bar code receive the exam number. A failed bar code stops the
        // report just as failed data does.
        if (ListReport::takesBarCode(reportName) && !m_report.setBarCode(examNumber))
            return false;
    }
    return output(printDirectly);
}

bool frmRPT::Imprimir_ReportRS(const QString &reportName, Recordset &recordset, bool printDirectly)
{
    {
        BusyPointer busy;
        if (!m_report.load(reportName) || !m_report.setTable1(recordset))
            return false;
    }
    return output(printDirectly);
}

bool frmRPT::output(bool printDirectly)
{
    if (printDirectly) {
        QString error;
        bool ok = false;
        {
            BusyPointer busy;
            // Direct printing passes an empty printer name. The error text from print() is shown
            // only after the cursor has been restored.
            ok = m_report.print(QString(), &error);
        }
        if (!ok)
            Messages::show(error, Messages::attentionTitle());
        return ok;
    }
    m_preview->updatePreview();
    setWindowState(windowState() | Qt::WindowMaximized);
    // Returns true once the modal dialog closes, whether the user printed or just closed it.
    exec();
    return true;
}

void frmRPT::printFromPreview()
{
    QString error;
    bool ok = false;
    {
        BusyPointer busy;
        ok = m_report.print(m_printers->currentText(), &error);
    }
    if (!ok) {
        Messages::show(error, Messages::attentionTitle());
        return;
    }
    // The dialog closes only after a successful print; after a failure it stays open so another
    // printer can be chosen.
    accept();
}
