/*
 * Drives CaptureController through CaptureFixture, which supplies a board, a host with the exam's
 * state and a sink that picks target files, a message recorder, settings and a workspace. The
 * cases cover saving to the exam, saving to a folder and saving through Salva_Imagem. They also
 * cover the refusal messages and the single still that may be pending at a time, which blocks
 * every other capture. Pedal mode is tested with full-screen view, mouse and key captures and
 * video clips, along with keyboard picture adjustments, loss and return of the board, and the
 * choice of capture sound.
 */
#include "app/ConfigReader.h"
#include "app/Session.h"
#include "app/StringTable.h"
#include "media/LiveView.h"
#include "CaptureFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>

namespace {

// The format comes from the file's content, not its extension, so a file written in the wrong
// format under the right name is caught.
QString formatOf(const QString &file)
{
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    return QString::fromLatin1(reader.format());
}

QStringList filesIn(const QString &folder)
{
    // Only file names, sorted by name, so lists compare in a fixed order.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

void selectFormat(CaptureController &controller, const QString &name)
{
    // The format is picked by its display name; a name with no match leaves the current format in
    // place.
    for (const CaptureChoice &choice : controller.board()->choices(CaptureList::StillFormat))
        if (choice.name == name)
            controller.setStillFormat(choice.id);
}

} // namespace

class tst_CaptureController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstPressStartsLiveSecondStoresJpeg();
    void stillSizeAndMethod_data();
    void stillSizeAndMethod();
    void refusals_data();
    void refusals();
    void cancelledTargetWritesNothing();
    void folderSave_data();
    void folderSave();
    void delayKeepsStillPending();
    void failedWriteReportsAndStoresNothing();
    void pedalMode_data();
    void pedalMode();
    void pedalCapturesAndEscapeRestoresGeometry();
    void pointerReleasedWhileMessagesShow();
    void liveViewKeys();
    void boardLossAndRecovery();
    void captureSoundFallsBackToNotify();
};

void tst_CaptureController::firstPressStartsLiveSecondStoresJpeg()
{
    CaptureFixture f;
    QSignalSpy stored(f.controller.get(), &CaptureController::captureStored);

    // When not yet live, the first press only starts the live view and asks the host to select a
    // slot; no target file is requested and nothing is written.
    f.controller->saveToExam(0);
    QVERIFY(f.controller->isLive());
    QCOMPARE(f.host.slotSelections, 1);
    QCOMPARE(f.host.sink.targetsAsked, 0);
    QVERIFY(filesIn(f.imagesFolder()).isEmpty());
    QVERIFY(f.messages->shown.isEmpty());

    f.controller->saveToExam(0);
    // The sink names each file from the exam number followed by a three-digit count, starting at
    // 001.
    const QString first = f.imagesFolder() + QStringLiteral("25000001AP001.jpg");
    QCOMPARE(f.host.sink.stored, QStringList{first});
    QCOMPARE(formatOf(first), QStringLiteral("jpeg"));
    // The stored still has the board's full 640×480 size, not the 320×240 size of the view in the
    // workspace.
    QCOMPARE(QImage(first).size(), QSize(640, 480));
    QCOMPARE(stored.count(), 1);

    f.controller->saveToExam(0);
    QCOMPARE(filesIn(f.imagesFolder()),
             (QStringList{QStringLiteral("25000001AP001.jpg"), QStringLiteral("25000001AP002.jpg")}));
    // The view is back in the workspace rectangle, live and not frozen.
    QCOMPARE(f.board->liveView()->geometry(), QRect(680, 100, 320, 240));
    QVERIFY(!f.board->isFrozen());
    QVERIFY(!f.controller->positioningPicture()->isVisible());
    QVERIFY(!f.controller->stillPending());
}

void tst_CaptureController::stillSizeAndMethod_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("direct");
    QTest::addColumn<QSize>("expected");
    // From the picture shown, the still has the size of the placed window.
    QTest::newRow("320 shown") << "320X240" << false << QSize(320, 240);
    QTest::newRow("480 shown") << "480X360" << false << QSize(480, 360);
    QTest::newRow("640 shown") << "640X480" << false << QSize(640, 480);
    // Directly from the device, at the device's still size.
    QTest::newRow("320 direct") << "320X240" << true << QSize(320, 240);
    QTest::newRow("480 direct") << "480X360" << true << QSize(480, 360);
}

