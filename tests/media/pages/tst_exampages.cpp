/*
 * Tests for ExamPages cover finding an exam's general page, saving a layout document into report
 * pages, picking a free image file name, and building the document that clsLaudo shows. The Clinic
 * helper writes rows straight into the exam tables and reads them back, so each test builds its
 * own pages and images and then checks the tables rather than only what ExamPages returns. Every
 * case runs once per database engine on a fresh schema. kExam is the exam under test; rows for
 * kOther show that ExamPages leaves other exams alone, and Clinic stores its rows under kOtherUser
 * so a row written by ExamPages, under kUser, can be told apart.
 */
#include "app/MessageService.h"
#include "app/SettingsStore.h"
#include "data/Database.h"
#include "data/schema/SchemaBuilder.h"
#include "media/pages/clsLaudo.h"
#include "media/pages/ExamPages.h"
#include "TestDatabases.h"
#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kExam = QStringLiteral("24000001AP");
const QString kOther = QStringLiteral("24000002AP");
const int kUser = 7;
const int kOtherUser = 3;

// Every table a page save may touch, read in a stable order.
const QStringList kTables = {
    QStringLiteral("Exame_Página"), QStringLiteral("Exame_Imagem"), QStringLiteral("ApliqueXML"),
    QStringLiteral("Aplique"), QStringLiteral("Exame_Imagem_Original"), QStringLiteral("Exame_Imagem_Backup"),
};

// Writes and reads the exam tables with plain SQL over one connection; a failed insert stops the
// whole run through qFatal, so a broken setup cannot pass quietly.
class Clinic
{
public:
    explicit Clinic(QSqlDatabase db) : m_db(std::move(db)) {}

    qint64 insert(const QString &table, const QStringList &columns, const QVariantList &values)
    {
        // One placeholder per column, so values must come in the same order as columns.
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec())
            qFatal("%s: %s", qPrintable(table), qPrintable(q.lastError().text()));
        return q.lastInsertId().toLongLong();
    }

    qint64 page(const QString &exam, int number, int layout)
    {
        insert(QStringLiteral("Exame_Página"), {QStringLiteral("Número_Exame"), QStringLiteral("Num_Página"),
                                                QStringLiteral("Num_Layout"), QStringLiteral("ID_Usuário")},
               {exam, number, layout, kOtherUser});
        // The page id is read back as the largest ID_Página rather than from insert's return
        // value; that is the new row only while ids keep growing.
        return scalar(QStringLiteral("SELECT MAX(ID_Página) FROM Exame_Página")).toLongLong();
    }

    // An image with its overlays, unedited copy and disc backup.
    qint64 image(qint64 pageId, const QString &name, bool withDependents, bool video = false)
    {
        insert(QStringLiteral("Exame_Imagem"), {QStringLiteral("ID_Página"), QStringLiteral("Imagem_Path"),
                                                QStringLiteral("Imagem_Descritivo"), QStringLiteral("Video"),
                                                QStringLiteral("ID_Usuário")},
               {pageId, name, QStringLiteral("{\\rtf1 %1}").arg(name), video ? 1 : 0, kOtherUser});
        const qint64 id = scalar(QStringLiteral("SELECT MAX(ID_Imagem) FROM Exame_Imagem")).toLongLong();
        if (withDependents) {
            // Each dependent text embeds the image name, so rows of different images never compare
            // equal.
            insert(QStringLiteral("ApliqueXML"), {QStringLiteral("Id_Imagem"), QStringLiteral("ApliqueXML")},
                   {id, QStringLiteral("<x>%1</x>").arg(name)});
            insert(QStringLiteral("Aplique"), {QStringLiteral("Id_Imagem"), QStringLiteral("Aplique")},
                   {id, QStringLiteral("old ") + name});
            insert(QStringLiteral("Exame_Imagem_Original"), {QStringLiteral("Id_Imagem"), QStringLiteral("Imagem_Path")},
                   {id, QStringLiteral("orig_") + name});
            insert(QStringLiteral("Exame_Imagem_Backup"), {QStringLiteral("Id_Imagem"), QStringLiteral("ID_DiscoBackup")},
                   {id, 5});
        }
        return id;
    }

    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return TestDatabases::scalar(m_db, sql, values); }

    QStringList column(const QString &sql, const QVariantList &values = {}) { return TestDatabases::column(m_db, sql, values); }

    // The whole content of the tables, to show that nothing changed.
    QStringList snapshot()
    {
        // Each row becomes table|col|col..., sorted by its first column, so two snapshots are
        // equal only if every row of every listed table is unchanged.
        QStringList out;
        for (const QString &table : kTables) {
            QSqlQuery q(m_db);
            q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
            while (q.next()) {
                QStringList row{table};
                for (int c = 0; c < q.record().count(); ++c)
                    row << q.value(c).toString();
                out << row.join(QLatin1Char('|'));
            }
        }
        return out;
    }

    // The images of report page n of the exam, in slot order.
    QStringList pageImages(const QString &exam, int number)
    {
        // Sorted by image id, which gives slot order for rows a save inserts one at a time.
        return column(QStringLiteral("SELECT I.Imagem_Path FROM Exame_Imagem I INNER JOIN Exame_Página P "
                                     "ON P.ID_Página = I.ID_Página WHERE P.Número_Exame = ? AND P.Num_Página = ? "
                                     "ORDER BY I.ID_Imagem"),
                      {exam, number});
    }

    qint64 imageId(const QString &exam, const QString &name)
    {
        return scalar(QStringLiteral("SELECT I.ID_Imagem FROM Exame_Imagem I INNER JOIN Exame_Página P "
                                     "ON P.ID_Página = I.ID_Página WHERE P.Número_Exame = ? AND I.Imagem_Path = ?"),
                      {exam, name})
            .toLongLong();
    }

    // The dependent rows of an image id, one text per table.
    QStringList dependents(qint64 id)
    {
        // A table with no row for the id yields an empty string in its place, so an id whose rows
        // have moved gives four empty strings.
        return {scalar(QStringLiteral("SELECT ApliqueXML FROM ApliqueXML WHERE Id_Imagem = ?"), {id}).toString(),
                scalar(QStringLiteral("SELECT Aplique FROM Aplique WHERE Id_Imagem = ?"), {id}).toString(),
                scalar(QStringLiteral("SELECT Imagem_Path FROM Exame_Imagem_Original WHERE Id_Imagem = ?"), {id}).toString(),
                scalar(QStringLiteral("SELECT ID_DiscoBackup FROM Exame_Imagem_Backup WHERE Id_Imagem = ?"), {id}).toString()};
    }

