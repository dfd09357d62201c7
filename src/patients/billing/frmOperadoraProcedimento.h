#pragma once

#include "patients/billing/ExamProcedures.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class ProcedureGridModel;

// "Operadoras e Procedimentos": the plan of an operator and the priced
// procedures performed in an exam, ticked with their quantities; every
// change is written at once and the total shown. Refused on a signed exam
// unless the profile may change signed exams ("AlterarCadastroAposAssinado"
// full). The main window starts it, shows it modally when the start
// succeeded, and deletes it afterwards.
class frmOperadoraProcedimento : public QDialog
{
    Q_OBJECT
public:
    explicit frmOperadoraProcedimento(QWidget *parent = nullptr);
    ~frmOperadoraProcedimento() override;

    // A stored exam: true when it was found and the lists were filled.
    bool Iniciar(const QString &number);
    // An exam being created and not stored yet (`examTypeId` is its
    // Tipo_Exame): true when the lists were filled.
    bool IniciarModoExameNovo(const QString &number, int examTypeId, const QString &patientName, int clinicId);

    const ExamProcedures &procedures() const { return m_logic; }

private:
    void buildControls();
    bool fillAll();
    bool fillPlans();
    void fillGrid();
    void showTotal();
    void showHeadings();
    int selectedPlanId() const;
    ExamProcedures::Plan selectedPlan() const;
    void onPlanChanged();
    void onCellClicked(const QModelIndex &index);
    void onActivated(const QModelIndex &index);
    void toggleRow(int row);
    void commitQuantity(const ExamProcedures::Row &row, const QString &text);
    void afterChange();

    ExamProcedures m_logic;
    ProcedureGridModel *m_model = nullptr;
    bool m_suppress = false;  // the program fills or moves the plan list itself

    QLabel *lblExamePaciente = nullptr;
    QLabel *lblOperadoraPlano = nullptr;
    QLineEdit *txtOperadora = nullptr;
    QPushButton *cmdBuscarOperadora = nullptr;
    QListWidget *lstOperadoraPlano = nullptr;
    QLineEdit *txtProcedimento = nullptr;
    QPushButton *cmdBuscarProcedimento = nullptr;
    QCheckBox *chkExibirSelecionados = nullptr;
    QTableView *dtGridProcedimento = nullptr;
    QLabel *lblValorTotal = nullptr;
    QPushButton *cmdVoltar = nullptr;
};
