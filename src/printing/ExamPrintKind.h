#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// How the stage titles of one exam are printed (Exame_Descritivo_Impressão_Tipo):
// loaded by exam number, its kind read or set, saved with the last error kept.
class ExamPrintKind
{
public:
    explicit ExamPrintKind(const QSqlDatabase &db);

    // False when the read failed (lastError()); found() tells whether the exam
    // has a record. Table kind 0 is the working table, 1 its archive.
    bool load(const QString &examNumber, int tableKind = 0);
    bool found() const { return m_found; }

    int kind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }

    // Updates the exam's record, or adds it when the exam has none.
    bool save();
    QSqlError lastError() const { return m_error; }

private:
    QSqlDatabase m_db;
    QString m_exam;
    QString m_table;
    bool m_found = false;
    int m_kind = 0;
    QSqlError m_error;
};
