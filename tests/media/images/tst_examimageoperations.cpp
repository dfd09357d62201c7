/*
 * Exercises ExamImageOperations on each database engine: choosing free names, inserting from disk,
 * from the clipboard or from a given file, replacing a selected image, removing images with their
 * dependent rows and files, importing from a removable disc, and copying images out. Each test
 * builds a fresh database and an ImageClinic that makes pages, image rows, tags and folders, then
 * builds the operations object from the clinic's context, sometimes altered to refuse or to empty
 * a folder. A ScriptedMessageService collects every message shown and returns queued answers in
 * turn, so the texts and their order are part of each check. The last two tests use an empty
 * QSqlDatabase and check files only.
 */
#include "app/MessageService.h"
#include "app/SettingsStore.h"
#include "app/StringTable.h"
#include "media/images/ExamFrameSink.h"
#include "media/images/ExamImageOperations.h"
#include "media/view/ExamStripImages.h"
#include "ImageClinic.h"
#include "LockProbeMessages.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

using BasVellumar::ImageTagField;

namespace {

// Shorthand for ImageClinic::Exam, the prefix of most expected names.
const QString E = ImageClinic::Exam;
// Text expected when an insertion is refused on a signed exam.
const QString kSigned = QStringLiteral("O exame já está assinado, portanto não será possível modificá-lo");

// Reads a whole file for byte comparisons; a file that cannot be opened yields an empty array.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_ExamImageOperations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void freeName_data();
    void freeName();
    void insertTwice_data();
    void insertTwice();
    void insertRefused_data();
    void insertRefused();
    void replace_data();
    void replace();
    void overlayAndOriginal_data();
    void overlayAndOriginal();
    void paste_data();
    void paste();
    void rowFailureLeavesNoFile_data();
    void rowFailureLeavesNoFile();
    void namesStayInTheirFolder_data();
    void namesStayInTheirFolder();
    void emptyFolderNeverMeansWorkingFolder_data();
    void emptyFolderNeverMeansWorkingFolder();
    void remove_data();
    void remove();
    void removeOnSignedExam_data();
    void removeOnSignedExam();
    void archivedVideo_data();
    void archivedVideo();
    void removeRolledBack_data();
    void removeRolledBack();
    void discImport_data();
    void discImport();
    void discKey_data();
    void discKey();
    void exportFiles_data();
    void exportFiles();
    void saveToFolder_data();
    void saveToFolder();
};

void tst_ExamImageOperations::freeName_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("expected");
    // requested is the name asked for, files exist in the images folder, rows are another exam's
    // image rows, and expected is the answer. Worked case: for clp.jpg, clp is a file, clp0 a row
    // and clp1 a file, so the first free candidate is clp2, with digits starting at 0 after the
    // bare name.
    for (const QString &e : TestDatabases::engines()) {
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name))) << e;
        };
        row("free") << E + "ins.jpg" << QStringList() << QStringList() << E + "ins.jpg";
        row("file taken") << E + "ins.jpg" << QStringList{E + "ins.jpg"} << QStringList() << E + "ins0.jpg";
        // A row of any exam takes the name, whatever its case.
        row("row taken") << E + "ins.jpg" << QStringList() << QStringList{(E + "INS.JPG")} << E + "ins0.jpg";
        row("file then row") << E + "clp.jpg" << QStringList{E + "clp.jpg", E + "clp1.jpg"}
                             << QStringList{E + "clp0.jpg"} << E + "clp2.jpg";
        // A comma becomes an underscore before the search, so 24,01ine.jpg becomes 24_01ine.jpg,
        // and that name is then checked like any other.
        row("comma") << "24,01ine.jpg" << QStringList() << QStringList() << "24_01ine.jpg";
        row("comma taken") << "24,01ine.jpg" << QStringList{"24_01ine.jpg"} << QStringList() << "24_01ine0.jpg";
        // A name with a folder part is refused with an empty result.
        row("folder in name") << "../x.jpg" << QStringList() << QStringList() << QString();
    }
}

void tst_ExamImageOperations::freeName()
{
    QFETCH(QString, engine);
    QFETCH(QString, requested);
    QFETCH(QStringList, files);
    QFETCH(QStringList, rows);
    QFETCH(QString, expected);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    for (const QString &name : files)
        ImageClinic::writeJpeg(clinic.images() + name, Qt::green);
    const qint64 page = clinic.page(ImageClinic::OtherExam, -1);
    for (const QString &name : rows)
        clinic.image(page, name, false, false);
    ExamImageOperations images(fresh.db(), clinic.context());
    QCOMPARE(images.freeName(requested), expected);
}

void tst_ExamImageOperations::insertTwice_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// Two files from disk become "ins" and "ins0" on one general page, each a copy
// of its source with the empty comment and the user.
void tst_ExamImageOperations::insertTwice()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    ScriptedMessageService messages;
    const QString source = clinic.folder("origem") + "foto.jpg";
    ImageClinic::writeJpeg(source, Qt::yellow);
    ExamImageOperations images(fresh.db(), clinic.context());

    // An empty active tag means no slot is selected, so each call creates a new image; the second
    // call finds ins taken and takes ins0.
    const auto first = images.insertFromDisk(QString(), source);
    const auto second = images.insertFromDisk(QString(), source);
    QVERIFY(first && second);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(first->name, E + "ins.jpg");
    QCOMPARE(second->name, E + "ins0.jpg");
    QCOMPARE(ImageClinic::filesIn(clinic.images()), (QStringList{E + "ins.jpg", E + "ins0.jpg"}));
    // The stored file is a byte copy, and the source stays in place.
    QCOMPARE(bytesOf(second->fullPath), bytesOf(source));
    QVERIFY(QFileInfo::exists(source));

    // Both rows sit on page -1 of the exam and on no other page.
    const QStringList pages = clinic.column("SELECT DISTINCT P.Num_Página FROM Exame_Imagem I INNER JOIN Exame_Página P "
                                            "ON P.ID_Página = I.ID_Página WHERE P.Número_Exame = ?",
                                            {E});
    QCOMPARE(pages, QStringList{"-1"});
    QCOMPARE(clinic.scalar("SELECT Imagem_Descritivo FROM Exame_Imagem WHERE ID_Imagem = ?", {first->id}).toString(),
             ExamImageOperations::emptyComment());
    // The comment is compared with emptyComment() and its fixed ending is pinned as well, so any
    // change to that constant shows up here.
    QVERIFY(ExamImageOperations::emptyComment().endsWith("\\plain\\f2\\fs17\r\n\\par }\r\n"));
    QCOMPARE(clinic.scalar("SELECT ID_Usuário FROM Exame_Imagem WHERE ID_Imagem = ?", {second->id}).toInt(),
             ImageClinic::User);
    QCOMPARE(second->tag, BasVellumar::BuildImageTag(clinic.images() + E + "ins0.jpg", second->id, false, false,
                                                     QString(), QString()));
    QVERIFY(!second->replaced);
}

