#pragma once

#include "app/MessageService.h"
#include "app/SettingsStore.h"
#include "media/CaptureController.h"
#include "media/CaptureHost.h"
#include "media/FrameSink.h"
#include "media/TestPatternBoard.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

// Stores stills as exam number + three digits + ".jpg" in a folder, the way
// the exam's strip names them, and remembers what it was handed.
class FolderExamSink : public FrameSink
{
public:
    QString folder;
    QString examNumber = QStringLiteral("25000001AP");
    int next = 1;
    bool cancel = false;
    bool storeResult = true;
    int targetsAsked = 0;
    QStringList stored;
    QList<bool> videos;

    QString stillTarget() override;
    bool stillStored(const QString &file, bool video) override;
};

class FakeHost : public CaptureHost
{
public:
    bool exam = true;
    bool isSigned = false;
    int capturePermission = 2;
    bool captureArea = true;
    int emptySlots = 8;
    int slotSelections = 0;
    FolderExamSink sink;

    bool hasExam() const override { return exam; }
    bool examSigned() const override { return isSigned; }
    bool selectFirstEmptySlot() override;
    FrameSink *examSink() override { return exam ? &sink : nullptr; }
    int permission(const QString &item) const override;
    bool areaAllowed(int area) const override { return area == 5 && captureArea; }
};

// Records each box with the state of the live picture and of the pointer
// confinement at the moment it was shown.
class WatchingMessages : public MessageService
{
public:
    struct Shown {
        QString text;
        QString title;
        bool overlayVisible;
        bool pointerHeld;
    };
    explicit WatchingMessages(CaptureController *controller = nullptr);
    ~WatchingMessages() override;
    Button show(const QString &text, const QString &title, Buttons buttons, Icon icon) override;
    QStringList texts() const;

    CaptureController *controller;
    QList<Shown> shown;
};

// A workspace window with the test-pattern board, a settings file, the
// configuration's JPGTemp and sounds folders, and the controller.
struct CaptureFixture
{
    CaptureFixture();
    ~CaptureFixture();

    QString jpgTemp() const;
    QString imagesFolder() const;

    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<QWidget> workspace;
    TestPatternBoard *board = nullptr;
    FakeHost host;
    std::unique_ptr<CaptureController> controller;
    std::unique_ptr<WatchingMessages> messages;
};
