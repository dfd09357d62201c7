/*
 * Tests PageSaving in two parts: the pure saveOnLeave decision, and Salva_Pagina_Ativa writing the
 * arrangement of a clsLaudo attached to a ReportView into Exame_Página and Exame_Imagem on each
 * engine. Each database case seeds a general page row (page and layout -1) holding one image,
 * named a.jpg. It snapshots both tables, runs the save, and compares snapshots to tell whether
 * anything was written. Messages are captured by ScriptedMessageService, or by LockProbeMessages,
 * which also records whether a message appeared while locks were held. The view is attached before
 * the document is loaded in every case.
 */
#include "app/MessageService.h"
#include "app/StringTable.h"
#include "data/schema/SchemaBuilder.h"
#include "media/pages/clsLaudo.h"
#include "media/view/PageSaving.h"
#include "media/view/ReportView.h"
#include "TestDatabases.h"
#include "TestFolders.h"
#include "LockProbeMessages.h"
#include "data/Database.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {

// The exam number used by every seeded row and context.
const QString kExam = QStringLiteral("24000001AP");

// Runs one prepared statement with positional binds and returns lastInsertId. Any failure aborts
// the run with qFatal, naming the SQL. It also runs an UPDATE, where the returned id is ignored.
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

// Flattens each row of both tables, ordered by the first column, into a string such as
// "Exame_Imagem|1|1|a.jpg|..." joined by '|'. Comparing two snapshots shows whether a call wrote
// anything without knowing which columns it touches.
QStringList snapshot(const QSqlDatabase &db)
{
    QStringList out;
    for (const QString &table : {QStringLiteral("Exame_Página"), QStringLiteral("Exame_Imagem")}) {
        QSqlQuery q(db);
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

// Wraps layout elements in the layoutsdeimpressao root element that clsLaudo reads.
QString doc(const QString &body)
{
    return QStringLiteral("<layoutsdeimpressao>") + body + QStringLiteral("</layoutsdeimpressao>");
}

} // namespace

class TestPageSaving : public QObject
{
    Q_OBJECT

private slots:
    void leaveDecision_data();
    void leaveDecision();
    void save_data();
    void save();
    void signedMeanwhile_data();
    void signedMeanwhile();
};

void TestPageSaving::leaveDecision_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("examSigned");
    QTest::addColumn<bool>("mayChangeSigned");
    QTest::addColumn<bool>("save");
    // The expected answer is true only for a changed page whose exam is unsigned or whose user may
    // change signed exams. For example, changed, signed and without permission gives false.
    QTest::newRow("unchanged, unsigned") << false << false << false << false;
    QTest::newRow("unchanged, unsigned, with permission") << false << false << true << false;
    QTest::newRow("unchanged, signed") << false << true << false << false;
    QTest::newRow("unchanged, signed, with permission") << false << true << true << false;
    QTest::newRow("changed, unsigned") << true << false << false << true;
    QTest::newRow("changed, unsigned, with permission") << true << false << true << true;
    QTest::newRow("changed, signed") << true << true << false << false;
    QTest::newRow("changed, signed, with permission") << true << true << true << true;
}

void TestPageSaving::leaveDecision()
{
    QFETCH(bool, changed);
    QFETCH(bool, examSigned);
    QFETCH(bool, mayChangeSigned);
    QFETCH(bool, save);
    QCOMPARE(PageSaving::saveOnLeave(changed, examSigned, mayChangeSigned), save);
}