void tst_ExamImageOperations::insertRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("exam");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<int>("permission");
    QTest::addColumn<bool>("sourceExists");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    const QString attention = QStringLiteral("Atenção!");
    // Each row refuses for one reason: no exam number in the context, a signed exam, permission 0,
    // or a missing source. message is matched as a prefix and title exactly.
    for (const QString &e : TestDatabases::engines()) {
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name))) << e;
        };
        row("no exam") << QString() << false << 2 << true << "Nenhum exame ativo." << attention;
        row("signed exam") << E << true << 2 << true << kSigned << attention;
        row("no permission") << E << false << 0 << true << "Usuário não tem permissão para inserir imagens." << attention;
        // The file system's refusal comes without a title.
        row("missing source") << E << false << 2 << false << "Ao salvar a imagem '" << QString("");
    }
}

// A refused or failed insertion leaves no file and no row.
void tst_ExamImageOperations::insertRefused()
{
    QFETCH(QString, engine);
    QFETCH(QString, exam);
    QFETCH(bool, isSigned);
    QFETCH(int, permission);
    QFETCH(bool, sourceExists);
    QFETCH(QString, message);
    QFETCH(QString, title);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    ScriptedMessageService messages;
    const QString source = clinic.folder("origem") + "foto.jpg";
    if (sourceExists)
        ImageClinic::writeJpeg(source, Qt::yellow);
    // context(isSigned, permission, exam) builds the refusing context for this row.
    ExamImageOperations images(fresh.db(), clinic.context(isSigned, permission, exam));

    QVERIFY(!images.insertFromDisk(QString(), source));
    QCOMPARE(messages.shown().size(), 1);
    // Only the start of the text is fixed; for the missing source the rest comes from the failure,
    // hence startsWith.
    QVERIFY2(messages.lastText().startsWith(message), qPrintable(messages.lastText()));
    QCOMPARE(messages.shown().first().title, title);
    QVERIFY(ImageClinic::filesIn(clinic.images()).isEmpty());
    QCOMPARE(clinic.imageRows(), 0);
    // No page row either, so nothing is created before the checks pass.
    QCOMPARE(clinic.scalar("SELECT COUNT(*) FROM Exame_Página").toInt(), 0);
}

void tst_ExamImageOperations::replace_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("pageNumber");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    // On the general page a plain replace question is asked; on a report page the question warns
    // that the report changes. Cancel on a report page must leave everything as it was.
    for (const QString &e : TestDatabases::engines()) {
        const QString onGeneral = "Tem certeza que deseja substituir a imagem '" + E + "001.jpg' ?";
        const QString onPage = "A imagem '" + E + "001.jpg' pertence à página 2 do laudo. Portanto, ao inserir uma "
                               "imagem em seu lugar, você estará alterando o laudo. Mesmo assim deseja inserir?";
        QTest::newRow(qPrintable(e + " general page")) << e << -1 << int(MessageService::Ok) << onGeneral;
        QTest::newRow(qPrintable(e + " report page")) << e << 2 << int(MessageService::Ok) << onPage;
        QTest::newRow(qPrintable(e + " cancelled")) << e << 2 << int(MessageService::Cancel) << onPage;
    }
}

