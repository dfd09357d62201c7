// The current exam's priced procedures, from the value button and from
// btnProcedimentos.

#include "app/Session.h"
#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldPanel.h"
#include "patients/billing/frmOperadoraProcedimento.h"
#include "workspace/frmPrincipal.h"

// Opens the priced-procedures window for the exam in rsExame(); with no exam record, a closed one
// or an empty one, nothing happens.
void frmPrincipal::frmOperadoraProcedimentoExibir()
{
    Recordset *exam = rsExame();
    if (!exam || !exam->isOpen() || exam->recordCount() == 0)
        return;
    frmOperadoraProcedimento window(this);
    const QString number = ctlPreferidos1->value(QStringLiteral("Número_Exame")).toString().trimmed();
    // A record still being added has no stored exam, so the window starts from the number and type
    // typed in ctlPreferidos1, the record's patient and the session's clinic; otherwise it starts
    // from m_exam's number.
    const bool started = exam->editMode() == Recordset::EditMode::AddNew
        ? window.IniciarModoExameNovo(number, ctlPreferidos1->value(QStringLiteral("Tipo_Exame")).toInt(),
                                      exam->value(QStringLiteral("Paciente")).toString(), Session::current().currentClinicId)
        : window.Iniciar(m_exam->number());
    // The window is shown, modally, only when its start succeeded.
    if (started)
        window.exec();
}
