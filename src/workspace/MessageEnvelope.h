#pragma once

#include "messaging/frmMensagem.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QLabel;
class WorkspaceMessaging;


// The main window's envelope: it opens the messages window beneath itself,
// blinks every 500 ms while messages are new (state 1) or unread (state 2),
// and, when messaging is off, says why.
class MessageEnvelope : public QObject
{
    Q_OBJECT
public:
    // `messaging` may be null (messaging off); neither is owned.
    MessageEnvelope(QLabel *icon, WorkspaceMessaging *messaging, QObject *parent = nullptr);
    ~MessageEnvelope() override;

    int Imagem_Timer() const { return m_state; }
    void setImagem_Timer(int state);
    // Opens the messages window (or says why it cannot).
    void open();
    frmMensagem *window() const { return m_window; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPicture(int state);
    void Verifica_Mensagem();

    QPointer<QLabel> m_icon;
    WorkspaceMessaging *m_messaging;
    QPointer<frmMensagem> m_window;
    QTimer m_blink;
    int m_state = 0;
    bool m_blinkOn = false;
};
