/*
 * Filters the handle's mouse events to move another window. A left press records the cursor's
 * offset inside the window frame, each move places the frame at the cursor minus that offset, and
 * the release reports where the window stopped.
 */
#include "app/WindowDragHandle.h"

#include <QMouseEvent>
#include <QWidget>

// Parented to the handle, the filter is deleted together with it.
WindowDragHandle::WindowDragHandle(QWidget *handle, QWidget *window)
    : QObject(handle)
    , m_handle(handle)
    , m_window(window)
{
    handle->installEventFilter(this);
}

bool WindowDragHandle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_handle || !m_window)
        return QObject::eventFilter(watched, event);
    // Only mouse events are cast: the handle gets every other event too.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        // A refused press is still consumed, so the handle does not receive it either.
        if (m_mayStart && !m_mayStart())
            return true;
        m_dragging = true;
        // Example: with the cursor at (500, 300) and the frame's top-left at (420, 280), the
        // offset is (80, 20), so a move to (600, 350) puts the frame at (520, 330).
        m_offset = mouse->globalPosition().toPoint() - m_window->frameGeometry().topLeft();
        Q_EMIT started();
        return true;
    case QEvent::MouseMove:
        if (!m_dragging)
            return false;
        m_window->move(mouse->globalPosition().toPoint() - m_offset);
        return true;
    case QEvent::MouseButtonRelease:
        if (!m_dragging)
            return false;
        m_dragging = false;
        Q_EMIT moved(m_window->pos());
        return true;
    default:
        return false;
    }
}
