#pragma once

#include <QString>
#include <QStringList>

// Values set at start-up and login and read everywhere afterwards.
struct Session
{
    QString appFolder;              // AppFolder, ends with '/'
    bool sqlServerDialect = false;  // SqlServerDialect: shared database is PostgreSQL
    int languageIndex = 0;          // LanguageIndex: 0 pt, 1 en, 2 es
    QString localVideoFolder;
    QString programFilesFolder;     // configured; stands in for the registry value

    bool messagingAvailable = false;
    int networkStatusCode = -1;
    QString networkStatusText;
    QString workstationAddress;
    QString workstationComputerName;
    QString workstationName;
    int currentClinicId = 0;
    int currentWorkstationId = 0;
    QStringList dicomStationSettings;

    int currentUserId = 0;
    QString currentUserLogin;
    QString currentUserName;
    int currentProfileId = 0;
    bool userIsMaster = false;

    static Session &current();
    // Forgets the user of the session (log-off); the workstation stays.
    void clearUser();
};
