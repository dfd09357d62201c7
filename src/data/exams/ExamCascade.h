#pragma once

#include "data/Database.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// Deletes one exam with every row that belongs to it, from the working tables
// (suffix "") or from their archive twins (suffix "_BK"). Every statement
// reaches its rows through the exam's own row, children before parents, the
// exam row last; an exam number without an exam row deletes nothing.
//
// Besides the exam's pages, images, overlays, unedited copies, image backups,
// Bethesda answers, codes, print kinds, responsibles and stages with their
// print marks and history, it deletes what is keyed by the number in tables
// without an archive twin too (the 2006 Bethesda form, the responsibles list,
// procedures, priced entries, the integration link, the DICOM sends, the
// protocol answers of its stages, the audio row), so that nothing of a removed
// exam surfaces under a later exam with the same number. With "_BK" only the
// twins are touched and the working rows of the same number stay.
class ExamCascade
{
public:
    // Runs inside the caller's transaction and neither begins nor ends it;
    // refuses to run outside one. Stops at the first failing statement and
    // returns false with the engine's error, having undone its own deletes;
    // the caller's transaction stays usable and the caller decides (rolls back).
    static bool Deleta_Exame_em_Cascata(QSqlDatabase db, const QString &number, const QString &suffix,
                                        Database::Error *error = nullptr);

    // The same for several exams in a row: the statements are prepared once
    // and kept for every remove(). A suffix that is not valid makes every
    // remove() fail.
    ExamCascade(QSqlDatabase db, const QString &suffix);
    bool remove(const QString &number, Database::Error *error = nullptr);

    // The suffixes the table names may carry.
    static bool isValidSuffix(const QString &suffix);

    // The delete statements for a suffix, in the order they run; each binds the
    // exam number once. Empty for a suffix that is not valid.
    static QStringList statements(const QString &suffix);

private:
    QSqlDatabase m_db;
    QString m_suffix;
    QList<QSqlQuery> m_prepared;
};