private:
    QSqlDatabase m_db;
};

QString doc(const QString &body)
{
    // Wraps page elements in the root element of a layout document.
    return QStringLiteral("<layoutsdeimpressao>") + body + QStringLiteral("</layoutsdeimpressao>");
}

} // namespace

class TestExamPages : public QObject
{
    Q_OBJECT

private slots:
    void generalPage_data();
    void generalPage();
    void save_data();
    void save();
    void saveByStripId_data();
    void saveByStripId();
    void saveRefused_data();
    void saveRefused();
    void imageName_data();
    void imageName();
    void flashNewExam_data();
    void flashNewExam();
    void flashPages_data();
    void flashPages();

private:
    ExamPages::Context context(const QString &images = QStringLiteral("/img/"), const QString &videos = QString())
    {
        // Paths in the test documents start with the images folder given here, /img/ unless a test
        // passes another.
        return {kExam, kUser, TestFolders::pages(images, videos)};
    }
};

// Declares schemaError in the test's own scope, so a later SchemaBuilder::apply in the same test
// can reuse it.
#define VL_SCHEMA(fresh)                                                                  \
    QString schemaError;                                                                  \
    QVERIFY2(SchemaBuilder::apply(fresh.db(), SchemaTarget::Shared, &schemaError), qPrintable(schemaError))

void TestExamPages::generalPage_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

