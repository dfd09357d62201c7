/*
 * Draws the exam's report pages in a QGraphicsScene and turns mouse and drag gestures on them into
 * calls on the view's editing methods. ReportView holds each page as a layout number plus a list
 * of image paths, one per slot. rebuild recreates every scene item from that list, stacking the
 * pages top to bottom. Each item carries its page and slot number as item data, and PageCanvasView
 * reads these back to find what lies under the cursor. Slot pictures are decoded at a fixed
 * density and cached by path until the cache is cleared.
 */
#include "media/view/ReportView.h"

#include "app/StringTable.h"
#include "media/pages/ExamPages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

const QString ReportView::ThumbnailMimeType = QStringLiteral("application/x-vellumar-thumbnail");
const QString ReportView::SlotMimeType = QStringLiteral("application/x-vellumar-slot");

namespace {

// Scene units are millimetres, so pages, slots and pen widths below are all given in mm.
constexpr double kPageGap = 12.0;       // millimetres between pages
constexpr double kPixelsPerMm = 3.0;    // slot pictures are decoded at this density
// Item-data keys. Sheets, captions and text boxes carry only the page; slot items carry both. An
// item without the key reads as 0.
constexpr int kPageRole = 1;
constexpr int kSlotRole = 2;

// A layout this workstation has no file for: an A4 page with its slots in two
// columns, so images placed elsewhere still show and survive a save.
PageLayout fallbackLayout(int number, int slotTotal)
{
    PageLayout layout;
    layout.number = number;
    // With no images to place, the fallback page has only a text area.
    if (slotTotal <= 0) {
        layout.textArea = QRectF(15, 40, 180, 237);
        return layout;
    }
    // Rows are rounded up, so 5 slots take 3 rows.
    const int rows = (slotTotal + 1) / 2;
    // Height shrinks as rows grow: 3 rows give 230/3-6 = 70.7, capped at 70; 4 rows give 51.5.
    // Each row then advances by height + 6.
    const double height = std::min(70.0, 230.0 / rows - 6.0);
    for (int i = 0; i < slotTotal; ++i)
        layout.imageSlots << QRectF(15 + (i % 2) * 94, 40 + (i / 2) * (height + 6), 86, height);
    return layout;
}

// One image slot: a grey box with its picture centred and scaled to fit. The border is blue on the
// current page and grey elsewhere, dashed when the slot is empty.
class SlotItem : public QGraphicsRectItem
{
public:
    SlotItem(const QRectF &rect, const QImage &picture, bool current)
        : QGraphicsRectItem(rect)
        , m_picture(picture)
        , m_current(current)
    {
    }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->fillRect(rect(), QColor(235, 235, 235));
        if (!m_picture.isNull()) {
            // KeepAspectRatio keeps the picture inside the box: a 400×300 picture in an 86×70 box
            // becomes 86×64.5.
            QSizeF size = QSizeF(m_picture.size()).scaled(rect().size(), Qt::KeepAspectRatio);
            QRectF target(QPointF(), size);
            target.moveCenter(rect().center());
            painter->drawImage(target, m_picture);
        }
        painter->setPen(QPen(m_current ? QColor(30, 90, 200) : QColor(150, 150, 150), 0.6,
                             m_picture.isNull() ? Qt::DashLine : Qt::SolidLine));
        painter->drawRect(rect());
    }

private:
    QImage m_picture;
    bool m_current;
};

} // namespace

// The scene's view: takes strip thumbnails and slot images dropped on slots,
// starts a slot image's drag and offers to clear a slot.
class PageCanvasView : public QGraphicsView
{
public:
    // Drops are accepted here, on the view, not on scene items; the scene stays a plain picture of
    // the owner's data.
    PageCanvasView(ReportView *owner, QGraphicsScene *scene)
        : QGraphicsView(scene, owner)
        , m_owner(owner)
    {
        setAcceptDrops(true);
        setRenderHint(QPainter::SmoothPixmapTransform);
        setBackgroundBrush(QColor(120, 120, 120));
    }

    // Page and slot under a viewport point; {0, 0} when none.
    std::pair<int, int> slotAt(const QPoint &pos) const
    {
        // items(pos) also returns the page sheet under a slot, so slots are looked for first; only
        // when none is hit does the second pass fall back to the page alone.
        for (QGraphicsItem *item : items(pos)) {
            const int slot = item->data(kSlotRole).toInt();
            if (slot > 0)
                return {item->data(kPageRole).toInt(), slot};
        }
        for (QGraphicsItem *item : items(pos))
            if (item->data(kPageRole).toInt() > 0)
                return {item->data(kPageRole).toInt(), 0};
        return {0, 0};
    }

