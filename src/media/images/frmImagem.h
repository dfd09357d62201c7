#pragma once

#include "media/images/ExamImageOperations.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QWidget;
class SettingsStore;

// The image menu "Imagem" of a thumbnail and the file dialogs its items open.
// It is made for one pop-up on the thumbnail it is given and acts through
// ExamImageOperations; the workspace applies the results to the strip and the page
// canvas through the signals.
class frmImagem : public QObject
{
    Q_OBJECT
public:
    // The right-clicked thumbnail (the active slot) and the strip's selection.
    struct Target {
        int activeIndex = -1;
        QString activeTag;
        QImage activePicture;                   // the thumbnail's picture, for "Copiar"
        QList<ExamImageOperations::Slot> selected;       // the other selected slots
        bool insertionAvailable = true;         // the workstation's capture controls are enabled
    };

    // What a file dialog is asked for; the answer is the chosen paths (empty on cancel).
    struct FileRequest {
        enum Kind { Open, OpenMany, Save, Folder };
        Kind kind = Open;
        QString folder;
        QString fileName;
        QString defaultSuffix;
        QString filter;         // the "description|patterns" form
    };
    using FileChooser = std::function<QStringList(const FileRequest &)>;

    frmImagem(ExamImageOperations *images, SettingsStore *settings, Target target, QWidget *parent = nullptr);
    ~frmImagem() override;

    // Replaces the file dialogs (tests, tools).
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    // The menu with each item enabled by its rule.
    QMenu *menu();
    QAction *action(const QString &caption) const;
    // Shows the menu at a screen position and runs the chosen item.
    void popup(const QPoint &globalPosition);

    void Colar();
    void Copiar();
    void Inserir();
    void Remover();
    void SalvarComo();
    void SalvarNaPasta();
    void DiscoRemovivel();

    // The Qt form of a "description|patterns" filter, matching either case.
    static QString qtFilter(const QString &filter);
    // The folder a dialog starts in: the stored one, "" when it no longer exists.
    QString storedFolder(const QString &section, const QString &fallback) const;

Q_SIGNALS:
    // An image went into the active slot, or (from the removable disc) into
    // the first empty slot, which the strip selects first.
    void imageInserted(const ExamImageOperations::Inserted &inserted, bool intoFirstEmptySlot);
    void imagesRemoved(const ExamImageOperations::Removal &removal);
    // "Especiais": the exam type's reference images.
    void specialImagesRequested();

private:
    bool holdsImage() const;
    int permission(const QString &item) const;
    QStringList choose(const FileRequest &request);
    void storeFolder(const QString &section, const QString &file);

    ExamImageOperations *m_images;
    SettingsStore *m_settings;
    Target m_target;
    QPointer<QWidget> m_parent;
    QMenu *m_menu = nullptr;
    FileChooser m_chooser;
};
