#include "workspace/frmPrincipal.h"

#include "workspace/mediaarea/ExamMediaArea.h"

#include "app/BasVellumar.h"
#include "app/BasVellumarWindows.h"
#include "app/ConfigReader.h"
#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/startup/DisplaySettings.h"
#include "app/startup/ServerSession.h"
#include "app/StringTable.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/ExamStageSet.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldPanel.h"
#include "data/Database.h"
#include "patients/frmPaciente.h"
#include "patients/PatientRecord.h"
#include "report/stages/frmEtapas.h"
#include "report/stages/StageWindow.h"
#include "workspace/ExamChangeRules.h"
#include "workspace/ExamFieldRules.h"
#include "workspace/ExamListModel.h"
#include "workspace/ExamListQuery.h"
#include "workspace/ExamPatient.h"
#include "workspace/ExamRemoval.h"
#include "workspace/ExamWriter.h"
#include "workspace/frmSair.h"
#include "workspace/NewExam.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSizePolicy>
#include <QStackedWidget>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <tuple>

namespace {

// A box the user types into keeps its arrow and letter keys; function keys
// always reach the window.
bool isTextEntry(const QWidget *widget, int key)
{
    if (!widget || (key >= Qt::Key_F1 && key <= Qt::Key_F35))
        return false;
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QAbstractItemView *>(widget);
}

struct BusyPointer
{
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

// Counts while the program itself moves the list, so its handlers stay quiet.
struct Suppress
{
    explicit Suppress(int &counter) : c(counter) { ++c; }
    ~Suppress() { --c; }
    int &c;
};

const QString kStandardLayout = QStringLiteral("EXAME PADRAO");
constexpr int kIdleExitInterval = 800;
constexpr int kFrameInterval = 56;
constexpr int kExitFrames = 6;

int screenHeight()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 768;
}

QString pictures()
{
    return ConfigReader::current().value(ConfigKeys::InterfacePicturesFolder);
}

bool isNullOrFalse(const QVariant &value)
{
    return value.isNull() || value.toInt() == 0;
}

} // namespace

frmPrincipal::frmPrincipal(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("Vellumar"));
    SettingsStore store;
    DisplaySettings display(store);
    m_layout = ScreenLayout(ScreenLayout::typeFor(display.layoutTypeSetting(), screenHeight()));
    buildControls();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kIdleExitInterval);
    connect(Timer1, &QTimer::timeout, this, &frmPrincipal::onTimer1);
    qApp->installEventFilter(this);
    connect(&DataEnvironment::instance(), &DataEnvironment::rebind, this, [this](const QString &name) {
        if (name == QLatin1String("EXAME_LISTA"))
            m_listModel->refresh();
        else if (name == QLatin1String("EXAME"))
            refreshBoundControls();
    });
}

frmPrincipal::~frmPrincipal()
{
    qApp->removeEventFilter(this);
    // The list and the combo lose their model while the children go: none of
    // their handlers may run on a window that is being destroyed.
    ++m_suppressList;
    disconnect(DBList_Exame->selectionModel(), nullptr, this, nullptr);
    disconnect(DBList_Exame, nullptr, this, nullptr);
    disconnect(DBCombo_Exame, nullptr, this, nullptr);
    disconnect(&DataEnvironment::instance(), nullptr, this, nullptr);
    if (Recordset *exam = rsExame())
        disconnect(exam, nullptr, this, nullptr);
}

// --- Controls ----------------------------------------------------------------

