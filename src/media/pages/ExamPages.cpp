/*
 * Keeps an exam's page layout in the database and reads it back. Image rows in Exame_Imagem point
 * at a page row in Exame_Página; one page per exam with Num_Página -1 is the general page, holding
 * images not placed on a numbered page. Layouts_Salvar, inside one transaction, parks every image
 * on the general page, drops the other pages, recreates pages from the layout document and moves
 * each placed image to a fresh row under its page, carrying dependent rows along.
 * Carrega_Pagina_Flash turns stored pages back into layout text matched to strip thumbnails, and
 * Nome_Imagem_Laudo picks the next free image file name. While m_later is set, failures are
 * collected instead of shown at once.
 */
#include "media/pages/ExamPages.h"

#include "app/BasVellumar.h"
#include "app/MessageService.h"
#include "app/StringTable.h"
#include "components/datalibrary/TransactionScope.h"
#include "data/Database.h"
#include "data/SqlDialect.h"
#include "media/pages/clsLaudo.h"
#include "media/pages/ZazudUroduLayouts.h"

#include <QDir>
#include <QScopeGuard>
#include <QFileInfo>
#include <QSet>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The rows that hang on an image id and must follow it to its new row.
struct Dependent {
    // Name of a table with an Id_Imagem column; it is placed into the SQL text as written.
    const char *table;
    // The context shown when updating that table fails.
    const char *message;
};
const Dependent kDependents[] = {
    {"ApliqueXML", "Ao atualizar id do apliqueXML, ocorreu o seguinte erro:"},
    {"Aplique", "Ao atualizar id do Aplique, ocorreu o seguinte erro:"},
    {"Exame_Imagem_Original", "Ao atualizar id do Exame_Imagem_Original, ocorreu o seguinte erro:"},
    {"Exame_Imagem_Backup", "Ao atualizar id do Exame_Imagem_Backup, ocorreu o seguinte erro:"},
};

} // namespace

ExamPages::ExamPages(const QSqlDatabase &db, Context context)
    : m_db(db)
    , m_context(std::move(context))
{
}

