/*
 * Draws and runs the round capture button: a left press records the region under the pointer, and
 * the left release clears it and emits regionReleased with that region if the widget is enabled.
 * Painting takes one of six pixmaps chosen by pictureIndex from the pressed region and the live
 * flag, and draws a disc with the same states when that pixmap is null. regionAt and both drawing
 * paths split the disc at 0.6 of the radius below its centre, a split that vanishes when the
 * folder region is not offered.
 */
#include "media/CaptureButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

CaptureButton::CaptureButton(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Picture1"));
    setCursor(Qt::PointingHandCursor);
}

CaptureButton::Region CaptureButton::regionAt(const QPoint &position) const
{
    // The shorter side sets the radius, so a non-square widget gets a centred circle; points
    // outside it, such as the corners, are NoRegion.
    const double radius = qMin(width(), height()) / 2.0;
    const QPointF centre = QRectF(rect()).center();
    const QPointF offset = QPointF(position) - centre;
    if (std::hypot(offset.x(), offset.y()) > radius)
        return NoRegion;
    // The lower fifth of the disc is the folder region.
    if (m_folderOffered && offset.y() > radius * 0.6)
        return FolderRegion;
    return ExamRegion;
}

void CaptureButton::setLive(bool live)
{
    m_live = live;
    update();
}

void CaptureButton::setFolderOffered(bool offered)
{
    m_folderOffered = offered;
    update();
}

int CaptureButton::pictureIndex() const
{
    // Example: FolderRegion (2) while live gives 2*2+1 = 5; nothing pressed and not live gives 0.
    return int(m_armed) * 2 + (m_live ? 1 : 0);
}

void CaptureButton::loadPictures(const QString &folder)
{
    for (int i = 0; i < 6; ++i)
        m_pictures[i] = QPixmap(folder + QStringLiteral("redondo%1.bmp").arg(i));
    update();
}

void CaptureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap &picture = m_pictures[pictureIndex()];
    if (!picture.isNull()) {
        painter.drawPixmap(rect(), picture);
        return;
    }
    // Without the style's pictures: a drawn disc with the same states.
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel in from the edge keeps the 2-pixel pen inside the widget.
    const double radius = qMin(width(), height()) / 2.0 - 1;
    const QPointF centre = QRectF(rect()).center();
    QRectF disc(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    painter.setPen(QPen(palette().color(QPalette::Dark), 2));
    painter.setBrush(m_live ? QColor(200, 40, 40) : palette().color(QPalette::Button));
    painter.drawEllipse(disc);
    // The pressed part is darkened with translucent black clipped to the disc; the exam region
    // ends at the split only when a folder region exists, else it covers the whole disc.
    if (m_armed != NoRegion) {
        painter.setBrush(QColor(0, 0, 0, 60));
        painter.setPen(Qt::NoPen);
        QPainterPath clip;
        clip.addEllipse(disc);
        painter.setClipPath(clip);
        const double split = centre.y() + radius * 0.6;
        if (m_armed == FolderRegion)
            painter.drawRect(QRectF(disc.left(), split, disc.width(), disc.bottom() - split));
        else
            painter.drawRect(QRectF(disc.left(), disc.top(), disc.width(), (m_folderOffered ? split : disc.bottom()) - disc.top()));
        painter.setClipping(false);
    }
    if (m_folderOffered) {
        painter.setPen(QPen(palette().color(QPalette::Dark), 1));
        const double y = centre.y() + radius * 0.6;
        // Half the chord at the split is sqrt(r² - (0.6r)²) = 0.8r, e.g. about 37.6 for r = 47, so
        // the line ends on the circle.
        const double half = std::sqrt(qMax(0.0, radius * radius - (radius * 0.6) * (radius * 0.6)));
        painter.drawLine(QPointF(centre.x() - half, y), QPointF(centre.x() + half, y));
    }
}

void CaptureButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The region is fixed at the press; the release reports it wherever the pointer then is.
    m_armed = regionAt(event->position().toPoint());
    update();
}

void CaptureButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The press is cleared and repainted before emitting, so a handler sees the unpressed button;
    // a disabled button still drops its press but emits nothing.
    const Region armed = m_armed;
    m_armed = NoRegion;
    update();
    if (armed != NoRegion && isEnabled())
        Q_EMIT regionReleased(armed);
}
