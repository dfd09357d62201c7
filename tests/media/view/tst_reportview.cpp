/*
 * Tests ReportView, the page canvas driven by clsLaudo. It covers the document round trip, single
 * edits, a drag, save and reload, page removal, the locked state, toolbar buttons, the sign and
 * ready events, selection and picture refresh, the stage grid, and the option widgets. Each test
 * attaches the view to a clsLaudo before anything is loaded. Results are then read back through
 * clsLaudo.obterLayoutsdoExame, view.document, slot counts and signal spies. Tests that drop or
 * click show the view and wait until it is exposed, so slot points map onto a real viewport.
 */
#include "app/MessageService.h"
#include "app/SettingsStore.h"
#include "data/schema/SchemaBuilder.h"
#include "media/pages/clsLaudo.h"
#include "media/pages/ExamPages.h"
#include "media/view/PageSaving.h"
#include "media/view/ReportView.h"
#include "TestDatabases.h"
#include "TestFolders.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QGraphicsView>
#include <QMimeData>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kExam = QStringLiteral("24000001AP");
// The user in the context. The seeded rows carry user 3, and the save keeps 3 on the image rows.
const int kUser = 7;

QString layoutsFolder()
{
    // Layout files are read from resources/layouts under VELLUMAR_SOURCE_DIR. When the variable is
    // unset, the result is the absolute path /resources/layouts/.
    return qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QStringLiteral("/resources/layouts/");
}

QString doc(const QString &body)
{
    return QStringLiteral("<layoutsdeimpressao>") + body + QStringLiteral("</layoutsdeimpressao>");
}

// Runs one prepared statement with positional binds and aborts on failure. Its lastInsertId gives
// the general page's id in dragSaveReload.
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

using TestDatabases::column;

// A strip thumbnail (or a placed image) let go over a point of the page view,
// as Qt delivers it.
bool dropAt(ReportView &view, const QPoint &pos, const QString &tag, const QString &type = ReportView::ThumbnailMimeType)
{
    // The tag is the payload, as UTF-8, under the given MIME type. It is a file path for
    // ThumbnailMimeType, or "page,slot" such as "1,1" for SlotMimeType.
    QMimeData mime;
    mime.setData(type, tag.toUtf8());
    QWidget *viewport = view.pageView()->viewport();
    // Enter and move are sent before the drop so the viewport sees the whole drag sequence; their
    // own acceptance is not checked.
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // The drop event's accepted flag is the result: false means the view refused the drop.
    return drop.isAccepted();
}

} // namespace

class TestReportView : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void commands_data();
    void commands();
    void dragSaveReload_data();
    void dragSaveReload();
    void removePage_data();
    void removePage();
    void lockedArrangement();
    void buttons_data();
    void buttons();
    void resultEvents_data();
    void resultEvents();
    void selectionAndStages();
    void options();
};

void TestReportView::roundTrip_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QList<int>>("slotCounts");
    // Layout 2 comes back with two slots, the first written as UNDEFINED, and layout 11 comes back
    // with none.
    QTest::newRow("two pages, first slot undefined")
        << doc(QStringLiteral("<layout id='2'><obj caminho='UNDEFINED'/><obj caminho='/img/a.jpg'/></layout>"
                              "<layout id='11'></layout>"))
        << QList<int>{2, 0};
    // Layout 4, given only three objects, still reports four slots, and the missing fourth is not
    // written back into the document.
    QTest::newRow("partly filled four-image page")
        << doc(QStringLiteral("<layout id='4'><obj caminho='/img/a.jpg'/><obj caminho='UNDEFINED'/>"
                              "<obj caminho='/img/b.jpg'/></layout><layout id='1'></layout>"))
        << QList<int>{4, 1};
    // A layout this workstation has no file for keeps every image it was given.
    QTest::newRow("layout without a file")
        << doc(QStringLiteral("<layout id='9'><obj caminho='/img/a.jpg'/><obj caminho='/img/b.jpg'/>"
                              "<obj caminho='/img/c.jpg'/></layout>"))
        << QList<int>{3};
    // The &apos; entity must come back escaped the same way for the two texts to compare equal.
    QTest::newRow("path with an apostrophe")
        << doc(QStringLiteral("<layout id='1'><obj caminho='/img/d&apos;ag.jpg'/></layout>")) << QList<int>{1};
}

