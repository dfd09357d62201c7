#pragma once

#include "printing/labels/LabelTypes.h"

#include <QDialog>
#include <QSqlDatabase>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Etiquetas": a numbered label series printed through the label report of
// the chosen label type, or the current exam's raw label when the type is a
// raw template.
class frmEtiquetasNovo : public QDialog
{
    Q_OBJECT
public:
    struct Context
    {
        QSqlDatabase db;
        int userId = 0;
        int computerId = 0;
        QString examNumber;        // the main window's exam; empty: none
        QString templatesFolder;   // where the label reports are
    };

    explicit frmEtiquetasNovo(const Context &context, QWidget *parent = nullptr);

    // Reads the label and exam types; false after showing why.
    bool load();

    QListWidget *labelTypes() const { return lstEtiquetas; }
    QComboBox *examTypes() const { return cboTipoExame; }
    QLineEdit *firstNumber() const { return txtInicial; }
    QLineEdit *lastNumber() const { return txtFinal; }
    QLineEdit *quantity() const { return txtQtd; }
    QLineEdit *perNumber() const { return txtQtdPorNumero; }
    QCheckBox *automaticNumbers() const { return chkAutomatica; }
    QPushButton *printButton() const { return cmdImprimir; }

    void cmdImprimir_Click();

private:
    void typeChosen();
    const LabelTypes::LabelType *currentType() const;

    Context m_context;
    QList<LabelTypes::LabelType> m_types;
    QList<LabelTypes::ExamType> m_examTypes;
    QListWidget *lstEtiquetas = nullptr;
    QComboBox *cboTipoExame = nullptr;
    QLineEdit *txtInicial = nullptr;
    QLineEdit *txtFinal = nullptr;
    QLineEdit *txtQtd = nullptr;
    QLineEdit *txtQtdPorNumero = nullptr;
    QCheckBox *chkAutomatica = nullptr;
    QPushButton *cmdImprimir = nullptr;
};
