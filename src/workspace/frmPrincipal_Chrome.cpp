// The main window's frame: its controls and their captions and pictures, the
// buttons of the registered actions, the tabs, the keys, moving the window,
// log-off and exit.

#include "app/BasVellumarWindows.h"
#include "app/ClinicFolders.h"
#include "app/InterfacePictures.h"
#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/startup/ServerSession.h"
#include "app/StringTable.h"
#include "app/WindowDragHandle.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/fieldpanel/FieldPanel.h"
#include "workspace/ExamListModel.h"
#include "workspace/ExamListQuery.h"
#include "workspace/frmPrincipal.h"
#include "workspace/frmSair.h"
#include "workspace/mediaarea/ExamCaptureTab.h"
#include "workspace/mediaarea/ExamMediaArea.h"
#include "workspace/WorkspaceActions.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSizePolicy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Timer1's interval while no exit animation runs; onTimer1 sets it back once the animation has
// returned to its first frame.
constexpr int kIdleExitInterval = 800;
// Milliseconds between frames of the exit button's animation, so the six forward frames take about
// 336 ms before the exit window opens.
constexpr int kFrameInterval = 56;
// Frame count of the exit animation: pictures "Sair1.bmp" to "Sair6.bmp" play forward, and the
// exit window opens on the last one.
constexpr int kExitFrames = 6;

// A box the user types into keeps its arrow and letter keys; function keys
// always reach the window.
bool isTextEntry(const QWidget *widget, int key)
{
    // A null widget is never text entry, and F1 to F35 are excluded first, so those keys reach the
    // window even from inside an edit box.
    if (!widget || (key >= Qt::Key_F1 && key <= Qt::Key_F35))
        return false;
    // A combo box counts only when it is editable; a fixed list leaves its keys to the window.
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    // Item views are included so that arrow keys move through a list instead of reaching the
    // window's actions or the media area.
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QAbstractItemView *>(widget);
}

// Sets the wait cursor for the lifetime of one object; the destructor restores it on every return
// path, early returns included.
struct BusyPointer
{
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

QString pictures()
{
    // The current clinic's interface pictures folder; every picture file name is appended to this
    // string as it stands.
    return ClinicFolders::current().interfacePictures;
}

QLabel *pictureLabel(QWidget *parent, const char *name, int size, const QString &tip = QString())
{
    // The label is parented to the given widget, which owns it.
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Square and fixed, with scaled contents, so a picture of any size is stretched to size by
    // size pixels.
    label->setFixedSize(size, size);
    label->setScaledContents(true);
    // An empty tip leaves the label without a tooltip.
    if (!tip.isEmpty())
        label->setToolTip(tip);
    return label;
}

// A button shows its picture; without one, the first letter of its tip.
void showButtonFace(QAbstractButton *button)
{
    const QString tip = button->toolTip();
    // The accessible name follows the tip, so a button drawn only as a picture still has a name.
    button->setAccessibleName(tip);
    // With no icon the text is the tip's first character, e.g. tip "Ajuda" gives "A", and an empty
    // tip gives an empty face; with an icon the text is cleared so only the picture shows.
    button->setText(button->icon().isNull() ? tip.left(1) : QString());
}

} // namespace

// --- Controls ----------------------------------------------------------------

