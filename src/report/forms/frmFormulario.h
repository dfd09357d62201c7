#pragma once

#include "report/forms/FormStageWindow.h"
#include "report/forms/ResponsiblePhysicians.h"

#include <QList>

class QComboBox;
class QLineEdit;

// The form window frmFormulário (spelt without the accent: moc takes ASCII
// class names only) of stage kinds 3 and 7: the exam's weight, height (in
// metres) and body-mass index, and the three responsible lists, each written
// to the exam's Exame_Responsável row as soon as a physician is chosen.
class frmFormulario : public FormStageWindow
{
    Q_OBJECT
public:
    enum Data { Weight = 0, Height = 1, BodyMass = 2 };
    enum List { Signer = 0, Trainee = 1, Assistant = 2 };

    explicit frmFormulario(StageContext *context, QWidget *parent = nullptr);

    bool Iniciar() override;
    // The data boxes into the exam row (by the stage's exam number), then the
    // stage's texts; false, with the marks kept, when a write failed.
    bool Exame_Etapa_Salvar() override;
    // Exame_Responsável_Controles: the texts, the boxes and the lock.
    void Exame_Etapa_Controles() override;

    // A physician chosen in list `list` (the entry's index), as the user does.
    void choose(int list, int index);
    void Calcula_Massa();

    QLineEdit *dataBox(int index) const { return m_data.value(index); }
    QComboBox *responsibleList(int index) const { return m_lists.value(index); }
    bool dataChanged() const;

protected:
    void applyLock(bool permitted) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillLists();
    void selectId(QComboBox *list, const QVariant &id);

    QList<QLineEdit *> m_data;
    QList<bool> m_changed{false, false, false};
    QList<QComboBox *> m_lists;
    QList<int> m_shown{-1, -1, -1};   // the entry each list showed before the user's choice
};
