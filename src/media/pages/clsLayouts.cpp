/*
 * Keeps a user's preferred page layouts in Layout_Preferido and answers which layout numbers the
 * page canvas offers. Each query reads the table afresh through preferred(), so every answer
 * matches the table at the time of the call. Adding stores the number at the position equal to the
 * current count. Removing deletes every row of that user and number. Write failures are shown to
 * the user and return false.
 */
#include "media/pages/clsLayouts.h"

#include "app/MessageService.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

namespace {

void showFailure(const QString &context, const QSqlError &error)
{
    Messages::error(context, error.nativeErrorCode().toLongLong(), error.text());
}

} // namespace

clsLayouts::clsLayouts(const QSqlDatabase &db, const QString &pageLayoutsFolder)
    : m_db(db)
{
    if (!pageLayoutsFolder.isEmpty())
        m_layoutFiles = int(QDir(pageLayoutsFolder).entryList({QStringLiteral("*.txt")}, QDir::Files).size());
}

QList<int> clsLayouts::preferred() const
{
    QList<int> out;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT Num_Layout FROM Layout_Preferido WHERE ID_Usuário = ? "
                             "ORDER BY Posição, ID_Layout_Preferido"));
    q.addBindValue(m_userId);
    if (!q.exec())
        return out;
    // Rows come by position, then by row id. A number stored twice is kept only at its first
    // place, so rows 7, 3, 7 give [7, 3]. A failed query gives an empty list and shows nothing.
    while (q.next())
        if (!out.contains(q.value(0).toInt()))
            out << q.value(0).toInt();
    return out;
}

int clsLayouts::QTDLayoutPreferido() const
{
    return int(preferred().size());
}

int clsLayouts::GetLayout(int index) const
{
    if (!m_active)
        return index;
    // value() gives -1 for a position past the end, e.g. index 2 of [7, 3].
    return preferred().value(index, -1);
}

bool clsLayouts::GetELayoutPreferido(int number) const
{
    return preferred().contains(number);
}

QList<int> clsLayouts::offered() const
{
    return m_active ? preferred() : QList<int>();
}

bool clsLayouts::AddLayoutPreferido(int number)
{
    const QList<int> current = preferred();
    if (current.contains(number))
        return true;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO Layout_Preferido (ID_Usuário, Posição, Num_Layout) VALUES (?, ?, ?)"));
    q.addBindValue(m_userId);
    // The new row sorts after the current preferred layouts. After a removal, positions can
    // repeat, and the row id then decides the order.
    q.addBindValue(int(current.size()));
    q.addBindValue(number);
    if (!q.exec()) {
        showFailure(Messages::failedWhile(QStringLiteral("marcar o layout %1 como preferido")).arg(number), q.lastError());
        return false;
    }
    return true;
}

bool clsLayouts::RemoveLayoutPreferido(int number)
{
    if (!GetELayoutPreferido(number))
        return true;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM Layout_Preferido WHERE ID_Usuário = ? AND Num_Layout = ?"));
    q.addBindValue(m_userId);
    q.addBindValue(number);
    if (!q.exec()) {
        showFailure(Messages::failedWhile(QStringLiteral("remover a marca de preferido do layout %1")).arg(number),
                    q.lastError());
        return false;
    }
    return true;
}
