#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// One running program per user and workstation, held by a lock file in the
// user's runtime folder. A lock left by a crashed instance is taken over.
// A configuration that names its workstation (two workstations on one
// computer) holds a lock of that identity.
class SingleInstance
{
public:
    // The default lock file: runtime folder + "vellumar-" + host + ".lock".
    static QString defaultLockFile();
    // The lock of a named workstation identity on this host.
    static QString lockFileFor(const QString &identity);

    explicit SingleInstance(const QString &lockFile = defaultLockFile());
    ~SingleInstance();
    // True when this instance now holds the lock; false when another holds it.
    bool acquire();
    bool isHeld() const;
    // Holds the identity's lock from now on (before acquire()); an empty
    // identity keeps the host's.
    void setIdentity(const QString &identity);

private:
    std::unique_ptr<QLockFile> m_lock;
};
