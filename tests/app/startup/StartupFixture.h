#pragma once

#include "app/demo/DemoClinic.h"
#include "app/startup/StartupSequence.h"
#include "SchemaDatabase.h"

#include <QStringList>
#include <QTemporaryDir>

// A workstation ready to start: a configuration file, a shared database with
// the schema, one clinic and one registered workstation ("estacao-01" at
// 10.0.0.5), a local database, the style folders and a program-files folder.
class StartupFixture : public SchemaDatabase
{
public:
    explicit StartupFixture(const QString &engine);
    ~StartupFixture() override;

    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    QString iniFile() const { return folder() + QStringLiteral("vellumar.ini"); }
    // Rewrites one value of the configuration file.
    void setConfig(const QString &key, const QString &value);
    QSqlDatabase sharedDb() const { return db(); }
    int clinicId() const { return m_clinicId; }

    // The demo clinic in place of the fixture's own clinic and workstation
    // (still "estacao-01"), every folder it uses configured under folder()
    // + the configuration key + "/"; false with error() set.
    bool seedDemoClinic(DemoClinic::Folders *folders);
    // The passwords the demo clinic's users get there.
    static constexpr const char *DemoMasterPassword = "Mestre#2026";
    static constexpr const char *DemoPhysicianPassword = "Patologia 42";

    // A host whose instance lock is free, whose network finds the
    // registered address, and that records the programs it starts.
    StartupSequence::Host host();
    QStringList started;  // program + arguments of each start, joined by '\n'

private:
    QTemporaryDir m_dir;
    int m_clinicId = 0;
};
