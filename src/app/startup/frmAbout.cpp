/*
 * Shows the frameless entry window. On the first load it runs the whole StartupSequence and then
 * lists the clinic's users. After a log-off, when another program window already exists, it only
 * refreshes pictures, texts and users. A valid user and password lead to a second session-server
 * login, now with the user, and then to loggedIn. Cancel and the final close go through a
 * single-shot timer whose tag picks the action, and exit codes use 0 for a quiet end and 1 for a
 * failure.
 */
#include "app/startup/frmAbout.h"

#include "app/ConfigReader.h"
#include "app/login/UserLogin.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/startup/DisplaySettings.h"
#include "app/startup/LoginUsers.h"
#include "app/startup/ServerSession.h"
#include "app/Version.h"
#include "app/WindowDragHandle.h"
#include "components/datalibrary/DataEnvironment.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSqlDatabase>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

namespace {
// Restores the normal pointer on every way out of the load.
struct BusyPointer
{
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

int screenHeight()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the layout is chosen as if the screen were 768 pixels high.
    return screen ? screen->geometry().height() : 768;
}

// Another window of the program (the main window after a log-off).
bool otherWindowLoaded(const QWidget *self)
{
    const auto windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        // Any other top-level widget whose object name starts with 'frm' counts; the pointer test
        // leaves out this window's own 'frmAbout'.
        if (window != self && window->objectName().startsWith(QLatin1String("frm")))
            return true;
    }
    return false;
}
}

frmAbout::frmAbout(StartupSequence::Host host, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_host(std::move(host))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Vellumar"));
    SettingsStore store;
    DisplaySettings display(store);
    // The layout type comes from the stored setting and the screen height; it fixes the window
    // size, the control positions and the background picture's name.
    m_layout = ScreenLayout(ScreenLayout::typeFor(display.layoutTypeSetting(), screenHeight()));
    buildControls();
    m_timer = new QTimer(this);
    // The 100 ms single-shot timer runs cancel or close only after the current event handler has
    // returned; m_timerTag says which.
    m_timer->setSingleShot(true);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &frmAbout::onTimer);
}

frmAbout::~frmAbout() = default;

void frmAbout::buildControls()
{
    setFixedSize(m_layout.width(), m_layout.height());
    m_background = new QLabel(this);
    m_background->setObjectName(QStringLiteral("imgFundo"));
    m_background->setGeometry(rect());
    m_background->setScaledContents(true);
    m_background->setStyleSheet(QStringLiteral("background: #1d3b53;"));

    m_news = new QTextBrowser(this);
    m_news->setObjectName(QStringLiteral("brwNovidades"));
    m_news->setOpenExternalLinks(true);
    m_news->hide();

    lstUsuarios = new QListWidget(this);
    lstUsuarios->setObjectName(QStringLiteral("lstUsuarios"));
    // The user box starts as '<master>', which stays when the list preselects no user.
    txtUsuario = new QLineEdit(QStringLiteral("<master>"), this);
    txtUsuario->setObjectName(QStringLiteral("txtUsuario"));
    txtSenha = new QLineEdit(this);
    txtSenha->setObjectName(QStringLiteral("txtSenha"));
    txtSenha->setEchoMode(QLineEdit::Password);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    // OK stays disabled until both boxes hold text, as updateOkButton keeps checking.
    cmdOK->setEnabled(false);
    cmdCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    lblSenhaErro = new QLabel(QStringLiteral("Senha inválida!!! Tente novamente."), this);
    lblSenhaErro->setObjectName(QStringLiteral("lblSenhaErro"));
    lblSenhaErro->setStyleSheet(QStringLiteral("color: #ff5050; font-weight: bold; background: transparent;"));
    lblSenhaErro->hide();
    lblVersao = new QLabel(this);
    lblVersao->setObjectName(QStringLiteral("lblVersao"));
    lblVersao->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    const QStringList styles = DisplaySettings::styleNames();
    for (int i = 0; i < styles.size(); ++i) {
        auto *label = new QLabel(styles.at(i), this);
        label->setObjectName(QStringLiteral("lblEstilo_%1").arg(i));
        label->setCursor(Qt::PointingHandCursor);
        label->setStyleSheet(QStringLiteral("color: white; text-decoration: underline; background: transparent;"));
        // eventFilter turns a mouse release on this label into chooseStyle with the label's index.
        label->installEventFilter(this);
        lblEstilo << label;
    }
    m_dragHandle = new QLabel(this);
    m_dragHandle->setObjectName(QStringLiteral("imgMover"));
    m_dragHandle->setToolTip(QStringLiteral("Segure e arraste para mover o programa"));
    m_dragHandle->setCursor(Qt::SizeAllCursor);
    m_dragHandle->setFixedSize(24, 24);
    m_dragHandle->setScaledContents(true);
    new WindowDragHandle(m_dragHandle, this);

    // Both a change of current row and a click copy the name into the box; the click also covers
    // the row that is already current.
    connect(lstUsuarios, &QListWidget::currentTextChanged, txtUsuario, &QLineEdit::setText);
    connect(lstUsuarios, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { txtUsuario->setText(item->text()); });
    connect(txtUsuario, &QLineEdit::textChanged, this, &frmAbout::updateOkButton);
    connect(txtSenha, &QLineEdit::textChanged, this, &frmAbout::updateOkButton);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmAbout::cancel);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::login);
    // OK is the default button: Enter in either box logs in (a plain window
    // has no default-button handling of its own).
    connect(txtUsuario, &QLineEdit::returnPressed, this, &frmAbout::login);
    connect(txtSenha, &QLineEdit::returnPressed, this, &frmAbout::login);
}

