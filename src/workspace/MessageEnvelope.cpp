/*
 * Drives the envelope icon for workstation messaging. It filters the icon's clicks, swaps its
 * picture by state, blinks it with a timer, and opens the modal messages window anchored under the
 * icon. A received chat sets state 1, unread messages in the lists set state 2, and 0 means
 * nothing pending. Verifica_Mensagem recomputes the state from the lists after construction and
 * after the window closes. While the window is open, m_window points at it so that list changes
 * refresh it.
 */
#include "workspace/MessageEnvelope.h"

#include "app/ClinicFolders.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "messaging/MessageLists.h"
#include "messaging/WorkstationMessenger.h"
#include "messaging/frmMensagem.h"
#include "workspace/WorkspaceMessaging.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

MessageEnvelope::MessageEnvelope(QLabel *icon, WorkspaceMessaging *messaging, QObject *parent)
    : QObject(parent)
    , m_icon(icon)
    , m_messaging(messaging)
{
    // On each 500 ms tick the picture alternates between the state's picture and state 0's. The
    // tick stops the timer and settles on the current picture once messaging is gone or the state
    // is 0.
    m_blink.setInterval(500);
    connect(&m_blink, &QTimer::timeout, this, [this] {
        if (!m_messaging || !m_messaging->messenger() || m_state == 0) {
            m_blink.stop();
            showPicture(m_state);
            return;
        }
        m_blinkOn = !m_blinkOn;
        showPicture(m_blinkOn ? m_state : 0);
    });
    if (m_icon) {
        m_icon->setEnabled(true);
        m_icon->installEventFilter(this);
    }
    // Signals are connected only when a messenger exists. Without one, nothing here sets a
    // picture, and a click leads open() to explain why messaging is off.
    if (m_messaging && m_messaging->messenger()) {
        connect(m_messaging, &WorkspaceMessaging::chatReceived, this, [this] {
            QApplication::beep();
            // A received chat beeps and moves to state 1, which blinks only if the icon's window
            // is active.
            setImagem_Timer(1);
        });
        connect(m_messaging, &WorkspaceMessaging::listsChanged, this, [this] {
            if (m_window)
                m_window->refresh();
        });
        connect(m_messaging, &WorkspaceMessaging::sendFailed, this, [](const QString &text, int status) {
            Messages::show(text + QStringLiteral("  ") + QString::number(status), Messages::attentionTitle());
        });
        Verifica_Mensagem();
    }
}

MessageEnvelope::~MessageEnvelope()
{
    if (m_icon)
        m_icon->removeEventFilter(this);
}

void MessageEnvelope::showPicture(int state)
{
    if (!m_icon)
        return;
    // The file name is the prefix followed by the state; for example, state 2 gives
    // ico_mensagem2.bmp, read from the interface pictures folder.
    const QString file = QStringLiteral("ico_mensagem%1.bmp").arg(state);
    const QPixmap picture(ClinicFolders::current().interfacePictures + file);
    // The name is recorded as a property even when the file fails to load, and in that case the
    // previous pixmap stays.
    m_icon->setProperty("picture", file);
    if (!picture.isNull())
        m_icon->setPixmap(picture);
}

void MessageEnvelope::setImagem_Timer(int state)
{
    m_state = state;
    showPicture(state);
    // Blinking starts only for a non-zero state while the icon's window is active; otherwise the
    // timer is left as it was.
    if (state > 0 && m_icon && m_icon->window()->isActiveWindow())
        m_blink.start();
}

void MessageEnvelope::Verifica_Mensagem()
{
    const bool unread = m_messaging && m_messaging->lists() && m_messaging->lists()->hasUnread();
    // Stopped first, so a blink started by a chat does not outlive it when the lists show nothing
    // unread; state 2 restarts it in an active window.
    m_blink.stop();
    setImagem_Timer(unread ? 2 : 0);
}

void MessageEnvelope::open()
{
    const Session &session = Session::current();
    if (!m_messaging || !m_messaging->messenger() || !session.messagingAvailable) {
        // A status text that is neither empty nor "True" is reported as the error; otherwise the
        // message points to an unidentified IP address.
        const QString text = !session.networkStatusText.isEmpty() && session.networkStatusText != QLatin1String("True")
            ? QStringLiteral("Ao habilitar o sistema de mensagens, ocorreu o seguinte erro:\n\n")
                  + QString::number(session.networkStatusCode) + QStringLiteral(" - ") + session.networkStatusText
            : QString::number(session.networkStatusCode)
                  + QStringLiteral(" - O sistema de mensagens não está acessível, pois o IP do seu computador não foi identificado. "
                                   "Para tornar o sistema de mensagens acessível, certifique-se que o protocolo TCP/IP esteja instalado.");
        Messages::show(text, Messages::attentionTitle());
        return;
    }
    // The window lives on the stack and runs modally; m_window is cleared after exec, so
    // listsChanged refreshes it only while it exists.
    frmMensagem window(m_messaging->messenger(), m_messaging->lists(), m_icon ? m_icon->window() : nullptr);
    m_window = &window;
    if (m_icon) {
        // The anchor is the icon's horizontal centre, 3 pixels below its bottom edge. The window
        // is centred on it and pulled left if it would pass the right edge of the icon's top-level
        // window; for example, with anchor x 900, width 300 and right edge 1000, left becomes 750,
        // then 700.
        const QPoint below = m_icon->mapToGlobal(QPoint(m_icon->width() / 2, m_icon->height() + 3));
        int left = below.x() - window.width() / 2;
        const int right = m_icon->window()->geometry().right();
        if (left + window.width() > right)
            left = right - window.width();
        window.move(left, below.y());
    }
    // No blinking while the window is open; the state is recomputed from the lists once it closes.
    m_blink.stop();
    window.exec();
    m_window = nullptr;
    Verifica_Mensagem();
}

bool MessageEnvelope::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the icon opens the window, and that event is consumed; every
    // other event passes on.
    if (watched == m_icon && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        open();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