void frmPrincipal::buildControls()
{
    setFixedSize(m_layout.width(), m_layout.height());
    m_background = new QLabel(this);
    m_background->setObjectName(QStringLiteral("imgFundo"));
    m_background->setScaledContents(true);
    m_background->setGeometry(rect());
    m_background->setStyleSheet(QStringLiteral("background: #e9eef2;"));

    auto later = [this](const QString &name, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setText(tip.left(1));
        b->setEnabled(false);
        m_laterButtons << b;
        return b;
    };

    // Top bar: drag handle, exam number, patient, signed mark, signal, log-off, exit.
    picFRMMover = new QLabel(this);
    picFRMMover->setObjectName(QStringLiteral("picFRMMover"));
    picFRMMover->setFixedSize(24, 24);
    picFRMMover->setCursor(Qt::SizeAllCursor);
    picFRMMover->setToolTip(QStringLiteral("Segure e arraste para mover o programa"));
    picFRMMover->setStyleSheet(QStringLiteral("background: #8aa1b1;"));
    picFRMMover->installEventFilter(this);
    DBCombo_Exame = new QComboBox(this);
    DBCombo_Exame->setObjectName(QStringLiteral("DBCombo_Exame"));
    DBCombo_Exame->setEditable(true);
    DBCombo_Exame->setInsertPolicy(QComboBox::NoInsert);
    DBCombo_Exame->setMinimumWidth(140);
    lblPaciente = new QLabel(this);
    lblPaciente->setObjectName(QStringLiteral("lblPaciente"));
    lblPaciente->setMinimumWidth(200);
    picExameAssinado = new QLabel(this);
    picExameAssinado->setObjectName(QStringLiteral("picExameAssinado"));
    picExameAssinado->setFixedSize(24, 24);
    picExameAssinado->setScaledContents(true);
    Picture_Sinal = new QLabel(this);
    Picture_Sinal->setObjectName(QStringLiteral("Picture_Sinal"));
    Picture_Sinal->setFixedSize(20, 20);
    Picture_Sinal->setScaledContents(true);
    Picture_Sinal->setToolTip(QStringLiteral("Atualizar a lista de exames"));
    Picture_Sinal->installEventFilter(this);
    picMSG = new QLabel(this);
    picMSG->setObjectName(QStringLiteral("picMSG"));
    picMSG->setFixedSize(20, 20);
    picMSG->setScaledContents(true);
    picMSG->setToolTip(QStringLiteral("Mensagens"));
    picMSG->setEnabled(false);
    lblLogOff = new QLabel(this);
    lblLogOff->setObjectName(QStringLiteral("lblLogOff"));
    lblLogOff->setCursor(Qt::PointingHandCursor);
    lblLogOff->setStyleSheet(QStringLiteral("text-decoration: underline;"));
    lblLogOff->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    lblLogOff->installEventFilter(this);
    imgHelp = new QToolButton(this);
    imgHelp->setObjectName(QStringLiteral("imgHelp"));
    imgHelp->setText(QStringLiteral("?"));
    imgHelp->setToolTip(QStringLiteral("Ajuda"));
    BtnMinimizar = new QToolButton(this);
    BtnMinimizar->setObjectName(QStringLiteral("BtnMinimizar"));
    BtnMinimizar->setText(QStringLiteral("_"));
    BtnMinimizar->setToolTip(QStringLiteral("Minimizar"));
    btnSair = new QToolButton(this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    btnSair->setText(QStringLiteral("Sair"));
    btnSair->setAutoRaise(true);

    auto *top = new QHBoxLayout;
    top->addWidget(picFRMMover);
    top->addWidget(DBCombo_Exame);
    top->addWidget(lblPaciente, 1);
    top->addWidget(picExameAssinado);
    top->addWidget(Picture_Sinal);
    top->addWidget(picMSG);
    top->addWidget(later(QStringLiteral("btnSom"), QStringLiteral("Gravador de áudio")));
    top->addWidget(later(QStringLiteral("btnData"), QStringLiteral("Critérios de seleção de exames")));
    top->addWidget(later(QStringLiteral("btnEnviar"), QStringLiteral("Enviar consulta via Internet")));
    top->addWidget(later(QStringLiteral("cmdLaudo_Imprimir"), QString()));
    top->addWidget(later(QStringLiteral("btnEtiquetaImprimir"), QStringLiteral("Imprimir etiquetas")));
    top->addWidget(lblLogOff);
    top->addWidget(imgHelp);
    top->addWidget(BtnMinimizar);
    top->addWidget(btnSair);

    // The five tabs; the areas other than "Cadastro" are filled by their own windows.
    CtlTab1 = new QTabWidget(this);
    CtlTab1->setObjectName(QStringLiteral("CtlTab1"));
    const QStringList tabNames{QStringLiteral("Padrão"), QStringLiteral("Cadastro"), QStringLiteral("Consulta"),
                               QStringLiteral("Laudo"), QStringLiteral("Captura")};
    for (int i = 0; i < tabNames.size(); ++i) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("tab") + QString::number(i));
        CtlTab1->addTab(page, tabNames.at(i));
    }
    QWidget *cadastro = CtlTab1->widget(TabCadastro);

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

    m_listModel = new ExamListModel(this);
    DBList_Exame = new QListView(cadastro);
    DBList_Exame->setObjectName(QStringLiteral("DBList_Exame"));
    DBList_Exame->setModel(m_listModel);
    DBList_Exame->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBList_Exame->setSelectionMode(QAbstractItemView::SingleSelection);
    DBList_Exame->setUniformItemSizes(true);
    connect(DBList_Exame->selectionModel(), &QItemSelectionModel::currentChanged, this, &frmPrincipal::onListCurrentChanged);
    connect(DBList_Exame, &QListView::clicked, this, &frmPrincipal::onListClicked);
    DBCombo_Exame->setModel(m_listModel);
    connect(DBCombo_Exame, qOverload<int>(&QComboBox::activated), this, &frmPrincipal::onComboActivated);
    connect(DBCombo_Exame->lineEdit(), &QLineEdit::returnPressed, this, &frmPrincipal::onComboTyped);

    Novo = new QPushButton(cadastro);
    Novo->setObjectName(QStringLiteral("Novo"));
    Cancelar = new QPushButton(cadastro);
    Cancelar->setObjectName(QStringLiteral("Cancelar"));
    Cancelar->setEnabled(false);
    Remover = new QPushButton(cadastro);
    Remover->setObjectName(QStringLiteral("Remover"));
    connect(Novo, &QPushButton::clicked, this, &frmPrincipal::onNovoClicked);
    connect(Cancelar, &QPushButton::clicked, this, &frmPrincipal::onCancelarClicked);
    connect(Remover, &QPushButton::clicked, this, &frmPrincipal::onRemoverClicked);

    ctlPreferidos1 = new FieldPanel(cadastro);
    ctlPreferidos1->setObjectName(QStringLiteral("ctlPreferidos1"));
    connect(ctlPreferidos1, &FieldPanel::fieldValueChanged, this, &frmPrincipal::onFieldValueChanged);
    connect(ctlPreferidos1, &FieldPanel::fieldUpdated, this, &frmPrincipal::onFieldUpdated);
    connect(ctlPreferidos1, &FieldPanel::fieldButtonClicked, this, &frmPrincipal::onFieldButton);
    connect(ctlPreferidos1, &FieldPanel::listsAboutToOpen, this, &frmPrincipal::onListsAboutToOpen);

    auto imageButton = [this, cadastro](QToolButton *&button, const QString &name, const QString &tip) {
        button = new QToolButton(cadastro);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setText(tip.left(1));
    };
    imageButton(btnProcedimentos, QStringLiteral("btnProcedimentos"), QStringLiteral("Procedimentos do exame"));
    btnProcedimentos->setEnabled(false);
    m_laterButtons << btnProcedimentos;
    imageButton(btnAlterarAposAssinado, QStringLiteral("btnAlterarAposAssinado"),
                QStringLiteral("Alterar dados do exame assinado"));
    imageButton(btnEtiqueta, QStringLiteral("btnEtiqueta"), QStringLiteral("Etiquetas"));
    btnEtiqueta->setEnabled(false);
    m_laterButtons << btnEtiqueta;
    imageButton(btnVerifica_Cliente_Existe, QStringLiteral("btnVerifica_Cliente_Existe"),
                QStringLiteral("Verifica se paciente tem exame anterior"));
    imageButton(btnProtocolo, QStringLiteral("btnProtocolo"), QStringLiteral("Protocolo"));
    btnProtocolo->setEnabled(false);
    m_laterButtons << btnProtocolo;
    imageButton(btnAcoes, QStringLiteral("btnAcoes"), QStringLiteral("Painel de procedimentos"));
    btnAcoes->setEnabled(false);
    m_laterButtons << btnAcoes;
    imageButton(btnPV, QStringLiteral("btnPV"), QStringLiteral("Publicação do laudo"));
    connect(btnAlterarAposAssinado, &QToolButton::clicked, this, &frmPrincipal::onAlterAfterSigningClicked);
    connect(btnVerifica_Cliente_Existe, &QToolButton::clicked, this, &frmPrincipal::onPreviousExamsClicked);
    connect(btnPV, &QToolButton::clicked, this, [this] { showPublicationPanel(true); });

    // The publication panel: two boxes for each of source, physician and patient.
    PicPortavia = new QFrame(cadastro);
    PicPortavia->setObjectName(QStringLiteral("PicPortavia"));
    PicPortavia->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(PicPortavia);
    grid->addWidget(new QLabel(QStringLiteral("Enviar E-mail"), PicPortavia), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Visualizar"), PicPortavia), 0, 2);
    auto pair = [this, grid](int row, const QString &caption, const QString &who, QCheckBox *&notify, QCheckBox *&view) {
        grid->addWidget(new QLabel(caption, PicPortavia), row, 0);
        notify = new QCheckBox(PicPortavia);
        notify->setObjectName(QStringLiteral("chkPV") + who + QStringLiteral("EmailAvisar"));
        view = new QCheckBox(PicPortavia);
        view->setObjectName(QStringLiteral("chkPV") + who + QStringLiteral("PermitirVisualizar"));
        grid->addWidget(notify, row, 1);
        grid->addWidget(view, row, 2);
        QCheckBox *n = notify, *v = view;
        connect(n, &QCheckBox::clicked, this, [this, n, who] { onPublicationBox(n, QStringLiteral("PV") + who + QStringLiteral("EmailAvisar")); });
        connect(v, &QCheckBox::clicked, this, [this, v, who] { onPublicationBox(v, QStringLiteral("PV") + who + QStringLiteral("PermitirVisualizar")); });
    };
    pair(1, QStringLiteral("Procedência:"), QStringLiteral("Procedencia"), chkPVProcedenciaEmailAvisar,
         chkPVProcedenciaPermitirVisualizar);
    pair(2, QStringLiteral("Requisitante:"), QStringLiteral("Requisitante"), chkPVRequisitanteEmailAvisar,
         chkPVRequisitantePermitirVisualizar);
    pair(3, QStringLiteral("Paciente:"), QStringLiteral("Paciente"), chkPVPacienteEmailAvisar, chkPVPacientePermitirVisualizar);
    btnPVFechar = new QToolButton(cadastro);
    btnPVFechar->setObjectName(QStringLiteral("btnPVFechar"));
    btnPVFechar->setText(QStringLiteral("x"));
    btnPVFechar->setToolTip(QStringLiteral("Fechar"));
    connect(btnPVFechar, &QToolButton::clicked, this, [this] { showPublicationPanel(false); });
    btnPVRepublicar = new QToolButton(cadastro);
    btnPVRepublicar->setObjectName(QStringLiteral("btnPVRepublicar"));
    btnPVRepublicar->setToolTip(QStringLiteral("Republicar o laudo"));
    btnPVRepublicar->setText(QStringLiteral("R"));
    btnPVRepublicar->setEnabled(false);
    m_laterButtons << btnPVRepublicar;

    // "Cadastro": options and list on the left, buttons and panel on the right.
    auto *options = new QGridLayout;
    options->addWidget(chkPaciente_Exibir, 0, 0);
    options->addWidget(lblPaciente_Exibir, 0, 1);
    options->addWidget(chkHoje, 1, 0);
    options->addWidget(lblHoje, 1, 1);
    options->addWidget(chkOrdenar, 2, 0);
    options->addWidget(lblOrdenar, 2, 1);
    options->setColumnStretch(1, 1);
    auto *left = new QVBoxLayout;
    left->addLayout(options);
    left->addWidget(DBList_Exame, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Novo);
    buttons->addWidget(Cancelar);
    buttons->addWidget(Remover);
    buttons->addStretch();
    for (QToolButton *b : {btnProcedimentos, btnAlterarAposAssinado, btnEtiqueta, btnVerifica_Cliente_Existe, btnProtocolo,
                           btnAcoes, btnPV})
        buttons->addWidget(b);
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
    page->addLayout(left, 1);
    page->addLayout(right, 3);

    // The workspace and, in its place while a report is written, the stage window.
    m_workspace = new QWidget(this);
    m_workspace->setObjectName(QStringLiteral("workspaceArea"));
    auto *workspace = new QVBoxLayout(m_workspace);
    workspace->setContentsMargins(0, 0, 0, 0);
    workspace->addLayout(top);
    workspace->addWidget(CtlTab1, 1);
    m_stageArea = new QStackedWidget(this);
    m_stageArea->setObjectName(QStringLiteral("stageArea"));
    m_stageArea->addWidget(m_workspace);
    auto *main = new QVBoxLayout(this);
    main->addWidget(m_stageArea, 1);

    connect(CtlTab1, &QTabWidget::currentChanged, this, &frmPrincipal::onTabChanged);
    connect(btnSair, &QToolButton::clicked, this, &frmPrincipal::onExitClicked);
    connect(imgHelp, &QToolButton::clicked, this, [] {
        const QString help = ConfigReader::current().value(ConfigKeys::HelpFolder) + QStringLiteral("default.htm");
        if (QFileInfo::exists(help))
            QDesktopServices::openUrl(QUrl::fromLocalFile(help));
    });
    connect(BtnMinimizar, &QToolButton::clicked, this, &QWidget::showMinimized);
}

void frmPrincipal::fillCaptions()
{
    Novo->setText(st(2062));
    Novo->setToolTip(st(1035));
    Cancelar->setText(st(2063));
    Remover->setText(st(2165));
    btnSair->setToolTip(st(1047));
    if (auto *print = findChild<QToolButton *>(QStringLiteral("cmdLaudo_Imprimir"))) {
        print->setToolTip(st(1039));
        print->setText(st(1039).left(1));
    }
    const QString orderTip = ExamListQuery::orderToolTip(chkPaciente_Exibir->isChecked());
    chkOrdenar->setToolTip(orderTip);
    lblOrdenar->setToolTip(orderTip);
}

void frmPrincipal::setPicture(QLabel *label, const QString &file)
{
    const QPixmap picture(pictures() + file);
    label->setProperty("picture", file);
    if (!picture.isNull())
        label->setPixmap(picture);
}

void frmPrincipal::setButtonPicture(QAbstractButton *button, const QString &file)
{
    const QPixmap picture(pictures() + file);
    button->setProperty("picture", file);
    if (!picture.isNull()) {
        button->setIcon(picture);
        button->setIconSize(picture.size());
    }
}

void frmPrincipal::loadPictures()
{
    // A missing picture leaves its control without one.
    const QPixmap background(pictures() + QStringLiteral("TelaPrincipal2_") + QString::number(m_layout.width())
                             + QStringLiteral(".bmp"));
    if (!background.isNull())
        m_background->setPixmap(background);
    setButtonPicture(btnSair, QStringLiteral("Sair0.bmp"));
    setPicture(Picture_Sinal, QStringLiteral("Aviso_Verde.bmp"));
    setPicture(picMSG, QStringLiteral("ico_mensagem0.bmp"));
}

// --- Load and activation -----------------------------------------------------