void frmPrincipal::buildControls()
{
    // The window's size is fixed from m_layout, so the background geometry taken from rect() below
    // never needs updating.
    setFixedSize(m_layout.width(), m_layout.height());
    // Created before every other child so it lies beneath them; it is not put in any layout.
    m_background = new QLabel(this);
    m_background->setObjectName(QStringLiteral("imgFundo"));
    m_background->setScaledContents(true);
    m_background->setGeometry(rect());
    // This colour shows whenever loadPictures finds no background picture.
    m_background->setStyleSheet(QStringLiteral("background: #e9eef2;"));

    // Actions are registered before the top bar is built, because buildActionButtons makes buttons
    // only for actions already in WorkspaceActions::all().
    WorkspaceActions::registerBuiltIn();
    // The top bar's layout is built now but attached to the workspace further down.
    QHBoxLayout *top = buildTopBar();

    // The five tabs; the areas other than "Cadastro" are filled by their own windows.
    CtlTab1 = new QTabWidget(this);
    // Tabs are added in the order of tabNames, so page i has index i and object name "tab<i>"; the
    // Tab constants used elsewhere pick pages by that index.
    CtlTab1->setObjectName(QStringLiteral("CtlTab1"));
    const QStringList tabNames{QStringLiteral("Padrão"), QStringLiteral("Cadastro"), QStringLiteral("Consulta"),
                               QStringLiteral("Laudo"), QStringLiteral("Captura")};
    for (int i = 0; i < tabNames.size(); ++i) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("tab") + QString::number(i));
        CtlTab1->addTab(page, tabNames.at(i));
    }
    // Runs after the tabs exist, since it fills the Cadastro page, and after buildTopBar, since it
    // gives DBCombo_Exame the list model.
    buildExamTab();

    // The workspace and, in its place while a report is written, the stage window.
    m_workspace = new QWidget(this);
    // The workspace stacks the top bar above the tabs, and the tabs take all spare height.
    m_workspace->setObjectName(QStringLiteral("workspaceArea"));
    auto *workspace = new QVBoxLayout(m_workspace);
    workspace->setContentsMargins(0, 0, 0, 0);
    workspace->addLayout(top);
    workspace->addWidget(CtlTab1, 1);
    // The stacked widget starts with the workspace as its only page.
    m_stageArea = new QStackedWidget(this);
    m_stageArea->setObjectName(QStringLiteral("stageArea"));
    m_stageArea->addWidget(m_workspace);
    // The window's own layout holds only the stacked widget; the background label stays outside
    // it.
    auto *main = new QVBoxLayout(this);
    main->addWidget(m_stageArea, 1);

    // Connections are made only once every control they name exists.
    connect(CtlTab1, &QTabWidget::currentChanged, this, &frmPrincipal::onTabChanged);
    connect(btnSair, &QToolButton::clicked, this, &frmPrincipal::onExitClicked);
    connect(imgHelp, &QToolButton::clicked, this, [] {
        // The help page is opened with the desktop's handler only when the file exists; otherwise
        // the click does nothing.
        const QString help = ClinicFolders::current().help + QStringLiteral("default.htm");
        if (QFileInfo::exists(help))
            QDesktopServices::openUrl(QUrl::fromLocalFile(help));
    });
    connect(BtnMinimizar, &QToolButton::clicked, this, &QWidget::showMinimized);
}

