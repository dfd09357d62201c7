#pragma once

#include "data/SqlDialect.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Turns the criteria typed in the patient window into the statement of its
// result list: one condition per filled field, every value bound. Names are
// compared folded (case and accents) on both engines; "identical" matches the
// beginning of a name part, "similar" its soundex code.
class PatientSearch
{
public:
    enum class Mode { Identical, Similar };

    // The patient list of one patient, by its bound ID_Paciente.
    static QString byIdSql()
    {
        return QStringLiteral("SELECT ID_Paciente, Nome_Completo FROM Paciente WHERE ID_Paciente = ? ORDER BY Nome_Completo");
    }

    struct Criterion
    {
        QString field;
        // The value the criteria panel holds, or the text typed when the
        // panel refused it (a date such as 31/02/2020).
        QVariant value;
    };

    // Either a statement with its values, or a refusal to show (with its
    // title) and the field that gets the focus.
    struct Result
    {
        bool ok = false;
        QString sql;
        QVariantList bindValues;
        QString message;
        QString title;
        QString focusField;
    };

    // The search mode stored in "PACIENTE"/"BUSCATIPO": "0" identical,
    // anything else similar.
    static Mode modeFromSetting(const QString &stored);
    static QString settingFromMode(Mode mode);

    // "ID_Paciente" and "Nome_Completo" of the patients that match. Dates are
    // read in the order of `languageIndex`.
    static Result build(const QList<Criterion> &criteria, Mode mode, const SqlDialect &dialect, int languageIndex);

    // The list columns: the key and the three name parts joined.
    static QString selectList(const SqlDialect &dialect);
    // The statement of the empty list the window starts with.
    static QString emptyListStatement(const SqlDialect &dialect);
};
