#pragma once

#include "components/datalibrary/DataObject.h"

#include <QString>

// One procedure performed in an exam (a row of exame_procedimento): the
// procedure as the clinic offers it (Procedimento_Prestado) and how many
// times it was done. Works on the connection given, or on the one
// ConnectionHolder holds; joins the caller's transaction when one is open.
class PerformedProcedureRecord : public DataObject
{
public:
    explicit PerformedProcedureRecord(const QString &connectionName = {});

    // The found flag; false with hasError() on a failed query.
    bool load(int id);
    // A new, empty row (id 0, quantity 1); the exam's signed mark stays.
    void clear();

    int id() const { return m_id; }
    QString examNumber() const { return m_number; }
    void setExamNumber(const QString &number) { m_number = number; }
    int providedProcedureId() const { return m_providedId; }
    void setProvidedProcedureId(int id) { m_providedId = id; }
    int quantity() const { return m_quantity; }
    void setQuantity(int quantity) { m_quantity = quantity; }

    // Whether the exam was signed when the caller read it. Writes for an
    // exam read unsigned are refused (SignedMeanwhile) once another
    // workstation signed it; only who may alter signed reports writes to a
    // signed one.
    bool examSigned() const { return m_examSigned; }
    void setExamSigned(bool examSigned) { m_examSigned = examSigned; }

    // Writes a new row; its id is then readable.
    bool add();
    // Stores a new quantity for the loaded row.
    bool updateQuantity(int quantity);
    // Removes the loaded row.
    bool remove();

    static constexpr int SignedMeanwhile = -2;

private:
    // Sets the error when a guarded write changed nothing.
    bool explainNothingWritten();

    QString m_connection;
    int m_id = 0;
    QString m_number;
    int m_providedId = 0;
    int m_quantity = 1;
    bool m_examSigned = false;
};