void tst_CaptureController::stillSizeAndMethod()
{
    QFETCH(QString, size);
    QFETCH(bool, direct);
    QFETCH(QSize, expected);
    CaptureFixture f;
    // 1 takes the still directly from the device and 0 takes it from the picture shown.
    f.settings->setNumber(SettingKeys::CaptureMethod, direct ? 1 : 0);
    QVERIFY(f.board->selectChoice(CaptureList::StillSize, size));
    f.controller->startLive();
    bool result = false;
    const QString file = f.imagesFolder() + QStringLiteral("still.jpg");
    // Salva_Imagem returns whether it took the request; the callback carries the outcome, and the
    // outcome is checked at once, so here it arrives before the call returns.
    QVERIFY(f.controller->Salva_Imagem(file, [&](bool ok) { result = ok; }));
    QVERIFY(result);
    QCOMPARE(QImage(file).size(), expected);
}

void tst_CaptureController::refusals_data()
{
    QTest::addColumn<int>("permission");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("exam");
    QTest::addColumn<QString>("message");
    // Permission 0 refuses capture; the other rows use 2, which allows it.
    QTest::newRow("no permission") << 0 << false << "JPG" << true
                                   << "Usuário não tem permissão para capturar imagens.";
    QTest::newRow("signed") << 2 << true << "JPG" << true
                            << "O exame já está assinado, portanto não será possível modificá-lo";
    // The exam only takes JPG; other formats must go through the folder save, which the message
    // names.
    QTest::newRow("bmp for the exam") << 2 << false << "BMP" << true
                                      << "Para salvar imagens em formatos diferente de 'JPG' clique no botão 'Diretório'";
    QTest::newRow("tiff for the exam") << 2 << false << "TIFF" << true
                                       << "Para salvar imagens em formatos diferente de 'JPG' clique no botão 'Diretório'";
    QTest::newRow("no exam") << 2 << false << "JPG" << false
                             << "Para salvar imagens relacionadas com um exame cadastre primeiro o exame.";
}

void tst_CaptureController::refusals()
{
    QFETCH(int, permission);
    QFETCH(bool, isSigned);
    QFETCH(QString, format);
    QFETCH(bool, exam);
    QFETCH(QString, message);
    CaptureFixture f;
    f.host.capturePermission = permission;
    f.host.isSigned = isSigned;
    f.host.exam = exam;
    selectFormat(*f.controller, format);
    f.controller->startLive();

    f.controller->saveToExam(0);

    QCOMPARE(f.messages->texts(), QStringList{message});
    QCOMPARE(f.messages->shown.first().title, QStringLiteral("Atenção!"));
    // The recorder notes whether the live overlay was visible at the moment the message was shown;
    // it is hidden for the message and visible again afterwards.
    QVERIFY2(!f.messages->shown.first().overlayVisible, "the live picture must be hidden behind a message");
    QVERIFY(f.controller->board()->isOverlayVisible());
    QCOMPARE(f.host.sink.targetsAsked, 0);
    QVERIFY(filesIn(f.imagesFolder()).isEmpty());
    QVERIFY(!f.controller->stillPending());
}

void tst_CaptureController::cancelledTargetWritesNothing()
{
    CaptureFixture f;
    // The sink answers the target request with a cancel: it is asked once, nothing is written and
    // the board is not left frozen.
    f.host.sink.cancel = true;
    f.controller->startLive();
    f.controller->saveToExam(0);
    QCOMPARE(f.host.sink.targetsAsked, 1);
    QVERIFY(filesIn(f.imagesFolder()).isEmpty());
    QVERIFY(!f.board->isFrozen());
    QVERIFY(!f.controller->stillPending());
}

