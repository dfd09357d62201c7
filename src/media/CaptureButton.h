#pragma once

#include <QPixmap>
#include <QWidget>

// The round capture button (Picture1). Its upper part saves to the exam
// ("CAPTURA_SALVA_IMAGEM"), its lower part to a folder
// ("CAPTURA_SALVA_IMAGEM_DIRETÓRIO", not offered with external capture). A
// press arms a region, the release runs it. The pictures "redondo0.bmp" to
// "redondo5.bmp" show the pressed region (none, exam, folder) with the live
// view off and on.
class CaptureButton : public QWidget
{
    Q_OBJECT
public:
    enum Region { NoRegion = 0, ExamRegion = 1, FolderRegion = 2 };

    explicit CaptureButton(QWidget *parent = nullptr);

    Region regionAt(const QPoint &position) const;
    void setLive(bool live);
    void setFolderOffered(bool offered);
    bool folderOffered() const { return m_folderOffered; }
    // Picture index 0..5: pressed region x 2 + live.
    int pictureIndex() const;
    void loadPictures(const QString &folder);
    QSize sizeHint() const override { return {96, 96}; }

Q_SIGNALS:
    void regionReleased(CaptureButton::Region region);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Region m_armed = NoRegion;
    bool m_live = false;
    bool m_folderOffered = true;
    QPixmap m_pictures[6];
};