// Drag handle, exam number, patient, signed mark, signal, messages, the top
// bar's actions, log-off, help, minimize and exit.
QHBoxLayout *frmPrincipal::buildTopBar()
{
    picFRMMover = pictureLabel(this, "picFRMMover", 24, QStringLiteral("Segure e arraste para mover o programa"));
    picFRMMover->setCursor(Qt::SizeAllCursor);
    picFRMMover->setStyleSheet(QStringLiteral("background: #8aa1b1;"));
    // The drag handle watches picFRMMover and is owned by the window.
    auto *drag = new WindowDragHandle(picFRMMover, this);
    // The live picture is drawn where the window was: it must be off first.
    drag->setMayStart([this] {
        // The drag is refused only on the Captura tab with a media area whose capture tab shows a
        // live picture; any other state lets the move start.
        if (CtlTab1->currentIndex() == TabCaptura && m_media && m_media->capture() && m_media->capture()->isLive()) {
            Messages::show(QStringLiteral("Desabilite a câmera para poder mover o formulário."), Messages::attentionTitle());
            return false;
        }
        return true;
    });
    // The window embedded in the current tab waits hidden while the main window moves.
    connect(drag, &WindowDragHandle::started, this, [this] {
        // Only Padrão, Consulta and Laudo hide their page; Cadastro and Captura stay shown during
        // the move.
        const int tab = CtlTab1->currentIndex();
        if (tab == TabPadrao || tab == TabConsulta || tab == TabLaudo)
            m_hiddenForMove = CtlTab1->currentWidget();
        // m_hiddenForMove is cleared when each move ends, so here it is null unless one of those
        // tabs was just taken.
        if (m_hiddenForMove)
            m_hiddenForMove->hide();
    });
    connect(drag, &WindowDragHandle::moved, this, [this](const QPoint &at) {
        // The hidden page is shown again and forgotten before the new position is saved.
        if (m_hiddenForMove)
            m_hiddenForMove->show();
        m_hiddenForMove.clear();
        // The window's new top-left corner is stored through BasVellumar.
        BasVellumar::SaveWindowPosition(at.x(), at.y());
    });
    DBCombo_Exame = new QComboBox(this);
    DBCombo_Exame->setObjectName(QStringLiteral("DBCombo_Exame"));
    // Editable so that an exam number can be typed; NoInsert keeps typed text out of the shared
    // list model, and Return is handled by onComboTyped.
    DBCombo_Exame->setEditable(true);
    DBCombo_Exame->setInsertPolicy(QComboBox::NoInsert);
    DBCombo_Exame->setMinimumWidth(140);
    lblPaciente = new QLabel(this);
    lblPaciente->setObjectName(QStringLiteral("lblPaciente"));
    lblPaciente->setMinimumWidth(200);
    picExameAssinado = pictureLabel(this, "picExameAssinado", 24);
    Picture_Sinal = pictureLabel(this, "Picture_Sinal", 20, QStringLiteral("Atualizar a lista de exames"));
    // Clicks on this picture are taken in eventFilter and run onSignalClicked.
    Picture_Sinal->installEventFilter(this);
    picMSG = pictureLabel(this, "picMSG", 20, QStringLiteral("Mensagens"));
    // Starts disabled.
    picMSG->setEnabled(false);
    lblLogOff = new QLabel(this);
    lblLogOff->setObjectName(QStringLiteral("lblLogOff"));
    lblLogOff->setCursor(Qt::PointingHandCursor);
    lblLogOff->setStyleSheet(QStringLiteral("text-decoration: underline;"));
    lblLogOff->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    // The label acts as a link; its left click is taken in eventFilter and runs onLogOffClicked.
    lblLogOff->installEventFilter(this);
    // Takes the member pointer by reference so the new button is stored in it.
    auto tool = [this](QToolButton *&button, const char *name, const QString &text, const QString &tip) {
        button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setToolTip(tip);
    };
    tool(imgHelp, "imgHelp", QStringLiteral("?"), QStringLiteral("Ajuda"));
    tool(BtnMinimizar, "BtnMinimizar", QStringLiteral("_"), QStringLiteral("Minimizar"));
    // The exit button's tooltip comes from fillCaptions and its picture from loadPictures.
    tool(btnSair, "btnSair", QStringLiteral("Sair"), QString());
    btnSair->setAutoRaise(true);

    // Left to right: handle, exam combo, patient (taking the spare width), marks, the top bar's
    // action buttons, then log-off, help, minimize and exit at the right end.
    auto *top = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{picFRMMover, DBCombo_Exame})
        top->addWidget(w);
    top->addWidget(lblPaciente, 1);
    for (QWidget *w : std::initializer_list<QWidget *>{picExameAssinado, Picture_Sinal, picMSG})
        top->addWidget(w);
    buildActionButtons(top, int(WorkspaceAction::Place::TopBar));
    for (QWidget *w : std::initializer_list<QWidget *>{lblLogOff, imgHelp, BtnMinimizar, btnSair})
        top->addWidget(w);
    return top;
}

