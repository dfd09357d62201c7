/*
 * Shows an exam's stages in a checkable list and hosts one stage window at a time for the selected
 * stage, acting as that window's StageContext. Iniciar follows or opens the exam, fills the list
 * and opens the initial stage. A click goes through processClick, which saves and closes the open
 * window with FormFechar, loads the new stage into m_stage and opens its kind's window with
 * FormAbrir. Ticking a stage runs processCheck, which tests the order rules against the
 * neighbouring stages before writing the ready mark. m_suppressList and m_suppressChecks mark
 * programmatic changes so that the signal handlers ignore them.
 */
#include "report/stages/frmEtapas.h"

#include "app/BasVellumar.h"
#include "app/ConfigReader.h"
#include "app/exam/CurrentExam.h"
#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/StringTable.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "report/stages/ExamStageList.h"
#include "report/stages/StageKinds.h"
#include "report/stages/StageRecords.h"
#include "report/stages/StageRules.h"
#include "report/stages/StageWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Item data roles: the stage id, and the ready mark as last stored, which itemChanged compares
// with the shown check to tell a real toggle.
constexpr int StageIdRole = Qt::UserRole;
constexpr int ReadyRole = Qt::UserRole + 1;
// Seven page links at most are built; fillPages hides the ones beyond the exam's page count.
constexpr int MaxPages = 7;

// The number DataObject shows for a driver error: the native code when it is one.
int errorNumber(const QSqlError &error)
{
    bool ok = false;
    // A native code that does not parse as an integer gives -1.
    const int number = error.nativeErrorCode().toInt(&ok);
    return ok ? number : -1;
}

// The sound icon of the style, or a drawn one when the style has none.
QIcon soundIcon(bool present)
{
    const QString file = ConfigReader::current().value(ConfigKeys::InterfacePicturesFolder)
                         + (present ? QStringLiteral("ico_som.bmp") : QStringLiteral("ico_som2.bmp"));
    // A picture file in the configured folder wins over the drawn fallback.
    if (QFileInfo::exists(file))
        return QIcon(file);
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(present ? QColor(40, 40, 40) : QColor(170, 170, 170));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(7, 7), QPoint(12, 3), QPoint(12, 17), QPoint(7, 13), QPoint(3, 13)}));
    if (present) {
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.setBrush(Qt::NoBrush);
        // Qt angles are in sixteenths of a degree: each arc runs from -60 to +60 degrees, drawing
        // the two sound waves.
        p.drawArc(QRect(10, 5, 6, 10), -60 * 16, 120 * 16);
        p.drawArc(QRect(10, 2, 9, 16), -60 * 16, 120 * 16);
    }
    return QIcon(pixmap);
}

} // namespace