void TestExamPages::generalPage()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_SCHEMA(fresh);
    Clinic clinic(fresh.db());
    // Another exam's general page and this exam's page 1 already exist, so the call has to add a
    // new row rather than reuse either.
    clinic.page(kOther, -1, -1);
    clinic.page(kExam, 1, 3);

    ExamPages pages(fresh.db(), context());
    const qint64 id = pages.Retorna_Id_Pagina_Geral();
    QVERIFY(id > 0);
    // A second call finds the row the first one made instead of adding another.
    QCOMPARE(pages.Retorna_Id_Pagina_Geral(), id);
    QCOMPARE(clinic.column(QStringLiteral("SELECT ID_Página FROM Exame_Página WHERE Número_Exame = ? AND Num_Página = -1"), {kExam}),
             QStringList{QString::number(id)});
    // The new general page gets number -1, layout -1 and the current user, kUser.
    QCOMPARE(clinic.scalar(QStringLiteral("SELECT Num_Layout FROM Exame_Página WHERE ID_Página = ?"), {id}).toInt(), -1);
    QCOMPARE(clinic.scalar(QStringLiteral("SELECT ID_Usuário FROM Exame_Página WHERE ID_Página = ?"), {id}).toInt(), kUser);
}

void TestExamPages::save_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// Images move from the general page and from an old report page into new
// pages in slot order; every dependent row follows; saving again keeps the
// arrangement with new ids.
void TestExamPages::save()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_SCHEMA(fresh);
    Clinic clinic(fresh.db());
    // Setup: the general page holds a and c with dependents and b without; page 1, layout 4, holds
    // d; page 2, layout 6, is empty.
    const qint64 general = clinic.page(kExam, -1, -1);
    const qint64 a = clinic.image(general, QStringLiteral("a.jpg"), true);
    clinic.image(general, QStringLiteral("b.jpg"), false);
    const qint64 c = clinic.image(general, QStringLiteral("c.jpg"), true, true);
    const qint64 oldPage = clinic.page(kExam, 1, 4);
    clinic.image(oldPage, QStringLiteral("d.jpg"), false);
    clinic.page(kExam, 2, 6);
    // Another exam with an image of the same name stays as it is.
    const qint64 otherGeneral = clinic.page(kOther, -1, -1);
    const qint64 foreign = clinic.image(otherGeneral, QStringLiteral("a.jpg"), true);
    const QStringList aDependents = clinic.dependents(a);
    const QStringList cDependents = clinic.dependents(c);

    ScriptedMessageService messages;
    ExamPages pages(fresh.db(), context());
    // The 'undefined' slot is skipped, so page 1 becomes layout 3 with c then a, and page 2
    // becomes layout 11 with no images.
    const QString document = doc(QStringLiteral("<layout id='3'><obj caminho='/img/c.jpg'/><obj caminho='undefined'/>"
                                                "<obj caminho='/img/a.jpg'/></layout><layout id='11'></layout>"));
    QHash<qint64, qint64> newIds;
    QVERIFY(pages.Layouts_Salvar(document, &newIds));
    QCOMPARE(messages.texts(), QStringList());

    QCOMPARE(clinic.column(QStringLiteral("SELECT Num_Página FROM Exame_Página WHERE Número_Exame = ? ORDER BY Num_Página"), {kExam}),
             (QStringList{QStringLiteral("-1"), QStringLiteral("1"), QStringLiteral("2")}));
    QCOMPARE(clinic.column(QStringLiteral("SELECT Num_Layout FROM Exame_Página WHERE Número_Exame = ? ORDER BY Num_Página"), {kExam}),
             (QStringList{QStringLiteral("-1"), QStringLiteral("3"), QStringLiteral("11")}));
    QCOMPARE(clinic.pageImages(kExam, 1), (QStringList{QStringLiteral("c.jpg"), QStringLiteral("a.jpg")}));
    QCOMPARE(clinic.pageImages(kExam, 2), QStringList());
    // Images the document leaves out, b and old page 1's d, end up on the general page.
    QCOMPARE(clinic.pageImages(kExam, -1), (QStringList{QStringLiteral("b.jpg"), QStringLiteral("d.jpg")}));

    const qint64 newA = clinic.imageId(kExam, QStringLiteral("a.jpg"));
    const qint64 newC = clinic.imageId(kExam, QStringLiteral("c.jpg"));
    // Placed rows are inserted anew in slot order, so c's new id is above its old one and a's is
    // above c's.
    QVERIFY(newC > c && newA > newC);
    // The map holds only the two images the document places; b and d are not in it.
    QCOMPARE(newIds.size(), 2);
    QCOMPARE(newIds.value(a), newA);
    QCOMPARE(newIds.value(c), newC);
    QCOMPARE(clinic.dependents(newA), aDependents);
    QCOMPARE(clinic.dependents(newC), cDependents);
    // The old id keeps neither dependent rows nor its Exame_Imagem row.
    QCOMPARE(clinic.dependents(a), QStringList(4, QString()));
    QCOMPARE(clinic.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Imagem WHERE ID_Imagem IN (?, ?)"), {a, c}).toInt(), 0);
    // The row keeps its comment, video flag and the user who stored it.
    QCOMPARE(clinic.scalar(QStringLiteral("SELECT Imagem_Descritivo FROM Exame_Imagem WHERE ID_Imagem = ?"), {newC}).toString(),
             QStringLiteral("{\\rtf1 c.jpg}"));
    QCOMPARE(clinic.scalar(QStringLiteral("SELECT Video FROM Exame_Imagem WHERE ID_Imagem = ?"), {newC}).toInt(), 1);
    QCOMPARE(clinic.scalar(QStringLiteral("SELECT ID_Usuário FROM Exame_Imagem WHERE ID_Imagem = ?"), {newA}).toInt(), kOtherUser);
    QCOMPARE(clinic.scalar(QStringLiteral("SELECT ID_Página FROM Exame_Imagem WHERE ID_Imagem = ?"), {foreign}).toLongLong(), otherGeneral);
    QCOMPARE(clinic.dependents(foreign).at(2), QStringLiteral("orig_a.jpg"));

    // The same document again: same arrangement, new ids, dependents follow.
    QVERIFY(pages.Layouts_Salvar(document, &newIds));
    QCOMPARE(clinic.pageImages(kExam, 1), (QStringList{QStringLiteral("c.jpg"), QStringLiteral("a.jpg")}));
    const qint64 againA = clinic.imageId(kExam, QStringLiteral("a.jpg"));
    QVERIFY(againA > newA);
    // The second map is keyed by the ids the first save produced.
    QCOMPARE(newIds.value(newA), againA);
    QCOMPARE(clinic.dependents(againA), aDependents);
    // Saving again rewrites the pages in place, so the exam still has three.
    QCOMPARE(clinic.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Página WHERE Número_Exame = ?"), {kExam}).toInt(), 3);
}

void TestExamPages::saveByStripId_data()
{
    // Each engine runs twice: once with the strip naming the second row's id and once with no
    // strip at all.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("withStrip");
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" strip ids"))) << e << true;
        QTest::newRow(qPrintable(e + QStringLiteral(" names only"))) << e << false;
    }
}