QString ExamPages::storedName(const QString &fullPath)
{
    QString path = fullPath.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void ExamPages::showFailure(const QString &context, const QSqlError &error)
{
    // The driver's native code is read as a number; a code that is not numeric becomes 0.
    const qint64 number = error.nativeErrorCode().toLongLong();
    // Without an operation message the box holds the error alone.
    if (context.isEmpty()) {
        const QString text = QString::number(number) + QStringLiteral(" - ") + error.text();
        // While Layouts_Salvar runs, m_later points at its DeferredMessages, so the box waits
        // until that object goes.
        if (m_later)
            m_later->show(text, Messages::defaultTitle());
        else
            Messages::show(text);
    } else if (m_later) {
        m_later->error(context, number, error.text());
    } else {
        Messages::error(context, number, error.text());
    }
}

bool ExamPages::exec(QSqlQuery &query, const QString &context)
{
    if (query.exec())
        return true;
    showFailure(context, query.lastError());
    return false;
}

qint64 ExamPages::insertedId(QSqlQuery &query)
{
    // PostgreSQL answers lastInsertId() with a query of its own; a failure there
    // must not abort the surrounding transaction, hence the savepoint.
    if (!Database::isServer(m_db))
        return query.lastInsertId().toLongLong();
    // Returns 0 when the savepoint cannot be opened or the driver gives no id; every caller treats
    // 0 or less as failure. Other databases read the id directly above, without this guard.
    TransactionScope guard(m_db);
    if (!guard.begin())
        return 0;
    const QVariant id = query.lastInsertId();
    if (!id.isValid()) {
        guard.rollback();
        return 0;
    }
    guard.commit();
    return id.toLongLong();
}

qint64 ExamPages::Retorna_Id_Pagina_Geral()
{
    QSqlQuery find(m_db);
    // With several general pages the lowest ID_Página wins; finish() releases the result before
    // the id is used.
    find.prepare(QStringLiteral("SELECT ID_Página FROM Exame_Página WHERE Número_Exame = ? AND Num_Página = -1 "
                                "ORDER BY ID_Página"));
    find.addBindValue(m_context.examNumber);
    if (!find.exec()) {
        showFailure(QString(), find.lastError());
        return 0;
    }
    if (find.next()) {
        const qint64 id = find.value(0).toLongLong();
        find.finish();
        return id;
    }
    // No general page yet: one is made with -1 as both layout and page number, so queries for
    // Num_Página >= 1 never see it.
    QSqlQuery insert(m_db);
    insert.prepare(QStringLiteral("INSERT INTO Exame_Página (Número_Exame, Num_Layout, Num_Página, ID_Usuário) "
                                  "VALUES (?, -1, -1, ?)"));
    insert.addBindValue(m_context.examNumber);
    insert.addBindValue(m_context.userId);
    if (!insert.exec()) {
        showFailure(QString(), insert.lastError());
        return 0;
    }
    const qint64 id = insertedId(insert);
    // A row inserted without a readable id is reported with "ID_Página" as the error text, and 0
    // is returned.
    if (id <= 0)
        showFailure(QString(), QSqlError(QString(), QStringLiteral("ID_Página"), QSqlError::UnknownError));
    return id;
}

bool ExamPages::Layouts_Salvar(const QString &document, QHash<qint64, qint64> *newIds, const QList<StripImage> &strip,
                               bool *signedElsewhere)
{
    // Reset first, so the flag is meaningful on every return, not only the one that sets it.
    if (signedElsewhere)
        *signedElsewhere = false;
    // Keys are normalized paths, so "C:\img\.\a.jpg" and "C:/img/a.jpg" reach the same id;
    // thumbnails with no id above 0 are left out and found by name later.
    QHash<QString, qint64> stripIds;
    for (const StripImage &thumbnail : strip)
        if (thumbnail.id > 0)
            stripIds.insert(QDir::cleanPath(QDir::fromNativeSeparators(thumbnail.path)), thumbnail.id);

    clsZazudUroduLayouts layouts;
    // An unreadable document fails before anything is written.
    if (!layouts.LerXML(document))
        return false;

    // The general page is found or created before the transaction begins.
    const qint64 generalPage = Retorna_Id_Pagina_Geral();
    if (generalPage <= 0)
        return false;

    // Declared before the scope: a failure inside is told once the
    // transaction ended and holds no lock.
    DeferredMessages later;
    m_later = &later;
    // Clears m_later on every return, so failures outside this save are shown at once again.
    const auto stopDeferring = qScopeGuard([this] { m_later = nullptr; });
    TransactionScope transaction(m_db);
    if (!transaction.begin()) {
        showFailure(QString(), transaction.lastError());
        return false;
    }
    QHash<qint64, qint64> moved;

    // The exam's row is locked first, so a signature from another workstation
    // either waits for this save or is seen here and stops it.
    if (!m_context.examSigned) {
        QSqlQuery lock(m_db);
        lock.prepare(QStringLiteral("UPDATE Exame SET Assinatura = Assinatura WHERE Número_Exame = ?"));
        lock.addBindValue(m_context.examNumber);
        if (!exec(lock, QString()))
            return false;
        QSqlQuery signature(m_db);
        signature.prepare(QStringLiteral("SELECT Assinatura FROM Exame WHERE Número_Exame = ?"));
        signature.addBindValue(m_context.examNumber);
        if (!exec(signature, QString()))
            return false;
        // Signed means the row exists and Assinatura is neither null nor 0, so a missing exam row
        // lets the save go on. The whole check is skipped when the context already marks the exam
        // signed.
        const bool signedMeanwhile = signature.next() && !signature.value(0).isNull() && signature.value(0).toInt() != 0;
        signature.finish();
        if (signedMeanwhile) {
            // Rolled back before the message is queued; signedElsewhere lets the caller tell this
            // refusal from other failures.
            transaction.rollback();
            later.show(QStringLiteral("O exame já está assinado, portanto não será possível modificá-lo"),
                       Messages::attentionTitle());
            if (signedElsewhere)
                *signedElsewhere = true;
            return false;
        }
    }

    // Every image of the exam moves to the general page first, so deleting the other pages next
    // leaves no image pointing at a removed page.
    QSqlQuery all(m_db);
    all.prepare(QStringLiteral("UPDATE Exame_Imagem SET ID_Página = ? WHERE ID_Página IN "
                               "(SELECT ID_Página FROM Exame_Página WHERE Número_Exame = ?)"));
    all.addBindValue(generalPage);
    all.addBindValue(m_context.examNumber);
    if (!exec(all, Messages::failedWhile(QStringLiteral("associar as imagens à página padrão"))))
        return false;

    QSqlQuery pages(m_db);
    // All other pages are then dropped; the loop below rebuilds them with fresh ids.
    pages.prepare(QStringLiteral("DELETE FROM Exame_Página WHERE Número_Exame = ? AND ID_Página <> ?"));
    pages.addBindValue(m_context.examNumber);
    pages.addBindValue(generalPage);
    if (!exec(pages, Messages::failedWhile(QStringLiteral("remover as páginas do exame"))))
        return false;

    // Layout items are numbered from 1 and written as page numbers, so the document's order
    // becomes Num_Página 1, 2, 3, and so on.
    for (int i = 1; i <= layouts.Count(); ++i) {
        const clsZazudUroduLayout &layout = layouts.Item(i);
        const QString pageContext = Messages::failedWhile(QStringLiteral("salvar a página %1")).arg(i);
        QSqlQuery page(m_db);
        page.prepare(QStringLiteral("INSERT INTO Exame_Página (Número_Exame, Num_Página, Num_Layout, ID_Usuário) "
                                    "VALUES (?, ?, ?, ?)"));
        page.addBindValue(m_context.examNumber);
        page.addBindValue(i);
        page.addBindValue(layout.Num_Layout);
        page.addBindValue(m_context.userId);
        if (!exec(page, pageContext))
            return false;
        const qint64 pageId = insertedId(page);
        if (pageId <= 0) {
            later.error(pageContext, 0, QStringLiteral("ID_Página"));
            return false;
        }

        for (const clsZazudUroduLayoutOBJ &obj : layout.OBJs()) {
            if (clsZazudUroduLayouts::isUndefined(obj.Caminho))
                continue;
            // Only this exam's rows: a name alone could match another exam's image.
            const QString select = QStringLiteral("SELECT I.* FROM Exame_Imagem I INNER JOIN Exame_Página P "
                                                  "ON P.ID_Página = I.ID_Página WHERE P.Número_Exame = ? AND ");
            QSqlQuery found(m_db);
            bool haveRow = false;
            // The strip id is first mapped through moved, since an image already moved in this
            // save has lost its old row. Example: thumbnail 10 placed on pages 1 and 2; page 1
            // moves it to 25 and records {10: 25}, so page 2 looks for 25. A path not in the strip
            // gives 0 and the name lookup follows.
            const qint64 stripId = moved.value(stripIds.value(QDir::cleanPath(QDir::fromNativeSeparators(obj.Caminho))),
                                               stripIds.value(QDir::cleanPath(QDir::fromNativeSeparators(obj.Caminho))));
            if (stripId > 0) {
                found.prepare(select + QStringLiteral("I.ID_Imagem = ?"));
                found.addBindValue(m_context.examNumber);
                found.addBindValue(stripId);
                if (!exec(found, QString()))
                    return false;
                haveRow = found.next();
            }
            if (!haveRow) {
                // Falls back to the stored file name within this exam; with several matches the
                // lowest ID_Imagem is taken.
                found.prepare(select + QStringLiteral("I.Imagem_Path = ? ORDER BY I.ID_Imagem"));
                found.addBindValue(m_context.examNumber);
                found.addBindValue(storedName(obj.Caminho));
                if (!exec(found, QString()))
                    return false;
                haveRow = found.next();
            }
            if (!haveRow) {
                // One image the database cannot find stops the whole save and rolls back every
                // page written so far.
                transaction.rollback();
                later.show(QStringLiteral("No banco de dados não foi localizado a imagem '%1', portanto não será "
                                          "possível salvar o layout das páginas.")
                               .arg(obj.Caminho),
                           Messages::defaultTitle());
                return false;
            }
            // The row is copied out before finish() and the delete, because its values make the
            // new row.
            const QSqlRecord row = found.record();
            found.finish();
            const qint64 oldId = row.value(QStringLiteral("ID_Imagem")).toLongLong();

            // The old row goes before its copy is inserted; the copy gets a new ID_Imagem from the
            // database.
            QSqlQuery remove(m_db);
            remove.prepare(QStringLiteral("DELETE FROM Exame_Imagem WHERE ID_Imagem = ?"));
            remove.addBindValue(oldId);
            if (!exec(remove, Messages::failedWhile(QStringLiteral("desassociar a imagem '%1' da página padrão"))
                                  .arg(obj.Caminho)))
                return false;

            // Every data column is copied, so columns added later travel too.
            QStringList columns, marks;
            QVariantList values;
            for (int c = 0; c < row.count(); ++c) {
                const QString name = row.fieldName(c);
                if (name.compare(QStringLiteral("ID_Imagem"), Qt::CaseInsensitive) == 0)
                    continue;
                columns << name;
                marks << QStringLiteral("?");
                // ID_Página is the one value replaced, pointing the copy at the new page; the name
                // match ignores case, like the ID_Imagem skip above.
                values << (name.compare(QStringLiteral("ID_Página"), Qt::CaseInsensitive) == 0 ? QVariant(pageId)
                                                                                               : row.value(c));
            }
            QSqlQuery insert(m_db);
            insert.prepare(QStringLiteral("INSERT INTO Exame_Imagem (%1) VALUES (%2)")
                               .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
            for (const QVariant &value : std::as_const(values))
                insert.addBindValue(value);
            const QString insertContext = Messages::failedWhile(QStringLiteral("associar a imagem '%1' à página '%2' "))
                                              .arg(obj.Caminho)
                                              .arg(i);
            if (!exec(insert, insertContext))
                return false;
            const qint64 newId = insertedId(insert);
            if (newId <= 0) {
                later.error(insertContext, 0, QStringLiteral("ID_Imagem"));
                return false;
            }

            // Each dependent table is repointed from the old id to the new one so its rows stay
            // with the image; a failure in any of them stops the save.
            for (const Dependent &dependent : kDependents) {
                QSqlQuery follow(m_db);
                follow.prepare(QStringLiteral("UPDATE %1 SET Id_Imagem = ? WHERE Id_Imagem = ?")
                                   .arg(QLatin1String(dependent.table)));
                follow.addBindValue(newId);
                follow.addBindValue(oldId);
                if (!exec(follow, QString::fromUtf8(dependent.message)))
                    return false;
            }
            // An image placed twice moves twice: report where it ends up.
            const qint64 first = moved.key(oldId, oldId);
            moved.remove(first);
            moved.insert(first, newId);
        }
    }

    // A failed commit is reported and newIds is left untouched.
    if (!transaction.commit()) {
        showFailure(QString(), transaction.lastError());
        return false;
    }
    // Keys are ids as they stood before this save, values their final ids; images on no page are
    // absent.
    if (newIds)
        *newIds = moved;
    return true;
}

bool ExamPages::Carrega_Pagina_Flash(clsLaudo &laudo, const QList<StripImage> &strip)
{
    // Without an exam number a warning is shown and nothing is read.
    if (m_context.examNumber.trimmed().isEmpty()) {
        Messages::warn(st(Str::ChooseAnExam));
        return false;
    }
    QSqlQuery pages(m_db);
    // Only numbered pages are read, so the general page at -1 never loads; rows with the same
    // number come in id order.
    pages.prepare(QStringLiteral("SELECT ID_Página, Num_Página, Num_Layout FROM Exame_Página "
                                 "WHERE Número_Exame = ? AND Num_Página >= 1 ORDER BY Num_Página, ID_Página"));
    pages.addBindValue(m_context.examNumber);
    if (!pages.exec()) {
        showFailure(QString(), pages.lastError());
        return false;
    }
    struct Page {
        qint64 id;
        int number;
        int layout;
    };
    QList<Page> found;
    while (pages.next())
        found << Page{pages.value(0).toLongLong(), pages.value(1).toInt(), pages.value(2).toInt()};
    pages.finish();

    clsZazudUroduLayouts layouts;
    // An exam with no numbered pages yet is new and gets the report's default layouts.
    const bool newExam = found.isEmpty();
    if (newExam) {
        // The default list is '|'-separated, e.g. "11|12" makes two pages; an item that is not a
        // number gives layout 0.
        for (const QString &item : laudo.LayoutsPadraoObter().split(QLatin1Char('|'), Qt::SkipEmptyParts))
            layouts.Adicionar().Num_Layout = item.trimmed().toInt();
        // An empty list still yields one page with layout 11.
        if (layouts.Count() == 0)
            layouts.Adicionar().Num_Layout = 11;
    } else {
        // Pages 1, 2, 3, ... until one is missing; a page beyond a gap is not shown.
        int expected = 1;
        for (const Page &page : std::as_const(found)) {
            // A repeated page number keeps only its lowest-id row; pages 1, 2 and 4 load 1 and 2,
            // because 4 stops the loop.
            if (page.number < expected)
                continue;
            if (page.number > expected)
                break;
            ++expected;
            clsZazudUroduLayout &layout = layouts.Adicionar();
            layout.Num_Layout = page.layout;
            QSqlQuery images(m_db);
            images.prepare(QStringLiteral("SELECT ID_Imagem, Imagem_Path FROM Exame_Imagem WHERE ID_Página = ? "
                                          "ORDER BY ID_Imagem"));
            images.addBindValue(page.id);
            if (!images.exec()) {
                showFailure(QString(), images.lastError());
                return false;
            }
            while (images.next()) {
                const qint64 id = images.value(0).toLongLong();
                // Names are compared trimmed and in upper case.
                const QString name = images.value(1).toString().trimmed().toUpper();
                for (const StripImage &thumbnail : strip) {
                    // A thumbnail with an id matches only by id; one without matches by file name,
                    // so one row can match several thumbnails.
                    const bool same = thumbnail.id > 0 ? thumbnail.id == id
                                                       : storedName(thumbnail.path).toUpper() == name;
                    // Each match adds an object with the normalized thumbnail path and an empty
                    // second field; rows with no matching thumbnail add nothing.
                    if (same)
                        layout.OBJs().Adicionar({QDir::cleanPath(QDir::fromNativeSeparators(thumbnail.path)), QString()});
                }
            }
        }
    }
    // newExam is passed with the layout text so the report knows the layouts are defaults.
    return laudo.carregarLayoutsdoExame(layouts.Texto(), newExam);
}

QString ExamPages::Nome_Imagem_Laudo() const
{
    const QString prefix = m_context.examNumber.trimmed();
    // A number that is not a plain name yields no file name; an empty number is allowed and names
    // are then just three characters plus ".jpg".
    if (!prefix.isEmpty() && !BasVellumar::IsValidPlainName(prefix))
        return {};
    const QString extension = QStringLiteral(".jpg");

    // Files are matched by exact shape, never through a pattern built from data.
    QSet<QString> taken;
    // Only names shaped as prefix, three characters and ".jpg", in any case, count. Example with
    // prefix "4711": "4711007.JPG" has length 4 + 3 + 4 and marks "007" taken.
    const QStringList files = QDir(m_context.folders.images).entryList(QDir::Files);
    for (const QString &file : files) {
        if (file.size() == prefix.size() + 3 + extension.size() && file.startsWith(prefix, Qt::CaseInsensitive)
            && file.endsWith(extension, Qt::CaseInsensitive))
            taken.insert(file.mid(prefix.size(), 3));
    }

    const SqlDialect dialect = Database::dialectOf(m_db);
    QSqlQuery rows(m_db);
    // The folded column and pattern make the prefix match case-insensitive, and escaping keeps '%'
    // or '_' in the number literal; the exact shape check below then filters the rows.
    rows.prepare(QStringLiteral("SELECT Imagem_Path FROM Exame_Imagem WHERE %1 LIKE ?%2")
                     .arg(dialect.folded(QStringLiteral("Imagem_Path")), SqlDialect::likeEscapeClause()));
    rows.addBindValue(SqlDialect::foldText(SqlDialect::escapeLike(prefix)) + QLatin1Char('%'));
    if (!rows.exec()) {
        // This error is shown at once, never through m_later.
        Messages::show(QString::number(rows.lastError().nativeErrorCode().toLongLong()) + QStringLiteral(" - ")
                       + rows.lastError().text());
        return {};
    }
    while (rows.next()) {
        const QString name = rows.value(0).toString().trimmed();
        if (name.size() == prefix.size() + 3 + extension.size() && name.startsWith(prefix, Qt::CaseInsensitive)
            && name.endsWith(extension, Qt::CaseInsensitive))
            taken.insert(name.mid(prefix.size(), 3));
    }

    // Returns the first of 001 to 999 that is free in both folder and table and has no ".avi" clip
    // of that name in the local video folder, as a full path in the images folder; when all are
    // taken the result is "".
    for (int n = 1; n <= 999; ++n) {
        const QString digits = QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        if (taken.contains(digits))
            continue;
        const QString clip = ClinicFolders::join(m_context.folders.localVideo, prefix + digits + QStringLiteral(".avi"));
        if (!clip.isEmpty() && QFileInfo::exists(clip))
            continue;
        return ClinicFolders::join(m_context.folders.images, prefix + digits + extension);
    }
    return {};
}
