/*
 * A dialog that lists a patient's attendances, limited to the exam types the user's profile may
 * see, and returns the one chosen. The constructor reads the visible types once. Iniciar must then
 * be called with the attendances to fill the list, and it maps each attendance's exam type through
 * the integration's equivalence. ok() turns the selected row back into a 1-based index, lets the
 * validator refuse it, and accepts the dialog.
 */
#include "patients/frmAtendimento.h"

#include "app/BasVellumar.h"
#include "app/MessageService.h"
#include "components/datalibrary/QueryRunner.h"
#include "patients/PatientIntegration.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

frmAtendimento::frmAtendimento(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAtendimento"));
    setWindowTitle(QStringLiteral("Selecione o atendimento"));
    setModal(true);

    lblMensagem = new QLabel(this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setWordWrap(true);
    lvwAtendimentos = new QTreeWidget(this);
    lvwAtendimentos->setObjectName(QStringLiteral("lvwAtendimentos"));
    lvwAtendimentos->setRootIsDecorated(false);
    lvwAtendimentos->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwAtendimentos->setHeaderLabels({QStringLiteral("Atendimento"), QStringLiteral("Tipo de Exame")});
    lvwAtendimentos->header()->setStretchLastSection(true);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblMensagem);
    layout->addWidget(lvwAtendimentos, 1);
    layout->addLayout(buttons);
    resize(520, 320);

    connect(cmdOK, &QPushButton::clicked, this, &frmAtendimento::ok);
    connect(cmdCancelar, &QPushButton::clicked, this, [this] {
        m_index = -1;
        reject();
    });
    connect(lvwAtendimentos, &QTreeWidget::itemDoubleClicked, this, &frmAtendimento::ok);

    loadVisibleTypes();
}

void frmAtendimento::loadVisibleTypes()
{
    m_visibleTypes.clear();
    // The filter is built from the profile's own type codes, never from typed text.
    QueryRunner q;
    // On failure m_typesLoaded stays false and the set stays empty, so Iniciar will list no rows.
    if (!q.run(QStringLiteral(" SELECT Exame_Tipo, Código_tipo  FROM Exame_Tipo  WHERE ") + BasVellumar::ExamTypeFilterForProfile())) {
        Messages::error(Messages::failedWhile(QStringLiteral("obter os tipos de exame")), q.lastErrorNumber(), q.lastErrorText());
        return;
    }
    for (int row = 0; row < q.rowCount(); ++row)
        m_visibleTypes.insert(q.value(row, 1).toInt(), q.value(row, 0).toString());
    m_typesLoaded = true;
}

void frmAtendimento::Iniciar(const QString &patientName, const QList<Attendance> &attendances)
{
    // Reset so that a dialog reused for another patient never reports the previous choice.
    m_index = -1;
    m_attendances = attendances;
    lblMensagem->setText(QStringLiteral("O paciente ") + patientName
                         + QStringLiteral(" tem os seguintes atendimentos. Selecione um deles e clique em OK para que o exame seja criado."));
    lvwAtendimentos->clear();
    for (int i = 0; i < attendances.size(); ++i) {
        const Attendance &a = attendances.at(i);
        bool ok = true;
        const QString mapped = PatientIntegration::Integracao_TipoExameEquivalenteObter(a.examTypeCode, true, &ok);
        // A failed mapping stops filling at this attendance: rows already added stay, and later
        // attendances are not listed.
        if (!ok)
            return;
        // Attendances with no equivalent type, or with one outside the profile's set, are left
        // out, so row positions no longer match list positions.
        if (mapped.isEmpty() || !m_visibleTypes.contains(mapped.toInt()))
            continue;
        auto *item = new QTreeWidgetItem(lvwAtendimentos, {a.text(), m_visibleTypes.value(mapped.toInt())});
        // The row stores its list position as "A" plus the 1-based index; for example, the third
        // attendance gets "A3". ok() reads it back, which keeps the choice correct when rows were
        // skipped.
        item->setData(0, Qt::UserRole, QStringLiteral("A%1").arg(i + 1));
    }
}

void frmAtendimento::ok()
{
    QTreeWidgetItem *item = lvwAtendimentos->currentItem();
    if (!item || !item->isSelected()) {
        Messages::show(QStringLiteral("Selecione um atendimento"), Messages::attentionTitle());
        return;
    }
    // "A3" loses its first character and yields 3; any other text yields 0, which the range check
    // below rejects.
    const int index = item->data(0, Qt::UserRole).toString().mid(1).toInt();
    if (index < 1 || index > m_attendances.size())
        return;
    // When the validator refuses, the dialog stays open and m_index stays at -1.
    if (m_validator && !m_validator(m_attendances.at(index - 1)))
        return;
    m_index = index;
    accept();
}
