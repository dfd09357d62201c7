/*
 * Reads and writes one exam's print-kind value in the table that ExamStatus::tableOf picks for the
 * table kind. load records the exam, the table and whether a row exists. save then updates that
 * row or inserts one and marks it found, so a later save updates it. Both keep the last SQL error.
 */
#include "printing/ExamPrintKind.h"

#include "printing/signing/ExamStatus.h"

#include <QSqlQuery>
#include <QVariant>

ExamPrintKind::ExamPrintKind(const QSqlDatabase &db)
    : m_db(db), m_table(ExamStatus::tableOf(QStringLiteral("Exame_Descritivo_Impressão_Tipo"), 0))
{
}

bool ExamPrintKind::load(const QString &examNumber, int tableKind)
{
    m_exam = examNumber;
    m_table = ExamStatus::tableOf(QStringLiteral("Exame_Descritivo_Impressão_Tipo"), tableKind);
    // Reset before the query so that a failed or empty read leaves found false and kind 0, not the
    // previous exam's values.
    m_found = false;
    m_kind = 0;
    m_error = QSqlError();
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT Descritivo_Impressão_Tipo FROM ") + m_table + QStringLiteral(" WHERE Número_Exame = ?"));
    q.addBindValue(examNumber);
    if (!q.exec()) {
        m_error = q.lastError();
        return false;
    }
    if (q.next()) {
        m_found = true;
        m_kind = q.value(0).toInt();
    }
    return true;
}

bool ExamPrintKind::save()
{
    m_error = QSqlError();
    QSqlQuery q(m_db);
    if (m_found)
        q.prepare(QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET Descritivo_Impressão_Tipo = ? WHERE Número_Exame = ?"));
    else
        q.prepare(QStringLiteral("INSERT INTO ") + m_table + QStringLiteral(" (Descritivo_Impressão_Tipo, Número_Exame) VALUES (?, ?)"));
    q.addBindValue(m_kind);
    q.addBindValue(m_exam);
    if (!q.exec()) {
        m_error = q.lastError();
        return false;
    }
    m_found = true;
    return true;
}
