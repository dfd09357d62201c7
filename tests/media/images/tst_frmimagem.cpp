/*
 * Tests the frmImagem window's image menu and its insert, removable-disc and copy actions, each
 * built over an ExamImageOperations whose context comes from ImageClinic. Every test describes the
 * active slot with a Target and optionally passes a SettingsStore. Where a file dialog would open,
 * it installs a lambda with setFileChooser that records each FileRequest and returns chosen paths
 * without user input. Results are read from the menu's actions, the imageInserted signal through
 * QSignalSpy, the stored folder settings, the clipboard and the texts collected by
 * ScriptedMessageService. Database-backed tests run once per engine listed by TestDatabases.
 */
#include "app/MessageService.h"
#include "app/SettingsStore.h"
#include "media/images/frmImagem.h"
#include "ImageClinic.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

// Exam prefix for image file names; expected names such as E + "ins.jpg" are built from it.
const QString E = ImageClinic::Exam;
// Every non-separator menu label in display order; menuRules compares the shown labels against
// this list exactly, so adding or reordering a menu item means updating it.
const QStringList kItems{"Colar", "Copiar", "Inserir", "Remover", "Salvar como", "Salvar na pasta", "Especiais",
                         "Disco removível"};

using ItemValues = QHash<QString, int>;

// Returns a copy of the context whose permission callback looks each item up in values and answers
// 2 for any item not listed, the value these tests use for granted. So {{"removerimagens", 0}}
// denies only that item.
ExamImageOperations::Context withPermissions(ExamImageOperations::Context context, const ItemValues &values)
{
    // values is captured by copy, so the callback stays usable after the caller's hash is gone.
    context.permission = [values](const QString &item) { return values.value(item, 2); };
    return context;
}

} // namespace

// Qt Test feeds each _data slot's rows to the slot of the same name without the suffix.
class tst_frmImagem : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void menuRules_data();
    void menuRules();
    void qtFilter_data();
    void qtFilter();
    void insertFromDisk_data();
    void insertFromDisk();
    void removableDisc_data();
    void removableDisc();
    void refusedBeforeDialog_data();
    void refusedBeforeDialog();
    void copy();
};

void tst_frmImagem::menuRules_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("insertion");
    QTest::addColumn<ItemValues>("permissions");
    QTest::addColumn<QStringList>("enabled");
    // The two tags differ in their second argument and fourth flag; the "video still" row shows
    // the second one disables Copiar while leaving every other item enabled.
    const QString image = BasVellumar::BuildImageTag("/img/" + E + "001.jpg", 3, false, false, QString(), QString());
    const QString video = BasVellumar::BuildImageTag("/img/" + E + "002.jpg", 4, false, true, QString(), QString());
    // With no active tag only the items that add images stay enabled.
    QTest::newRow("empty slot") << QString() << true << ItemValues()
                                << QStringList{"Inserir", "Especiais", "Disco removível"};
    QTest::newRow("image") << image << true << ItemValues() << kItems;
    QTest::newRow("video still") << video << true << ItemValues()
                                 << QStringList{"Colar", "Inserir", "Remover", "Salvar como", "Salvar na pasta",
                                                "Especiais", "Disco removível"};
    // Without insertionAvailable, Colar, Inserir and Remover go off, while copying and saving the
    // present image stay on.
    QTest::newRow("no insertion here") << image << false << ItemValues()
                                       << QStringList{"Copiar", "Salvar como", "Salvar na pasta", "Especiais",
                                                      "Disco removível"};
    // Pasting is an insertion: without "inseririmagens" it is refused too.
    QTest::newRow("no insert permission") << image << true << ItemValues{{"inseririmagens", 0}}
                                          << QStringList{"Copiar", "Remover", "Salvar como", "Salvar na pasta",
                                                         "Especiais", "Disco removível"};
    // Each denied permission disables only its own items: the save-as permission turns off both
    // save entries.
    QTest::newRow("view only elsewhere")
        << image << true
        << ItemValues{{"copiarimagensdoexame", 0}, {"removerimagens", 0}, {"salvarcomoimagensdoexame", 0}}
        << QStringList{"Colar", "Inserir", "Especiais", "Disco removível"};
}

void tst_frmImagem::menuRules()
{
    QFETCH(QString, tag);
    QFETCH(bool, insertion);
    QFETCH(ItemValues, permissions);
    QFETCH(QStringList, enabled);
    // A default QSqlDatabase is enough here because building the menu touches no table.
    ImageClinic clinic(QSqlDatabase{});
    ExamImageOperations images(QSqlDatabase{}, withPermissions(clinic.context(), permissions));
    frmImagem::Target target;
    target.activeIndex = 0;
    target.activeTag = tag;
    target.insertionAvailable = insertion;
    frmImagem window(&images, nullptr, target);

    QCOMPARE(window.menu()->title(), QStringLiteral("Imagem"));
    QStringList shown;
    QStringList on;
    // Separators are skipped so that shown checks labels and order, and on checks which of them
    // are enabled.
    for (QAction *item : window.menu()->actions()) {
        if (item->isSeparator())
            continue;
        shown << item->text();
        if (item->isEnabled())
            on << item->text();
    }
    QCOMPARE(shown, kItems);
    QCOMPARE(on, enabled);
}

