/*
 * Draws a StripSelection model as a grid of thumbnails and turns mouse, wheel and key input into
 * model calls and signals. Every changed() from the model triggers a new size hint and a repaint,
 * and all positions come from the model's slotRect. A left press makes a slot active, and with
 * Ctrl also toggles its selection. Moving past the drag distance starts a copy drag carrying the
 * slot's tag, a right press and release on one slot asks for its menu, and arrows or F10/F11 step
 * between pictures.
 */
#include "media/view/StripSelectionView.h"

#include "app/BasVellumar.h"
#include "media/pages/ExamPages.h"
#include "media/view/ReportView.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

StripSelectionView::StripSelectionView(StripSelection *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setFocusPolicy(Qt::StrongFocus);
    connect(model, &StripSelection::changed, this, [this] {
        updateGeometry();
        update();
    });
}

QSize StripSelectionView::sizeHint() const
{
    const StripSelection::Grid g = m_model->currentGrid();
    // This is the same formula slotRect uses: 8 columns of 75-pixel thumbnails give 2 + 8*77 = 618
    // pixels of width.
    return QSize(StripSelection::Spacing + g.columns * (g.thumbnail.width() + StripSelection::Spacing),
                 StripSelection::Spacing + g.rows * (g.thumbnail.height() + StripSelection::Spacing));
}

void StripSelectionView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // Window slots past count() get a null picture and are drawn as empty dark cells.
    for (int slot = m_model->windowStart(); slot < m_model->windowStart() + m_model->visibleSlots(); ++slot) {
        const QRect r = m_model->slotRect(slot);
        painter.fillRect(r, QColor(40, 40, 40));
        const QImage picture = m_model->picture(slot);
        if (!picture.isNull()) {
            // The picture is scaled to fit inside the cell, keeping its aspect ratio, and centred.
            QRect target(QPoint(), picture.size().scaled(r.size(), Qt::KeepAspectRatio));
            target.moveCenter(r.center());
            painter.drawImage(target, picture);
        }
        // A frame only on a selected slot that holds a picture.
        if (m_model->isSelected(slot) && !picture.isNull()) {
            painter.setPen(QPen(QColor(255, 170, 0), 2));
            painter.drawRect(r.adjusted(1, 1, -1, -1));
        }
        // The active marker is drawn after the selection frame, so it lies on top.
        if (slot == m_model->active()) {
            painter.setPen(QPen(palette().highlight().color(), 2, Qt::DotLine));
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
}

void StripSelectionView::mousePressEvent(QMouseEvent *event)
{
    const int slot = m_model->slotAt(event->position().toPoint());
    // The press is recorded even when it misses; m_pressSlot -1 then blocks a drag, because
    // hasPicture(-1) is false.
    m_pressSlot = slot;
    m_pressPos = event->position().toPoint();
    if (slot < 0)
        return;
    if (event->button() == Qt::RightButton) {
        // A right press is only remembered; it neither activates nor selects.
        m_rightPress = slot;
        return;
    }
    if (event->modifiers() & Qt::ControlModifier)
        m_model->toggleSelected(slot);
    m_model->setActive(slot);
    QString path = BasVellumar::ImageTagField(m_model->tag(slot), QStringLiteral("PATH"));
    // The tooltip shows PATH relative to the images folder when it begins with that folder,
    // compared in any case.
    if (!m_imagesFolder.isEmpty() && path.startsWith(m_imagesFolder, Qt::CaseInsensitive))
        path = path.mid(m_imagesFolder.size());
    setToolTip(path);
    Q_EMIT clicked(slot);
}

void StripSelectionView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragEnabled || !(event->buttons() & Qt::LeftButton) || !m_model->hasPicture(m_pressSlot)
        || (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    const int slot = m_pressSlot;
    // Resetting the press slot means one press starts at most one drag.
    m_pressSlot = -1;
    Q_EMIT dragStarted(slot);
    auto *mime = new QMimeData;
    mime->setData(ReportView::ThumbnailMimeType, m_model->tag(slot).toUtf8());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(QPixmap::fromImage(m_model->picture(slot)));
    // exec() returns only when the drag ends, so dragFinished follows the drop.
    drag->exec(Qt::CopyAction);
    Q_EMIT dragFinished(slot);
}

void StripSelectionView::mouseReleaseEvent(QMouseEvent *event)
{
    // A right press and release on the same thumbnail opens its menu.
    if (event->button() == Qt::RightButton && m_rightPress >= 0
        && m_model->slotAt(event->position().toPoint()) == m_rightPress)
        Q_EMIT menuRequested(m_rightPress, event->globalPosition().toPoint());
    // Any release clears both pending presses.
    m_rightPress = -1;
    m_pressSlot = -1;
}

void StripSelectionView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int slot = m_model->slotAt(event->position().toPoint());
    if (m_model->hasPicture(slot))
        Q_EMIT doubleClicked(slot);
}

void StripSelectionView::keyPressEvent(QKeyEvent *event)
{
    // -2 marks no navigation key. advance and back return -1 when there is no picture, and neither
    // value emits navigated.
    int slot = -2;
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_F11:
        slot = m_model->advance(m_liveView);
        break;
    case Qt::Key_Left:
    case Qt::Key_F10:
        slot = m_model->back(m_liveView);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (slot >= 0)
        Q_EMIT navigated(slot);
}

void StripSelectionView::wheelEvent(QWheelEvent *event)
{
    const StripSelection::Grid g = m_model->currentGrid();
    if (g.columns == 0)
        return;
    // Wheel up targets the slot one row above the window start; wheel down targets the slot one
    // row past the window's last slot. ensureVisible then scrolls by one row, and a target outside
    // 0..count()-1 does nothing.
    const int step = event->angleDelta().y() > 0 ? -g.columns : g.columns;
    const int target = event->angleDelta().y() > 0 ? m_model->windowStart() + step
                                                   : m_model->windowStart() + m_model->visibleSlots() - 1 + step;
    if (target >= 0 && target < m_model->count())
        m_model->ensureVisible(target);
}