void frmAbout::placeControls()
{
    // The login box sits at the lower right of every background.
    const int w = m_layout.width(), h = m_layout.height();
    // For a 1024×768 layout, boxWidth is 307, left is 1024 - 307 - 51 = 666, top is 291, the list
    // is 168 high and the user box starts at 291 + 176 = 467.
    const int boxWidth = w * 30 / 100, left = w - boxWidth - w / 20;
    const int top = h * 38 / 100;
    lstUsuarios->setGeometry(left, top, boxWidth, h * 22 / 100);
    txtUsuario->setGeometry(left, top + h * 23 / 100, boxWidth, 26);
    txtSenha->setGeometry(left, top + h * 23 / 100 + 32, boxWidth, 26);
    lblSenhaErro->setGeometry(left, top + h * 23 / 100 + 62, boxWidth, 20);
    cmdOK->setGeometry(left, top + h * 23 / 100 + 86, boxWidth / 2 - 4, 30);
    cmdCancelar->setGeometry(left + boxWidth / 2 + 4, top + h * 23 / 100 + 86, boxWidth / 2 - 4, 30);
    for (int i = 0; i < lblEstilo.size(); ++i)
        lblEstilo.at(i)->setGeometry(20 + i * 90, h - 34, 86, 20);
    lblVersao->setGeometry(w - 120, h - 34, 100, 20);
    lblVersao->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_news->setGeometry(20, h * 38 / 100, w / 2 - 40, h * 45 / 100);
    // One left edge per layout type, indexed by type(), so only types 0 to 2 have a handle
    // position.
    static const int handleLeft[] = {594, 742, 951};
    m_dragHandle->move(handleLeft[m_layout.type()], 26);
    m_background->setGeometry(rect());
    // Lowering the background keeps every control drawn above it.
    m_background->lower();
}

void frmAbout::fillTexts()
{
    lblVersao->setText(Version::versionString());
    SettingsStore store;
    // The handle is hidden under the atlas setting, the same setting that makes placeWindow go
    // full screen.
    m_dragHandle->setVisible(!DisplaySettings(store).atlas());
    // The news page is a local page of the help folder; without it the box stays hidden.
    const QString news = ConfigReader::current().value(ConfigKeys::HelpFolder) + QStringLiteral("novidades.htm");
    if (QFileInfo::exists(news)) {
        m_news->setSource(QUrl::fromLocalFile(news));
        m_news->show();
    } else {
        m_news->hide();
    }
}