void tst_frmImagem::qtFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    // qtFilter turns the "description|pattern" form into a Qt name filter, putting a lowercased
    // copy before the original pattern: "*P77*.JPG" becomes "*p77*.jpg *P77*.JPG", and digits stay
    // as they are.
    QTest::newRow("jpg") << "JPG (*.JPG)|*.JPG" << "JPG (*.jpg *.JPG)";
    QTest::newRow("with key") << "JPG (*P77*.JPG)|*P77*.JPG" << "JPG (*p77*.jpg *P77*.JPG)";
    QTest::newRow("digits only") << "JPG (*123*.JPG)|*123*.JPG" << "JPG (*123*.jpg *123*.JPG)";
}

void tst_frmImagem::qtFilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(frmImagem::qtFilter(filter), expected);
}

void tst_frmImagem::insertFromDisk_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("folderExists");
    // Two rows per engine: the remembered folder is present or absent.
    for (const QString &e : TestDatabases::engines()) {
        QTest::newRow(qPrintable(e + " stored folder")) << e << true;
        QTest::newRow(qPrintable(e + " stored folder gone")) << e << false;
    }
}

// The dialog opens in the last folder used (or nowhere when it is gone), and
// the chosen file's folder is remembered.
void tst_frmImagem::insertFromDisk()
{
    QFETCH(QString, engine);
    QFETCH(bool, folderExists);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    QTemporaryDir settingsDir;
    SettingsStore settings(settingsDir.filePath("usuario.ini"));
    // In the "gone" row the stored path is expected not to exist, so the request must carry an
    // empty folder.
    const QString stored = folderExists ? clinic.folder("origem") : clinic.folder("sumiu");
    settings.setText(SettingKeys::imageFolder("ImagemInserir"), stored);
    const QString source = clinic.folder("destino") + "foto.jpg";
    ImageClinic::writeJpeg(source, Qt::yellow);
    ScriptedMessageService messages;
    ExamImageOperations images(fresh.db(), clinic.context());
    frmImagem window(&images, &settings, {});
    QList<frmImagem::FileRequest> requests;
    // Records the request and answers as if the user had picked source.
    window.setFileChooser([&](const frmImagem::FileRequest &request) {
        requests << request;
        return QStringList{source};
    });
    QSignalSpy inserted(&window, &frmImagem::imageInserted);

    // Inserir must ask exactly once, with an Open request, the "*.jpg" default name and the
    // pipe-form filter, then store the chosen file's folder, destino, under "ImagemInserir".
    window.Inserir();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().kind, frmImagem::FileRequest::Open);
    QCOMPARE(requests.first().folder, folderExists ? stored : QString());
    QCOMPARE(requests.first().fileName, QStringLiteral("*.jpg"));
    QCOMPARE(requests.first().filter, QStringLiteral("JPG (*.JPG)|*.JPG"));
    QCOMPARE(settings.text(SettingKeys::imageFolder("ImagemInserir")), clinic.folder("destino"));
    QCOMPARE(inserted.size(), 1);
    // The first signal argument is the Inserted result; the second is false for a plain insertion
    // and true for the disc path below.
    const auto result = inserted.first().first().value<ExamImageOperations::Inserted>();
    QCOMPARE(result.name, E + "ins.jpg");
    QCOMPARE(inserted.first().at(1).toBool(), false);
    // A successful insertion shows no message.
    QCOMPARE(messages.texts(), QStringList());
}

void tst_frmImagem::removableDisc_data()
{
    TestDatabases::addEngineColumn();
    TestDatabases::addEngineRows();
}

