#pragma once

#include "patients/Attendance.h"
#include "patients/dicom/WorklistItem.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <optional>

// Where a new exam comes from when the patient window handed over an
// attendance of the integrated program or a DICOM worklist item: the type it
// maps to, the values it presets, and the link recorded once the exam exists.
class ExamOrigin
{
public:
    using Values = QList<QPair<QString, QVariant>>;

    ExamOrigin() = default;
    static ExamOrigin fromAttendance(const Attendance &attendance, int examType);
    static ExamOrigin fromWorklist(const WorklistItem &item, int examType);
    // The attendance or worklist item the patient window chose, if any.
    static ExamOrigin chosen(const std::optional<Attendance> &attendance, const std::optional<WorklistItem> &item,
                             int examType);

    bool isValid() const { return m_examType > 0 && !originNumber().isEmpty(); }
    bool isWorklist() const { return m_worklist.has_value(); }
    int examType() const { return m_examType; }
    // The attendance code, or the worklist item's accession number.
    QString originNumber() const;

    // What the new exam takes from its origin, besides the type: the origin
    // number and, from an attendance, the requesting physician and material.
    Values presetValues() const;

    // The panel fields the origin's extra-fields XML sets ("campo" elements
    // with "nome" and "valor"), in order. False, with the message to show in
    // *message, when the XML does not load; an origin without XML sets none.
    bool extraFields(Values *fields, QString *message) const;

    // Records the link of exam `number` to its origin (ExameIntegracao) and,
    // when the clinic asks for it, marks the attendance as taken, in one
    // transaction. On failure *message is the text to show.
    bool recordLink(const QSqlDatabase &db, const QString &number, int userId, int clinicId, QString *message) const;

private:
    std::optional<Attendance> m_attendance;
    std::optional<WorklistItem> m_worklist;
    int m_examType = 0;
};
