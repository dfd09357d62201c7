/*
 * Builds the exam image strip widget: the strip model, its view, three size buttons and a large
 * preview of the selected image. It also routes image events between the strip, the report pages
 * and the report layout object. Drags and double clicks in the view go to the page canvas. The
 * view's context menu builds a new image menu each time; its inserted and removed signals update
 * the strip thumbnails and the report layout. The chosen strip size is stored in the settings and
 * read back when the area is built.
 */
#include "workspace/mediaarea/ExamStripArea.h"

#include "app/exam/CurrentExam.h"
#include "app/login/Permissions.h"
#include "app/SettingsStore.h"
#include "app/StringTable.h"
#include "media/pages/clsLaudo.h"
#include "media/view/ExamPageCanvas.h"
#include "media/view/StripSelectionView.h"
#include "media/view/ThumbnailLoader.h"
#include "workspace/mediaarea/ExamImagePreview.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

ExamStripArea::ExamStripArea(const Setup &setup, CurrentExam *exam, clsLaudo *laudo, QObject *parent)
    : QObject(parent)
    , m_setup(setup)
    , m_exam(exam)
    , m_laudo(laudo)
{
    // A stored size outside 0..2 falls back to 2, the same value used when the setting is missing.
    m_stripSize = m_setup.settings->number(SettingKeys::ThumbnailSize, 2);
    if (m_stripSize < 0 || m_stripSize > 2)
        m_stripSize = 2;

    // The strip, view and preview are created with m_tab as parent, so deleting m_tab in the
    // destructor frees them with it.
    m_tab = new QWidget;
    m_tab->setObjectName(QStringLiteral("ExamStripArea"));
    m_strip = new StripSelection(m_tab);
    m_view = new StripSelectionView(m_strip, m_tab);
    m_view->setImagesFolder(m_setup.folders.images);
    // Dragging stays off until setReportShown(true), because drops only land on the report pages.
    m_view->setDragEnabled(false);
    auto *sizes = new QVBoxLayout;
    for (int size = 0; size < 3; ++size) {
        auto *button = new QToolButton(m_tab);
        button->setObjectName(QStringLiteral("cmdTamanho%1").arg(size));
        button->setText(QString::number(size + 1));
        // Tooltips come from consecutive string ids starting at StripSizeLarge, one per size
        // index.
        button->setToolTip(st(Str::StripSizeLarge + size));
        connect(button, &QToolButton::clicked, this, [this, size] { setStripSize(size); });
        sizes->addWidget(button);
    }
    sizes->addStretch();
    m_preview = new ExamImagePreview(m_setup.db, exam, m_strip, m_setup.settings, m_tab);
    auto *layout = new QHBoxLayout(m_tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view, 1);
    layout->addLayout(sizes);
    layout->addWidget(m_preview, 1);

    // Drags and double clicks reach the pages only while the report tab shows.
    connect(m_view, &StripSelectionView::dragStarted, this, [this](int slot) {
        if (m_pages)
            m_pages->startDrag(slot);
    });
    connect(m_view, &StripSelectionView::dragFinished, this, [this] {
        if (m_laudo)
            m_laudo->setDragando(false);
    });
    connect(m_view, &StripSelectionView::doubleClicked, this, [this](int slot) {
        if (m_reportShown && m_pages)
            m_pages->placeInNextSlot(slot);
    });
    connect(m_view, &StripSelectionView::menuRequested, this, &ExamStripArea::onMenu);
}

ExamStripArea::~ExamStripArea()
{
    // m_menu is a QPointer, so it is already null if its deleteLater has run.
    if (m_menu)
        delete m_menu;
    delete m_tab;
}

void ExamStripArea::setPageCanvas(ExamPageCanvas *pages)
{
    m_pages = pages;
}

void ExamStripArea::setReportShown(bool shown)
{
    m_reportShown = shown;
    m_view->setDragEnabled(shown);
}

void ExamStripArea::setStripSize(int size)
{
    // Out-of-range sizes are ignored and leave the stored setting untouched.
    if (size < 0 || size > 2)
        return;
    m_stripSize = size;
    m_setup.settings->setNumber(SettingKeys::ThumbnailSize, size);
    m_strip->adjust(size, m_setup.resolutionType);
    Q_EMIT sizeChanged(size);
    m_view->updateGeometry();
    m_view->update();
}

