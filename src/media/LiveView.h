#pragma once

#include <QVideoFrame>
#include <QWidget>

class QVideoSink;

// The live picture of a capture board: paints the latest frame of the board's
// video sink, scaled to the widget. Mouse releases and keys are passed on, so
// the workspace can treat a press on the picture as the pedal.
class LiveView : public QWidget
{
    Q_OBJECT
public:
    LiveView(QVideoSink *sink, QWidget *parent);

    void setFrozen(bool frozen);
    bool isFrozen() const { return m_frozen; }
    // The frame now shown; invalid before the first one.
    QVideoFrame frame() const { return m_frame; }
    // The frame now shown as an image of the widget's size.
    QImage displayedImage() const;
    qint64 framesShown() const { return m_framesShown; }

Q_SIGNALS:
    void mouseReleased(Qt::MouseButton button, const QPoint &position);
    void keyPressed(int key);
    void keyReleased(int key);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void onFrame(const QVideoFrame &frame);

    QVideoFrame m_frame;
    bool m_frozen = false;
    qint64 m_framesShown = 0;
};
