/*
 * Builds the echocardiography side panel: one numeric box per EchoReport field, a read-only body
 * surface area box, and the Calcular and Atualizar buttons. Calcular checks that no field is
 * blank, computes the area from weight and height and sets m_calculated. Any edit clears that mark
 * and disables Atualizar, so report text is only written from figures that were calculated.
 * Atualizar passes every field's text and the area to descriptionRtf and replaces the report with
 * the result. Both applyLock and Calcular enable Atualizar only when the lock permits it and a
 * calculation is current.
 */
#include "report/forms/frmEco.h"

#include "app/MessageService.h"
#include "report/forms/EchoReport.h"
#include "report/text/RichTextBox.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace EchoReport;

frmEco::frmEco(StageContext *context, QWidget *parent)
    : FormStageWindow(context, parent)
{
    setObjectName(QStringLiteral("frmEco"));
    // Digits and the decimal comma only (typing keeps Backspace).
    const QRegularExpression numeric(QStringLiteral("[0-9,]*"));
    auto *top = new QFormLayout;
    auto *structural = new QGroupBox(QStringLiteral("Parâmetros estruturais"), this);
    auto *structuralForm = new QFormLayout(structural);
    for (int i = 0; i < FieldCount; ++i) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txt") + shortName(i));
        box->setValidator(new QRegularExpressionValidator(numeric, box));
        box->setMaximumWidth(90);
        auto *label = new QLabel(caption(i), this);
        label->setToolTip(rangeTip(i));
        label->setBuddy(box);
        // Fields with index up to Weight go in the top form beside the area box, and the rest go
        // in the structural group, so Field's order decides the layout.
        if (i <= Weight)
            top->addRow(label, box);
        else
            structuralForm->addRow(label, box);
        // Boxes are appended in index order, so m_fields.at(i) is EchoReport field i.
        m_fields << box;
        // A changed figure needs a new calculation before the text.
        connect(box, &QLineEdit::textEdited, this, [this] {
            m_calculated = false;
            m_update->setEnabled(false);
        });
    }
    // Read-only, because only Calcular writes the area.
    m_area = new QLineEdit(this);
    m_area->setObjectName(QStringLiteral("txtSuperficieCorporea"));
    m_area->setReadOnly(true);
    m_area->setMaximumWidth(90);
    top->addRow(new QLabel(QStringLiteral("Superfície Corpórea:"), this), m_area);

    m_calculate = new QPushButton(QStringLiteral("Calcular"), this);
    m_calculate->setObjectName(QStringLiteral("cmdCalcular"));
    m_update = new QPushButton(QStringLiteral("Atualizar"), this);
    m_update->setObjectName(QStringLiteral("cmdAtualizar"));
    // Stays disabled until a calculation succeeds.
    m_update->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_calculate);
    buttons->addWidget(m_update);
    buttons->addStretch();

    sidePanel()->addLayout(top);
    sidePanel()->addWidget(structural);
    sidePanel()->addLayout(buttons);
    sidePanel()->addStretch();

    connect(m_calculate, &QPushButton::clicked, this, [this] { Calcular(); });
    connect(m_update, &QPushButton::clicked, this, &frmEco::Atualizar);
}

bool frmEco::Iniciar()
{
    // Each box gets its EchoReport default, and the area and the calculated mark are cleared, so
    // Calcular must run before Atualizar can write.
    for (int i = 0; i < FieldCount; ++i)
        m_fields.at(i)->setText(defaultValue(i));
    m_area->clear();
    m_calculated = false;
    Exame_Etapa_Controles();
    return true;
}

void frmEco::applyLock(bool permitted)
{
    for (QLineEdit *box : std::as_const(m_fields))
        box->setReadOnly(!permitted);
    m_calculate->setEnabled(permitted);
    // Atualizar needs both the lock's permission and a current calculation.
    m_update->setEnabled(permitted && m_calculated);
}

QStringList frmEco::values() const
{
    QStringList out;
    for (const QLineEdit *box : m_fields)
        out << box->text();
    return out;
}

bool frmEco::Calcular()
{
    // A negative result means no field is blank. Otherwise it is the blank field's index; a blank
    // third field gives 2, and the message names that field.
    const int blank = firstBlank(values());
    if (blank >= 0) {
        Messages::show(QStringLiteral("Favor preencher o campo ") + shortName(blank), QStringLiteral("Erro"), MessageService::Ok,
                       MessageService::Icon::Critical);
        m_fields.at(blank)->setFocus();
        return false;
    }
    // Text that readNumber cannot parse counts as 0.
    const double weight = readNumber(m_fields.at(Weight)->text()).value_or(0);
    const double height = readNumber(m_fields.at(Height)->text()).value_or(0);
    m_area->setText(formatArea(bodySurfaceArea(weight, height)));
    m_calculated = true;
    // After a calculation Atualizar still follows the lock, so it stays disabled when editing is
    // not permitted.
    m_update->setEnabled(permitted());
    return true;
}

void frmEco::Atualizar()
{
    // Returns quietly without permission, or after an edit has cleared the calculation.
    if (!permitted() || !m_calculated)
        return;
    replaceReport(descriptionRtf(values(), m_area->text()));
}
