/*
 * Tests ExamStripImages::build, which reads an exam's images from the database and writes XML that
 * ThumbnailLoader reads back. For each image, build chooses the file to show: the images folder, a
 * backup disc folder returned by a prompt callback, or a placeholder. The tag keeps the expected
 * path even when the placeholder is shown. choices varies the exam row and its Copiar_Mover value
 * across engines; noImages covers an exam without images and a failed query.
 */
#include "app/MessageService.h"
#include "data/schema/SchemaBuilder.h"
#include "media/view/ExamStripImages.h"
#include "media/view/ThumbnailLoader.h"
#include "TestDatabases.h"
#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kExam = QStringLiteral("24000001AP");

// Any failed statement stops the whole run with qFatal; the returned insert id goes unused, and
// ids are read with MAX instead.
qint64 insert(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.lastInsertId().toLongLong();
}

// Creates the parent folders and a one-byte file; the checks below look only at paths.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write("x");
}

} // namespace

class TestExamStripImages : public QObject
{
    Q_OBJECT

private slots:
    void choices_data();
    void choices();
    void noImages_data();
    void noImages();
};

void TestExamStripImages::choices_data()
{
    QTest::addColumn<QString>("engine");
    // examRow: whether an Exame row exists; copyMove: its Copiar_Mover value, invalid for SQL
    // NULL; discChosen: whether the prompt returns the disc folder.
    QTest::addColumn<bool>("examRow");
    QTest::addColumn<QVariant>("copyMove");
    QTest::addColumn<bool>("discChosen");
    // Files shown for a (present), b and d (on the disc only) and c (nowhere);
    // "P" is the placeholder, "D" the disc folder, "I" the images folder.
    QTest::addColumn<QStringList>("shown");
    // How many times the disc prompt must be called.
    QTest::addColumn<int>("prompts");
    for (const QString &e : TestDatabases::engines()) {
        // Only a is found, in the images folder; the other three show the placeholder.
        const QStringList placeholders{QStringLiteral("I"), QStringLiteral("P"), QStringLiteral("P"), QStringLiteral("P")};
        QTest::newRow(qPrintable(e + QStringLiteral(" copied"))) << e << true << QVariant(0) << true << placeholders << 0;
        QTest::newRow(qPrintable(e + QStringLiteral(" never backed up"))) << e << true << QVariant() << true << placeholders << 0;
        QTest::newRow(qPrintable(e + QStringLiteral(" no exam row"))) << e << false << QVariant() << true << placeholders << 0;
        // Moved with the disc chosen: b and d come from the disc and c, which exists nowhere,
        // shows the placeholder; one prompt covers both disc files.
        QTest::newRow(qPrintable(e + QStringLiteral(" moved, disc chosen")))
            << e << true << QVariant(1) << true
            << QStringList{QStringLiteral("I"), QStringLiteral("D"), QStringLiteral("P"), QStringLiteral("D")} << 1;
        // Cancelling the single prompt leaves the placeholders.
        QTest::newRow(qPrintable(e + QStringLiteral(" moved, cancelled"))) << e << true << QVariant(1) << false << placeholders << 1;
    }
}

