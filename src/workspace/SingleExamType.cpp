/*
 * Reads a user's single-exam-type setting from Padrão_Exame_Único and, when the user has no row
 * yet, inserts one with the mode off and type -1. A failed query keeps its error and the start of
 * a failure message for the caller.
 */
#include "workspace/SingleExamType.h"

#include "app/MessageService.h"

#include <QSqlQuery>

SingleExamType::SingleExamType(const QSqlDatabase &db, int userId)
    : m_db(db)
    , m_userId(userId)
{
}

bool SingleExamType::load()
{
    // Reset first, so a failed read or a freshly added row leaves the mode off and no type.
    m_enabled = false;
    m_type = -1;
    QSqlQuery read(m_db);
    read.prepare(QStringLiteral("SELECT Único_Tipo_Exame, Tipo_Exame FROM Padrão_Exame_Único WHERE ID_Usuário = ?"));
    read.addBindValue(m_userId);
    if (!read.exec()) {
        m_error = read.lastError();
        m_context = Messages::failedWhile(QStringLiteral("ler o padrão de exame único"));
        return false;
    }
    if (read.next()) {
        // A null flag counts as off and any nonzero value as on; a null type reads as -1.
        m_enabled = !read.value(0).isNull() && read.value(0).toInt() != 0;
        m_type = read.value(1).isNull() ? -1 : read.value(1).toInt();
        return true;
    }
    // The read is finished before the insert runs on the same connection.
    read.finish();
    QSqlQuery add(m_db);
    add.prepare(QStringLiteral("INSERT INTO Padrão_Exame_Único (ID_Usuário, Único_Tipo_Exame, Tipo_Exame) VALUES (?, 0, -1)"));
    add.addBindValue(m_userId);
    if (!add.exec()) {
        m_error = add.lastError();
        m_context = Messages::failedWhile(QStringLiteral("gravar o padrão de exame único"));
        return false;
    }
    return true;
}
