#pragma once

#include "report/forms/FormStageWindow.h"

class QListWidget;
class QListWidgetItem;

// The physicians window of stage kind 10: the clinic's trainee physicians
// as check boxes; a check records the trainee on the exam at once and the
// report text lists the exam's trainees.
class frmMedicos : public FormStageWindow
{
    Q_OBJECT
public:
    explicit frmMedicos(StageContext *context, QWidget *parent = nullptr);

    bool Iniciar() override;
    // The trainee `physicianId` checked or unchecked, as the user does.
    void setTraineeChecked(int physicianId, bool checked);

    QListWidget *traineeList() const { return m_list; }

protected:
    void applyLock(bool permitted) override;

private:
    void itemChanged(QListWidgetItem *item);
    void putBack(QListWidgetItem *item);
    void regenerate();

    QListWidget *m_list = nullptr;
    bool m_suppress = false;
};
