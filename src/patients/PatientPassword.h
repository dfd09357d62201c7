#pragma once

#include "components/datalibrary/DataObject.h"

#include <QString>

#include <functional>

// The internet password the patient window gives a patient: eight characters
// of type 1 (letter, digit, ...) that no other patient holds.
class PatientPassword : public DataObject
{
public:
    static constexpr int Length = 8;

    explicit PatientPassword(const QString &connectionName = {});

    // Candidates come from clsGeraSenha unless a test puts its own source.
    void setGenerator(std::function<QString()> generator) { m_generator = std::move(generator); }

    // A password unused by every patient other than `patientId` (0 for a
    // patient not saved yet); false with the last error set.
    bool generate(int patientId, QString *password);

private:
    QString m_connection;
    std::function<QString()> m_generator;
};
