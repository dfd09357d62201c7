#pragma once

#include "components/datalibrary/DataObject.h"
#include "components/fieldpanel/Money.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Loads the priced procedures of a health-plan operator's plan for one exam
// type from a CSV file: code, description, quantity and unit price per line.
// The file is read whole first; a single refused line refuses the file and
// nothing is written. Otherwise every line is written in one transaction: the
// clinic's table line of the code (created when missing) and the plan's price
// for it (updated when the plan already has the code). The plan's operator
// gets a default price table for the clinic when it has none, so the plan is
// offered in the procedures window.
//
// The file: UTF-8 (or Windows-1252), fields separated by ';' (or by ',' when
// the first line has no ';'), double quotes around a field that holds the
// separator; an optional header line whose first field is "codigo", "código"
// or "code"; blank lines skipped. Prices in the Brazilian form ("1.234,50")
// or the plain one ("1234.50"); "1.234" alone is refused as ambiguous.
class PriceTableImport : public DataObject
{
public:
    struct Refusal {
        int line = 0;
        QString reason;
    };
    struct Line {
        int line = 0;
        QString code;
        QString description;
        qint64 quantity = 1;
        Money unitPrice;
    };

    explicit PriceTableImport(const QString &connectionName = {});

    // False with refusals() for refused lines, or with the error set when
    // the plan or type is unknown or the database failed.
    bool run(int planId, int examTypeCode, const QByteArray &content);

    const QList<Refusal> &refusals() const { return m_refusals; }
    int linesRead() const { return m_read; }
    int pricesAdded() const { return m_added; }
    int pricesUpdated() const { return m_updated; }
    int tableLinesCreated() const { return m_created; }
    bool defaultTableCreated() const { return m_defaultTable; }

    // The lines of a file, or empty with refusals(); exposed for the parser's tests.
    std::optional<QList<Line>> parse(const QByteArray &content);
    // A price as a file writes it; empty when it is not one (or ambiguous).
    static std::optional<Money> parsePrice(const QString &text);

private:
    QString m_connection;
    QList<Refusal> m_refusals;
    int m_read = 0;
    int m_added = 0;
    int m_updated = 0;
    int m_created = 0;
    bool m_defaultTable = false;
};
