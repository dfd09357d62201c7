#pragma once

#include "app/MessageService.h"
#include "data/Database.h"

#include <QList>
#include <QSqlDatabase>

// Records, with each box, whether the connection was inside a transaction
// when it was shown: a box that waits for the user must never hold locks
// other workstations wait on.
class LockProbeMessages : public ScriptedMessageService
{
public:
    explicit LockProbeMessages(const QSqlDatabase &db) : m_db(db) {}

    Button show(const QString &text, const QString &title, Buttons buttons, Icon icon) override
    {
        m_inTransaction << Database::inTransaction(m_db);
        return ScriptedMessageService::show(text, title, buttons, icon);
    }

    // True when some box was shown inside a transaction.
    bool shownHoldingLocks() const { return m_inTransaction.contains(true); }

private:
    QSqlDatabase m_db;
    QList<bool> m_inTransaction;
};
