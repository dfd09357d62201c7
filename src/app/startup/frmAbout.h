#pragma once

#include "app/startup/ScreenLayout.h"
#include "app/startup/StartupSequence.h"

#include <QPoint>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;
class QTimer;

// The start window: runs the start-up sequence when it loads, then is the
// login window; it comes back after a log-off.
class frmAbout : public QWidget
{
    Q_OBJECT
public:
    explicit frmAbout(StartupSequence::Host host, QWidget *parent = nullptr);
    ~frmAbout() override;

    // The load: the whole start, or the short path after a log-off when the
    // main window is still there. False when the program must end;
    // exitCode() then tells how.
    bool load();
    int exitCode() const { return m_exitCode; }

    // Fills the user list; false after a message.
    bool Entrada_Usuarios_Carregar();

    const ScreenLayout &layout() const { return m_layout; }

    // The user is logged in and registered with the session server: the
    // program shows the main window at `position`. This window unloads itself
    // 100 ms later.
    bool frmPrincipal_Carregar();

Q_SIGNALS:
    // Cancelar, or the session server refused the user: the workstation was
    // logged out; the program ends with `code`.
    void exitRequested(int code);
    void loggedIn(const QPoint &position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void fillTexts();
    void loadBackground();
    void placeControls();
    void placeWindow();
    void updateOkButton();
    void chooseStyle(int index);
    void cancel();
    void login();
    void onTimer();

    StartupSequence::Host m_host;
    ScreenLayout m_layout;
    int m_exitCode = 0;
    QString m_timerTag;

    QLabel *m_background = nullptr;
    QLabel *m_dragHandle = nullptr;
    QListWidget *lstUsuarios = nullptr;
    QLineEdit *txtUsuario = nullptr;
    QLineEdit *txtSenha = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancelar = nullptr;
    QLabel *lblSenhaErro = nullptr;
    QList<QLabel *> lblEstilo;
    QLabel *lblVersao = nullptr;
    QTextBrowser *m_news = nullptr;
    QTimer *m_timer = nullptr;
};