// The canvas filled through clsLaudo hands back the document it was given.
void TestReportView::roundTrip()
{
    QFETCH(QString, document);
    QFETCH(QList<int>, slotCounts);
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")));
    clsLaudo laudo(&settings);
    ReportView view;
    view.setLayoutsFolder(layoutsFolder());
    view.attach(&laudo);

    QVERIFY(laudo.carregarLayoutsdoExame(document, false));
    QCOMPARE(view.pageCount(), slotCounts.size());
    for (int p = 1; p <= slotCounts.size(); ++p)
        QCOMPARE(view.slotCount(p), slotCounts.at(p - 1));
    QCOMPARE(laudo.obterLayoutsdoExame(), document);
    // A load alone marks nothing as changed, and the exam does not count as new.
    QVERIFY(!view.isChanged());
    QVERIFY(!view.isNewExam());
}

void TestReportView::commands_data()
{
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("complete");
    const QString twoEmpty = doc(QStringLiteral("<layout id='2'></layout>"));
    const QString bothFilled = doc(QStringLiteral("<layout id='2'><obj caminho='/img/a.jpg'/><obj caminho='/img/b.jpg'/></layout>"));
    // add fills the first free slot: a.jpg holds slot 1, so b.jpg goes to slot 2 and the page
    // becomes complete.
    QTest::newRow("double click fills the next free slot")
        << doc(QStringLiteral("<layout id='2'><obj caminho='/img/a.jpg'/></layout>")) << "add /img/b.jpg" << bothFilled << true;
    QTest::newRow("double click on a full page changes nothing") << bothFilled << "add /img/c.jpg" << bothFilled << true;
    // drop takes the page, the slot name ImagemN and the path. A page left with an UNDEFINED slot
    // is not complete.
    QTest::newRow("drop into the second slot")
        << twoEmpty << "drop 1 Imagem2 /img/b.jpg"
        << doc(QStringLiteral("<layout id='2'><obj caminho='UNDEFINED'/><obj caminho='/img/b.jpg'/></layout>")) << false;
    // Dropping a.jpg on slot 2 moves it there and empties slot 1; b.jpg, which held slot 2, leaves
    // the page.
    QTest::newRow("dropping a placed image moves it")
        << bothFilled << "drop 1 Imagem2 /img/a.jpg"
        << doc(QStringLiteral("<layout id='2'><obj caminho='UNDEFINED'/><obj caminho='/img/a.jpg'/></layout>")) << false;
    // Slot 3 of a two-slot layout, and page 2 of a one-page document in the next row, leave both
    // the document and the changed flag untouched.
    QTest::newRow("drop on a slot the layout lacks") << twoEmpty << "drop 1 Imagem3 /img/b.jpg" << twoEmpty << false;
    QTest::newRow("drop on a page that does not exist") << twoEmpty << "drop 2 Imagem1 /img/b.jpg" << twoEmpty << false;
    // remove matches the file name alone, whatever its case: A.JPG empties the slot holding
    // /img/a.jpg.
    QTest::newRow("removed file leaves its slot, any case")
        << bothFilled << "remove A.JPG"
        << doc(QStringLiteral("<layout id='2'><obj caminho='UNDEFINED'/><obj caminho='/img/b.jpg'/></layout>")) << false;
    QTest::newRow("replaced file takes the same slot")
        << bothFilled << "replace /img/a.jpg /img/a2.jpg"
        << doc(QStringLiteral("<layout id='2'><obj caminho='/img/a2.jpg'/><obj caminho='/img/b.jpg'/></layout>")) << true;
    // move takes the source page and slot, then the target page and slot; an occupied target swaps
    // its image with the moved one.
    QTest::newRow("move swaps with the image there")
        << bothFilled << "move 1 1 1 2"
        << doc(QStringLiteral("<layout id='2'><obj caminho='/img/b.jpg'/><obj caminho='/img/a.jpg'/></layout>")) << true;
    QTest::newRow("clear the first slot")
        << bothFilled << "clear 1 1"
        << doc(QStringLiteral("<layout id='2'><obj caminho='UNDEFINED'/><obj caminho='/img/b.jpg'/></layout>")) << false;
    // Switching page 1 to layout 1 keeps only the first image.
    QTest::newRow("one-image layout lets the second image go")
        << bothFilled << "layout 1 1" << doc(QStringLiteral("<layout id='1'><obj caminho='/img/a.jpg'/></layout>")) << true;
    // page 11 appends an empty page with layout 11 after the last one.
    QTest::newRow("page added after the last")
        << bothFilled << "page 11"
        << doc(QStringLiteral("<layout id='2'><obj caminho='/img/a.jpg'/><obj caminho='/img/b.jpg'/></layout>"
                              "<layout id='11'></layout>"))
        << true;
}

