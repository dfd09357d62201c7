#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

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

// The strip on screen: paints the visible window of a StripSelection, and
// turns clicks, Ctrl-clicks, double clicks, drags and the keys into calls and
// signals. A drag carries the thumbnail's tag as ReportView::ThumbnailMimeType.
class StripSelectionView : public QWidget
{
    Q_OBJECT
public:
    explicit StripSelectionView(StripSelection *model, QWidget *parent = nullptr);
    StripSelection *model() const { return m_model; }
    QSize sizeHint() const override;
    // Whether dragging is offered (the report tab is showing).
    void setDragEnabled(bool on) { m_dragEnabled = on; }
    // The live video view is on: navigation starts before the first slot.
    void setLiveView(bool on) { m_liveView = on; }
    // The tool tip shows a thumbnail's path without this folder.
    void setImagesFolder(const QString &folder) { m_imagesFolder = folder; }

signals:
    void clicked(int slot);
    void doubleClicked(int slot);
    void menuRequested(int slot, const QPoint &globalPos);
    void dragStarted(int slot);
    void dragFinished(int slot);
    void navigated(int slot);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    StripSelection *m_model;
    int m_pressSlot = -1;
    int m_rightPress = -1;
    QPoint m_pressPos;
    bool m_dragEnabled = true;
    bool m_liveView = false;
    QString m_imagesFolder;
};
