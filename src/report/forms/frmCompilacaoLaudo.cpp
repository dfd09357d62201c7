/*
 * Lets the user tick, per exam type, the stages that belong to the report compilation, and writes
 * the patient's earlier reports into the current report. Iniciar fills the type list and selects
 * the exam's own type. That row change makes fillStages list the type's stages, checked by
 * ReportCompilation::chosen for the current user. Each user tick or untick reaches itemChanged,
 * which stores it through choose or unchoose and flips the box back on refusal or failure.
 * Atualizar fetches the history and replaces the report with its RTF. m_suppress is raised while
 * the code itself changes the lists, so those changes are not handled as the user's.
 */
#include "report/forms/frmCompilacaoLaudo.h"

#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "report/forms/ReportCompilation.h"
#include "report/stages/StageContext.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

// Shows a DataObject's last error number and text under the SQL failure heading. It is used after
// every failing ReportCompilation call here.
void showFailure(const DataObject &source)
{
    Messages::error(QStringLiteral("Ao executar a instrução SQL, ocorreu o seguinte erro:"), source.lastErrorNumber(),
                    source.lastErrorText());
}

} // namespace

frmCompilacaoLaudo::frmCompilacaoLaudo(StageContext *context, QWidget *parent)
    : FormStageWindow(context, parent)
{
    setObjectName(QStringLiteral("frmCompilacaoLaudo"));
    m_types = new QListWidget(this);
    m_types->setObjectName(QStringLiteral("lstTiposExame"));
    m_stages = new QListWidget(this);
    m_stages->setObjectName(QStringLiteral("lstEtapas"));
    m_update = new QPushButton(QStringLiteral("Atualizar"), this);
    m_update->setObjectName(QStringLiteral("cmdAtualizar"));
    sidePanel()->addWidget(new QLabel(QStringLiteral("Tipos de exame"), this));
    sidePanel()->addWidget(m_types, 1);
    sidePanel()->addWidget(new QLabel(QStringLiteral("Etapas do tipo de exame selecionado"), this));
    sidePanel()->addWidget(m_stages, 1);
    sidePanel()->addWidget(m_update);

    // Selecting another type reloads the stage list, except while Iniciar is rebuilding the type
    // list.
    connect(m_types, &QListWidget::currentRowChanged, this, [this] {
        if (!m_suppress)
            fillStages();
    });
    // itemChanged also fires when fillStages sets check states, and m_suppress filters those out.
    connect(m_stages, &QListWidget::itemChanged, this, &frmCompilacaoLaudo::itemChanged);
    connect(m_update, &QPushButton::clicked, this, &frmCompilacaoLaudo::Atualizar);
}

bool frmCompilacaoLaudo::Iniciar()
{
    {
        // The flag is held only inside this block, because clearing and refilling the list changes
        // the current row and fillStages must not run on a half-built list. The block ends before
        // selectType, so that row change does reach fillStages.
        const QScopedValueRollback<bool> suppress(m_suppress, true);
        m_types->clear();
        ReportCompilation compilation;
        QList<ReportCompilation::Item> types;
        // On failure the error is shown, the type list stays empty and Iniciar still carries on.
        if (!compilation.examTypes(Session::current().currentClinicId, &types))
            showFailure(compilation);
        for (const ReportCompilation::Item &type : std::as_const(types)) {
            auto *item = new QListWidgetItem(type.name, m_types);
            item->setData(Qt::UserRole, type.id);
        }
    }
    // The exam's own type comes first to hand.
    selectType(context()->ID_Exame_Tipo());
    Exame_Etapa_Controles();
    return true;
}

void frmCompilacaoLaudo::applyLock(bool permitted)
{
    m_stages->setEnabled(permitted);
    m_update->setEnabled(permitted);
}

