#include "StripSelection.h"

#include "BasVellumar.h"
#include "ReportView.h"
#include "pages/ExamPages.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

StripSelection::Grid StripSelection::grid(int size, int resolutionType)
{
    static const Grid table[3][3] = {
        {{2, 4, {74, 58}}, {2, 4, {100, 75}}, {2, 5, {114, 86}}},
        {{3, 6, {44, 33}}, {3, 6, {63, 48}}, {3, 8, {75, 55}}},
        {{4, 8, {36, 27}}, {4, 8, {48, 36}}, {4, 10, {54, 41}}},
    };
    if (size < 0 || size > 2 || resolutionType < 0 || resolutionType > 2)
        return {};
    return table[size][resolutionType];
}

StripSelection::StripSelection(QObject *parent)
    : QObject(parent)
{
}

void StripSelection::setThumbnail(int slot, const QImage &picture, const QString &tag)
{
    if (slot < 0)
        return;
    while (m_slots.size() <= slot)
        m_slots << Slot();
    m_slots[slot].picture = picture;
    m_slots[slot].tag = tag;
    if (picture.isNull())
        m_slots[slot].selected = false;
    Q_EMIT changed();
}

int StripSelection::append(const QImage &picture, const QString &tag)
{
    int slot = 0;
    while (slot < m_slots.size() && !m_slots.at(slot).picture.isNull())
        ++slot;
    setThumbnail(slot, picture, tag);
    return slot;
}

QImage StripSelection::picture(int slot) const
{
    return valid(slot) ? m_slots.at(slot).picture : QImage();
}

QString StripSelection::tag(int slot) const
{
    return valid(slot) ? m_slots.at(slot).tag : QString();
}

bool StripSelection::hasPicture(int slot) const
{
    return valid(slot) && !m_slots.at(slot).picture.isNull();
}

void StripSelection::clear()
{
    for (Slot &slot : m_slots)
        slot = Slot();
    m_active = -1;
    m_windowStart = 0;
    Q_EMIT changed();
}

void StripSelection::clearSlot(int slot)
{
    if (!valid(slot))
        return;
    m_slots[slot] = Slot();
    Q_EMIT changed();
}

int StripSelection::findStoredName(const QString &name) const
{
    const QString wanted = name.trimmed().toUpper();
    for (int i = 0; i < m_slots.size(); ++i) {
        const QString path = BasVellumar::ImageTagField(m_slots.at(i).tag, QStringLiteral("PATH"));
        if (!path.isEmpty() && ExamPages::storedName(path).trimmed().toUpper() == wanted)
            return i;
    }
    return -1;
}

bool StripSelection::isSelected(int slot) const
{
    return valid(slot) && m_slots.at(slot).selected;
}

void StripSelection::setSelected(int slot, bool selected)
{
    if (!valid(slot) || m_slots.at(slot).selected == selected)
        return;
    m_slots[slot].selected = selected;
    Q_EMIT changed();
}

bool StripSelection::toggleSelected(int slot)
{
    if (!hasPicture(slot))
        return false;
    setSelected(slot, !isSelected(slot));
    return true;
}

QList<int> StripSelection::selectedSlots() const
{
    QList<int> out;
    for (int i = 0; i < m_slots.size(); ++i)
        if (m_slots.at(i).selected)
            out << i;
    return out;
}

int StripSelection::nextSelected(int after) const
{
    for (int i = std::max(after + 1, 0); i < m_slots.size(); ++i)
        if (m_slots.at(i).selected)
            return i;
    return -1;
}

int StripSelection::previousSelected(int before) const
{
    for (int i = std::min(before, int(m_slots.size())) - 1; i >= 0; --i)
        if (m_slots.at(i).selected)
            return i;
    return -1;
}

bool StripSelection::isVisible(int slot) const
{
    return slot >= m_windowStart && slot < m_windowStart + visibleSlots();
}

QRect StripSelection::slotRect(int slot) const
{
    if (!isVisible(slot) || m_grid.columns == 0)
        return {};
    const int k = slot - m_windowStart;
    const int row = k / m_grid.columns;
    const int column = k % m_grid.columns;
    return QRect(Spacing + column * (m_grid.thumbnail.width() + Spacing),
                 Spacing + row * (m_grid.thumbnail.height() + Spacing), m_grid.thumbnail.width(),
                 m_grid.thumbnail.height());
}

int StripSelection::slotAt(const QPoint &point) const
{
    for (int slot = m_windowStart; slot < m_windowStart + visibleSlots(); ++slot)
        if (slotRect(slot).contains(point))
            return slot;
    return -1;
}

void StripSelection::scrollToStart()
{
    m_windowStart = 0;
    Q_EMIT changed();
}

void StripSelection::scrollToEnd()
{
    if (m_grid.columns == 0)
        return;
    int last = int(m_slots.size()) - 1;
    while (last > 0 && m_slots.at(last).picture.isNull())
        --last;
    const int lastRow = std::max(last, 0) / m_grid.columns;
    m_windowStart = std::max(0, lastRow - m_grid.rows + 1) * m_grid.columns;
    Q_EMIT changed();
}

void StripSelection::ensureVisible(int slot)
{
    if (slot < 0 || m_grid.columns == 0 || isVisible(slot))
        return;
    const int row = slot / m_grid.columns;
    if (slot < m_windowStart)
        m_windowStart = row * m_grid.columns;
    else
        m_windowStart = (row - m_grid.rows + 1) * m_grid.columns;
    Q_EMIT changed();
}

