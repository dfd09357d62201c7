#pragma once

#include "report/forms/FormStageWindow.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;

// The report compilation window of stage kind 9: the user chooses, per exam
// type, the stages whose text is copied; "Atualizar" writes the patient's
// earlier reports of those stages as the consolidated history.
class frmCompilacaoLaudo : public FormStageWindow
{
    Q_OBJECT
public:
    explicit frmCompilacaoLaudo(StageContext *context, QWidget *parent = nullptr);

    bool Iniciar() override;
    // The exam type `typeCode` picked in the left list.
    void selectType(int typeCode);
    // The configured stage checked or unchecked, as the user does.
    void setStageChecked(int configurationId, bool checked);
    void Atualizar();

    QListWidget *typeList() const { return m_types; }
    QListWidget *stageList() const { return m_stages; }
    QPushButton *updateButton() const { return m_update; }

protected:
    void applyLock(bool permitted) override;

private:
    void fillStages();
    void itemChanged(QListWidgetItem *item);
    void putBack(QListWidgetItem *item);

    QListWidget *m_types = nullptr;
    QListWidget *m_stages = nullptr;
    QPushButton *m_update = nullptr;
    bool m_suppress = false;
};
