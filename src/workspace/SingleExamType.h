#pragma once

#include <QSqlDatabase>
#include <QSqlError>

// A user's single-exam-type mode (Padrão_Exame_Único): every new exam of the
// user takes the one type. A user without a row gets it, off.
class SingleExamType
{
public:
    SingleExamType(const QSqlDatabase &db, int userId);

    // False when the row could not be read (lastError(), context()); a row
    // that could not be added leaves the mode off and is told the same way.
    bool load();
    bool enabled() const { return m_enabled; }
    int type() const { return m_type; }   // -1: none

    QSqlError lastError() const { return m_error; }
    // "Ao ler ..." or "Ao gravar ...", the start of the failure message.
    QString context() const { return m_context; }

private:
    QSqlDatabase m_db;
    int m_userId;
    bool m_enabled = false;
    int m_type = -1;
    QSqlError m_error;
    QString m_context;
};
