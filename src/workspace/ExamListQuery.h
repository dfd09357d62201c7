#pragma once

#include "data/SqlDialect.h"
#include "delivery/criteria/clsCriterio.h"

#include <QString>
#include <QVariantList>

class SettingsStore;

// The statement that fills the main window's exam list: the exams the
// criteria select, in the order the list options choose, at most 500 rows
// unless the row limit is switched off, and an extra exam the caller keeps
// in the list whatever the criteria and the limit say (when the profile sees it).
class ExamListQuery
{
public:
    static constexpr int RowLimit = 500;

    struct Options
    {
        bool showPatient = false;   // chkPaciente_Exibir
        bool ordered = false;       // chkOrdenar
        bool limited = true;        // setting "LimitarRegistros"/"Limitar" not 0
    };

    // `criteria` is clsCritério::Get_SQLWhere(); `extraExam` empty for none.
    // The values to bind, in order, go to `binds`.
    static QString sql(const CriteriaSql &criteria, const Options &options, const SqlDialect &dialect,
                       const QString &extraExam, int profileId, int clinicId, QVariantList *binds);

    // The list before the first fill: its columns and no row.
    static QString placeholderSql();

    // The order of the options; `prefix` "Exame." names the table's columns,
    // empty the result columns of a union.
    static QString orderClause(bool showPatient, bool ordered, const QString &prefix = QStringLiteral("Exame."));
    // Tool tip of chkOrdenar for the patient option.
    static QString orderToolTip(bool showPatient);

    // False only when the stored limit is a number equal to 0.
    static bool limitRows(const SettingsStore &store);
};