// Each edit changes the document the canvas hands out, and only that.
void TestReportView::commands()
{
    QFETCH(QString, loaded);
    QFETCH(QString, command);
    QFETCH(QString, expected);
    QFETCH(bool, complete);
    clsLaudo laudo;
    ReportView view;
    view.setLayoutsFolder(layoutsFolder());
    view.attach(&laudo);
    laudo.carregarLayoutsdoExame(loaded, false);
    QSignalSpy edited(&view, &ReportView::arrangementChanged);

    // The first word picks the call and the rest are its arguments, split on single spaces, so the
    // paths used hold no spaces.
    const QStringList a = command.split(QLatin1Char(' '));
    if (a[0] == QLatin1String("add"))
        laudo.adicionarImagemnoDuploClick(a[1]);
    else if (a[0] == QLatin1String("drop"))
        laudo.DragDropTrocarImagem(a[1].toInt(), a[2], a[3]);
    else if (a[0] == QLatin1String("remove"))
        laudo.removerImagemdoLayout(a[1]);
    else if (a[0] == QLatin1String("replace"))
        laudo.atualizarImagemdoLayout(a[1], a[2]);
    else if (a[0] == QLatin1String("move"))
        view.moveImage(a[1].toInt(), a[2].toInt(), a[3].toInt(), a[4].toInt());
    else if (a[0] == QLatin1String("clear"))
        view.clearSlot(a[1].toInt(), a[2].toInt());
    else if (a[0] == QLatin1String("layout"))
        view.setPageLayout(a[1].toInt(), a[2].toInt());
    else if (a[0] == QLatin1String("page"))
        view.addPage(a[1].toInt());

    QCOMPARE(laudo.obterLayoutsdoExame(), expected);
    // The changed flag and arrangementChanged both follow whether the document differs from the
    // loaded one, so an edit that changes nothing raises neither.
    QCOMPARE(view.isChanged(), expected != loaded);
    QCOMPARE(edited.isEmpty(), expected == loaded);
    QCOMPARE(laudo.LayoutCompleto(), complete);
}

void TestReportView::dragSaveReload_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