void frmCompilacaoLaudo::selectType(int typeCode)
{
    // Stops at the first row whose stored id matches. If none matches, the current row stays as it
    // is and the stages are not reloaded.
    for (int i = 0; i < m_types->count(); ++i)
        if (m_types->item(i)->data(Qt::UserRole).toInt() == typeCode) {
            m_types->setCurrentRow(i);
            return;
        }
}

void frmCompilacaoLaudo::fillStages()
{
    // Setting check states below emits itemChanged, and the flag keeps those from being stored
    // back.
    const QScopedValueRollback<bool> suppress(m_suppress, true);
    m_stages->clear();
    const QListWidgetItem *type = m_types->currentItem();
    // With no current type, for example when the list is empty, the stage list stays empty.
    if (!type)
        return;
    ReportCompilation compilation;
    QList<ReportCompilation::Item> stages;
    QSet<int> chosen;
    // typeStages runs first and chosen runs only if it succeeds. A failure of either shows the
    // error and leaves the stage list empty.
    if (!compilation.typeStages(type->data(Qt::UserRole).toInt(), &stages)
        || !compilation.chosen(Session::current().currentUserId, &chosen)) {
        showFailure(compilation);
        return;
    }
    for (const ReportCompilation::Item &stage : std::as_const(stages)) {
        auto *item = new QListWidgetItem(stage.name, m_stages);
        item->setData(Qt::UserRole, stage.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A stage starts checked only when its id is in the user's chosen set. For example, chosen
        // {4, 7} checks the stages with ids 4 and 7.
        item->setCheckState(chosen.contains(stage.id) ? Qt::Checked : Qt::Unchecked);
    }
}

void frmCompilacaoLaudo::setStageChecked(int configurationId, bool checked)
{
    // Setting the state goes through itemChanged like a click, so the same permission checks and
    // storage apply. Every row carrying the id is set.
    for (int i = 0; i < m_stages->count(); ++i)
        if (m_stages->item(i)->data(Qt::UserRole).toInt() == configurationId)
            m_stages->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void frmCompilacaoLaudo::putBack(QListWidgetItem *item)
{
    const QScopedValueRollback<bool> suppress(m_suppress, true);
    // The handler has already seen the new state, so inverting it restores the old one. The flag
    // keeps this flip from being stored.
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void frmCompilacaoLaudo::itemChanged(QListWidgetItem *item)
{
    if (m_suppress)
        return;
    // Without the lock's permission the change is undone instead of stored.
    if (!permitted()) {
        putBack(item);
        return;
    }
    const bool checked = item->checkState() == Qt::Checked;
    // Only removal needs the extra permission, and a result of 0 counts as refused. Adding a stage
    // is checked only by permitted().
    if (!checked && Permissions::Verifica_Permissão(QStringLiteral("RemoverEtapaExameTipo")) == 0) {
        Messages::warn(QStringLiteral("O usuário não tem permissão para remover etapas da compilação do laudo."));
        putBack(item);
        return;
    }
    ReportCompilation compilation;
    const int user = Session::current().currentUserId;
    const int id = item->data(Qt::UserRole).toInt();
    // If the write fails, the box is flipped back so the list still matches the stored choice.
    if (!(checked ? compilation.choose(user, id) : compilation.unchoose(user, id))) {
        showFailure(compilation);
        putBack(item);
    }
}

void frmCompilacaoLaudo::Atualizar()
{
    // Without permission it returns quietly and shows no message.
    if (!permitted())
        return;
    const Session &session = Session::current();
    ReportCompilation compilation;
    QList<ReportCompilation::HistoryExam> exams;
    // Passes the exam's number, patient and date together with the session's user, clinic and
    // profile.
    if (!compilation.history(context()->Número_Exame(), context()->ID_Paciente(), context()->Data_Exame(), session.currentUserId,
                             session.currentClinicId, session.currentProfileId, &exams)) {
        showFailure(compilation);
        return;
    }
    // Only reached when the history query succeeded, so a failure leaves the report untouched.
    replaceReport(ReportCompilation::historyRtf(exams));
}
