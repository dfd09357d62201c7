/*
 * Hands out the next exam number of an exam type. It reads the type's Exame_Tipo row, computes the
 * new year and counter in advance(), and writes them back with an UPDATE that matches only the row
 * exactly as read. Each try runs in an Attempt (a transaction of its own or a savepoint in the
 * caller's), which rolls back on destruction unless committed. PessimisticLock() makes one try and
 * classifies the outcome; nextNumber() repeats it after short random pauses while the result is
 * Held.
 */
#include "data/exams/ExamCounter.h"

#include "data/Database.h"
#include "data/SqlDialect.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>

namespace {

std::atomic<unsigned> g_savepointCounter{0};

// A native code that is absent or not a number becomes -1.
Database::Error errorOf(const QSqlError &e)
{
    bool ok = false;
    const int number = e.nativeErrorCode().toInt(&ok);
    QString text = e.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Erro desconhecido no banco de dados.");
    return {ok ? number : -1, text};
}

// A non-negative whole number; empty counts as 0.
bool counterValue(const QVariant &value, qlonglong *out)
{
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) {
        *out = 0;
        return true;
    }
    // Any sign, inner space or other non-digit rejects the value: " 007 " gives 7, while "-1" and
    // "7a" fail. A number too large for qlonglong fails in toLongLong().
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    *out = text.toLongLong(&ok);
    return ok;
}

// One attempt's transaction: the caller's under a savepoint, or its own.
class Attempt
{
public:
    Attempt(QSqlDatabase db, const SqlDialect &dialect) : m_db(std::move(db)), m_dialect(dialect) {}
    // Rolls back whatever the attempt left open, so every early return of its owner undoes the
    // attempt.
    ~Attempt() { rollback(); }

    bool joined() const { return m_joined; }

    bool begin(std::chrono::milliseconds lockWait, QSqlError *error)
    {
        // Inside the caller's transaction only a savepoint is taken, and the lock wait stays as
        // the caller set it.
        m_joined = Database::inTransaction(m_db);
        if (m_joined) {
            m_savepoint = QStringLiteral("vl_contador_%1").arg(++g_savepointCounter);
            if (!exec(QStringLiteral("SAVEPOINT ") + m_savepoint, error))
                return false;
            m_active = true;
            return true;
        }
        if (!exec(m_dialect.beginWriteTransaction(), error))
            return false;
        // Marked active before the lock-wait statement runs, so a failure there still rolls the
        // new transaction back.
        m_active = true;
        const QString wait = m_dialect.transactionLockWait(int(lockWait.count()));
        return wait.isEmpty() || exec(wait, error);
    }

    bool commit(QSqlError *error)
    {
        // On failure m_active stays true, so a later rollback() or the destructor still undoes the
        // attempt.
        if (!exec(m_joined ? QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint : QStringLiteral("COMMIT"), error))
            return false;
        m_active = false;
        return true;
    }

    void rollback()
    {
        // Guarded by m_active, so repeated calls, the destructor's included, issue the rollback at
        // most once.
        if (!m_active)
            return;
        m_active = false;
        QSqlQuery q(m_db);
        if (m_joined) {
            q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
            q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
        } else {
            q.exec(QStringLiteral("ROLLBACK"));
        }
    }

private:
    bool exec(const QString &sql, QSqlError *error)
    {
        QSqlQuery q(m_db);
        if (q.exec(sql))
            return true;
        *error = q.lastError();
        return false;
    }

    QSqlDatabase m_db;
    SqlDialect m_dialect;
    QString m_savepoint;
    bool m_joined = false;
    bool m_active = false;
};

} // namespace