// Replacing keeps the row's id and page (so the report keeps its slot) and
// discards the old overlays and unedited copy.
void tst_ExamImageOperations::replace()
{
    QFETCH(QString, engine);
    QFETCH(int, pageNumber);
    QFETCH(int, answer);
    QFETCH(QString, question);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    const qint64 page = clinic.page(E, pageNumber);
    // clinic.image with default arguments gives the row dependents that read {1, 1, 1, 0}, as the
    // Cancel branch checks.
    const qint64 id = clinic.image(page, E + "001.jpg");
    // Another exam's image of the same name is not the one replaced.
    const qint64 foreign = clinic.image(clinic.page(ImageClinic::OtherExam, -1), E + "001.jpg", false, false);
    const QString source = clinic.folder("origem") + "nova.jpg";
    ImageClinic::writeJpeg(source, Qt::yellow);
    ScriptedMessageService messages;
    // Queued answer for the single question that insertFile asks.
    messages.answer(MessageService::Button(answer));
    ExamImageOperations images(fresh.db(), clinic.context());

    // The active tag names the 001 slot; with an empty ending the new file is named E + "esp.jpg",
    // which differs from the name it replaces.
    const auto inserted = images.insertFile(clinic.tag(id, E + "001.jpg"), source, QString());
    QCOMPARE(messages.texts(), QStringList{question});
    QCOMPARE(messages.shown().first().title, QStringLiteral("Atenção!"));
    // Cancel: no result, the old row keeps its name and dependents, and no new file appears.
    if (answer == MessageService::Cancel) {
        QVERIFY(!inserted);
        QCOMPARE(clinic.scalar("SELECT Imagem_Path FROM Exame_Imagem WHERE ID_Imagem = ?", {id}).toString(), E + "001.jpg");
        QCOMPARE(clinic.dependents(id), (QList<int>{1, 1, 1, 0}));
        QCOMPARE(ImageClinic::filesIn(clinic.images()), QStringList{E + "001.jpg"});
        return;
    }
    QVERIFY(inserted);
    // Same id as before, while the name, comment and user in that row are rewritten.
    QCOMPARE(inserted->id, id);
    QVERIFY(inserted->replaced);
    QCOMPARE(inserted->replacedPath, clinic.images() + E + "001.jpg");
    QCOMPARE(inserted->name, E + "esp.jpg");
    QCOMPARE(clinic.scalar("SELECT ID_Página FROM Exame_Imagem WHERE ID_Imagem = ?", {id}).toLongLong(), page);
    QCOMPARE(clinic.scalar("SELECT Imagem_Path FROM Exame_Imagem WHERE ID_Imagem = ?", {id}).toString(), E + "esp.jpg");
    QCOMPARE(clinic.scalar("SELECT Imagem_Descritivo FROM Exame_Imagem WHERE ID_Imagem = ?", {id}).toString(),
             ExamImageOperations::emptyComment());
    QCOMPARE(clinic.scalar("SELECT ID_Usuário FROM Exame_Imagem WHERE ID_Imagem = ?", {id}).toInt(), ImageClinic::User);
    QCOMPARE(clinic.dependents(id), (QList<int>{0, 0, 0, 0}));
    // The other exam's image of the same name keeps its dependents, so the cleanup went by id, not
    // by name.
    QCOMPARE(clinic.dependents(foreign), (QList<int>{1, 1, 1, 0}));
    // Two rows: the reused one and the other exam's one.
    QCOMPARE(clinic.imageRows(), 2);
    // The unedited copy went with its row; the new file is there.
    QVERIFY(!QFileInfo::exists(clinic.unedited() + "orig_" + E + "001.jpg"));
    QVERIFY(QFileInfo::exists(clinic.images() + E + "esp.jpg"));
    QCOMPARE(ImageTagField(inserted->tag, "ID"), QString::number(id));
    // The new tag carries the kept id and no unedited path, since none was given.
    QCOMPARE(ImageTagField(inserted->tag, "PATH_ORIGINAL"), QString());
}

void tst_ExamImageOperations::overlayAndOriginal_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("replacing");
    // Runs once for a new image and once replacing an existing general-page image, which adds one
    // question.
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + " new image")) << e << false;
        QTest::newRow(qPrintable(e + " replacing one with its own")) << e << true;
    }
}

// An insertion with an overlay and an unedited copy stores both for the
// image's id, and its tag says so.
void tst_ExamImageOperations::overlayAndOriginal()
{
    QFETCH(QString, engine);
    QFETCH(bool, replacing);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    QString activeTag;
    if (replacing) {
        const qint64 old = clinic.image(clinic.page(E, -1), E + "001.jpg");
        activeTag = clinic.tag(old, E + "001.jpg");
    }
    const QString source = clinic.folder("origem") + "externa.jpg";
    ImageClinic::writeJpeg(source, Qt::yellow);
    ImageClinic::writeJpeg(clinic.unedited() + "externa_orig.jpg", Qt::yellow);
    ScriptedMessageService messages;
    ExamImageOperations images(fresh.db(), clinic.context());

    // The last argument holds the overlay XML and the unedited file name, given relative to the
    // unedited folder; "ext" is the ending, giving E + "ext.jpg".
    const auto inserted = images.insertFile(activeTag, source, "ext", {"<Aplique><l/></Aplique>", "externa_orig.jpg"});
    QVERIFY(inserted);
    // The replacing run shows one question and still inserts, with no answer queued.
    QCOMPARE(messages.texts().size(), replacing ? 1 : 0);
    QCOMPARE(inserted->name, E + "ext.jpg");
    QCOMPARE(clinic.scalar("SELECT ApliqueXML FROM ApliqueXML WHERE Id_Imagem = ?", {inserted->id}).toString(),
             QStringLiteral("<Aplique><l/></Aplique>"));
    QCOMPARE(clinic.column("SELECT Imagem_Path FROM Exame_Imagem_Original WHERE Id_Imagem = ?", {inserted->id}),
             QStringList{"externa_orig.jpg"});
    // Two of the four dependent counts are set, matching the overlay and unedited rows queried
    // above.
    QCOMPARE(clinic.dependents(inserted->id), (QList<int>{1, 0, 1, 0}));
    QCOMPARE(ImageTagField(inserted->tag, "APLIQUE"), QStringLiteral("True"));
    // PATH_ORIGINAL joins the unedited folder and the given name.
    QCOMPARE(ImageTagField(inserted->tag, "PATH_ORIGINAL"), clinic.unedited() + "externa_orig.jpg");
    // The new unedited copy stays; the replaced image's one is gone.
    QVERIFY(QFileInfo::exists(clinic.unedited() + "externa_orig.jpg"));
    QVERIFY(!QFileInfo::exists(clinic.unedited() + "orig_" + E + "001.jpg"));
}

void tst_ExamImageOperations::paste_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

void tst_ExamImageOperations::paste()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    ScriptedMessageService messages;
    ExamImageOperations images(fresh.db(), clinic.context());

    // A null QImage stands for an empty clipboard and is refused with a message and no row.
    QVERIFY(!images.insertPicture(QString(), QImage()));
    QCOMPARE(messages.texts(), QStringList{"Nenhuma imagem na área de tranferência."});
    QCOMPARE(clinic.imageRows(), 0);

    QImage picture(120, 90, QImage::Format_RGB32);
    picture.fill(Qt::cyan);
    const auto pasted = images.insertPicture(QString(), picture);
    QVERIFY(pasted);
    // Pasted pictures take the clp ending and are saved as JPEG at their own size, 120x90 here.
    QCOMPARE(pasted->name, E + "clp.jpg");
    QCOMPARE(ImageClinic::formatOf(pasted->fullPath), QByteArray("jpeg"));
    QCOMPARE(QImage(pasted->fullPath).size(), QSize(120, 90));
    QCOMPARE(clinic.imageRows(), 1);

    // Pasting needs the insertion permission, like inserting from disk.
    messages.clear();
    // Same database, but with a context at permission 0.
    ExamImageOperations refused(fresh.db(), clinic.context(false, 0));
    QVERIFY(!refused.insertPicture(QString(), picture));
    QCOMPARE(messages.texts(), QStringList{"Usuário não tem permissão para inserir imagens."});
    QCOMPARE(clinic.imageRows(), 1);
}

