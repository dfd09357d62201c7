#pragma once

#include "patients/registry/RegistryEntry.h"
#include "patients/registry/RegistryStore.h"

#include <QDialog>

class FieldPanel;
class QListWidget;
class QPushButton;
class Recordset;

// The registry window: the rows of one registry in a list, the selected row
// in a data panel, and new, save, cancel, remove and back. The caller opens
// rsCadastro and binds the list and the panel; the window applies the rules
// of the registry it recognises by the list's display column.
class frmCadastro : public QDialog
{
    Q_OBJECT
public:
    explicit frmCadastro(QWidget *parent = nullptr);
    ~frmCadastro() override;

    // The list shows `displayColumn` of `recordset`'s rows; the panel reads
    // the layout, bound to the same recordset with `dataField` (the display
    // column unless the caller gives its own). For a table the window does
    // not know, `table` and `keyColumn` name where the rows are written.
    bool bind(Recordset *recordset, const QString &displayColumn, const QString &layoutPath,
              const QString &dataField = QString(), int labelWidth = 0, const QString &table = QString(),
              const QString &keyColumn = QString());
    QString errorText() const { return m_error; }

    // 1 makes the window read-only; 2 allows everything.
    void setID_PermissaoTipo(int permission);
    int ID_PermissaoTipo() const { return m_permission; }
    // Every row saved carries this id in the panel's data field (0 = none).
    void Colocar_ID(int id) { m_parentId = id; }

    bool isEditing() const { return m_editing; }
    const RegistryKind &kind() const { return m_kind; }
    // For tests and tools: the passwords the window offers.
    void setPasswordGenerator(RegistryStore::Generator generator) { m_generator = std::move(generator); }

    QListWidget *DBList1 = nullptr;
    FieldPanel *ctlPreferidos1 = nullptr;
    QPushButton *Novo = nullptr;
    QPushButton *Cancela = nullptr;
    QPushButton *Remove = nullptr;
    QPushButton *btnVoltar = nullptr;

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void fillList();
    void selectCurrentInList();
    void onListRowChanged(int row);
    void setEditing(bool editing);
    void applyStates();
    void onValueChanged();
    void onFieldUpdated(const QString &name);
    void onFieldButton(const QString &name);
    void onNovo();
    void addRow();
    bool save();
    void cancel();
    void removeRow();
    void back();
    bool refuseReadOnly();
    bool checkPanelValues();
    void refuse(const RegistryRefusal &refusal);
    RegistryEntry entryForCurrent() const;
    void generatePassword();
    void openOperators();
    void showRow(const QVariant &key);

    Recordset *m_rs = nullptr;
    RegistryKind m_kind;
    RegistryKind::Layout m_layout = RegistryKind::Layout::Plain;
    QString m_error;
    RegistryStore::Generator m_generator;
    int m_permission = 2;
    int m_parentId = 0;
    bool m_editing = false;
    bool m_adding = false;
    bool m_filling = false;
};
