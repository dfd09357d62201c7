/*
 * Builds the top bar's four label actions from a static table of names and tool tips. Each action
 * is enabled only while the main window has an exam. When run, it prints through clsEtiqueta on
 * the shared connection with this workstation's id, passing its button number and the current exam
 * number.
 */
#include "workspace/LabelButtons.h"

#include "app/MessageService.h"
#include "app/Session.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "printing/labels/clsEtiqueta.h"
#include "workspace/frmPrincipal.h"

namespace LabelButtons {

QList<WorkspaceAction> actions()
{
    struct Button {
        const char *name;
        const char *toolTip;
    };
    static const Button buttons[] = {
        {"btnEtiquetaIdentificacao", "Etiqueta de identificação"},
        {"btnEtiquetaLamina", "Etiqueta de lâmina"},
        {"btnEtiquetaBotao3", "Etiqueta - botão 3"},
        {"btnEtiquetaBotao4", "Etiqueta - botão 4"},
    };
    QList<WorkspaceAction> list;
    // The bound matches the four table entries.
    for (int i = 0; i < 4; ++i) {
        WorkspaceAction a;
        a.name = QLatin1String(buttons[i].name);
        a.toolTip = QString::fromUtf8(buttons[i].toolTip);
        a.place = WorkspaceAction::Place::TopBar;
        // Captured by value, so each action keeps its own number, 1 to 4, after the loop moves on.
        const int button = i + 1;
        a.enabled = [](const frmPrincipal &w) { return w.hasExam(); };
        a.run = [button](frmPrincipal &w) {
            // run repeats the exam check and shows a message instead of printing.
            if (!w.hasExam()) {
                Messages::show(st(Str::SelectAnExam), Messages::defaultTitle());
                return;
            }
            clsEtiqueta labels(ConnectionHolder::database(DataEnvironment::instance().sharedConnectionName()),
                               Session::current().currentWorkstationId);
            labels.EtiquetaZebraBotaoImprimir(button, w.currentExamNumber());
        };
        list << a;
    }
    return list;
}

} // namespace LabelButtons