// Two rows of one exam under the same name, left by a database from before
// names were unique: the upgrade keeps both, and the strip's id picks the row.
void TestExamPages::saveByStripId()
{
    QFETCH(QString, engine);
    QFETCH(bool, withStrip);
    VL_FRESH_DB(fresh, engine);
    VL_SCHEMA(fresh);
    Clinic clinic(fresh.db());
    const SchemaTable *images = Schema::vellumar().table(QStringLiteral("Exame_Imagem"));
    QString uniqueName;
    // Finds the unique index of Exame_Imagem from its definition and asks SchemaBuilder for its
    // name.
    for (const SchemaIndex &index : images->indexes)
        if (index.unique)
            uniqueName = SchemaBuilder::indexName(*images, index);
    QVERIFY(!uniqueName.isEmpty());
    QSqlQuery drop(fresh.db());
    // With the index gone, two rows of one page can share the name a.jpg.
    QVERIFY2(drop.exec(QStringLiteral("DROP INDEX ") + uniqueName), qPrintable(drop.lastError().text()));
    const qint64 general = clinic.page(kExam, -1, -1);
    const qint64 first = clinic.image(general, QStringLiteral("a.jpg"), false);
    const qint64 second = clinic.image(general, QStringLiteral("a.jpg"), true);
    const QStringList secondDependents = clinic.dependents(second);
    // Applying the schema again must succeed with the duplicates present and leave nothing
    // missing.
    QVERIFY2(SchemaBuilder::apply(fresh.db(), SchemaTarget::Shared, &schemaError), qPrintable(schemaError));
    QVERIFY(SchemaBuilder::missing(fresh.db(), SchemaTarget::Shared).isEmpty());
    // Rows written from now on are unique within the page.
    QSqlQuery again(fresh.db());
    again.prepare(QStringLiteral("INSERT INTO Exame_Imagem (ID_Página, Imagem_Path) VALUES (?, 'a.jpg')"));
    again.addBindValue(general);
    QVERIFY(again.exec());
    // The same insert a second time is refused.
    QVERIFY(!again.exec());
    QSqlQuery drop2(fresh.db());
    // Removes the row just added, so only first and second carry the name a.jpg.
    QVERIFY(drop2.exec(QStringLiteral("DELETE FROM Exame_Imagem WHERE ID_Imagem > %1").arg(second)));

    ExamPages pages(fresh.db(), context());
    QHash<qint64, qint64> newIds;
    const QList<ExamPages::StripImage> strip{{second, QStringLiteral("/img/a.jpg")}};
    QVERIFY(pages.Layouts_Salvar(doc(QStringLiteral("<layout id='1'><obj caminho='/img/a.jpg'/></layout>")), &newIds,
                                 withStrip ? strip : QList<ExamPages::StripImage>()));
    // With the strip its id picks second; by name alone, first is the one moved.
    const qint64 moved = withStrip ? second : first;
    QCOMPARE(newIds.keys(), QList<qint64>{moved});
    // The row that was not picked stays on the general page.
    QCOMPARE(clinic.scalar(QStringLiteral("SELECT ID_Página FROM Exame_Imagem WHERE ID_Imagem = ?"), {withStrip ? first : second})
                 .toLongLong(),
             general);
    if (withStrip)
        QCOMPARE(clinic.dependents(newIds.value(second)), secondDependents);
}

