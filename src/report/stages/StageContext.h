#pragma once

#include <QDate>
#include <QString>

class CurrentExam;
class ExamStageRecord;
class StageWindow;

// What a stage window may know of whoever shows it: the exam, the selected
// stage and the few things it asks back. frmEtapas is the one host today;
// a stage window sees nothing more of it, so a window tested on its own only
// needs a small stand-in of this.
class StageContext
{
public:
    virtual ~StageContext() = default;

    // The exam the stages belong to.
    virtual QString Número_Exame() const = 0;
    virtual int ID_Exame_Tipo() const = 0;
    virtual int ID_Paciente() const = 0;
    // Today when the exam has no date.
    virtual QDate Data_Exame() const = 0;
    // The Convênio row named by the exam; 0 when it names none.
    virtual int ID_Convênio() const = 0;
    virtual int ID_Convenio_Plano() const = 0;
    virtual bool Exame_Assinado() const = 0;

    // The selected stage, which the window fills its controls from and saves.
    virtual ExamStageRecord &cmdExame_Etapa() = 0;
    // Whether the selected stage may be altered now.
    virtual bool Exame_Etapa_Permitir_Alterar() = 0;
    // The window gets back the caret positions it had on this stage.
    virtual void ManterFoco(StageWindow *window) = 0;
    // The exam as the host follows it (the workspace's current exam when it
    // shows this one), for a window that changed the exam row to reload;
    // null when the host follows none.
    virtual CurrentExam *currentExam() const { return nullptr; }

protected:
    StageContext() = default;
    StageContext(const StageContext &) = default;
    StageContext &operator=(const StageContext &) = default;
};