frmEtapas::frmEtapas(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmEtapas"));
    setWindowTitle(st(Str::StagesCaption));
    // Registering here means StageKinds::make finds the built-in kinds when a stage opens; repeat
    // calls keep the makers already set.
    StageKinds::registerBuiltIn();

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lvwEtapas"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumWidth(170);

    m_print = new QCheckBox(st(Str::PrintStageTip), this);
    m_print->setObjectName(QStringLiteral("chkImprimir"));
    m_print->setToolTip(st(Str::PrintStageHelp));
    m_highlight = new QCheckBox(st(Str::HighlightCaption), this);
    m_highlight->setObjectName(QStringLiteral("chkBox"));
    m_highlight->setToolTip(st(Str::HighlightTip));

    // The recorder of the stage window arrives with the audio work; until then
    // the icon only tells whether the exam has a recording.
    m_audio = new QToolButton(this);
    m_audio->setObjectName(QStringLiteral("picSom"));
    m_audio->setToolTip(st(Str::ExamAudioTip));
    m_audio->setAutoRaise(true);
    m_audio->setIcon(soundIcon(false));
    m_audio->setEnabled(false);

    auto *pagesRow = new QHBoxLayout;
    pagesRow->setSpacing(2);
    auto *pagesCaption = new QLabel(st(Str::PagePreview), this);
    auto *pagesBox = new QVBoxLayout;
    pagesBox->addWidget(pagesCaption);
    for (int p = 1; p <= MaxPages; ++p) {
        if (p > 1) {
            auto *dash = new QLabel(QStringLiteral("-"), this);
            m_dashes << dash;
            pagesRow->addWidget(dash);
        }
        auto *label = new QLabel(QString::number(p), this);
        label->setObjectName(QStringLiteral("lblPágina%1").arg(p));
        label->setCursor(Qt::PointingHandCursor);
        label->setStyleSheet(QStringLiteral("color: #1a4f9c; text-decoration: underline;"));
        // The form's eventFilter turns a left click on a page label into a preview of that page.
        label->installEventFilter(this);
        m_pages << label;
        pagesRow->addWidget(label);
    }
    pagesRow->addStretch();
    pagesBox->addLayout(pagesRow);

    m_leave = new QPushButton(st(Str::LeaveCaption), this);
    m_leave->setObjectName(QStringLiteral("cmdSair"));

    auto *left = new QVBoxLayout;
    left->addWidget(m_list, 1);
    left->addWidget(m_print);
    left->addWidget(m_highlight);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_audio);
    bottom->addLayout(pagesBox, 1);
    left->addLayout(bottom);
    left->addWidget(m_leave);

    m_host = new QWidget(this);
    m_host->setObjectName(QStringLiteral("stageWindowHost"));
    m_hostLayout = new QVBoxLayout(m_host);
    m_hostLayout->setContentsMargins(0, 0, 0, 0);

    auto *main = new QHBoxLayout(this);
    main->addLayout(left);
    main->addWidget(m_host, 1);

    // Selection changes made by selectItem or fillList set m_suppressList and are ignored here.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        if (!m_suppressList)
            processClick(current);
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // A click on the stage already held saves its window.
        if (!m_suppressList && item && item->data(StageIdRole).toInt() == m_stage.id())
            FormSalvar();
    });
    // itemChanged fires for any data change; only a check state that differs from the stored
    // ReadyRole counts as a toggle. putBack and the ReadyRole updates run under m_suppressList.
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const bool checked = item->checkState() == Qt::Checked;
        if (m_suppressList || checked == item->data(ReadyRole).toBool())
            return;
        processCheck(item);
    });
    connect(m_print, &QCheckBox::clicked, this, [this](bool checked) { setPrint(checked); });
    connect(m_highlight, &QCheckBox::clicked, this, [this](bool checked) { setHighlight(checked); });
    connect(m_leave, &QPushButton::clicked, this, [this] { Sair(); });

    // An application-wide filter sees the key releases of every widget; eventFilter keeps only
    // those inside this form. The destructor removes the filter again.
    qApp->installEventFilter(this);
}

frmEtapas::~frmEtapas()
{
    qApp->removeEventFilter(this);
}

bool frmEtapas::areaAllowed()
{
    if (Permissions::ProfileAreaAllowed(6))
        return true;
    Messages::warn(QStringLiteral("Usuário não tem permissão para acessar a área de etapas."));
    return false;
}

void frmEtapas::setExam(CurrentExam *exam)
{
    // Only remembered here: Iniciar follows this exam when it is open on the same number, and
    // otherwise opens an exam of its own.
    m_setExam = exam;
}

CurrentExam *frmEtapas::exam() const
{
    return m_exam;
}

const ExamState &frmEtapas::examState() const
{
    // With no exam followed, every getter reads a default-constructed state.
    static const ExamState none;
    return m_exam ? m_exam->state() : none;
}

void frmEtapas::follow(CurrentExam *exam)
{
    // Returning early keeps the changed signal connected only once.
    if (m_exam == exam)
        return;
    // Only the old exam's connections to this form are dropped, so a replaced exam stops driving
    // applySignature.
    if (m_exam)
        disconnect(m_exam, nullptr, this, nullptr);
    m_exam = exam;
    connect(exam, &CurrentExam::changed, this, [this](ExamChanges changes) {
        // Another exam opened there is this window's concern only at its next Iniciar.
        if (changes.testFlag(ExamChange::Signature) && !changes.testFlag(ExamChange::Opened))
            applySignature();
    });
}

QString frmEtapas::Número_Exame() const
{
    return examState().number;
}

QDate frmEtapas::Data_Exame() const
{
    const QDate date = examState().date;
    return date.isValid() ? date : QDate::currentDate();
}

int frmEtapas::ID_Paciente() const
{
    return examState().patientId;
}