void TestExamPages::saveRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QStringList>("messages");
    // The message names the image path as written in the document.
    const QString missing = QStringLiteral("No banco de dados não foi localizado a imagem '/img/x.jpg', portanto não "
                                           "será possível salvar o layout das páginas.");
    for (const QString &engine : TestDatabases::engines()) {
        // The first page is already rewritten when the second names a missing image.
        QTest::newRow(qPrintable(engine + QStringLiteral(" missing image")))
            << engine
            << doc(QStringLiteral("<layout id='3'><obj caminho='/img/a.jpg'/></layout>"
                                  "<layout id='4'><obj caminho='/img/b.jpg'/><obj caminho='/img/x.jpg'/></layout>"))
            << QStringList{missing};
        // An image of another exam is not this exam's image.
        QTest::newRow(qPrintable(engine + QStringLiteral(" other exam's image")))
            << engine << doc(QStringLiteral("<layout id='3'><obj caminho='/img/e.jpg'/></layout>"))
            << QStringList{QString(missing).replace(QStringLiteral("x.jpg"), QStringLiteral("e.jpg"))};
        // Broken XML and an empty document are refused without any message.
        QTest::newRow(qPrintable(engine + QStringLiteral(" not XML")))
            << engine << QStringLiteral("<layoutsdeimpressao><layout id='3'>") << QStringList();
        QTest::newRow(qPrintable(engine + QStringLiteral(" empty"))) << engine << QString() << QStringList();
    }
}

// A refused save leaves every row and id as it was.
void TestExamPages::saveRefused()
{
    QFETCH(QString, engine);
    QFETCH(QString, document);
    QFETCH(QStringList, messages);
    VL_FRESH_DB(fresh, engine);
    VL_SCHEMA(fresh);
    Clinic clinic(fresh.db());
    const qint64 general = clinic.page(kExam, -1, -1);
    clinic.image(general, QStringLiteral("a.jpg"), true);
    const qint64 page = clinic.page(kExam, 1, 2);
    clinic.image(page, QStringLiteral("b.jpg"), true);
    clinic.image(clinic.page(kOther, -1, -1), QStringLiteral("e.jpg"), false);
    const QStringList before = clinic.snapshot();

    ScriptedMessageService shown;
    ExamPages pages(fresh.db(), context());
    QVERIFY(!pages.Layouts_Salvar(document));
    QCOMPARE(shown.texts(), messages);
    // The snapshot matches even in the missing image case, where page 1 had already been written,
    // so the whole save is undone.
    QCOMPARE(clinic.snapshot(), before);
    // No transaction may stay open after a refusal.
    QVERIFY(!Database::inTransaction(fresh.db()));
}

