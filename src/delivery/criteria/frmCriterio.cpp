/*
 * A modal dialog that edits one criteria set through a CriteriaPanel. setNome_Sessão must be
 * called first: it loads the set from its settings section and fills the panel. OK then copies the
 * controls into the set, saves it and keeps its FROM and WHERE text. Cancel, Escape or closing the
 * window leaves the saved set untouched.
 */
#include "delivery/criteria/frmCriterio.h"

#include "delivery/criteria/CriteriaPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The clock is kept so that each set loaded later counts its relative dates from the same day.
frmCritério::frmCritério(QWidget *parent, clsCritério::Clock today) : QDialog(parent), m_clock(std::move(today))
{
    setObjectName(QStringLiteral("frmCritério"));
    setWindowTitle(QStringLiteral("Critérios de seleção de exames"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(QStringLiteral("Selecione os critério de seleção de exames e clique OK para torná-los ativos. "
                                           "Caso deseje manter os critérios de exibição da mesma forma que estavam antes "
                                           "clique em Cancelar"),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    m_panel = new CriteriaPanel(this);
    m_panel->fillLists();
    m_panel->setImageOptionsShown(false);
    layout->addWidget(m_panel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK_0"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setObjectName(QStringLiteral("cmdOK_1"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { cmdOK_Click(0); });
    connect(cancel, &QPushButton::clicked, this, [this] { cmdOK_Click(1); });
}

frmCritério::~frmCritério() = default;

void frmCritério::setNome_Sessão(const QString &section)
{
    m_section = section;
    // Each call builds a fresh set with the dialog's clock, so values from an earlier section
    // never carry over.
    m_criteria = std::make_unique<clsCritério>(m_clock);
    m_criteria->Lê_Critérios(section);
    m_panel->Monta_Layout(*m_criteria);
}

void frmCritério::cmdOK_Click(int index)
{
    // Without a chosen set there is nothing to save, so OK behaves as Cancel.
    if (index == 1 || !m_criteria) {
        m_ok = false;
        hide();
        QDialog::reject();
        return;
    }
    // A copy takes the controls, so a refused field leaves the set as saved.
    clsCritério edited = *m_criteria;
    // When the panel refuses a field, the dialog stays open and the set keeps its earlier values.
    if (!m_panel->Atualiza_Class_Critério(edited))
        return;
    *m_criteria = edited;
    m_criteria->Salva_Critérios(m_section);
    // Get_SQL then returns the text of the set that was just accepted and written.
    m_sql = m_criteria->Get_SQLWhere();
    m_ok = true;
    accept();
}

void frmCritério::reject()
{
    // Escape and the window's close button are a Cancel.
    m_ok = false;
    QDialog::reject();
}
