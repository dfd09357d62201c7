#pragma once

#include "components/datalibrary/DataObject.h"

#include <QString>
#include <QVariant>

// The exam values the form stage shows and writes: weight (kg), height (m)
// and the body-mass index, and the name of the physician who signs.
class ExamFormValues : public DataObject
{
public:
    enum Error { SignedMeanwhile = -2, ExamGone = -3 };

    explicit ExamFormValues(const QString &connectionName = {});

    // The three values of the exam as the boxes show them (a null as "0").
    bool load(const QString &number);
    QString weight() const { return m_weight; }
    QString height() const { return m_height; }
    QString bodyMassIndex() const { return m_bmi; }

    // Weight / height² from the typed texts (decimal comma); a text that is
    // not a number counts as 0, and either being 0 gives 0.
    static double bodyMassIndex(const QString &weight, const QString &height);
    // Two decimals with the decimal comma.
    static QString format(double value);
    // A typed box as the number stored: 0 when it is not a number.
    static double stored(const QString &typed);

    // Writes the three boxes into the exam row of `number`, and the signing
    // physician's name when `responsibleName` is valid. An exam read unsigned
    // (`examReadSigned` false) is written only while still unsigned.
    bool save(const QString &number, const QString &weight, const QString &height, const QString &bmi,
              const QVariant &responsibleName, bool examReadSigned);

private:
    QString m_connection;
    QString m_weight, m_height, m_bmi;
};