void TestExamPages::imageName_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("clips");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("expected");

    // all holds every name from kExam001.jpg to kExam999.jpg, numbered with three digits and
    // leading zeros.
    QStringList all;
    for (int n = 1; n <= 999; ++n)
        all << kExam + QStringLiteral("%1.jpg").arg(n, 3, 10, QLatin1Char('0'));
    QStringList allButLast = all;
    allButLast.removeLast();
    const QString p = kExam;

    for (const QString &e : TestDatabases::engines()) {
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name))) << e;
        };
        // Each row gives files in the image folder, clips in the video folder and Exame_Imagem
        // names; the expected name takes the lowest number none of them uses.
        row("nothing taken") << QStringList() << QStringList() << QStringList() << p + QStringLiteral("001.jpg");
        // 002.JPG still takes number 002, so the extension is compared without regard to case.
        row("file taken") << QStringList{p + QStringLiteral("001.jpg"), p + QStringLiteral("002.JPG")} << QStringList()
                          << QStringList() << p + QStringLiteral("003.jpg");
        // A clip named 001.avi in the video folder takes number 001 for images too.
        row("clip taken") << QStringList() << QStringList{p + QStringLiteral("001.avi")} << QStringList()
                          << p + QStringLiteral("002.jpg");
        // A row whose exam prefix is in lower case still takes its number.
        row("row taken") << QStringList() << QStringList() << QStringList{p + QStringLiteral("001.jpg"), p.toLower() + QStringLiteral("002.jpg")}
                         << p + QStringLiteral("003.jpg");
        // Names with letters, another exam's prefix, four digits, .mp4 clips or .bmp rows take no
        // number.
        row("others do not take") << QStringList{p + QStringLiteral("abc.jpg"), QStringLiteral("24000002AP001.jpg"), p + QStringLiteral("0001.jpg")}
                                  << QStringList{p + QStringLiteral("001.mp4")}
                                  << QStringList{QStringLiteral("24000002AP001.jpg"), p + QStringLiteral("001.bmp")}
                                  << p + QStringLiteral("001.jpg");
        // 998 numbers are taken, 500 by files and 498 by rows, so 999 is the one left.
        row("gap after many") << allButLast.mid(0, 500) << QStringList() << allButLast.mid(500) << p + QStringLiteral("999.jpg");
        // With all 999 numbers taken, the answer is an empty name.
        row("none free") << all.mid(0, 998) << QStringList() << all.mid(998) << QString();
    }
}

void TestExamPages::imageName()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, files);
    QFETCH(QStringList, clips);
    QFETCH(QStringList, rows);
    QFETCH(QString, expected);
    VL_FRESH_DB(fresh, engine);
    VL_SCHEMA(fresh);
    Clinic clinic(fresh.db());
    QTemporaryDir dir;
    const QString images = dir.filePath(QStringLiteral("img")) + QLatin1Char('/');
    const QString videos = dir.filePath(QStringLiteral("avi")) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(images) && QDir().mkpath(videos));
    for (const QString &name : files)
        QVERIFY(QFile(images + name).open(QIODevice::WriteOnly));
    for (const QString &name : clips)
        QVERIFY(QFile(videos + name).open(QIODevice::WriteOnly));
    const qint64 general = clinic.page(kExam, -1, -1);
    for (const QString &name : rows)
        clinic.image(general, name, false);

    ExamPages pages(fresh.db(), context(images, videos));
    // The answer is a full path in the images folder, or empty when no number is free.
    QCOMPARE(pages.Nome_Imagem_Laudo(), expected.isEmpty() ? QString() : images + expected);
}

void TestExamPages::flashNewExam_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("expected");
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" 3|5"))) << e << QStringLiteral("3|5")
                                                               << doc(QStringLiteral("<layout id='3'></layout><layout id='5'></layout>"));
        // "11|x" and an empty setting both fall back to layout 11, the same rule clsLaudo uses for
        // its default layouts.
        QTest::newRow(qPrintable(e + QStringLiteral(" 11|x"))) << e << QStringLiteral("11|x")
                                                                << doc(QStringLiteral("<layout id='11'></layout>"));
        QTest::newRow(qPrintable(e + QStringLiteral(" empty"))) << e << QString() << doc(QStringLiteral("<layout id='11'></layout>"));
    }
}