void tst_ExamImageOperations::rowFailureLeavesNoFile_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("brokenTable");
    // Every source kind crossed with each table whose loss breaks the row write: three kinds by
    // two tables per engine.
    for (const QString &e : TestDatabases::engines())
        for (const char *source : {"disk", "clipboard", "given file"})
            for (const char *table : {"Exame_Página", "Exame_Imagem"})
                QTest::newRow(qPrintable(e + " " + source + ", no " + table)) << e << source << table;
}

// The file is written first; when its row cannot be, the file goes again, so
// no image is left in the folder that no row names.
void tst_ExamImageOperations::rowFailureLeavesNoFile()
{
    QFETCH(QString, engine);
    QFETCH(QString, source);
    QFETCH(QString, brokenTable);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    const QString file = clinic.folder("origem") + "foto.jpg";
    ImageClinic::writeJpeg(file, Qt::yellow);
    // Dropping either table makes the row write fail after the file has been written.
    clinic.exec("DROP TABLE " + brokenTable);
    ScriptedMessageService messages;
    ExamImageOperations images(fresh.db(), clinic.context());

    std::optional<ExamImageOperations::Inserted> inserted;
    if (source == "disk") {
        inserted = images.insertFromDisk(QString(), file);
    } else if (source == "clipboard") {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::cyan);
        inserted = images.insertPicture(QString(), picture);
    } else {
        // A given file with the SpecialEnding ending and no active tag.
        inserted = images.insertFile(QString(), file, ExamImageOperations::SpecialEnding);
    }
    QVERIFY(!inserted);
    // The failure is shown once, whichever step broke.
    QCOMPARE(messages.shown().size(), 1);
    QCOMPARE(ImageClinic::filesIn(clinic.images()), QStringList());
    // The source on disk is left alone whichever path was taken.
    QVERIFY(QFileInfo::exists(file));
}

void tst_ExamImageOperations::namesStayInTheirFolder_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// Image and unedited names read from the rows that climb out of their folder
// ("../") name no file: removing, replacing, exporting and loading the strip
// leave the files beside the folders alone.
void tst_ExamImageOperations::namesStayInTheirFolder()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    // destino lies beside the clinic's folders; the rows below reach files there through "../".
    const QString outside = clinic.folder("destino");
    const QStringList victims{outside + "victim.jpg", outside + "victim.avi", outside + "unedited.jpg"};
    for (const QString &victim : victims)
        ImageClinic::writeJpeg(victim, Qt::magenta);
    const qint64 general = clinic.page(E, -1);
    // climbing makes a general-page row whose image name and unedited-copy name both climb into
    // destino; video sets the row's video flag.
    auto climbing = [&](bool video) {
        const qint64 id = clinic.image(general, "../destino/victim.jpg", video, false);
        clinic.exec("UPDATE Exame_Imagem_Original SET Imagem_Path = ? WHERE Id_Imagem = ?", {"../destino/unedited.jpg", id});
        return id;
    };
    const qint64 still = climbing(false);
    ScriptedMessageService messages;
    ExamImageOperations images(fresh.db(), clinic.context());

    // Removing: the rows go, the files outside stay.
    const QString stillTag = clinic.tag(still, "../destino/victim.jpg");
    // Slot 0 is reported cleared and its row removed, yet every file in destino survives.
    QVERIFY(images.removeImages({{0, stillTag}}).cleared == QList<int>{0});
    QCOMPARE(clinic.imageRows(), 0);
    for (const QString &victim : victims)
        QVERIFY2(QFileInfo::exists(victim), qPrintable(victim));

    // Replacing it with a file from disk drops its unedited copy's row only.
    const qint64 replaced = climbing(false);
    const QString source = clinic.folder("origem") + "foto.jpg";
    ImageClinic::writeJpeg(source, Qt::yellow);
    // Answer to the replace question that insertFromDisk asks.
    messages.answer(MessageService::Ok);
    QVERIFY(images.insertFromDisk(clinic.tag(replaced, "../destino/victim.jpg"), source));
    for (const QString &victim : victims)
        QVERIFY2(QFileInfo::exists(victim), qPrintable(victim));

    // A captured frame taking its slot leaves them alone too.
    const qint64 captured = climbing(false);
    // The captured file already exists; Salva_Imagem_MDB stores it against the climbing slot, and
    // the slot's old row goes.
    ImageClinic::writeJpeg(clinic.images() + E + "009.jpg", Qt::green);
    ExamFrameSink sink(fresh.db(), clinic.context());
    QVERIFY(sink.Salva_Imagem_MDB(clinic.images() + E + "009.jpg", false, clinic.tag(captured, "../destino/victim.jpg")));
    QCOMPARE(clinic.scalar("SELECT COUNT(*) FROM Exame_Imagem WHERE ID_Imagem = ?", {captured}).toInt(), 0);
    for (const QString &victim : victims)
        QVERIFY2(QFileInfo::exists(victim), qPrintable(victim));

    // A video still's clip is looked for in the video folders only.
    const qint64 video = climbing(true);
    messages.clear();
    // exportSource finds no clip for the climbing name and returns empty, after a message that
    // starts like the missing-clip message in exportFiles.
    QCOMPARE(images.exportSource(clinic.tag(video, "../destino/victim.jpg", true)), QString());
    QVERIFY(messages.lastText().startsWith("O arquivo '"));

    // The strip shows the placeholder and names no file outside.
    QString xml;
    ClinicFolders folders = clinic.context().folders;
    // The strip builder gets a pictures folder for its placeholder; arquivo serves here.
    folders.interfacePictures = clinic.folder("arquivo");
    QVERIFY(ExamStripImages::build(fresh.db(), E, folders, {}, &xml));
    QVERIFY(!xml.isEmpty());
    // No part of the strip XML may mention destino.
    QVERIFY2(!xml.contains("destino"), qPrintable(xml));
}