ExamCounter::Step ExamCounter::advance(const Row &row, const QDate &today)
{
    Step step;
    const QString year = today.toString(QStringLiteral("yyyy"));
    const QString currentYear = row.anoAtual.toString().trimmed();
    const bool restart = row.zeraNumeracao.toInt() != 0;

    qlonglong last = 0;
    if (!counterValue(row.ultimoNumero, &last)) {
        step.error = QStringLiteral("O último número do tipo de exame não é um número: '%1'.").arg(row.ultimoNumero.toString());
        return step;
    }
    // With today in 2024: a stored year of 2024 and last 41 give 42. A stored year of 2023 with
    // restart set and an empty initial number gives 1; without restart it continues at 42. An
    // empty stored year without restart keeps 41.
    qlonglong counter = last + 1;
    if (currentYear.isEmpty() || currentYear != year) {
        if (restart) {
            if (row.numeroInicial.toString().trimmed().isEmpty()) {
                counter = 1;
            } else if (!counterValue(row.numeroInicial, &counter)) {
                step.error = QStringLiteral("O número inicial do tipo de exame não é um número: '%1'.").arg(row.numeroInicial.toString());
                return step;
            }
        } else if (currentYear.isEmpty()) {
            // The very first number of a type is the stored one itself.
            counter = last;
        }
    }
    step.ok = true;
    step.anoAtual = year;
    // Padded to six digits, so 42 becomes 000042; a counter above 999999 is written in full. The
    // number is then the two-digit year, the padded counter and the type's Sigla, e.g. 24000042
    // followed by Sigla.
    step.ultimoNumero = QStringLiteral("%1").arg(counter, 6, 10, QLatin1Char('0'));
    step.number = today.toString(QStringLiteral("yy")) + step.ultimoNumero + row.sigla.toString();
    return step;
}

ExamCounter::ExamCounter(const QSqlDatabase &db)
    : m_db(db), m_read(db), m_write(db)
{
}

bool ExamCounter::prepareStatements(QSqlError *error)
{
    // Prepared once per ExamCounter. A failure leaves m_prepared false, so the next try prepares
    // again.
    if (m_prepared)
        return true;
    const SqlDialect dialect = Database::dialectOf(m_db);
    if (!m_read.prepare(QStringLiteral("SELECT Sigla, Ano_Atual, Último_Número, Número_Inicial, Zera_Numeração, "
                                       "Numeração_Automática FROM Exame_Tipo WHERE Código_Tipo = ?"))) {
        *error = m_read.lastError();
        return false;
    }
    // Applies only to the row as it was read: a row moved by another
    // workstation in between changes nothing and the request is Held.
    if (!m_write.prepare(QStringLiteral("UPDATE Exame_Tipo SET Ano_Atual = ?, Último_Número = ? WHERE Código_Tipo = ? "
                                        "AND Numeração_Automática = ? AND %1 AND %2 AND %3 AND %4 AND %5")
                             .arg(dialect.nullSafeEquals(QStringLiteral("Sigla"), QStringLiteral("?")),
                                  dialect.nullSafeEquals(QStringLiteral("Ano_Atual"), QStringLiteral("?")),
                                  dialect.nullSafeEquals(QStringLiteral("Último_Número"), QStringLiteral("?")),
                                  dialect.nullSafeEquals(QStringLiteral("Número_Inicial"), QStringLiteral("?")),
                                  dialect.nullSafeEquals(QStringLiteral("Zera_Numeração"), QStringLiteral("?"))))) {
        *error = m_write.lastError();
        return false;
    }
    m_prepared = true;
    return true;
}

void ExamCounter::setRetryLimit(int attempts, std::chrono::milliseconds total)
{
    // At least one attempt is always made.
    m_maxAttempts = qMax(attempts, 1);
    m_total = total;
}

void ExamCounter::setLockWait(std::chrono::milliseconds lockWait)
{
    m_lockWait = lockWait;
}

