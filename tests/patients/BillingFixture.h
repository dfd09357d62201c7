#pragma once

#include "PatientsFixture.h"

#include <QString>

// The patients fixture with the states, health-plan operators, plans with a
// default price table, price-table lines and exams that the billing tests
// work on.
class BillingFixture : public PatientsFixture
{
public:
    explicit BillingFixture(const QString &engine);

    int addOperator(const QString &razaoSocial, const QString &nomeFantasia, const QString &registroAns = {});
    // A plan of the clinic; its operator gets the clinic's default price table.
    int addPlan(int operatorId, const QString &name, int clinic);
    // A price-table line of the clinic and type and its price in the plan
    // (value as stored, "45.5000"); the line's IdTabela.
    int addPrice(int planId, int clinic, int examType, const QString &code, const QString &description, int quantity,
                 const QString &value);
    bool addExam(const QString &number, int examType, const QString &patient, bool isSigned = false);
    bool setPermission(const QString &item, int value);
    // An entry written directly, as another workstation would.
    int addEntry(const QString &number, int planId, int tableId, int quantity, const QString &value);

    QStringList entries(const QString &number);  // "plan/table/quantity/value" ordered by table
};

#define VL_BILLING_FIXTURE(var, engine) VL_SCHEMA_FIXTURE(BillingFixture, var, engine)