// "Cadastro": the list options and the list on the left; the buttons, the
// exam data panel and the publication panel on the right.
void frmPrincipal::buildExamTab()
{
    QWidget *cadastro = CtlTab1->widget(TabCadastro);
    // Each option pairs a box and a label; the label's event filter makes a click on it click the
    // box, and every click reaches onListOptionClicked with that box.
    auto option = [this, cadastro](QCheckBox *&box, QLabel *&label, const QString &name, const QString &text) {
        box = new QCheckBox(cadastro);
        box->setObjectName(QStringLiteral("chk") + name);
        label = new QLabel(text, cadastro);
        label->setObjectName(QStringLiteral("lbl") + name);
        label->installEventFilter(this);
        connect(box, &QCheckBox::clicked, this, [this, box] { onListOptionClicked(box); });
    };
    option(chkPaciente_Exibir, lblPaciente_Exibir, QStringLiteral("Paciente_Exibir"), QStringLiteral("Paciente"));
    option(chkHoje, lblHoje, QStringLiteral("Hoje"), QStringLiteral("Hoje"));
    option(chkOrdenar, lblOrdenar, QStringLiteral("Ordenar"), QStringLiteral("Ordenar"));

    // The list and the combo share this model, so both show the same exams.
    m_listModel = new ExamListModel(this);
    DBList_Exame = new QListView(cadastro);
    DBList_Exame->setObjectName(QStringLiteral("DBList_Exame"));
    DBList_Exame->setModel(m_listModel);
    // The list is read-only and holds at most one selected row.
    DBList_Exame->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBList_Exame->setSelectionMode(QAbstractItemView::SingleSelection);
    DBList_Exame->setUniformItemSizes(true);
    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection to the old one would never fire.
    connect(DBList_Exame->selectionModel(), &QItemSelectionModel::currentChanged, this, &frmPrincipal::onListCurrentChanged);
    connect(DBList_Exame, &QListView::clicked, this, &frmPrincipal::onListClicked);
    DBCombo_Exame->setModel(m_listModel);
    // activated fires only on the user's choice, not when code changes the current index.
    connect(DBCombo_Exame, qOverload<int>(&QComboBox::activated), this, &frmPrincipal::onComboActivated);
    connect(DBCombo_Exame->lineEdit(), &QLineEdit::returnPressed, this, &frmPrincipal::onComboTyped);

    auto push = [cadastro](QPushButton *&button, const char *name) {
        button = new QPushButton(cadastro);
        button->setObjectName(QLatin1String(name));
    };
    push(Novo, "Novo");
    push(Cancelar, "Cancelar");
    push(Remover, "Remover");
    // Cancelar stays off until an edit begins; Exame_Edicao_Iniciar turns it on and
    // onCancelarClicked turns it off again.
    Cancelar->setEnabled(false);
    connect(Novo, &QPushButton::clicked, this, &frmPrincipal::onNovoClicked);
    connect(Cancelar, &QPushButton::clicked, this, &frmPrincipal::onCancelarClicked);
    connect(Remover, &QPushButton::clicked, this, &frmPrincipal::onRemoverClicked);

    ctlPreferidos1 = new FieldPanel(cadastro);
    ctlPreferidos1->setObjectName(QStringLiteral("ctlPreferidos1"));
    connect(ctlPreferidos1, &FieldPanel::fieldValueChanged, this, &frmPrincipal::onFieldValueChanged);
    connect(ctlPreferidos1, &FieldPanel::fieldUpdated, this, &frmPrincipal::onFieldUpdated);
    connect(ctlPreferidos1, &FieldPanel::fieldButtonClicked, this, &frmPrincipal::onFieldButton);
    connect(ctlPreferidos1, &FieldPanel::listsAboutToOpen, this, &frmPrincipal::onListsAboutToOpen);

    // Must run before the layout below, which places PicPortavia, btnPVFechar and btnPVRepublicar.
    buildPublicationPanel(cadastro);

    auto *options = new QGridLayout;
    const std::pair<QCheckBox *, QLabel *> rows[] = {{chkPaciente_Exibir, lblPaciente_Exibir}, {chkHoje, lblHoje},
                                                      {chkOrdenar, lblOrdenar}};
    // Three rows with the box in column 0 and its label in column 1; column 1 takes the spare
    // width.
    for (int i = 0; i < 3; ++i) {
        options->addWidget(rows[i].first, i, 0);
        options->addWidget(rows[i].second, i, 1);
    }
    options->setColumnStretch(1, 1);
    auto *left = new QVBoxLayout;
    left->addLayout(options);
    left->addWidget(DBList_Exame, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Novo);
    buttons->addWidget(Cancelar);
    buttons->addWidget(Remover);
    // The stretch pushes the exam action buttons added next to the right end of the row.
    buttons->addStretch();
    buildActionButtons(buttons, int(WorkspaceAction::Place::ExamButtons));
    auto *publication = new QHBoxLayout;
    publication->addWidget(PicPortavia, 1);
    auto *publicationButtons = new QVBoxLayout;
    publicationButtons->addWidget(btnPVFechar);
    publicationButtons->addWidget(btnPVRepublicar);
    publicationButtons->addStretch();
    publication->addLayout(publicationButtons);
    auto *right = new QVBoxLayout;
    right->addLayout(buttons);
    right->addWidget(ctlPreferidos1, 1);
    right->addLayout(publication);
    auto *page = new QHBoxLayout(cadastro);
    // The list side gets one part of the width and the panel side three.
    page->addLayout(left, 1);
    page->addLayout(right, 3);
}

