/*
 * Checks ImageComment::load and save on each engine the test helpers list, against a fresh shared
 * schema. Image rows are inserted directly and read back by id, so each assertion shows which row
 * a call touched. Two rows share the name a.jpg on different pages, which shows that the id, not
 * the name, selects the row. The last part adds a signed exam that owns page 1, to show save
 * refusing and reporting through the message service.
 */
#include "app/MessageService.h"
#include "components/text/RtfDocuments.h"
#include "data/schema/SchemaBuilder.h"
#include "media/view/ImageComment.h"
#include "TestDatabases.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

// Inserts one image row on the given page and returns its id by reading MAX(ID_Imagem) instead of
// lastInsertId. A failed insert aborts the whole run through qFatal.
qint64 addImage(const QSqlDatabase &db, const QString &name, const QVariant &comment, int page = 1)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO Exame_Imagem (ID_Página, Imagem_Path, Imagem_Descritivo, Video, ID_Usuário) "
                             "VALUES (?, ?, ?, 0, 1)"));
    q.addBindValue(page);
    q.addBindValue(name);
    q.addBindValue(comment);
    if (!q.exec())
        qFatal("%s", qPrintable(q.lastError().text()));
    QSqlQuery id(db);
    id.exec(QStringLiteral("SELECT MAX(ID_Imagem) FROM Exame_Imagem"));
    id.next();
    return id.value(0).toLongLong();
}

// Returns the stored comment of one row, or the marker "<no row>" when the id matches nothing, so
// a missing row can never pass as an empty comment.
QString commentOf(const QSqlDatabase &db, qint64 id)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT Imagem_Descritivo FROM Exame_Imagem WHERE ID_Imagem = ?"));
    q.addBindValue(id);
    q.exec();
    return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
}

} // namespace

class TestImageComment : public QObject
{
    Q_OBJECT

private slots:
    void loadAndSave_data();
    void loadAndSave();
};

void TestImageComment::loadAndSave_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// The comment is read and written on the row of the image's id; a name alone
// is used only without an id. No comment reads as the empty image comment.
void TestImageComment::loadAndSave()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    QString schemaError;
    QVERIFY2(SchemaBuilder::apply(fresh.db(), SchemaTarget::Shared, &schemaError), qPrintable(schemaError));
    const QSqlDatabase db = fresh.db();
    const QString rtf = QStringLiteral("{\\rtf1\\ansi Les\\'e3o}");
    const qint64 first = addImage(db, QStringLiteral("a.jpg"), rtf);
    // The same name on another page (another exam's).
    const qint64 second = addImage(db, QStringLiteral("a.jpg"), QVariant(QMetaType(QMetaType::QString)), 2);
    // This row stores an empty string rather than NULL; both of those load as the empty image
    // comment.
    const qint64 third = addImage(db, QStringLiteral("b.jpg"), QString());

    ScriptedMessageService messages;
    QCOMPARE(ImageComment::load(db, first, QStringLiteral("a.jpg")), rtf);
    QCOMPARE(ImageComment::load(db, second, QStringLiteral("a.jpg")), RtfDocuments::emptyImageComment());
    QCOMPARE(ImageComment::load(db, third, QStringLiteral("b.jpg")), RtfDocuments::emptyImageComment());
    // Id 0 and the unknown id 999 also yield the empty image comment instead of failing.
    QCOMPARE(ImageComment::load(db, 0, QStringLiteral(" b.jpg ")), RtfDocuments::emptyImageComment());
    QCOMPARE(ImageComment::load(db, 999, QStringLiteral("a.jpg")), RtfDocuments::emptyImageComment());

    const QString edited = QStringLiteral("{\\rtf1\\ansi Novo}");
    // Saving by the second row's id changes only that row, although the first row carries the same
    // name.
    QVERIFY(ImageComment::save(db, second, QStringLiteral("a.jpg"), edited));
    QCOMPARE(commentOf(db, second), edited);
    QCOMPARE(commentOf(db, first), rtf);
    // With id 0 the name b.jpg is used, which reaches the third row.
    QVERIFY(ImageComment::save(db, 0, QStringLiteral("b.jpg"), edited));
    QCOMPARE(commentOf(db, third), edited);
    // An unknown id makes save return false without showing any message, as the empty message list
    // confirms.
    QVERIFY(!ImageComment::save(db, 999, QStringLiteral("a.jpg"), edited));
    QCOMPARE(messages.texts(), QStringList());

    // The exam of page 1 is signed meanwhile on another workstation: the
    // comment stays as signed and the user is told.
    QSqlQuery sign(db);
    // Page 1, which holds the first image, now belongs to an exam whose Assinatura is 1, so saving
    // that image's comment is refused.
    QVERIFY(sign.exec(QStringLiteral("INSERT INTO Exame (Número_Exame, Tipo_Exame, Assinatura) VALUES ('24000001AP', 1, 1)")));
    QVERIFY(sign.exec(QStringLiteral("INSERT INTO Exame_Página (ID_Página, Número_Exame, Num_Página, Num_Layout) "
                                     "VALUES (1, '24000001AP', 1, 2)")));
    QVERIFY(!ImageComment::save(db, first, QStringLiteral("a.jpg"), edited));
    QCOMPARE(commentOf(db, first), rtf);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("O exame já está assinado, portanto não será possível modificá-lo")});
}

QTEST_MAIN(TestImageComment)
#include "tst_imagecomment.moc"
