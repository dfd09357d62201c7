#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

// The thumbnails of the image strip: per slot the picture, its image-slot
// tag and whether it is selected; the visible window of slots (a grid of rows
// and columns whose size depends on the strip size and the screen type); the
// active slot and keyboard navigation. Slots are counted from 0.
class StripSelection : public QObject
{
    Q_OBJECT
public:
    struct Grid {
        int rows = 0;
        int columns = 0;
        QSize thumbnail;
        int cellCount() const { return rows * columns; }
        bool operator==(const Grid &) const = default;
    };
    // Strip size 0, 1 or 2 on screen-layout type 0, 1 or 2; others give an
    // empty grid.
    static Grid grid(int size, int resolutionType);
    static constexpr int Spacing = 2;   // pixels between thumbnails

    explicit StripSelection(QObject *parent = nullptr);

    int count() const { return int(m_slots.size()); }
    // Sets a slot's picture and tag, adding slots up to it.
    void setThumbnail(int slot, const QImage &picture, const QString &tag);
    // Appends after the last slot holding a picture (or into the first empty one).
    int append(const QImage &picture, const QString &tag);
    QImage picture(int slot) const;
    QString tag(int slot) const;
    bool hasPicture(int slot) const;
    void clear();
    void clearSlot(int slot);
    // The first slot whose tag names this stored image (trimmed, any case); -1.
    int findStoredName(const QString &name) const;

    bool isSelected(int slot) const;
    void setSelected(int slot, bool selected);
    // Ctrl-click: only a slot holding a picture toggles.
    bool toggleSelected(int slot);
    QList<int> selectedSlots() const;
    int nextSelected(int after) const;       // -1 when none
    int previousSelected(int before) const;  // -1 when none

    Grid currentGrid() const { return m_grid; }
    int visibleSlots() const { return m_grid.cellCount(); }
    int windowStart() const { return m_windowStart; }
    bool isVisible(int slot) const;
    // Screen rectangle of a visible slot inside the strip; empty otherwise.
    QRect slotRect(int slot) const;
    // The slot at a point of the strip; -1 when none.
    int slotAt(const QPoint &point) const;
    void scrollToStart();
    void scrollToEnd();
    void ensureVisible(int slot);

    int active() const { return m_active; }
    void setActive(int slot);

    // Ajusta_Imagem: the grid of a size, selection frames only on pictures,
    // the strip compacted, trailing empty slots beyond the grid dropped, the
    // first slot active.
    void adjust(int size, int resolutionType);
    int size() const { return m_size; }
    // Image1_Reordenar: pictures move down into empty slots, keeping order,
    // tags and selection.
    void compact();
    // An image removed from or added to the strip.
    void imageRemoved(int slot);
    void imageAdded(const QImage &picture, const QString &tag);

    // The next or previous slot holding a picture after/before `from`; -1.
    int nextPicture(int from) const;
    int previousPicture(int from) const;
    // F11 / Right: the next picture, wrapping to the first; from before the
    // first slot while the live view is on. F10 / Left mirrors it.
    int advance(bool liveView = false);
    int back(bool liveView = false);

signals:
    void changed();
    void activeChanged(int slot);

private:
    struct Slot {
        QImage picture;
        QString tag;
        bool selected = false;
    };
    bool valid(int slot) const { return slot >= 0 && slot < m_slots.size(); }
    void goTo(int slot);

    QList<Slot> m_slots;
    Grid m_grid;
    int m_size = 0;
    int m_windowStart = 0;
    int m_active = -1;
};