// An exam with only its general page is new: one empty page per default layout.
void TestExamPages::flashNewExam()
{
    QFETCH(QString, engine);
    QFETCH(QString, setting);
    QFETCH(QString, expected);
    VL_FRESH_DB(fresh, engine);
    VL_SCHEMA(fresh);
    Clinic clinic(fresh.db());
    clinic.image(clinic.page(kExam, -1, -1), QStringLiteral("a.jpg"), false);
    // Another exam's page 1 must not make this exam count as having report pages.
    clinic.page(kOther, 1, 4);
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")));
    // The default layouts come from the clsLaudo built on these settings, not from the database.
    settings.setValue(QStringLiteral("ZazudUrodu"), QStringLiteral("layoutsPadrao"), setting);
    clsLaudo laudo(&settings);

    ExamPages pages(fresh.db(), context());
    QVERIFY(pages.Carrega_Pagina_Flash(laudo, {{1, QStringLiteral("/img/a.jpg")}}));
    QCOMPARE(laudo.obterLayoutsdoExame(), expected);
    // A new exam's document is loaded with the new flag set.
    QVERIFY(laudo.documentoNovo());
}

void TestExamPages::flashPages_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// Report pages list the strip's images in slot order; a row without a
// thumbnail adds nothing and a page after a gap in the numbering is not shown.
void TestExamPages::flashPages()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_SCHEMA(fresh);
    Clinic clinic(fresh.db());
    clinic.image(clinic.page(kExam, -1, -1), QStringLiteral("g.jpg"), false);
    // Page 2 is inserted before page 1, so pages must be read in number order rather than row
    // order.
    const qint64 second = clinic.page(kExam, 2, 11);
    const qint64 first = clinic.page(kExam, 1, 3);
    const qint64 c = clinic.image(first, QStringLiteral("c.jpg"), false);
    // b sits between c and A.JPG on page 1; with no strip entry it leaves no slot, so c and A.JPG
    // end up side by side.
    clinic.image(first, QStringLiteral("b.jpg"), false);
    const qint64 a = clinic.image(first, QStringLiteral("A.JPG"), false);
    clinic.image(clinic.page(kExam, 4, 6), QStringLiteral("z.jpg"), false);
    clinic.image(second, QStringLiteral("x.jpg"), false);
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")));
    clsLaudo laudo(&settings);

    ExamPages pages(fresh.db(), context());
    const QList<ExamPages::StripImage> strip{
        {a, QStringLiteral("/img//A.JPG")},
        {0, QStringLiteral("/img/C.jpg")},             // no id: found by name
        {a + 100, QStringLiteral("/img/a.jpg")},       // another image of that name
        {0, QStringLiteral("/img/z.jpg")},
        {c + 1000, QStringLiteral("/img/x.jpg")},       // id of no row of the page
    };
    // A strip id that matches no row of the page is not retried by name, so x does not appear on
    // page 2.
    QVERIFY(pages.Carrega_Pagina_Flash(laudo, strip));
    // Page 1 lists c then A.JPG in row id order, page 2 has layout 11 and no images, and page 4 is
    // absent.
    QCOMPARE(laudo.obterLayoutsdoExame(),
             doc(QStringLiteral("<layout id='3'><obj caminho='/img/C.jpg'/><obj caminho='/img/A.JPG'/></layout>"
                                "<layout id='11'></layout>")));
    // Existing report pages mean the document is not loaded as new.
    QVERIFY(!laudo.documentoNovo());

    ScriptedMessageService messages;
    // An empty exam number is refused with a message.
    ExamPages none(fresh.db(), {QString(), kUser, TestFolders::pages(QStringLiteral("/img/"))});
    QVERIFY(!none.Carrega_Pagina_Flash(laudo, strip));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Escolha um exame.")});
}

QTEST_GUILESS_MAIN(TestExamPages)
#include "tst_exampages.moc"