void frmAbout::loadBackground()
{
    const QString pictures = ConfigReader::current().value(ConfigKeys::InterfacePicturesFolder);
    const QPixmap background(pictures + m_layout.pictureName(QStringLiteral("Entrada")));
    // A picture that cannot be loaded leaves the label as it was, which on the first load is the
    // style sheet's solid colour.
    if (!background.isNull())
        m_background->setPixmap(background);
    const QPixmap handle(pictures + QStringLiteral("botaomover.jpg"));
    if (!handle.isNull())
        m_dragHandle->setPixmap(handle);
}

// Each false return sets m_exitCode first: 0 when another instance runs or the updater started, 1
// after a shown failure.
bool frmAbout::load()
{
    BusyPointer busy;
    // After a log-off the session is still filled, so the start is not repeated and placeWindow is
    // not called again.
    if (otherWindowLoaded(this)) {
        loadBackground();
        fillTexts();
        if (!Entrada_Usuarios_Carregar()) {
            m_exitCode = 1;
            return false;
        }
        placeControls();
        return true;
    }
    // The sequence gets a copy of the Host; its lock function still refers to the same lock.
    StartupSequence startup(m_host);
    switch (startup.run()) {
    case StartupSequence::Outcome::Ready:
        break;
    case StartupSequence::Outcome::EndedSilently:
    case StartupSequence::Outcome::UpdaterStarted:
        m_exitCode = 0;
        return false;
    case StartupSequence::Outcome::Ended:
        m_exitCode = 1;
        return false;
    }
    fillTexts();
    if (!Entrada_Usuarios_Carregar()) {
        m_exitCode = 1;
        return false;
    }
    loadBackground();
    placeControls();
    placeWindow();
    return true;
}

// Lists the users of the session's clinic and preselects the one stored as the last user. A
// failure shows the error number and text and returns false.
bool frmAbout::Entrada_Usuarios_Carregar()
{
    SettingsStore store;
    const QString lastUser = store.text(SettingKeys::LastUser);
    LoginUsers users;
    if (!users.load(DataEnvironment::instance().sharedConnectionName(), Session::current().currentClinicId, lastUser)) {
        Messages::show(Messages::failedWhile(QStringLiteral("preenchre os usuários")) + QStringLiteral("\n\n")
                           + QString::number(users.errorNumber) + QStringLiteral(" - ") + users.errorText,
                       Messages::attentionTitle(), MessageService::Ok, MessageService::Icon::Information);
        return false;
    }
    // Signals are blocked while the list is refilled, so clearing and adding rows cannot overwrite
    // txtUsuario through currentTextChanged; the chosen name is copied explicitly below.
    const QSignalBlocker block(lstUsuarios);
    lstUsuarios->clear();
    lstUsuarios->addItems(users.names);
    if (users.selected >= 0) {
        lstUsuarios->setCurrentRow(users.selected);
        txtUsuario->setText(users.names.at(users.selected));
    } else {
        lstUsuarios->setCurrentRow(-1);
    }
    return true;
}