// Two images dragged into a two-image layout on page 1, page 2 added, saved
// and read back into a new canvas: the same arrangement.
void TestReportView::dragSaveReload()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    QString schemaError;
    QVERIFY2(SchemaBuilder::apply(fresh.db(), SchemaTarget::Shared, &schemaError), qPrintable(schemaError));
    const QSqlDatabase db = fresh.db();
    // The general page row (-1) owns both images, while page 1 with layout 2 is the stored
    // arrangement, still empty.
    const qint64 general = insert(db, QStringLiteral("INSERT INTO Exame_Página (Número_Exame, Num_Página, Num_Layout, ID_Usuário) "
                                                     "VALUES (?, -1, -1, 3)"),
                                  {kExam});
    insert(db, QStringLiteral("INSERT INTO Exame_Página (Número_Exame, Num_Página, Num_Layout, ID_Usuário) VALUES (?, 1, 2, 3)"),
           {kExam});
    QList<ExamPages::StripImage> strip;
    // Each image's id is read back with MAX right after its insert, and paired with its /img/ path
    // for the strip.
    for (const QString &name : {QStringLiteral("24000001AP001.jpg"), QStringLiteral("24000001AP002.jpg")}) {
        insert(db, QStringLiteral("INSERT INTO Exame_Imagem (ID_Página, Imagem_Path, Video, ID_Usuário) VALUES (?, ?, 0, 3)"),
               {general, name});
        const qint64 id = column(db, QStringLiteral("SELECT MAX(ID_Imagem) FROM Exame_Imagem"), {}).value(0).toLongLong();
        strip << ExamPages::StripImage{id, QStringLiteral("/img/") + name};
    }

    ScriptedMessageService messages;
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")));
    const ExamPages::Context context{kExam, kUser, TestFolders::pages(QStringLiteral("/img/"))};
    clsLaudo laudo(&settings);
    ReportView view;
    view.resize(900, 1400);
    view.setLayoutsFolder(layoutsFolder());
    view.attach(&laudo);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // The workspace's part of a drop: the dragged thumbnail goes into the slot.
    QString dragged;
    // The path travels through the captured dragged variable, which is set before each drop.
    connect(&laudo, &clsLaudo::ImagemDragDrop, &laudo, [&](int page, const QString &slot) {
        laudo.DragDropTrocarImagem(page, slot, dragged);
    });

    ExamPages pages(db, context);
    // Loading from the database shows page 1 with its two empty slots and nothing changed.
    QVERIFY(pages.Carrega_Pagina_Flash(laudo, strip));
    QCOMPARE(view.pageCount(), 1);
    QCOMPARE(view.slotCount(1), 2);
    QVERIFY(!view.isChanged());

    dragged = strip.at(0).path;
    // revealSlot scrolls slot 2 into view and returns its point in viewport coordinates, and that
    // point must lie inside the viewport for the real drop to land.
    const QPoint second = view.revealSlot(1, 2);
    QVERIFY(view.pageView()->viewport()->rect().contains(second));
    QVERIFY(dropAt(view, second, dragged));
    dragged = strip.at(1).path;
    // The second image reaches slot 1 through dropThumbnail, which leaves page 1 holding 002 then
    // 001.
    QVERIFY(view.dropThumbnail(1, 1));
    QVERIFY(view.addPage(11));
    QCOMPARE(view.slotPaths(1), (QStringList{strip.at(1).path, strip.at(0).path}));
    QVERIFY(view.isChanged());
    const QString arranged = view.document();

    QHash<qint64, qint64> newIds;
    // newIds receives old-to-new image ids from the save; the strip is translated through it
    // before the reload.
    QVERIFY(PageSaving::Salva_Pagina_Ativa(db, context, laudo, false, strip, &newIds));
    QCOMPARE(messages.texts(), QStringList());
    QVERIFY(!view.isChanged());
    // The numbered page rows get layouts 2 and 11, in page order.
    QCOMPARE(column(db, QStringLiteral("SELECT Num_Layout FROM Exame_Página WHERE Número_Exame = ? AND Num_Página > 0 "
                                       "ORDER BY Num_Página"),
                    {kExam}),
             (QStringList{QStringLiteral("2"), QStringLiteral("11")}));
    // Ordered by id, page 1's image rows list 002 before 001, the same order as the slots.
    QCOMPARE(column(db, QStringLiteral("SELECT I.Imagem_Path FROM Exame_Imagem I INNER JOIN Exame_Página P ON P.ID_Página = "
                                       "I.ID_Página WHERE P.Número_Exame = ? AND P.Num_Página = 1 ORDER BY I.ID_Imagem"),
                    {kExam}),
             (QStringList{QStringLiteral("24000001AP002.jpg"), QStringLiteral("24000001AP001.jpg")}));
    // The rows keep the user who stored the images.
    QCOMPARE(column(db, QStringLiteral("SELECT DISTINCT ID_Usuário FROM Exame_Imagem"), {}), QStringList{QStringLiteral("3")});

    for (ExamPages::StripImage &image : strip)
        image.id = newIds.value(image.id, image.id);
    clsLaudo again(&settings);
    ReportView reloaded;
    reloaded.setLayoutsFolder(layoutsFolder());
    reloaded.attach(&again);
    QVERIFY(ExamPages(db, context).Carrega_Pagina_Flash(again, strip));
    QCOMPARE(reloaded.document(), arranged);
    QVERIFY(!reloaded.isChanged());
    QVERIFY(!reloaded.isNewExam());
}

