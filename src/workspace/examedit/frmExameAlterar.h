#pragma once

#include "workspace/ExamValuePanel.h"
#include "workspace/NewExam.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class FieldPanel;
class QCheckBox;
class QPushButton;
class Recordset;
class frmPrincipal;

// "Alteração de Exame": the data of the main window's signed exam, edited in
// a second panel bound to the same row (rsExame), saved by ExamEditSave and,
// when chkExameReassinar is checked, signed again through the main window's
// own signing. Left by "Voltar" or a successful save; it has no close box.
class frmExameAlterar : public QDialog
{
    Q_OBJECT
public:
    explicit frmExameAlterar(frmPrincipal *main);
    ~frmExameAlterar() override;

    // Opens the window modally over the main window, the live picture hidden
    // meanwhile; `prepare` may set the hooks first.
    static void showModal(frmPrincipal &main, const std::function<void(frmExameAlterar &)> &prepare = {});

    // The field button of "Valor_Exame": the exam-value routine.
    void setValueButton(std::function<void()> hook) { m_valueButton = std::move(hook); }
    // Opens the registry of a field once the permission allowed it; true when
    // it was shown. Unset: no registry opens and the field's list is read again.
    void setRegistryOpener(std::function<bool(const QString &field)> opener) { m_registryOpener = std::move(opener); }

    FieldPanel *panel() const { return ctlPreferidos1; }
    // The value calculation's view of this window's panel over rsExame.
    ExamValuePanel::Target valueTarget();
    bool isEdited() const;

public Q_SLOTS:
    void reject() override;

private:
    Recordset *rsExame() const;
    bool hasRow() const;
    void setEdited(bool edited);
    void applyFilters();
    // The panel shows the row as stored, with the rules of its exam type.
    void rebind();
    void applyTypeRules(int typeCode);
    void setExamValue(const QString &field, const QVariant &value);
    void showOverlay(bool shown);

    void onFieldValueChanged(const QString &name, const QVariant &value);
    void onFieldUpdated(const QString &name, const QVariant &value);
    void onFieldButton(const QString &name);
    void onSalvar();
    void onCancelar();
    void onVoltar();
    NewExam::Panel panelValues() const;

    QPointer<frmPrincipal> m_main;
    FieldPanel *ctlPreferidos1 = nullptr;
    QCheckBox *chkExameReassinar = nullptr;
    QPushButton *cmdSalvar = nullptr;
    QPushButton *cmdCancelar = nullptr;
    QPushButton *cmdVoltar = nullptr;
    std::function<void()> m_valueButton;
    std::function<bool(const QString &field)> m_registryOpener;
};