void tst_ExamImageOperations::emptyFolderNeverMeansWorkingFolder_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// A folder left out of the configuration is empty: the names it would hold are
// never looked for, or deleted, in the program's working folder.
void tst_ExamImageOperations::emptyFolderNeverMeansWorkingFolder()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    const QString working = clinic.folder("destino");
    const QString before = QDir::currentPath();
    // The working folder moves into destino, where files with the exam's names wait; the guard
    // restores it.
    QVERIFY(QDir::setCurrent(working));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
    const qint64 general = clinic.page(E, -1);
    // true makes this a video still, matching the video tag used first below.
    const qint64 id = clinic.image(general, E + "001.jpg", true);
    for (const QString &name : {E + "001.jpg", "orig_" + E + "001.jpg", E + "001.avi"})
        ImageClinic::writeJpeg(working + name, Qt::magenta);
    ExamImageOperations::Context context = clinic.context();
    // Unedited, local-video and video folders are emptied, as if left out of the configuration.
    context.folders.uneditedImages.clear();
    context.folders.localVideo.clear();
    context.folders.video.clear();
    ScriptedMessageService messages;
    ExamImageOperations images(fresh.db(), context);

    // A video still whose clip is nowhere and whose still is here cannot go.
    QVERIFY(images.removeImages({{0, clinic.tag(id, E + "001.jpg", true)}}).cleared.isEmpty());
    QCOMPARE(messages.lastText(), "O vídeo '" + E + "001.avi' não encontra-se neste computador, portanto não será "
                                                    "possível remove-lo.");
    // Clearing the video flag lets the same image be removed as a plain still.
    clinic.exec("UPDATE Exame_Imagem SET Video = 0");
    messages.clear();
    QCOMPARE(images.removeImages({{0, clinic.tag(id, E + "001.jpg")}}).cleared, QList<int>{0});
    QCOMPARE(clinic.imageRows(), 0);
    // Only the copy in the images folder is deleted; the three same-named files in the working
    // folder remain.
    QVERIFY(!QFileInfo::exists(clinic.images() + E + "001.jpg"));
    QCOMPARE(ImageClinic::filesIn(working), (QStringList{E + "001.avi", E + "001.jpg", "orig_" + E + "001.jpg"}));

    // With no images folder nothing is written anywhere.
    context.folders.images.clear();
    ExamImageOperations noFolder(fresh.db(), context);
    const QString source = clinic.folder("origem") + "foto.jpg";
    ImageClinic::writeJpeg(source, Qt::yellow);
    QVERIFY(!noFolder.insertFromDisk(QString(), source));
    QCOMPARE(ImageClinic::filesIn(working), (QStringList{E + "001.avi", E + "001.jpg", "orig_" + E + "001.jpg"}));
    QCOMPARE(clinic.imageRows(), 0);
}

void tst_ExamImageOperations::remove_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("both");
    QTest::addColumn<bool>("filesMissing");
    // both selects the plain image too; filesMissing creates the rows without their files, and the
    // rows must still go.
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + " active slot alone")) << e << false << false;
        QTest::newRow(qPrintable(e + " two selected")) << e << true << false;
        // A missing file is never an error: the rows still go.
        QTest::newRow(qPrintable(e + " files already gone")) << e << true << true;
    }
}

// Rows with every dependent go first, then the image, clip and unedited files.
void tst_ExamImageOperations::remove()
{
    QFETCH(QString, engine);
    QFETCH(bool, both);
    QFETCH(bool, filesMissing);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    const qint64 general = clinic.page(E, -1);
    // a is a plain still and b a video still, both on the general page; a also gets a backup row
    // below.
    const qint64 a = clinic.image(general, E + "001.jpg", false, !filesMissing);
    const qint64 b = clinic.image(general, E + "002.jpg", true, !filesMissing);
    clinic.exec("INSERT INTO Exame_Imagem_Backup (Id_Imagem, ID_DiscoBackup) VALUES (?, 4)", {a});
    // A video still whose clip is here may go (a missing clip would keep it).
    ImageClinic::writeJpeg(clinic.localVideos() + E + "002.avi", Qt::black);
    ScriptedMessageService messages;
    ExamImageOperations images(fresh.db(), clinic.context());

    // Slot numbers are what removeImages reports back in cleared, not row ids.
    QList<ExamImageOperations::Slot> chosen{{1, clinic.tag(b, E + "002.jpg", true)}};
    if (both)
        chosen.prepend({0, clinic.tag(a, E + "001.jpg")});
    chosen << ExamImageOperations::Slot{3, QString()};   // an empty slot is not counted
    const ExamImageOperations::Removal removal = images.removeImages(chosen);

    // The count in the question is 2, not 3, because the empty slot is left out.
    QCOMPARE(messages.texts(), QStringList{both ? "Tem certeza que deseja remover as 2 imagens selecionadas?"
                                                : "Tem certeza que deseja remover?"});
    // When both go, cleared slots come back as 1 then 0.
    QCOMPARE(removal.cleared, both ? (QList<int>{1, 0}) : QList<int>{1});
    // b's rows, clip and unedited copy are gone in every row of data.
    QCOMPARE(clinic.dependents(b), (QList<int>{0, 0, 0, 0}));
    QVERIFY(!QFileInfo::exists(clinic.localVideos() + E + "002.avi"));
    QVERIFY(!QFileInfo::exists(clinic.unedited() + "orig_" + E + "002.jpg"));
    if (both) {
        QCOMPARE(clinic.imageRows(), 0);
        QCOMPARE(clinic.dependents(a), (QList<int>{0, 0, 0, 0}));
        QVERIFY(ImageClinic::filesIn(clinic.images()).isEmpty());
        QVERIFY(ImageClinic::filesIn(clinic.unedited()).isEmpty());
    } else {
        QCOMPARE(clinic.imageRows(), 1);
        // When a is not chosen it keeps all four dependents, its backup row included.
        QCOMPARE(clinic.dependents(a), (QList<int>{1, 1, 1, 1}));
        QCOMPARE(ImageClinic::filesIn(clinic.images()), QStringList{E + "001.jpg"});
    }
}