void tst_CaptureController::folderSave_data()
{
    QTest::addColumn<bool>("live");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("readAs");
    QTest::addColumn<int>("permission");
    QTest::addColumn<bool>("isSigned");

    // The extension is written in capitals, and TIFF uses the three-letter .TIF.
    QTest::newRow("jpeg") << true << "laudo" << "JPG" << QString() << "laudo.JPG" << "jpeg" << 2 << false;
    QTest::newRow("tiff as TIF") << true << "teste" << "TIFF" << QString() << "teste.TIF" << "tiff" << 2 << false;
    QTest::newRow("png") << true << "quadro" << "PNG" << QString() << "quadro.PNG" << "png" << 2 << false;
    QTest::newRow("bmp") << true << "quadro" << "BMP" << QString() << "quadro.BMP" << "bmp" << 2 << false;
    // A name of exactly 50 characters is accepted; the next row's 51 is refused with the length
    // message.
    QTest::newRow("50 characters") << true << QString(50, QLatin1Char('x')) << "JPG" << QString()
                                   << QString(50, QLatin1Char('x')) + ".JPG" << "jpeg" << 2 << false;
    QTest::newRow("51 characters") << true << QString(51, QLatin1Char('x')) << "JPG"
                                   << "O nome da imagem, deve ter no máximo 50 caracteres." << QString() << QString() << 2 << false;
    // A dot or a slash is refused, so the answer can neither set the extension nor point outside
    // the folder.
    QTest::newRow("a.b") << true << "a.b" << "JPG" << "Caracteres inválidos no nome do arquivo." << QString()
                         << QString() << 2 << false;
    QTest::newRow("slash") << true << "../fora" << "JPG" << "Caracteres inválidos no nome do arquivo." << QString()
                           << QString() << 2 << false;
    // An empty answer cancels quietly, with no message and no file.
    QTest::newRow("empty answer") << true << "" << "JPG" << QString() << QString() << QString() << 2 << false;
    QTest::newRow("live view off") << false << "teste" << "JPG" << "Ative a câmera para salvar imagens." << QString()
                                   << QString() << 2 << false;
    QTest::newRow("no permission") << true << "teste" << "JPG" << "Usuário não tem permissão para capturar imagens."
                                   << QString() << QString() << 0 << false;
    QTest::newRow("signed exam") << true << "teste" << "JPG"
                                 << "O exame já está assinado, portanto não será possível modificá-lo" << QString()
                                 << QString() << 2 << true;
}

void tst_CaptureController::folderSave()
{
    QFETCH(bool, live);
    QFETCH(QString, answer);
    QFETCH(QString, format);
    QFETCH(QString, message);
    QFETCH(QString, file);
    QFETCH(QString, readAs);
    QFETCH(int, permission);
    QFETCH(bool, isSigned);
    CaptureFixture f;
    f.host.capturePermission = permission;
    f.host.isSigned = isSigned;
    selectFormat(*f.controller, format);
    if (live)
        f.controller->startLive();
    QStringList prompts;
    f.controller->setInputPrompt([&](const QString &title, const QString &prompt) -> std::optional<QString> {
        prompts << title << prompt;
        return answer;
    });

    f.controller->saveToFolder();
    // The prompt only appears once every check has passed: live view on, permission granted and
    // exam not signed; any refusal comes before it.
    if (live && permission != 0 && !isSigned) {
        QCOMPARE(prompts, (QStringList{QStringLiteral("Salvar imagem na pasta"),
                                       QStringLiteral("O arquivo será salvo na pasta 'JPGTemp' do servidor.\r\n"
                                                      "Digite o nome do arquivo que deseja salvar.")}));
    } else {
        QVERIFY(prompts.isEmpty());
    }
    if (!file.isEmpty()) {
        // Saving to a folder finishes later: just after the call the still is pending and the
        // board frozen, and both clear once the file is written.
        QVERIFY(f.controller->stillPending());
        QVERIFY(f.board->isFrozen());
        QTRY_VERIFY_WITH_TIMEOUT(!f.controller->stillPending(), 5000);
        QCOMPARE(filesIn(f.jpgTemp()), QStringList{file});
        QCOMPARE(formatOf(f.jpgTemp() + file), readAs);
        QVERIFY(!f.board->isFrozen());
        // Not an exam image: the exam's sink is never involved.
        QCOMPARE(f.host.sink.targetsAsked, 0);
    } else {
        // A short wait gives any stray late write time to show up before the folder is checked.
        QTest::qWait(50);
        QVERIFY(!f.controller->stillPending());
        QVERIFY(filesIn(f.jpgTemp()).isEmpty());
    }
    QCOMPARE(f.messages->texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!live)
        QCOMPARE(f.messages->shown.first().title, st(100));
}

