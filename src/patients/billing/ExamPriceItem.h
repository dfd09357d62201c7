#pragma once

#include "components/datalibrary/DataObject.h"
#include "components/fieldpanel/Money.h"

#include <QString>

#include <optional>

// One priced procedure of an exam (a row of ExameTabelaValor): the plan whose
// price table it comes from, the table line, the quantity and the unit price.
// The entries of an exam give its value when the clinic bills by procedures.
// Works on the connection given, or on the one ConnectionHolder holds; joins
// the caller's transaction when one is open.
class ExamPriceItem : public DataObject
{
public:
    explicit ExamPriceItem(const QString &connectionName = {});

    // The found flag; false with hasError() on a failed query.
    bool load(int id);
    // A new, empty entry (id 0).
    void clear();

    int id() const { return m_id; }
    QString examNumber() const { return m_number; }
    void setExamNumber(const QString &number) { m_number = number; }
    int planId() const { return m_planId; }
    void setPlanId(int planId) { m_planId = planId; }
    int tableId() const { return m_tableId; }
    void setTableId(int tableId) { m_tableId = tableId; }
    // A whole number; an entry without one counts as 1.
    qint64 quantity() const { return m_quantity; }
    void setQuantity(qint64 quantity) { m_quantity = quantity; }
    // The unit price.
    Money unitPrice() const { return m_price; }
    void setUnitPrice(Money price) { m_price = price; }
    Money lineTotal() const;

    // Writes a new entry; `examTypeId` marks an entry recorded while its exam
    // is being created (0 otherwise). With `replaceOtherPlans` the exam's
    // entries of any other plan are removed in the same transaction.
    bool add(int examTypeId, bool replaceOtherPlans, int userId);
    bool update(int examTypeId);
    bool remove();

    // Whether the exam has entries (of a plan other than `planId`); empty on
    // a failed query, with the error set.
    std::optional<bool> hasEntries(const QString &number);
    std::optional<bool> hasEntriesOfOtherPlan(const QString &number, int planId);
    // The sum of quantity x unit price over the exam's entries, exact.
    std::optional<Money> examTotal(const QString &number);
    // Removes what `userId` recorded for an exam that was never stored (a
    // new exam given up); the entries of a stored exam stay.
    bool discardUnsavedEntries(const QString &number, int userId);

private:
    QString m_connection;
    int m_id = 0;
    QString m_number;
    int m_planId = 0;
    int m_tableId = 0;
    qint64 m_quantity = 1;
    Money m_price;
};
