#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// One running program per user and workstation, held by a lock file in the
// user's runtime folder. A lock left by a crashed instance is taken over.
class SingleInstance
{
public:
    // The default lock file: runtime folder + "vellumar-" + host + ".lock".
    static QString defaultLockFile();

    explicit SingleInstance(const QString &lockFile = defaultLockFile());
    ~SingleInstance();
    // True when this instance now holds the lock; false when another holds it.
    bool acquire();
    bool isHeld() const;

private:
    std::unique_ptr<QLockFile> m_lock;
};
