#pragma once

#include "printing/ListReport.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class Recordset;

// The report window: a list report of the report-templates folder, filled
// from its queries, printed at once or shown in a preview the user prints
// from. The work is ListReport's; the window shows and prints it.
class frmRPT : public QDialog
{
    Q_OBJECT
public:
    static const QString Caption;   // "Pré-visualização da Impressão"

    // The shared connection and the configured report-templates folder.
    explicit frmRPT(QWidget *parent = nullptr);
    frmRPT(const QSqlDatabase &db, const QString &templatesFolder, QWidget *parent = nullptr);
    ~frmRPT() override;

    // Each gives true when the report was printed or shown; false after
    // its message. The preview is modal.
    bool Imprimir_Report(const QString &reportName, const ReportQuery &sql, bool printDirectly, bool configurePrinter);
    bool Imprimir_Report1(const QString &reportName, const ReportQuery &sql1, const ReportQuery &sql2, bool printDirectly,
                          const QString &examNumber);
    bool Imprimir_ReportRS(const QString &reportName, Recordset &recordset, bool printDirectly);

    ListReport &report() { return m_report; }
    QPrintPreviewWidget *preview() const { return m_preview; }
    QComboBox *printerList() const { return m_printers; }
    QPushButton *printButton() const { return m_print; }

private:
    void build();
    bool output(bool printDirectly);
    void printFromPreview();

    ListReport m_report;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget *m_preview = nullptr;
    QComboBox *m_printers = nullptr;
    QPushButton *m_print = nullptr;
};
