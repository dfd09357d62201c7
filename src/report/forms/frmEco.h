#pragma once

#include "report/forms/FormStageWindow.h"

#include <QList>

class QLineEdit;
class QPushButton;

// The echocardiography window of stage kind 11: height, weight and the
// structural measurements; "Calcular" shows the body surface area and
// "Atualizar" writes the measurements and their ranges as the report text.
class frmEco : public FormStageWindow
{
    Q_OBJECT
public:
    explicit frmEco(StageContext *context, QWidget *parent = nullptr);

    bool Iniciar() override;

    // False (after the field's message) when a field is blank.
    bool Calcular();
    void Atualizar();

    // Indexed by EchoReport::Field.
    QLineEdit *field(int index) const { return m_fields.value(index); }
    QLineEdit *areaBox() const { return m_area; }
    QPushButton *calculateButton() const { return m_calculate; }
    QPushButton *updateButton() const { return m_update; }

protected:
    void applyLock(bool permitted) override;

private:
    QStringList values() const;

    QList<QLineEdit *> m_fields;
    QLineEdit *m_area = nullptr;
    QPushButton *m_calculate = nullptr;
    QPushButton *m_update = nullptr;
    bool m_calculated = false;
};
