#pragma once

#include <QSqlDatabase>
#include <QString>

class ExamPrinting;

// The PDF set of an exam for a CD or DVD: every report page written as PDF
// by the exam's print run and copied into the product's CD folder under the
// program-files folder, which holds nothing else.
class ExamCdSet
{
public:
    // `printing` is not owned; its PDF folder is where the pages are written.
    ExamCdSet(const QSqlDatabase &db, ExamPrinting &printing, QString programFilesFolder);

    // programFiles + product folder + "/CDROM/Temp/PDF/"; empty when the
    // program-files folder is not configured.
    static QString folderOf(const QString &programFilesFolder);
    QString folder() const { return folderOf(m_programFiles); }

    // True only when every page's PDF was written and copied: an incomplete
    // set is never burnt. Each refusal or missing page is shown.
    bool Gerar_PDF(const QString &examNumber);

private:
    QSqlDatabase m_db;
    ExamPrinting &m_printing;
    QString m_programFiles;
};
