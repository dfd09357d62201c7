#pragma once

#include "app/ClinicFolders.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

class PatientRecord;
class SettingsStore;

// Tells the other workstations that an exam was created ("Novo Exame"). The
// messaging layer implements it; without one nothing is announced.
class ExamAnnouncer
{
public:
    virtual ~ExamAnnouncer();
    virtual void announceNewExam(const QString &number) = 0;
};

// Creating an exam without the window: the defaults of a new exam, its number
// (from the type's counter, or typed and completed with the type's Sigla),
// the checks of "Salvar" in their order with the field to focus, the values
// the panel writes into the row, and every row a new exam needs, written in
// one transaction.
namespace NewExam {

using Values = QList<QPair<QString, QVariant>>;

// The panel as the checks see it, by upper-cased field name.
struct PanelField
{
    QVariant value;
    bool unlocked = true;
    QString caption;
};
using Panel = QMap<QString, PanelField>;

// A refused step: the message, its title and the field to focus (empty when
// none). An empty text is no refusal.
struct Refusal
{
    QString text;
    QString title;
    QString field;
    bool refused() const { return !text.isEmpty(); }
};

// Fields the active panel layout needs before "Novo" may start an exam, and
// the message when some are missing.
const QStringList &requiredLayoutFields();
QStringList missingLayoutFields(const QStringList &layoutFields);
Refusal layoutRefusal();

// The row values of a new exam for `patient` on `today`: the patient's copy
// (age from the birth date), the remembered client, the remembered
// responsible when the user's RepeteResponsavel asks for it, today's date,
// printed output, "Não se aplica" billing and a zero value.
Values defaults(const QSqlDatabase &db, const PatientRecord &patient, int userId, const SettingsStore &store,
                const QDate &today);

// --- Exam numbers ----------------------------------------------------------

// A typed number as stored: the last two characters upper-cased (when longer
// than two), followed by `sigla` unless it already ends with it.
QString completeTypedNumber(const QString &typed, const QString &sigla);
// A number may become a key and a file-name prefix: a plain name, and no
// glob or control characters.
bool isAcceptableNumber(const QString &text);

struct NumberCheck
{
    enum class Result { Ok, NoType, Empty, Invalid, Duplicate, Failed };
    Result result = Result::Failed;
    QString number;         // the completed number when Ok
    Refusal refusal;        // the message and focus otherwise
    // The new exam is cancelled (Invalid, Duplicate) rather than kept editing.
    bool cancels() const { return result == Result::Invalid || result == Result::Duplicate; }
};
// The number the user typed for type `typeCode`, checked as a confirmed
// number is: type chosen, not empty, acceptable, and not used by any exam.
NumberCheck checkTypedNumber(const QSqlDatabase &db, const QString &typed, int typeCode);

// The type's automatic number for `today`, or an empty text when the type has
// no automatic numbering. The counter moves at once, so a number taken stays
// taken when the user later cancels. *error is set on a failure.
QString automaticNumber(const QSqlDatabase &db, int typeCode, const QDate &today, QString *error = nullptr);

// --- Saving ----------------------------------------------------------------

// The mandatory flags of an exam type (Padrão_Campos_Obrigatórios).
struct Mandatory
{
    QStringList fields;         // flag columns set, FaturarPor excepted
    bool faturarPor = false;
    bool isMandatory(const QString &field) const;
};
Mandatory mandatoryFields(const QSqlDatabase &db, int typeCode, QSqlError *error = nullptr);
// The same for an exam whose extra type is known: type 4 keeps one row per
// extra type (ID_Tipo_Exame_Extra); the other types ignore it.
Mandatory mandatoryFields(const QSqlDatabase &db, int typeCode, const QString &extraType, QSqlError *error = nullptr);

// The checks of "Salvar" in order; the first refusal. `numberConfirmed` is
// whether Número_Exame is locked (the number was confirmed).
Refusal checkSave(const Panel &panel, bool numberConfirmed, const Mandatory &mandatory, int languageIndex,
                  const QDate &today);

// The values the panel writes into the row, field by field: the value with its
// decimal point, the requesting doctor with the doctor's CRM and title, the
// state upper-cased, empty dates and an empty plan null, the number skipped,
// other texts trimmed. Fields whose panel value is empty are skipped when
// `skipEmpty` (a new row, whose columns are null).
Values rowValues(const QSqlDatabase &db, const Panel &panel, bool skipEmpty, int languageIndex);

// Where the files of a new exam come from and go.
// Images, local video, the type-3 drawings (SpecialImagesFolder) and the
// types' reference images (ExamTypeImagesFolder).
using Folders = ClinicFolders;

struct Created
{
    bool ok = false;            // the exam row and everything below were committed
    QString context;            // the message before the error of a failure
    QSqlError error;
    // Steps that failed without stopping the save (stages, responsible row),
    // each the message and its error.
    QList<QPair<QString, QSqlError>> warnings;
    int images = 0;             // drawings and reference images added
};

// Writes a new exam in one transaction: the Exame row (`values` with the
// number, the user, the empty diagnosis and the type's special fields), its
// stages, its responsible row, its general page, the type-3 drawings and the
// type's reference images. Image files are copied first and removed again
// when the transaction does not commit.
Created create(const QSqlDatabase &db, const QString &number, int typeCode, int userId, const Values &values,
               const Folders &folders, const QDate &today);

} // namespace NewExam
