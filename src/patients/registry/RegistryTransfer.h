#pragma once

#include "components/datalibrary/DataObject.h"
#include "patients/registry/RegistryKind.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A registry to and from a UTF-8 CSV file (";"-separated, a header line of
// column names), as clinics move their lists between installations. An
// import applies the registry window's checks to every line and writes all
// lines or none; a line whose display value names a stored row updates it.
// Internet passwords never leave the database through an export.
class RegistryTransfer : public DataObject
{
public:
    struct Refusal {
        int line;
        QString reason;
    };

    explicit RegistryTransfer(const QString &connectionName = QString());

    bool exportTo(const RegistryKind &kind, QByteArray *csv);
    // `layoutPath`: the registry's panel layout, whose required fields and
    // captions the checks use; empty when none is at hand.
    bool import(const RegistryKind &kind, const QByteArray &csv, const QString &layoutPath);

    const QList<Refusal> &refusals() const { return m_refusals; }
    int added() const { return m_added; }
    int updated() const { return m_updated; }

private:
    QString m_connection;
    QList<Refusal> m_refusals;
    int m_added = 0;
    int m_updated = 0;
};
