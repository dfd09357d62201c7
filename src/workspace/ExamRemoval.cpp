/*
 * Removes one exam's rows in a single transaction and then deletes its files. remove() first
 * collects the image, unedited-image and sound paths. Inside the transaction it removes stages and
 * the responsible row through their data objects, runs the cascade delete and appends an audit
 * entry. Files are deleted only after the commit, and each one is recorded in the list that
 * deletedFiles() or failedFiles() returns. Messages raised inside the transaction are held in
 * DeferredMessages and shown once it has ended.
 */
#include "workspace/ExamRemoval.h"

#include "app/audit/AuditTrail.h"

#include "app/BasVellumar.h"
#include "app/ClinicFolders.h"
#include "app/ConfigReader.h"
#include "app/MessageService.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/ExamResponsible.h"
#include "components/datalibrary/ExamStageSet.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/TransactionScope.h"
#include "data/exams/ExamCascade.h"

#include <QFileInfo>

ExamRemoval::ExamRemoval(const QString &connectionName, const Folders &folders)
    : m_connection(connectionName)
    , m_folders(folders)
{
}

bool ExamRemoval::isPlainFileName(const QString &name)
{
    return ClinicFolders::isPlainFileName(name);
}

bool ExamRemoval::collectFiles(const QString &number, QStringList *files)
{
    // Paths are gathered before the transaction opens, so a failed read returns with nothing
    // changed.
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT Exame_Imagem.Imagem_Path, Exame_Imagem_Original.Imagem_Path "
                                   "FROM (Exame_Página INNER JOIN Exame_Imagem ON Exame_Página.ID_Página = Exame_Imagem.ID_Página) "
                                   "LEFT OUTER JOIN Exame_Imagem_Original ON Exame_Imagem.ID_Imagem = Exame_Imagem_Original.Id_Imagem "
                                   "WHERE Exame_Página.Número_Exame = ? ORDER BY Exame_Página.Num_Página, Exame_Imagem.ID_Imagem"),
                    {number})) {
        Messages::error(Messages::failedWhile(QStringLiteral("ler as imagens do exame '%1'")).arg(number),
                        runner.lastErrorNumber(), runner.lastErrorText());
        return false;
    }
    // A name that is not a plain file name never becomes a path: such a row
    // goes with the exam and its file, if any, stays.
    for (int r = 0; r < runner.rowCount(); ++r) {
        // For each image row, the unedited copy is listed before the edited image. Rows come in
        // page order, then image order.
        const QString original = ClinicFolders::join(m_folders.uneditedImages, runner.value(r, 1).toString().trimmed());
        if (!original.isEmpty())
            *files << original;
        const QString image = ClinicFolders::join(m_folders.images, runner.value(r, 0).toString().trimmed());
        if (!image.isEmpty())
            *files << image;
    }
    // The sound file is named after the exam number, for example "123" gives "123.wav". It is
    // listed whether or not it exists; existence is checked only at deletion.
    const QString sound = ClinicFolders::join(m_folders.audio, number + QStringLiteral(".wav"));
    if (!sound.isEmpty())
        *files << sound;
    return true;
}

bool ExamRemoval::remove(const QString &number, int userId)
{
    // Both lists are cleared first, so they describe only this call, including one that returns
    // false.
    m_deleted.clear();
    m_failed.clear();
    QStringList files;
    if (!collectFiles(number, &files))
        return false;

    QSqlDatabase db = ConnectionHolder::database(m_connection);
    // Declared before the scope: what goes wrong inside is told once the
    // transaction ended and holds no lock.
    DeferredMessages later;
    TransactionScope scope(db);
    if (!scope.begin()) {
        const QSqlError e = scope.lastError();
        Messages::error(Messages::failedWhile(QStringLiteral("remover o exame '%1'")).arg(number),
                        e.nativeErrorCode().toLongLong(), e.text());
        return false;
    }

    // Stages and the responsible row go through their data objects; their
    // failure is shown and the removal goes on, as the cascade below takes
    // those rows as well.
    ExamStageSet stages(m_connection);
    bool stagesRemoved = true;
    // A failed load without an error means the exam has no stages, and that is not a failure.
    if (stages.load(number)) {
        stagesRemoved = stages.remove(userId);
    } else if (stages.hasError()) {
        stagesRemoved = false;
    }
    // After a stage failure the responsible row is not attempted through its data object. The
    // cascade below still runs.
    if (!stagesRemoved) {
        later.show(QStringLiteral("Ao remover as etapas deste exame, ocorreu o seguinte erro: ") + QStringLiteral("\n\n")
                       + QString::number(stages.lastErrorNumber()) + QStringLiteral(" - ") + stages.lastErrorText(),
                   Messages::defaultTitle());
    } else {
        ExamResponsible responsible(m_connection);
        const bool found = responsible.load(number);
        // A responsible row that is missing without an error is fine. A failed removal of a found
        // row, or a load error, is reported.
        if ((found && !responsible.remove(userId)) || (!found && responsible.hasError())) {
            later.show(Messages::failedWhile(QStringLiteral("remover 'Exame_Responsável'"))
                           + QString::number(responsible.lastErrorNumber()) + QStringLiteral(" - ") + responsible.lastErrorText(),
                       Messages::defaultTitle());
        }
    }

    Database::Error error;
    // A cascade failure rolls back the whole transaction, including the stage and responsible
    // deletes made inside it.
    if (!ExamCascade::Deleta_Exame_em_Cascata(db, number, QString(), &error)) {
        scope.rollback();
        later.error(Messages::failedWhile(QStringLiteral("remover o exame '%1'")).arg(number), error.number, error.text);
        return false;
    }
    QString auditError;
    // The audit entry records how many paths were collected, not how many files are later deleted.
    if (!AuditTrail::append(db, {AuditTrail::ExamRemoved, number, {{QStringLiteral("arquivos"), files.size()}}, {}}, QString(),
                            &auditError)) {
        scope.rollback();
        later.error(Messages::failedWhile(QStringLiteral("remover o exame '%1'")).arg(number), 0, auditError);
        return false;
    }
    // A failed commit returns false before the file loop, so no file is deleted.
    if (!scope.commit()) {
        const QSqlError e = scope.lastError();
        later.error(Messages::failedWhile(QStringLiteral("remover o exame '%1'")).arg(number), e.nativeErrorCode().toLongLong(),
                    e.text());
        return false;
    }
    // Deferred messages are shown only after a successful commit.
    later.flush();

    // The rows are gone for good: now the files.
    for (const QString &file : std::as_const(files)) {
        // Paths that are not existing files are skipped and appear in neither list.
        if (!QFileInfo(file).isFile())
            continue;
        if (BasVellumar::DeleteFileReporting(file))
            m_deleted << file;
        else
            m_failed << file;
    }
    return true;
}
