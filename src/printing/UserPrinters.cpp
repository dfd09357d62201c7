/*
 * Reads and writes one user's two printer names in Padrão_Impressão. load() records whether the
 * user already has a row, and save() uses that to choose between UPDATE and INSERT, so load()
 * should run before the first save(). A failed query keeps its error for lastError().
 */
#include "printing/UserPrinters.h"

#include "printing/PrintJob.h"

#include <QPrinterInfo>
#include <QSqlQuery>

UserPrinters::UserPrinters(const QSqlDatabase &db, int userId)
    : m_db(db)
    , m_userId(userId)
{
}

bool UserPrinters::load()
{
    QSqlQuery read(m_db);
    read.prepare(QStringLiteral("SELECT Imagem_Impressora, Descritivo_Impressora FROM Padrão_Impressão WHERE ID_Usuário = ?"));
    read.addBindValue(m_userId);
    if (!read.exec()) {
        m_error = read.lastError();
        return false;
    }
    // Only the first row is read. With no row, both names become empty and the next save()
    // inserts.
    m_hasRow = read.next();
    m_image = m_hasRow ? read.value(0).toString() : QString();
    m_descriptive = m_hasRow ? read.value(1).toString() : QString();
    return true;
}

bool UserPrinters::save(const QString &imagePrinter, const QString &descriptivePrinter)
{
    QSqlQuery write(m_db);
    write.prepare(m_hasRow ? QStringLiteral("UPDATE Padrão_Impressão SET Imagem_Impressora = ?, Descritivo_Impressora = ? "
                                            "WHERE ID_Usuário = ?")
                           : QStringLiteral("INSERT INTO Padrão_Impressão (Imagem_Impressora, Descritivo_Impressora, ID_Usuário) "
                                            "VALUES (?, ?, ?)"));
    // Both statements take their bind values in the same order: image printer, descriptive
    // printer, user id.
    write.addBindValue(imagePrinter);
    write.addBindValue(descriptivePrinter);
    write.addBindValue(m_userId);
    if (!write.exec()) {
        m_error = write.lastError();
        return false;
    }
    // After a successful insert the row exists, so later saves update it instead of inserting
    // again.
    m_hasRow = true;
    m_image = imagePrinter;
    m_descriptive = descriptivePrinter;
    return true;
}

QStringList UserPrinters::choices()
{
    return QStringList{PrintJob::DefaultPrinterName} + QPrinterInfo::availablePrinterNames();
}
