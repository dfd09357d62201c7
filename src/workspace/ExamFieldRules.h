#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The rules of the exam data panel that need no window: the validity of a
// field's value, the months form of an age, the age from a birth date, and
// what each exam type does to the fields.
namespace ExamFieldRules {

// True when the text, trimmed, is not empty and is a valid date in the
// language's order (day first; month first for English) or ISO form.
bool Verifica_Data(const QVariant &value, int languageIndex);

// The months form of an age ("5m" gives "5 m", "11 M" stays): a number from
// 1 to 11, one blank and the letter M as typed. "0" when the text is not one.
QString Verifica_Idade(const QString &text);

// A number as a user types it: "45", "-3", "1.234,56", "12.5".
bool isNumeric(const QVariant &value);

// Validity of the panel field `field` (compared upper-cased) holding `value`.
// For IDADE in the months form, *normalizedAge receives the text that
// replaces the panel's value.
bool FieldExameOK(const QString &field, const QVariant &value, int languageIndex, QString *normalizedAge = nullptr);

// Whole years from `birth` to `today`; this year's birthday of 29 February
// counts as 1 March in a year without that day.
int ageInYears(const QDate &birth, const QDate &today);

// One step of an exam type's field rules.
struct FieldRule
{
    enum class Lock { Keep, Lock, Unlock };

    QString field;
    Lock lock = Lock::Keep;
    QVariant value;              // set when valid
    bool onlyWhenEmpty = false;  // the value only fills an empty field
};

// The patient's fields: copied from the patient record and always locked in
// the exam panel.
const QStringList &patientFields();

// The field rules of the exam type (Campos_Tipo_Exame_Aplicar) in the order
// they apply: the type's own rules, then the patient fields locked.
QList<FieldRule> typeRules(int typeCode);

} // namespace ExamFieldRules