ExamCounter::Result ExamCounter::PessimisticLock(int codigoTipo, const QDate &today)
{
    const SqlDialect dialect = Database::dialectOf(m_db);
    Result result;
    result.attempts = 1;
    Attempt attempt(m_db, dialect);

    // A refused lock: asked again in a transaction of our own; inside the
    // caller's it stays refused until the caller lets go of its locks.
    auto refused = [&](const QSqlError &e) {
        // Errors other than lock conflicts become Failed. A conflict becomes Busy when joined and
        // Held otherwise, and Held is the only status nextNumber() retries.
        attempt.rollback();
        if (!dialect.isLockConflict(e)) {
            result.status = Status::Failed;
            result.error = errorOf(e);
        } else if (attempt.joined()) {
            result.status = Status::Busy;
            result.error = errorOf(e);
        } else {
            result.status = Status::Held;
            result.number = heldText();
        }
        return result;
    };

    QSqlError error;
    if (!attempt.begin(m_lockWait, &error))
        return refused(error);

    // Prepared inside the attempt: a failure there is undone with it.
    if (!prepareStatements(&error))
        return refused(error);

    m_read.bindValue(0, codigoTipo);
    if (!m_read.exec())
        return refused(m_read.lastError());
    // No row can mean an error or a missing type; lastError() tells the two apart.
    if (!m_read.next()) {
        const QSqlError readError = m_read.lastError();
        m_read.finish();
        if (readError.isValid())
            return refused(readError);
        attempt.rollback();
        result.status = Status::UnknownType;
        result.error = {-1, QStringLiteral("O tipo de exame %1 não foi localizado.").arg(codigoTipo)};
        return result;
    }
    const Row row{m_read.value(0), m_read.value(1), m_read.value(2), m_read.value(3), m_read.value(4)};
    const QVariant automatic = m_read.value(5);
    // finish() drops the read's result before the write runs on the same connection.
    m_read.finish();
    if (automatic.toInt() == 0) {
        attempt.rollback();
        result.status = Status::NotAutomatic;
        return result;
    }

    const Step step = advance(row, today);
    if (!step.ok) {
        attempt.rollback();
        result.status = Status::Failed;
        result.error = {-1, step.error};
        return result;
    }

    // The order follows the UPDATE's placeholders: the new year and counter, the type code and the
    // automatic flag, then the five values as read, compared null-safely.
    const QVariantList values{step.anoAtual, step.ultimoNumero, codigoTipo,    automatic,        row.sigla,
                              row.anoAtual,  row.ultimoNumero,  row.numeroInicial, row.zeraNumeracao};
    for (int i = 0; i < values.size(); ++i)
        m_write.bindValue(i, values.at(i));
    if (!m_write.exec())
        return refused(m_write.lastError());
    // Zero rows affected means another workstation changed the row after it was read.
    if (m_write.numRowsAffected() != 1) {
        attempt.rollback();
        result.status = Status::Held;
        result.number = heldText();
        return result;
    }

    // A commit refused for a lock conflict goes through refused(), so it can also come back Held.
    if (!attempt.commit(&error))
        return refused(error);
    result.status = Status::Taken;
    result.number = step.number;
    return result;
}

ExamCounter::Result ExamCounter::nextNumber(int codigoTipo, const QDate &today)
{
    const QDeadlineTimer deadline(m_total);
    Result result;
    // Only Held is retried; every other status returns at once.
    for (int attempt = 1;; ++attempt) {
        result = PessimisticLock(codigoTipo, today);
        result.attempts = attempt;
        if (result.status != Status::Held)
            return result;
        // The pause after try n lies between 1 and 1 + min(4n, 50) ms: 1 to 5 ms after the first
        // try, capped at 1 to 51 ms from the thirteenth on.
        if (attempt >= m_maxAttempts || deadline.hasExpired())
            break;
        // A short random pause keeps two workstations from meeting again at once.
        QThread::msleep(QRandomGenerator::global()->bounded(1, 2 + qMin(attempt * 4, 50)));
    }
    // Reached only when every try came back Held. The result keeps the last Held status and number
    // and gains this message.
    result.error = {-1, QStringLiteral("O contador de números do tipo de exame %1 está em uso por outra estação de "
                                       "trabalho. Tente novamente em alguns instantes.")
                            .arg(codigoTipo)};
    return result;
}
