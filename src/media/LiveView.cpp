/*
 * Shows the latest frame from a video sink. Each valid frame that arrives while the view is not
 * frozen is stored, counted and repainted. paintEvent draws that stored frame, and displayedImage
 * converts it. Freezing keeps the last picture on screen. Mouse releases and keys are re-emitted
 * as signals.
 */
#include "media/LiveView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVideoSink>

LiveView::LiveView(QVideoSink *sink, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("picCaptura"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    connect(sink, &QVideoSink::videoFrameChanged, this, &LiveView::onFrame);
}

void LiveView::setFrozen(bool frozen)
{
    m_frozen = frozen;
}

void LiveView::onFrame(const QVideoFrame &frame)
{
    // While frozen, incoming frames are dropped, so both the picture and framesShown stay as they
    // were when freezing began.
    if (m_frozen || !frame.isValid())
        return;
    m_frame = frame;
    ++m_framesShown;
    update();
}

QImage LiveView::displayedImage() const
{
    if (!m_frame.isValid())
        return {};
    QImage image = m_frame.toImage();
    if (image.isNull())
        return {};
    // The scaling ignores aspect ratio, as paintEvent does, so the image matches what is on
    // screen; a 640x480 frame in an 800x450 widget becomes 800x450.
    if (image.size() != size())
        image = image.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_RGB32);
}

void LiveView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_frame.isValid()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    QVideoFrame frame = m_frame;
    frame.paint(&painter, QRectF(rect()), QVideoFrame::PaintOptions{Qt::black, Qt::IgnoreAspectRatio, {}});
}

void LiveView::mouseReleaseEvent(QMouseEvent *event)
{
    Q_EMIT mouseReleased(event->button(), event->position().toPoint());
}

void LiveView::keyPressEvent(QKeyEvent *event)
{
    Q_EMIT keyPressed(event->key());
    // Emitting first and then calling the base class keeps Qt's default key handling.
    QWidget::keyPressEvent(event);
}

void LiveView::keyReleaseEvent(QKeyEvent *event)
{
    Q_EMIT keyReleased(event->key());
    QWidget::keyReleaseEvent(event);
}
