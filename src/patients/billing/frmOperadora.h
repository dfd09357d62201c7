#pragma once

#include "patients/billing/OperatorRecord.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Operadoras": the health-plan operators, browsed and edited one at a time,
// and the link of the one chosen to the health plan the caller passed in.
// Browsing or editing shows in the caption of cmdAdicionar ("&Adicionar" or
// "&Salvar"); while editing, neither "C&onfirmar" nor "Ca&ncelar" leaves.
// A caller with view-only permission (1) can browse but neither add, save
// nor link.
class frmOperadora : public QDialog
{
    Q_OBJECT
public:
    static constexpr int FieldCount = 14;

    explicit frmOperadora(QWidget *parent = nullptr);
    ~frmOperadora() override;

    // The caller's permission on the health-plan registry (0 none, 1 view
    // only, 2 full); full unless set.
    void setID_PermissaoTipo(int permission);
    int ID_PermissaoTipo() const { return m_permission; }

    // Shows only that operator and loads it; the health plan (0 none) is
    // linked to the operator chosen on "C&onfirmar".
    void IniciarComIdConvenio(int operatorId, int healthPlanId);
    void Iniciar(int operatorId) { IniciarComIdConvenio(operatorId, 0); }

    // Read by the caller after the window hid.
    bool SaiuPeloOK() const { return m_saiuPeloOK; }
    bool AlgumRegistroAlterado() const { return m_algumRegistroAlterado; }
    const OperatorRecord &OperadoraClasse() const { return m_record; }
    int IdConvenioSalvarAoConfirmar() const { return m_healthPlanId; }

    bool isEditing() const { return m_editing; }

    // "Ca&ncelar", Escape and the close box; refused while editing.
    void reject() override;

private:
    void buildControls();
    void fillStates();
    void listQuery(const QString &search, int id, bool onlyId);
    void onSelectionChanged();
    void loadSelected();
    void showRecord();
    void clearFields();
    void applyStates();
    void setEditing(bool editing, bool adding = false);
    void onFieldEdited();
    void addOrSave();
    bool save();
    void cancelEdit();
    void confirm();
    bool refuseWhileEditing();
    bool fullPermission() const { return m_permission >= 2; }
    QWidget *fieldWidget(const QString &errorField) const;
    int selectedId() const;

    OperatorRecord m_record;
    int m_healthPlanId = 0;
    int m_permission = 2;
    bool m_saiuPeloOK = false;
    bool m_algumRegistroAlterado = false;
    bool m_editing = false;
    bool m_adding = false;
    bool m_loading = false;

    QLineEdit *txtBusca = nullptr;
    QPushButton *cmdBuscar = nullptr;
    QListWidget *lstOperadoras = nullptr;
    QList<QLineEdit *> txtCadastro;
    QComboBox *cboUF = nullptr;
    QPushButton *cmdAdicionar = nullptr;
    QPushButton *cmdCancelar = nullptr;
    QPushButton *cmdConfirmar = nullptr;
    QPushButton *cmdCancelarJanela = nullptr;
};