void TestReportView::removePage_data()
{
    QTest::addColumn<bool>("mayRemove");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("expected");
    const QString both = doc(QStringLiteral("<layout id='1'><obj caminho='/img/a.jpg'/></layout><layout id='11'></layout>"));
    // Without the permission nothing is removed, and page 3 does not exist, so both rows expect
    // the loaded document.
    QTest::newRow("without RemoverPagina") << false << 2 << both;
    QTest::newRow("with RemoverPagina") << true << 1 << doc(QStringLiteral("<layout id='11'></layout>"));
    QTest::newRow("no such page") << true << 3 << both;
}

void TestReportView::removePage()
{
    QFETCH(bool, mayRemove);
    QFETCH(int, page);
    QFETCH(QString, expected);
    clsLaudo laudo;
    ReportView view;
    view.setLayoutsFolder(layoutsFolder());
    view.attach(&laudo);
    laudo.setUsuarioPodeRemoverPagina(mayRemove);
    const QString loaded = doc(QStringLiteral("<layout id='1'><obj caminho='/img/a.jpg'/></layout><layout id='11'></layout>"));
    laudo.carregarLayoutsdoExame(loaded, false);

    // The RemovePage button's enabled state follows setUsuarioPodeRemoverPagina.
    QCOMPARE(view.button(ReportView::Action::RemovePage)->isEnabled(), mayRemove);
    // removePage returns true only when the document changed.
    QCOMPARE(view.removePage(page), expected != loaded);
    QCOMPARE(view.document(), expected);
    // The button press goes through the same check.
    view.setCurrentPage(1);
    view.trigger(ReportView::Action::RemovePage);
    // With the permission one page was left, and the press keeps it as the last page; without it,
    // both pages remain.
    QCOMPARE(view.pageCount(), mayRemove ? 1 : 2);
    // The last page stays.
    QVERIFY(!view.removePage(1));
}

// A signed exam the user may not change refuses every edit, drops included.
void TestReportView::lockedArrangement()
{
    clsLaudo laudo;
    ReportView view;
    view.resize(900, 1400);
    view.setLayoutsFolder(layoutsFolder());
    view.attach(&laudo);
    laudo.setUsuarioPodeRemoverPagina(true);
    const QString loaded = doc(QStringLiteral("<layout id='2'><obj caminho='/img/a.jpg'/></layout><layout id='11'></layout>"));
    laudo.carregarLayoutsdoExame(loaded, false);
    // Locked after the load, with page 1's slot 2 still empty.
    view.setArrangementLocked(true);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy drops(&laudo, &clsLaudo::ImagemDragDrop);

    // Each route is refused in turn: a real drop, dropThumbnail, clsLaudo's own drag-drop and
    // double-click calls, and the view's page and slot edits. No ImagemDragDrop is raised and the
    // document stays as loaded.
    QVERIFY(!dropAt(view, view.revealSlot(1, 2), QStringLiteral("/img/b.jpg")));
    QVERIFY(!view.dropThumbnail(1, 2));
    laudo.DragDropTrocarImagem(1, QStringLiteral("Imagem2"), QStringLiteral("/img/b.jpg"));
    laudo.adicionarImagemnoDuploClick(QStringLiteral("/img/b.jpg"));
    QVERIFY(!view.addPage(3));
    QVERIFY(!view.removePage(2));
    QVERIFY(!view.moveImage(1, 1, 1, 2));
    QVERIFY(!view.clearSlot(1, 1));
    QVERIFY(!view.setPageLayout(1, 4));
    QCOMPARE(drops.count(), 0);
    QCOMPARE(view.document(), loaded);
    // AddPage is disabled while the arrangement is locked.
    QVERIFY(!view.button(ReportView::Action::AddPage)->isEnabled());

    // A slot-to-slot drop tagged "1,1" is refused as well.
    QVERIFY(!dropAt(view, view.revealSlot(1, 2), QStringLiteral("1,1"), ReportView::SlotMimeType));
    QCOMPARE(view.document(), loaded);

    view.setArrangementLocked(false);
    // Once unlocked, a thumbnail drop raises ImagemDragDrop once with Imagem2. It places nothing
    // itself, since no handler here fills the slot.
    QVERIFY(dropAt(view, view.revealSlot(1, 2), QStringLiteral("/img/b.jpg")));
    QCOMPARE(drops.count(), 1);
    QCOMPARE(drops.first().at(1).toString(), QStringLiteral("Imagem2"));
    // A placed image dragged to another slot moves there; dropped beside the pages, nowhere.
    QVERIFY(dropAt(view, view.revealSlot(1, 2), QStringLiteral("1,1"), ReportView::SlotMimeType));
    QCOMPARE(view.document(),
             doc(QStringLiteral("<layout id='2'><obj caminho='UNDEFINED'/><obj caminho='/img/a.jpg'/></layout><layout id='11'></layout>")));
    view.revealSlot(1, 1);
    QVERIFY(!dropAt(view, QPoint(1, 1), QStringLiteral("1,2"), ReportView::SlotMimeType));
    // slotPaths is zero-based, so value(1) is slot 2, where a.jpg stays.
    QCOMPARE(view.slotPaths(1).value(1), QStringLiteral("/img/a.jpg"));
}

