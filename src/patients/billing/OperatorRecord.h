#pragma once

#include "components/datalibrary/DataObject.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// One health-plan operator (a row of Operadora), registered with the national
// agency under its ANS number, and the health plan (Convênio) it is linked to.
// Works on the connection given, or on the one ConnectionHolder holds; joins
// the caller's transaction when one is open.
//
// A refused save names the field at fault in errorField(), upper-cased
// ("RAZAOSOCIAL", "UF"), for the window to focus it.
class OperatorRecord : public DataObject
{
public:
    struct Listed {
        int id = 0;
        QString name;  // RazaoSocial
    };

    explicit OperatorRecord(const QString &connectionName = {});

    // The text fields, in the table's order (Id_Convenio is apart).
    static const QStringList &fieldNames();
    // Fields that hold digits only, and the longest text each field takes.
    static bool isDigitsOnly(const QString &field);
    static int maximumLength(const QString &field);

    // The found flag; false with hasError() on a failed query.
    bool load(int id);
    bool findByRegistroAns(const QString &registroAns);
    // A new, empty record (id 0).
    void clear();

    int id() const { return m_id; }
    bool isLoaded() const { return m_id > 0; }
    // Empty for an unknown field or an empty value.
    QString value(const QString &field) const;
    // False for an unknown field name.
    bool setValue(const QString &field, const QString &value);
    int healthPlanId() const { return m_healthPlanId; }
    void setHealthPlanId(int id) { m_healthPlanId = id; }

    // Checks the fields (also against Estado and the other operators) and
    // writes; add() makes id() the new operator's.
    bool add();
    bool update();
    QString errorField() const { return m_errorField; }

    // The operators whose RazaoSocial, NomeFantasia or RegistroANS contains
    // `search` (wildcards taken literally), or whose id is `id`; ordered by
    // RazaoSocial. Empty with the error set on a failed query.
    std::optional<QList<Listed>> list(const QString &search, int id);
    // Only the operator `id` (none for 0).
    std::optional<QList<Listed>> listOnly(int id);

private:
    bool validate();
    bool refuse(const QString &field, const QString &text);
    std::optional<QList<Listed>> listWhere(const QString &condition, const QVariantList &binds);

    QString m_connection;
    int m_id = 0;
    QVariantMap m_values;
    int m_healthPlanId = 0;
    QString m_errorField;
};
