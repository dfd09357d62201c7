#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// An attendance of the integrated clinic program: the order for one exam of
// one patient, as the program handed it over (IntegracaoAtendimento).
struct Attendance
{
    int id = 0;
    QString code;                 // Código_Atendimento
    QString examTypeCode;         // Código_Tipo_Exame_Origem, the other program's exam type
    QString patientOriginId;      // ID_Paciente_Origem
    QString recordNumber;         // Prontuário
    QString requestingPhysician;  // Requisitante
    QString requestingPhysicianCrm;
    QString material;
    QString extraCode1;
    QString extraCode2;
    QString extraFieldsXml;       // "campo" elements with "nome" and "valor"
    QString status;
    QDateTime date;

    bool isValid() const { return !code.isEmpty(); }
    // What the attendance chooser lists: the code, and the date when known.
    QString text() const;
};

// The attendance lookups of the integration program, over the shared database.
class IntegrationAttendances
{
public:
    explicit IntegrationAttendances(const QString &connectionName = {});

    // The found flag; false with lastErrorNumber() != 0 when the query failed.
    bool findByCode(const QString &code, Attendance *attendance);
    bool findByCodeAndType(const QString &code, const QString &examTypeCode, Attendance *attendance);
    // Every attendance of a record number, oldest first.
    bool listForRecord(const QString &recordNumber, QList<Attendance> *attendances);

    int lastErrorNumber() const { return m_errorNumber; }
    QString lastErrorText() const { return m_errorText; }

private:
    bool select(const QString &condition, const QVariantList &values, QList<Attendance> *out);

    QString m_connection;
    int m_errorNumber = 0;
    QString m_errorText;
};
