// The main window's publication panel (PicPortavia): who is notified of the
// published report and who may view it, two boxes each for the source, the
// requesting physician and the patient.

#include "app/login/Permissions.h"
#include "components/datalibrary/Recordset.h"
#include "workspace/frmPrincipal.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

#include <tuple>

namespace {

// A null column value and any value that converts to 0 both count as unchecked, so a stored NULL
// and a stored 0 show the same box.
bool isNullOrFalse(const QVariant &value)
{
    return value.isNull() || value.toInt() == 0;
}

} // namespace

// Lays out the panel's grid: header labels in row 0, then rows 1 to 3, each with a caption in
// column 0, a notify box in column 1 and a view box in column 2. The close and republish buttons
// are parented to the tab, not to the panel.
void frmPrincipal::buildPublicationPanel(QWidget *tab)
{
    PicPortavia = new QFrame(tab);
    PicPortavia->setObjectName(QStringLiteral("PicPortavia"));
    PicPortavia->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(PicPortavia);
    grid->addWidget(new QLabel(QStringLiteral("Enviar E-mail"), PicPortavia), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Visualizar"), PicPortavia), 0, 2);
    // `who` names both the box objects and the exam column each box writes; for example,
    // "Procedencia" gives the columns "PVProcedenciaEmailAvisar" and
    // "PVProcedenciaPermitirVisualizar". notify and view are references, so the window's members
    // are filled in.
    auto pair = [this, grid](int row, const QString &caption, const QString &who, QCheckBox *&notify, QCheckBox *&view) {
        grid->addWidget(new QLabel(caption, PicPortavia), row, 0);
        notify = new QCheckBox(PicPortavia);
        notify->setObjectName(QStringLiteral("chkPV") + who + QStringLiteral("EmailAvisar"));
        view = new QCheckBox(PicPortavia);
        view->setObjectName(QStringLiteral("chkPV") + who + QStringLiteral("PermitirVisualizar"));
        grid->addWidget(notify, row, 1);
        grid->addWidget(view, row, 2);
        // The handlers capture the new boxes themselves rather than the references.
        QCheckBox *n = notify, *v = view;
        // clicked is emitted only on user interaction, not on setChecked, so refreshing the boxes
        // from the record does not write back to it.
        connect(n, &QCheckBox::clicked, this, [this, n, who] { onPublicationBox(n, QStringLiteral("PV") + who + QStringLiteral("EmailAvisar")); });
        connect(v, &QCheckBox::clicked, this, [this, v, who] { onPublicationBox(v, QStringLiteral("PV") + who + QStringLiteral("PermitirVisualizar")); });
    };
    pair(1, QStringLiteral("Procedência:"), QStringLiteral("Procedencia"), chkPVProcedenciaEmailAvisar,
         chkPVProcedenciaPermitirVisualizar);
    pair(2, QStringLiteral("Requisitante:"), QStringLiteral("Requisitante"), chkPVRequisitanteEmailAvisar,
         chkPVRequisitantePermitirVisualizar);
    pair(3, QStringLiteral("Paciente:"), QStringLiteral("Paciente"), chkPVPacienteEmailAvisar, chkPVPacientePermitirVisualizar);
    btnPVFechar = new QToolButton(tab);
    btnPVFechar->setObjectName(QStringLiteral("btnPVFechar"));
    btnPVFechar->setText(QStringLiteral("x"));
    btnPVFechar->setToolTip(QStringLiteral("Fechar"));
    // Closing only hides the panel and its two buttons; the boxes keep their state.
    connect(btnPVFechar, &QToolButton::clicked, this, [this] { showPublicationPanel(false); });
    btnPVRepublicar = new QToolButton(tab);
    btnPVRepublicar->setObjectName(QStringLiteral("btnPVRepublicar"));
    btnPVRepublicar->setToolTip(QStringLiteral("Republicar o laudo"));
    btnPVRepublicar->setText(QStringLiteral("R"));
    // Republication comes with the web publication.
    btnPVRepublicar->setEnabled(false);
}

// The two buttons sit on the tab outside the panel, so they are shown and hidden with it
// separately.
void frmPrincipal::showPublicationPanel(bool show)
{
    PicPortavia->setVisible(show);
    btnPVFechar->setVisible(show);
    btnPVRepublicar->setVisible(show);
}

// Each box is loaded from the exam column of the same name; with no exam every box is cleared. The
// QSignalBlocker keeps these changes from reaching connected handlers.
void frmPrincipal::refreshPublicationBoxes()
{
    const Recordset *exam = rsExame();
    const std::pair<QCheckBox *, const char *> boxes[] = {
        {chkPVProcedenciaEmailAvisar, "PVProcedenciaEmailAvisar"},
        {chkPVProcedenciaPermitirVisualizar, "PVProcedenciaPermitirVisualizar"},
        {chkPVRequisitanteEmailAvisar, "PVRequisitanteEmailAvisar"},
        {chkPVRequisitantePermitirVisualizar, "PVRequisitantePermitirVisualizar"},
        {chkPVPacienteEmailAvisar, "PVPacienteEmailAvisar"},
        {chkPVPacientePermitirVisualizar, "PVPacientePermitirVisualizar"},
    };
    for (const auto &[box, column] : boxes) {
        const QSignalBlocker block(box);
        // hasExam() is tested first, so exam->value is read only when there is an exam.
        box->setChecked(hasExam() && !isNullOrFalse(exam->value(QString::fromLatin1(column))));
    }
}

// A row's pair is enabled only with Full on "CadastrarExames", an exam present, and Full on the
// row's own item. For a signed exam the item carries "AposAs", e.g.
// "alterarPortaviaPacienteEmailVisualizacaoAposAs".
void frmPrincipal::enablePublicationBoxes(bool signedExam)
{
    const int p = permission(QStringLiteral("CadastrarExames"));
    const bool row = hasExam();
    const QString suffix = signedExam ? QStringLiteral("AposAs") : QString();
    const std::tuple<QCheckBox *, QCheckBox *, QString> pairs[] = {
        {chkPVPacienteEmailAvisar, chkPVPacientePermitirVisualizar, QStringLiteral("alterarPortaviaPacienteEmailVisualizacao")},
        {chkPVRequisitanteEmailAvisar, chkPVRequisitantePermitirVisualizar,
         QStringLiteral("alterarPortaviaRequisitanteEmailVisualizacao")},
        {chkPVProcedenciaEmailAvisar, chkPVProcedenciaPermitirVisualizar,
         QStringLiteral("alterarPortaviaProcedenciaEmailVisualizacao")},
    };
    for (const auto &[notify, view, item] : pairs) {
        const bool enabled = p == Permissions::Full && row && permission(item + suffix) == Permissions::Full;
        notify->setEnabled(enabled);
        view->setEnabled(enabled);
    }
}

// With no exam, the click is undone without signals. A value equal to the stored one (NULL counts
// as 0) is not written, so a click that leaves the state unchanged starts no edit.
void frmPrincipal::onPublicationBox(QCheckBox *box, const QString &column)
{
    Recordset *exam = rsExame();
    if (!hasExam()) {
        const QSignalBlocker block(box);
        box->setChecked(false);
        return;
    }
    const int value = box->isChecked() ? 1 : 0;
    const int stored = isNullOrFalse(exam->value(column)) ? 0 : 1;
    if (value == stored)
        return;
    exam->setValue(column, value);
    // After the value is set, the exam's edit is started; if the window is still not editing
    // afterwards, the bound controls are reloaded from the record.
    Exame_Edicao_Iniciar();
    if (!isEditing())
        refreshBoundControls();
}
