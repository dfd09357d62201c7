/*
 * Looks up one active workstation of an existing clinic by its address or, ignoring case, by its
 * name. Of the matches it keeps the one with the lowest id, with its registered name and four
 * DICOM values, for the getters.
 */
#include "app/startup/WorkstationStore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

WorkstationStore::WorkstationStore(const QSqlDatabase &db)
    : m_db(db)
{
}

bool WorkstationStore::find(const QString &identity)
{
    // Every result is cleared first, so a miss or a failure never leaves an earlier workstation's
    // values behind.
    m_clinicId = m_workstationId = 0;
    m_name.clear();
    m_dicom.clear();
    m_errorNumber = 0;
    m_errorText.clear();
    if (identity.trimmed().isEmpty())
        return false;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral(
        "SELECT Computador.ID_Computador, Computador.ID_Clinica, Computador.Nome, Computador.DICOM_AETitle_Local, "
        "Computador.DICOM_AETitle_Worklist, Computador.DICOM_Host_Worklist, Computador.DICOM_Porta_Worklist "
        "FROM Computador INNER JOIN Clinica ON Computador.ID_Clinica = Clinica.ID_Clinica "
        "WHERE Computador.Ativo = 1 AND (Computador.Endereço_IP = ? OR UPPER(Computador.Nome) = UPPER(?)) "
        "ORDER BY Computador.ID_Computador"));
    query.addBindValue(identity);
    query.addBindValue(identity);
    if (!query.exec()) {
        m_errorNumber = 0x80004005;
        m_errorText = query.lastError().text();
        return false;
    }
    // No matching row returns false with the error number still 0, which tells a miss apart from a
    // failed query.
    if (!query.next())
        return false;
    m_workstationId = query.value(0).toInt();
    m_clinicId = query.value(1).toInt();
    m_name = query.value(2).toString();
    for (int column = 3; column <= 6; ++column)
        m_dicom << query.value(column).toString();
    return true;
}
