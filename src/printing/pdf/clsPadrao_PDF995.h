#pragma once

#include <QSqlDatabase>
#include <QString>

// This computer's use of the PDF995 printer (its Padrao_PDF995 row): whether
// PDF files are printed through it, and where its settings and progress files
// are. The properties are read and written directly.
class clsPadrao_PDF995
{
public:
    explicit clsPadrao_PDF995(const QSqlDatabase &db);

    int idPadrao_PDF995 = 0;
    int IdComputador = 0;
    bool UtilizarPDF995 = false;
    QString PDF995Ini;        // "pdf995.ini"
    QString PDF995SyncINI;    // "PDFSync.ini"

    // True when the computer has a row; without one every property is empty.
    // A failed query shows why, returns false and changes nothing (failed()).
    bool Localizar(int computerId);
    bool failed() const { return m_failed; }

    // True when the setting can be used; otherwise says why ("Atenção!").
    bool Validar() const;

private:
    QSqlDatabase m_db;
    bool m_failed = false;
};
