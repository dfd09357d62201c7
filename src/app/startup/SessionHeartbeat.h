#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// Keeps this workstation's session alive on the session server while the
// program runs, so other workstations see it as connected.
class SessionHeartbeat : public QObject
{
    Q_OBJECT
public:
    explicit SessionHeartbeat(QObject *parent = nullptr);
    void start(const QString &connectionName, const QString &workstationName);
    void stop();

private:
    void beat();

    QTimer m_timer;
    QString m_connection;
    QString m_workstation;
};
