#pragma once

#include "app/ConfigReader.h"
#include "app/startup/NetworkInfo.h"

#include <QString>
#include <QStringList>

#include <functional>

class SingleInstance;

// The start of the program, up to the login: single instance, executable
// name, configuration, update check, the two databases, the style, the local
// video folder, the regional check, the network identity, the session server
// and the workstation record. Every failure shows its message (through the
// message service) and ends the start; nothing of the session survives it.
class StartupSequence
{
public:
    enum class Outcome {
        Ready,           // the session is filled; the login may be offered
        EndedSilently,   // another instance runs
        Ended,           // a message was shown
        UpdaterStarted,  // the updater runs; this instance ends
    };

    // What the start needs from the machine; tests replace each piece.
    struct Host
    {
        QStringList arguments;  // without the program itself
        QString executablePath;
        QString programFolder;
        // True when this instance may run (it then holds the instance lock).
        std::function<bool()> acquireInstance;
        std::function<bool(const QString &program, const QStringList &arguments)> startDetached;
        std::function<NetworkInfo()> network;
        QString styleName;
    };
    // The real machine: the instance lock `lock`, QProcess, the network and
    // the display settings of the settings store.
    static Host systemHost(const QStringList &arguments, SingleInstance &lock);

    explicit StartupSequence(Host host);

    Outcome run();

    // Set when the start ends after a message, for logs and tests.
    QString failedStep() const { return m_failedStep; }

    // The command-line text, without "--config FILE": a number skips the
    // single-instance test.
    static QString commandLineText(const QStringList &arguments);
    // LocalVideoFolder from the configured program-files folder: the product
    // folder and its "Video" subfolder are created when missing.
    static QString localVideoFolder(const QString &programFilesFolder);

private:
    Outcome end(const QString &step);
    bool openShared();
    bool openLocal();
    bool checkForUpdate();
    bool loginWorkstation();

    Host m_host;
    ConfigReader &m_config;
    QString m_failedStep;
};
