/*
 * Test helper that gives one exam a set of folders in a temporary directory and a database on a
 * chosen engine. Tests build it with VL_IMAGE_CLINIC, which applies the shared schema and fails
 * the test if that fails. They then seed exam, page and image rows, write small JPEG files and
 * build an ExamImageOperations::Context that points at the folders. The query helpers stop the
 * process on any SQL error, and dependents and imageRows let tests count what an operation left
 * behind.
 */
#pragma once

#include "app/BasVellumar.h"
#include "data/schema/SchemaBuilder.h"
#include "media/images/ExamImageOperations.h"
#include "TestDatabases.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// An exam with its folders in a temporary directory, on one engine.
class ImageClinic
{
public:
    static inline const QString Exam = QStringLiteral("24000001AP");
    static inline const QString OtherExam = QStringLiteral("24000002AP");
    static constexpr int User = 7;

    // All six subfolders are made at once; QTemporaryDir removes the directory with its contents
    // when the clinic is destroyed.
    explicit ImageClinic(QSqlDatabase db)
        : m_db(std::move(db))
    {
        for (const char *folder : {"img", "orig", "avi", "arquivo", "origem", "destino"})
            QDir().mkpath(m_dir.filePath(QLatin1String(folder)));
    }

    bool applySchema(QString *error) { return SchemaBuilder::apply(m_db, SchemaTarget::Shared, error); }

    // Folder paths end with '/', so callers append file names directly.
    QString folder(const QString &name) const { return m_dir.filePath(name) + QLatin1Char('/'); }
    QString images() const { return folder("img"); }
    QString unedited() const { return folder("orig"); }
    QString localVideos() const { return folder("avi"); }
    QString archive() const { return folder("arquivo"); }

    // By default the exam is unsigned and the permission is 2; the permission callback ignores the
    // item and returns the same level for every item.
    ExamImageOperations::Context context(bool isSigned = false, int permission = 2, const QString &exam = Exam) const
    {
        ExamImageOperations::Context c;
        c.examNumber = exam;
        c.examSigned = isSigned;
        c.userId = User;
        c.folders.images = images();
        c.folders.uneditedImages = unedited();
        c.folders.localVideo = localVideos();
        // The video folder is the archive folder, separate from the local video folder.
        c.folders.video = archive();
        c.permission = [permission](const QString &) { return permission; };
        return c;
    }