void frmPrincipal::Form_Load()
{
    BusyPointer busy;
    const ConfigReader &config = ConfigReader::current();
    const QString auxiliary = config.value(ConfigKeys::AuxiliaryFolder);
    if (!auxiliary.isEmpty() && !QFileInfo::exists(auxiliary))
        QDir().mkpath(auxiliary);

    ctlPreferidos1->setLanguageIndex(Session::current().languageIndex);
    fillCaptions();
    loadPictures();
    showPublicationPanel(false);
    openPlaceholders();
    readListOptions();
    loadSingleExamType();
    bindPanel();
    buildMediaArea();
    {
        QSignalBlocker block(CtlTab1);
        CtlTab1->setCurrentIndex(TabCadastro);
        m_previousTab = TabCadastro;
    }
    Habilitar_Alteração_Exame(true);
}

void frmPrincipal::openPlaceholders()
{
    DataEnvironment &env = DataEnvironment::instance();
    rsExame()->setUpdateTable(QStringLiteral("Exame"), {QStringLiteral("Número_Exame")});
    env.reopen(rsExame_Lista(), QStringLiteral("SELECT Número_Exame, Tipo_Exame, Paciente, Data_Exame FROM Exame "
                                               "WHERE Número_Exame = '-1' ORDER BY Data_Exame DESC, Número_Exame DESC"));
    env.reopen(rsExame(), QStringLiteral("SELECT * FROM Exame WHERE Número_Exame = '-1' "
                                         "ORDER BY Data_Exame DESC, Número_Exame DESC"));
    env.reopen(env.recordset(QStringLiteral("rsPadrão")), QStringLiteral("SELECT * FROM Padrão_Impressão"));
    env.reopen(env.recordset(QStringLiteral("rsMorfo")), QStringLiteral("SELECT CID_OM.* FROM CID_OM ORDER BY CID_OM.Morfo"));
    env.reopen(env.recordset(QStringLiteral("rsTopo")), QStringLiteral("SELECT CID_OT.* FROM CID_OT ORDER BY CID_OT.Topo"));
    m_listModel->setRecordset(rsExame_Lista());
    connect(rsExame(), &Recordset::currentChanged, this, &frmPrincipal::refreshBoundControls, Qt::UniqueConnection);
    connect(rsExame(), &Recordset::opened, this, &frmPrincipal::refreshBoundControls, Qt::UniqueConnection);
    connect(rsExame(), &Recordset::closed, this, &frmPrincipal::refreshBoundControls, Qt::UniqueConnection);
}

void frmPrincipal::readListOptions()
{
    SettingsStore store;
    // Set without running their click handlers.
    const QSignalBlocker a(chkPaciente_Exibir), b(chkOrdenar), c(chkHoje);
    chkPaciente_Exibir->setChecked(store.number(SettingKeys::ExamListShowPatient) != 0);
    chkOrdenar->setChecked(store.number(SettingKeys::ExamListOrder) != 0);
    chkHoje->setChecked(store.number(SettingKeys::ExamListToday) != 0);
    m_listModel->setShowPatient(chkPaciente_Exibir->isChecked());
    fillCaptions();
    ExamListQuery::setTodayOnly(store, chkHoje->isChecked(), QDate::currentDate());
}

void frmPrincipal::loadSingleExamType()
{
    const int user = Session::current().currentUserId;
    QueryRunner runner;
    if (!runner.run(QStringLiteral("SELECT Único_Tipo_Exame, Tipo_Exame FROM Padrão_Exame_Único WHERE ID_Usuário = ?"), {user})) {
        Messages::error(QStringLiteral("Ao ler o padrão de exame único, ocorreu o seguinte erro:"), runner.lastErrorNumber(),
                        runner.lastErrorText());
        return;
    }
    if (runner.isEmpty()) {
        QueryRunner insert;
        if (!insert.run(QStringLiteral("INSERT INTO Padrão_Exame_Único (ID_Usuário, Único_Tipo_Exame, Tipo_Exame) VALUES (?, 0, -1)"),
                        {user}))
            Messages::error(QStringLiteral("Ao gravar o padrão de exame único, ocorreu o seguinte erro:"),
                            insert.lastErrorNumber(), insert.lastErrorText());
        m_singleTypeMode = false;
        m_singleType = -1;
        return;
    }
    m_singleTypeMode = !isNullOrFalse(runner.value(0, 0));
    m_singleType = runner.value(0, 1).isNull() ? -1 : runner.value(0, 1).toInt();
}

QString frmPrincipal::preferredLayoutPath(const QString &name) const
{
    return ConfigReader::current().value(ConfigKeys::PanelLayoutsFolder) + QStringLiteral("cadastro/") + name
           + QStringLiteral(".pre");
}

void frmPrincipal::bindPanel()
{
    const QString path = preferredLayoutPath(BasVellumar::Retorna_em_Outra_Língua(kStandardLayout));
    if (!BasVellumar::BindFieldPanel(ctlPreferidos1, path, rsExame(), QStringLiteral("Exame"), QStringLiteral("Número_Exame")))
        Messages::show(ctlPreferidos1->errorText(), Messages::defaultTitle());
    ctlPreferidos1->setListFilter(QStringLiteral("ID_Cliente"), QStringLiteral("Where ") + ExamChangeRules::Cliente_Clinica_Obter_Where());
    ctlPreferidos1->setListFilter(QStringLiteral("Patologista_Responsável"),
                                  QStringLiteral("Where ") + ExamChangeRules::Responsavel_Clinica_Obter_Where());
}

void frmPrincipal::showAfterLogin(const QPoint &position)
{
    setEnabled(true);
    m_logOffTag = QStringLiteral("Se logando");
    if (pos() != position)
        move(position);
    show();
    Botões_Enabled(true);
    lblLogOff->setText(QStringLiteral("Log Off ") + Session::current().currentUserLogin);
    Form_Activate();
}

bool frmPrincipal::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    return QWidget::event(event);
}

void frmPrincipal::Form_Activate()
{
    if (m_activationDone && m_logOffTag.isEmpty())
        return;
    if (isEditing()) {
        m_logOffTag.clear();
        m_activationDone = true;
        return;
    }
    if (!m_logOffTag.isEmpty()) {
        m_logOffTag.clear();
        lblLogOff->setText(QStringLiteral("Log Off ") + Session::current().currentUserLogin);
    }
    m_activationDone = true;
    SettingsStore store;
    const QString lastExam = store.text(SettingKeys::LastExam);
    const QString layoutName = store.text(SettingKeys::PreferredLayout);
    // A user's own layout of the panel, by its plain name.
    if (!layoutName.isEmpty() && layoutName.compare(kStandardLayout, Qt::CaseInsensitive) != 0
        && ExamRemoval::isPlainFileName(layoutName) && QFileInfo::exists(preferredLayoutPath(layoutName))) {
        if (!ctlPreferidos1->loadLayout(preferredLayoutPath(layoutName)))
            Messages::show(ctlPreferidos1->errorText(), Messages::defaultTitle());
    }

    Exames_com_Critérios(true);
    if (m_listModel->rowCount() > 0) {
        if (lastExam.isEmpty() || !selectNumber(lastExam))
            selectRow(qMax(0, selectedRow()));
        DBList_Exame_Click(true);
    } else {
        showEmptyExam();
    }
    Botões_Enabled(true);
}

// --- The exam list -----------------------------------------------------------

Recordset *frmPrincipal::rsExame() const
{
    return DataEnvironment::instance().recordset(QStringLiteral("rsExame"));
}

Recordset *frmPrincipal::rsExame_Lista() const
{
    return DataEnvironment::instance().recordset(QStringLiteral("rsExame_Lista"));
}

bool frmPrincipal::hasExam() const
{
    const Recordset *rs = rsExame();
    return rs && rs->isOpen() && (rs->recordCount() > 0 || rs->editMode() == Recordset::EditMode::AddNew);
}

int frmPrincipal::permission(const QString &item) const
{
    return Permissions::Verifica_Permissão(item);
}

bool frmPrincipal::isEditing() const
{
    return Novo->text() == st(2262);
}

void frmPrincipal::Exames_com_Critérios(bool keepSelection)
{
    BusyPointer busy;
    SettingsStore store;
    const QDate today = QDate::currentDate();
    const ExamListDates dates = ExamListDates::read(store, QString::fromUtf8(ExamListQuery::CriteriaSection), today);
    {
        const QSignalBlocker block(chkHoje);
        chkHoje->setChecked(dates.isTodayOnly(today));
    }
    ExamListQuery::Options options;
    options.showPatient = chkPaciente_Exibir->isChecked();
    options.ordered = chkOrdenar->isChecked();
    options.limited = ExamListQuery::limitRows(store);
    QVariantList binds;
    const QSqlDatabase db = ConnectionHolder::database(DataEnvironment::instance().sharedConnectionName());
    const Session &session = Session::current();
    const QString sql = ExamListQuery::sql(dates, options, Database::dialectOf(db),
                                           ExamListQuery::visibleTypeCondition(session.currentProfileId, session.currentClinicId),
                                           &binds);
    {
        Suppress quiet(m_suppressList);
        if (!DataEnvironment::instance().reopen(rsExame_Lista(), sql, binds))
            Messages::error(QStringLiteral("Ao abrir a lista de exames, ocorreu o seguinte erro:"),
                            rsExame_Lista()->lastErrorNumber(), rsExame_Lista()->lastErrorText());
        m_listModel->setShowPatient(options.showPatient);
        m_listModel->refresh();
    }
    if (m_listModel->rowCount() == 0) {
        showEmptyExam();
        return;
    }
    if (!keepSelection) {
        selectRow(0);
        DBList_Exame_Click(true);
    }
}

QString frmPrincipal::selectedNumber() const
{
    return m_listModel->number(selectedRow());
}

