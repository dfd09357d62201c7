/*
 * Builds the modal exit dialog. A background picture from the configured pictures folder sizes the
 * window, and two picture buttons follow: "Sim" accepts the dialog and "Não" rejects it. Without
 * the pictures, the window is 240×120 and the buttons show their words.
 */
#include "workspace/frmSair.h"

#include "app/ConfigReader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

frmSair::frmSair(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSair"));
    setWindowTitle(QStringLiteral("Atenção"));
    setModal(true);
    const QString pictures = ConfigReader::current().value(ConfigKeys::InterfacePicturesFolder);

    m_background = new QLabel(this);
    m_background->setObjectName(QStringLiteral("imgFundo"));
    const QPixmap background(pictures + QStringLiteral("Sair_Fundo.bmp"));
    if (!background.isNull()) {
        m_background->setPixmap(background);
        m_background->resize(background.size());
        // The window is never smaller than 240×120: a 200×100 background gives 240×120, and a
        // 400×150 one gives 400×150.
        setFixedSize(background.size().expandedTo(QSize(240, 120)));
    } else {
        setFixedSize(240, 120);
    }
    // The background stays beneath the buttons added after it.
    m_background->lower();

    auto *yes = pictureButton(QStringLiteral("cmdSim"), QStringLiteral("Sim"), pictures + QStringLiteral("Sair_Sim.bmp"),
                              pictures + QStringLiteral("Sair_Sim1.bmp"));
    auto *no = pictureButton(QStringLiteral("cmdNao"), QStringLiteral("Não"), pictures + QStringLiteral("Sair_Nao.bmp"),
                             pictures + QStringLiteral("Sair_Nao1.bmp"));
    connect(yes, &QToolButton::clicked, this, &QDialog::accept);
    connect(no, &QToolButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addSpacing(16);
    buttons->addWidget(no);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    // The top stretch pushes the button row down to the bottom, 12 pixels above the edge.
    layout->addStretch();
    layout->addLayout(buttons);
    layout->addSpacing(12);
}

// Without the normal picture, the button stays a text button of at least 72×28. The pressed
// picture is swapped in while the button is held, and only when both pictures loaded.
QToolButton *frmSair::pictureButton(const QString &name, const QString &text, const QString &picture,
                                    const QString &pressedPicture)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(text);
    const QPixmap normal(picture);
    const QPixmap pressed(pressedPicture);
    if (normal.isNull()) {
        button->setMinimumSize(72, 28);
        return button;
    }
    button->setIcon(normal);
    button->setIconSize(normal.size());
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    if (!pressed.isNull()) {
        connect(button, &QToolButton::pressed, button, [button, pressed] { button->setIcon(pressed); });
        connect(button, &QToolButton::released, button, [button, normal] { button->setIcon(normal); });
    }
    return button;
}