void tst_ExamImageOperations::removeOnSignedExam_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("goOn");
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + " yes")) << e << true;
        QTest::newRow(qPrintable(e + " no")) << e << false;
    }
}

// On a signed exam the report's images stay; the question comes once, and
// Yes removes the unplaced ones.
void tst_ExamImageOperations::removeOnSignedExam()
{
    QFETCH(QString, engine);
    QFETCH(bool, goOn);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    // a sits on the general page, b and c on report page 1.
    const qint64 general = clinic.page(E, -1);
    const qint64 report = clinic.page(E, 1);
    const qint64 a = clinic.image(general, E + "001.jpg");
    const qint64 b = clinic.image(report, E + "002.jpg");
    const qint64 c = clinic.image(report, E + "003.jpg");
    ScriptedMessageService messages;
    // The first answer confirms removing three images, the second answers the signed-exam
    // question.
    messages.answer(MessageService::Yes);
    messages.answer(goOn ? MessageService::Yes : MessageService::No);
    ExamImageOperations images(fresh.db(), clinic.context(true));

    const ExamImageOperations::Removal removal = images.removeImages(
        {{0, clinic.tag(a, E + "001.jpg")}, {1, clinic.tag(b, E + "002.jpg")}, {2, clinic.tag(c, E + "003.jpg")}});

    // The question names 003 and is asked only once, though both 002 and 003 are on the report.
    const QString asked = "A imagem '" + clinic.images() + E + "003.jpg' pertence à página do laudo. Como o exame está "
                          "assinado, a imagem não poderá ser removida. Deseja remover as imagens selecionadas que não "
                          "fazem parte do laudo?";
    QCOMPARE(messages.texts(), (QStringList{"Tem certeza que deseja remover as 3 imagens selecionadas?", asked}));
    QCOMPARE(clinic.column("SELECT Imagem_Path FROM Exame_Imagem ORDER BY ID_Imagem"),
             goOn ? (QStringList{E + "002.jpg", E + "003.jpg"})
                  : (QStringList{E + "001.jpg", E + "002.jpg", E + "003.jpg"}));
    // Yes removes only the general-page image in slot 0; No removes nothing.
    QCOMPARE(removal.cleared, goOn ? QList<int>{0} : QList<int>{});
    QCOMPARE(QFileInfo::exists(clinic.images() + E + "001.jpg"), !goOn);
    QVERIFY(QFileInfo::exists(clinic.images() + E + "002.jpg"));
    QVERIFY(QFileInfo::exists(clinic.images() + E + "003.jpg"));
}

void tst_ExamImageOperations::archivedVideo_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("backupRow");
    QTest::addColumn<bool>("inArchive");
    QTest::addColumn<QString>("message");
    // backup disc: a backup row with the clip present locally; archive folder: the clip only in
    // the archive; neither: the clip is nowhere. Each case gives its own refusal after the
    // confirmation.
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + " backup disc"))
            << e << true << false << "O vídeo '" + E + "001.avi' está no arquivo morto, portanto não será possível remove-lo.";
        QTest::newRow(qPrintable(e + " archive folder"))
            << e << false << true
            << "O vídeo '" + E + "001.avi' já foi encaminhado para o arquivo morto, portanto não será possível remove-lo.";
        QTest::newRow(qPrintable(e + " not on this computer"))
            << e << false << false
            << "O vídeo '" + E + "001.avi' não encontra-se neste computador, portanto não será possível remove-lo.";
    }
}

void tst_ExamImageOperations::archivedVideo()
{
    QFETCH(QString, engine);
    QFETCH(bool, backupRow);
    QFETCH(bool, inArchive);
    QFETCH(QString, message);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    const qint64 id = clinic.image(clinic.page(E, -1), E + "001.jpg", true);
    if (backupRow) {
        clinic.exec("INSERT INTO Exame_Imagem_Backup (Id_Imagem, ID_DiscoBackup) VALUES (?, 4)", {id});
        ImageClinic::writeJpeg(clinic.localVideos() + E + "001.avi", Qt::black);
    }
    if (inArchive)
        ImageClinic::writeJpeg(clinic.archive() + E + "001.avi", Qt::black);
    ScriptedMessageService messages;
    ExamImageOperations images(fresh.db(), clinic.context());

    const ExamImageOperations::Removal removal = images.removeImages({{0, clinic.tag(id, E + "001.jpg", true)}});
    QCOMPARE(messages.texts(), (QStringList{"Tem certeza que deseja remover?", message}));
    // Refused: nothing is cleared, and the row and the still stay.
    QVERIFY(removal.cleared.isEmpty());
    QCOMPARE(clinic.imageRows(), 1);
    QVERIFY(QFileInfo::exists(clinic.images() + E + "001.jpg"));
}

