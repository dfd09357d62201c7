/*
 * Runs the program's windows from login to exit. start() shows a start window built by
 * newLoginWindow(), whose loggedIn signal leads to onLoggedIn(); that builds the main window, the
 * messaging over the shared connection and the envelope. The main window's log-off leads to
 * onLogOff(), which drops messaging and envelope and shows a fresh start window. Both windows
 * delete themselves on close, so the QPointer members turn null and are not relied on afterwards.
 */
#include "workspace/ProgramWindows.h"

#include "app/ConfigReader.h"
#include "app/startup/frmAbout.h"
#include "components/datalibrary/DataEnvironment.h"
#include "patients/frmPaciente.h"
#include "patients/registry/RegistryWindow.h"
#include "workspace/frmPrincipal.h"
#include "workspace/MessageEnvelope.h"
#include "workspace/WorkspaceMessaging.h"

#include <QApplication>
#include <QTimer>

ProgramWindows::ProgramWindows(StartupSequence::Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{
    // The patient window's health-plan button opens the registry window.
    frmPaciente::setRegistryOpener([](QWidget *parent, const QString &column, const QString &statement,
                                      const QString &layout, int permission) {
        RegistryWindow::open(parent, column, statement, layout, permission);
    });
}

ProgramWindows::~ProgramWindows()
{
    // The envelope was built with the messaging pointer, so it goes first; a window already closed
    // leaves a null QPointer, and deleting null does nothing.
    m_envelope.reset();
    m_messaging.reset();
    delete m_main.data();
    delete m_login.data();
}

frmAbout *ProgramWindows::newLoginWindow()
{
    auto *login = new frmAbout(m_host);
    login->setAttribute(Qt::WA_DeleteOnClose);
    connect(login, &frmAbout::loggedIn, this, &ProgramWindows::onLoggedIn);
    connect(login, &frmAbout::exitRequested, this, &ProgramWindows::exitRequested);
    m_login = login;
    return login;
}

bool ProgramWindows::start()
{
    frmAbout *login = newLoginWindow();
    // A window that failed to load was never shown, so it never closes and must be deleted here,
    // after its exit code is read.
    if (!login->load()) {
        m_exitCode = login->exitCode();
        delete login;
        return false;
    }
    login->show();
    return true;
}

void ProgramWindows::onLoggedIn(const QPoint &position)
{
    auto *main = new frmPrincipal;
    main->setAttribute(Qt::WA_DeleteOnClose);
    connect(main, &frmPrincipal::logOffRequested, this, &ProgramWindows::onLogOff);
    connect(main, &frmPrincipal::exitRequested, this, [this] { Q_EMIT exitRequested(0); });
    m_main = main;
    m_messaging = std::make_unique<WorkspaceMessaging>(
        QSqlDatabase::database(DataEnvironment::instance().sharedConnectionName(), false));
    // When messaging fails to start, the main window gets no announcer and no new-exam signal; the
    // envelope is still built with the messaging pointer.
    if (m_messaging->start(ConfigReader::current())) {
        main->setExamAnnouncer(m_messaging.get());
        connect(m_messaging.get(), &WorkspaceMessaging::newExamSignalled, main, &frmPrincipal::newExamSignalled);
    }
    // Form_Load runs before the envelope asks for messageIcon() and before the window is shown.
    main->Form_Load();
    m_envelope = std::make_unique<MessageEnvelope>(main->messageIcon(), m_messaging.get());
    main->showAfterLogin(position);
}

void ProgramWindows::onLogOff(const QPoint &position)
{
    // The announcer points into m_messaging, so it is cleared before the reset frees it.
    if (m_main)
        m_main->setExamAnnouncer(nullptr);
    m_envelope.reset();
    m_messaging.reset();
    frmAbout *login = newLoginWindow();
    login->move(position);
    // The main window is still loaded: the start window takes its short path.
    if (!login->load()) {
        m_exitCode = login->exitCode();
        delete login;
        Q_EMIT exitRequested(m_exitCode);
        return;
    }
    login->show();
    // Then every other window closes, the last loaded first.
    QPointer<frmAbout> guard(login);
    // The timer belongs to the start window, so it does not fire if that window is gone; the guard
    // keeps the new start window open among the "frm" windows closed.
    QTimer::singleShot(CloseOthersDelay, login, [guard] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
            QWidget *w = *it;
            if (w != guard.data() && w->objectName().startsWith(QLatin1String("frm")))
                w->close();
        }
    });
}