void tst_CaptureController::delayKeepsStillPending()
{
    CaptureFixture f;
    // A 300 ms capture delay keeps the still pending long enough for the calls below to hit it.
    f.settings->setNumber(SettingKeys::CaptureDelay, 300);
    f.controller->startLive();
    QSignalSpy pending(f.controller.get(), &CaptureController::stillPendingChanged);

    f.controller->saveToExam(0);
    QCOMPARE(pending.count(), 1);
    QVERIFY(f.controller->stillPending());
    QVERIFY(filesIn(f.imagesFolder()).isEmpty());
    // The target was fixed at the press: the frame belongs to that exam.
    QCOMPARE(f.host.sink.targetsAsked, 1);
    // Changing the exam after the press must not move the frame; the file is still named for the
    // first exam.
    f.host.sink.examNumber = QStringLiteral("25000002AP");

    // Nothing else captures while the still is pending.
    f.controller->saveToExam(0);
    f.controller->saveToFolder();
    QVERIFY(!f.controller->setPedalMode(true));
    // Refused calls do not even ask the host to select a slot.
    QCOMPARE(f.host.slotSelections, 0);
    QVERIFY(!f.controller->Salva_Imagem(f.imagesFolder() + QStringLiteral("x.jpg"), [](bool) {}));
    QCOMPARE(f.host.sink.targetsAsked, 1);

    QTRY_VERIFY_WITH_TIMEOUT(!f.controller->stillPending(), 3000);
    // The pending flag changes once on and once off.
    QCOMPARE(pending.count(), 2);
    QCOMPARE(filesIn(f.imagesFolder()), QStringList{QStringLiteral("25000001AP001.jpg")});
}

void tst_CaptureController::failedWriteReportsAndStoresNothing()
{
    CaptureFixture f;
    // A folder that does not exist makes the write fail.
    f.host.sink.folder = f.dir.path() + QStringLiteral("/naoexiste/");
    f.controller->startLive();
    f.controller->saveToExam(0);
    QCOMPARE(f.messages->shown.size(), 1);
    // The message starts with the failure text followed by the folder.
    QVERIFY(f.messages->shown.first().text.startsWith(st(4813) + f.host.sink.folder));
    QVERIFY(f.host.sink.stored.isEmpty());
    QVERIFY(!f.controller->stillPending());
    QVERIFY(!f.board->isFrozen());
    // Even after a failed write the view goes back to its workspace rectangle.
    QCOMPARE(f.board->liveView()->geometry(), QRect(680, 100, 320, 240));
}

void tst_CaptureController::pedalMode_data()
{
    QTest::addColumn<int>("permission");
    QTest::addColumn<bool>("area");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<int>("emptySlots");
    QTest::addColumn<QString>("message");
    QTest::newRow("allowed") << 2 << true << false << 3 << QString();
    // With no empty slot left the strip is full, and the message names its 8 images.
    QTest::newRow("full strip") << 2 << true << false << 0
                                << "Este exame já possui 8 imagens. Apague algumas imagens para poder capturar novas "
                                   "imagens com o pedal.";
    QTest::newRow("no permission") << 0 << true << false << 3 << "Usuário não tem permissão para capturar imagens.";
    // A missing capture area has its own message, separate from the capture permission.
    QTest::newRow("no capture area") << 2 << false << false << 3 << "Usuário não tem permissão para acessar Captura.";
    QTest::newRow("signed") << 2 << true << true << 3 << "O exame já está assinado, portanto não será possível modificá-lo";
}

