#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

// The printers of a user's image and descriptive layouts (Padrão_Impressão).
class UserPrinters
{
public:
    UserPrinters(const QSqlDatabase &db, int userId);

    // False when the read failed (lastError()); a user without a row has
    // empty names.
    bool load();
    QString imagePrinter() const { return m_image; }
    QString descriptivePrinter() const { return m_descriptive; }

    // Stores both names, adding the user's row when it has none.
    bool save(const QString &imagePrinter, const QString &descriptivePrinter);
    QSqlError lastError() const { return m_error; }

    // What a layout may print on: the default printer, then the installed ones.
    static QStringList choices();

private:
    QSqlDatabase m_db;
    int m_userId;
    bool m_hasRow = false;
    QString m_image;
    QString m_descriptive;
    QSqlError m_error;
};