void TestPageSaving::save_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("exam");
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("written");
    // This document places /img/a.jpg, which matches the seeded a.jpg under the /img/ folder given
    // in the context.
    const QString good = doc(QStringLiteral("<layout id='1'><obj caminho='/img/a.jpg'/></layout>"));
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" saved"))) << e << kExam << false << good << true << QStringList() << true;
        // An empty exam number, an exam still being added and an empty document each return true
        // yet write nothing.
        QTest::newRow(qPrintable(e + QStringLiteral(" no exam"))) << e << QString() << false << good << true << QStringList() << false;
        QTest::newRow(qPrintable(e + QStringLiteral(" new exam being added"))) << e << kExam << true << good << true << QStringList()
                                                                               << false;
        QTest::newRow(qPrintable(e + QStringLiteral(" no document"))) << e << kExam << false << QString() << true << QStringList()
                                                                      << false;
        // A truncated document returns false with the string-table message st(4880) and writes
        // nothing.
        QTest::newRow(qPrintable(e + QStringLiteral(" unreadable document")))
            << e << kExam << false << QStringLiteral("<layoutsdeimpressao><layout id='1'>") << false << QStringList{st(4880)}
            << false;
        // A path with no Exame_Imagem row returns false with a message naming the full path, and
        // nothing is written.
        QTest::newRow(qPrintable(e + QStringLiteral(" image not in the database")))
            << e << kExam << false << doc(QStringLiteral("<layout id='1'><obj caminho='/img/x.jpg'/></layout>")) << false
            << QStringList{QStringLiteral("No banco de dados não foi localizado a imagem '/img/x.jpg', portanto não será "
                                          "possível salvar o layout das páginas.")}
            << false;
    }
}

// Salva_Página_Ativa reports a save that did not happen, so the caller stops,
// and leaves the rows as they were.
void TestPageSaving::save()
{
    QFETCH(QString, engine);
    QFETCH(QString, exam);
    QFETCH(bool, adding);
    QFETCH(QString, document);
    QFETCH(bool, result);
    QFETCH(QStringList, messages);
    QFETCH(bool, written);
    VL_FRESH_DB(fresh, engine);
    QString schemaError;
    QVERIFY2(SchemaBuilder::apply(fresh.db(), SchemaTarget::Shared, &schemaError), qPrintable(schemaError));
    const QSqlDatabase db = fresh.db();
    // The general page row (-1, -1) owns the stored image; the numbered pages a save writes are
    // separate rows.
    insert(db, QStringLiteral("INSERT INTO Exame_Página (Número_Exame, Num_Página, Num_Layout, ID_Usuário) VALUES (?, -1, -1, 3)"),
           {kExam});
    QSqlQuery page(db);
    QVERIFY(page.exec(QStringLiteral("SELECT MAX(ID_Página) FROM Exame_Página")) && page.next());
    insert(db, QStringLiteral("INSERT INTO Exame_Imagem (ID_Página, Imagem_Path, Video, ID_Usuário) VALUES (?, 'a.jpg', 0, 3)"),
           {page.value(0)});
    // Releases the SELECT's result set so it is not left open on the connection while the snapshot
    // and the save run.
    page.finish();
    const QStringList before = snapshot(db);

    clsLaudo laudo;
    ReportView view;
    view.attach(&laudo);
    laudo.carregarLayoutsdoExame(document, false);
    // The canvas hands out what it holds; an empty or unreadable text comes
    // from clsLaudo as it was given.
    if (view.pageCount() == 0)
        laudo.setCanvas(nullptr);
    else
        QVERIFY(view.addPage(11));

    ScriptedMessageService shown;
    // The context carries the exam number, user 7 and the pages folder; adding marks an exam that
    // is still being added.
    QCOMPARE(PageSaving::Salva_Pagina_Ativa(db, {exam, 7, TestFolders::pages(QStringLiteral("/img/"))}, laudo, adding), result);
    QCOMPARE(shown.texts(), messages);
    // written is judged on the whole-table snapshots, so any changed, added or removed row counts.
    QCOMPARE(snapshot(db) != before, written);
    // Only a save counts the arrangement as stored.
    if (view.pageCount() > 0)
        QCOMPARE(view.isChanged(), !written);
}

void TestPageSaving::signedMeanwhile_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("shownSigned");
    QTest::addColumn<QVariant>("signature");
    QTest::addColumn<bool>("saved");
    for (const QString &e : TestDatabases::engines()) {
        // Opened unsigned, signed since on another workstation.
        QTest::newRow(qPrintable(e + QStringLiteral(" signed elsewhere"))) << e << false << QVariant(1) << false;
        // Opened signed by a user who may change signed reports.
        QTest::newRow(qPrintable(e + QStringLiteral(" shown signed"))) << e << true << QVariant(1) << true;
        // A stored Assinatura of 0, or of NULL in the next row, lets the save through when the
        // window showed the exam unsigned.
        QTest::newRow(qPrintable(e + QStringLiteral(" still unsigned"))) << e << false << QVariant(0) << true;
        QTest::newRow(qPrintable(e + QStringLiteral(" never signed"))) << e << false << QVariant() << true;
    }
}

