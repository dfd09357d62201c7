/*
 * Keeps the image strip as a list of slots, each a picture, a tag and a selection flag, together
 * with a grid that sets how many slots show at once, where the visible window starts and which
 * slot is active. Editing calls change the slots and emit changed(), from which a view repaints;
 * setActive also scrolls the window and emits activeChanged. Until adjust sets a grid, columns is
 * 0, so nothing is visible and slotRect, scrollToEnd and ensureVisible do nothing. advance and
 * back step between slots that hold pictures and wrap around.
 */
#include "media/view/StripSelection.h"

#include "app/BasVellumar.h"
#include "media/pages/ExamPages.h"

StripSelection::Grid StripSelection::grid(int size, int resolutionType)
{
    // Rows of the table are strip sizes and columns are screen types. For example, grid(1, 2)
    // gives 3 rows by 8 columns of 75x55 thumbnails, which is 24 visible slots.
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
    // A negative slot is ignored. A slot past the end adds empty slots first: slot 5 on a 2-slot
    // strip adds 4 slots.
    if (slot < 0)
        return;
    while (m_slots.size() <= slot)
        m_slots << Slot();
    m_slots[slot].picture = picture;
    m_slots[slot].tag = tag;
    // A slot without a picture cannot stay selected.
    if (picture.isNull())
        m_slots[slot].selected = false;
    Q_EMIT changed();
}

int StripSelection::append(const QImage &picture, const QString &tag)
{
    int slot = 0;
    // This takes the first slot with no picture: with pictures in 0 and 2, slot 1. When every slot
    // is filled, slot equals count() and setThumbnail adds it.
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
    // The slot count is kept; only the contents, the active slot and the window are reset.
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
    // The slot is emptied in place; imageRemoved compacts afterwards.
    m_slots[slot] = Slot();
    Q_EMIT changed();
}

int StripSelection::findStoredName(const QString &name) const
{
    const QString wanted = name.trimmed().toUpper();
    for (int i = 0; i < m_slots.size(); ++i) {
        // Slots whose tag has no PATH field are skipped. The comparison is trimmed and upper-cased
        // on both sides.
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
    // An `after` of -1 or less starts the search at slot 0.
    for (int i = std::max(after + 1, 0); i < m_slots.size(); ++i)
        if (m_slots.at(i).selected)
            return i;
    return -1;
}

int StripSelection::previousSelected(int before) const
{
    // A `before` past the end is clamped, so the search starts at the last slot.
    for (int i = std::min(before, int(m_slots.size())) - 1; i >= 0; --i)
        if (m_slots.at(i).selected)
            return i;
    return -1;
}

bool StripSelection::isVisible(int slot) const
{
    // With an empty grid visibleSlots() is 0, so no slot is visible.
    return slot >= m_windowStart && slot < m_windowStart + visibleSlots();
}

QRect StripSelection::slotRect(int slot) const
{
    if (!isVisible(slot) || m_grid.columns == 0)
        return {};
    // k is the slot's position inside the window. With 8 columns of 75x55, a window starting at 8
    // and slot 11, k is 3, giving row 0, column 3 and x = 2 + 3*77 = 233, y = 2.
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
    // The loop stops at 0, so with no pictures last is 0, or -1 on an empty strip, which std::max
    // turns into 0.
    while (last > 0 && m_slots.at(last).picture.isNull())
        --last;
    const int lastRow = std::max(last, 0) / m_grid.columns;
    // The row holding the last picture becomes the bottom row. With 3 rows of 8 columns and the
    // last picture in 30, lastRow is 3 and the window starts at 8, showing slots 8 to 31.
    m_windowStart = std::max(0, lastRow - m_grid.rows + 1) * m_grid.columns;
    Q_EMIT changed();
}

void StripSelection::ensureVisible(int slot)
{
    if (slot < 0 || m_grid.columns == 0 || isVisible(slot))
        return;
    const int row = slot / m_grid.columns;
    // Scrolling up makes the slot's row the top row; scrolling down makes it the bottom row. With
    // 3 rows of 8 columns, slot 40 is in row 5, so the window starts at 24.
    if (slot < m_windowStart)
        m_windowStart = row * m_grid.columns;
    else
        m_windowStart = (row - m_grid.rows + 1) * m_grid.columns;
    Q_EMIT changed();
}

void StripSelection::setActive(int slot)
{
    // An invalid slot means no active slot (-1), and ensureVisible ignores -1.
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
    // Empty slots are added until the whole grid is filled.
    while (m_slots.size() < visibleSlots())
        m_slots << Slot();
    for (Slot &slot : m_slots)
        if (slot.picture.isNull())
            slot.selected = false;
    compact();
    // compact() runs first, so every trailing empty slot past the grid can go.
    while (m_slots.size() > visibleSlots() && m_slots.last().picture.isNull())
        m_slots.removeLast();
    // Clearing m_active makes setActive(0) emit even when slot 0 was already active. It comes
    // after compact(), which still needed the old value.
    m_active = -1;
    setActive(0);
    Q_EMIT changed();
}

void StripSelection::compact()
{
    // Pictures keep their order and are followed by empty slots up to the old count. The active
    // slot follows its picture, so [A, -, B] with 2 active becomes [A, B, -] with 1 active. An
    // empty active slot keeps its index.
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
    // With the live view on, the search starts before slot 0, so the first picture is always
    // chosen; otherwise it starts after the active slot. When nothing follows, it wraps to the
    // first picture. With no pictures at all, -1 goes to goTo and is ignored.
    int target = nextPicture(liveView ? -1 : m_active);
    if (target < 0)
        target = nextPicture(-1);
    goTo(target);
    return target;
}

int StripSelection::back(bool liveView)
{
    // This mirrors advance: the search runs backwards from the active slot, or from the end when
    // the live view is on, and wraps to the last picture.
    int target = previousPicture(liveView ? int(m_slots.size()) : m_active);
    if (target < 0)
        target = previousPicture(int(m_slots.size()));
    goTo(target);
    return target;
}