void tst_ExamImageOperations::removeRolledBack_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// A failing delete undoes the removal's earlier deletes and touches no file.
void tst_ExamImageOperations::removeRolledBack()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    const qint64 id = clinic.image(clinic.page(E, -1), E + "001.jpg", true);
    ImageClinic::writeJpeg(clinic.localVideos() + E + "001.avi", Qt::black);
    // Without the backup table, a later delete fails after earlier ones succeeded, which forces a
    // rollback.
    clinic.exec("DROP TABLE Exame_Imagem_Backup");
    // LockProbeMessages records whether each message was shown while the removal still held
    // database locks.
    LockProbeMessages messages(fresh.db());
    ExamImageOperations images(fresh.db(), clinic.context());

    const ExamImageOperations::Removal removal = images.removeImages({{0, clinic.tag(id, E + "001.jpg")}});
    // Two messages: the confirmation, then the database error.
    QCOMPARE(messages.shown().size(), 2);
    QVERIFY2(messages.lastText().startsWith("Ao remover a imagem do banco de dados, ocorreu o seguinte erro:\n\n"),
             qPrintable(messages.lastText()));
    // The failure is told once the removal's transaction is gone.
    QVERIFY(!messages.shownHoldingLocks());
    QVERIFY(removal.cleared.isEmpty());
    QCOMPARE(clinic.imageRows(), 1);
    // The overlay and unedited rows are back, so the earlier deletes were undone.
    QCOMPARE(clinic.scalar("SELECT COUNT(*) FROM ApliqueXML WHERE Id_Imagem = ?", {id}).toInt(), 1);
    QCOMPARE(clinic.scalar("SELECT COUNT(*) FROM Exame_Imagem_Original WHERE Id_Imagem = ?", {id}).toInt(), 1);
    // Files in all three folders are left as they were.
    QCOMPARE(ImageClinic::filesIn(clinic.images()), QStringList{E + "001.jpg"});
    QCOMPARE(ImageClinic::filesIn(clinic.unedited()), QStringList{"orig_" + E + "001.jpg"});
    QCOMPARE(ImageClinic::filesIn(clinic.localVideos()), QStringList{E + "001.avi"});
}

void tst_ExamImageOperations::discImport_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("remover");
    QTest::addColumn<bool>("rowsFail");
    QTest::addColumn<bool>("sourcesGone");
    // remover is the RemovableDiskRemove setting, left unset when empty; sourcesGone says whether
    // both sources get deleted. With 1 but a failing row, they stay.
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + " default keeps")) << e << QString() << false << false;
        QTest::newRow(qPrintable(e + " REMOVER 0")) << e << "0" << false << false;
        QTest::newRow(qPrintable(e + " REMOVER 1")) << e << "1" << false << true;
        QTest::newRow(qPrintable(e + " REMOVER 1, row refused")) << e << "1" << true << false;
    }
}

// Each file becomes a new image "ine", "ine0"; with "REMOVER" on, a source is
// deleted only once its copy and its row are stored.
void tst_ExamImageOperations::discImport()
{
    QFETCH(QString, engine);
    QFETCH(QString, remover);
    QFETCH(bool, rowsFail);
    QFETCH(bool, sourcesGone);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    QTemporaryDir settingsDir;
    // A settings file in a throwaway folder, so the setting reaches only this operations object.
    SettingsStore settings(settingsDir.filePath("usuario.ini"));
    if (!remover.isEmpty())
        settings.setText(SettingKeys::RemovableDiskRemove, remover);
    const QString disc = clinic.folder("origem");
    const QStringList sources{disc + "P77_a.jpg", disc + "P77_b.jpg"};
    ImageClinic::writeJpeg(sources[0], Qt::red);
    ImageClinic::writeJpeg(sources[1], Qt::green);
    if (rowsFail)
        clinic.exec("DROP TABLE Exame_Página");
    ScriptedMessageService messages;
    ExamImageOperations images(fresh.db(), clinic.context(), &settings);

    // On success the two sources give ine and ine0.
    const QList<ExamImageOperations::Inserted> inserted = images.importFromDisc(sources);
    QCOMPARE(QFileInfo::exists(sources[0]), !sourcesGone);
    QCOMPARE(QFileInfo::exists(sources[1]), !sourcesGone);
    if (rowsFail) {
        QVERIFY(inserted.isEmpty());
        // The copy without its row goes; the source stays.
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(ImageClinic::filesIn(clinic.images()), QStringList());
        return;
    }
    // No message on success, whatever the setting.
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted[0].name, E + "ine.jpg");
    QCOMPARE(inserted[1].name, E + "ine0.jpg");
    QCOMPARE(clinic.column("SELECT Imagem_Path FROM Exame_Imagem ORDER BY ID_Imagem"),
             (QStringList{E + "ine.jpg", E + "ine0.jpg"}));
    QCOMPARE(ImageClinic::formatOf(clinic.images() + E + "ine0.jpg"), QByteArray("jpeg"));
}

void tst_ExamImageOperations::discKey_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message");
    // field is the RemovableDiskSpecialImageField setting, record the value set on the exam's
    // record, key the expected result and message any text shown. The default field reads the
    // record; a single space counts as not configured; ../P77 is refused for its folder part.
    for (const QString &e : TestDatabases::engines()) {
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name))) << e;
        };
        row("default field") << QString() << "P77" << "P77" << QString();
        row("exam number") << "Número Exame" << "P77" << E << QString();
        row("any file") << "*" << QString() << "*" << QString();
        row("empty value") << "Prontuário" << QString() << QString()
                           << "O campo Prontuário não foi preenchido, preencha e tente outra vez.";
        row("not configured") << " " << "P77" << QString()
                              << "Configure em Padrão|Inserir imagem especial qual campo do cadastro faz parte do nome "
                                 "da imagem.";
        row("not a plain name") << "Prontuário" << "../P77" << QString() << "Caracteres inválidos no nome do arquivo.";
    }
}