void StripSelection::setActive(int slot)
{
    if (!valid(slot))
        slot = -1;
    if (slot == m_active)
        return;
    m_active = slot;
    ensureVisible(slot);
    Q_EMIT activeChanged(slot);
    Q_EMIT changed();
}

void StripSelection::adjust(int size, int resolutionType)
{
    m_size = size;
    m_grid = grid(size, resolutionType);
    m_windowStart = 0;
    while (m_slots.size() < visibleSlots())
        m_slots << Slot();
    for (Slot &slot : m_slots)
        if (slot.picture.isNull())
            slot.selected = false;
    compact();
    while (m_slots.size() > visibleSlots() && m_slots.last().picture.isNull())
        m_slots.removeLast();
    m_active = -1;
    setActive(0);
    Q_EMIT changed();
}

void StripSelection::compact()
{
    const int activeTag = m_active;
    QList<Slot> pictures;
    int activeAt = -1;
    for (int i = 0; i < m_slots.size(); ++i) {
        if (m_slots.at(i).picture.isNull())
            continue;
        if (i == activeTag)
            activeAt = int(pictures.size());
        pictures << m_slots.at(i);
    }
    const qsizetype total = m_slots.size();
    m_slots = pictures;
    while (m_slots.size() < total)
        m_slots << Slot();
    if (activeTag >= 0 && activeAt >= 0)
        m_active = activeAt;
    Q_EMIT changed();
}

void StripSelection::imageRemoved(int slot)
{
    clearSlot(slot);
    compact();
}

void StripSelection::imageAdded(const QImage &picture, const QString &tag)
{
    append(picture, tag);
}

int StripSelection::nextPicture(int from) const
{
    for (int i = std::max(from + 1, 0); i < m_slots.size(); ++i)
        if (!m_slots.at(i).picture.isNull())
            return i;
    return -1;
}

int StripSelection::previousPicture(int from) const
{
    for (int i = std::min(from, int(m_slots.size())) - 1; i >= 0; --i)
        if (!m_slots.at(i).picture.isNull())
            return i;
    return -1;
}

void StripSelection::goTo(int slot)
{
    if (slot < 0)
        return;
    ensureVisible(slot);
    setActive(slot);
}

int StripSelection::advance(bool liveView)
{
    int target = nextPicture(liveView ? -1 : m_active);
    if (target < 0)
        target = nextPicture(-1);
    goTo(target);
    return target;
}

int StripSelection::back(bool liveView)
{
    int target = previousPicture(liveView ? int(m_slots.size()) : m_active);
    if (target < 0)
        target = previousPicture(int(m_slots.size()));
    goTo(target);
    return target;
}

// --- the widget ------------------------------------------------------------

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
    return QSize(StripSelection::Spacing + g.columns * (g.thumbnail.width() + StripSelection::Spacing),
                 StripSelection::Spacing + g.rows * (g.thumbnail.height() + StripSelection::Spacing));
}

void StripSelectionView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    for (int slot = m_model->windowStart(); slot < m_model->windowStart() + m_model->visibleSlots(); ++slot) {
        const QRect r = m_model->slotRect(slot);
        painter.fillRect(r, QColor(40, 40, 40));
        const QImage picture = m_model->picture(slot);
        if (!picture.isNull()) {
            QRect target(QPoint(), picture.size().scaled(r.size(), Qt::KeepAspectRatio));
            target.moveCenter(r.center());
            painter.drawImage(target, picture);
        }
        // A frame only on a selected slot that holds a picture.
        if (m_model->isSelected(slot) && !picture.isNull()) {
            painter.setPen(QPen(QColor(255, 170, 0), 2));
            painter.drawRect(r.adjusted(1, 1, -1, -1));
        }
        if (slot == m_model->active()) {
            painter.setPen(QPen(palette().highlight().color(), 2, Qt::DotLine));
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
}

void StripSelectionView::mousePressEvent(QMouseEvent *event)
{
    const int slot = m_model->slotAt(event->position().toPoint());
    m_pressSlot = slot;
    m_pressPos = event->position().toPoint();
    if (slot < 0)
        return;
    if (event->button() == Qt::RightButton) {
        m_rightPress = slot;
        return;
    }
    if (event->modifiers() & Qt::ControlModifier)
        m_model->toggleSelected(slot);
    m_model->setActive(slot);
    QString path = BasVellumar::ImageTagField(m_model->tag(slot), QStringLiteral("PATH"));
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
    m_pressSlot = -1;
    Q_EMIT dragStarted(slot);
    auto *mime = new QMimeData;
    mime->setData(ReportView::ThumbnailMimeType, m_model->tag(slot).toUtf8());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(QPixmap::fromImage(m_model->picture(slot)));
    drag->exec(Qt::CopyAction);
    Q_EMIT dragFinished(slot);
}

void StripSelectionView::mouseReleaseEvent(QMouseEvent *event)
{
    // A right press and release on the same thumbnail opens its menu.
    if (event->button() == Qt::RightButton && m_rightPress >= 0
        && m_model->slotAt(event->position().toPoint()) == m_rightPress)
        Q_EMIT menuRequested(m_rightPress, event->globalPosition().toPoint());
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
    const int step = event->angleDelta().y() > 0 ? -g.columns : g.columns;
    const int target = event->angleDelta().y() > 0 ? m_model->windowStart() + step
                                                   : m_model->windowStart() + m_model->visibleSlots() - 1 + step;
    if (target >= 0 && target < m_model->count())
        m_model->ensureVisible(target);
}