int frmEtapas::ID_Exame_Tipo() const
{
    return examState().typeCode;
}

int frmEtapas::ID_Convênio() const
{
    // The exam names its health plan; the row is found when asked, so it follows a change of the name.
    const QString name = examState().healthPlan;
    // A null name means the exam names no health plan, giving 0 without a lookup.
    return name.isNull() ? 0 : BasVellumar::ConvenioIdByName(name);
}

int frmEtapas::ID_Convenio_Plano() const
{
    return examState().healthPlanPlanId;
}

bool frmEtapas::Exame_Assinado() const
{
    return examState().isSigned;
}

bool frmEtapas::Iniciar(const QString &examNumber, int initialStageId)
{
    // A stage window that cannot save keeps its stage; nothing else starts under it.
    if (!FormFechar())
        return false;
    // Forgetting the stage and the caret positions first keeps the new exam from reusing positions
    // stored under another exam's stage orders.
    m_stage.clear();
    m_carets.clear();
    // Visibility follows the permissions at each Iniciar; the enabled state follows the signature
    // further down.
    m_print->setVisible(Permissions::Verifica_Permissão(QStringLiteral("AlterarImpressaodaEtapa")) != 0);
    m_highlight->setVisible(Permissions::Verifica_Permissão(QStringLiteral("AlterarDestaqueDeLinhasaoRedordaEtapa")) != 0);

    // The host's exam is shared only when it is open on the same number; otherwise this form reads
    // the exam itself and owns it.
    if (m_setExam && m_setExam->isOpen() && m_setExam->number() == examNumber) {
        follow(m_setExam);
        // follow has already moved m_exam away from the owned exam, so dropping that exam leaves
        // no dangling pointer.
        m_ownExam.reset();
    } else {
        // A failed read leaves the exam shown so far in place.
        auto own = std::make_unique<CurrentExam>(ConnectionHolder::database());
        if (!own->open(examNumber)) {
            // An error is shown only when the driver reported one; a plain miss returns false
            // without a message.
            if (own->lastError().isValid())
                Messages::error(QStringLiteral("Ao obter dados do exame para se carregar a etapa, ocorreu o seguinte erro: "),
                                errorNumber(own->lastError()), own->lastError().text().trimmed());
            return false;
        }
        follow(own.get());
        // Moved in only after follow, so m_exam already points at the new exam when the previously
        // owned one is destroyed here.
        m_ownExam = std::move(own);
    }

    m_print->setEnabled(!Exame_Assinado());
    m_highlight->setEnabled(!Exame_Assinado());
    m_obeyOrder = StageExam::obeyOrder(Número_Exame());

    fillList();
    // An exam with no listed stages cannot show, so Iniciar fails.
    if (m_list->count() == 0)
        return false;

    const QString audio = ConfigReader::current().value(ConfigKeys::AudioFolder) + Número_Exame() + QStringLiteral(".wav");
    m_hasSound = QFileInfo::exists(audio);
    m_audio->setIcon(soundIcon(m_hasSound));

    // An initial id that is not in the list, or 0, falls back to the first listed stage.
    QListWidgetItem *initial = initialStageId > 0 ? itemOf(initialStageId) : nullptr;
    if (!initial)
        initial = m_list->item(0);
    // selectItem suppresses the signal, so processClick runs once, through this explicit call.
    selectItem(initial);
    processClick(initial);

    fillPages();
    return true;
}

void frmEtapas::fillList()
{
    // Clearing and adding items emit currentItemChanged and itemChanged; the flag keeps them from
    // opening windows or toggling the ready mark.
    m_suppressList = true;
    m_list->clear();
    ExamStageList stages;
    stages.load(Número_Exame());
    for (const ExamStageList::Item &s : stages.listed()) {
        auto *item = new QListWidgetItem(s.name, m_list);
        // Checkable, so the ready mark can be toggled in the list itself.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setData(StageIdRole, s.id);
        item->setData(ReadyRole, s.ready);
        item->setCheckState(s.ready ? Qt::Checked : Qt::Unchecked);
    }
    m_suppressList = false;
}

