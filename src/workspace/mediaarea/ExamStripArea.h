#pragma once

#include "media/images/ExamImageOperations.h"
#include "media/images/frmImagem.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>

#include <functional>
#include <memory>

class CurrentExam;
class ExamImagePreview;
class ExamPageCanvas;
class SettingsStore;
class StripSelection;
class StripSelectionView;
class clsLaudo;

// The image strip of the current exam, under every tab of the main window:
// its thumbnails, their three sizes and the image menu of a slot. Images
// inserted, removed or captured reach the strip and the report pages here.
class ExamStripArea : public QObject
{
    Q_OBJECT
public:
    struct Setup {
        QSqlDatabase db;
        SettingsStore *settings = nullptr;   // not owned
        ClinicFolders folders;               // images, unedited, local and shared video
        int userId = 0;
        int resolutionType = 1;
        std::function<int(const QString &item)> permission;
    };

    ExamStripArea(const Setup &setup, CurrentExam *exam, clsLaudo *laudo, QObject *parent = nullptr);
    ~ExamStripArea() override;

    // Not parented: the main window places it under its tabs.
    QWidget *widget() const { return m_tab; }
    StripSelection *model() const { return m_strip; }
    StripSelectionView *view() const { return m_view; }
    // The selected image large, with its comment.
    ExamImagePreview *preview() const { return m_preview; }

    // Drags and double clicks reach these pages while the report tab shows.
    void setPageCanvas(ExamPageCanvas *pages);
    void setReportShown(bool shown);
    // The image menu's file dialogs (tests, tools).
    void setFileChooser(frmImagem::FileChooser chooser) { m_fileChooser = std::move(chooser); }

    // The strip size 0, 1 or 2 ("CONFIGURAÇÕES"/"IMGVisualiza").
    void setStripSize(int size);
    int stripSize() const { return m_stripSize; }

    // The image menu of a slot, ready to pop up or to run its items.
    frmImagem *imageMenu(int slot);

    void selectFirstImage();
    // The first slot without an image (a new one after the last), made active.
    int firstEmptySlot();
    // A still stored into the active slot; the next empty slot becomes active.
    void stillStored(const QString &tag, const QString &fullPath, bool replaced, const QString &replacedPath);

Q_SIGNALS:
    // "Especiais" of the image menu: the exam type's reference images.
    void specialImagesRequested();
    // The strip's grid changed size: the page canvas lays its thumbnails again.
    void sizeChanged(int size);

private:
    ExamImageOperations::Context imageContext() const;
    QImage thumbnail(const QString &file) const;
    void onMenu(int slot, const QPoint &globalPos);
    void onImageInserted(const ExamImageOperations::Inserted &inserted, bool intoFirstEmptySlot);
    void onImagesRemoved(const ExamImageOperations::Removal &removal);

    Setup m_setup;
    QPointer<CurrentExam> m_exam;
    QPointer<clsLaudo> m_laudo;
    QPointer<ExamPageCanvas> m_pages;
    int m_stripSize = 2;
    bool m_reportShown = false;

    QPointer<QWidget> m_tab;
    StripSelection *m_strip = nullptr;
    StripSelectionView *m_view = nullptr;
    ExamImagePreview *m_preview = nullptr;

    std::unique_ptr<ExamImageOperations> m_menuImages;
    QPointer<frmImagem> m_menu;
    frmImagem::FileChooser m_fileChooser;
};
