#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class PatientRecord;

// The patient's data as an exam keeps its own copy of them: the exam columns
// and their values, in the order they are written.
namespace ExamPatient {

// Paciente (the full name), the documents, address, contact, health plan,
// birth date with the age on `today`, profession, weight and height (a
// decimal comma turned into a point), e-mail and record number. Empty texts,
// a plan of 0 and a missing birth date become null.
QList<QPair<QString, QVariant>> examValues(const PatientRecord &patient, const QDate &today);

} // namespace ExamPatient
