/*
 * Runs the program's start as one ordered chain in run(), where each step fills fields of the
 * shared Session or stops the chain through end(). The Host carries everything taken from the
 * machine: systemHost() builds the real one, and tests supply their own. Later steps depend on
 * earlier ones. The update check needs the configuration and appFolder, the session-server login
 * needs the shared database and the network identity, and the workstation lookup needs the name
 * that login settled on.
 */
#include "app/startup/StartupSequence.h"

#include "app/Language.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/startup/DisplaySettings.h"
#include "app/startup/ProductConstants.h"
#include "app/startup/ServerSession.h"
#include "app/startup/SingleInstance.h"
#include "app/startup/WorkstationStore.h"
#include "app/Version.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/IniFile.h"
#include "data/ConnectionString.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>

namespace {

// Appends a '/' unless the text is empty or already ends with one, so 'C:/App' becomes 'C:/App/'
// while an empty folder stays empty and callers can still test for it.
QString withSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
}

StartupSequence::Host StartupSequence::systemHost(const QStringList &arguments, SingleInstance &lock)
{
    Host host;
    host.arguments = arguments;
    host.executablePath = QCoreApplication::applicationFilePath();
    host.programFolder = QCoreApplication::applicationDirPath();
    // A second workstation on this computer (its configuration names it)
    // holds a lock of its own.
    ConfigReader config;
    // The configuration is read here on its own, only to choose the instance lock before anything
    // acquires it; setIdentity ignores an empty name, so a missing name or an unreadable file
    // keeps the host's default lock.
    if (config.load(ConfigReader::locate(arguments, host.programFolder)))
        lock.setIdentity(config.value(ConfigKeys::WorkstationName));
    // The lambda captures the lock by reference, so the SingleInstance has to outlive this Host
    // and every StartupSequence built from it.
    host.acquireInstance = [&lock] { return lock.acquire(); };
    host.startDetached = [](const QString &program, const QStringList &args) {
        return QProcess::startDetached(program, args);
    };
    host.network = &NetworkInfo::probe;
    SettingsStore store;
    host.styleName = DisplaySettings(store).styleName();
    return host;
}

// m_config refers to the process-wide ConfigReader, so whatever run() loads stays visible to the
// rest of the program, and end() resets it for everyone.
StartupSequence::StartupSequence(Host host)
    : m_host(std::move(host))
    , m_config(ConfigReader::current())
{
}

// Drops each '--config' together with the argument after it and joins the rest with spaces:
// ['--config', 'a.ini', '42'] gives '42', and a lone '--config' gives an empty text.
QString StartupSequence::commandLineText(const QStringList &arguments)
{
    QStringList rest;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--config")) {
            ++i;
            continue;
        }
        rest << arguments.at(i);
    }
    return rest.join(QLatin1Char(' ')).trimmed();
}

// Returns programFilesFolder + product folder + 'Video/', creating both levels when missing; an
// empty folder or one that does not exist gives the file-system root, and nothing is created.
QString StartupSequence::localVideoFolder(const QString &programFilesFolder)
{
    const QString first = withSlash(programFilesFolder);
    // Without a program-files folder the video goes to the root, as before.
    if (first.isEmpty() || !QFileInfo(first).isDir())
        return QDir::rootPath();
    const QString second = first + ProductConstants::productFolderName() + QLatin1Char('/');
    const QString third = second + QStringLiteral("Video/");
    QDir().mkpath(third);
    return third;
}

// The common exit after a shown message records the step for failedStep(), replaces the session
// and the shared configuration reader with empty ones, and closes the data environment's
// connections, so nothing of a half-made start survives.
StartupSequence::Outcome StartupSequence::end(const QString &step)
{
    m_failedStep = step;
    Session::current() = Session();
    m_config = ConfigReader();
    DataEnvironment::instance().closeConnections();
    return Outcome::Ended;
}