void tst_frmImagem::removableDisc()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    // The exam key "P77" is what the disc request builds its file name and filter from.
    clinic.examRow(E, "P77");
    QTemporaryDir settingsDir;
    SettingsStore settings(settingsDir.filePath("usuario.ini"));
    const QStringList files{clinic.folder("origem") + "P77_1.jpg", clinic.folder("origem") + "P77_2.jpg"};
    for (const QString &file : files)
        ImageClinic::writeJpeg(file, Qt::gray);
    ScriptedMessageService messages;
    // Unlike insertFromDisk, the operations object also receives the settings store here.
    ExamImageOperations images(fresh.db(), clinic.context(), &settings);
    frmImagem window(&images, &settings, {});
    QList<frmImagem::FileRequest> requests;
    window.setFileChooser([&](const frmImagem::FileRequest &request) {
        requests << request;
        return files;
    });
    QSignalSpy inserted(&window, &frmImagem::imageInserted);

    // DiscoRemovivel asks for several files at once with no start folder, and remembers the chosen
    // folder under its own "ImagemInserirEspecial" key.
    window.DiscoRemovivel();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().kind, frmImagem::FileRequest::OpenMany);
    QCOMPARE(requests.first().folder, QString());
    QCOMPARE(requests.first().fileName, QStringLiteral("*P77*.jpg"));
    QCOMPARE(requests.first().filter, QStringLiteral("JPG (*P77*.JPG)|*P77*.JPG"));
    QCOMPARE(settings.text(SettingKeys::imageFolder("ImagemInserirEspecial")), clinic.folder("origem"));
    // One signal per chosen file; the second is named E + "ine0.jpg" and flagged true.
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted.at(1).first().value<ExamImageOperations::Inserted>().name, E + "ine0.jpg");
    QVERIFY(inserted.at(1).at(1).toBool());
    // "REMOVER" is off unless set: the disc keeps its files.
    QVERIFY(QFileInfo::exists(files[0]) && QFileInfo::exists(files[1]));
    QCOMPARE(messages.texts(), QStringList());
}

void tst_frmImagem::refusedBeforeDialog_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("disc");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<int>("permission");
    QTest::addColumn<QString>("message");
    const QString signedText = "O exame já está assinado, portanto não será possível modificá-lo";
    for (const QString &e : TestDatabases::engines()) {
        // Prefixes the engine to the row name and supplies the engine column; the caller appends
        // the remaining columns.
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name))) << e;
        };
        // A signed exam is refused with the signed message even when permission is 2.
        row("insert, signed") << false << true << 2 << signedText;
        row("insert, no permission") << false << false << 0 << "Usuário não tem permissão para inserir imagens.";
        row("disc, signed") << true << true << 2 << signedText;
    }
}

// A refused insertion shows why and opens no dialog.
void tst_frmImagem::refusedBeforeDialog()
{
    QFETCH(QString, engine);
    QFETCH(bool, disc);
    QFETCH(bool, isSigned);
    QFETCH(int, permission);
    QFETCH(QString, message);
    VL_FRESH_DB(fresh, engine);
    VL_IMAGE_CLINIC(clinic, fresh);
    clinic.examRow(E, "P77");
    ScriptedMessageService messages;
    // context(isSigned, permission) sets the signed state and the insertion permission for the
    // exam.
    ExamImageOperations images(fresh.db(), clinic.context(isSigned, permission));
    frmImagem window(&images, nullptr, {});
    int dialogs = 0;
    window.setFileChooser([&](const frmImagem::FileRequest &) {
        ++dialogs;
        return QStringList();
    });

    if (disc)
        window.DiscoRemovivel();
    else
        window.Inserir();
    // No dialog call proves the refusal happens before the file chooser, and exactly one message
    // explains it.
    QCOMPARE(dialogs, 0);
    QCOMPARE(messages.texts(), QStringList{message});
}

void tst_frmImagem::copy()
{
    ImageClinic clinic(QSqlDatabase{});
    // A 33x22 red image is written so a successful copy can be recognized by its size on the
    // clipboard.
    ImageClinic::writeJpeg(clinic.images() + E + "001.jpg", Qt::red, QSize(33, 22));
    ScriptedMessageService messages;
    frmImagem::Target target;
    target.activeIndex = 0;
    target.activeTag = BasVellumar::BuildImageTag(clinic.images() + E + "001.jpg", 3, false, false, QString(), QString());

    ExamImageOperations refused(QSqlDatabase{}, withPermissions(clinic.context(), {{"copiarimagensdoexame", 0}}));
    // Setting known text first makes any clipboard write by the refused copy detectable.
    QGuiApplication::clipboard()->setText("antes");
    // The windows are temporaries; each lives only for its Copiar call.
    frmImagem(&refused, nullptr, target).Copiar();
    QCOMPARE(messages.texts(), QStringList{"Usuário não tem permissão para copiar imagens."});
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("antes"));

    ExamImageOperations images(QSqlDatabase{}, clinic.context());
    frmImagem(&images, nullptr, target).Copiar();
    // With permission granted the clipboard holds the image at its original pixel size.
    QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(33, 22));
}

// QTEST_MAIN supplies the application object the clipboard needs; the moc include is required
// because Q_OBJECT is declared in this source file.
QTEST_MAIN(tst_frmImagem)
#include "tst_frmimagem.moc"
