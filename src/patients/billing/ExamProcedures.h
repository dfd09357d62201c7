#pragma once

#include "components/datalibrary/DataObject.h"
#include "components/fieldpanel/Money.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

class SqlDialect;

// What the procedures window of one exam does, without the window: the exam
// and whether its procedures may change, the plan its entries belong to, the
// plans offered, the procedure grid, and ticking, unticking and re-counting a
// procedure. Failures and refusals are shown through the message service;
// no box waits while a transaction is open. Works on the connection given, or
// on the one ConnectionHolder holds.
class ExamProcedures : public DataObject
{
public:
    struct Plan {
        int id = 0;
        QString text;  // NomeFantasia + " - " + Nome
    };
    // One line of the grid: a procedure of the plan's price table, or an entry
    // of the exam (ticked).
    struct Row {
        int tableId = 0;
        int entryId = 0;  // IdExameTabelaValor, 0 when not an entry
        QString code;
        QString description;
        qint64 quantity = 1;
        Money unitPrice;
        bool ticked = false;
    };
    enum class Outcome { Done, Refused, Cancelled, Failed };

    explicit ExamProcedures(const QString &connectionName = {});

    // A stored exam: false after the message when it is missing or could not
    // be read. Its procedures may change unless it is signed and the profile
    // lacks full "AlterarCadastroAposAssinado".
    bool start(const QString &number);
    // An exam being created: not signed, its procedures may change.
    void startNewExam(const QString &number, int examType, const QString &patient, int clinicId);

    QString examNumber() const { return m_number; }
    QString patient() const { return m_patient; }
    int examType() const { return m_examType; }
    int clinicId() const { return m_clinicId; }
    bool isNewExam() const { return m_newExam; }
    bool isSigned() const { return m_signed; }
    bool editingPermitted() const { return m_permitted; }
    // The exam number, then " - " and the patient when there is one.
    QString heading() const;

    // The plan of the exam's entries (0 and empty when none); false after the
    // message on a failed query.
    bool readCurrentPlan();
    int currentPlanId() const { return m_planId; }
    QString currentPlanText() const { return m_planText; }

    // The plans of the clinic with a default price table, and the plan of the
    // exam's own entries, whose text contains `search`. Empty after the message.
    std::optional<QList<Plan>> plans(const QString &search);
    // The plan's procedures for the exam type that the exam does not have yet,
    // and the exam's entries of that plan; ordered by description. Empty
    // after the message.
    std::optional<QList<Row>> procedures(int planId, const QString &search, bool onlyTicked);
    // The sum of the exam's entries; empty after the message.
    std::optional<Money> total();

    // Adds an unticked row to the exam (asking first when the exam has
    // entries of another plan, which are then replaced in the same
    // transaction) or removes a ticked one.
    Outcome toggle(const Row &row, const Plan &selectedPlan);
    Outcome tick(const Row &row, const Plan &selectedPlan);
    Outcome untick(const Row &row);
    // A typed quantity for a ticked row: a whole number of at least 1.
    Outcome setQuantity(const Row &row, const QString &typed);

    // The statement of the grid and its values, as procedures() runs it.
    static QString procedureStatement(const SqlDialect &dialect, bool onlyTicked, bool searching);
    QVariantList procedureBinds(int planId, const QString &search) const;

private:
    // Refuses a change the exam's state does not allow: also when the exam
    // was signed on another workstation since the window started.
    bool mayChange();
    void showFailure(const QString &context);

    QString m_connection;
    QString m_number;
    QString m_patient;
    int m_examType = 0;
    int m_clinicId = 0;
    bool m_newExam = false;
    bool m_signed = false;
    bool m_permitted = false;
    int m_planId = 0;
    QString m_planText;
};
