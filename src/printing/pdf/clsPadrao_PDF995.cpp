/*
 * Reads this computer's Padrao_PDF995 row into public fields and checks that the INI paths it
 * names exist. Localizar fills or clears the fields and records whether its query failed. Validar
 * reads only those fields, so it judges whatever the last successful Localizar left, or the
 * defaults when Localizar was never called.
 */
#include "printing/pdf/clsPadrao_PDF995.h"

#include "app/MessageService.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

// Keeps a copy of the database handle, and every Localizar runs its query on it.
clsPadrao_PDF995::clsPadrao_PDF995(const QSqlDatabase &db)
    : m_db(db)
{
}

bool clsPadrao_PDF995::Localizar(int computerId)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // When one computer has several rows, the ORDER BY makes the lowest IdPadrao_PDF995 the row
    // that is read.
    q.prepare(QStringLiteral("SELECT IdPadrao_PDF995, idComputador, utilizarPDF995, PDF995Ini, PDF995SyncINI "
                             "FROM Padrao_PDF995 WHERE idComputador = ? ORDER BY IdPadrao_PDF995"));
    q.addBindValue(computerId);
    if (!q.exec()) {
        m_failed = true;
        Messages::error(Messages::failedWhile(QStringLiteral("ler a configuração da impressora PDF995")),
                        q.lastError().nativeErrorCode().toLongLong(), q.lastError().text());
        return false;
    }
    m_failed = false;
    // A missing row resets every field, so values read earlier for another computer do not remain.
    if (!q.next()) {
        idPadrao_PDF995 = 0;
        IdComputador = 0;
        UtilizarPDF995 = false;
        PDF995Ini.clear();
        PDF995SyncINI.clear();
        return false;
    }
    idPadrao_PDF995 = q.value(0).toInt();
    IdComputador = q.value(1).toInt();
    // Yes/no columns hold 1 or -1 for yes, by the engine that wrote them.
    UtilizarPDF995 = q.value(2).toInt() != 0;
    PDF995Ini = q.value(3).toString();
    PDF995SyncINI = q.value(4).toString();
    return true;
}

bool clsPadrao_PDF995::Validar() const
{
    // A computer that does not use PDF995 passes without its paths being looked at.
    if (!UtilizarPDF995)
        return true;
    auto refuse = [](const QString &text) {
        Messages::show(text, Messages::attentionTitle());
        return false;
    };
    // The checks run in order and only the first failure is shown. isFile is false for a folder as
    // well as for a missing path.
    if (PDF995Ini.isEmpty())
        return refuse(QStringLiteral("Caminho do INI da impressora PDF995 não especificado"));
    if (!QFileInfo(PDF995Ini).isFile())
        return refuse(QStringLiteral("Caminho do INI da impressora PDF995 '") + PDF995Ini + QStringLiteral("' não localizado."));
    if (PDF995SyncINI.isEmpty())
        return refuse(QStringLiteral("Caminho do INI de sincronização 'PDFSync.ini' da impressora PDF995 não especificado"));
    if (!QFileInfo(PDF995SyncINI).isFile())
        return refuse(QStringLiteral("Caminho do INI de sincronização da impressora PDF995 '") + PDF995SyncINI
                      + QStringLiteral("' não localizado."));
    return true;
}
