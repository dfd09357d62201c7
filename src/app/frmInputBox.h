#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The one-line text prompt ("Atenção!"), optionally masked. Used as:
// Iniciar(title, description, mask); exec(); read OK and, when true,
// TextoRetorno. It only hides itself; the caller unloads it.
class frmInputBox : public QDialog
{
    Q_OBJECT
public:
    explicit frmInputBox(QWidget *parent = nullptr);

    QString Titulo() const;
    void setTitulo(const QString &titulo);
    QString Descricao() const;
    void setDescricao(const QString &descricao);
    bool ESenha() const;
    void setESenha(bool masked);
    // True after "OK" confirmed a text that is not blank.
    bool OK() const { return m_ok; }
    // The typed text when OK, otherwise an empty text.
    QString TextoRetorno() const;

    void Iniciar(const QString &titulo, const QString &descricao, bool eSenha);

public Q_SLOTS:
    // "Cancelar" and Esc: the input is cleared and OK is false.
    void reject() override;

private:
    void onOK();

    QLabel *lblCaption = nullptr;
    QLineEdit *txtInput = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancelar = nullptr;
    bool m_ok = false;
};
