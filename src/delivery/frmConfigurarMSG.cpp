/*
 * A dialog that edits the exam-delivery message template held by a clsMSGEmail, built over the
 * given settings store or the user's own. The constructor selects the message type and copies
 * subject, header, body and footer into the boxes, turning CR LF into plain line feeds. accept
 * copies them back, restores CR LF and calls SalvarMSG before the dialog closes. A read-only box
 * shows a sample exam row between body and footer and is never copied back.
 */
#include "delivery/frmConfigurarMSG.h"

#include "delivery/clsMSGEmail.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The boxes show plain line feeds; the template keeps CR LF.
QString forBox(QString text)
{
    // Example: "Caro\r\nDoutor" shows as "Caro\nDoutor"; fromBox turns it back, so a template
    // loaded and saved unchanged keeps its line ends.
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

QString fromBox(const QPlainTextEdit *box)
{
    return box->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

QPlainTextEdit *textBox(QWidget *parent, const QString &name, int lines)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setTabChangesFocus(true);
    // The height fits exactly `lines` text lines plus 12 pixels of frame: 4 for the body, 2 for
    // the sample and 3 for the footer. Tab moves the focus instead of typing a tab into the text.
    box->setFixedHeight(box->fontMetrics().lineSpacing() * lines + 12);
    return box;
}

} // namespace

QString frmConfigurarMSG::sampleExamLine()
{
    return QStringLiteral("Tipo de Exame     Número Exame     Número de Origem     Nome Paciente");
}

frmConfigurarMSG::frmConfigurarMSG(SettingsStore *store, QWidget *parent)
    : QDialog(parent)
    , m_template(store ? std::make_unique<clsMSGEmail>(*store) : std::make_unique<clsMSGEmail>())
{
    setObjectName(QStringLiteral("frmConfigurarMSG"));
    setWindowTitle(QStringLiteral("Configurar Mensagem"));
    setModal(true);

    auto *frame = new QGroupBox(QStringLiteral("Mensagem a ser enviada ao médico requisitante"), this);
    frame->setObjectName(QStringLiteral("fraMensagem"));
    txtSubject = new QLineEdit(frame);
    txtSubject->setObjectName(QStringLiteral("txtSubject"));
    txtHeader = new QLineEdit(frame);
    txtHeader->setObjectName(QStringLiteral("txtMSG0"));
    // The red note tells the user that the physician's name is added after the header text.
    auto *note = new QLabel(QStringLiteral("+ <Nome do médico requisitante>"), frame);
    note->setObjectName(QStringLiteral("lblNomeMedico"));
    note->setStyleSheet(QStringLiteral("color: red"));
    txtBody = textBox(frame, QStringLiteral("txtMSG1"), 4);
    txtSample = textBox(frame, QStringLiteral("txtMSG2"), 2);
    txtSample->setReadOnly(true);
    txtSample->setPlainText(sampleExamLine());
    txtFooter = textBox(frame, QStringLiteral("txtMSG3"), 3);

    auto *header = new QHBoxLayout;
    header->addWidget(txtHeader, 1);
    header->addWidget(note);
    auto *form = new QFormLayout(frame);
    form->addRow(QStringLiteral("Assunto:"), txtSubject);
    form->addRow(QStringLiteral("Cabeçalho:"), header);
    form->addRow(QStringLiteral("Corpo do texto:"), txtBody);
    form->addRow(QStringLiteral("Dados do Exame:"), txtSample);
    form->addRow(QStringLiteral("Rodapé:"), txtFooter);

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    // With auto-default off, Enter in a line edit triggers OK and never Cancel.
    cmdCancelar->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &frmConfigurarMSG::accept);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmConfigurarMSG::reject);

    // The type is chosen before the fields are read, so the boxes show the delivery message's
    // text.
    m_template->setMSGTipo(clsMSGEmail::ExamDelivery);
    txtSubject->setText(m_template->MSGSubject);
    txtHeader->setText(m_template->MSGCabeçalho);
    txtBody->setPlainText(forBox(m_template->MSGCorpo));
    txtFooter->setPlainText(forBox(m_template->MSGRodapé));
}

frmConfigurarMSG::~frmConfigurarMSG()
{
    // Closed without "OK" (a parent that goes first): nothing is written.
    if (m_template)
        m_template->Descartar();
}

void frmConfigurarMSG::accept()
{
    // The sample box is left out: only subject, header, body and footer go back into the template.
    m_template->MSGSubject = txtSubject->text();
    m_template->MSGCabeçalho = txtHeader->text();
    m_template->MSGCorpo = fromBox(txtBody);
    m_template->MSGRodapé = fromBox(txtFooter);
    // Only this path calls SalvarMSG; Cancel, Esc and the close button go through reject and write
    // nothing here.
    m_template->SalvarMSG();
    QDialog::accept();
}