void frmEtapas::fillPages()
{
    const int pages = StageExam::pageCount(Número_Exame());
    // For example, 9 pages show links 1 to 7 and six dashes, 3 pages show three links and two
    // dashes, and 0 pages hide every link and dash.
    const int shown = qMin(pages, MaxPages);
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages.at(i)->setVisible(i < shown);
    for (int i = 0; i < m_dashes.size(); ++i)
        m_dashes.at(i)->setVisible(i < shown - 1);
}

QStringList frmEtapas::pageLabels() const
{
    QStringList out;
    // Only labels that are not hidden count, which matches what fillPages left visible.
    for (QLabel *label : m_pages)
        if (!label->isHidden())
            out << label->text();
    return out;
}

int frmEtapas::dashCount() const
{
    int n = 0;
    for (QLabel *dash : m_dashes)
        n += dash->isHidden() ? 0 : 1;
    return n;
}

QListWidgetItem *frmEtapas::itemOf(int stageId) const
{
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(StageIdRole).toInt() == stageId)
            return m_list->item(i);
    return nullptr;
}

QList<int> frmEtapas::listedStageIds() const
{
    QList<int> ids;
    for (int i = 0; i < m_list->count(); ++i)
        ids << m_list->item(i)->data(StageIdRole).toInt();
    return ids;
}

bool frmEtapas::isListedReady(int stageId) const
{
    const QListWidgetItem *item = itemOf(stageId);
    // Reads the check state shown, which can be a toggle that has not been stored yet.
    return item && item->checkState() == Qt::Checked;
}

int frmEtapas::selectedStageId() const
{
    const QListWidgetItem *item = m_list->currentItem();
    return item ? item->data(StageIdRole).toInt() : 0;
}

void frmEtapas::selectItem(QListWidgetItem *item)
{
    m_suppressList = true;
    m_list->setCurrentItem(item);
    m_suppressList = false;
}

void frmEtapas::selectStage(int stageId)
{
    QListWidgetItem *item = itemOf(stageId);
    if (!item)
        return;
    // Choosing the stage already selected saves its window, like a second click in the list.
    if (m_list->currentItem() == item) {
        FormSalvar();
        return;
    }
    selectItem(item);
    processClick(item);
}

void frmEtapas::processClick(QListWidgetItem *item)
{
    if (!item) {
        FormFechar();
        return;
    }
    const int id = item->data(StageIdRole).toInt();
    // The same stage again is saved rather than reopened. The nonzero check keeps an item with id
    // 0 from matching an empty m_stage.
    if (id == m_stage.id() && m_stage.id() != 0) {
        FormSalvar();
        return;
    }
    // The open window saves on closing; while it refuses, its stage stays selected.
    if (!FormFechar()) {
        // Puts the selection back on the stage whose window refused to close, without triggering
        // another click.
        selectItem(itemOf(m_stage.id()));
        return;
    }
    // loadById returning false with no error set means the row was not found, which gets its own
    // warning.
    if (!m_stage.loadById(id)) {
        if (m_stage.hasError())
            Messages::error(Messages::failedWhile(QStringLiteral("carregar a etapa")), m_stage.lastErrorNumber(),
                            m_stage.lastErrorText());
        else
            Messages::warn(QStringLiteral("Etapa não localizada."));
        m_stage.clear();
        FormFechar();
        return;
    }
    // The check boxes show the newly loaded stage before its window opens.
    refreshCheckBoxes();
    // A kind without a maker, or a window whose Iniciar fails, leaves no window open.
    if (!FormAbrir(m_stage.kind()))
        FormFechar();
}

void frmEtapas::refreshCheckBoxes()
{
    m_suppressChecks = true;
    m_print->setChecked(m_stage.print());
    // The highlight applies only to a printed stage: an unprinted one shows the box unchecked and
    // disabled, whatever its row holds.
    if (m_stage.print()) {
        StageHighlightRecord highlight;
        // A stage without a highlight row loads as unchecked.
        highlight.load(m_stage.id());
        m_highlight->setChecked(highlight.box());
        m_highlight->setEnabled(!Exame_Assinado());
    } else {
        m_highlight->setChecked(false);
        m_highlight->setEnabled(false);
    }
    m_suppressChecks = false;
}