// One button per registered action of that place, in registration order.
void frmPrincipal::buildActionButtons(QHBoxLayout *row, int place)
{
    // Top bar buttons belong to the window; the buttons of every other place belong to the
    // Cadastro page.
    QWidget *parent = place == int(WorkspaceAction::Place::TopBar) ? static_cast<QWidget *>(this) : CtlTab1->widget(TabCadastro);
    for (const WorkspaceAction &action : WorkspaceActions::all()) {
        if (int(action.place) != place)
            continue;
        auto *button = new QToolButton(parent);
        button->setObjectName(action.name);
        button->setToolTip(action.toolTip);
        showButtonFace(button);
        // Every button starts disabled until updateActionButtons runs. An action whose shown
        // callback returns false is hidden here, and that is checked only once.
        button->setEnabled(false);
        if (action.shown && !action.shown())
            button->hide();
        // Only the name is captured, so each click looks the action up again in runAction.
        const QString name = action.name;
        connect(button, &QToolButton::clicked, this, [this, name] { runAction(name); });
        // updateActionButtons, setButtonPicture and actionButton find the buttons by action name
        // in this map.
        m_actionButtons.insert(action.name, button);
        row->addWidget(button);
    }
}

void frmPrincipal::runAction(const QString &name)
{
    const WorkspaceAction *action = WorkspaceActions::find(name);
    // An unknown name or an action with no run function does nothing.
    if (!action || !action->run)
        return;
    // The permission is asked when the action runs, not only by the button's state.
    if (!action->permission.isEmpty() && permission(action->permission) == Permissions::None) {
        // Only the None level refuses, with the action's own refusal text; every other level lets
        // it run.
        Messages::warn(action->refusal);
        return;
    }
    action->run(*this);
}

void frmPrincipal::updateActionButtons()
{
    for (auto it = m_actionButtons.cbegin(); it != m_actionButtons.cend(); ++it) {
        const WorkspaceAction *action = WorkspaceActions::find(it.key());
        // A button is on only if its action still exists and can run; then its own enabled test
        // decides, or, without one, being out of editing. E.g. an action with no test is enabled
        // while browsing and disabled while editing.
        bool enabled = action && action->run;
        if (enabled)
            enabled = action->enabled ? action->enabled(*this) : !isEditing();
        it.value()->setEnabled(enabled);
    }
}

void frmPrincipal::fillCaptions()
{
    // The mode already in force is applied again, so whatever setMode sets is set again with the
    // current strings.
    setMode(m_mode);
    Novo->setToolTip(st(Str::NewExamTip));
    Cancelar->setText(st(Str::CancelCaption));
    Remover->setText(st(Str::RemoveCaption));
    btnSair->setToolTip(st(Str::ExitProgram));
    // The print action may have no button; when it has one its face is redone, because the face
    // letter comes from the tip.
    if (QToolButton *print = actionButton(QStringLiteral("cmdLaudo_Imprimir"))) {
        print->setToolTip(st(Str::PrintReport));
        showButtonFace(print);
    }
    // The order tip depends on whether the patient option is checked, and the box and its label
    // share it.
    const QString orderTip = ExamListQuery::orderToolTip(chkPaciente_Exibir->isChecked());
    chkOrdenar->setToolTip(orderTip);
    lblOrdenar->setToolTip(orderTip);
}

void frmPrincipal::setPicture(QLabel *label, const QString &file)
{
    // A file that fails to load leaves the label's current picture, though the property still
    // records the file name.
    const QPixmap picture(pictures() + file);
    label->setProperty("picture", file);
    if (!picture.isNull())
        label->setPixmap(picture);
}

