#pragma once

#include "components/datalibrary/DataObject.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// One row of Paciente: loaded by id, external id, RG or CIC, read and set
// field by field, inserted or updated with the user's id. Writing keeps the
// soundex codes of the three name parts and the stored full name. Works on
// the connection given, or on the one ConnectionHolder holds; joins the
// caller's transaction when one is open.
//
// RG and CIC are unique among patients, compared trimmed and without case or
// accents: a save that would repeat one is refused with error -1 (RG) or -2
// (CIC), errorField() naming the column and duplicateHolderId() the patient
// that holds it.
class PatientRecord : public DataObject
{
public:
    static constexpr int DuplicateRg = -1;
    static constexpr int DuplicateCic = -2;

    explicit PatientRecord(const QString &connectionName = {});

    // The fields the record reads and writes, in the table's order (without
    // the soundex codes, which the record computes itself).
    static const QStringList &fieldNames();
    // The canonical spelling of a field name given in any ASCII case; empty
    // when the record has no such field.
    static QString canonicalField(const QString &name);

    // Each load returns the found flag; false with hasError() on a failed query.
    bool load(int id);
    bool loadByExternalId(const QString &externalId);
    bool loadByRg(const QString &rg);
    bool loadByCic(const QString &cic);

    // A new, empty record (id 0).
    void clear();
    int id() const { return m_id; }
    bool isLoaded() const { return m_id > 0; }

    // Null for an empty field or an unknown name.
    QVariant value(const QString &field) const;
    // Values are kept as the column's kind holds them: text (trimmed RG and
    // CIC, Sexo in capitals, null when empty), dates, whole numbers, exact
    // decimals as text, yes/no as 1/0. False for an unknown field or a value
    // the kind cannot hold.
    bool setValue(const QString &field, const QVariant &value);

    // Nome, Nome_Meio and Nome_Último joined by single blanks, empty parts left out.
    QString fullName() const;
    // Splits a full name: the first word is Nome, the last one Nome_Último,
    // the words between them Nome_Meio.
    void setFullName(const QString &fullName);

    bool insert(int userId);
    bool update(int userId);

    // The column at fault after a refused save (RG, CIC); empty otherwise.
    QString errorField() const { return m_errorField; }
    int duplicateHolderId() const { return m_holderId; }

    // Tests fix the clock of Data_Alteração.
    void setNow(const QDateTime &now) { m_now = now; }

private:
    bool loadWhere(const QString &condition, const QVariant &key);
    bool checkDocuments(const QString &connection);
    QVariantList writtenValues() const;

    QString m_connection;
    int m_id = 0;
    QVariantMap m_values;
    QString m_errorField;
    int m_holderId = 0;
    QDateTime m_now;
};