bool frmEtapas::FormAbrir(int kind)
{
    // Any window still open is saved and closed first, so the host holds at most one stage window.
    if (!FormFechar())
        return false;
    StageWindow *window = StageKinds::make(kind, this, m_host);
    if (!window)
        return false;
    m_window = window;
    // The window is in the layout while Iniciar runs; if Iniciar fails, the window is deleted at
    // once and never shown.
    m_hostLayout->addWidget(window);
    window->setEnabled(true);
    if (!window->Iniciar()) {
        m_window = nullptr;
        delete window;
        return false;
    }
    window->show();
    window->Foco_Inicial();
    Q_EMIT stageOpened(m_stage.id(), kind);
    return true;
}

bool frmEtapas::FormSalvar()
{
    return !m_window || m_window->Exame_Etapa_Salvar();
}

bool frmEtapas::FormFechar()
{
    if (!m_window)
        return true;
    // Read before prepareClose, so the positions are those the user left in the window.
    const QList<int> carets = m_window->caretPositions();
    // A failed save keeps the window open unless its kind says it closes anyway.
    if (!m_window->prepareClose() && !m_window->closesDespiteSaveFailure())
        return false;
    // Keyed by the stage's order, so ManterFoco restores the carets when a window opens on the
    // same position again.
    if (!carets.isEmpty())
        m_carets.insert(m_stage.order(), carets);
    StageWindow *window = m_window;
    m_window = nullptr;
    window->hide();
    m_hostLayout->removeWidget(window);
    // m_window is cleared before the window goes, so nothing reaches the window while its deletion
    // is pending.
    window->deleteLater();
    return true;
}

void frmEtapas::FormControles()
{
    if (m_window)
        m_window->Exame_Etapa_Controles();
}

void frmEtapas::applySignature()
{
    m_print->setEnabled(!Exame_Assinado());
    m_highlight->setEnabled(!Exame_Assinado());
    // With no stage loaded, only the check boxes change.
    if (m_stage.id() != 0) {
        refreshCheckBoxes();
        // Text typed before the signature reaches the signed report only
        // through one who may alter signed reports.
        if (!Exame_Assinado() || Exame_Etapa_Permitir_Alterar())
            m_stage.setExamSigned(Exame_Assinado());
    }
    // The open window re-reads and re-locks its controls after the signature changed.
    FormControles();
}

void frmEtapas::ManterFoco(StageWindow *window)
{
    // Positions exist only for an order whose window closed with carets; otherwise nothing is
    // restored.
    if (window && m_carets.contains(m_stage.order()))
        window->restoreCaretPositions(m_carets.value(m_stage.order()));
}

void frmEtapas::processCheck(QListWidgetItem *item)
{
    const int id = item->data(StageIdRole).toInt();
    const bool newReady = item->checkState() == Qt::Checked;
    // putBack restores the check from ReadyRole, the last stored mark, under suppression so it is
    // not taken as a new toggle.
    auto putBack = [&] {
        m_suppressList = true;
        item->setCheckState(item->data(ReadyRole).toBool() ? Qt::Checked : Qt::Unchecked);
        m_suppressList = false;
    };
    auto relock = [&] {
        // Every kind saves and locks again, so a ready stage is read-only in every window.
        FormSalvar();
        FormControles();
    };

    // Nothing of a signed exam is saved on the way to that refusal.
    if (Exame_Assinado()) {
        Messages::warn(StageRules::refusalText(StageRules::ReadyRefusal::Signed));
        putBack();
        return;
    }

    // The toggled stage becomes the loaded one.
    if (m_list->currentItem() == item && m_stage.id() == id) {
        // Pending text of the open window is saved before the ready mark is written.
        FormSalvar();
    } else {
        selectItem(item);
        processClick(item);
        // Another stage is still loaded, because the open window refused to close or the load
        // failed, so the toggle is undone.
        if (m_stage.id() != id) {
            putBack();
            relock();
            return;
        }
    }

    std::optional<bool> previous, next;
    if (m_obeyOrder) {
        ExamStageRecord neighbour;
        // Order 0 has no previous stage. For example, the stage at order 2 reads orders 1 and 3; a
        // position with no row leaves its optional empty, which readyChange treats as no
        // constraint.
        if (m_stage.order() > 0 && neighbour.loadByPosition(Número_Exame(), m_stage.order() - 1))
            previous = neighbour.ready();
        if (neighbour.loadByPosition(Número_Exame(), m_stage.order() + 1))
            next = neighbour.ready();
    }
    const StageRules::ReadyRefusal refusal = StageRules::readyChange(Exame_Assinado(), m_obeyOrder, newReady, previous, next);
    if (refusal != StageRules::ReadyRefusal::None) {
        Messages::warn(StageRules::refusalText(refusal));
        putBack();
        relock();
        return;
    }
    // setReady refuses an exam signed since the stage was read; showSaveFailure reports that
    // refusal as a warning.
    if (!m_stage.setReady(newReady, Session::current().currentUserId)) {
        showSaveFailure(Messages::failedWhile(QStringLiteral("atualizar o status da etapa")), m_stage);
        putBack();
        relock();
        return;
    }
    m_suppressList = true;
    // ReadyRole now matches the shown check, so later itemChanged signals for this item are not
    // taken as toggles.
    item->setData(ReadyRole, newReady);
    m_suppressList = false;
    relock();
    Q_EMIT readyChanged(id, newReady);
}

