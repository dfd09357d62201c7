/*
 * Builds the right-click image menu for one thumbnail and carries out its items. Each handler
 * checks permission or content first, asks a file dialog (or an installed chooser) for paths,
 * remembers the chosen folder per dialog in the settings store, and hands the work to
 * ExamImageOperations. Results leave only as signals for the workspace to apply. The menu is built
 * on the first call to menu() and reused, so its enabled states reflect the Target given at
 * construction.
 */
#include "media/images/frmImagem.h"

#include "app/BasVellumar.h"
#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/SettingsStore.h"
#include "app/StringTable.h"
#include "media/pages/ExamPages.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>

using BasVellumar::ImageTagField;

namespace {

// Each dialog keeps its own remembered folder under SettingKeys::imageFolder of one of these
// sections, so inserting, disc import and the two saves each start where they last ended.
const QString kInsertSection = QStringLiteral("ImagemInserir");
const QString kDiscSection = QStringLiteral("ImagemInserirEspecial");
const QString kSaveAsSection = QStringLiteral("ImagemSalvarComo");
const QString kSaveToFolderSection = QStringLiteral("ImagemSalvarnaPasta");
// Kept in the "description|patterns" form; qtFilter turns it into "JPG (*.jpg *.JPG)" before a
// QFileDialog sees it.
const QString kJpgFilter = QStringLiteral("JPG (*.JPG)|*.JPG");

// Adds a trailing '/' so a file name can be appended directly: "C:/img" becomes "C:/img/". An
// empty folder stays empty, so it never turns into the root "/".
QString withSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

} // namespace

frmImagem::frmImagem(ExamImageOperations *images, SettingsStore *settings, Target target, QWidget *parent)
    : QObject(parent)
    , m_images(images)
    , m_settings(settings)
    , m_target(std::move(target))
    , m_parent(parent)
{
}

frmImagem::~frmImagem()
{
    // The menu made by menu() is deleted with this object; before menu() runs m_menu is null and
    // the delete does nothing.
    delete m_menu;
}

bool frmImagem::holdsImage() const
{
    // Any non-empty PATH field in the active slot's tag counts as holding an image, video slots
    // included.
    return !ImageTagField(m_target.activeTag, QStringLiteral("PATH")).isEmpty();
}

int frmImagem::permission(const QString &item) const
{
    // A permission function installed in the context takes precedence over the global
    // Verifica_Permissão lookup; callers treat any result above zero as allowed.
    const auto &check = m_images->context().permission;
    return check ? check(item) : Permissions::Verifica_Permissão(item);
}

QMenu *frmImagem::menu()
{
    // Built once: later calls return the same menu, so action() and popup() see the states
    // computed here.
    if (m_menu)
        return m_menu;
    m_menu = new QMenu(QStringLiteral("Imagem"), m_parent);
    const bool image = holdsImage();
    // Only the exact text "True" marks a video; video thumbnails cannot be copied.
    const bool video = ImageTagField(m_target.activeTag, QStringLiteral("VIDEO")) == QLatin1String("True");
    const bool insertion = m_target.insertionAvailable;
    const bool mayInsert = permission(QStringLiteral("inseririmagens")) > 0;
    const bool maySave = permission(QStringLiteral("salvarcomoimagensdoexame")) > 0;

    // Each handler is connected with this object as context, so the connection ends when this
    // object is destroyed.
    auto add = [this](const QString &caption, bool enabled, std::function<void()> run) {
        QAction *item = m_menu->addAction(caption);
        item->setEnabled(enabled);
        connect(item, &QAction::triggered, this, std::move(run));
    };
    // Pasting inserts like "Inserir" does, so it needs the same permission.
    add(QStringLiteral("Colar"), image && insertion && mayInsert, [this] { Colar(); });
    add(QStringLiteral("Copiar"), image && !video && permission(QStringLiteral("copiarimagensdoexame")) > 0,
        [this] { Copiar(); });
    add(QStringLiteral("Inserir"), insertion && mayInsert, [this] { Inserir(); });
    // Removal only needs the active slot to hold an image, although Remover also removes the other
    // selected slots.
    add(QStringLiteral("Remover"), image && insertion && permission(QStringLiteral("removerimagens")) > 0,
        [this] { Remover(); });
    // Both save items share the "salvarcomoimagensdoexame" permission.
    add(QStringLiteral("Salvar como"), image && maySave, [this] { SalvarComo(); });
    add(QStringLiteral("Salvar na pasta"), image && maySave, [this] { SalvarNaPasta(); });
    m_menu->addSeparator();
    // These two stay enabled for everyone; DiscoRemovivel checks its key and insertion rights
    // itself when run.
    add(QStringLiteral("Especiais"), true, [this] { Q_EMIT specialImagesRequested(); });
    add(QStringLiteral("Disco removível"), true, [this] { DiscoRemovivel(); });
    return m_menu;
}

