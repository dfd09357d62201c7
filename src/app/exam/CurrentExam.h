#pragma once

#include <QDate>
#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <functional>

class Recordset;

// What changed when the current exam moved on.
enum class ExamChange : unsigned {
    Opened = 0x1,      // another exam (or none) is open
    Signature = 0x2,   // signed or withdrawn
    Ready = 0x4,       // the ready mark
    Printed = 0x8,     // printed, with its exit date
    Values = 0x10,     // any other value of the row
};
Q_DECLARE_FLAGS(ExamChanges, ExamChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(ExamChanges)

// The open exam as its row was last read.
struct ExamState
{
    QString number;            // empty: no exam is open
    int typeCode = 0;          // Tipo_Exame
    bool isSigned = false;     // Assinatura
    QVariant signerId;         // ID_Usuário_Assinatura
    bool ready = false;        // Pronto
    bool printed = false;      // Imprimiu
    int patientId = 0;
    QString patient;
    QDate date;                // Data_Exame
    QString healthPlan;        // Convênio, by name
    int healthPlanPlanId = 0;  // ID_Convenio_Plano
    QSqlRecord row;            // the whole row, for the values the windows show

    bool isOpen() const { return !number.isEmpty(); }
    QVariant value(const QString &column) const { return row.value(column); }

    static ExamState fromRecord(const QSqlRecord &row);
    // What differs between two states of the current exam.
    static ExamChanges difference(const ExamState &before, const ExamState &after);
};

// The one current exam of the workspace. Windows and the objects behind
// them observe it (connect to changed()) instead of keeping their own copy
// of the exam number or its state. The row is read once per open() or
// reload(), whoever asked; every observer follows from the same read.
class CurrentExam : public QObject
{
    Q_OBJECT
public:
    // Reads the row through `row` (the main window's rsExame, so the panel
    // bound to it shows the same read).
    explicit CurrentExam(Recordset *row, QObject *parent = nullptr);
    // Reads the row on `db` (windows on their own, tools, tests).
    explicit CurrentExam(const QSqlDatabase &db, QObject *parent = nullptr);

    const ExamState &state() const { return m_state; }
    QString number() const { return m_state.number; }
    bool isOpen() const { return m_state.isOpen(); }
    bool isSigned() const { return m_state.isSigned; }
    bool isReady() const { return m_state.ready; }
    int typeCode() const { return m_state.typeCode; }

    // Reads the exam's row and makes it current; opening the open exam again
    // is an open too (Opened). False when the read failed (lastError()) or
    // there is no such exam (found() is false): then no exam is open.
    bool open(const QString &number);
    // Reads the current exam's row again after the program changed it
    // (signed, ready, printed): observers hear only what changed.
    bool reload();
    // No exam is open.
    void close();
    // No exam is open and the row source holds no row (its columns stay, so
    // a panel bound to it shows an empty exam).
    void clear();
    bool found() const { return m_found; }
    QSqlError lastError() const { return m_error; }

Q_SIGNALS:
    void changed(ExamChanges changes);

private:
    struct Read {
        bool ok = false;
        QSqlRecord row;   // empty when the exam was not found
        QSqlError error;
    };
    bool read(const QString &number, bool reopen);
    void publish(const ExamState &next, bool reopen);

    std::function<Read(const QString &number)> m_reader;
    std::function<void()> m_emptyRow;
    ExamState m_state;
    bool m_found = false;
    QSqlError m_error;
};