void frmEtapas::setStageReady(int stageId, bool ready)
{
    QListWidgetItem *item = itemOf(stageId);
    // Setting the check state emits itemChanged, so this goes through the same checks and writes
    // as a toggle made by the user.
    if (item)
        item->setCheckState(ready ? Qt::Checked : Qt::Unchecked);
}

bool frmEtapas::Exame_Etapa_Permitir_Alterar()
{
    StageRules::AlterInputs in;
    in.alterAfterSigned = Permissions::Verifica_Permissão(QStringLiteral("AlterarLaudoAposAssinado")) != 0;
    // Returns before reading the stage's access level and neighbours, since mayAlter would allow
    // the change anyway.
    if (in.alterAfterSigned)
        return true;
    in.accessLevel = Permissions::ProfileStageAccess(m_stage.configurationId());
    in.ready = m_stage.ready();
    in.examSigned = Exame_Assinado();
    in.obeyOrder = m_obeyOrder;
    // The previous stage is read only when the order is obeyed. Order 0, or no stage at order - 1,
    // leaves previousReady empty, which mayAlter treats as permitted.
    if (m_obeyOrder && m_stage.order() > 0) {
        ExamStageRecord previous;
        if (previous.loadByPosition(Número_Exame(), m_stage.order() - 1))
            in.previousReady = previous.ready();
    }
    return StageRules::mayAlter(in);
}

void frmEtapas::setPrint(bool print)
{
    if (m_suppressChecks)
        return;
    // With no stage there is nothing to mark, so the box is unticked again.
    if (m_stage.id() == 0) {
        Messages::warn(QStringLiteral("Selecione uma etapa."));
        m_suppressChecks = true;
        m_print->setChecked(false);
        m_suppressChecks = false;
        return;
    }
    if (!mayChangeFlag("AlterarImpressaodaEtapa"))
        return;
    // A change of the open window goes with it, so the print mark never overwrites it.
    FormSalvar();
    // Kept so that the record, and through refreshCheckBoxes the box, return to the stored value
    // when the save fails.
    const bool before = m_stage.print();
    m_stage.setPrint(print);
    if (!m_stage.save(Session::current().currentUserId)) {
        showSaveFailure(Messages::failedWhile(QStringLiteral("atualizar a etapa")), m_stage);
        m_stage.setPrint(before);
    }
    // Re-reads both boxes from the record and the highlight row, whatever the outcome of the save.
    refreshCheckBoxes();
}

void frmEtapas::setHighlight(bool box)
{
    // Reacts only to clicks by the user; m_suppressChecks marks refreshCheckBoxes's own changes.
    if (m_suppressChecks || m_stage.id() == 0)
        return;
    if (!mayChangeFlag("AlterarDestaqueDeLinhasaoRedordaEtapa"))
        return;
    StageHighlightRecord highlight;
    // Loaded first so the record carries the stage id even when no row exists yet; save then
    // inserts the row.
    highlight.load(m_stage.id());
    highlight.setBox(box);
    if (!highlight.save(Session::current().currentUserId)) {
        showSaveFailure(Messages::failedWhile(QStringLiteral("atualizar a propriedade imprimir box da etapa")), highlight);
        // The boxes are re-read only on failure, which puts the highlight box back to its stored
        // value.
        refreshCheckBoxes();
    }
}

