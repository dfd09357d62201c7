#pragma once

#include "messaging/MessagingSession.h"
#include "workspace/NewExam.h"

#include <QObject>
#include <QSqlDatabase>

#include <memory>

class ConfigReader;
class MessageLists;
class WorkstationMessenger;
struct WireMessage;

// The main window's part of the messages between workstations, for one
// login: the messenger listening where the configuration says (by default
// the workstation's own address and the program's port), the "Novo Exame"
// broadcast after a new exam, and what arrives: a new-exam signal for the
// exam list, and chats kept in the user's received-messages file.
class WorkspaceMessaging : public QObject, public ExamAnnouncer
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 47810;

    WorkspaceMessaging(const QSqlDatabase &db, QObject *parent = nullptr);
    ~WorkspaceMessaging() override;

    // Starts for the session's workstation and user. False, with the
    // session's messaging status set to why, when it cannot listen.
    bool start(const ConfigReader &config);
    void stop();
    WorkstationMessenger *messenger() const { return m_messenger.get(); }
    // The user's received and sent messages (null until started).
    MessageLists *lists() const { return m_lists.get(); }

    void announceNewExam(const QString &number) override;

Q_SIGNALS:
    void newExamSignalled();
    void chatReceived();
    void listsChanged();
    // A chat that did not reach its recipient: the link's words and number.
    void sendFailed(const QString &text, int status);

private:
    void onReceived(const WireMessage &message, const QString &address);

    QSqlDatabase m_db;
    std::unique_ptr<WorkstationMessenger> m_messenger;
    std::unique_ptr<MessageLists> m_lists;
};
