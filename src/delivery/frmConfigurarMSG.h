#pragma once

#include <QDialog>

#include <memory>

class clsMSGEmail;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SettingsStore;

// Edits the template of the message that delivers a finished exam (type 1):
// subject, header, body and footer. "OK" writes them to the settings store;
// "Cancelar", Esc or closing the window leaves the store as it was.
class frmConfigurarMSG : public QDialog
{
    Q_OBJECT
public:
    // Over the user's settings store, or the given one (which must outlive
    // the window).
    explicit frmConfigurarMSG(SettingsStore *store = nullptr, QWidget *parent = nullptr);
    ~frmConfigurarMSG() override;

    // The sample line of the exam table shown under the body.
    static QString sampleExamLine();

public Q_SLOTS:
    void accept() override;

private:
    std::unique_ptr<clsMSGEmail> m_template;
    QLineEdit *txtSubject = nullptr;
    QLineEdit *txtHeader = nullptr;           // txtMSG(0)
    QPlainTextEdit *txtBody = nullptr;        // txtMSG(1)
    QPlainTextEdit *txtSample = nullptr;      // txtMSG(2), locked
    QPlainTextEdit *txtFooter = nullptr;      // txtMSG(3)
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancelar = nullptr;
};
