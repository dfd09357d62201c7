#pragma once

#include "data/Database.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <chrono>

// Automatic exam numbers. The counter of an exam type is its Exame_Tipo row
// (found by Código_Tipo); a number is the two-digit year, the six-digit counter
// and the type's Sigla. The counter moves by an update that applies only while
// the row still holds every value just read, so two workstations never obtain
// the same number and none is skipped. Sigla is read, never written.
//
// Each request runs in its own transaction, or inside the caller's when one is
// open (under a savepoint, so that a refused attempt leaves the caller's
// earlier work alone).
class ExamCounter
{
public:
    enum class Status {
        Taken,          // `number` is the new exam number, already stored in the counter
        Held,           // another workstation moved or holds the row: ask again ("-1")
        Busy,           // inside the caller's transaction the engine refused the write lock:
                        // asking again cannot help, the caller rolls back and starts over
        NotAutomatic,   // the type has no automatic numbering
        UnknownType,    // no Exame_Tipo row with that code
        Failed,         // `error` tells why; the counter is unchanged
    };

    struct Result {
        Status status = Status::Failed;
        QString number;         // the number when Taken, "-1" when Held, empty otherwise
        Database::Error error;  // filled for Failed, Busy, UnknownType and a Held that gave up
        int attempts = 0;
        bool ok() const { return status == Status::Taken; }
    };

    // The counter columns of a type's row, as read.
    struct Row {
        QVariant sigla;
        QVariant anoAtual;
        QVariant ultimoNumero;
        QVariant numeroInicial;
        QVariant zeraNumeracao;
    };
    // What the next number makes of a row on a given day.
    struct Step {
        bool ok = false;
        QString anoAtual;       // four-digit year to store
        QString ultimoNumero;   // six digits ("000000") to store
        QString number;         // yy + six digits + Sigla
        QString error;
    };
    static Step advance(const Row &row, const QDate &today);

    // The text of a Held attempt, which callers compare against.
    static QString heldText() { return QStringLiteral("-1"); }

    // Keeps its two statements prepared between requests; it must not outlive
    // the connection.
    explicit ExamCounter(const QSqlDatabase &db);

    // How long nextNumber() keeps asking while the row is held elsewhere:
    // at most `attempts` requests and no new one after `total` has passed.
    // Each request also waits up to `lockWait` for a lock (on SQLite the
    // connection's busy timeout governs instead).
    void setRetryLimit(int attempts, std::chrono::milliseconds total);
    void setLockWait(std::chrono::milliseconds lockWait);

    // One request: reads the counter, computes the next number and stores it.
    // Held ("-1") when the row changed since it was read or its lock could
    // not be had; the caller asks again.
    Result PessimisticLock(int codigoTipo, const QDate &today);

    // The next number, asking again while the row is held elsewhere, within
    // the retry limit. A request that gives up is Held with a message.
    Result nextNumber(int codigoTipo, const QDate &today);

private:
    bool prepareStatements(QSqlError *error);

    QSqlDatabase m_db;
    QSqlQuery m_read;
    QSqlQuery m_write;
    bool m_prepared = false;
    int m_maxAttempts = 50;
    std::chrono::milliseconds m_total{60000};
    std::chrono::milliseconds m_lockWait{15000};
};