void TestReportView::buttons_data()
{
    QTest::addColumn<bool>("mayPrint");
    QTest::addColumn<bool>("maySetUpPrinter");
    QTest::addColumn<bool>("maySign");
    QTest::addColumn<bool>("mayRecordCd");
    QTest::newRow("nothing allowed") << false << false << false << false;
    QTest::newRow("print only") << true << false << false << false;
    QTest::newRow("sign and CD") << false << false << true << true;
    QTest::newRow("everything") << true << true << true << true;
}

// Buttons follow the flags given through Iniciar, and a press without the
// flag raises nothing even when the button is bypassed.
void TestReportView::buttons()
{
    QFETCH(bool, mayPrint);
    QFETCH(bool, maySetUpPrinter);
    QFETCH(bool, maySign);
    QFETCH(bool, mayRecordCd);
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")));
    clsLaudo laudo(&settings);
    ReportView view;
    view.attach(&laudo);
    // The flags go in at these positions: maySign fourth, printer setup seventh, CD eighth and
    // print ninth. The last argument, 1, is the resolution read back below.
    laudo.Iniciar(QString(), QStringLiteral("ZazudUrodu"), kUser, maySign, false, false, maySetUpPrinter, mayRecordCd,
                  mayPrint, false, true, QString(), 1);
    laudo.carregarLayoutsdoExame(doc(QStringLiteral("<layout id='11'></layout>")), true);

    using A = ReportView::Action;
    QCOMPARE(view.button(A::Print)->isEnabled(), mayPrint);
    // Preview follows the print flag.
    QCOMPARE(view.button(A::Preview)->isEnabled(), mayPrint);
    QCOMPARE(view.button(A::PrinterSetup)->isEnabled(), maySetUpPrinter);
    QCOMPARE(view.button(A::Sign)->isEnabled(), maySign);
    QCOMPARE(view.button(A::RecordCd)->isEnabled(), mayRecordCd);
    QCOMPARE(view.resolution(), 1);
    QCOMPARE(view.button(A::Print)->text(), QStringLiteral("Imprimir"));
    QCOMPARE(view.button(A::RecordCd)->text(), QStringLiteral("Gravar CD"));

    QSignalSpy print(&laudo, &clsLaudo::Imprimir);
    QSignalSpy preview(&laudo, &clsLaudo::PreVisualizar);
    QSignalSpy setUp(&laudo, &clsLaudo::ImpressoraConfigurar);
    QSignalSpy sign(&laudo, &clsLaudo::Assinar);
    QSignalSpy cd(&laudo, &clsLaudo::GravarCD);
    // Every action is triggered whatever the flags are; only the allowed ones raise their signal.
    for (A action : {A::Print, A::Preview, A::PrinterSetup, A::Sign, A::RecordCd})
        view.trigger(action);
    QCOMPARE(print.count(), mayPrint ? 1 : 0);
    QCOMPARE(preview.count(), mayPrint ? 1 : 0);
    if (mayPrint)
        QCOMPARE(print.first().at(0).toInt(), 1);
    QCOMPARE(setUp.count(), maySetUpPrinter ? 1 : 0);
    QCOMPARE(sign.count(), maySign ? 1 : 0);
    QCOMPARE(cd.count(), mayRecordCd ? 1 : 0);
}

