#pragma once

#include "media/pages/clsLaudo.h"
#include "media/pages/PageLayout.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class PageCanvasView;

// The page canvas of the report tab: the exam's report pages, each with its
// numbered layout whose slots hold images, and the buttons of the report.
// It keeps the arrangement in memory; the database is written only when the
// workspace saves the document it hands out (ExamPages::Layouts_Salvar).
//
// Events are signals. Those that carry a result take a pointer the handler
// may change (Assinar, LaudoPronto); the others are requests the workspace
// carries out. Attached to a clsLaudo, every event is re-raised by it.
//
// Pages and slots are counted from 1; slot n's control name is "Imagem<n>".
class ReportView : public QWidget, public ReportCanvas
{
    Q_OBJECT
public:
    // A thumbnail dragged from the image strip carries its tag under this type.
    static const QString ThumbnailMimeType;
    // A placed image dragged to another slot carries "page,slot" under this type.
    static const QString SlotMimeType;

    enum class Action { Print, Preview, PrinterSetup, Sign, Ready, RecordCd, AddPage, RemovePage };

    explicit ReportView(QWidget *parent = nullptr);
    ~ReportView() override;

    // Makes this view the canvas of `laudo` and re-raises its events there.
    void attach(clsLaudo *laudo);
    clsLaudo *laudo() const { return m_laudo; }

    // The folder of the "<number>.txt" layout files; their slots are drawn.
    // A layout without a file keeps as many slots as it was given images.
    void setLayoutsFolder(const QString &folder);
    QString layoutsFolder() const { return m_layoutsFolder; }
    // The geometry used for a layout number.
    PageLayout layout(int number) const;

    // The arrangement as an exam layouts document: slots in order up to the
    // last filled one, an empty slot before it as "UNDEFINED".
    QString document() const;
    // The arrangement differs from the one loaded (or last marked saved).
    bool isChanged() const;
    void markUnchanged();
    bool isNewExam() const { return m_newExam; }

    // A signed exam the user may not change: drops, moves and page edits are
    // refused.
    void setArrangementLocked(bool locked);
    bool isArrangementLocked() const { return m_locked; }

    int pageCount() const { return int(m_pages.size()); }
    int pageLayout(int page) const;
    int slotCount(int page) const;
    // The full image paths of a page's slots; "" for an empty slot.
    QStringList slotPaths(int page) const;
    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int page);

    static QString slotName(int slot);
    static int slotIndex(const QString &name);   // 0 when not a slot name

    // Page edits; false when refused (locked, no such page, not allowed).
    bool addPage(int layoutNumber);
    // Needs the may-remove-page flag ("RemoverPagina"); the last page stays.
    bool removePage(int page);
    bool setPageLayout(int page, int layoutNumber);
    // Moves an image to another slot; an image already there takes its place.
    bool moveImage(int fromPage, int fromSlot, int toPage, int toSlot);
    bool clearSlot(int page, int slot);
    // A strip thumbnail let go over a slot: raises ImagemDragDrop; the
    // workspace answers with DragDropTrocarImagem (or refuses a video).
    bool dropThumbnail(int page, int slot);

    // Reads the slot pictures again (an image file was edited in place).
    void refreshPictures();

    // Presses a button of the view, as the user would.
    void trigger(Action action);
    QAbstractButton *button(Action action) const;
    QGraphicsView *pageView() const;
    // Scrolls a slot into sight and returns its centre in the page view's
    // viewport coordinates; (-1, -1) when there is no such slot.
    QPoint revealSlot(int page, int slot);

    const ReportCanvas::State &state() const { return m_state; }
    // The screen-layout type given at start (or through Resolucao).
    int resolution() const { return m_resolution; }
    // The user's preferred layouts, in order; with `restrict` and at least
    // one of them, the layout list offers only those.
    void setPreferredLayouts(const QList<int> &preferred, bool restrict);
    // The layout numbers the layout list offers, in order.
    QList<int> offeredLayouts() const;
    // The button whose menu marks layouts as preferred.
    QToolButton *preferredLayoutsButton() const { return m_preferredButton; }

    // The stage grid: entries as given to setStageGrid.
    int stageCount() const { return int(m_stages.size()); }
    // A stage's name and login as the grid shows them; "" beyond the last.
    QString stageName(int row) const { return row >= 0 && row < m_stages.size() ? m_stages.at(row).name : QString(); }
    QString stageLogin(int row) const { return row >= 0 && row < m_stages.size() ? m_stages.at(row).login : QString(); }

    // ReportCanvas
    void start(int resolutionType) override;
    void stateChanged(const ReportCanvas::State &state) override;
    void loadDocument(const QString &document, bool newExam) override;
    QString rawDocument() const override;
    bool layoutComplete() const override;
    QString stageId(const QString &entry) const override;
    void addImage(const QString &fullPath) override;
    void replaceImage(const QString &oldFullPath, const QString &newFullPath) override;
    void dropImage(int pageNumber, const QString &slotName, const QString &fullPath) override;
    void removeImage(const QString &fileName) override;
    void setStageGrid(const QString &text) override;
    void showAt(const QPoint &screenTopLeft) override;
    void hideCanvas() override;
    void documentSaved() override { markUnchanged(); }