void frmPrincipal::setButtonPicture(QAbstractButton *button, const QString &file)
{
    const QPixmap picture(pictures() + file);
    button->setProperty("picture", file);
    // The icon is shown at the picture's own size.
    if (!picture.isNull()) {
        button->setIcon(picture);
        button->setIconSize(picture.size());
        // Only a registered action button has its face redone, which clears its letter; btnSair
        // keeps its text beside the picture.
        if (m_actionButtons.value(button->objectName()) == button)
            showButtonFace(button);
    }
}

void frmPrincipal::loadPictures()
{
    // A missing picture leaves its control without one.
    const QPixmap background(pictures() + QStringLiteral("TelaPrincipal2_") + QString::number(m_layout.width())
                             + QStringLiteral(".bmp"));
    // The background file is chosen by window width: a width of 1024 loads
    // "TelaPrincipal2_1024.bmp".
    if (!background.isNull())
        m_background->setPixmap(background);
    // Frame 0 of the exit animation.
    setButtonPicture(btnSair, QStringLiteral("Sair0.bmp"));
    setPicture(Picture_Sinal, QStringLiteral("Aviso_Verde.bmp"));
    setPicture(picMSG, QStringLiteral("ico_mensagem0.bmp"));
    // An action names its own picture, else the window's table gives it one.
    for (const WorkspaceAction &action : WorkspaceActions::all()) {
        // With no picture of its own and none from InterfacePictures::atLoad, an action's button
        // keeps its letter face; an action with no button is skipped.
        const QString picture = action.picture.isEmpty() ? InterfacePictures::atLoad(action.name) : action.picture;
        if (!picture.isEmpty())
            if (QToolButton *button = actionButton(action.name))
                setButtonPicture(button, picture);
    }
}

// --- Tabs and keys -------------------------------------------------------------

void frmPrincipal::onTabChanged(int index)
{
    // While the guard is set, a tab change made by code passes with no checks and m_previousTab is
    // left as it is.
    if (m_tabGuard)
        return;
    // Goes back to the previous tab under the guard, so the change back does not run these checks
    // again.
    auto back = [this] {
        m_tabGuard = true;
        CtlTab1->setCurrentIndex(m_previousTab);
        m_tabGuard = false;
    };
    // Leaving Cadastro during an edit is refused, so the edit must be saved or cancelled first.
    if (m_previousTab == TabCadastro && index != TabCadastro && isEditing()) {
        back();
        Messages::show(st(Str::SaveBeforeLeavingRegistry), st(Str::Attention));
        return;
    }
    // Each tab but Cadastro maps to the profile area number the permission check takes and the
    // name the refusal shows; Cadastro is never refused here.
    static const QHash<int, std::pair<int, QString>> areas{
        {TabPadrao, {1, QStringLiteral("Padrão")}},
        {TabConsulta, {3, QStringLiteral("Consulta")}},
        {TabLaudo, {4, QStringLiteral("Laudo")}},
        {TabCaptura, {5, QStringLiteral("Captura")}},
    };
    const auto area = areas.constFind(index);
    if (area != areas.cend() && !Permissions::ProfileAreaAllowed(area->first)) {
        back();
        Messages::warn(QStringLiteral("Usuário não tem permissão para acessar ") + area->second + QLatin1Char('.'));
        return;
    }
    // The media area hears of the tab that was left before the tab now shown; only Laudo and
    // Captura concern it.
    if (m_media) {
        if (m_previousTab == TabLaudo)
            m_media->reportTabHidden();
        if (m_previousTab == TabCaptura)
            m_media->captureTabHidden();
        if (index == TabLaudo)
            m_media->reportTabShown();
        if (index == TabCaptura)
            m_media->captureTabShown();
    }
    // Recorded only for a change that was allowed; refused changes return before this.
    m_previousTab = index;
}

