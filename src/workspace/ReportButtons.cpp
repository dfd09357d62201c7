/*
 * Defines the protocol and label buttons of the exam button row. Each function fills a
 * WorkspaceAction with a name, tooltip, place and a run step acting on the main window; shared()
 * returns the shared connection of the data environment.
 */
#include "workspace/ReportButtons.h"

#include "app/ClinicFolders.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "printing/ProtocolReport.h"
#include "printing/frmRPT.h"
#include "printing/labels/frmEtiquetasNovo.h"
#include "workspace/frmPrincipal.h"

namespace ReportButtons {

namespace {

QSqlDatabase shared()
{
    return ConnectionHolder::database(DataEnvironment::instance().sharedConnectionName());
}

} // namespace

WorkspaceAction protocol()
{
    WorkspaceAction a;
    a.name = QStringLiteral("btnProtocolo");
    a.toolTip = QStringLiteral("Protocolo");
    a.place = WorkspaceAction::Place::ExamButtons;
    // It says why it cannot print, so it is always offered.
    a.enabled = [](const frmPrincipal &) { return true; };
    // Refuses while the exam is being edited, then when no exam is selected; otherwise prints the
    // protocol report for the current number and the session's clinic.
    a.run = [](frmPrincipal &w) {
        if (w.isEditing()) {
            Messages::show(st(Str::SaveBeforeProtocol), st(Str::Attention));
            return;
        }
        if (!w.hasExam()) {
            Messages::show(st(Str::SelectAnExam), Messages::defaultTitle());
            return;
        }
        const QString number = w.currentExamNumber();
        frmRPT report(&w);
        report.Imprimir_Report1(ProtocolReport::ReportName, ProtocolReport::examQuery(number),
                                ProtocolReport::clinicQuery(Session::current().currentClinicId), false, number);
    };
    return a;
}

WorkspaceAction labelSeries()
{
    WorkspaceAction a;
    a.name = QStringLiteral("btnEtiqueta");
    a.toolTip = QStringLiteral("Etiquetas");
    a.place = WorkspaceAction::Place::ExamButtons;
    // Works without a selected exam too: examNumber is then empty. If load() fails, the label
    // window is never shown.
    a.run = [](frmPrincipal &w) {
        frmEtiquetasNovo::Context context;
        context.db = shared();
        context.userId = Session::current().currentUserId;
        context.computerId = Session::current().currentWorkstationId;
        context.examNumber = w.hasExam() ? w.currentExamNumber() : QString();
        context.templatesFolder = ClinicFolders::current().reportTemplates;
        frmEtiquetasNovo window(context, &w);
        if (window.load())
            window.exec();
    };
    return a;
}

} // namespace ReportButtons