// Which file each thumbnail shows, and that its tag keeps the expected path.
void TestExamStripImages::choices()
{
    QFETCH(QString, engine);
    QFETCH(bool, examRow);
    QFETCH(QVariant, copyMove);
    QFETCH(bool, discChosen);
    QFETCH(QStringList, shown);
    QFETCH(int, prompts);
    VL_FRESH_DB(fresh, engine);
    QString schemaError;
    QVERIFY2(SchemaBuilder::apply(fresh.db(), SchemaTarget::Shared, &schemaError), qPrintable(schemaError));
    const QSqlDatabase db = fresh.db();

    QTemporaryDir dir;
    const ExamStripImages::Folders folders = TestFolders::strip(
        dir.filePath(QStringLiteral("img/")), dir.filePath(QStringLiteral("orig/")), dir.filePath(QStringLiteral("pics/")));
    const QString disc = dir.filePath(QStringLiteral("disc/VELLUMAR20/JPGBK/"));
    // a and its original are present; b and d exist only on the disc; c and orig_b.jpg exist
    // nowhere.
    touch(folders.images + QStringLiteral("a.jpg"));
    touch(folders.uneditedImages + QStringLiteral("orig_a.jpg"));
    touch(disc + QStringLiteral("b.jpg"));
    touch(disc + QStringLiteral("d.jpg"));

    if (examRow)
        insert(db, QStringLiteral("INSERT INTO Exame (Número_Exame, Copiar_Mover, Drive_BackUp, Disco_BackUp) VALUES (?, ?, ?, ?)"),
               {kExam, copyMove.isValid() ? copyMove : QVariant(QMetaType(QMetaType::Int)), QStringLiteral("E:"),
                QStringLiteral("Disco 7")});
    // The general page is inserted even in the row without an exam row.
    insert(db, QStringLiteral("INSERT INTO Exame_Página (Número_Exame, Num_Página, Num_Layout, ID_Usuário) VALUES (?, -1, -1, 1)"),
           {kExam});
    QSqlQuery max(db);
    QVERIFY(max.exec(QStringLiteral("SELECT MAX(ID_Página) FROM Exame_Página")) && max.next());
    const qint64 pageId = max.value(0).toLongLong();
    // Releases the query before the next inserts.
    max.finish();
    QList<qint64> ids;
    // b is stored with spaces around it; the request and the paths expect the trimmed b.jpg.
    for (const QString &name : {QStringLiteral("a.jpg"), QStringLiteral(" b.jpg "), QStringLiteral("c.jpg"), QStringLiteral("d.jpg")}) {
        insert(db, QStringLiteral("INSERT INTO Exame_Imagem (ID_Página, Imagem_Path, Video, ID_Usuário) VALUES (?, ?, ?, 1)"),
               {pageId, name, name == QLatin1String("c.jpg") ? 1 : 0});
        QSqlQuery id(db);
        QVERIFY(id.exec(QStringLiteral("SELECT MAX(ID_Imagem) FROM Exame_Imagem")) && id.next());
        ids << id.value(0).toLongLong();
    }
    insert(db, QStringLiteral("INSERT INTO ApliqueXML (Id_Imagem, ApliqueXML) VALUES (?, ?)"), {ids[0], QStringLiteral("<Aplique><p/></Aplique>")});
    // b's overlay is unclosed; the loader reads it back as <Aplique></Aplique>.
    insert(db, QStringLiteral("INSERT INTO ApliqueXML (Id_Imagem, ApliqueXML) VALUES (?, ?)"), {ids[1], QStringLiteral("<Aplique>")});
    insert(db, QStringLiteral("INSERT INTO Exame_Imagem_Original (Id_Imagem, Imagem_Path) VALUES (?, ?)"), {ids[0], QStringLiteral("orig_a.jpg")});
    // b's original row names a file that does not exist; c and d have no original row.
    insert(db, QStringLiteral("INSERT INTO Exame_Imagem_Original (Id_Imagem, Imagem_Path) VALUES (?, ?)"), {ids[1], QStringLiteral("orig_b.jpg")});

    QList<ExamStripImages::BackupDisc> asked;
    // Records every request; an empty string stands for a cancelled prompt.
    const auto prompt = [&](const ExamStripImages::BackupDisc &request) {
        asked << request;
        return discChosen ? disc : QString();
    };
    ScriptedMessageService messages;
    QString xml;
    // build succeeds without any message in every row.
    QVERIFY(ExamStripImages::build(db, kExam, folders, prompt, &xml));
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(asked.size(), prompts);
    if (prompts) {
        // The request names b trimmed, not copied, with the drive and disc label from the exam
        // row.
        QCOMPARE(asked.first().storedName, QStringLiteral("b.jpg"));
        QVERIFY(!asked.first().copied);
        QCOMPARE(asked.first().drive, QStringLiteral("E:"));
        QCOMPARE(asked.first().disc, QStringLiteral("Disco 7"));
    }

    ThumbnailLoader loader;
    QVERIFY(loader.load(xml));
    QCOMPARE(loader.count(), 4);
    const QString placeholder = ExamStripImages::placeholderPath(folders);
    const QStringList names{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg"), QStringLiteral("d.jpg")};
    for (int i = 0; i < 4; ++i) {
        const QString code = shown.at(i);
        const QString expected = code == QLatin1String("I") ? folders.images + names[i]
                                 : code == QLatin1String("D") ? disc + names[i]
                                                              : placeholder;
        // The shown file is compared after cleanPath.
        QCOMPARE(loader.entry(i).file, QDir::cleanPath(expected));
        // A placeholder keeps the expected path in the tag, so the image can still be placed.
        QCOMPARE(loader.entry(i).tagPath, code == QLatin1String("P") ? folders.images + names[i] : expected);
        // Ids and video flags pass through in insertion order.
        QCOMPARE(loader.entry(i).id, ids[i]);
        QCOMPARE(loader.entry(i).video, i == 2);
    }
    QCOMPARE(loader.entry(0).overlay, QStringLiteral("<Aplique><p/></Aplique>"));
    QCOMPARE(loader.entry(1).overlay, QStringLiteral("<Aplique></Aplique>"));
    QCOMPARE(loader.entry(0).originalTag, folders.uneditedImages + QStringLiteral("orig_a.jpg"));
    // A missing original file shows the placeholder; no original row gives an empty tag.
    QCOMPARE(loader.entry(1).originalTag, placeholder);
    QCOMPARE(loader.entry(2).originalTag, QString());
}

void TestExamStripImages::noImages_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// An exam without images gives no text; a broken database shows the failure.
void TestExamStripImages::noImages()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    QString schemaError;
    QVERIFY2(SchemaBuilder::apply(fresh.db(), SchemaTarget::Shared, &schemaError), qPrintable(schemaError));
    ScriptedMessageService messages;
    // Preset to "old" to show that build clears the text when there are no images.
    QString xml = QStringLiteral("old");
    // With no images, empty folders and an empty prompt are enough.
    QVERIFY(ExamStripImages::build(fresh.db(), kExam, {}, {}, &xml));
    QCOMPARE(xml, QString());

    QSqlQuery drop(fresh.db());
    // Without ApliqueXML the query fails: build returns false and shows exactly one message with
    // the error text.
    QVERIFY(drop.exec(QStringLiteral("DROP TABLE ApliqueXML")));
    QVERIFY(!ExamStripImages::build(fresh.db(), kExam, {}, {}, &xml));
    QCOMPARE(messages.texts().size(), 1);
    QVERIFY(messages.lastText().startsWith(QStringLiteral("Ao abrir a tabela para carregar as imagens, ocorreu o seguinte erro:\n\n")));
}

QTEST_MAIN(TestExamStripImages)
#include "tst_examstripimages.moc"
