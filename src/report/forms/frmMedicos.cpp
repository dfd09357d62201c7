/*
 * Lists the clinic's trainee physicians, each with a check box that is ticked for those already on
 * the current exam, and keeps the exam's trainee rows and report text in step with the boxes. Each
 * user change reaches itemChanged, which adds or removes the trainee through
 * ResponsiblePhysicians. regenerate then rebuilds the report from the stored trainees. m_suppress
 * hides the code's own check changes from itemChanged, and putBack undoes a change that was
 * refused or failed.
 */
#include "report/forms/frmMedicos.h"

#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "report/forms/ResponsiblePhysicians.h"
#include "report/stages/StageContext.h"

#include <QLabel>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QVBoxLayout>

frmMedicos::frmMedicos(StageContext *context, QWidget *parent)
    : FormStageWindow(context, parent)
{
    setObjectName(QStringLiteral("frmMedicos"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstEstagiarios"));
    sidePanel()->addWidget(new QLabel(QStringLiteral("Médicos Estagiários"), this));
    sidePanel()->addWidget(m_list, 1);
    connect(m_list, &QListWidget::itemChanged, this, &frmMedicos::itemChanged);
}

bool frmMedicos::Iniciar()
{
    // The flag is held for all of Iniciar, so filling and checking the items is not stored as user
    // changes.
    const QScopedValueRollback<bool> suppress(m_suppress, true);
    m_list->clear();
    ResponsiblePhysicians physicians;
    QSet<int> onExam;
    // examTrainees runs only if load succeeds. On either failure one error is shown, and whatever
    // physicians were read are still listed.
    if (!physicians.load(Session::current().currentClinicId, true) || !physicians.examTrainees(context()->Número_Exame(), &onExam))
        Messages::error(QStringLiteral("Em Responsavel_Estagiarios, ocorreu o seguinte:"), physicians.lastErrorNumber(),
                        physicians.lastErrorText());
    for (const ResponsiblePhysicians::Physician &p : physicians.physicians()) {
        auto *item = new QListWidgetItem(p.name, m_list);
        item->setData(Qt::UserRole, p.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item starts checked when its physician id is among the exam's trainee rows.
        item->setCheckState(onExam.contains(p.id) ? Qt::Checked : Qt::Unchecked);
    }
    Exame_Etapa_Controles();
    return true;
}

void frmMedicos::applyLock(bool permitted)
{
    m_list->setEnabled(permitted);
}

void frmMedicos::setTraineeChecked(int physicianId, bool checked)
{
    // Setting the state goes through itemChanged like a click, so permission checks and storage
    // apply. Every row carrying the id is set.
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(Qt::UserRole).toInt() == physicianId)
            m_list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void frmMedicos::putBack(QListWidgetItem *item)
{
    const QScopedValueRollback<bool> suppress(m_suppress, true);
    // The handler has already seen the new state, so inverting it restores the old one, and the
    // flag keeps this flip from being stored.
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void frmMedicos::itemChanged(QListWidgetItem *item)
{
    if (m_suppress)
        return;
    if (!permitted()) {
        putBack(item);
        return;
    }
    const bool checked = item->checkState() == Qt::Checked;
    // Only unticking needs RemoverEstagiarios, and a result of 0 counts as refused. Ticking is
    // checked only by permitted().
    if (!checked && Permissions::Verifica_Permissão(QStringLiteral("RemoverEstagiarios")) == 0) {
        Messages::warn(QStringLiteral("O usuário não tem permissão para remover estagiários do exame."));
        putBack(item);
        return;
    }
    ResponsiblePhysicians physicians;
    const QString number = context()->Número_Exame();
    const int id = item->data(Qt::UserRole).toInt();
    // Ticking inserts a trainee row for this exam, and unticking deletes only this exam's row.
    const bool ok = checked ? physicians.addTrainee(number, id) : physicians.removeTrainee(number, id);
    if (!ok) {
        Messages::show(QString::number(physicians.lastErrorNumber()) + QStringLiteral(" - ") + physicians.lastErrorText(),
                       Messages::attentionTitle());
        putBack(item);
        return;
    }
    // The report text is rebuilt from the database after each stored change, not from the list's
    // boxes.
    regenerate();
}

void frmMedicos::regenerate()
{
    ResponsiblePhysicians physicians;
    QStringList lines;
    if (!physicians.traineeLines(context()->Número_Exame(), &lines)) {
        Messages::error(QStringLiteral("Ao executar a instrução SQL 'select Patologista.Patologista_Nome, Patologista.CRM from "
                                       "Patologista', ocorreu o seguinte erro:"),
                        physicians.lastErrorNumber(), physicians.lastErrorText());
        // If the read fails, the report text is left as it was.
        return;
    }
    replaceReport(ResponsiblePhysicians::traineesRtf(lines));
}