signals:
    void Imprimir(int pagina);
    void Assinar(bool *assinado);
    void PreVisualizar(int pagina);
    void ImpressoraConfigurar();
    void GravarCD();
    void ImagemDragDrop(int pagina, const QString &controle);
    void LaudoPronto(bool *pronto);
    void ImprimircomLogotipoDescritivo(bool valor);
    void ImprimircomLogotipoFotografico(bool valor);
    void EtapaAbrir(int idEtapa);
    void ImagemSelecionada(const QString &imagem);
    void FormatacaoEtapaTitulo(int formato);
    // The arrangement was edited (not raised by loading).
    void arrangementChanged();
    // The user marked a layout as preferred or took the mark off (needs
    // PodeSelecionarLayoutsPreferidos); the workspace stores it and answers
    // with setPreferredLayouts.
    void LayoutPreferidoAlterado(int layout, bool preferido);

private:
    friend class PageCanvasView;

    struct Page {
        int layout = 11;
        QStringList images;   // one entry per slot, "" when empty
    };
    struct Stage {
        int id = 0;
        bool ready = false;
        QString name, login, date;
    };

    bool validSlot(int page, int slot) const;
    bool editable() const;
    void fitSlots(Page &page) const;
    void edited();
    void rebuild();
    void refreshControls();
    void fillLayoutList();
    QImage slotPicture(const QString &path, const QSizeF &box);
    void applySigned(bool value);
    void applyReady(bool value);

    QPointer<clsLaudo> m_laudo;
    ReportCanvas::State m_state;
    QString m_layoutsFolder;
    QHash<int, PageLayout> m_layouts;
    QList<Page> m_pages;
    QList<Stage> m_stages;
    QString m_baseline;
    bool m_newExam = false;
    int m_resolution = 0;
    bool m_locked = false;
    int m_currentPage = 0;
    QHash<QString, QImage> m_pictures;

    QGraphicsScene *m_scene = nullptr;
    PageCanvasView *m_view = nullptr;
    QHash<int, QAbstractButton *> m_buttons;
    QComboBox *m_layoutList = nullptr;
    QToolButton *m_preferredButton = nullptr;
    QList<int> m_preferred;
    bool m_restrictToPreferred = false;
    QComboBox *m_titleFormat = nullptr;
    QCheckBox *m_logoText = nullptr;
    QCheckBox *m_logoImages = nullptr;
    QLabel *m_pageLabel = nullptr;
    QTreeWidget *m_stageGrid = nullptr;
    bool m_updating = false;
};