// The pages of an exam the window shows unsigned are not written once another
// workstation signed it: the user is told, after the transaction ended, and
// the signed report keeps its pages.
void TestPageSaving::signedMeanwhile()
{
    QFETCH(QString, engine);
    QFETCH(bool, shownSigned);
    QFETCH(QVariant, signature);
    QFETCH(bool, saved);
    VL_FRESH_DB(fresh, engine);
    QString schemaError;
    QVERIFY2(SchemaBuilder::apply(fresh.db(), SchemaTarget::Shared, &schemaError), qPrintable(schemaError));
    const QSqlDatabase db = fresh.db();
    // The Exame row starts with no signature; only the second connection sets one.
    insert(db, QStringLiteral("INSERT INTO Exame (Número_Exame) VALUES (?)"), {kExam});
    insert(db, QStringLiteral("INSERT INTO Exame_Página (Número_Exame, Num_Página, Num_Layout, ID_Usuário) VALUES (?, -1, -1, 3)"),
           {kExam});
    QSqlQuery page(db);
    QVERIFY(page.exec(QStringLiteral("SELECT MAX(ID_Página) FROM Exame_Página")) && page.next());
    insert(db, QStringLiteral("INSERT INTO Exame_Imagem (ID_Página, Imagem_Path, Video, ID_Usuário) VALUES (?, 'a.jpg', 0, 3)"),
           {page.value(0)});
    page.finish();

    // The other workstation signs through its own connection.
    Database::Error openError;
    const QString other = QStringLiteral("other_") + engine;
    // A second connection named other_<engine> opens the same database, so the signature is
    // written outside db's session. The scope guard closes that connection even when a check
    // fails.
    QVERIFY2(Database::open(other, fresh.connection(), &openError), qPrintable(openError.text));
    const auto closeOther = qScopeGuard([&] { Database::close(other); });
    // An invalid signature value in the data row is bound as a null int, so the column becomes
    // NULL.
    insert(QSqlDatabase::database(other), QStringLiteral("UPDATE Exame SET Assinatura = ?, ID_Usuário_Assinatura = 5 WHERE Número_Exame = ?"),
           {signature.isValid() ? signature : QVariant(QMetaType(QMetaType::Int)), kExam});
    const QStringList before = snapshot(db);

    clsLaudo laudo;
    ReportView view;
    view.attach(&laudo);
    laudo.carregarLayoutsdoExame(doc(QStringLiteral("<layout id='3'><obj caminho='/img/a.jpg'/></layout>")), false);
    QVERIFY(view.addPage(11));

    // Records each text shown, and whether db still held locks at that moment.
    LockProbeMessages shown(db);
    ExamPages::Context exam{kExam, 7, TestFolders::pages(QStringLiteral("/img/"))};
    // In these rows the save is blocked just when the window showed the exam unsigned and the
    // stored signature is 1.
    exam.examSigned = shownSigned;
    // Preset to true so that the rows that save prove the call clears it.
    bool signedElsewhere = true;
    QCOMPARE(PageSaving::Salva_Pagina_Ativa(db, exam, laudo, false, {}, nullptr, &signedElsewhere), saved);
    QCOMPARE(signedElsewhere, !saved);
    QCOMPARE(snapshot(db) != before, saved);
    QCOMPARE(view.isChanged(), !saved);
    QCOMPARE(shown.texts(), saved ? QStringList() : QStringList{QStringLiteral("O exame já está assinado, portanto não será "
                                                                                 "possível modificá-lo")});
    QVERIFY(!shown.shownHoldingLocks());
    // No transaction stays open on db, whichever way the save went.
    QVERIFY(!Database::inTransaction(db));
    if (saved)
        QCOMPARE(TestDatabases::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Exame_Página WHERE Número_Exame = ? AND Num_Página > 0"),
                                       {kExam})
                     .toInt(),
                 2);
}

QTEST_MAIN(TestPageSaving)
#include "tst_pagesaving.moc"
