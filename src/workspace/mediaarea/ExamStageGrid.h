#pragma once

#include <QSqlDatabase>
#include <QString>

// The stage grid of the report view (Exame_Etapas_Preencher_ListView): one
// item per stage of the exam in position order, "id,ready,name,login,date",
// joined by "|"; the name and the login are escaped (StageGridText) so a ","
// or "|" in them stays in its field. The login and date are those of the
// ready mark for a ready stage and those of the last change otherwise.
namespace ExamStageGrid {

// Empty when the exam has no stages; *ok false when they could not be read.
QString text(const QSqlDatabase &db, const QString &examNumber, bool *ok = nullptr);

} // namespace ExamStageGrid
