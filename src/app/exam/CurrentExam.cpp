/*
 * Holds the one current exam and tells observers what changed each time its row is read. Each
 * constructor installs a reader: one reopens the shared recordset, so a panel bound to it sees the
 * same read, and the other runs its own prepared query on a database. open() and reload() both go
 * through read(), which calls the reader, turns the row into an ExamState and hands it to
 * publish(). publish() compares the new state with the previous one and emits changed() only when
 * some flag is set. close() and clear() publish an empty state, and clear() first empties the
 * recordset when there is one.
 */
#include "app/exam/CurrentExam.h"

#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"

#include <QSqlQuery>

namespace {

// The exam number is the only parameter, and both readers bind it rather than pasting it into the
// text.
const QString kSelect = QStringLiteral("SELECT Exame.* FROM Exame WHERE Número_Exame = ?");

// A null column counts as false, and any nonzero integer counts as true, so 1 and -1 both give
// true.
bool flag(const QVariant &value)
{
    return !value.isNull() && value.toInt() != 0;
}

} // namespace

// A column missing from the record reads as an invalid value, giving 0, false, an empty text or an
// invalid date.
ExamState ExamState::fromRecord(const QSqlRecord &row)
{
    ExamState s;
    s.row = row;
    s.number = row.value(QStringLiteral("Número_Exame")).toString();
    s.typeCode = row.value(QStringLiteral("Tipo_Exame")).toInt();
    s.isSigned = flag(row.value(QStringLiteral("Assinatura")));
    s.signerId = row.value(QStringLiteral("ID_Usuário_Assinatura"));
    s.ready = flag(row.value(QStringLiteral("Pronto")));
    s.printed = flag(row.value(QStringLiteral("Imprimiu")));
    s.patientId = row.value(QStringLiteral("ID_Paciente")).toInt();
    s.patient = row.value(QStringLiteral("Paciente")).toString();
    s.date = row.value(QStringLiteral("Data_Exame")).toDate();
    s.healthPlan = row.value(QStringLiteral("Convênio")).toString();
    s.healthPlanPlanId = row.value(QStringLiteral("ID_Convenio_Plano")).toInt();
    return s;
}

ExamChanges ExamState::difference(const ExamState &before, const ExamState &after)
{
    // When the number differs, which includes going from no exam to one or from one to none, only
    // Opened is reported and the finer flags are not computed.
    if (before.number != after.number)
        return ExamChange::Opened;
    ExamChanges changes;
    if (before.isSigned != after.isSigned || before.signerId != after.signerId)
        changes |= ExamChange::Signature;
    if (before.ready != after.ready)
        changes |= ExamChange::Ready;
    if (before.printed != after.printed)
        changes |= ExamChange::Printed;
    // The whole-row comparison also covers the signature, ready and printed columns, so signing an
    // exam sets Values as well as Signature.
    if (before.row != after.row)
        changes |= ExamChange::Values;
    return changes;
}

CurrentExam::CurrentExam(Recordset *row, QObject *parent)
    : QObject(parent)
{
    // A guarded pointer: once the recordset is destroyed, the reader returns a Read with ok false
    // and an empty error, and the empty-row action does nothing.
    QPointer<Recordset> rs(row);
    m_reader = [rs](const QString &number) {
        Read r;
        if (!rs)
            return r;
        r.ok = DataEnvironment::instance().reopen(rs, kSelect, {number});
        if (!r.ok) {
            r.error = QSqlError(rs->lastErrorText(), QString(), QSqlError::StatementError,
                                QString::number(rs->lastErrorNumber()));
            return r;
        }
        if (rs->recordCount() > 0) {
            // The row as the panel shows it, read once for every observer.
            QSqlRecord record = rs->columns();
            // The values are copied into the column record, so the state keeps them after the
            // recordset moves to another row.
            for (int i = 0; i < record.count(); ++i)
                record.setValue(i, rs->value(i));
            r.row = record;
        }
        return r;
    };
    // Only this constructor sets m_emptyRow. The number -1 selects no row, so the recordset keeps
    // its columns but holds no data.
    m_emptyRow = [rs] {
        if (rs)
            DataEnvironment::instance().reopen(rs, QStringLiteral("SELECT * FROM Exame WHERE Número_Exame = '-1'"));
    };
}

CurrentExam::CurrentExam(const QSqlDatabase &db, QObject *parent)
    : QObject(parent)
{
    m_reader = [db](const QString &number) {
        Read r;
        QSqlQuery q(db);
        q.prepare(kSelect);
        q.addBindValue(number);
        r.ok = q.exec();
        if (!r.ok) {
            r.error = q.lastError();
            return r;
        }
        // Only the first matching row is kept. When there is no row, r.row stays empty, and read()
        // treats that as not found.
        if (q.next())
            r.row = q.record();
        return r;
    };
}

bool CurrentExam::read(const QString &number, bool reopen)
{
    // The previous error is cleared first, so the stored error describes only this read.
    m_error = QSqlError();
    const Read r = m_reader(number);
    m_found = r.ok && !r.row.isEmpty();
    // On a failed read the state is left as it was and no signal is emitted, so observers keep the
    // exam they had, although found() becomes false.
    if (!r.ok) {
        m_error = r.error;
        return false;
    }
    // A successful query that finds no row publishes the empty state, so observers see the exam
    // close.
    publish(m_found ? ExamState::fromRecord(r.row) : ExamState(), reopen);
    return m_found;
}

bool CurrentExam::open(const QString &number)
{
    if (number.isEmpty()) {
        close();
        return false;
    }
    return read(number, true);
}

bool CurrentExam::reload()
{
    if (!isOpen())
        return false;
    // reload passes reopen as false, so only the flags that difference() finds are emitted.
    return read(m_state.number, false);
}

void CurrentExam::close()
{
    m_found = false;
    publish(ExamState(), false);
}

void CurrentExam::clear()
{
    // The recordset is emptied before the empty state is published, so a panel bound to it already
    // shows no exam when observers hear of the close.
    if (m_emptyRow)
        m_emptyRow();
    close();
}

void CurrentExam::publish(const ExamState &next, bool reopen)
{
    // Examples: reloading after signing gives Signature and Values; opening the same number again
    // adds Opened; closing when nothing is open gives no flags, so no signal is emitted.
    ExamChanges changes = ExamState::difference(m_state, next);
    // Opening the exam that is open again is an open all the same: its
    // observers read everything anew.
    if (reopen && next.isOpen())
        changes |= ExamChange::Opened;
    m_state = next;
    if (changes)
        Q_EMIT changed(changes);
}
