/*
 * Builds a modal one-line prompt and records whether it ended through OK with some text. The
 * constructor lays out a word-wrapped caption, the input field and two buttons. Iniciar resets the
 * title, caption, masking and OK flag before each use. onOK refuses blank text and keeps the
 * dialog open, and reject clears the input and the flag.
 */
#include "app/frmInputBox.h"

#include "app/BasVellumarWindows.h"
#include "app/MessageService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmInputBox::frmInputBox(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInputBox"));
    setModal(true);
    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setWordWrap(true);
    txtInput = new QLineEdit(this);
    txtInput->setObjectName(QStringLiteral("txtInput"));
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // OK is the default button and Cancelar has auto-default turned off, so pressing Enter in the
    // input triggers OK.
    cmdOK->setDefault(true);
    cmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cmdCancelar->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblCaption);
    layout->addWidget(txtInput);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &frmInputBox::onOK);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmInputBox::reject);
    // The dialog starts with an empty title and caption, unmasked input and OK false.
    Iniciar(QString(), QString(), false);
}

QString frmInputBox::Titulo() const
{
    return windowTitle();
}

void frmInputBox::setTitulo(const QString &titulo)
{
    setWindowTitle(titulo);
}

QString frmInputBox::Descricao() const
{
    return lblCaption->text();
}

void frmInputBox::setDescricao(const QString &descricao)
{
    lblCaption->setText(descricao);
}

bool frmInputBox::ESenha() const
{
    return txtInput->echoMode() == QLineEdit::Password;
}

void frmInputBox::setESenha(bool masked)
{
    txtInput->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

QString frmInputBox::TextoRetorno() const
{
    // After a cancel this returns an empty string even if text was typed.
    return m_ok ? txtInput->text() : QString();
}

void frmInputBox::Iniciar(const QString &titulo, const QString &descricao, bool eSenha)
{
    setTitulo(titulo);
    setDescricao(descricao);
    setESenha(eSenha);
    m_ok = false;
}

void frmInputBox::onOK()
{
    // Only whitespace counts as blank: "  " is refused, while "  a " is accepted and returned
    // untrimmed.
    if (txtInput->text().trimmed().isEmpty()) {
        Messages::show(QStringLiteral("É obrigatório o preenchimento do texto para clicar  em 'OK', caso deseje deixar o texto "
                                      "em branco, clique em 'Cancelar''"),
                       Messages::attentionTitle());
        BasVellumar::SetFocusIfPossible(txtInput);
        return;
    }
    m_ok = true;
    // The flag is set before done(Accepted), so the caller sees OK true as soon as exec() returns.
    hide();
    done(Accepted);
}

void frmInputBox::reject()
{
    // Iniciar does not clear the field, so this is what empties it for the next use after a
    // cancel; after an OK the old text stays.
    txtInput->clear();
    m_ok = false;
    QDialog::reject();
}
