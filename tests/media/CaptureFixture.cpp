/*
 * Implements the capture test doubles and the fixture that wires them to a CaptureController.
 * FolderExamSink names still files in a folder and records what was stored, and FakeHost answers
 * the controller's questions from plain fields. WatchingMessages replaces the global message
 * service and records each box with the board's overlay and pointer state. CaptureFixture builds a
 * temporary configuration, settings file and workspace window, then creates the board, controller
 * and message watcher in that order, and releases the watcher before the controller.
 */
#include "CaptureFixture.h"

#include "app/ConfigReader.h"
#include "app/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// Counts every request, cancelled ones included, and a cancel returns an empty path. Otherwise the
// name is folder, then exam number, then next padded to three digits, so next 7 gives
// 25000001AP007.jpg.
QString FolderExamSink::stillTarget()
{
    ++targetsAsked;
    if (cancel)
        return {};
    return folder + examNumber + QStringLiteral("%1.jpg").arg(next, 3, 10, QLatin1Char('0'));
}

// A refused store records nothing and keeps next, so the following target repeats the same name.
bool FolderExamSink::stillStored(const QString &file, bool video)
{
    if (!storeResult)
        return false;
    stored.append(file);
    videos.append(video);
    ++next;
    return true;
}

bool FakeHost::selectFirstEmptySlot()
{
    ++slotSelections;
    return emptySlots > 0;
}

// Only capturarImagens follows capturePermission; every other item gets 2.
int FakeHost::permission(const QString &item) const
{
    return item == QLatin1String("capturarImagens") ? capturePermission : 2;
}

// Installs itself as the global message service for its lifetime, and the destructor clears it
// again.
WatchingMessages::WatchingMessages(CaptureController *c)
    : controller(c)
{
    MessageService::setInstance(this);
}

WatchingMessages::~WatchingMessages()
{
    MessageService::setInstance(nullptr);
}

// Records overlay visibility and pointer confinement at the moment of showing, both false when
// there is no controller. The answer is the first of Ok, Yes, Cancel and No present in buttons, or
// Ok if none is.
MessageService::Button WatchingMessages::show(const QString &text, const QString &title, Buttons buttons, Icon)
{
    bool overlay = false;
    bool held = false;
    if (controller) {
        overlay = controller->board()->isOverlayVisible();
        held = controller->pointerConfinement().isHeld();
    }
    shown.append({text, title, overlay, held});
    for (Button b : {Ok, Yes, Cancel, No})
        if (buttons.testFlag(b))
            return b;
    return Ok;
}

QStringList WatchingMessages::texts() const
{
    QStringList list;
    for (const Shown &s : shown)
        list.append(s.text);
    return list;
}

CaptureFixture::CaptureFixture()
{
    QDir root(dir.path());
    root.mkpath(QStringLiteral("JPGTemp"));
    root.mkpath(QStringLiteral("Imagens"));
    root.mkpath(QStringLiteral("Sons"));
    root.mkpath(QStringLiteral("Videos"));
    const QString ini = root.filePath(QStringLiteral("vellumar.ini"));
    QFile file(ini);
    if (file.open(QIODevice::WriteOnly)) {
        // The ini points the JPGTemp, images and sounds folders into the temporary directory, so
        // captures land there.
        file.write("[Vellumar]\nMainConnectionString=Provider=SQLite;Data Source=none.db\n");
        file.write(("JpgTempFolder=" + root.filePath(QStringLiteral("JPGTemp")) + "\n").toUtf8());
        file.write(("ImagesFolder=" + root.filePath(QStringLiteral("Imagens")) + "\n").toUtf8());
        file.write(("SoundsFolder=" + root.filePath(QStringLiteral("Sons")) + "\n").toUtf8());
        file.close();
    }
    // ConfigReader::current() is process-wide, so these folders apply to all code that reads the
    // configuration in this run.
    ConfigReader::current().load(ini);
    Session::current().localVideoFolder = root.filePath(QStringLiteral("Videos")) + QLatin1Char('/');
    settings = std::make_unique<SettingsStore>(root.filePath(QStringLiteral("usuario.ini")));
    // A capture delay of 0 keeps the tests from waiting.
    settings->setNumber(SettingKeys::CaptureDelay, 0);
    workspace = std::make_unique<QWidget>();
    workspace->resize(1024, 768);
    workspace->move(100, 50);
    workspace->show();
    // A window that is not exposed only produces a warning, and the fixture carries on.
    if (!QTest::qWaitForWindowExposed(workspace.get()))
        qWarning("workspace window not exposed");
    // The board is created with the workspace as its parent.
    board = new TestPatternBoard(workspace.get());
    // The sink stores into the images folder read back from the loaded configuration.
    host.sink.folder = imagesFolder();
    controller = std::make_unique<CaptureController>(board, &host, settings.get(), workspace.get());
    controller->setLiveRect(QRect(680, 100, 320, 240));
    // The watcher is made last because it reads the board and the pointer confinement through the
    // controller.
    messages = std::make_unique<WatchingMessages>(controller.get());
}

CaptureFixture::~CaptureFixture()
{
    // The watcher goes first, then the controller; the remaining members are destroyed afterwards
    // in reverse declaration order.
    messages.reset();
    controller.reset();
}

QString CaptureFixture::jpgTemp() const
{
    return ConfigReader::current().value(ConfigKeys::JpgTempFolder);
}

QString CaptureFixture::imagesFolder() const
{
    return ConfigReader::current().value(ConfigKeys::ImagesFolder);
}
