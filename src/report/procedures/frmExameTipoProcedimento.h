#pragma once

#include "report/procedures/PerformedProcedures.h"
#include "report/stages/StageWindow.h"

class DataObject;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QStandardItemModel;
class QTableView;

// The window of stage kind 8: the procedures performed in the exam and how
// many times, picked from what the patient's plan covers for the exam type
// in the health plan's fee table. It has no text of its own; every add,
// removal and count is written at once, so closing needs no save.
class frmExameTipoProcedimento : public StageWindow
{
    Q_OBJECT
public:
    enum OfferColumn { OfferCode = 0, OfferName = 1 };
    enum PerformedColumn { PerformedCode = 0, PerformedName = 1, PerformedQuantity = 2 };

    explicit frmExameTipoProcedimento(StageContext *context, QWidget *parent = nullptr);
    ~frmExameTipoProcedimento() override;

    // Stage-window contract.
    bool Iniciar() override;
    void Foco_Inicial() override;
    // Add, remove and the quantity only while the stage may be altered.
    void Exame_Etapa_Controles() override;

    // What the user does, also reached by double clicks and the delegate.
    void Adicionar();
    void Remover();
    // An edited "Quantidade": refused with its message, or stored.
    void commitQuantity(int row, const QString &typed);

    // The controls, for the stage window and the tests.
    QLineEdit *codeSearch() const { return m_code; }
    QLineEdit *nameSearch() const { return m_name; }
    QTableView *offerGrid() const { return m_offerGrid; }
    QTableView *performedGrid() const { return m_performedGrid; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *removeButton() const { return m_remove; }
    const PerformedProcedures &procedures() const { return m_procedures; }

private:
    void buildWindow();
    void searchTyped(PerformedProcedures::SearchBy by, const QString &text);
    void fillOffer(PerformedProcedures::SearchBy by, const QString &text);
    // Selects the row of `performedId` afterwards, else the row at `row`.
    void fillPerformed(int performedId = 0, int row = -1);
    void offerActivated(const QModelIndex &index);
    void performedActivated(const QModelIndex &index);
    void applyQuantityEditing();
    // Asked again at each change: the stage may have been marked ready or
    // the exam signed since the buttons were enabled.
    bool mayAlter();
    void showFailure(const DataObject &source);

    PerformedProcedures m_procedures;
    bool m_permitted = false;
    bool m_clearingSearch = false;
    bool m_committing = false;

    QLineEdit *m_code = nullptr;
    QLineEdit *m_name = nullptr;
    QTableView *m_offerGrid = nullptr;
    QStandardItemModel *m_offer = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QTableView *m_performedGrid = nullptr;
    QStandardItemModel *m_performed = nullptr;
};