void tst_ExamImageOperations::discKey()
{
    QFETCH(QString, engine);
    QFETCH(QString, field);
    QFETCH(QString, record);
    QFETCH(QString, key);
    QFETCH(QString, message);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    // examRow sets up exam E with record as the value the key may be read from.
    clinic.examRow(E, record);
    QTemporaryDir settingsDir;
    SettingsStore settings(settingsDir.filePath("usuario.ini"));
    if (!field.isEmpty())
        settings.setText(SettingKeys::RemovableDiskSpecialImageField, field);
    ScriptedMessageService messages;
    ExamImageOperations images(fresh.db(), clinic.context(), &settings);

    QCOMPARE(images.removableDiscKey(), key);
    QCOMPARE(messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // The wildcard key matches any JPEG; any other key must appear inside the name, e.g. P77 gives
    // *P77*.jpg and the filter JPG (*P77*.JPG)|*P77*.JPG.
    if (key == "*") {
        QCOMPARE(ExamImageOperations::removableDiscPattern(key), QStringLiteral("*.jpg"));
        QCOMPARE(ExamImageOperations::removableDiscFilter(key), QStringLiteral("JPG (*.JPG)|*.JPG"));
    } else if (!key.isEmpty()) {
        QCOMPARE(ExamImageOperations::removableDiscPattern(key), "*" + key + "*.jpg");
        QCOMPARE(ExamImageOperations::removableDiscFilter(key), "JPG (*" + key + "*.JPG)|*" + key + "*.JPG");
    }
}

void tst_ExamImageOperations::exportFiles_data()
{
    // No engine column, since these rows touch files only. where names the folder the source is
    // written into, empty meaning nowhere; expected names that folder on success, or gives the
    // message with %img% and %arquivo% standing for folder plus exam prefix.
    QTest::addColumn<bool>("video");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("expected");   // the folder of the source, or the message
    QTest::newRow("image") << false << "img" << "img";
    QTest::newRow("missing image") << false << QString()
                                   << "A imagem '%img%001.jpg' não foi localizada, selecione uma imagem válida.";
    QTest::newRow("local clip") << true << "avi" << "avi";
    QTest::newRow("archived clip") << true << "arquivo" << "arquivo";
    QTest::newRow("missing clip") << true << QString() << "O arquivo '%arquivo%001.avi' não foi localizado.";
}

// "Salvar como" copies the image, or a video still's clip from this computer
// or the archive; a missing file is named in the message.
void tst_ExamImageOperations::exportFiles()
{
    QFETCH(bool, video);
    QFETCH(QString, where);
    QFETCH(QString, expected);
    // An empty QSqlDatabase is enough here; the checks look only at files and messages.
    ImageClinic clinic(QSqlDatabase{});
    const QString name = E + (video ? "001.avi" : "001.jpg");
    if (!where.isEmpty())
        ImageClinic::writeJpeg(clinic.folder(where) + name, Qt::magenta);
    ScriptedMessageService messages;
    ExamImageOperations images(QSqlDatabase{}, clinic.context());
    // The tag always names the .jpg still with id 5; with the video flag set, saveAs copies the
    // E001.avi clip instead, from the local or the archive folder.
    const QString tag = BasVellumar::BuildImageTag(clinic.images() + E + "001.jpg", 5, false, video, QString(), QString());
    const QString target = clinic.folder("destino") + "copia.jpg";

    const bool saved = images.saveAs(tag, target);
    // saveAs succeeds exactly when a source was written.
    QCOMPARE(saved, !where.isEmpty());
    if (saved) {
        QCOMPARE(bytesOf(target), bytesOf(clinic.folder(where) + name));
        QCOMPARE(messages.texts(), QStringList());
    } else {
        QString text = expected;
        text.replace("%img%", clinic.images() + E).replace("%arquivo%", clinic.archive() + E);
        QCOMPARE(messages.texts(), QStringList{text});
        // No target file is left behind on failure.
        QVERIFY(!QFileInfo::exists(target));
    }
}

void tst_ExamImageOperations::saveToFolder_data()
{
    // answer is the reply to the overwrite question; the missing-source question is always
    // answered Yes first.
    QTest::addColumn<int>("answer");
    QTest::newRow("replace") << int(MessageService::Yes);
    QTest::newRow("keep") << int(MessageService::No);
}

// An existing target asks; No skips only that file. A missing source with
// more to come asks whether to go on.
void tst_ExamImageOperations::saveToFolder()
{
    QFETCH(int, answer);
    ImageClinic clinic(QSqlDatabase{});
    const QString target = clinic.folder("destino");
    ImageClinic::writeJpeg(clinic.images() + E + "001.jpg", Qt::red);
    ImageClinic::writeJpeg(clinic.images() + E + "002.jpg", Qt::green);
    // The target already holds a different 002, so copying it asks; before keeps its bytes for the
    // No case.
    ImageClinic::writeJpeg(target + E + "002.jpg", Qt::blue);
    const QByteArray before = bytesOf(target + E + "002.jpg");
    ScriptedMessageService messages;
    messages.answer(MessageService::Yes);
    messages.answer(MessageService::Button(answer));
    ExamImageOperations images(QSqlDatabase{}, clinic.context());
    auto tagOf = [&](const QString &name) {
        return BasVellumar::BuildImageTag(clinic.images() + name, 1, false, false, QString(), QString());
    };

    // Slots 0 to 2 name 001, 002 and a missing 003; slot 3 is empty and yields nothing.
    const QStringList written = images.saveToFolder(
        {{0, tagOf(E + "001.jpg")}, {1, tagOf(E + "002.jpg")}, {2, tagOf(E + "003.jpg")}, {3, QString()}},
        clinic.folder("destino"));
    // The missing 003 is asked about first, then the overwrite of 002, which is the order the
    // queued answers are used in.
    QCOMPARE(messages.texts(),
             (QStringList{"O arquivo '" + clinic.images() + E + "003.jpg' não foi localizada. Deseja continuar copiando?.",
                          "Na pasta '" + target + "' já existe o arquivo '" + E + "002.jpg'. Deseja substituir o "
                                                                                  "arquivo existente?"}));
    QCOMPARE(ImageClinic::filesIn(target), (QStringList{E + "001.jpg", E + "002.jpg"}));
    QCOMPARE(bytesOf(target + E + "001.jpg"), bytesOf(clinic.images() + E + "001.jpg"));
    if (answer == MessageService::Yes) {
        // With Yes the overwritten 002 is listed first, then 001.
        QCOMPARE(written, (QStringList{target + E + "002.jpg", target + E + "001.jpg"}));
        QCOMPARE(bytesOf(target + E + "002.jpg"), bytesOf(clinic.images() + E + "002.jpg"));
    } else {
        QCOMPARE(written, QStringList{target + E + "001.jpg"});
        // With No the old 002 keeps its bytes and only 001 is written.
        QCOMPARE(bytesOf(target + E + "002.jpg"), before);
    }
}

QTEST_MAIN(tst_ExamImageOperations)
#include "tst_examimageoperations.moc"
