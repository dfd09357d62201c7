#pragma once

#include <QDialog>

class QLabel;
class QToolButton;

// The exit window: "Sim" ends the program, "Não" returns to it. The style's
// pictures make its face; without them the buttons carry their words.
class frmSair : public QDialog
{
    Q_OBJECT
public:
    explicit frmSair(QWidget *parent = nullptr);

private:
    QToolButton *pictureButton(const QString &name, const QString &text, const QString &picture,
                               const QString &pressedPicture);

    QLabel *m_background = nullptr;
};
