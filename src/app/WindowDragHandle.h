#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QWidget;

// A frameless window moves while the left button holds its drag handle. The
// handle may refuse a move before it starts; `moved` hears where the window
// came to rest.
class WindowDragHandle : public QObject
{
    Q_OBJECT
public:
    WindowDragHandle(QWidget *handle, QWidget *window);

    // Asked on the press; false leaves the window where it is.
    void setMayStart(std::function<bool()> mayStart) { m_mayStart = std::move(mayStart); }
    bool isDragging() const { return m_dragging; }

Q_SIGNALS:
    void started();
    void moved(const QPoint &topLeft);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_handle;
    QPointer<QWidget> m_window;
    std::function<bool()> m_mayStart;
    bool m_dragging = false;
    QPoint m_offset;
};