StartupSequence::Outcome StartupSequence::run()
{
    Session::current() = Session();
    Session &session = Session::current();

    // A number on the command line comes from a caller that restarts us on
    // purpose, so the single-instance test is skipped.
    bool numeric = false;
    // numeric is set only when the whole text is an integer: '12345' or '-7' skip the lock, while
    // an empty text or '12 34' leave the decision to acquireInstance.
    commandLineText(m_host.arguments).toLongLong(&numeric);
    // A refused lock returns at once, with no message and without end(); an empty acquireInstance
    // skips the test altogether.
    if (!numeric && m_host.acquireInstance && !m_host.acquireInstance())
        return Outcome::EndedSilently;

    // The file name without its last extension is compared in upper case, so a name that differs
    // only in letter case still passes.
    if (QFileInfo(m_host.executablePath).completeBaseName().toUpper() != ProductConstants::executableName().toUpper()) {
        Messages::show(QStringLiteral("O executável do programa Vellumar está com o nome diferente do nome esperado. "
                                      "Esta instância será finalizado."),
                       Messages::attentionTitle());
        return end(QStringLiteral("executable"));
    }

    // appFolder is set before the configuration step because checkForUpdate passes it to the
    // updater and the language index is read from it.
    session.appFolder = withSlash(QDir::fromNativeSeparators(m_host.programFolder));

    if (!m_config.load(ConfigReader::locate(m_host.arguments, m_host.programFolder))) {
        Messages::show(Messages::failedWhile(QStringLiteral("ler o INI")) + QStringLiteral("\n\n")
                           + QString::number(m_config.lastErrorNumber()) + QStringLiteral(" - ") + m_config.lastErrorText(),
                       Messages::attentionTitle());
        return end(QStringLiteral("config"));
    }
    if (m_config.exposesPassword())
        Messages::show(m_config.exposedPasswordWarning(), Messages::attentionTitle());
    session.sqlServerDialect = ConnectionString(m_config.value(ConfigKeys::MainConnectionString)).isServerDialect();
    session.programFilesFolder = m_config.value(ConfigKeys::ProgramFilesFolder);

    // True only when the updater process really started. end() still clears everything and leaves
    // 'update' in failedStep, but the outcome tells the caller that the updater runs.
    if (checkForUpdate()) {
        end(QStringLiteral("update"));
        return Outcome::UpdaterStarted;
    }

    if (!openShared())
        return end(QStringLiteral("shared database"));
    if (!openLocal())
        return end(QStringLiteral("local database"));

    if (!m_config.loadStyle(m_config.value(ConfigKeys::StyleKey), m_host.styleName)) {
        Messages::show(m_config.lastErrorText() + QStringLiteral(" - ") + QString::number(m_config.lastErrorNumber()),
                       Messages::attentionTitle());
        return end(QStringLiteral("style"));
    }

    session.localVideoFolder = localVideoFolder(session.programFilesFolder);

    session.languageIndex = Language::readLanguageIndex(session.appFolder);
    if (!Language::decimalCommaOk(session.languageIndex)) {
        Messages::show(QStringLiteral("Antes de executar o Vellumar certifique-se que em PAINEL DE CONTROLE | CONFIGURAÇÕES "
                                      "REGIONAIS | LINGUAGEM esteja configurado como Português Brasileiro e que o símbolo "
                                      "decimal esteja como vírgula(,).")
                           + QLatin1Char('\n') + QStringLiteral("Caso já esteja configurado assim, entre em contato com o Suporte Vellumar."),
                       Messages::attentionTitle());
        return end(QStringLiteral("regional settings"));
    }

    const NetworkInfo network = m_host.network ? m_host.network() : NetworkInfo::probe();
    // A status of 0 means the network answered: messaging is available, the stored code becomes -1
    // and the text 'True'. Any other status, say 5, is kept as code 5 with the probe's own text.
    session.messagingAvailable = network.status == 0;
    session.networkStatusCode = network.status == 0 ? -1 : network.status;
    session.networkStatusText = network.status == 0 ? QStringLiteral("True") : network.statusText;
    session.workstationAddress = network.address;
    session.workstationComputerName = network.computerName;

    if (!loginWorkstation())
        return end(QStringLiteral("session server"));

    const QSqlDatabase shared = QSqlDatabase::database(DataEnvironment::instance().sharedConnectionName(), false);
    WorkstationStore workstations(shared);
    // find clears its results on every call, so after a miss by address the values read below come
    // from the lookup by computer name.
    if (!workstations.find(session.workstationAddress) && !workstations.find(session.workstationComputerName)) {
        Messages::show(QStringLiteral("Não foi localizado o computador '") + session.workstationName
                           + QStringLiteral(" no banco de dados."),
                       Messages::attentionTitle());
        // The session-server entry made by loginWorkstation is released before the start ends.
        ServerSession(shared).logout(session.workstationName);
        return end(QStringLiteral("workstation"));
    }
    session.currentClinicId = workstations.clinicId();
    session.currentWorkstationId = workstations.workstationId();
    session.dicomStationSettings = workstations.dicomSettings();
    return Outcome::Ready;
}

// Each missing piece (no server folder, no Util folder, no Versao.ini, an empty or not newer
// server version, no updater program) returns false and lets the start go on. The configured
// server folder is used as a plain prefix.
bool StartupSequence::checkForUpdate()
{
    const QString server = m_config.value(ConfigKeys::ServerProgramFolder);
    if (server.isEmpty())
        return false;
    const QString updaterFolder = server + QStringLiteral("Util/");
    if (!QFileInfo(updaterFolder).isDir())
        return false;
    const QString versionFile = server + QStringLiteral("Versao.ini");
    if (!QFileInfo::exists(versionFile))
        return false;
    const QString serverVersion = IniFile::read(versionFile, QStringLiteral("Vellumar"), QStringLiteral("Versao"),
                                                            QStringLiteral("4.1.0")).trimmed();
    if (serverVersion.isEmpty() || !Version::isUpdateDue(Version::versionString(), serverVersion))
        return false;
    const QString updater = updaterFolder + ProductConstants::updaterProgram();
    if (!QFileInfo::exists(updater))
        return false;
    // One argument, as the updater expects it: its folder and ours.
    return m_host.startDetached && m_host.startDetached(updater, {updaterFolder + QLatin1Char('|') + Session::current().appFolder});
}