int frmPrincipal::selectedRow() const
{
    const QModelIndex current = DBList_Exame->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void frmPrincipal::selectRow(int row)
{
    Suppress quiet(m_suppressList);
    if (row < 0 || row >= m_listModel->rowCount()) {
        DBList_Exame->setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex index = m_listModel->index(row);
    DBList_Exame->setCurrentIndex(index);
    DBList_Exame->scrollTo(index);
}

bool frmPrincipal::selectNumber(const QString &number)
{
    const int row = m_listModel->rowOf(number);
    if (row < 0)
        return false;
    selectRow(row);
    return true;
}

void frmPrincipal::showEmptyExam()
{
    DataEnvironment::instance().reopen(rsExame(), QStringLiteral("SELECT * FROM Exame WHERE Número_Exame = '-1'"));
    m_currentNumber.clear();
    if (m_media)
        m_media->closeExam();
    DBCombo_Exame->setEditText(QString());
    Habilitar_Alteração_Exame(true);
    Botões_Enabled(true);
}

bool frmPrincipal::leaveCurrentExam()
{
    // A still on its way lands in whatever exam is current, and pages that
    // were not saved would be lost: the exam stays open.
    if (m_media && !m_currentNumber.isEmpty() && !m_media->leaveExam(addingNewExam()))
        return false;
    // Values the type rules put into a row being browsed are not the user's;
    // they go with the row.
    Recordset *rs = rsExame();
    if (!isEditing() && rs && rs->editMode() == Recordset::EditMode::Edit)
        rs->cancelUpdate();
    return true;
}

void frmPrincipal::buildMediaArea()
{
    if (m_media)
        return;
    ExamMediaArea::Setup setup =
        ExamMediaArea::Setup::fromSession(ConnectionHolder::database(DataEnvironment::instance().sharedConnectionName()));
    setup.resolutionType = m_layout.type();
    m_media = new ExamMediaArea(setup, this, this);
    auto place = [](QWidget *tab, QWidget *content) {
        auto *layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    };
    place(CtlTab1->widget(TabLaudo), m_media->reportWidget());
    place(CtlTab1->widget(TabCaptura), m_media->captureWidget());
    // The strip stays in view under every tab.
    if (auto *workspace = qobject_cast<QVBoxLayout *>(m_workspace->layout()))
        workspace->addWidget(m_media->stripWidget());
    m_media->applyLoginFlags();
    connect(m_media, &ExamMediaArea::stillPendingChanged, this, &frmPrincipal::onStillPending);
    connect(m_media, &ExamMediaArea::stageRequested, this, [this](int stageId) { frmEtapasAbrir(stageId); });
    connect(m_media, &ExamMediaArea::signedStateChanged, this,
            [this](bool examSigned) { Habilitar_Alteração_Exame(!examSigned); });
    connect(m_media, &ExamMediaArea::examReopenRequested, this, [this](const QString &number) {
        if (number != m_currentNumber || !selectNumber(number))
            return;
        // Read the row again without leaving the pages the view shows.
        m_currentNumber.clear();
        Recordset *exam = rsExame();
        if (DataEnvironment::instance().reopen(exam, QStringLiteral("SELECT Exame.* FROM Exame WHERE Número_Exame = ?"), {number})
            && exam->recordCount() > 0) {
            DataEnvironment::instance().rebindControls(QStringLiteral("EXAME"));
            m_currentNumber = number;
            Habilitar_Alteração_Exame(isNullOrFalse(exam->value(QStringLiteral("Assinatura"))));
        }
    });
}

void frmPrincipal::onStillPending(bool pending)
{
    // Until the still is stored nothing may move to another exam or log off.
    lblLogOff->setEnabled(!pending);
    if (pending) {
        setListControlsEnabled(false);
        Novo->setEnabled(false);
        Remover->setEnabled(false);
    } else {
        Botões_Enabled(!isEditing());
    }
}

void frmPrincipal::onListCurrentChanged()
{
    if (m_suppressList)
        return;
    DBList_Exame_Click(false);
}

void frmPrincipal::onListClicked()
{
    // A click on the row already current reaches only the shortcut.
    if (m_suppressList || selectedNumber() != m_currentNumber)
        return;
    DBList_Exame_Click(false);
}

void frmPrincipal::DBList_Exame_Click(bool byProgram)
{
    if (m_listModel->rowCount() == 0)
        return;
    BusyPointer busy;
    QString number = selectedNumber();
    if (number != m_currentNumber && !leaveCurrentExam()) {
        selectNumber(m_currentNumber);
        return;
    }
    Recordset *exam = rsExame();

    QWidget *focus = QApplication::focusWidget();
    if (!byProgram && !number.isEmpty() && exam->recordCount() > 0
        && exam->value(QStringLiteral("Número_Exame")).toString() == number && isVisible() && focus != Novo
        && focus != Cancelar && focus != Remover) {
        Habilitar_Alteração_Exame(isNullOrFalse(exam->value(QStringLiteral("Assinatura"))));
        return;
    }
    if (number.isEmpty()) {
        selectRow(0);
        number = selectedNumber();
    }
    SettingsStore().setText(SettingKeys::LastExam, number);
    openRow(selectedRow());
}

void frmPrincipal::openRow(int row)
{
    const QString number = m_listModel->number(row);
    Recordset *exam = rsExame();
    DataEnvironment &env = DataEnvironment::instance();
    if (!env.reopen(exam, QStringLiteral("SELECT Exame.* FROM Exame WHERE Número_Exame = ?"), {number})) {
        Messages::error(QStringLiteral("Ao abrir o exame '%1', ocorreu o seguinte erro:").arg(number), exam->lastErrorNumber(),
                        exam->lastErrorText());
        return;
    }
    if (exam->recordCount() == 0) {
        examDisappeared(number, row);
        return;
    }
    env.rebindControls(QStringLiteral("EXAME"));
    m_currentNumber = number;

    // An exam without stages gets those of its type.
    const int type = exam->value(QStringLiteral("Tipo_Exame")).toInt();
    ExamStageSet stages;
    if (!stages.hasStages(number)) {
        if (stages.hasError() || !stages.addStages(number, type, Session::current().currentUserId))
            Messages::error(QStringLiteral("Ao adicionar as etapas para este exame, ocorreu o seguinte erro: "),
                            stages.lastErrorNumber(), stages.lastErrorText());
    }

    ctlPreferidos1->setFieldEnabled(QStringLiteral("Número_Exame"), false);
    ctlPreferidos1->setFieldEnabled(QStringLiteral("Tipo_Exame"), false);
    Campos_Tipo_Exame_Aplicar(type);

    setListControlsEnabled(false);
    Habilitar_Alteração_Exame(isNullOrFalse(exam->value(QStringLiteral("Assinatura"))));
    DBCombo_Exame->setEditText(number);
    if (m_media)
        m_media->openExam(number, !isNullOrFalse(exam->value(QStringLiteral("Assinatura"))),
                          !isNullOrFalse(exam->value(QStringLiteral("Pronto"))));
    setListControlsEnabled(true);
}

void frmPrincipal::examDisappeared(const QString &number, int row)
{
    Messages::show(st(194) + number + st(210), Messages::defaultTitle(), MessageService::Ok, MessageService::Icon::Information);
    {
        Suppress quiet(m_suppressList);
        BasVellumar::RequeryAndRebind(QStringLiteral("EXAME_LISTA"), rsExame_Lista());
    }
    const int rows = m_listModel->rowCount();
    if (rows == 0) {
        showEmptyExam();
        return;
    }
    selectRow(qBound(0, row, rows - 1));
    DBList_Exame_Click(true);
}

void frmPrincipal::setListControlsEnabled(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{DBList_Exame, DBCombo_Exame, btnSair, chkOrdenar, chkPaciente_Exibir,
                                                       chkHoje, lblOrdenar, lblPaciente_Exibir, lblHoje})
        w->setEnabled(enabled);
}

void frmPrincipal::refreshBoundControls()
{
    const Recordset *exam = rsExame();
    const bool row = exam && exam->isOpen() && exam->recordCount() > 0;
    lblPaciente->setText(row ? exam->value(QStringLiteral("Paciente")).toString() : QString());
    const std::pair<QCheckBox *, const char *> boxes[] = {
        {chkPVProcedenciaEmailAvisar, "PVProcedenciaEmailAvisar"},
        {chkPVProcedenciaPermitirVisualizar, "PVProcedenciaPermitirVisualizar"},
        {chkPVRequisitanteEmailAvisar, "PVRequisitanteEmailAvisar"},
        {chkPVRequisitantePermitirVisualizar, "PVRequisitantePermitirVisualizar"},
        {chkPVPacienteEmailAvisar, "PVPacienteEmailAvisar"},
        {chkPVPacientePermitirVisualizar, "PVPacientePermitirVisualizar"},
    };
    for (const auto &[box, column] : boxes) {
        const QSignalBlocker block(box);
        box->setChecked(hasExam() && !isNullOrFalse(exam->value(QString::fromLatin1(column))));
    }
}

void frmPrincipal::onComboActivated(int index)
{
    // The editable combo also reports its own text when it loses the focus:
    // the exam already open is no change of exam.
    const QString number = m_listModel->number(index);
    if (number.isEmpty() || number == m_currentNumber) {
        DBCombo_Exame->setEditText(m_currentNumber);
        return;
    }
    if (isEditing()) {
        DBCombo_Exame->setEditText(m_currentNumber);
        Messages::show(st(206), Messages::defaultTitle());
        return;
    }
    selectNumber(number);
    DBList_Exame_Click(true);
}

void frmPrincipal::onComboTyped()
{
    const QString number = DBCombo_Exame->currentText().trimmed();
    if (number.isEmpty() || number == m_currentNumber) {
        DBCombo_Exame->setEditText(m_currentNumber);
        return;
    }
    if (isEditing()) {
        DBCombo_Exame->setEditText(m_currentNumber);
        Messages::show(st(206), Messages::defaultTitle());
        return;
    }
    const int row = m_listModel->rowOf(number);
    if (row < 0) {
        // Not (or no longer) in the list: as an exam that disappeared.
        examDisappeared(number, selectedRow());
        return;
    }
    selectRow(row);
    DBList_Exame_Click(true);
}

void frmPrincipal::onListOptionClicked(QCheckBox *box)
{
    if (isEditing()) {
        const QSignalBlocker block(box);
        box->setChecked(!box->isChecked());
        Messages::show(st(204), Messages::defaultTitle());
        return;
    }
    if (!leaveCurrentExam()) {
        const QSignalBlocker block(box);
        box->setChecked(!box->isChecked());
        return;
    }
    const QString remembered = m_currentNumber;
    SettingsStore store;
    if (box == chkHoje)
        ExamListQuery::setTodayOnly(store, chkHoje->isChecked(), QDate::currentDate());
    Exames_com_Critérios(true);
    fillCaptions();
    if (m_listModel->rowCount() > 0) {
        if (!selectNumber(remembered))
            selectRow(0);
        DBList_Exame_Click(true);
    }
    const SettingKey &key = box == chkHoje ? SettingKeys::ExamListToday
                            : box == chkOrdenar ? SettingKeys::ExamListOrder
                                                : SettingKeys::ExamListShowPatient;
    store.setNumber(key, box->isChecked() ? 1 : 0);
}

// --- Buttons and states ------------------------------------------------------

void frmPrincipal::Botões_Enabled(bool browsing)
{
    const int p = permission(QStringLiteral("CadastrarExames"));
    if (browsing) {
        Remover->setEnabled(rsExame() && rsExame()->isOpen() && rsExame()->recordCount() > 0 && p == Permissions::Full);
        Cancelar->setEnabled(false);
    } else {
        Remover->setEnabled(false);
        Cancelar->setEnabled(p == Permissions::Full);
    }
    Novo->setEnabled(p == Permissions::Full);
    setListControlsEnabled(browsing);
}

void frmPrincipal::Exame_Edicao_Iniciar()
{
    // The permission is asked now, not only when the panel was opened.
    if (permission(QStringLiteral("CadastrarExames")) != Permissions::Full) {
        rsExame()->cancelUpdate();
        Messages::warn(QStringLiteral("Usuário não tem permissão para cadastrar exames."));
        return;
    }
    Novo->setText(st(2262));
    Cancelar->setEnabled(true);
    DBList_Exame->setEnabled(false);
    Remover->setEnabled(false);
}

void frmPrincipal::Habilitar_Alteração_Exame(bool notSigned)
{
    const bool signedExam = !notSigned;
    setPicture(picExameAssinado, signedExam ? QStringLiteral("ico_assinado_principal1.jpg")
                                            : QStringLiteral("ico_assinado_principal0.jpg"));
    const int p = permission(QStringLiteral("CadastrarExames"));
    const bool row = hasExam();
    // Only full access edits: view only and no access both give a read-only
    // panel with every publication box disabled.
    ctlPreferidos1->setEditable(p == Permissions::Full && notSigned);
    const QString suffix = signedExam ? QStringLiteral("AposAs") : QString();
    const std::tuple<QCheckBox *, QCheckBox *, QString> pairs[] = {
        {chkPVPacienteEmailAvisar, chkPVPacientePermitirVisualizar, QStringLiteral("alterarPortaviaPacienteEmailVisualizacao")},
        {chkPVRequisitanteEmailAvisar, chkPVRequisitantePermitirVisualizar,
         QStringLiteral("alterarPortaviaRequisitanteEmailVisualizacao")},
        {chkPVProcedenciaEmailAvisar, chkPVProcedenciaPermitirVisualizar,
         QStringLiteral("alterarPortaviaProcedenciaEmailVisualizacao")},
    };
    for (const auto &[notify, view, item] : pairs) {
        const bool enabled = p == Permissions::Full && row && permission(item + suffix) == Permissions::Full;
        notify->setEnabled(enabled);
        view->setEnabled(enabled);
    }
    btnAlterarAposAssinado->setEnabled(signedExam);
    setButtonPicture(btnAlterarAposAssinado, signedExam ? QStringLiteral("Ico_alterar_apos_assinado0.jpg")
                                                        : QStringLiteral("ico_alterar_apos_assinado1.jpg"));
}

void frmPrincipal::Campos_Tipo_Exame_Aplicar(int typeCode)
{
    using Rule = ExamFieldRules::FieldRule;
    const bool row = rsExame() && rsExame()->isOpen() && rsExame()->recordCount() > 0;
    for (const Rule &rule : ExamFieldRules::typeRules(typeCode)) {
        if (rule.value.isValid() && row) {
            const QVariant current = ctlPreferidos1->value(rule.field);
            const bool empty = current.isNull() || current.toString().trimmed().isEmpty();
            if ((!rule.onlyWhenEmpty || empty) && current.toString() != rule.value.toString())
                setExamValue(rule.field, rule.value);
        }
        if (rule.lock != Rule::Lock::Keep)
            ctlPreferidos1->setFieldEnabled(rule.field, rule.lock == Rule::Lock::Unlock);
    }
    ctlPreferidos1->setListFilter(QStringLiteral("ID_Cliente"), QStringLiteral("Where ") + ExamChangeRules::Cliente_Clinica_Obter_Where());
    ctlPreferidos1->setListFilter(QStringLiteral("Patologista_Responsável"),
                                  QStringLiteral("Where ") + ExamChangeRules::Responsavel_Clinica_Obter_Where());
    if (row)
        BasVellumar::FilterConvenioPlans(ctlPreferidos1, rsExame()->value(QStringLiteral("Convênio")).toString(), false);
}

bool frmPrincipal::FieldExameOK(const QString &field)
{
    QString age;
    const bool ok = ExamFieldRules::FieldExameOK(field, ctlPreferidos1->value(field), Session::current().languageIndex, &age);
    if (ok && !age.isEmpty())
        ctlPreferidos1->setValue(QStringLiteral("Idade"), age);
    return ok;
}

void frmPrincipal::setExamValue(const QString &field, const QVariant &value)
{
    if (ctlPreferidos1->fieldIndex(field) >= 0)
        ctlPreferidos1->setValue(field, value);
    else if (rsExame()->hasField(field))
        rsExame()->setValue(field, value);
}

void frmPrincipal::onCancelarClicked()
{
    BusyPointer busy;
    Novo->setText(st(2062));
    DBList_Exame->setEnabled(true);
    const QString remembered = m_currentNumber;
    Recordset *exam = rsExame();
    if (exam->editMode() != Recordset::EditMode::None)
        exam->cancelUpdate();
    if (exam->recordCount() == 0) {
        Botões_Enabled(true);
    } else {
        if (!selectNumber(remembered))
            selectRow(qMax(0, selectedRow()));
        DBList_Exame_Click(true);
        Botões_Enabled(true);
        ctlPreferidos1->setFieldEnabled(QString(), true);
        ctlPreferidos1->setFieldEnabled(QStringLiteral("Número_Exame"), false);
        ctlPreferidos1->setFieldEnabled(QStringLiteral("Tipo_Exame"), false);
        Campos_Tipo_Exame_Aplicar(exam->value(QStringLiteral("Tipo_Exame")).toInt());
    }
    Cancelar->setEnabled(false);
}

void frmPrincipal::onRemoverClicked()
{
    if (permission(QStringLiteral("RemoverExames")) == Permissions::None) {
        Messages::warn(QStringLiteral("Usuário não tem permissão para remover exames."));
        return;
    }
    if (!leaveCurrentExam())
        return;
    BusyPointer busy;
    const int rows = m_listModel->rowCount();
    if (rows == 0 || m_currentNumber.isEmpty()) {
        Messages::show(st(221), st(100));
        return;
    }
    const QString number = m_currentNumber;
    if (Messages::show(st(222) + number + st(141), st(100), MessageService::Ok | MessageService::Cancel,
                       MessageService::Icon::Question)
        != MessageService::Ok)
        return;

    int row = m_listModel->rowOf(number);
    if (row < 0)
        row = selectedRow();
    ExamRemoval removal(DataEnvironment::instance().sharedConnectionName(), ClinicFolders::current());
    if (!removal.remove(number, Session::current().currentUserId))
        return;
    rsExame()->cancelUpdate();

    if (rows == 1) {
        {
            Suppress quiet(m_suppressList);
            BasVellumar::RequeryAndRebind(QStringLiteral("EXAME_LISTA"), rsExame_Lista());
        }
        showEmptyExam();
        Remover->setEnabled(false);
        return;
    }
    // The exam after the removed one, or the one before it when it was the last.
    const QString next = m_listModel->number(row < rows - 1 ? row + 1 : row - 1);
    {
        Suppress quiet(m_suppressList);
        BasVellumar::RequeryAndRebind(QStringLiteral("EXAME_LISTA"), rsExame_Lista());
    }
    if (m_listModel->rowCount() == 0) {
        showEmptyExam();
        return;
    }
    if (!selectNumber(next))
        selectRow(0);
    DBList_Exame_Click(true);
}

// --- The panel ---------------------------------------------------------------

void frmPrincipal::onFieldValueChanged(const QString &name, const QVariant &value)
{
    if (!hasExam()) {
        // Without an exam the panel holds no values.
        ctlPreferidos1->setValue(name, QVariant());
        return;
    }
    if (ctlPreferidos1->changedByUser())
        Exame_Edicao_Iniciar();
    if (name.toUpper() == QLatin1String("SEXO") && value.toString() != value.toString().toUpper())
        ctlPreferidos1->setValue(name, value.toString().toUpper());
}

void frmPrincipal::onFieldUpdated(const QString &name, const QVariant &value)
{
    if (!hasExam())
        return;
    const QString field = name.toUpper();
    const bool adding = rsExame()->editMode() == Recordset::EditMode::AddNew;
    if (field == QLatin1String("TIPO_EXAME")) {
        if (adding)
            onTypeChosen(value.toInt());
        return;
    }
    if (field == QStringLiteral("NÚMERO_EXAME")) {
        if (adding && !m_settingNumber)
            onNumberTyped(value.toString());
        return;
    }
    if (field == QLatin1String("ATLAS") || field == QLatin1String("SAIR_IMPRESSO") || field == QStringLiteral("SAIR_EMAILPROCEDÊNCIA")
        || field == QLatin1String("SAIR_EMAILREQUISITANTE") || field == QLatin1String("SAIR_SITE")
        || field == QLatin1String("SAIR_EMAILPACIENTE")) {
        Exame_Edicao_Iniciar();
    } else if (field == QStringLiteral("PROCEDÊNCIA")) {
        // A source's default outputs reach only an exam being created.
        if (!adding)
            return;
        if (const auto d = ExamChangeRules::sourceDefaults(value.toString())) {
            setExamValue(QStringLiteral("Sair_Impresso"), d->printed);
            setExamValue(QStringLiteral("Sair_EmailProcedência"), d->emailSource);
            setExamValue(QStringLiteral("Sair_Site"), d->site);
            setExamValue(QStringLiteral("PVProcedenciaEmailAvisar"), d->notify);
            setExamValue(QStringLiteral("PVProcedenciaPermitirVisualizar"), d->mayView);
            refreshBoundControls();
        }
    } else if (field == QStringLiteral("PACIENTE_MÉDICO")) {
        if (!adding)
            return;
        if (const auto d = ExamChangeRules::doctorDefaults(value.toString())) {
            setExamValue(QStringLiteral("Sair_EmailRequisitante"), d->emailDoctor);
            setExamValue(QStringLiteral("PVRequisitanteEmailAvisar"), d->notify);
            setExamValue(QStringLiteral("PVRequisitantePermitirVisualizar"), d->mayView);
            refreshBoundControls();
        }
    } else if (field == QLatin1String("CATEGORIA")) {
        if (const auto quantity = ExamChangeRules::categoryQuantity(value.toString())) {
            setExamValue(QStringLiteral("qtd_ch"), *quantity);
            onFieldValueChanged(QStringLiteral("qtd_ch"), *quantity);
        }
    } else if (field == QStringLiteral("CONVÊNIO")) {
        BasVellumar::FilterConvenioPlans(ctlPreferidos1, value.toString(), true);
    } else if (field == QLatin1String("DATA_NASCIMENTO")) {
        if (ExamFieldRules::Verifica_Data(value, Session::current().languageIndex)) {
            const QDate birth = value.typeId() == QMetaType::QDate ? value.toDate() : QDate::fromString(value.toString(), Qt::ISODate);
            if (birth.isValid())
                ctlPreferidos1->setValue(QStringLiteral("Idade"),
                                         QString::number(ExamFieldRules::ageInYears(birth, QDate::currentDate())));
        }
    }
}

void frmPrincipal::onFieldButton(const QString &name, const QString &registry)
{
    Q_UNUSED(registry)
    const QString field = name.toUpper();
    if (field == QLatin1String("PACIENTE")) {
        if (isEditing() && rsExame()->editMode() != Recordset::EditMode::AddNew) {
            Messages::show(QStringLiteral("Antes de acessar o cadastro de pacientes, salve ou cancele o exame."), st(100));
            return;
        }
        if (permission(QStringLiteral("CadastrarPacientes")) == Permissions::None) {
            Messages::warn(QStringLiteral("Usuário não tem permissão para acessar o cadastro de pacientes."));
            return;
        }
        if (permission(QStringLiteral("alterarPacientedoExame")) == Permissions::None) {
            Messages::warn(QStringLiteral("Usuário não tem permissão para alterar o paciente do exame."));
            return;
        }
        choosePatient();
        return;
    }
    if (field == QLatin1String("VALOR_EXAME"))
        return;   // the value calculation has its own window
    static const QHash<QString, QString> items{
        {QStringLiteral("PACIENTE_MÉDICO"), QStringLiteral("CadastrarMedicoRequisitante")},
        {QStringLiteral("PATOLOGISTA_RESPONSÁVEL"), QStringLiteral("CadastrarResponsavel")},
        {QStringLiteral("ID_SISTEMA"), QStringLiteral("CadastrarSistema")},
        {QStringLiteral("CONVÊNIO"), QStringLiteral("CadastrarConvenio")},
        {QStringLiteral("PROCEDÊNCIA"), QStringLiteral("CadastrarProcedencia")},
        {QStringLiteral("CATEGORIA"), QStringLiteral("CadastrarCategoria")},
        {QStringLiteral("TIPO_EXAME"), QStringLiteral("CadastrarTipoExame")},
        {QStringLiteral("MATERIAL_COLETADO"), QStringLiteral("CadastrarMaterialColetado")},
    };
    const QString item = items.value(field);
    if (item.isEmpty() || permission(item) == Permissions::None) {
        Messages::warn(QStringLiteral("Usuário não tem permissão para acessar este cadastro."));
        return;
    }
    // The registry window itself arrives with the registries.
}

void frmPrincipal::choosePatient()
{
    Recordset *exam = rsExame();
    const bool row = hasExam();
    const int current = row ? exam->value(QStringLiteral("ID_Paciente")).toInt() : 0;
    frmPaciente window(this);
    window.setEAlteracao(true);
    if (current > 0) {
        window.Paciente_Lista_Atualizar(QStringLiteral("SELECT ID_Paciente, Nome_Completo FROM Paciente WHERE ID_Paciente = ? "
                                                       "ORDER BY Nome_Completo"),
                                        {current});
    }
    if (row && !m_currentNumber.isEmpty()) {
        QueryRunner link;
        link.run(QStringLiteral("SELECT COUNT(*) FROM ExameIntegracao WHERE Número_Exame = ?"), {m_currentNumber});
        window.setExameTemAtendimento(link.scalar(0).toInt() > 0);
    }
    window.placeBelow(this);
    window.exec();
    if (!hasExam())
        return;

    // A patient record changed in the window: the list shows it again.
    if (!isEditing() && window.RegistroAlterado()) {
        const QString number = m_currentNumber;
        {
            Suppress quiet(m_suppressList);
            BasVellumar::RequeryAndRebind(QStringLiteral("EXAME_LISTA"), rsExame_Lista());
        }
        if (selectNumber(number) || m_listModel->rowCount() > 0) {
            if (selectedRow() < 0)
                selectRow(0);
            DBList_Exame_Click(true);
        }
    }
    const int chosen = window.Form_ID_Paciente();
    if (chosen <= 0)
        return;
    PatientRecord patient;
    if (!patient.load(chosen)) {
        if (patient.hasError())
            Messages::error(QStringLiteral("Ao ler o paciente, ocorreu o seguinte erro:"), patient.lastErrorNumber(),
                            patient.lastErrorText());
        return;
    }
    const bool adding = rsExame()->editMode() == Recordset::EditMode::AddNew;
    setExamValue(QStringLiteral("ID_Paciente"), chosen);
    for (const auto &[field, value] : ExamPatient::examValues(patient, QDate::currentDate())) {
        setExamValue(field, value);
        if (field == QStringLiteral("Convênio"))
            BasVellumar::FilterConvenioPlans(ctlPreferidos1, value.toString(), false);
    }
    if (adding) {
        setExamValue(QStringLiteral("PVPacienteEmailAvisar"), isNullOrFalse(patient.value(QStringLiteral("PVEmailAvisar"))) ? 0 : 1);
        setExamValue(QStringLiteral("PVPacientePermitirVisualizar"),
                     isNullOrFalse(patient.value(QStringLiteral("PVPermitirVisualizar"))) ? 0 : 1);
    }
    refreshBoundControls();
    // The exam's patient changed: the window is editing.
    Exame_Edicao_Iniciar();
}

void frmPrincipal::onListsAboutToOpen()
{
    ctlPreferidos1->setListFilter(QStringLiteral("Tipo_Exame"), QStringLiteral("Where ") + BasVellumar::ExamTypeFilterForProfile());
    ctlPreferidos1->setListFilter(QStringLiteral("ID_Cliente"), QStringLiteral("Where ") + ExamChangeRules::Cliente_Clinica_Obter_Where());
    ctlPreferidos1->setListFilter(QStringLiteral("Patologista_Responsável"),
                                  QStringLiteral("Where ") + ExamChangeRules::Responsavel_Clinica_Obter_Where());
}

void frmPrincipal::onPublicationBox(QCheckBox *box, const QString &column)
{
    Recordset *exam = rsExame();
    if (!hasExam()) {
        const QSignalBlocker block(box);
        box->setChecked(false);
        return;
    }
    const int value = box->isChecked() ? 1 : 0;
    const int stored = isNullOrFalse(exam->value(column)) ? 0 : 1;
    if (value == stored)
        return;
    exam->setValue(column, value);
    Exame_Edicao_Iniciar();
    if (!isEditing())
        refreshBoundControls();
}

void frmPrincipal::showPublicationPanel(bool show)
{
    PicPortavia->setVisible(show);
    btnPVFechar->setVisible(show);
    btnPVRepublicar->setVisible(show);
}

void frmPrincipal::onAlterAfterSigningClicked()
{
    if (!hasExam())
        return;
    if (isNullOrFalse(rsExame()->value(QStringLiteral("Assinatura")))) {
        Messages::warn(QStringLiteral("Permitido apenas em exames assinados."));
        return;
    }
    if (permission(QStringLiteral("AlterarCadastroAposAssinado")) != Permissions::Full) {
        Messages::warn(QStringLiteral("Usuário não tem permissão de alterar o exames assinados."));
        return;
    }
    // The editing window for signed exams arrives with exam data editing.
}

void frmPrincipal::onPreviousExamsClicked()
{
    if (isEditing()) {
        Messages::show(st(180), st(100));
        return;
    }
    if (!hasExam()) {
        Messages::show(st(181), st(100));
        return;
    }
    // The previous-exams window arrives with the draft report.
}

void frmPrincipal::setListUpdatePending()
{
    m_listUpdatePending = true;
}

void frmPrincipal::onSignalClicked()
{
    if (!m_listUpdatePending)
        return;
    if (isEditing()) {
        Messages::show(st(204), st(100));
        return;
    }
    const int before = m_listModel->rowCount();
    const QString current = m_currentNumber;
    {
        Suppress quiet(m_suppressList);
        BasVellumar::RequeryAndRebind(QStringLiteral("EXAME_LISTA"), rsExame_Lista());
    }
    if (m_listModel->rowCount() > before) {
        if (!selectNumber(current))
            selectRow(0);
        DBList_Exame_Click(true);
    } else {
        if (selectedRow() < 0 && !selectNumber(current))
            selectRow(0);
        if (m_listModel->rowCount() > 0)
            DBList_Exame_Click(true);
        else
            showEmptyExam();
        Messages::show(st(220), st(100));
    }
    setPicture(Picture_Sinal, QStringLiteral("Aviso_Verde.bmp"));
    m_listUpdatePending = false;
}

// --- Tabs and keys -------------------------------------------------------------

void frmPrincipal::onTabChanged(int index)
{
    if (m_tabGuard)
        return;
    auto back = [this] {
        m_tabGuard = true;
        CtlTab1->setCurrentIndex(m_previousTab);
        m_tabGuard = false;
    };
    if (m_previousTab == TabCadastro && index != TabCadastro && isEditing()) {
        back();
        Messages::show(st(204), st(100));
        return;
    }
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
    m_previousTab = index;
}

void frmPrincipal::onKeyRelease(int key)
{
    // The stage window takes its own keys while it is shown.
    if (stageWindow())
        return;
    switch (key) {
    case Qt::Key_F2:
        DBCombo_Exame->setFocus();
        break;
    case Qt::Key_F3:
        CtlTab1->setCurrentIndex(TabCadastro);
        break;
    case Qt::Key_F4:
        if (isEditing())
            Messages::show(st(2617), st(100));
        else
            frmEtapasAbrir(0);
        break;
    case Qt::Key_F6:
    case Qt::Key_F7: {
        if (isEditing() || !DBList_Exame->isEnabled() || m_listModel->rowCount() == 0)
            return;
        const int row = selectedRow() + (key == Qt::Key_F6 ? 1 : -1);
        if (row < 0 || row >= m_listModel->rowCount())
            return;
        selectRow(row);
        DBList_Exame_Click(true);
        break;
    }
    default:
        // The strip and live-view keys, unless the key was typing in a box.
        if (m_media && !isTextEntry(QApplication::focusWidget(), key))
            m_media->keyReleased(key);
        break;
    }
}

bool frmPrincipal::eventFilter(QObject *watched, QEvent *event)
{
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
        if (widget && widget->window() == this && !key->isAutoRepeat() && !passingUp)
            onKeyRelease(key->key());
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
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
                if (watched == label && box->isEnabled()) {
                    box->click();
                    return true;
                }
            }
        }
    }
    if (watched == picFRMMover) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            m_dragOffset = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        if (event->type() == QEvent::MouseMove && m_dragging) {
            move(mouse->globalPosition().toPoint() - m_dragOffset);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && m_dragging) {
            m_dragging = false;
            BasVellumar::SaveWindowPosition(x(), y());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- Ways out ----------------------------------------------------------------

void frmPrincipal::closeEvent(QCloseEvent *event)
{
    // Only the log-off and the exit unload the window; closing it any other
    // way asks as the exit button does.
    if (m_unloading) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    onExitClicked();
}

void frmPrincipal::onExitClicked()
{
    if (m_animating || !leaveStages())
        return;
    if (isEditing()) {
        Messages::show(st(177), st(100));
        return;
    }
    if (!leaveCurrentExam())
        return;
    m_animating = true;
    m_direction = 1;
    m_frame = 0;
    Timer1->setInterval(kFrameInterval);
    Timer1->start();
}

void frmPrincipal::onTimer1()
{
    m_frame += m_direction;
    setButtonPicture(btnSair, QStringLiteral("Sair") + QString::number(m_frame) + QStringLiteral(".bmp"));
    if (m_direction > 0 && m_frame >= kExitFrames) {
        Timer1->stop();
        frmSair exitWindow(this);
        if (exitWindow.exec() == QDialog::Accepted) {
            BusyPointer busy;
            if (m_media)
                m_media->logOff();
            SettingsStore store;
            store.setText(SettingKeys::PreferredLayout, ctlPreferidos1->layoutName());
            ServerSession(ConnectionHolder::database(DataEnvironment::instance().sharedConnectionName()))
                .logout(Session::current().workstationName);
            hide();
            if (!store.text(SettingKeys::OriginalResolution).isEmpty()) {
                setWindowState(windowState() & ~Qt::WindowFullScreen);
                store.remove(SettingKeys::OriginalResolution);
            }
            m_animating = false;
            m_unloading = true;
            Q_EMIT exitRequested();
            close();
            return;
        }
        // "Não": the animation runs back to the first frame.
        m_direction = -1;
        Timer1->start();
        return;
    }
    if (m_direction < 0 && m_frame <= 0) {
        Timer1->stop();
        Timer1->setInterval(kIdleExitInterval);
        m_animating = false;
    }
}

void frmPrincipal::onLogOffClicked()
{
    if (m_animating || !leaveStages())
        return;
    if (isEditing()) {
        Messages::show(st(177), st(100));
        return;
    }
    if ((m_media && m_media->isStillPending()) || !leaveCurrentExam())
        return;
    if (m_media)
        m_media->logOff();
    m_unloading = true;
    Q_EMIT logOffRequested(pos());
    hide();
    {
        m_tabGuard = true;
        CtlTab1->setCurrentIndex(TabCadastro);
        m_previousTab = TabCadastro;
        m_tabGuard = false;
    }
    SettingsStore().setText(SettingKeys::PreferredLayout, ctlPreferidos1->layoutName());
}

// --- New exams and saving ------------------------------------------------------

bool frmPrincipal::addingNewExam() const
{
    const Recordset *exam = rsExame();
    return exam && exam->editMode() == Recordset::EditMode::AddNew;
}

void frmPrincipal::onNovoClicked()
{
    if (permission(QStringLiteral("CadastrarExames")) != Permissions::Full) {
        Messages::warn(QStringLiteral("Usuário não tem permissão para cadastrar exames."));
        return;
    }
    if (isEditing())
        saveExam();
    else
        startNewExam();
}

void frmPrincipal::showRefusal(const QString &text, const QString &title, const QString &field)
{
    Messages::show(text, title.isEmpty() ? st(100) : title);
    if (!field.isEmpty())
        ctlPreferidos1->focusField(field);
}

void frmPrincipal::startNewExam()
{
    QStringList fields;
    for (int i = 0; i < ctlPreferidos1->fieldCount(); ++i)
        fields << ctlPreferidos1->fieldName(i);
    if (!NewExam::missingLayoutFields(fields).isEmpty()) {
        const NewExam::Refusal refusal = NewExam::layoutRefusal();
        Messages::show(refusal.text, refusal.title);
        return;
    }
    if (!leaveCurrentExam())
        return;

    frmPaciente window(this);
    window.placeBelow(this);
    window.exec();
    const int patientId = window.Form_ID_Paciente();
    if (patientId <= 0)
        return;
    PatientRecord patient;
    if (!patient.load(patientId)) {
        if (patient.hasError())
            Messages::error(QStringLiteral("Ao ler o paciente, ocorreu o seguinte erro:"), patient.lastErrorNumber(),
                            patient.lastErrorText());
        else
            Messages::show(QStringLiteral("Paciente não localizado."), QStringLiteral("Atenção!"));
        return;
    }

    Recordset *exam = rsExame();
    if (!exam->addNew()) {
        Messages::error(QStringLiteral("Ao criar o exame, ocorreu o seguinte erro:"), exam->lastErrorNumber(), exam->lastErrorText());
        return;
    }
    m_numberConfirmed = false;
    Novo->setText(st(2262));
    Botões_Enabled(false);
    Habilitar_Alteração_Exame(true);
    DBCombo_Exame->setEditText(QString());
    // The new exam has no images or pages yet.
    if (m_media)
        m_media->closeExam();

    // Every field locked but the type, which gives the number.
    ctlPreferidos1->setFieldEnabled(QString(), false);
    ctlPreferidos1->setFieldEnabled(QStringLiteral("Tipo_Exame"), true);
    const QSqlDatabase db = ConnectionHolder::database(DataEnvironment::instance().sharedConnectionName());
    SettingsStore store;
    for (const auto &[field, value] : NewExam::defaults(db, patient, Session::current().currentUserId, store, QDate::currentDate())) {
        setExamValue(field, value);
        if (field == QStringLiteral("Convênio"))
            BasVellumar::FilterConvenioPlans(ctlPreferidos1, value.toString(), false);
    }
    onListsAboutToOpen();
    refreshBoundControls();
    ctlPreferidos1->setChangedByUser(false);
    ctlPreferidos1->focusField(QStringLiteral("Tipo_Exame"));
    if (m_singleTypeMode && m_singleType >= 0) {
        setExamValue(QStringLiteral("Tipo_Exame"), m_singleType);
        onTypeChosen(m_singleType);
    }
}

void frmPrincipal::cancelNewExam()
{
    if (Cancelar->isEnabled())
        onCancelarClicked();
}

void frmPrincipal::onTypeChosen(int typeCode)
{
    if (typeCode <= 0)
        return;
    const QSqlDatabase db = ConnectionHolder::database(DataEnvironment::instance().sharedConnectionName());
    // The type's mandatory fields must be fields of the panel.
    if (typeCode != 4) {
        QSqlError error;
        const NewExam::Mandatory mandatory = NewExam::mandatoryFields(db, typeCode, &error);
        for (const QString &field : mandatory.fields) {
            if (ctlPreferidos1->fieldIndex(field.trimmed()) >= 0)
                continue;
            if (Messages::show(st(200), st(100), MessageService::Ok | MessageService::Cancel, MessageService::Icon::Question)
                != MessageService::Ok) {
                cancelNewExam();
                return;
            }
            ctlPreferidos1->loadStandardLayout();
            setExamValue(QStringLiteral("Tipo_Exame"), typeCode);
            break;
        }
    }

    QString error;
    const QString number = NewExam::automaticNumber(db, typeCode, QDate::currentDate(), &error);
    if (!error.isEmpty())
        Messages::show(error, st(100));
    if (!number.isEmpty()) {
        setExamValue(QStringLiteral("Tipo_Exame"), typeCode);
        onNumberTyped(number);
    } else {
        ctlPreferidos1->setFieldEnabled(QStringLiteral("Número_Exame"), true);
        ctlPreferidos1->focusField(QStringLiteral("Número_Exame"));
    }

    QueryRunner quantity;
    if (quantity.run(QStringLiteral("SELECT Tipo_QTD_CH FROM Exame_Tipo WHERE Código_Tipo = ?"), {typeCode})
        && !quantity.scalar(0).isNull()) {
        setExamValue(QStringLiteral("qtd_ch"), quantity.scalar(0));
        onFieldValueChanged(QStringLiteral("qtd_ch"), quantity.scalar(0));
    }
}

void frmPrincipal::onNumberTyped(const QString &typed)
{
    const int typeCode = ctlPreferidos1->value(QStringLiteral("Tipo_Exame")).toInt();
    const QSqlDatabase db = ConnectionHolder::database(DataEnvironment::instance().sharedConnectionName());
    const NewExam::NumberCheck check = NewExam::checkTypedNumber(db, typed, typeCode);
    if (check.result != NewExam::NumberCheck::Result::Ok) {
        if (check.result == NewExam::NumberCheck::Result::Failed)
            Messages::error(check.refusal.text, 0, db.lastError().text());
        else
            Messages::show(check.refusal.text, check.refusal.title);
        if (check.cancels()) {
            cancelNewExam();
            return;
        }
        if (!check.refusal.field.isEmpty())
            ctlPreferidos1->focusField(check.refusal.field);
        return;
    }
    if (typeCode == 2)
        setExamValue(QStringLiteral("Sexo"), QStringLiteral("F"));
    ctlPreferidos1->setFieldEnabled(QString(), true);
    {
        m_settingNumber = true;
        setExamValue(QStringLiteral("Número_Exame"), check.number);
        m_settingNumber = false;
    }
    ctlPreferidos1->setFieldEnabled(QStringLiteral("Número_Exame"), false);
    ctlPreferidos1->setFieldEnabled(QStringLiteral("Tipo_Exame"), false);
    m_numberConfirmed = true;
    Campos_Tipo_Exame_Aplicar(typeCode);
}

void frmPrincipal::saveExam()
{
    BusyPointer busy;
    ctlPreferidos1->commitEdits();
    Recordset *exam = rsExame();
    const bool adding = addingNewExam();
    const int languageIndex = Session::current().languageIndex;
    const QSqlDatabase db = ConnectionHolder::database(DataEnvironment::instance().sharedConnectionName());

    NewExam::Panel panel;
    for (int i = 0; i < ctlPreferidos1->fieldCount(); ++i) {
        const QString name = ctlPreferidos1->fieldName(i).trimmed().toUpper();
        if (!panel.contains(name))
            panel.insert(name, NewExam::PanelField{ctlPreferidos1->value(i), ctlPreferidos1->isFieldUnlocked(i),
                                                   ctlPreferidos1->fieldCaption(i)});
    }
    const int typeCode = panel.value(QStringLiteral("TIPO_EXAME")).value.toInt();
    QSqlError error;
    const NewExam::Mandatory mandatory = NewExam::mandatoryFields(db, typeCode, &error);
    if (error.isValid()) {
        Messages::error(QStringLiteral("Ao ler os campos obrigatórios, ocorreu o seguinte erro:"), 0, error.text());
        return;
    }
    // A months-form age is written as the panel shows it.
    QString age;
    if (ExamFieldRules::FieldExameOK(QStringLiteral("Idade"), panel.value(QStringLiteral("IDADE")).value, languageIndex, &age)
        && !age.isEmpty()) {
        ctlPreferidos1->setValue(QStringLiteral("Idade"), age);
        panel[QStringLiteral("IDADE")].value = age;
    }
    const bool confirmed = !adding || m_numberConfirmed;
    const NewExam::Refusal refusal = NewExam::checkSave(panel, confirmed, mandatory, languageIndex, QDate::currentDate());
    if (refusal.refused()) {
        showRefusal(refusal.text, refusal.title, refusal.field);
        return;
    }

    const NewExam::Values values = NewExam::rowValues(db, panel, adding, languageIndex);
    QString number = panel.value(QStringLiteral("NÚMERO_EXAME")).value.toString().trimmed();
    if (adding) {
        // The row's own values first (patient, outputs, defaults), then the panel's.
        NewExam::Values all;
        for (const QString &field : exam->changedFields())
            all << qMakePair(field, exam->value(field));
        all << values;
        all << qMakePair(QStringLiteral("ID_Usuário"), QVariant(Session::current().currentUserId));
        const ConfigReader &config = ConfigReader::current();
        const NewExam::Folders folders = ClinicFolders::current();
        const NewExam::Created created = NewExam::create(db, number, typeCode, Session::current().currentUserId, all, folders,
                                                         QDate::currentDate());
        for (const auto &[context, warning] : created.warnings)
            Messages::error(context, warning.nativeErrorCode().toInt(), warning.text());
        if (!created.ok) {
            Messages::error(created.context, created.error.nativeErrorCode().toInt(), created.error.text());
            return;
        }
        exam->cancelUpdate();
    } else {
        for (const auto &[field, value] : values) {
            if (exam->hasField(field) && exam->value(field) != value)
                exam->setValue(field, value);
        }
        if (!ExamWriter::Update_Exame(exam))
            return;
        number = exam->value(QStringLiteral("Número_Exame")).toString();
    }

    SettingsStore store;
    const QVariant client = panel.value(QStringLiteral("ID_CLIENTE")).value;
    if (!client.toString().trimmed().isEmpty())
        store.setText(SettingKeys::LastClient, client.toString().trimmed());
    const QVariant responsible = panel.value(QStringLiteral("PATOLOGISTA_RESPONSÁVEL")).value;
    if (!responsible.toString().trimmed().isEmpty())
        store.setText(SettingKeys::LastResponsiblePathologist, responsible.toString().trimmed());

    Novo->setText(st(2062));
    m_numberConfirmed = false;
    {
        Suppress quiet(m_suppressList);
        BasVellumar::RequeryAndRebind(QStringLiteral("EXAME_LISTA"), rsExame_Lista());
    }
    if (!selectNumber(number)) {
        // The criteria hide the new exam: the list goes back to every exam.
        store.removeSection(QString::fromUtf8(ExamListQuery::CriteriaSection));
        Exames_com_Critérios(true);
        selectNumber(number);
    }
    m_currentNumber.clear();
    DBList_Exame_Click(true);
    Botões_Enabled(true);
    if (adding) {
        SettingsStore().setText(SettingKeys::LastExam, number);
        if (Session::current().messagingAvailable && m_announcer)
            m_announcer->announceNewExam(number);
    }
}

// --- The stage window ----------------------------------------------------------

frmEtapas *frmPrincipal::stageWindow() const
{
    return m_stages && m_stageArea->currentWidget() == m_stages ? m_stages : nullptr;
}

bool frmPrincipal::frmEtapasAbrir(int stageId)
{
    if (!frmEtapas::areaAllowed())
        return false;
    if (!hasExam() || m_currentNumber.isEmpty() || addingNewExam())
        return false;
    if (!leaveCurrentExam())
        return false;
    if (!m_stages) {
        m_stages = new frmEtapas(m_stageArea);
        m_stages->setObjectName(QStringLiteral("frmEtapas"));
        m_stageArea->addWidget(m_stages);
        connect(m_stages, &frmEtapas::left, this, &frmPrincipal::onStagesLeft);
    }
    if (!m_stages->Iniciar(m_currentNumber, stageId))
        return false;
    m_stageArea->setCurrentWidget(m_stages);
    return true;
}

bool frmPrincipal::leaveStages()
{
    if (!stageWindow())
        return true;
    return m_stages->Sair();
}

void frmPrincipal::onStagesLeft()
{
    if (m_stageArea->currentWidget() != m_stages)
        return;
    m_stageArea->setCurrentWidget(m_workspace);
    // The stages may have written special fields of the exam: it is read again.
    if (!m_currentNumber.isEmpty() && selectNumber(m_currentNumber)) {
        m_currentNumber.clear();
        DBList_Exame_Click(true);
    }
}