void frmAbout::placeWindow()
{
    SettingsStore store;
    // Atlas mode stores 'janela' under OriginalResolution; the cancel branch of onTimer reads that
    // key to leave full screen and then removes it.
    if (DisplaySettings(store).atlas()) {
        // Full screen takes the place of switching the screen's resolution.
        store.setText(SettingKeys::OriginalResolution, QStringLiteral("janela"));
        setWindowState(windowState() | Qt::WindowFullScreen);
        return;
    }
    // A first start (nothing stored yet) centres the window instead of
    // taking the defaults' corner.
    const auto position = store.windowPosition();
    // A stored position is used only when the AppLeft key really exists; otherwise the window is
    // centred on the primary screen's available area.
    if (position && store.contains(SettingKeys::AppLeft)) {
        move(*position);
        return;
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmAbout::updateOkButton()
{
    cmdOK->setEnabled(!txtUsuario->text().isEmpty() && !txtSenha->text().isEmpty());
    // Any edit of either box also hides the invalid-password message.
    lblSenhaErro->hide();
}

void frmAbout::chooseStyle(int index)
{
    // value() gives an empty text for an index outside the list, and an empty text ends here.
    const QString style = DisplaySettings::styleNames().value(index);
    if (style.isEmpty())
        return;
    ConfigReader &config = ConfigReader::current();
    // The style is stored only after it has loaded; a failed load shows its message and keeps the
    // previous setting.
    if (!config.loadStyle(config.value(ConfigKeys::StyleKey), style)) {
        Messages::show(config.lastErrorText() + QStringLiteral(" - ") + QString::number(config.lastErrorNumber()),
                       Messages::attentionTitle());
        return;
    }
    SettingsStore store;
    DisplaySettings(store).setStyleName(style);
    loadBackground();
}

void frmAbout::cancel()
{
    m_timerTag = QStringLiteral("cancelar");
    m_timer->start();
}

void frmAbout::onTimer()
{
    if (m_timerTag == QLatin1String("cancelar")) {
        const Session &session = Session::current();
        // The workstation's session-server entry is removed before the window hides and
        // exitRequested(0) asks the program to leave.
        ServerSession(QSqlDatabase::database(DataEnvironment::instance().sharedConnectionName(), false))
            .logout(session.workstationName);
        hide();
        SettingsStore store;
        // A non-empty OriginalResolution means placeWindow went full screen; that state is undone
        // and the key removed.
        if (!store.text(SettingKeys::OriginalResolution).isEmpty()) {
            setWindowState(windowState() & ~Qt::WindowFullScreen);
            store.remove(SettingKeys::OriginalResolution);
        }
        Q_EMIT exitRequested(0);
    } else if (m_timerTag == QLatin1String("descarregar")) {
        close();
    }
}

void frmAbout::login()
{
    // Enter in either box reaches this slot even while OK is disabled, so the same rule is checked
    // again here.
    if (!cmdOK->isEnabled())
        return;
    const QSqlDatabase shared = QSqlDatabase::database(DataEnvironment::instance().sharedConnectionName(), false);
    if (!UserLogin::Usuário_Logar(shared, txtUsuario->text(), txtSenha->text())) {
        // A rejected user or password only shows the error label and keeps both boxes as they are.
        lblSenhaErro->show();
        return;
    }
    // The password is not kept on screen once it served.
    txtSenha->clear();
    BusyPointer busy;
    // This window is closed, again through the timer, only when the main window has loaded.
    if (frmPrincipal_Carregar()) {
        m_timerTag = QStringLiteral("descarregar");
        m_timer->start();
    }
}

bool frmAbout::frmPrincipal_Carregar()
{
    const Session &session = Session::current();
    const ConfigReader &config = ConfigReader::current();
    ServerSession server(QSqlDatabase::database(DataEnvironment::instance().sharedConnectionName(), false));
    // The workstation logs in again, now with the session's user login. Any answer other than
    // Accepted, AlreadyConnected included, logs the workstation out, hides this window and asks to
    // exit with 1.
    if (server.login(session.workstationName, session.currentUserLogin, config.value(ConfigKeys::SessionLoginText),
                     config.sessionLoginNumber())
        != ServerSession::LoginResult::Accepted) {
        server.logout(session.workstationName);
        hide();
        Q_EMIT exitRequested(1);
        return false;
    }
    Q_EMIT loggedIn(pos());
    return true;
}

bool frmAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        // indexOf gives -1 for any object that is not a style label, a failed cast included, so
        // only style labels react and consume the release.
        const int style = lblEstilo.indexOf(qobject_cast<QLabel *>(watched));
        if (style >= 0) {
            chooseStyle(style);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
