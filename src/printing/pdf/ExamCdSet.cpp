#include "printing/pdf/ExamCdSet.h"

#include "app/BasVellumar.h"
#include "app/ClinicFolders.h"
#include "app/MessageService.h"
#include "app/startup/ProductConstants.h"
#include "printing/ExamPrinting.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

ExamCdSet::ExamCdSet(const QSqlDatabase &db, ExamPrinting &printing, QString programFilesFolder)
    : m_db(db), m_printing(printing), m_programFiles(std::move(programFilesFolder))
{
}

QString ExamCdSet::folderOf(const QString &programFilesFolder)
{
    QString root = programFilesFolder.trimmed();
    if (root.isEmpty())
        return {};
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root + ProductConstants::productFolderName() + QStringLiteral("/CDROM/Temp/PDF/");
}

bool ExamCdSet::Gerar_PDF(const QString &examNumber)
{
    const QString target = folder();
    // Without the program-files folder the set's folder would hang from the
    // root: nothing is cleared there.
    if (target.isEmpty()) {
        Messages::show(QStringLiteral("A pasta de programas ('ProgramFilesFolder') não está configurada, portanto os PDF do "
                                      "exame para o CD não serão gerados."),
                       Messages::attentionTitle());
        return false;
    }
    if (!QFileInfo(target).isDir()) {
        Messages::show(QStringLiteral("Não foi localizado o caminho '") + target + QLatin1Char('\''), Messages::attentionTitle());
        return false;
    }
    // What an earlier exam left would be burnt with this one.
    const QStringList stale = QDir(target).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : stale)
        if (!BasVellumar::DeleteFileReporting(target + name))
            return false;

    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT MAX(Num_Página) FROM Exame_Página WHERE Número_Exame = ?"));
    q.addBindValue(examNumber);
    if (!q.exec()) {
        Messages::error(Messages::failedWhile(QStringLiteral("ler as páginas do exame '") + examNumber + QLatin1Char('\'')),
                        q.lastError().nativeErrorCode().toLongLong(), q.lastError().text());
        return false;
    }
    // An exam without report pages still asks for page 01, which is then missing.
    const int pages = q.next() ? std::max(q.value(0).toInt(), 1) : 1;
    q.finish();

    bool complete = true;
    for (int page = 1; page <= pages; ++page) {
        m_printing.Exame_Imprimir(examNumber, page, ExamPrinting::Action::Pdf, 0, false);
        const QString name = PrintJob::pdfFileName(QString(), examNumber, page);
        const QString source = m_printing.pdfFolder() + name;
        // Only a file this run wrote: an older PDF of a page that failed now
        // is not the report as it stands.
        if (!ClinicFolders::isPlainFileName(name) || !m_printing.writtenPdfs().contains(source) || !QFileInfo(source).isFile()) {
            Messages::show(QStringLiteral("O arquivo '") + source + QStringLiteral("' não foi criado"), Messages::attentionTitle());
            complete = false;
            continue;
        }
        if (!BasVellumar::CopyFileReporting(source, target + name))
            return false;
    }
    return complete;
}