ExamImageOperations::Context ExamStripArea::imageContext() const
{
    ExamImageOperations::Context c;
    if (m_exam) {
        c.examNumber = m_exam->number();
        c.examSigned = m_exam->isSigned();
    }
    c.userId = m_setup.userId;
    c.folders = m_setup.folders;
    // When Setup carries no permission function, Permissions::Verifica_Permissão answers instead.
    c.permission = m_setup.permission ? m_setup.permission : [](const QString &item) { return Permissions::Verifica_Permissão(item); };
    return c;
}

QImage ExamStripArea::thumbnail(const QString &file) const
{
    const StripSelection::Grid grid = StripSelection::grid(m_stripSize, m_setup.resolutionType);
    // An invalid thumbnail size in the grid falls back to 100x75.
    return ThumbnailLoader::decode(file, grid.thumbnail.isValid() ? grid.thumbnail : QSize(100, 75));
}

void ExamStripArea::selectFirstImage()
{
    const int first = m_strip->nextPicture(-1);
    // A negative result means no slot holds a picture; slot 0 is then made active anyway.
    m_strip->setActive(first >= 0 ? first : 0);
}

int ExamStripArea::firstEmptySlot()
{
    int slot = 0;
    // Example: with 4 slots and slots 0 to 2 filled, this returns 3. With all 4 filled, slot
    // reaches 4 and an empty slot is appended at index 4.
    while (slot < m_strip->count() && m_strip->hasPicture(slot))
        ++slot;
    if (slot == m_strip->count())
        m_strip->setThumbnail(slot, QImage(), QString());
    m_strip->setActive(slot);
    return slot;
}

frmImagem *ExamStripArea::imageMenu(int slot)
{
    // The old menu is deleted before m_menuImages is replaced below, so no live menu keeps a
    // pointer to a destroyed ExamImageOperations.
    if (m_menu)
        delete m_menu;
    m_strip->setActive(slot);
    frmImagem::Target target;
    target.activeIndex = slot;
    target.activeTag = m_strip->tag(slot);
    target.activePicture = m_strip->picture(slot);
    // The clicked slot is the active target; the other selected slots go alongside it, never
    // repeating it.
    for (int selected : m_strip->selectedSlots())
        if (selected != slot)
            target.selected.append({selected, m_strip->tag(selected)});
    // Inserting, pasting and removing work on files and rows: no capture device needed.
    target.insertionAvailable = true;
    m_menuImages = std::make_unique<ExamImageOperations>(m_setup.db, imageContext(), m_setup.settings);
    m_menu = new frmImagem(m_menuImages.get(), m_setup.settings, target, m_view);
    if (m_fileChooser)
        m_menu->setFileChooser(m_fileChooser);
    connect(m_menu, &frmImagem::imageInserted, this, &ExamStripArea::onImageInserted);
    connect(m_menu, &frmImagem::imagesRemoved, this, &ExamStripArea::onImagesRemoved);
    connect(m_menu, &frmImagem::specialImagesRequested, this, &ExamStripArea::specialImagesRequested);
    return m_menu;
}

void ExamStripArea::onMenu(int slot, const QPoint &globalPos)
{
    frmImagem *menu = imageMenu(slot);
    menu->popup(globalPos);
    menu->deleteLater();
}

void ExamStripArea::onImageInserted(const ExamImageOperations::Inserted &inserted, bool intoFirstEmptySlot)
{
    // When no slot is active (-1), the image goes into slot 0.
    const int slot = intoFirstEmptySlot ? firstEmptySlot() : std::max(m_strip->active(), 0);
    m_strip->setThumbnail(slot, thumbnail(inserted.fullPath), inserted.tag);
    // A replaced image also swaps its old path for the new one in the report layout.
    if (inserted.replaced && m_laudo)
        m_laudo->atualizarImagemdoLayout(inserted.replacedPath, inserted.fullPath);
}

void ExamStripArea::onImagesRemoved(const ExamImageOperations::Removal &removal)
{
    for (int slot : removal.cleared)
        m_strip->clearSlot(slot);
    if (m_laudo)
        for (const QString &name : removal.removedNames)
            m_laudo->removerImagemdoLayout(name);
    // Clearing leaves gaps in the strip; compact closes them before the first remaining image is
    // selected.
    m_strip->compact();
    selectFirstImage();
}

void ExamStripArea::stillStored(const QString &tag, const QString &fullPath, bool replaced, const QString &replacedPath)
{
    // The still overwrites the active slot, or slot 0 when none is active.
    const int slot = std::max(m_strip->active(), 0);
    m_strip->setThumbnail(slot, thumbnail(fullPath), tag);
    if (replaced && m_laudo)
        m_laudo->atualizarImagemdoLayout(replacedPath, fullPath);
    // Repeated captures fill the strip in order.
    firstEmptySlot();
}