void TestReportView::resultEvents_data()
{
    QTest::addColumn<bool>("signedBefore");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("signedAfter");
    // Each click proposes the opposite of the current state. A refusing handler flips the proposal
    // back, so the state stays where it was.
    QTest::newRow("sign accepted") << false << false << true;
    QTest::newRow("sign refused") << false << true << false;
    QTest::newRow("unsign accepted") << true << false << false;
    QTest::newRow("unsign refused") << true << true << true;
}

// Assinar and LaudoPronto hand their handler the proposed value; what the
// handler leaves there is the state the view and clsLaudo keep.
void TestReportView::resultEvents()
{
    QFETCH(bool, signedBefore);
    QFETCH(bool, refuse);
    QFETCH(bool, signedAfter);
    clsLaudo laudo;
    ReportView view;
    view.attach(&laudo);
    laudo.setUsuarioPodeAssinar(true);
    // Both the signed and ready states start at signedBefore.
    laudo.IniciarExame(signedBefore, signedBefore);
    bool proposedSign = false;
    bool proposedReady = false;
    // The handler receives a pointer to the proposed value and may overwrite it before the state
    // is kept.
    connect(&laudo, &clsLaudo::Assinar, &laudo, [&](bool *value) {
        proposedSign = *value;
        if (refuse)
            *value = !*value;
    });
    connect(&laudo, &clsLaudo::LaudoPronto, &laudo, [&](bool *value) {
        proposedReady = *value;
        if (refuse)
            *value = !*value;
    });

    view.button(ReportView::Action::Sign)->click();
    view.button(ReportView::Action::Ready)->click();
    QCOMPARE(proposedSign, !signedBefore);
    QCOMPARE(proposedReady, !signedBefore);
    // clsLaudo, the view's state and the Sign button's check mark must all agree on the outcome.
    QCOMPARE(laudo.Assinado(), signedAfter);
    QCOMPARE(view.state().Assinado, signedAfter);
    QCOMPARE(view.button(ReportView::Action::Sign)->isChecked(), signedAfter);
    // The ready flag ends equal to signedAfter, since it started at signedBefore and took the same
    // proposal.
    QCOMPARE(laudo.LaudoMarcadoComoPronto(), signedAfter);
}

// A click on a placed image names it; the stage grid answers obterIDEtapa and
// a double click opens the stage.
void TestReportView::selectionAndStages()
{
    clsLaudo laudo;
    ReportView view;
    view.resize(900, 1400);
    view.setLayoutsFolder(layoutsFolder());
    view.attach(&laudo);
    laudo.setUsuarioPodeAssinar(true);
    // Slot 1 is empty and slot 2 holds 24000001AP002.jpg.
    laudo.carregarLayoutsdoExame(doc(QStringLiteral("<layout id='2'><obj caminho='UNDEFINED'/><obj caminho='/img/24000001AP002.jpg'/>"
                                                    "</layout>")),
                                 false);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy selected(&laudo, &clsLaudo::ImagemSelecionada);
    // Clicking the empty slot selects nothing. Clicking the placed image raises ImagemSelecionada
    // with the file name alone, without /img/.
    QTest::mouseClick(view.pageView()->viewport(), Qt::LeftButton, Qt::NoModifier, view.revealSlot(1, 1));
    QCOMPARE(selected.count(), 0);
    QTest::mouseClick(view.pageView()->viewport(), Qt::LeftButton, Qt::NoModifier, view.revealSlot(1, 2));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().at(0).toString(), QStringLiteral("24000001AP002.jpg"));

    // A file edited in place shows its new picture once the view is told.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("e.png"));
    // A 40x30 red PNG goes into slot 1, and the centre pixel of the slot is sampled from a grab of
    // the viewport.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(file));
    laudo.DragDropTrocarImagem(1, QStringLiteral("Imagem1"), file);
    const auto centreColour = [&] {
        const QPoint centre = view.revealSlot(1, 1);
        return view.pageView()->viewport()->grab().toImage().pixelColor(centre);
    };
    QCOMPARE(centreColour(), QColor(Qt::red));
    picture.fill(Qt::blue);
    QVERIFY(picture.save(file));
    // Overwriting the file leaves the shown picture red until refreshPictures reloads it.
    QCOMPARE(centreColour(), QColor(Qt::red));
    view.refreshPictures();
    QCOMPARE(centreColour(), QColor(Qt::blue));

    // Stages are separated by '|' and fields by ',', with the id first. obterIDEtapa maps a
    // zero-based row index, given as text, to that id. Index 2 and "x" give an empty string.
    laudo.GridEtapas(QStringLiteral("41,1,Macroscopia,ana,01/02/2024|42,0,Conclus&lt;a&gt;o,&lt;bia&gt;,03/02/2024"));
    QCOMPARE(view.stageCount(), 2);
    QCOMPARE(laudo.obterIDEtapa(QStringLiteral("0")), QStringLiteral("41"));
    QCOMPARE(laudo.obterIDEtapa(QStringLiteral("1")), QStringLiteral("42"));
    QCOMPARE(laudo.obterIDEtapa(QStringLiteral("2")), QString());
    QCOMPARE(laudo.obterIDEtapa(QStringLiteral("x")), QString());
}

