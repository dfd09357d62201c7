/*
 * Turns an exam's stages into the text the stage grid reads. A single query returns each stage
 * with its configured name and the users who marked it ready or last changed it, in order. Each
 * stage becomes a comma-joined record and the records are joined by '|'. ok turns true whenever
 * the query ran, even with no stages and an empty result.
 */
#include "workspace/mediaarea/ExamStageGrid.h"

#include "media/view/StageGridText.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {

QString dateText(const QVariant &value)
{
    // Null gives an empty text. Otherwise the value is tried as a date, then as ISO date-time
    // text, then by its first ten characters. A value none of these read also gives empty text.
    if (value.isNull())
        return {};
    QDate date = value.toDate();
    // SQLite hands dates back as ISO text.
    if (!date.isValid())
        date = QDateTime::fromString(value.toString(), Qt::ISODate).date();
    if (!date.isValid())
        date = QDate::fromString(value.toString().left(10), Qt::ISODate);
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace

QString ExamStageGrid::text(const QSqlDatabase &db, const QString &examNumber, bool *ok)
{
    if (ok)
        *ok = false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT S.ID_Exame_Etapa, S.Ordem, S.Pronto, C.Etapa, S.Título, R.Usuário, S.Data_Pronto, "
                             "A.Usuário, S.Data_Alteração "
                             "FROM Exame_Etapa S "
                             "LEFT OUTER JOIN Etapa_Configuração C ON S.ID_Etapa_Configuração = C.ID_Etapa_Configuração "
                             "LEFT OUTER JOIN Usuário R ON S.ID_Usuário_Pronto = R.ID_Usuário "
                             "LEFT OUTER JOIN Usuário A ON S.ID_Usuário_Alteração = A.ID_Usuário "
                             "WHERE S.Número_Exame = ? ORDER BY S.Ordem, S.ID_Exame_Etapa"));
    q.addBindValue(examNumber);
    if (!q.exec())
        return {};
    QStringList items;
    // Positions 0, 1, 2, ...: the stages end at the first one missing.
    int expected = 0;
    while (q.next()) {
        const int order = q.value(1).toInt();
        // Duplicate positions are skipped and a gap ends the list. For example, orders 0, 1, 1, 3
        // keep the first 0 and the first 1, skip the second 1 and stop at 3, giving two stages.
        if (order < expected)
            continue;
        if (order != expected)
            break;
        ++expected;
        const bool ready = q.value(2).toInt() != 0;
        // The configured stage name wins over the stage's own title.
        const QString name = q.value(3).isNull() ? q.value(4).toString() : q.value(3).toString();
        // A ready stage shows who made it ready and when; any other shows its last change.
        const QString login = q.value(ready ? 5 : 7).toString();
        const QString date = dateText(q.value(ready ? 6 : 8));
        items << QStringList{q.value(0).toString(), ready ? QStringLiteral("1") : QStringLiteral("0"),
                             StageGridText::escaped(name), StageGridText::escaped(login), date}
                     .join(QLatin1Char(','));
    }
    if (ok)
        *ok = true;
    return items.join(QLatin1Char('|'));
}