    // Runs one statement and returns the affected row count; any failure aborts through qFatal
    // with the SQL and the driver's error.
    qint64 exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(m_db);
        // Statements without values (DROP TABLE) cannot be prepared on every engine.
        bool ok = false;
        if (values.isEmpty()) {
            ok = q.exec(sql);
        } else {
            q.prepare(sql);
            for (const QVariant &v : values)
                q.addBindValue(v);
            ok = q.exec();
        }
        if (!ok)
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return q.numRowsAffected();
    }

    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return TestDatabases::scalar(m_db, sql, values); }

    QStringList column(const QString &sql, const QVariantList &values = {}) { return TestDatabases::column(m_db, sql, values); }

    void examRow(const QString &exam, const QString &record = QString())
    {
        // An empty record is bound as a null QVariant, so Prontuário is stored as NULL rather than
        // an empty string.
        exec(QStringLiteral("INSERT INTO Exame (Número_Exame, Prontuário) VALUES (?, ?)"),
             {exam, record.isEmpty() ? QVariant() : QVariant(record)});
    }

    qint64 page(const QString &exam, int number)
    {
        // Page numbers below 1 get layout -1 and all others get layout 3; the user id is always 3.
        exec(QStringLiteral("INSERT INTO Exame_Página (Número_Exame, Num_Página, Num_Layout, ID_Usuário) VALUES (?, ?, ?, ?)"),
             {exam, number, number < 1 ? -1 : 3, 3});
        // MAX(ID_Página) is read as the new id, so pages must be inserted one at a time.
        return scalar(QStringLiteral("SELECT MAX(ID_Página) FROM Exame_Página")).toLongLong();
    }

    // An image row with its overlay, old overlay and unedited copy, and its files.
    qint64 image(qint64 pageId, const QString &name, bool video = false, bool withFile = true)
    {
        // The unedited copy's path is orig_ plus the name, matching the file written into the
        // unedited folder below; withFile false leaves the rows without any files.
        exec(QStringLiteral("INSERT INTO Exame_Imagem (ID_Página, Imagem_Path, Imagem_Descritivo, Video, ID_Usuário) "
                            "VALUES (?, ?, ?, ?, ?)"),
             {pageId, name, QStringLiteral("{\\rtf1 old}"), video ? 1 : 0, 3});
        const qint64 id = scalar(QStringLiteral("SELECT MAX(ID_Imagem) FROM Exame_Imagem")).toLongLong();
        exec(QStringLiteral("INSERT INTO ApliqueXML (Id_Imagem, ApliqueXML) VALUES (?, ?)"), {id, QStringLiteral("<a/>")});
        exec(QStringLiteral("INSERT INTO Aplique (Id_Imagem, Aplique) VALUES (?, ?)"), {id, QStringLiteral("old")});
        exec(QStringLiteral("INSERT INTO Exame_Imagem_Original (Id_Imagem, Imagem_Path) VALUES (?, ?)"),
             {id, QStringLiteral("orig_") + name});
        if (withFile) {
            // Red for the edited file and blue for the unedited copy, so tests can tell which one
            // a file came from.
            writeJpeg(images() + name, Qt::red);
            writeJpeg(unedited() + QStringLiteral("orig_") + name, Qt::blue);
        }
        return id;
    }

    QString tag(qint64 id, const QString &name, bool video = false) const
    {
        // Builds the tag from the image path and the unedited copy's path, with "1|2|3|4" and the
        // true flag passed as fixed values.
        return BasVellumar::BuildImageTag(images() + name, id, true, video, QStringLiteral("1|2|3|4"),
                                          unedited() + QStringLiteral("orig_") + name);
    }

    // The rows that hang on an image id, one count per table.
    QList<int> dependents(qint64 id)
    {
        QList<int> out;
        // Counts come in the order ApliqueXML, Aplique, Exame_Imagem_Original,
        // Exame_Imagem_Backup; image() adds one row to each of the first three and none to the
        // backup, so a fresh image gives 1, 1, 1, 0.
        for (const char *table : {"ApliqueXML", "Aplique", "Exame_Imagem_Original", "Exame_Imagem_Backup"})
            out << scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Id_Imagem = ?").arg(QLatin1String(table)), {id})
                       .toInt();
        return out;
    }

    int imageRows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Imagem")).toInt(); }

    static void writeJpeg(const QString &path, Qt::GlobalColor colour, const QSize &size = QSize(64, 48))
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        // Any failure to write the file aborts the run.
        if (!picture.save(path, "JPG"))
            qFatal("cannot write %s", qPrintable(path));
    }

    // QImageReader gives an empty format when the file cannot be read.
    static QByteArray formatOf(const QString &path) { return QImageReader(path).format(); }

    // File names only, without folders, sorted by name.
    static QStringList filesIn(const QString &folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    QSqlDatabase db() const { return m_db; }

private:
    QSqlDatabase m_db;
    QTemporaryDir m_dir;
};

// Declares var on the database of fresh and applies the schema in a nested block, so schemaError
// stays local; QVERIFY2 returns from the enclosing function on failure, so the macro belongs
// inside a void test slot.
#define VL_IMAGE_CLINIC(var, fresh)                                                  \
    ImageClinic var(fresh.db());                                                     \
    {                                                                                \
        QString schemaError;                                                         \
        QVERIFY2(var.applySchema(&schemaError), qPrintable(schemaError));            \
    }
