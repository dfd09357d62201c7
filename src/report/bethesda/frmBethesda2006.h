#pragma once

#include "report/stages/StageWindow.h"

class Bethesda2006Questionnaire;
class FormattingToolbar;
class QPushButton;
class QStackedWidget;
class RichTextBox;

// The Bethesda 2006 window of stage kind 12: the stage's title and report
// text with the formatting toolbar, and "Bethesda passo a passo", which puts
// the questionnaire of the 2006 nomenclature in place of the text panel.
// When the questionnaire has stored its answers, its text becomes the report
// text; a failed store keeps the questionnaire with the user's answers; a
// cancel brings the text panel back unchanged.
class frmBethesda2006 : public StageWindow
{
    Q_OBJECT
public:
    explicit frmBethesda2006(StageContext *context, QWidget *parent = nullptr);

    // Stage-window contract.
    bool Iniciar() override;
    void Foco_Inicial() override;
    bool Exame_Etapa_Salvar() override;
    void Exame_Etapa_Controles() override { Bethesda_Controles(); }
    // Title and text from the stage and the lock; the questionnaire starts at
    // once on a blank text that may be altered.
    void Bethesda_Controles();

    // "Bethesda passo a passo"; false when the questionnaire did not start.
    bool startQuestionnaire();
    bool isQuestionnaireShown() const;

    // The questionnaire's calls (cmdBethesda_Concluir, cmdBethesda_Cancelar).
    void cmdBethesda_Concluir(bool saved);
    void cmdBethesda_Cancelar();

    RichTextBox *titleBox() const { return m_title; }
    RichTextBox *textBox() const { return m_text; }
    FormattingToolbar *toolbar() const { return m_toolbar; }
    QPushButton *stepByStepButton() const { return m_stepByStep; }
    Bethesda2006Questionnaire *questionnaire() const { return m_questionnaire; }

private:
    void showTextPanel();

    bool m_permitted = false;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_textPanel = nullptr;
    RichTextBox *m_title = nullptr;
    RichTextBox *m_text = nullptr;
    RichTextBox *m_active = nullptr;
    FormattingToolbar *m_toolbar = nullptr;
    QPushButton *m_stepByStep = nullptr;
    Bethesda2006Questionnaire *m_questionnaire = nullptr;
};
