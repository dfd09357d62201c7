/*
 * Dialog that lists label types and exam types read from the database, fills the number fields
 * from the chosen type, and prints on request. Choosing a row in the list drives typeChosen, which
 * overwrites the fields with that type's stored defaults. Printing either sends the type's raw
 * template for the main window's exam, or builds a numbered series for the user and then runs the
 * type's label report over it. load must run before printing, since m_types and m_examTypes stay
 * empty until then.
 */
#include "printing/labels/frmEtiquetasNovo.h"

#include "app/MessageService.h"
#include "printing/frmRPT.h"
#include "printing/labels/LabelSeries.h"
#include "printing/labels/clsEtiqueta.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Caps both the length and the value at the given digit count: for 6 digits top becomes 1000000,
// so the validator takes 0 to 999999.
QLineEdit *numberField(QWidget *parent, const char *name, int digits)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(digits);
    int top = 1;
    for (int i = 0; i < digits; ++i)
        top *= 10;
    edit->setValidator(new QIntValidator(0, top - 1, edit));
    return edit;
}

// An empty or unreadable field counts as missing, which the series refuses.
int numberOf(const QLineEdit *edit)
{
    bool ok = false;
    const int n = edit->text().trimmed().toInt(&ok);
    return ok ? n : -1;
}

} // namespace

frmEtiquetasNovo::frmEtiquetasNovo(const Context &context, QWidget *parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmEtiquetasNovo"));
    setWindowTitle(QStringLiteral("Etiquetas"));
    auto *layout = new QVBoxLayout(this);
    lstEtiquetas = new QListWidget(this);
    lstEtiquetas->setObjectName(QStringLiteral("lstEtiquetas"));
    layout->addWidget(lstEtiquetas, 1);
    auto *form = new QFormLayout;
    cboTipoExame = new QComboBox(this);
    cboTipoExame->setObjectName(QStringLiteral("cboTipoExame"));
    form->addRow(QStringLiteral("Tipo de Exame:"), cboTipoExame);
    txtInicial = numberField(this, "txtInicial", 6);
    form->addRow(QStringLiteral("Nº inicial:"), txtInicial);
    txtFinal = numberField(this, "txtFinal", 6);
    form->addRow(QStringLiteral("Nº final:"), txtFinal);
    txtQtd = numberField(this, "txtQtd", 4);
    form->addRow(QStringLiteral("Qtd. etiquetas:"), txtQtd);
    txtQtdPorNumero = numberField(this, "txtQtdPorNumero", 4);
    form->addRow(QStringLiteral("Qtd. etiquetas por nº de exame:"), txtQtdPorNumero);
    chkAutomatica = new QCheckBox(QStringLiteral("Usar numeração automática"), this);
    chkAutomatica->setObjectName(QStringLiteral("chkAutomatica"));
    form->addRow(chkAutomatica);
    layout->addLayout(form);
    cmdImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    cmdImprimir->setObjectName(QStringLiteral("cmdImprimir"));
    layout->addWidget(cmdImprimir);
    connect(lstEtiquetas, &QListWidget::currentRowChanged, this, &frmEtiquetasNovo::typeChosen);
    connect(cmdImprimir, &QPushButton::clicked, this, &frmEtiquetasNovo::cmdImprimir_Click);
}

bool frmEtiquetasNovo::load()
{
    if (!LabelTypes::all(m_context.db, &m_types) || !LabelTypes::examTypes(m_context.db, &m_examTypes))
        return false;
    cboTipoExame->clear();
    for (const LabelTypes::ExamType &t : m_examTypes)
        cboTipoExame->addItem(t.name, t.code);
    lstEtiquetas->clear();
    for (const LabelTypes::LabelType &t : m_types)
        lstEtiquetas->addItem(t.description);
    // Clearing the list can emit a row change to -1, which typeChosen ignores; selecting row 0
    // here fills the fields from the first type.
    if (!m_types.isEmpty())
        lstEtiquetas->setCurrentRow(0);
    return true;
}

// The list rows were added in m_types order, so a row is also an index into m_types; the returned
// pointer stays valid only until load refills m_types.
const LabelTypes::LabelType *frmEtiquetasNovo::currentType() const
{
    const int row = lstEtiquetas->currentRow();
    return row >= 0 && row < m_types.size() ? &m_types.at(row) : nullptr;
}

void frmEtiquetasNovo::typeChosen()
{
    const LabelTypes::LabelType *type = currentType();
    if (!type)
        return;
    txtInicial->setText(QString::number(type->first));
    txtFinal->setText(QString::number(type->last));
    txtQtd->setText(QString::number(type->quantity));
    txtQtdPorNumero->setText(QString::number(type->perNumber));
}

void frmEtiquetasNovo::cmdImprimir_Click()
{
    const LabelTypes::LabelType *type = currentType();
    if (!type) {
        Messages::warn(QStringLiteral("Selecione uma etiqueta."));
        return;
    }
    if (type->printKind == 2) {
        // A raw template is filled from the exam the main window holds.
        clsEtiqueta labels(m_context.db, m_context.computerId);
        labels.ZebraEtiquetaSerieImprimir(type->row, m_context.examNumber);
        return;
    }
    LabelSeries::Request request;
    request.first = numberOf(txtInicial);
    request.last = numberOf(txtFinal);
    request.perNumber = numberOf(txtQtdPorNumero);
    request.automatic = chkAutomatica->isChecked();
    // The combo was filled in m_examTypes order, so its index picks the sigla directly; with
    // automatic numbering off the exam type is not read at all.
    const int examType = cboTipoExame->currentIndex();
    if (request.automatic) {
        if (examType < 0 || examType >= m_examTypes.size()) {
            Messages::warn(QStringLiteral("Selecione o tipo de exame."));
            return;
        }
        request.sigla = m_examTypes.at(examType).sigla;
    }
    LabelSeries series(m_context.db, m_context.userId);
    // A failed build stops here before any report; the report query then gets the user id as its
    // one bound value, the same id the series was built for.
    if (!series.build(request))
        return;
    frmRPT report(m_context.db, m_context.templatesFolder, this);
    report.Imprimir_Report(LabelTypes::reportOf(*type), {LabelSeries::reportQuery(), {m_context.userId}}, false, false);
}
