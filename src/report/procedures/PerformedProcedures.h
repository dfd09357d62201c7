#pragma once

#include "components/datalibrary/DataObject.h"

#include <QList>
#include <QString>

#include <optional>

// What the performed-procedures stage works on: the procedures the clinic
// offers to the patient's health-plan plan for the exam type, in the health
// plan's fee table, and the procedures recorded as performed in the exam.
// Every change is written at once. Works on the connection given, or on the
// one ConnectionHolder holds.
class PerformedProcedures : public DataObject
{
public:
    struct Scope
    {
        QString examNumber;
        int clinicId = 0;
        int healthPlanId = 0;   // Convênio.ID_Convênio
        int planId = 0;         // Convenio_Plano.ID_Convenio_Plano
        int examTypeId = 0;     // Exame_Tipo.Código_Tipo
        // The exam was signed when it was read (see PerformedProcedureRecord).
        bool examSigned = false;
    };

    struct Offered
    {
        int providedId = 0;     // Procedimento_Prestado.ID_Procedimento_Prestado
        QString code;
        QString name;
    };

    struct Performed
    {
        int id = 0;             // exame_procedimento.id_exame_procedimento
        int providedId = 0;
        QString code;
        QString name;
        int quantity = 0;
    };

    enum class SearchBy { Code, Name };

    // A quantity typed by the user: the value, or the message that refuses it.
    struct Quantity
    {
        std::optional<int> value;
        QString refusal;
    };

    explicit PerformedProcedures(const QString &connectionName = {});

    // Takes the exam and reads its health plan's fee table (0 when none);
    // false with the error set when the read failed.
    bool start(const Scope &scope);
    const Scope &scope() const { return m_scope; }
    // Whether the exam is signed as the caller knows it now.
    void setExamSigned(bool examSigned) { m_scope.examSigned = examSigned; }
    int feeTableId() const { return m_feeTable; }
    // Without a health plan or a plan nothing can be offered.
    bool lacksPlan() const { return m_scope.healthPlanId == 0 || m_scope.planId == 0; }

    // The offer ordered by name (case and accents aside). With a text, only
    // the procedures whose code (or name) begins with it, the text taken
    // literally. Empty on a failed query, with the error set.
    std::optional<QList<Offered>> offer(SearchBy by = SearchBy::Name, const QString &text = {});
    // The exam's performed procedures in the order they were recorded.
    std::optional<QList<Performed>> performed();

    // Records the offered procedure once more, with quantity 1; the new row's
    // id, or nullopt with the error set.
    std::optional<int> add(int providedId);
    bool remove(int performedId);
    bool setQuantity(int performedId, int quantity);

    // A whole number of 0 or more; blanks around it do not count.
    static Quantity parseQuantity(const QString &typed);

private:
    QString m_connection;
    Scope m_scope;
    int m_feeTable = 0;
};
