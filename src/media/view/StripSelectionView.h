#pragma once

#include "media/view/StripSelection.h"

#include <QWidget>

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
