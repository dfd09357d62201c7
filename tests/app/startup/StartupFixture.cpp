/*
 * Builds a throwaway workstation for the startup tests on top of SchemaDatabase. The constructor
 * lays out folders under a temporary directory and writes the INI file the program reads. It then
 * creates the local database file and inserts one clinic plus one active workstation, and marks
 * the fixture ready only when every step has succeeded. Afterwards setConfig rewrites single INI
 * keys, and seedDemoClinic swaps in the demo clinic with its own configured folders. host()
 * returns a StartupSequence::Host whose callbacks fake the instance lock, the network lookup and
 * process launching, and it records each launch in started.
 */
#include "StartupFixture.h"

#include "app/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>

StartupFixture::StartupFixture(const QString &engine)
    : SchemaDatabase(engine, QStringLiteral("fixture_") + engine)
{
    // Without the schema nothing below can be inserted, so the fixture stays not ready and the
    // tests' isReady checks report the base class's error.
    if (!schemaReady())
        return;
    const QString local = folder() + QStringLiteral("local.db");
    // The style folder names include non-ASCII letters: host() picks Clássico, and the style test
    // switches to Café; the other three are the folders the INI names below.
    for (const QString &sub : {QStringLiteral("estilos/Clássico"), QStringLiteral("estilos/Café"),
                               QStringLiteral("programas"), QStringLiteral("servidor"), QStringLiteral("ajuda")})
        QDir().mkpath(folder() + sub);
    QSettings ini(iniFile(), QSettings::IniFormat);
    // The shared connection is the base database's own, so the program under test opens the same
    // database the fixture fills.
    ini.setValue(QStringLiteral("MainConnectionString"), connection().toString());
    ini.setValue(QStringLiteral("LocalConnectionString"), QStringLiteral("Provider=SQLite;Data Source=") + local);
    ini.setValue(QStringLiteral("StyleKey"), folder() + QStringLiteral("estilos"));
    ini.setValue(QStringLiteral("ProgramFilesFolder"), folder() + QStringLiteral("programas"));
    ini.setValue(QStringLiteral("ServerProgramFolder"), folder() + QStringLiteral("servidor"));
    ini.setValue(QStringLiteral("HelpFolder"), folder() + QStringLiteral("ajuda"));
    ini.setValue(QStringLiteral("SessionLoginText"), QStringLiteral("Vellumar"));
    ini.setValue(QStringLiteral("SessionLoginNumber"), 7);
    // Writes the file now, so it exists before its permissions change below and before any reader
    // opens it.
    ini.sync();
    // As init-db leaves them: the local database exists, the file holding
    // the shared database's password is the owner's alone.
    QFile(local).open(QIODevice::WriteOnly);
    QFile::setPermissions(iniFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    if (!exec(QStringLiteral("INSERT INTO Clinica (Nome_Clinica) VALUES (?)"), {QStringLiteral("Clínica Santa Luzia")}))
        return;
    // The new clinic's key is read back so the workstation row and clinicId() can refer to it.
    m_clinicId = lastId(QStringLiteral("Clinica"), QStringLiteral("ID_Clinica"));
    // Ativo is fixed at 1 because lookups leave inactive workstations out; the four DICOM values
    // come back in this order as the session's station settings.
    if (!exec(QStringLiteral("INSERT INTO Computador (Nome, Endereço_IP, ID_Clinica, Ativo, DICOM_AETitle_Local, "
                             "DICOM_AETitle_Worklist, DICOM_Host_Worklist, DICOM_Porta_Worklist) VALUES (?, ?, ?, 1, ?, ?, ?, ?)"),
              {QStringLiteral("estacao-01"), QStringLiteral("10.0.0.5"), m_clinicId, QStringLiteral("VL_ESTACAO01"),
               QStringLiteral("WORKLIST"), QStringLiteral("pacs.local"), QStringLiteral("104")}))
        return;
    // Reached only when both inserts succeeded; any failed exec returns early and leaves the
    // fixture not ready.
    setReady();
}

StartupFixture::~StartupFixture() = default;

void StartupFixture::setConfig(const QString &key, const QString &value)
{
    QSettings ini(iniFile(), QSettings::IniFormat);
    // A null value deletes the key, which lets a test simulate a configuration that lacks a
    // setting; an empty but non-null string is written as an empty value instead.
    if (value.isNull())
        ini.remove(key);
    else
        ini.setValue(key, value);
    ini.sync();
}

bool StartupFixture::seedDemoClinic(DemoClinic::Folders *folders)
{
    // Workstations are deleted before clinics, so the demo clinic replaces the fixture's own
    // clinic and workstation instead of being added beside them.
    if (!exec(QStringLiteral("DELETE FROM Computador")) || !exec(QStringLiteral("DELETE FROM Clinica")))
        return false;
    *folders = DemoClinic::Folders();
    // Each configuration key is paired with the Folders member it fills, and the path is built
    // from the key itself: ImagesFolder becomes folder() + "ImagesFolder/".
    const QList<std::pair<QString, QString *>> named{
        {QStringLiteral("ImagesFolder"), &folders->images},
        {QStringLiteral("PanelLayoutsFolder"), &folders->panelLayouts},
        {QStringLiteral("ReportPrintTemplatesFolder"), &folders->reportTemplates},
        {QStringLiteral("ReportTemplatesFolder"), &folders->listReports},
        {QStringLiteral("ReportFilesFolder"), &folders->reportFiles},
        {QStringLiteral("PageLayoutsFolder"), &folders->pageLayouts},
        {QStringLiteral("PrintLayoutsXmlFolder"), &folders->printLayouts},
        {QStringLiteral("SignaturesFolder"), &folders->signatures},
    };
    for (const auto &[key, target] : named) {
        *target = folder() + key + QLatin1Char('/');
        QDir().mkpath(*target);
        setConfig(key, *target);
    }
    // These two keys only get a folder and a configuration entry; their paths go to others in the
    // listed order.
    for (const QString &key : {QStringLiteral("PdfFolder"), QStringLiteral("UneditedImagesFolder")}) {
        folders->others << folder() + key + QLatin1Char('/');
        QDir().mkpath(folders->others.last());
        setConfig(key, folders->others.last());
    }
    folders->styles = folder() + QStringLiteral("estilos/");
    DemoClinic demo(db(), *folders);
    demo.setWorkstationName(QStringLiteral("estacao-01"));
    // On failure the demo's error text becomes the fixture's error, so callers can report it
    // through error().
    if (!demo.seed(QString::fromLatin1(DemoMasterPassword), QString::fromLatin1(DemoPhysicianPassword))) {
        setError(demo.lastErrorText());
        return false;
    }
    // As seed-demo does for the user who runs it.
    SettingsStore settings;
    // The presets go to the per-user settings store, not to the shared database.
    DemoClinic::presetNewExams(demo.summary(), settings);
    return true;
}

StartupSequence::Host StartupFixture::host()
{
    StartupSequence::Host host;
    // Points the program at the fixture's INI file rather than a default location.
    host.arguments = {QStringLiteral("--config"), iniFile()};
    host.executablePath = folder() + QStringLiteral("vellumar");
    host.programFolder = folder();
    // The instance lock is always granted here; tests replace this lambda to simulate another
    // running copy.
    host.acquireInstance = [] { return true; };
    // This captures this, so the Host must not outlive the fixture. Each launch is stored as the
    // program and its arguments joined by newlines: program p with arguments a and b becomes
    // "p\na\nb".
    host.startDetached = [this](const QString &program, const QStringList &arguments) {
        started << (QStringList{program} + arguments).join(QLatin1Char('\n'));
        return true;
    };
    // Reports the address and the name the constructor registered, so the workstation can be found
    // by either one.
    host.network = [] {
        NetworkInfo info;
        info.address = QStringLiteral("10.0.0.5");
        info.computerName = QStringLiteral("estacao-01");
        return info;
    };
    host.styleName = QStringLiteral("Clássico");
    return host;
}