// Up to three tries in a row with no pause between them; error keeps the last try's number and
// text for the message.
bool StartupSequence::openShared()
{
    const ConnectionString connection(m_config.value(ConfigKeys::MainConnectionString));
    Database::Error error;
    // Only the shared database is retried: a server may still be starting.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (DataEnvironment::instance().openShared(connection, &error))
            return true;
    }
    Messages::show(Messages::failedWhile(QStringLiteral("conectar com o banco de dados")) + QStringLiteral("\n\n")
                       + QString::number(error.number) + QStringLiteral(" - ") + error.text,
                   Messages::attentionTitle());
    return false;
}

bool StartupSequence::openLocal()
{
    const ConnectionString connection(m_config.value(ConfigKeys::LocalConnectionString));
    Database::Error error;
    if (DataEnvironment::instance().openLocal(connection, &error))
        return true;
    Messages::show(Messages::failedWhile(QStringLiteral("conectar com o banco de dados local")) + QStringLiteral("\n\n")
                       + QString::number(error.number) + QStringLiteral(" - ") + error.text,
                   Messages::attentionTitle());
    return false;
}

// Registers this workstation without a user and settles session.workstationName. A configured name
// is used as it stands, and only Refused fails, so AlreadyConnected also counts as success.
// Otherwise the address is tried first, and only Accepted ends the search there.
bool StartupSequence::loginWorkstation()
{
    Session &session = Session::current();
    ServerSession server(QSqlDatabase::database(DataEnvironment::instance().sharedConnectionName(), false));
    if (!server.probe()) {
        // NoEndpoint gets instructions for turning the automation service on; any other probe
        // error shows only its number and text.
        if (server.lastErrorNumber() == ServerSession::NoEndpoint) {
            Messages::show(QStringLiteral("Ocorreu o erro: ") + QString::number(server.lastErrorNumber()) + QStringLiteral(" - ")
                               + server.lastErrorText() + QStringLiteral("\n\n")
                               + QStringLiteral("Verifique se o Automation Manager (Gerenciador de Automação) está desligado no "
                                                "Servidor Vellumar. Se estiver, ligue-o (Iniciar | Programas | Iniciar | "
                                                "Automation Manager) e tente entrar no Vellumar novamente.")
                               + QLatin1Char('\n') + QStringLiteral("Se o erro persistir entre em contato com o Suporte Vellumar."),
                           Messages::attentionTitle());
        } else {
            Messages::show(QStringLiteral("Ao verificar o Automation Manager (Gerenciador de Automação) ocorreu o seguinte erro: ")
                               + QStringLiteral("\n\n") + QString::number(server.lastErrorNumber()) + QStringLiteral(" - ")
                               + server.lastErrorText());
        }
        return false;
    }
    const QString text = m_config.value(ConfigKeys::SessionLoginText);
    const int number = m_config.sessionLoginNumber();

    const QString configured = m_config.value(ConfigKeys::WorkstationName).trimmed();
    if (!configured.isEmpty()) {
        session.workstationName = configured;
        if (server.login(configured, QString(), text, number) == ServerSession::LoginResult::Refused) {
            Messages::show(server.lastErrorText(), QStringLiteral("Erro nº ") + QString::number(server.lastErrorNumber()));
            return false;
        }
        return true;
    }

    session.workstationName = session.workstationAddress;
    if (server.login(session.workstationName, QString(), text, number) == ServerSession::LoginResult::Accepted)
        return true;

    // The computer name is swapped for its registered spelling when one matches ignoring case,
    // because login wants the registered name exactly: a computer 'recepcao01' registered as
    // 'RECEPCAO01' logs in as 'RECEPCAO01'. Without a match the computer name is used unchanged.
    session.workstationName = session.workstationComputerName;
    const int count = server.workstationCount();
    for (int i = 0; i < count; ++i) {
        const QString registered = server.workstationName(i);
        if (registered.compare(session.workstationName, Qt::CaseInsensitive) == 0) {
            session.workstationName = registered;
            break;
        }
    }
    // Here too only Refused fails; its text becomes the message, and its number goes into the
    // title.
    if (server.login(session.workstationName, QString(), text, number) == ServerSession::LoginResult::Refused) {
        Messages::show(server.lastErrorText(), QStringLiteral("Erro nº ") + QString::number(server.lastErrorNumber()));
        return false;
    }
    return true;
}