void frmPrincipal::onKeyRelease(int key)
{
    // The stage window takes its own keys while it is shown.
    if (stageWindow())
        return;
    // F2, F3, F4, F6 and F7 are handled here before registered actions, so an action bound to one
    // of them never runs from this switch.
    switch (key) {
    case Qt::Key_F2:
        DBCombo_Exame->setFocus();
        break;
    case Qt::Key_F3:
        // The switch to Cadastro is never refused by onTabChanged, whose edit check guards only
        // leaving Cadastro.
        CtlTab1->setCurrentIndex(TabCadastro);
        break;
    case Qt::Key_F4:
        // Opening the templates waits until the edit is saved or cancelled.
        if (isEditing())
            Messages::show(st(Str::SaveBeforeTemplates), st(Str::Attention));
        else
            frmEtapasAbrir(0);
        break;
    case Qt::Key_F6:
    case Qt::Key_F7: {
        // Ignored while editing, while the list is disabled, or when the list is empty.
        if (isEditing() || !DBList_Exame->isEnabled() || m_listModel->rowCount() == 0)
            return;
        // F6 moves down one row and F7 up one: from row 3, F6 gives 4 and F7 gives 2. With no
        // selection (-1), F6 gives row 0 and F7 gives -2, which the check below drops.
        const int row = selectedRow() + (key == Qt::Key_F6 ? 1 : -1);
        if (row < 0 || row >= m_listModel->rowCount())
            return;
        selectRow(row);
        // Loads the newly selected exam as a click on the list would.
        DBList_Exame_Click(true);
        break;
    }
    default:
        // A registered action's key, else the strip and live-view keys,
        // unless the key was typing in a box.
        if (isTextEntry(QApplication::focusWidget(), key))
            break;
        // The first action registered with this key runs, and the key goes no further.
        for (const WorkspaceAction &action : WorkspaceActions::all()) {
            if (action.key == key) {
                runAction(action.name);
                return;
            }
        }
        // Keys no action takes go to the media area's strip and live view.
        if (m_media)
            m_media->keyReleased(key);
        break;
    }
}

bool frmPrincipal::eventFilter(QObject *watched, QEvent *event)
{
    // A press reaches the media area only from the focused widget itself, so the same press is not
    // offered again as it passes up to the parents; auto-repeats and presses in a text box are
    // left alone, and the press is consumed only when keyPressed returns true.
    if (event->type() == QEvent::KeyPress && m_media && !stageWindow()) {
        auto *key = static_cast<QKeyEvent *>(event);
        QWidget *focus = QApplication::focusWidget();
        if (!key->isAutoRepeat() && watched == focus && focus->window() == this && !isTextEntry(focus, key->key())
            && m_media->keyPressed(key->key()))
            return true;
    }
    if (event->type() == QEvent::KeyRelease) {
        auto *widget = qobject_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        // The window sees every key of its own controls first. A key nobody
        // takes travels up to the parents and passes here again: once is enough.
        const bool passingUp = key == m_lastKey && m_lastKeyWidget && widget == m_lastKeyWidget->parentWidget();
        m_lastKey = key;
        m_lastKeyWidget = widget;
        // Only controls of this window count, and auto-repeated releases are skipped.
        if (widget && widget->window() == this && !key->isAutoRepeat() && !passingUp)
            onKeyRelease(key->key());
        // The release is never consumed here, so the control still gets it.
        return false;
    }
    // Left-button releases make the labels and the signal picture act as buttons.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == lblLogOff) {
            onLogOffClicked();
            return true;
        }
        if (watched == Picture_Sinal) {
            onSignalClicked();
            return true;
        }
        // A label toggles its box as a click on the box does.
        for (const auto &[label, box] : {std::pair{lblPaciente_Exibir, chkPaciente_Exibir}, std::pair{lblHoje, chkHoje},
                                         std::pair{lblOrdenar, chkOrdenar}}) {
            // A disabled box ignores clicks on its label, and the release then goes on to the base
            // filter.
            if (watched == label && box->isEnabled()) {
                box->click();
                return true;
            }
        }
    }
    // Every other event goes to QWidget's filter.
    return QWidget::eventFilter(watched, event);
}

// --- Ways out ----------------------------------------------------------------

