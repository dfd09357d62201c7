#pragma once

#include "report/stages/StageWindow.h"

class FormattingToolbar;
class QVBoxLayout;
class RichTextBox;

// What the measurement, form, physicians and compilation windows share: the
// stage's title box, the formatting toolbar with indentation and the report
// text box, saved and locked by the stage-window contract. Each window puts
// its own controls in sidePanel() beside the texts.
class FormStageWindow : public StageWindow
{
    Q_OBJECT
public:
    explicit FormStageWindow(StageContext *context, QWidget *parent = nullptr);

    bool Exame_Etapa_Salvar() override;
    void Exame_Etapa_Controles() override;
    void Foco_Inicial() override;

    // The toolbar's action on the box that last had the focus.
    void Formatar(const QString &key);

    RichTextBox *titleBox() const { return m_title; }
    RichTextBox *reportBox() const { return m_report; }
    FormattingToolbar *toolbar() const { return m_toolbar; }
    // Whether altering was permitted when the lock was last applied.
    bool permitted() const { return m_permitted; }

protected:
    QVBoxLayout *sidePanel() const { return m_side; }
    // The window's own controls follow the lock.
    virtual void applyLock(bool permitted) { Q_UNUSED(permitted) }
    // A generated text replaces the report text and is marked changed.
    void replaceReport(const QString &rtf);

private:
    void gained(RichTextBox *box);
    bool formattingAllowed(RichTextBox *box) const;

    RichTextBox *m_title = nullptr;
    RichTextBox *m_report = nullptr;
    RichTextBox *m_active = nullptr;
    FormattingToolbar *m_toolbar = nullptr;
    QVBoxLayout *m_side = nullptr;
    bool m_permitted = false;
};