    // Pages fill the width of the view.
    void fitWidth()
    {
        const double width = scene()->sceneRect().width();
        if (width <= 0)
            return;
        // Scale maps scene width onto the viewport, held within 0.2 to 6. For example, a scene 234
        // mm wide in a 704 px viewport gives 700/234 ≈ 2.99 px per mm.
        const double scale = std::clamp((viewport()->width() - 4) / width, 0.2, 6.0);
        setTransform(QTransform::fromScale(scale, scale));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QGraphicsView::resizeEvent(event);
        fitWidth();
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // The press is recorded so that mouseMoveEvent can later decide whether the same press
        // becomes a drag.
        const auto [page, slot] = slotAt(event->position().toPoint());
        m_pressPage = page;
        m_pressSlot = slot;
        m_pressPos = event->position().toPoint();
        // A press anywhere on a page, even on a margin or caption, makes that page current.
        if (page > 0)
            m_owner->setCurrentPage(page);
        if (slot > 0 && event->button() == Qt::LeftButton) {
            // value() gives "" for a slot beyond the list, so such a slot raises no selection.
            const QString path = m_owner->slotPaths(page).value(slot - 1);
            if (!path.isEmpty())
                Q_EMIT m_owner->ImagemSelecionada(ExamPages::storedName(path));
        }
        QGraphicsView::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // A drag starts only when all of these hold: the left button is held, the press was on a
        // slot, the view is editable, the pointer moved at least the platform drag distance, and
        // the pressed slot holds an image.
        if ((event->buttons() & Qt::LeftButton) && m_pressSlot > 0 && m_owner->editable()
            && (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()
            && !m_owner->slotPaths(m_pressPage).value(m_pressSlot - 1).isEmpty()) {
            auto *mime = new QMimeData;
            // The payload is the source page and slot as Latin-1 text, for example "2,3".
            // dropEvent splits it back.
            mime->setData(ReportView::SlotMimeType, QStringLiteral("%1,%2").arg(m_pressPage).arg(m_pressSlot).toLatin1());
            auto *drag = new QDrag(this);
            drag->setMimeData(mime);
            // Reset before exec, which runs its own event loop, so later moves of this press
            // cannot start a second drag.
            m_pressSlot = 0;
            drag->exec(Qt::MoveAction);
            return;
        }
        QGraphicsView::mouseMoveEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        const auto [page, slot] = slotAt(event->pos());
        // The menu appears only over a filled slot of an editable arrangement; anywhere else
        // nothing is shown.
        if (slot <= 0 || m_owner->slotPaths(page).value(slot - 1).isEmpty() || !m_owner->editable())
            return;
        QMenu menu(this);
        QAction *clear = menu.addAction(st(Str::RemoveImageFromLayout));
        if (menu.exec(event->globalPos()) == clear)
            m_owner->clearSlot(page, slot);
    }

    bool accepts(const QMimeData *mime) const
    {
        return m_owner->editable() && (mime->hasFormat(ReportView::ThumbnailMimeType) || mime->hasFormat(ReportView::SlotMimeType));
    }

    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (accepts(event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dragMoveEvent(QDragMoveEvent *event) override
    {
        // Acceptance is given only over a slot, so the cursor shows a refusal over margins and
        // gaps even for a valid payload.
        if (accepts(event->mimeData()) && slotAt(event->position().toPoint()).second > 0)
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dropEvent(QDropEvent *event) override
    {
        const auto [page, slot] = slotAt(event->position().toPoint());
        if (slot <= 0 || !accepts(event->mimeData())) {
            event->ignore();
            return;
        }
        bool done = false;
        if (event->mimeData()->hasFormat(ReportView::SlotMimeType)) {
            // A payload that does not split into exactly two parts is ignored. A part that is not
            // a number reaches moveImage as 0.
            const QList<QByteArray> from = event->mimeData()->data(ReportView::SlotMimeType).split(',');
            if (from.size() == 2)
                done = m_owner->moveImage(from.at(0).toInt(), from.at(1).toInt(), page, slot);
        } else {
            // Only the target slot is passed; the thumbnail's tag in the mime data is not read
            // here.
            done = m_owner->dropThumbnail(page, slot);
        }
        if (done)
            event->acceptProposedAction();
        else
            event->ignore();
    }

private:
    ReportView *m_owner;
    int m_pressPage = 0;
    int m_pressSlot = 0;
    QPoint m_pressPos;
};

ReportView::ReportView(QWidget *parent)
    : QWidget(parent)
{
    m_scene = new QGraphicsScene(this);
    m_view = new PageCanvasView(this, m_scene);

    auto *tools = new QHBoxLayout;
    // Each button's Action doubles as its key in m_buttons, which trigger and button look up.
    const struct {
        Action action;
        int text;
    } buttons[] = {
        {Action::Print, Str::PrintAction}, {Action::Preview, Str::PreviewAction}, {Action::PrinterSetup, Str::PrinterSetupAction}, {Action::Sign, Str::SignAction},
        {Action::Ready, Str::ReadyAction}, {Action::RecordCd, Str::RecordCdAction}, {Action::AddPage, Str::AddPageAction}, {Action::RemovePage, Str::RemovePageAction},
    };
    for (const auto &b : buttons) {
        auto *button = new QToolButton(this);
        button->setText(st(b.text));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Sign and Ready stay pressed to show the exam's signed and ready states.
        if (b.action == Action::Sign || b.action == Action::Ready)
            button->setCheckable(true);
        const Action action = b.action;
        connect(button, &QToolButton::clicked, this, [this, action] { trigger(action); });
        m_buttons.insert(int(b.action), button);
        tools->addWidget(button);
    }
    tools->addStretch();

    m_pageLabel = new QLabel(this);
    m_layoutList = new QComboBox(this);
    connect(m_layoutList, &QComboBox::activated, this, [this](int index) {
        if (!setPageLayout(m_currentPage, m_layoutList->itemData(index).toInt()))
            refreshControls();
    });
    m_layoutList->setObjectName(QStringLiteral("cboLayout"));
    m_preferredButton = new QToolButton(this);
    m_preferredButton->setObjectName(QStringLiteral("cmdLayoutsPreferidos"));
    m_preferredButton->setText(st(Str::PreferredLayouts));
    m_preferredButton->setPopupMode(QToolButton::InstantPopup);
    m_preferredButton->setMenu(new QMenu(m_preferredButton));
    m_logoText = new QCheckBox(st(Str::TextWithLogo), this);
    m_logoText->setObjectName(QStringLiteral("chkLogotipoDescritivo"));
    m_logoImages = new QCheckBox(st(Str::ImagesWithLogo), this);
    m_logoImages->setObjectName(QStringLiteral("chkLogotipoFotografico"));
    connect(m_logoText, &QCheckBox::toggled, this, [this](bool on) {
        // m_updating marks changes the code makes to the boxes itself. Those neither write m_state
        // nor raise the signal, so only the user's clicks reach the workspace.
        if (m_updating)
            return;
        m_state.ImprimirLaudoComLogotipoDescritivo = on;
        Q_EMIT ImprimircomLogotipoDescritivo(on);
    });
    connect(m_logoImages, &QCheckBox::toggled, this, [this](bool on) {
        if (m_updating)
            return;
        m_state.ImprimirLaudoComLogotipoFotografico = on;
        Q_EMIT ImprimircomLogotipoFotografico(on);
    });
    m_titleFormat = new QComboBox(this);
    m_titleFormat->setObjectName(QStringLiteral("cboFormatacaoEtapaTitulo"));
    // The item data 0, 1 and 2 is the value stored in ConfigurarFormatacaoEtapaTitulo and sent
    // with FormatacaoEtapaTitulo.
    m_titleFormat->addItem(st(Str::TitleOnTextLine), 0);
    m_titleFormat->addItem(st(Str::TitleOnOwnLine), 1);
    m_titleFormat->addItem(st(Str::NoTitle), 2);
    m_titleFormat->setToolTip(st(Str::StageTitleFormat));
    // activated fires only on a user choice, so this handler needs no m_updating guard.
    connect(m_titleFormat, &QComboBox::activated, this, [this](int index) {
        m_state.ConfigurarFormatacaoEtapaTitulo = m_titleFormat->itemData(index).toInt();
        Q_EMIT FormatacaoEtapaTitulo(m_state.ConfigurarFormatacaoEtapaTitulo);
    });
    auto *options = new QHBoxLayout;
    options->addWidget(m_pageLabel);
    options->addWidget(new QLabel(st(Str::LayoutColumn), this));
    options->addWidget(m_layoutList, 1);
    options->addWidget(m_preferredButton);
    options->addWidget(m_logoText);
    options->addWidget(m_logoImages);
    options->addWidget(m_titleFormat);

    m_stageGrid = new QTreeWidget(this);
    m_stageGrid->setObjectName(QStringLiteral("lvwEtapas"));
    m_stageGrid->setRootIsDecorated(false);
    m_stageGrid->setHeaderLabels({st(Str::StageColumn), st(Str::UserColumn), st(Str::DateColumn)});
    connect(m_stageGrid, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // Grid rows are added in the same order as m_stages in setStageGrid, so the row index
        // selects the matching stage id.
        const int row = m_stageGrid->indexOfTopLevelItem(item);
        if (row >= 0 && row < m_stages.size())
            Q_EMIT EtapaAbrir(m_stages.at(row).id);
    });

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_view);
    split->addWidget(m_stageGrid);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setSizes({750, 250});

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addLayout(tools);
    main->addLayout(options);
    main->addWidget(split, 1);

    // Run once here so the controls match an empty view before any document is loaded.
    refreshControls();
}

ReportView::~ReportView()
{
    // The canvas is taken back only if the clsLaudo still points at this view; m_laudo is a
    // QPointer, so a clsLaudo already destroyed reads as null.
    if (m_laudo && m_laudo->canvas() == this)
        m_laudo->setCanvas(nullptr);
}

void ReportView::attach(clsLaudo *laudo)
{
    if (m_laudo) {
        // Every connection from this view to the old clsLaudo is cut, so re-attaching never
        // delivers an event twice.
        disconnect(this, nullptr, m_laudo, nullptr);
        if (m_laudo->canvas() == this)
            m_laudo->setCanvas(nullptr);
    }
    m_laudo = laudo;
    // Passing null leaves the view detached, with no signals forwarded.
    if (!laudo)
        return;
    connect(this, &ReportView::Imprimir, laudo, &clsLaudo::Imprimir);
    connect(this, &ReportView::Assinar, laudo, &clsLaudo::Assinar);
    connect(this, &ReportView::PreVisualizar, laudo, &clsLaudo::PreVisualizar);
    connect(this, &ReportView::ImpressoraConfigurar, laudo, &clsLaudo::ImpressoraConfigurar);
    connect(this, &ReportView::GravarCD, laudo, &clsLaudo::GravarCD);
    connect(this, &ReportView::ImagemDragDrop, laudo, &clsLaudo::ImagemDragDrop);
    connect(this, &ReportView::LaudoPronto, laudo, &clsLaudo::LaudoPronto);
    connect(this, &ReportView::ImprimircomLogotipoDescritivo, laudo, &clsLaudo::ImprimircomLogotipoDescritivo);
    connect(this, &ReportView::ImprimircomLogotipoFotografico, laudo, &clsLaudo::ImprimircomLogotipoFotografico);
    connect(this, &ReportView::EtapaAbrir, laudo, &clsLaudo::EtapaAbrir);
    connect(this, &ReportView::ImagemSelecionada, laudo, &clsLaudo::ImagemSelecionada);
    connect(this, &ReportView::FormatacaoEtapaTitulo, laudo, &clsLaudo::FormatacaoEtapaTitulo);
    laudo->setCanvas(this);
}

void ReportView::setLayoutsFolder(const QString &folder)
{
    m_layoutsFolder = folder;
    m_layouts.clear();
    // A layout whose file cannot be read is left out and is drawn with the fallback geometry.
    for (int number : PageLayoutFile::numbersIn(folder)) {
        PageLayout layout;
        if (PageLayoutFile::read(folder + PageLayoutFile::fileName(number), &layout, nullptr))
            m_layouts.insert(number, layout);
    }
    // Slot counts may differ under the new files, so every page is padded or trimmed again before
    // drawing.
    for (Page &page : m_pages)
        fitSlots(page);
    fillLayoutList();
    rebuild();
}

PageLayout ReportView::layout(int number) const
{
    if (m_layouts.contains(number))
        return m_layouts.value(number);
    // The fallback gets as many slots as the fullest page using that number: pages with 3 and 5
    // images give 5 slots.
    int slotTotal = 0;
    for (const Page &page : m_pages)
        if (page.layout == number)
            slotTotal = std::max(slotTotal, int(page.images.size()));
    return fallbackLayout(number, slotTotal);
}

void ReportView::fitSlots(Page &page) const
{
    // Images beyond the layout's slots are kept, so a save does not lose them.
    const int slotTotal = m_layouts.contains(page.layout) ? int(m_layouts.value(page.layout).imageSlots.size()) : 0;
    // Pads a short page with empty slots up to the layout's count.
    while (page.images.size() < slotTotal)
        page.images << QString();
    // Only trailing empty entries beyond the slot count are dropped, and a filled one stops the
    // trimming. With 2 slots, [a, "", b, ""] becomes [a, "", b]. For a layout with no file the
    // count is 0, so all trailing empties go.
    while (page.images.size() > slotTotal && !page.images.isEmpty() && page.images.last().isEmpty())
        page.images.removeLast();
}

// --- Drawing ---------------------------------------------------------------

QGraphicsView *ReportView::pageView() const
{
    return m_view;
}

void ReportView::refreshPictures()
{
    // Clearing the cache forces slotPicture to decode every file again during rebuild.
    m_pictures.clear();
    rebuild();
}

QImage ReportView::slotPicture(const QString &path, const QSizeF &box)
{
    // The cache key is the path alone, so a picture decoded for one box size is reused for any
    // other box.
    auto cached = m_pictures.constFind(path);
    if (cached != m_pictures.constEnd())
        return *cached;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The box is converted to whole millimetres and then to pixels: 86×70 mm gives 258×210 px.
    const QSize target = box.toSize() * kPixelsPerMm;
    // When the header gives a size, the image is decoded straight at the reduced size instead of
    // full size.
    if (reader.size().isValid())
        reader.setScaledSize(reader.size().scaled(target, Qt::KeepAspectRatio));
    QImage picture = reader.read();
    if (picture.isNull()) {
        // A missing file still takes its slot: a crossed box keeps it visible.
        picture = QImage(target.isEmpty() ? QSize(64, 48) : target, QImage::Format_RGB32);
        picture.fill(QColor(250, 250, 250));
        QPainter painter(&picture);
        painter.setPen(QPen(QColor(200, 60, 60), 2));
        painter.drawLine(picture.rect().topLeft(), picture.rect().bottomRight());
        painter.drawLine(picture.rect().topRight(), picture.rect().bottomLeft());
    }
    m_pictures.insert(path, picture);
    return picture;
}

void ReportView::rebuild()
{
    // Every item is recreated each time, which keeps the scene exactly in step with m_pages and
    // the current page.
    m_scene->clear();
    double top = 0;
    for (int p = 1; p <= m_pages.size(); ++p) {
        const Page &page = m_pages.at(p - 1);
        const PageLayout geometry = layout(page.layout);
        // The sheet's origin is (0, top), with the size of the layout's page rectangle; the
        // current page is outlined in blue.
        auto *sheet = m_scene->addRect(QRectF(QPointF(0, top), geometry.page),
                                       QPen(p == m_currentPage ? QColor(30, 90, 200) : QColor(60, 60, 60), 0.8),
                                       Qt::white);
        sheet->setData(kPageRole, p);
        auto *caption = m_scene->addSimpleText(QStringLiteral("%1 %2 - %3").arg(st(Str::PageColumn)).arg(p).arg(page.layout));
        caption->setPos(8, top + 8);
        caption->setScale(0.6);
        caption->setData(kPageRole, p);
        if (!geometry.textArea.isEmpty()) {
            auto *text = m_scene->addRect(geometry.textArea.translated(0, top), QPen(QColor(190, 190, 190), 0.4, Qt::DotLine));
            text->setData(kPageRole, p);
        }
        for (int s = 1; s <= page.images.size(); ++s) {
            const QString &path = page.images.at(s - 1);
            // Images beyond the drawn slots are kept but not shown.
            if (s > geometry.imageSlots.size())
                break;
            const QRectF rect = geometry.imageSlots.at(s - 1).translated(0, top);
            // An empty slot gets a null picture, which SlotItem draws as a dashed box.
            auto *slot = new SlotItem(rect, path.isEmpty() ? QImage() : slotPicture(path, rect.size()), p == m_currentPage);
            slot->setData(kPageRole, p);
            slot->setData(kSlotRole, s);
            if (!path.isEmpty())
                slot->setToolTip(path);
            m_scene->addItem(slot);
        }
        // The next page starts below this one after a 12 mm gap.
        top += geometry.page.height() + kPageGap;
    }
    // The scene rect is grown by one gap on every side, so the pages have a margin and fitWidth
    // scales to that width.
    m_scene->setSceneRect(m_scene->itemsBoundingRect().adjusted(-kPageGap, -kPageGap, kPageGap, kPageGap));
    m_view->fitWidth();
    refreshControls();
}

QPoint ReportView::revealSlot(int page, int slot)
{
    // A linear search over all items. With slot 0, a sheet, caption or text box of the page
    // matches, whichever the scene lists first.
    for (QGraphicsItem *item : m_scene->items())
        if (item->data(kPageRole).toInt() == page && item->data(kSlotRole).toInt() == slot) {
            m_view->ensureVisible(item, 4, 4);
            // Mapped after ensureVisible has scrolled, so the point is where the slot now shows in
            // the viewport.
            return m_view->mapFromScene(item->sceneBoundingRect().center());
        }
    return {-1, -1};
}
