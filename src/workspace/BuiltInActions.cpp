// The main window's own actions, in the order their buttons stand. A button
// without a handler waits for the feature that registers one under its name.

#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/StringTable.h"
#include "patients/IntegrationConfig.h"
#include "patients/registry/RegistryWindow.h"
#include "workspace/CriteriaButton.h"
#include "workspace/ExamPatientRefresh.h"
#include "workspace/LabelButtons.h"
#include "workspace/ReportButtons.h"
#include "workspace/examedit/frmExameAlterar.h"
#include "workspace/frmPrincipal.h"
#include "workspace/WorkspaceActions.h"

namespace {

using Place = WorkspaceAction::Place;

// Only the name, tooltip and place are set here. Actions built with nothing more, such as btnSom
// or cmdLaudo_Imprimir, get no enabled, shown or run handler from this file.
WorkspaceAction placed(const char *name, const QString &toolTip, Place place)
{
    WorkspaceAction a;
    a.name = QLatin1String(name);
    a.toolTip = toolTip;
    a.place = place;
    return a;
}

// Changing a signed exam's data: offered on signed exams only.
WorkspaceAction alterAfterSigning()
{
    WorkspaceAction a = placed("btnAlterarAposAssinado", QStringLiteral("Alterar dados do exame após assinado"), Place::ExamButtons);
    a.enabled = [](const frmPrincipal &w) { return w.currentExam() && w.currentExam()->isSigned(); };
    // run repeats the signed-exam test and explains a refusal, rather than relying on the button's
    // enabled state.
    a.run = [](frmPrincipal &w) {
        if (!w.hasExam())
            return;
        if (!w.currentExam()->isSigned()) {
            Messages::warn(QStringLiteral("Permitido apenas em exames assinados."));
            return;
        }
        // Only the Full permission level passes; every other level gets the warning.
        if (Permissions::Verifica_Permissão(QStringLiteral("AlterarCadastroAposAssinado")) != Permissions::Full) {
            Messages::warn(QStringLiteral("Usuário não tem permissão de alterar o exames assinados."));
            return;
        }
        // The setup callback configures the dialog before it is shown. The inner lambdas capture w
        // and edit by reference, so they must only run while the modal dialog exists.
        frmExameAlterar::showModal(w, [&w](frmExameAlterar &edit) {
            edit.setValueButton([&w, &edit] {
                // The value button goes through ExamValuePanel with the dialog's value target. The
                // callback it receives opens the main window's procedures window.
                ExamValuePanel::buttonClicked(edit.valueTarget(), [&w] { w.frmOperadoraProcedimentoExibir(); });
            });
            // Registry lookups for a field open with the edit dialog as their parent.
            edit.setRegistryOpener([&edit](const QString &field) { return RegistryWindow::openForExamField(&edit, field); });
        });
    };
    return a;
}

// The priced procedures of a signed exam (an unsigned one reaches them
// through the value button).
WorkspaceAction examProcedures()
{
    WorkspaceAction a = placed("btnProcedimentos", QStringLiteral("Procedimentos do exame"), Place::ExamButtons);
    a.enabled = [](const frmPrincipal &w) { return w.currentExam() && w.currentExam()->isSigned(); };
    a.run = [](frmPrincipal &w) { w.frmOperadoraProcedimentoExibir(); };
    return a;
}

// The patient's previous exams; it tells why it cannot run, so it is always offered.
WorkspaceAction previousExams()
{
    WorkspaceAction a = placed("btnVerifica_Cliente_Existe", QStringLiteral("Verifica se paciente tem exame anterior"),
                               Place::ExamButtons);
    // Always enabled: run does the checks and shows the reason when it stops.
    a.enabled = [](const frmPrincipal &) { return true; };
    a.run = [](frmPrincipal &w) {
        // The editing check comes first. With no exam while editing, only the save message
        // appears.
        if (w.isEditing()) {
            Messages::show(st(Str::SaveBeforePreviousExams), st(Str::Attention));
            return;
        }
        if (!w.hasExam()) {
            Messages::show(st(Str::NoClientRegistered), st(Str::Attention));
            return;
        }
        // The previous-exams window arrives with the draft report.
    };
    return a;
}

// The exam's patient asked again of the external patient source; offered
// only where that integration is active.
WorkspaceAction externalPatientRefresh()
{
    WorkspaceAction a = placed("btnPacienteExternoAtualizar", QStringLiteral("Atualizar o paciente pelo cadastro externo"),
                               Place::ExamButtons);
    // shown builds and loads a fresh IntegrationConfig on every evaluation. A failed load hides
    // the button.
    a.shown = [] {
        IntegrationConfig config;
        return config.load() && config.externalPatientEnabled();
    };
    a.enabled = [](const frmPrincipal &) { return true; };
    a.run = [](frmPrincipal &w) {
        ExamPatientRefresh::WindowState state;
        state.editing = w.isEditing();
        // An exam counts here only when it exists and is open.
        state.hasExam = w.hasExam() && w.currentExam()->isOpen();
        if (!ExamPatientRefresh::mayRefresh(state))
            return;
        // The patient id comes from the exam state's ID_Paciente; toInt gives 0 when it is missing
        // or not a number.
        const int patient = ExamPatientRefresh::refresh(w.currentExam()->state().value(QStringLiteral("ID_Paciente")).toInt(),
                                                        Session::current().currentUserId);
        // Only a positive id returned by the refresh replaces the window's patient.
        if (patient > 0)
            w.takePatient(patient);
    };
    return a;
}

WorkspaceAction publicationPanel()
{
    WorkspaceAction a = placed("btnPV", QStringLiteral("Publicação do laudo"), Place::ExamButtons);
    a.enabled = [](const frmPrincipal &) { return true; };
    a.run = [](frmPrincipal &w) { w.showPublicationPanel(true); };
    return a;
}

} // namespace

namespace WorkspaceActions {

void registerBuiltIn()
{
    // The list is added in this order: top-bar actions, then the label buttons, then the exam
    // buttons.
    QList<WorkspaceAction> builtIn{
        placed("btnSom", QStringLiteral("Gravador de áudio"), Place::TopBar),
        CriteriaButton::action(),
        placed("btnEnviar", QStringLiteral("Enviar consulta via Internet"), Place::TopBar),
        placed("cmdLaudo_Imprimir", QString(), Place::TopBar),
    };
    builtIn << LabelButtons::actions();
    builtIn << QList<WorkspaceAction>{
        examProcedures(),
        alterAfterSigning(),
        ReportButtons::labelSeries(),
        previousExams(),
        externalPatientRefresh(),
        ReportButtons::protocol(),
        placed("btnAcoes", QStringLiteral("Painel de procedimentos"), Place::ExamButtons),
        publicationPanel(),
    };
    // An action whose name is already registered is skipped, so a handler registered earlier keeps
    // its entry. Within this list, the first action of a name wins.
    for (const WorkspaceAction &action : builtIn)
        if (!find(action.name))
            add(action);
}

} // namespace WorkspaceActions
