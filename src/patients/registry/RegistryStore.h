#pragma once

#include "components/datalibrary/DataObject.h"
#include "patients/registry/RegistryEntry.h"

#include <QSqlError>

#include <functional>
#include <optional>

class QSqlDatabase;

// The registry rows behind the exam data: the checks that read the table,
// the save with everything that goes with it, removal with its in-use checks
// and the internet passwords of doctors and units.
//
// A save is one transaction: the row, a new exam type's code and mandatory
// row, an extra type's mandatory row and the same change in every live and
// archived exam that names the old value. Exams name registry rows by text,
// compared folded (case and accents), as the uniqueness checks compare them.
class RegistryStore : public DataObject
{
public:
    explicit RegistryStore(const QString &connectionName = QString());

    // How long one statement of a save may wait; 300 seconds by default.
    void setTimeoutSeconds(int seconds) { m_timeoutSeconds = seconds; }

    // The checks against the table (uniqueness without the row itself, the
    // unit's tax number) and the rules that need no table. A failed read is
    // refused with its error text.
    std::optional<RegistryRefusal> check(RegistryEntry &entry);
    // Rows of the table other than the entry's own whose column holds the
    // same folded text; -1 when the count fails.
    int countSame(const RegistryEntry &entry, const QString &column, const QString &value);

    // Writes the entry; with `propagate`, carries a changed value into the
    // exams. False with failureText() (and nothing written) on any failure.
    // The entry's key is set for a new row.
    bool save(RegistryEntry &entry, bool propagate);
    QString failureText() const { return m_failure; }
    int examRowsChanged() const { return m_examRows; }
    int archivedRowsChanged() const { return m_archivedRows; }

    // Refused while exams, live or archived, or price entries name the row.
    std::optional<RegistryRefusal> checkRemoval(const RegistryEntry &entry);
    bool remove(const RegistryEntry &entry);

    // A password of the registry's pattern that no other row holds.
    using Generator = std::function<QString()>;
    bool generatePassword(const RegistryEntry &entry, QString *password, const Generator &generator = {});

    // The stored row of that key, every column; empty when it is gone.
    RegistryRow readRow(const RegistryKind &kind, const QVariant &key);
    // The first row whose display column holds `value` (folded); no key when none.
    RegistryEntry findByValue(const RegistryKind &kind, const QString &value);

    QSqlDatabase database() const;

private:
    bool writeRow(QSqlDatabase &db, RegistryEntry &entry);
    bool writeExtras(QSqlDatabase &db, RegistryEntry &entry, bool added);
    bool propagate(QSqlDatabase &db, const RegistryEntry &entry, const QString &table, bool archive);
    bool runBound(QSqlDatabase &db, const QString &sql, const QVariantList &binds, int *rows = nullptr);
    void failBecause(const QString &context, const QSqlError &error);
    int countIn(const QString &sql, const QVariantList &binds, QString *error);
    QString keyCondition(const RegistryEntry &entry, QVariantList *binds) const;

    QString m_connection;
    int m_timeoutSeconds = 300;
    QString m_failure;
    int m_examRows = 0;
    int m_archivedRows = 0;
    QSqlError m_lastSqlError;
};