QAction *frmImagem::action(const QString &caption) const
{
    // Before menu() has been called there are no actions, so every caption yields null; otherwise
    // the first action with exactly that text is returned.
    if (!m_menu)
        return nullptr;
    for (QAction *item : m_menu->actions())
        if (item->text() == caption)
            return item;
    return nullptr;
}

void frmImagem::popup(const QPoint &globalPosition)
{
    // exec blocks until the menu closes; the chosen item's handler runs through its triggered
    // connection before exec returns.
    menu()->exec(globalPosition);
}

QString frmImagem::qtFilter(const QString &filter)
{
    // Traced: "JPG (*.JPG)|*.JPG" gives description "JPG" and patterns "*.jpg" and "*.JPG", so the
    // result is "JPG (*.jpg *.JPG)". A filter without '|' is returned unchanged.
    const int bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return filter;
    // The description ends at " (" when there is one, otherwise at the bar, so "Imagens|*.png"
    // gives "Imagens".
    const QString description = filter.left(filter.indexOf(QLatin1String(" (")) >= 0
                                                ? filter.indexOf(QLatin1String(" ("))
                                                : bar);
    QStringList patterns;
    for (const QString &pattern : filter.mid(bar + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        patterns << pattern.toLower();
        // The upper form is added only when it differs, so "*" appears once; removeDuplicates then
        // drops repeats across patterns such as "*.jpg;*.JPG".
        if (pattern.toUpper() != pattern.toLower())
            patterns << pattern.toUpper();
    }
    patterns.removeDuplicates();
    return description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString frmImagem::storedFolder(const QString &section, const QString &fallback) const
{
    // Without a settings store the fallback is used as given; a folder that is empty or no longer
    // exists yields "", leaving the start folder to the dialog.
    const QString folder
        = m_settings ? m_settings->text(SettingKeys::imageFolder(section), fallback) : fallback;
    if (folder.isEmpty() || !QDir(folder).exists())
        return {};
    return withSlash(folder);
}

void frmImagem::storeFolder(const QString &section, const QString &file)
{
    // The folder of the chosen file is stored, not the file: "C:/img/a.jpg" stores "C:/img/".
    if (m_settings)
        m_settings->setText(SettingKeys::imageFolder(section), withSlash(QFileInfo(file).absolutePath()));
}

QStringList frmImagem::choose(const FileRequest &request)
{
    // An installed chooser answers every request kind and no dialog opens.
    if (m_chooser)
        return m_chooser(request);
    QWidget *parent = m_parent;
    const QString filter = qtFilter(request.filter);
    switch (request.kind) {
    case FileRequest::Open: {
        // The start path is folder plus name, so a stored "C:/img/" with "*.jpg" opens there with
        // that pattern in the name field.
        const QString file = QFileDialog::getOpenFileName(parent, QString(), request.folder + request.fileName, filter);
        return file.isEmpty() ? QStringList() : QStringList{file};
    }
    case FileRequest::OpenMany:
        return QFileDialog::getOpenFileNames(parent, QString(), request.folder, filter);
    case FileRequest::Save: {
        QFileDialog dialog(parent, QString(), request.folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without extension gets ".jpg" added, e.g. "laudo" becomes "laudo.jpg".
        dialog.setDefaultSuffix(request.defaultSuffix);
        dialog.selectFile(request.fileName);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return dialog.selectedFiles();
    }
    case FileRequest::Folder: {
        const QString folder = QFileDialog::getExistingDirectory(parent, QString(), request.folder);
        return folder.isEmpty() ? QStringList() : QStringList{folder};
    }
    }
    // Reached only for a kind outside the enum.
    return {};
}

void frmImagem::Colar()
{
    // A clipboard without a picture gives a null QImage; insertPicture's answer decides whether
    // anything was inserted.
    const QImage picture = QGuiApplication::clipboard()->image();
    // false: the picture went into the right-clicked slot, not the first empty one.
    if (const auto inserted = m_images->insertPicture(m_target.activeTag, picture))
        Q_EMIT imageInserted(*inserted, false);
}

void frmImagem::Copiar()
{
    // Checked again here because the method is public and can be called without going through the
    // menu's enabled states.
    if (permission(QStringLiteral("copiarimagensdoexame")) <= 0) {
        Messages::warn(st(Str::MayNotCopyImages));
        return;
    }
    if (!holdsImage() || ImageTagField(m_target.activeTag, QStringLiteral("VIDEO")) == QLatin1String("True"))
        return;
    // The thumbnail's in-memory picture is preferred; the file at PATH is read only when that
    // picture is null.
    QImage picture = m_target.activePicture;
    if (picture.isNull())
        picture = QImage(ImageTagField(m_target.activeTag, QStringLiteral("PATH")));
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Cleared before setting, so when neither source gives a picture the clipboard ends up empty
    // rather than holding older content.
    clipboard->clear();
    if (!picture.isNull())
        clipboard->setImage(picture);
}

void frmImagem::Inserir()
{
    // The checks run before the dialog so a refused user is not asked for a file.
    if (!m_images->insertionAllowed())
        return;
    const ExamImageOperations::Context &context = m_images->context();
    FileRequest request;
    request.kind = FileRequest::Open;
    request.folder = storedFolder(kInsertSection, context.folders.images);
    request.fileName = QStringLiteral("*.jpg");
    request.defaultSuffix = QStringLiteral("jpg");
    request.filter = kJpgFilter;
    const QStringList chosen = choose(request);
    // Cancel, or a chosen path that does not exist, stops before the folder is remembered.
    if (chosen.isEmpty() || !QFileInfo::exists(chosen.first()))
        return;
    storeFolder(kInsertSection, chosen.first());
    if (const auto inserted = m_images->insertFromDisk(m_target.activeTag, chosen.first()))
        Q_EMIT imageInserted(*inserted, false);
}

void frmImagem::Remover()
{
    // The right-clicked slot is added to the selection, so it is removed even when it was not
    // selected; the whole result goes out in one signal.
    QList<ExamImageOperations::Slot> chosen = m_target.selected;
    chosen << ExamImageOperations::Slot{m_target.activeIndex, m_target.activeTag};
    const ExamImageOperations::Removal removal = m_images->removeImages(chosen);
    Q_EMIT imagesRemoved(removal);
}

void frmImagem::SalvarComo()
{
    if (permission(QStringLiteral("salvarcomoimagensdoexame")) <= 0) {
        Messages::warn(st(Str::MayNotSaveImages));
        return;
    }
    // An empty source means nothing to export and no dialog is shown.
    const QString source = m_images->exportSource(m_target.activeTag);
    if (source.isEmpty())
        return;
    FileRequest request;
    request.kind = FileRequest::Save;
    request.folder = storedFolder(kSaveAsSection, m_images->context().folders.images);
    // The suggested name is the source file's own name.
    request.fileName = QFileInfo(source).fileName();
    request.defaultSuffix = QStringLiteral("jpg");
    request.filter = kJpgFilter;
    const QStringList chosen = choose(request);
    if (chosen.isEmpty())
        return;
    storeFolder(kSaveAsSection, chosen.first());
    m_images->saveAs(m_target.activeTag, chosen.first());
}

void frmImagem::SalvarNaPasta()
{
    // As in Remover, the active slot joins the selection.
    QList<ExamImageOperations::Slot> chosen = m_target.selected;
    chosen << ExamImageOperations::Slot{m_target.activeIndex, m_target.activeTag};
    bool any = false;
    // One slot with a PATH is enough to go on; slots without one are still passed to saveToFolder.
    for (const ExamImageOperations::Slot &slot : std::as_const(chosen))
        any = any || !ImageTagField(slot.tag, QStringLiteral("PATH")).isEmpty();
    if (!any) {
        Messages::warn(QStringLiteral("Selecione uma imagem válida."));
        return;
    }
    FileRequest request;
    request.kind = FileRequest::Folder;
    request.folder = storedFolder(kSaveToFolderSection, QDir::currentPath());
    const QStringList folder = choose(request);
    if (folder.isEmpty())
        return;
    // The chosen folder itself is stored, which storeFolder cannot do since it keeps the parent of
    // the path it is given.
    if (m_settings)
        m_settings->setText(SettingKeys::imageFolder(kSaveToFolderSection), withSlash(folder.first()));
    m_images->saveToFolder(chosen, withSlash(folder.first()));
}

void frmImagem::DiscoRemovivel()
{
    // The import inserts images: it needs "inseririmagens" like "Inserir".
    const QString key = m_images->removableDiscKey();
    // An empty key ends here before the permission check and without any dialog.
    if (key.isEmpty() || !m_images->insertionAllowed())
        return;
    FileRequest request;
    request.kind = FileRequest::OpenMany;
    // No fallback: without a stored folder the dialog picks its own start.
    request.folder = storedFolder(kDiscSection, QString());
    // Both the name pattern and the filter are derived from the key.
    request.fileName = ExamImageOperations::removableDiscPattern(key);
    request.defaultSuffix = QStringLiteral("jpg");
    request.filter = ExamImageOperations::removableDiscFilter(key);
    const QStringList files = choose(request);
    if (files.isEmpty())
        return;
    storeFolder(kDiscSection, files.first());
    // Each imported image is announced separately with true, so the strip places it in the first
    // empty slot.
    for (const ExamImageOperations::Inserted &inserted : m_images->importFromDisc(files))
        Q_EMIT imageInserted(inserted, true);
}