void tst_CaptureController::pedalMode()
{
    QFETCH(int, permission);
    QFETCH(bool, area);
    QFETCH(bool, isSigned);
    QFETCH(int, emptySlots);
    QFETCH(QString, message);
    CaptureFixture f;
    f.host.capturePermission = permission;
    f.host.captureArea = area;
    f.host.isSigned = isSigned;
    f.host.emptySlots = emptySlots;

    const bool on = f.controller->setPedalMode(true);
    QCOMPARE(on, message.isEmpty());
    QCOMPARE(f.controller->isPedalMode(), on);
    QCOMPARE(f.controller->isFullScreen(), on);
    QCOMPARE(f.controller->isLive(), on);
    QCOMPARE(f.messages->texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // Pedal mode shows the live view full screen at the board's 640×480.
    if (on)
        QCOMPARE(f.board->liveView()->geometry(), QRect(0, 0, 640, 480));
}

void tst_CaptureController::pedalCapturesAndEscapeRestoresGeometry()
{
    CaptureFixture f;
    // With pedal full screen on, the workspace moves to the screen's origin; its earlier geometry
    // is kept so Escape can restore it.
    f.settings->setFlag(SettingKeys::PedalFullScreen, true);
    const QRect before = f.workspace->geometry();
    QVERIFY(f.controller->setPedalMode(true));
    QCOMPARE(f.workspace->pos(), QPoint(0, 0));

    // Right button: a still.
    f.controller->liveMouseReleased(Qt::RightButton);
    // Pedal mode is already live, so every right-button release stores a still.
    f.controller->liveMouseReleased(Qt::RightButton);
    QCOMPARE(f.host.sink.stored.size(), 2);
    QCOMPARE(f.controller->captureKind(), CaptureController::Kind::Still);
    QCOMPARE(QImage(f.host.sink.stored.last()).size(), QSize(640, 480));

    // F12 in the full-screen view captures like the pedal.
    QVERIFY(f.controller->keyReleased(Qt::Key_F12));
    QCOMPARE(f.host.sink.stored.size(), 3);

    // Left button records a clip; the next press ends it and its still is stored.
    f.controller->liveMouseReleased(Qt::LeftButton);
    QVERIFY(f.controller->isRecording());
    QVERIFY(f.controller->stillPending());
    QCOMPARE(f.controller->captureKind(), CaptureController::Kind::Video);
    QTest::qWait(200);
    // A position marked during recording is kept in the list of marked positions.
    f.board->markPosition();
    f.controller->liveMouseReleased(Qt::LeftButton);
    QVERIFY(!f.controller->isRecording());
    QVERIFY(!f.controller->stillPending());
    QCOMPARE(f.host.sink.stored.size(), 4);
    // The sink is told that the last stored still belongs to a video.
    QCOMPARE(f.host.sink.videos.last(), true);
    QCOMPARE(f.controller->markedPositions().size(), 1);
    // The clip goes to the local video folder under the still's base name with .avi, and must
    // start with a RIFF header.
    const QString clip = Session::current().localVideoFolder + QFileInfo(f.host.sink.stored.last()).completeBaseName()
        + QStringLiteral(".avi");
    QFile avi(clip);
    QVERIFY2(avi.open(QIODevice::ReadOnly), qPrintable(clip));
    QCOMPARE(avi.read(4), QByteArray("RIFF"));

    // Escape leaves pedal mode, restores the workspace and view rectangles and releases the
    // pointer.
    QVERIFY(f.controller->keyReleased(Qt::Key_Escape));
    QVERIFY(!f.controller->isPedalMode());
    QVERIFY(!f.controller->isFullScreen());
    QCOMPARE(f.workspace->geometry(), before);
    QCOMPARE(f.board->liveView()->geometry(), QRect(680, 100, 320, 240));
    QVERIFY(!f.controller->pointerConfinement().isHeld());

    // Outside pedal mode a press on the picture takes nothing.
    f.controller->liveMouseReleased(Qt::RightButton);
    QCOMPARE(f.host.sink.stored.size(), 4);
}

void tst_CaptureController::pointerReleasedWhileMessagesShow()
{
    CaptureFixture f;
    QVERIFY(f.controller->setPedalMode(true));
    // The first pedal capture confines the pointer to the live picture afterwards.
    f.controller->liveMouseReleased(Qt::RightButton);
    QVERIFY(f.controller->pointerConfinement().isHeld());

    // A failing capture shows its message with the pointer free.
    f.host.sink.folder = f.dir.path() + QStringLiteral("/naoexiste/");
    f.controller->liveMouseReleased(Qt::RightButton);
    QCOMPARE(f.messages->shown.size(), 1);
    // The recorder notes the pointer's state when the message was shown: it is not confined while
    // the message is up.
    QVERIFY(!f.messages->shown.first().pointerHeld);
    QVERIFY(!f.messages->shown.first().overlayVisible);
    QVERIFY(!f.controller->stillPending());

    // Leaving pedal mode also releases the pointer.
    f.controller->setPedalMode(false);
    QVERIFY(!f.controller->pointerConfinement().isHeld());
}

void tst_CaptureController::liveViewKeys()
{
    CaptureFixture f;
    QVERIFY(!f.controller->keyPressed(Qt::Key_B));   // only while live
    // Each adjustment starts at the middle of the 0–100 scale.
    QCOMPARE(f.board->adjustment(CaptureAdjustment::Brightness), 50);
    f.controller->startLive();
    QSignalSpy changed(f.controller.get(), &CaptureController::adjustmentsChanged);

    const struct {
        int up, down;
        CaptureAdjustment adjustment;
    } keys[] = {{Qt::Key_B, Qt::Key_V, CaptureAdjustment::Brightness},
                {Qt::Key_C, Qt::Key_X, CaptureAdjustment::Contrast},
                {Qt::Key_H, Qt::Key_G, CaptureAdjustment::Hue},
                {Qt::Key_S, Qt::Key_A, CaptureAdjustment::Saturation}};
    for (const auto &k : keys) {
        // Each press moves its adjustment by one: two ups give 52 and one down gives 51.
        QVERIFY(f.controller->keyPressed(k.up));
        QVERIFY(f.controller->keyPressed(k.up));
        QCOMPARE(f.board->adjustment(k.adjustment), 52);
        QVERIFY(f.controller->keyPressed(k.down));
        QCOMPARE(f.board->adjustment(k.adjustment), 51);
    }
    // The scroll bar's limits hold.
    f.board->setAdjustment(CaptureAdjustment::Brightness, 100);
    f.controller->keyPressed(Qt::Key_B);
    QCOMPARE(f.board->adjustment(CaptureAdjustment::Brightness), 100);
    f.board->setAdjustment(CaptureAdjustment::Contrast, 0);
    f.controller->keyPressed(Qt::Key_X);
    QCOMPARE(f.board->adjustment(CaptureAdjustment::Contrast), 0);

    // R resets all four adjustments to 50.
    QVERIFY(f.controller->keyPressed(Qt::Key_R));
    for (const auto &k : keys)
        QCOMPARE(f.board->adjustment(k.adjustment), 50);
    // The spy counts every emission since it was made: 12 from the loop and 3 more from the steps
    // after it.
    QCOMPARE(changed.count(), 15);
    // A key with no mapping is not handled.
    QVERIFY(!f.controller->keyPressed(Qt::Key_Z));
}

void tst_CaptureController::boardLossAndRecovery()
{
    CaptureFixture f;
    f.controller->startLive();
    // Losing the board shows its message with the live overlay hidden, without any call to the
    // controller.
    f.board->setPresent(false);
    QCOMPARE(f.messages->texts(), QStringList{st(4811)});
    QVERIFY(!f.messages->shown.first().overlayVisible);

    // A still while the board is out fails with its message and writes nothing.
    f.controller->saveToExam(0);
    QVERIFY(f.host.sink.stored.isEmpty());
    QCOMPARE(f.messages->shown.size(), 2);
    QVERIFY(f.messages->shown.last().text.contains(st(4810)));
    QVERIFY(!f.controller->stillPending());

    // No frames arrive while the board is out; once it is back, more than one new frame must show,
    // live view is still on and capture works again.
    const qint64 shownBefore = f.board->liveView()->framesShown();
    QTest::qWait(120);
    QCOMPARE(f.board->liveView()->framesShown(), shownBefore);
    f.board->setPresent(true);
    QTRY_VERIFY(f.board->liveView()->framesShown() > shownBefore + 1);
    QVERIFY(f.controller->isLive());
    f.controller->saveToExam(0);
    QCOMPARE(f.host.sink.stored.size(), 1);
}

void tst_CaptureController::captureSoundFallsBackToNotify()
{
    CaptureFixture f;
    // With no sound configured, the default Notify.wav in the sounds folder is used.
    const QString notify = ConfigReader::current().value(ConfigKeys::SoundsFolder) + QStringLiteral("Notify.wav");
    QCOMPARE(f.controller->sound().fileName(), notify);
    // A configured file that is missing falls back too.
    f.settings->setText(SettingKeys::CaptureSound, f.dir.path() + QStringLiteral("/sumiu.wav"));
    QCOMPARE(f.controller->sound().fileName(), notify);
    const QString own = f.dir.path() + QStringLiteral("/clique.wav");
    // An empty file is enough: only its existence decides whether it is used.
    QFile(own).open(QIODevice::WriteOnly);
    f.settings->setText(SettingKeys::CaptureSound, own);
    QCOMPARE(f.controller->sound().fileName(), own);

    f.controller->startLive();
    f.controller->saveToExam(0);
    // A stored capture loads the configured sound.
    QCOMPARE(f.controller->sound().loadedFile(), own);
    // Refused captures play nothing new.
    f.settings->setText(SettingKeys::CaptureSound, QString());
    f.host.isSigned = true;
    f.controller->saveToExam(0);
    QCOMPARE(f.controller->sound().loadedFile(), own);
}

QTEST_MAIN(tst_CaptureController)
#include "tst_capturecontroller.moc"
