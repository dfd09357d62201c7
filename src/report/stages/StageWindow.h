#pragma once

#include <QList>
#include <QWidget>

class ExamStageRecord;
class RichTextBox;
class StageContext;

// What every stage window does for the stage window frmEtapas: it starts on
// the selected stage (Iniciar), saves it (Exame_Etapa_Salvar), refreshes its
// lock state after the ready mark or the signature changed, and refuses to
// close while its save fails. Each stage kind derives its window from this
// class and is listed in BuiltInStageKinds.cpp. It reaches its host only
// through the StageContext it is made with.
class StageWindow : public QWidget
{
    Q_OBJECT
public:
    explicit StageWindow(StageContext *context, QWidget *parent = nullptr);

    StageContext *context() const { return m_context; }
    // The stage record the stage window holds for the selected stage.
    ExamStageRecord &cmdExame_Etapa() const;

    // Loads the selected stage and the window's own data, fills the
    // controls and applies the lock state; false when the window cannot show.
    virtual bool Iniciar() = 0;
    // Called after the window is shown; the default focuses its first control.
    virtual void Foco_Inicial();
    // True when everything is saved or nothing needed saving.
    virtual bool Exame_Etapa_Salvar() { return true; }
    // Reloads what the stage record says and locks the controls again;
    // called for the open window after the ready mark or the signature changed.
    virtual void Exame_Etapa_Controles() = 0;
    // Whether the window stays open when its save fails on closing.
    virtual bool closesDespiteSaveFailure() const { return false; }
    // Closing saves; false keeps the window open.
    virtual bool prepareClose();
    // F5, F6 and F7 routed by the stage window; true when handled.
    virtual bool handleFunctionKey(int key);
    // Caret positions the stage window keeps per stage while it is open.
    virtual QList<int> caretPositions() const { return {}; }
    virtual void restoreCaretPositions(const QList<int> &positions);

protected:
    // Exame_Etapa_Salvar steps 1 and 3 to 6 for a title and a report-text
    // box; the window stores its own pending data before calling it.
    bool saveStageTexts(RichTextBox *title, RichTextBox *text);
    // Exame_Etapa_Controles: the stage's title and text into the boxes
    // (unless they hold unsaved changes), the changed marks cleared, and both
    // locked by the rules; the result is whether altering is permitted.
    bool loadAndLockStageTexts(RichTextBox *title, RichTextBox *text);

private:
    StageContext *m_context;
    // The refusal of a save on an exam signed meanwhile was told once; the
    // next saves keep the text without asking again until one succeeds.
    bool m_signedRefusalShown = false;
};
