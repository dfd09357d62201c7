#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// The session server of the clinic, kept as tables of the shared database:
// the registered workstations are the active rows of Computador, and each
// login of a workstation (with or without a user) is a row of Sessao_Estacao
// whose heartbeat tells whether that workstation is still connected.
class ServerSession
{
public:
    enum class LoginResult { Refused, Accepted, AlreadyConnected };

    // The probe's error when the shared database holds no session tables.
    static constexpr qint64 NoEndpoint = 0x800706D9;
    // An unknown identity at login.
    static constexpr qint64 UnknownWorkstation = 0x80040E37;
    // A workstation counts as connected while its last heartbeat is this recent.
    static constexpr int ConnectedWithinSeconds = 90;
    static constexpr int HeartbeatIntervalSeconds = 30;

    explicit ServerSession(const QSqlDatabase &db);

    // False (with the last error) when the session tables cannot be reached.
    bool probe();
    // Logs the workstation `identity` (its registered name, exactly, or its
    // address) in, with the user's login (empty at start-up).
    LoginResult login(const QString &identity, const QString &userLogin, const QString &loginText, int loginNumber);
    bool logout(const QString &identity);
    bool heartbeat(const QString &identity);

    int workstationCount();
    // Name of the i-th registered workstation (0-based), as registered.
    QString workstationName(int index);
    bool isConnected(const QString &identity);

    qint64 lastErrorNumber() const { return m_errorNumber; }
    QString lastErrorText() const { return m_errorText; }

    // Tests move the clock.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

private:
    bool fail(qint64 number, const QString &text);
    bool failFrom(const class QSqlQuery &query);
    bool loadWorkstations();

    QSqlDatabase m_db;
    QStringList m_names;
    bool m_loaded = false;
    std::function<QDateTime()> m_now;
    qint64 m_errorNumber = 0;
    QString m_errorText;
};