// The flags are asked again when they change: the permission may have been
// taken away and the exam signed since the boxes were enabled.
bool frmEtapas::mayChangeFlag(const char *permission)
{
    // A permitted change on an unsigned exam goes ahead; otherwise the boxes return to the
    // record's state.
    if (Permissions::Verifica_Permissão(QString::fromLatin1(permission)) != 0 && !Exame_Assinado())
        return true;
    // A missing permission refuses without a message; only a signed exam gets an explanation.
    if (Exame_Assinado())
        Messages::warn(StageRules::refusalText(StageRules::ReadyRefusal::Signed));
    refreshCheckBoxes();
    return false;
}

void frmEtapas::showSaveFailure(const QString &context, const DataObject &record)
{
    // The signed-meanwhile refusal is shown as a warning with the record's own text, not as an
    // error with the context.
    if (record.lastErrorNumber() == ExamStageRecord::SignedMeanwhile)
        Messages::warn(record.lastErrorText());
    else
        Messages::error(context, record.lastErrorNumber(), record.lastErrorText());
}

void frmEtapas::previewPage(int page)
{
    if (Permissions::Verifica_Permissão(QStringLiteral("previsualizarimpressao")) == 0) {
        Messages::warn(QStringLiteral("O usuário não tem permissão para pré-visualizar a impressão."));
        return;
    }
    // A window that cannot save stops the preview request.
    if (!FormSalvar())
        return;
    Q_EMIT pagePreviewRequested(Número_Exame(), page);
}

bool frmEtapas::Sair()
{
    // A window that refuses to close keeps the form shown.
    if (!FormFechar())
        return false;
    hide();
    Q_EMIT left();
    return true;
}

void frmEtapas::moveSelection(int delta)
{
    const int row = m_list->currentRow() + delta;
    // F10 on the first row, or F11 on the last, does nothing.
    if (row < 0 || row >= m_list->count())
        return;
    QListWidgetItem *item = m_list->item(row);
    selectItem(item);
    processClick(item);
}

void frmEtapas::Form_KeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers)
    switch (key) {
    case Qt::Key_F3:
        Sair();
        break;
    case Qt::Key_F5:
    case Qt::Key_F6:
    case Qt::Key_F7:
        // The key's result is not used; a key the window does not handle simply does nothing.
        if (m_window)
            m_window->handleFunctionKey(key);
        break;
    case Qt::Key_F10:
        moveSelection(-1);
        break;
    case Qt::Key_F11:
        moveSelection(+1);
        break;
    default:
        // F8, F9 and Esc belong to the recorder, which the stage window does not hold yet.
        break;
    }
}

bool frmEtapas::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *label = qobject_cast<QLabel *>(watched);
        // Only the page labels map to a page; index 0 is page 1.
        const int page = label ? int(m_pages.indexOf(label)) : -1;
        if (page >= 0 && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            previewPage(page + 1);
            return true;
        }
    }
    // Key releases are taken only while the form is visible, so a hidden form ignores what the
    // application-wide filter sees.
    if (event->type() == QEvent::KeyRelease && isVisible()) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        const int key = keyEvent->key();
        // Escape and F3 to F11 are taken by key code; Form_KeyUp acts on only some of them, but
        // every one is consumed.
        const bool functionKey = key == Qt::Key_Escape || (key >= Qt::Key_F3 && key <= Qt::Key_F11);
        // Taken at its first widget, so a release travelling up to the parents counts once.
        if (functionKey && !keyEvent->isAutoRepeat() && widget && (widget == this || isAncestorOf(widget))) {
            Form_KeyUp(key, keyEvent->modifiers());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmEtapas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Delayed 200 ms, so the focus goes to the stage window after showing has finished.
    QTimer::singleShot(200, this, &frmEtapas::firstFocus);
}

void frmEtapas::closeEvent(QCloseEvent *event)
{
    // Closing the form is refused while the stage window cannot save.
    if (!FormFechar()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    Q_EMIT left();
}

void frmEtapas::firstFocus()
{
    // The window may have been closed or disabled during the 200 ms delay.
    if (m_window && m_window->isEnabled() && m_window->isVisible())
        m_window->Foco_Inicial();
}