void frmPrincipal::closeEvent(QCloseEvent *event)
{
    // Only the log-off and the exit unload the window; closing it any other
    // way asks as the exit button does.
    if (m_unloading) {
        // Unloading: the close goes ahead.
        QWidget::closeEvent(event);
        return;
    }
    // The close is refused and replaced by the exit path, which may still refuse or close the
    // window later.
    event->ignore();
    onExitClicked();
}

void frmPrincipal::onExitClicked()
{
    // Clicks during the animation are ignored, and leaveStages returning false also stops the
    // exit.
    if (m_animating || !leaveStages())
        return;
    if (isEditing()) {
        Messages::show(st(Str::SaveBeforeExit), st(Str::Attention));
        return;
    }
    // leaveCurrentExam may refuse the exit as well.
    if (!leaveCurrentExam())
        return;
    // m_animating blocks exit and log-off until the animation ends; the animation starts from
    // frame 0 at kFrameInterval.
    m_animating = true;
    m_direction = 1;
    m_frame = 0;
    Timer1->setInterval(kFrameInterval);
    Timer1->start();
}

void frmPrincipal::onTimer1()
{
    // The frame moves first and its picture follows: forward shows frames 1 to 6, backward frames
    // 5 down to 0.
    m_frame += m_direction;
    setButtonPicture(btnSair, QStringLiteral("Sair") + QString::number(m_frame) + QStringLiteral(".bmp"));
    if (m_direction > 0 && m_frame >= kExitFrames) {
        // Stopped before the modal exit window, so no frame advances while it is open.
        Timer1->stop();
        frmSair exitWindow(this);
        if (exitWindow.exec() == QDialog::Accepted) {
            // The wait cursor stays until this branch returns.
            BusyPointer busy;
            if (m_media)
                m_media->logOff();
            // The panel's layout name is stored before the server log-out.
            SettingsStore store;
            store.setText(SettingKeys::PreferredLayout, ctlPreferidos1->layoutName());
            // The workstation is logged out on the shared connection.
            ServerSession(ConnectionHolder::database(DataEnvironment::instance().sharedConnectionName()))
                .logout(Session::current().workstationName);
            hide();
            // A stored original resolution marks a full-screen start: the window leaves full
            // screen and the key is removed.
            if (!store.text(SettingKeys::OriginalResolution).isEmpty()) {
                setWindowState(windowState() & ~Qt::WindowFullScreen);
                store.remove(SettingKeys::OriginalResolution);
            }
            // m_unloading is set before close() so that closeEvent lets the close through instead
            // of starting the exit again.
            m_animating = false;
            m_unloading = true;
            Q_EMIT exitRequested();
            close();
            return;
        }
        // "Não": the animation runs back to the first frame.
        m_direction = -1;
        // Runs back at the same frame interval.
        Timer1->start();
        return;
    }
    if (m_direction < 0 && m_frame <= 0) {
        Timer1->stop();
        // Back at frame 0: the idle interval returns, and exit or log-off may start again.
        Timer1->setInterval(kIdleExitInterval);
        m_animating = false;
    }
}

void frmPrincipal::onLogOffClicked()
{
    // The same refusals as the exit, plus a still pending in the media area; the log-off then runs
    // at once, with no animation.
    if (m_animating || !leaveStages())
        return;
    if (isEditing()) {
        Messages::show(st(Str::SaveBeforeExit), st(Str::Attention));
        return;
    }
    if ((m_media && m_media->isStillPending()) || !leaveCurrentExam())
        return;
    // The media area logs off before the signal, and the window hides after it.
    if (m_media)
        m_media->logOff();
    // Set before the signal, so a close requested by a receiver is not turned into the exit path.
    m_unloading = true;
    Q_EMIT logOffRequested(pos());
    hide();
    {
        // Cadastro is set under the guard, so onTabChanged makes no checks and the media area gets
        // no hidden or shown call; m_previousTab is set by hand to match.
        m_tabGuard = true;
        CtlTab1->setCurrentIndex(TabCadastro);
        m_previousTab = TabCadastro;
        m_tabGuard = false;
    }
    // The panel's layout name is kept for the next session.
    SettingsStore().setText(SettingKeys::PreferredLayout, ctlPreferidos1->layoutName());
}
