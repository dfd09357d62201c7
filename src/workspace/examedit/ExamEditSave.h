#pragma once

#include "workspace/NewExam.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class ExamSigning;
class Recordset;
class SettingsStore;

// Saving the data of a signed exam ("Alteração de Exame") without the window:
// the checks of the new-exam save without the patient's fields, the dates of
// collection and menstruation and the responsible, the values written into
// the current exam's row (rsExame), the write, the main window's refresh and
// the optional re-sign. Every refusal and failure is shown here; the window
// only focuses the field named.
class ExamEditSave
{
public:
    // `row` is the current exam's record set the panel is bound to.
    ExamEditSave(const QSqlDatabase &db, Recordset *row, int languageIndex, int userId);

    // The first refusal of "Salvar" (not shown); an empty one when the panel
    // may be saved. A failed read of the mandatory fields is shown and
    // refuses without a field.
    NewExam::Refusal check(const NewExam::Panel &panel, const QDate &today) const;

    // What the panel writes into the row, field by field. An emptied
    // requesting doctor leaves the stored doctor, CRM and title alone.
    NewExam::Values values(const NewExam::Panel &panel) const;

    enum class Result {
        Refused,        // a check refused (shown); nothing written
        NotWritten,     // the write failed or was declined; the values stay pending
        Saved,          // written (and re-signed when asked)
        ResignFailed,   // written; the re-sign was refused or failed (shown)
    };
    struct Outcome
    {
        Result result = Result::Refused;
        QString focus;  // the field a refusal names
    };

    // Re-queries the main window's exam and selects it again.
    using Refresh = std::function<void(const QString &number)>;

    // The whole "Salvar": checks, values into the row, Update_Exame, the
    // settings of the last client and responsible, `refresh`, and, when
    // `resign` and `signing` is given, the signature withdrawn and given again.
    Outcome save(const NewExam::Panel &panel, SettingsStore &store, const Refresh &refresh, bool resign,
                 ExamSigning *signing, const QDate &today) const;

    // Withdraws the signature of a signed exam and signs it again (signs an
    // unsigned one) after checking that the user may do both, so a refusal
    // leaves the exam signed as it was. False after its message.
    static bool resign(ExamSigning &signing, const QString &number, bool isSigned);

    // The re-sign box (section "Exame", key "ReassinarAoSalvar"): only a
    // stored 0 leaves it unchecked.
    static bool resignOnSave(const SettingsStore &store);
    static void setResignOnSave(SettingsStore &store, bool on);

private:
    QSqlDatabase m_db;
    Recordset *m_row;
    int m_languageIndex;
    int m_userId;
};