// The logo boxes, the stage-title format and the layout list raise their
// events when the user changes them, and follow clsLaudo without raising any.
void TestReportView::options()
{
    clsLaudo laudo;
    ReportView view;
    view.setLayoutsFolder(layoutsFolder());
    view.attach(&laudo);
    // The collection offers layouts 11 and 4, in that order, and the layout combo carries their
    // ids as item data.
    laudo.setColecaoDeLayouts(QStringLiteral("<layoutsdeimpressao version=\"1\"><layout id=\"11\" name=\"Texto\"/>"
                                             "<layout id=\"4\" name=\"Quatro\"/></layoutsdeimpressao>"));
    laudo.carregarLayoutsdoExame(doc(QStringLiteral("<layout id='11'></layout>")), true);
    QSignalSpy text(&laudo, &clsLaudo::ImprimircomLogotipoDescritivo);
    QSignalSpy images(&laudo, &clsLaudo::ImprimircomLogotipoFotografico);
    QSignalSpy format(&laudo, &clsLaudo::FormatacaoEtapaTitulo);
    auto *logoText = view.findChild<QCheckBox *>(QStringLiteral("chkLogotipoDescritivo"));
    auto *logoImages = view.findChild<QCheckBox *>(QStringLiteral("chkLogotipoFotografico"));
    auto *titles = view.findChild<QComboBox *>(QStringLiteral("cboFormatacaoEtapaTitulo"));
    auto *layouts = view.findChild<QComboBox *>(QStringLiteral("cboLayout"));
    QVERIFY(logoText && logoImages && titles && layouts);

    // Set through clsLaudo, the boxes and the combo update without raising any event.
    laudo.setImprimirLaudoComLogotipoDescritivo(true);
    laudo.setConfigurarFormatacaoEtapaTitulo(2);
    QVERIFY(logoText->isChecked());
    QCOMPARE(titles->currentData().toInt(), 2);
    QVERIFY(text.isEmpty() && format.isEmpty());

    // A user click raises the new check state: chkLogotipoDescritivo turns off (false) and
    // chkLogotipoFotografico turns on (true).
    logoText->click();
    logoImages->click();
    QCOMPARE(text.count(), 1);
    QCOMPARE(text.first().at(0).toBool(), false);
    QCOMPARE(images.count(), 1);
    QCOMPARE(images.first().at(0).toBool(), true);
    titles->setCurrentIndex(titles->findData(1));
    // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's pick
    // would emit it.
    Q_EMIT titles->activated(titles->currentIndex());
    QCOMPARE(format.count(), 1);
    QCOMPARE(format.first().at(0).toInt(), 1);

    // The collection's layouts are offered; choosing one changes the current page.
    QCOMPARE(layouts->count(), 2);
    QCOMPARE(layouts->itemData(1).toInt(), 4);
    layouts->setCurrentIndex(1);
    Q_EMIT layouts->activated(1);
    // Picking layout 4 for page 1 gives it four slots and marks the view changed.
    QCOMPARE(view.pageLayout(1), 4);
    QCOMPARE(view.slotCount(1), 4);
    QVERIFY(view.isChanged());
}

QTEST_MAIN(TestReportView)
#include "tst_reportview.moc"
