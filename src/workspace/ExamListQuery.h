#pragma once

#include "data/SqlDialect.h"

#include <QDate>
#include <QString>
#include <QVariantList>

class SettingsStore;

// The date part of a saved criteria set ("Critério" for the main window's
// exam list): which dates the list covers and on which date column.
struct ExamListDates
{
    enum Kind { AllDates = 1, Between = 2, LastDays = 3 };

    int kind = AllDates;        // "Option_Data"
    QDate start, end;           // after the kind's rule; null for all dates
    int lastDays = 10;          // "N_Dias"
    int dateField = 0;          // "mvarData_Field": 0 Data_Exame, 1 Data_Saída

    // Reads the set's section; the between dates come from the shared section
    // "Assinatura". Dates are stored as ISO text; a day-first text written
    // before is still read.
    static ExamListDates read(const SettingsStore &store, const QString &section, const QDate &today);

    // The list shows today's exams only (the "Hoje" box is ticked).
    bool isTodayOnly(const QDate &today) const;
};

// The statement that fills the exam list: the exams of the types the
// profile sees in this clinic (the types of ExamTypeFilterForProfile), within
// the dates of the criteria, in the order the list options choose, at most 500
// rows unless the row limit is switched off.
class ExamListQuery
{
public:
    static constexpr int RowLimit = 500;
    static constexpr const char *CriteriaSection = "Critério";

    struct Options
    {
        bool showPatient = false;   // chkPaciente_Exibir
        bool ordered = false;       // chkOrdenar
        bool limited = true;        // setting "LimitarRegistros"/"Limitar" not 0
    };

    // " (+Exame.Tipo_Exame IN (...))" with the codes of the types the profile
    // sees in the clinic, or the condition that lists nothing (also after a
    // failed query, whose message was shown).
    static QString visibleTypeCondition(int profileId, int clinicId);

    // `typeCondition` is visibleTypeCondition(): codes read from the
    // database. Dates reach the SQL as bound values.
    static QString sql(const ExamListDates &dates, const Options &options, const SqlDialect &dialect,
                       const QString &typeCondition, QVariantList *binds);

    // The list before the first fill: its columns and no row.
    static QString placeholderSql();

    static QString orderClause(bool showPatient, bool ordered);
    // Tool tip of chkOrdenar for the patient option.
    static QString orderToolTip(bool showPatient);

    // False only when the stored limit is a number equal to 0.
    static bool limitRows(const SettingsStore &store);

    // chkHoje: switches the set "Critério" between today only and all dates.
    static void setTodayOnly(SettingsStore &store, bool today, const QDate &date);
};
