/*
 * Tests for CapturePanel: each one builds a fresh PanelFixture, drives the panel's combos, scroll
 * bars, buttons, line edit and round capture button, and then checks what reached the device, the
 * settings or the controller. The fixture swaps the inherited controller for one built on a
 * CountingBoard before the panel exists, so the panel fills itself against a device that records
 * every selection. Lists and scroll bars are checked both for what they apply and for what they
 * show. Live state, pedal mode and a pending still are driven through the controller and observed
 * as enabled or checked widget state.
 */
#include "media/CaptureButton.h"
#include "media/CapturePanel.h"
#include "media/LiveView.h"
#include "CaptureFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

// Counts what reaches the device, so filling the panel can be shown to apply nothing.
class CountingBoard : public TestPatternBoard
{
public:
    using TestPatternBoard::TestPatternBoard;
    // Counts calls, not successes: it goes up before forwarding, so a choice the base board
    // refuses still counts.
    int selections = 0;
    // Returns the base board's result unchanged, so the panel sees the same outcome as with a
    // plain test board.
    bool selectChoice(CaptureList list, const QString &id) override
    {
        ++selections;
        return TestPatternBoard::selectChoice(list, id);
    }
};

struct PanelFixture : CaptureFixture
{
    // The order matters: the old controller is dropped first, the new one is built on the counting
    // board and given its live rect, and only then is the panel created, so everything the panel
    // does while filling itself goes to the counting board.
    PanelFixture()
    {
        // The fixture's controller drives the plain test board; the panel gets its own counting one.
        controller.reset();
        counting = new CountingBoard(workspace.get());
        controller = std::make_unique<CaptureController>(counting, &host, settings.get(), workspace.get());
        // This rect is checked later as the overlay's live view geometry.
        controller->setLiveRect(QRect(680, 100, 320, 240));
        // Points the fixture's messages object at the controller the panel uses rather than the
        // one just reset.
        messages->controller = controller.get();
        panel = new CapturePanel(controller.get(), settings.get(), workspace.get());
        panel->setGeometry(0, 500, 1000, 260);
        panel->show();
    }
    CountingBoard *counting = nullptr;
    CapturePanel *panel = nullptr;
};

} // namespace

class tst_CapturePanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fillsFromTheDeviceWithoutApplying();
    void listsApplyTheirIds_data();
    void listsApplyTheirIds();
    void scrollBarsApplyAndShowTheirValues_data();
    void scrollBarsApplyAndShowTheirValues();
    void calibrateResetAndMessage();
    void delayField();
    void checkBoxesAreStoredOnClick();
    void roundButtonRegions();
    void pedalButtonAndPendingStill();
};

// Construction must fill lists, labels and bars from the device while making zero selections,
// checked both before and after reading every widget.
void tst_CapturePanel::fillsFromTheDeviceWithoutApplying()
{
    PanelFixture f;
    QCOMPARE(f.counting->selections, 0);
    CapturePanel *p = f.panel;
    QCOMPARE(p->cboDimensao->count(), 3);
    QCOMPARE(p->cboDimensao->currentText(), QStringLiteral("640X480"));
    QCOMPARE(p->cboDimensao->currentData().toString(), QStringLiteral("640X480"));
    QCOMPARE(p->cboStandard->currentText(), QStringLiteral("NTSC_M"));
    QCOMPARE(p->cboFormato->currentText(), QStringLiteral("JPG"));
    // Format entries carry string data, here "3" at index 3.
    QCOMPARE(p->cboFormato->itemData(3).toString(), QStringLiteral("3"));
    // Lists the device lacks stay disabled; the crossbar one is hidden too.
    QVERIFY(!p->cboMode->isEnabled());
    QVERIFY(!p->cboCrossbarInput->isEnabled());
    QVERIFY(p->cboCrossbarInput->isHidden());
    QVERIFY(!p->cmdDeviceConfigurar->isEnabled());
    for (int i = 0; i < 4; ++i) {
        // isEnabledTo against the parent checks the bar's own flag while ignoring a disabled
        // ancestor, so the bars pass even though the device controls are off until live starts.
        QVERIFY(p->HScroll2[i]->isEnabledTo(p->HScroll2[i]->parentWidget()));
        QCOMPARE(p->HScroll2[i]->value(), 50);
        QCOMPARE(p->lblHScroll2[i]->text(), QStringLiteral("50"));
    }
    QVERIFY(!p->lblPlugin->isHidden());
    QCOMPARE(p->HScroll3[0]->value(), 500);
    QCOMPARE(p->HScroll4->maximum(), 800);
    QCOMPARE(p->txtCapturarDelay->text(), QStringLiteral("0"));
    QVERIFY(!p->chkCapturar->isChecked());
    QVERIFY(p->optCapturaFormato[0]->isChecked());
    QVERIFY(p->optCapturaFormato[1]->isEnabled());
    QCOMPARE(f.counting->selections, 0);

    // The device controls follow the live view; the save button does not.
    QVERIFY(!p->cboDimensao->isEnabled());
    QVERIFY(p->Picture1->isEnabled());
    // Starting live enables only the lists the device has, so cboMode stays off; stopping disables
    // them again.
    f.controller->startLive();
    QVERIFY(p->cboDimensao->isEnabled());
    QVERIFY(!p->cboMode->isEnabled());
    f.controller->stopLive();
    QVERIFY(!p->cboDimensao->isEnabled());
}

void tst_CapturePanel::listsApplyTheirIds_data()
{
    // Each row gives the command passed to Configura_Placa, the combo's object name, the list, the
    // index to pick and the id the device should end up with.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("id");
    QTest::newRow("standard") << "COMBO_STANDARD" << "cboStandard" << int(CaptureList::Standard) << 1 << "PAL_M";
    QTest::newRow("source") << "COMBO_SOURCE" << "cboSource" << int(CaptureList::Source) << 1 << "1";
    QTest::newRow("still size") << "CBODIMENSÃO" << "cboDimensão" << int(CaptureList::StillSize) << 0 << "320X240";
    QTest::newRow("video size") << "CBOVIDEODIMENSÃO" << "cboVideoDimensão" << int(CaptureList::VideoSize) << 1
                                << "480X360";
    QTest::newRow("colour format") << "CBOCORFORMATO" << "cboCorFormato" << int(CaptureList::ColourFormat) << 1 << "Y8";
    QTest::newRow("device") << "COMBO_DEVICE" << "cboDevice" << int(CaptureList::Device) << 0 << "TESTE";
}

void tst_CapturePanel::listsApplyTheirIds()
{
    QFETCH(QString, name);
    QFETCH(QString, combo);
    QFETCH(int, list);
    QFETCH(int, index);
    QFETCH(QString, id);
    PanelFixture f;
    auto *box = f.panel->findChild<QComboBox *>(combo);
    QVERIFY(box);
    box->setCurrentIndex(index);
    f.panel->Configura_Placa(name);
    QCOMPARE(f.counting->currentChoice(CaptureList(list)), id);
    // At least one rather than exactly one, so selections made by the index change itself do not
    // fail the row.
    const int applied = f.counting->selections;
    QVERIFY(applied >= 1);

    // With nothing selected, nothing is applied.
    box->setCurrentIndex(-1);
    // With index -1 the command must skip selectChoice, so the count and the current choice stay
    // as they were.
    f.panel->Configura_Placa(name);
    QCOMPARE(f.counting->selections, applied);
    QCOMPARE(f.counting->currentChoice(CaptureList(list)), id);
}

void tst_CapturePanel::scrollBarsApplyAndShowTheirValues_data()
{
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("value");
    // Rows with -1 here are placements and are checked through placement() instead.
    QTest::addColumn<int>("adjustment");   // -1 for placements
    QTest::addColumn<int>("placement");
    QTest::newRow("brightness") << "HScroll2_0" << 70 << int(CaptureAdjustment::Brightness) << -1;
    QTest::newRow("contrast") << "HScroll2_1" << 10 << int(CaptureAdjustment::Contrast) << -1;
    QTest::newRow("saturation") << "HScroll2_2" << 0 << int(CaptureAdjustment::Saturation) << -1;
    QTest::newRow("hue") << "HScroll2_3" << 100 << int(CaptureAdjustment::Hue) << -1;
    QTest::newRow("horizontal") << "HScroll3_0" << 900 << -1 << int(CapturePlacement::HorizontalAlignment);
    QTest::newRow("vertical") << "HScroll3_1" << 20 << -1 << int(CapturePlacement::VerticalAlignment);
    QTest::newRow("crop") << "HScroll4" << 650 << -1 << int(CapturePlacement::Crop);
}

void tst_CapturePanel::scrollBarsApplyAndShowTheirValues()
{
    QFETCH(QString, bar);
    QFETCH(int, value);
    QFETCH(int, adjustment);
    QFETCH(int, placement);
    PanelFixture f;
    auto *scroll = f.panel->findChild<QScrollBar *>(bar);
    QVERIFY(scroll);
    // Setting the value is enough: no command is sent, yet the board must already hold it.
    scroll->setValue(value);
    if (adjustment >= 0) {
        QCOMPARE(f.counting->adjustment(CaptureAdjustment(adjustment)), value);
        // Indexes lblHScroll2 by the adjustment's value, so it relies on Brightness to Hue lining
        // up with HScroll2_0 to HScroll2_3.
        QCOMPARE(f.panel->lblHScroll2[adjustment]->text(), QString::number(value));
    } else {
        QCOMPARE(f.counting->placement(CapturePlacement(placement)), value);
    }
}

void tst_CapturePanel::calibrateResetAndMessage()
{
    PanelFixture f;
    f.controller->startLive();
    f.panel->HScroll2[0]->setValue(90);
    f.panel->HScroll2[2]->setValue(5);
    // Auto calibrate puts brightness back to 50 but leaves saturation at 5; only reset colours
    // restores saturation.
    f.panel->cmdAutoCalibrar->click();
    QCOMPARE(f.panel->HScroll2[0]->value(), 50);
    QCOMPARE(f.panel->HScroll2[2]->value(), 5);
    f.panel->cmdResetCores->click();
    QCOMPARE(f.panel->HScroll2[2]->value(), 50);
    QCOMPARE(f.panel->lblHScroll2[2]->text(), QStringLiteral("50"));

    f.panel->HScroll3[0]->setValue(100);
    f.panel->HScroll4->setValue(300);
    // Resetting alignment returns HScroll3[0] to 500 and leaves the crop at 300; the crop needs
    // its own reset, which also sets the board to 0.
    f.panel->cmdResetAlinhamento->click();
    QCOMPARE(f.panel->HScroll3[0]->value(), 500);
    QCOMPARE(f.panel->HScroll4->value(), 300);
    f.panel->cmdResetCorte->click();
    QCOMPARE(f.panel->HScroll4->value(), 0);
    QCOMPARE(f.counting->placement(CapturePlacement::Crop), 0);

    // The second argument shows or hides the overlay; once shown, its live view sits exactly on
    // the rect from the fixture.
    f.panel->Configura_Placa(QStringLiteral("MENSAGEM"), false);
    QVERIFY(!f.counting->isOverlayVisible());
    f.panel->Configura_Placa(QStringLiteral("MENSAGEM"), true);
    QVERIFY(f.counting->isOverlayVisible());
    QCOMPARE(f.counting->liveView()->geometry(), QRect(680, 100, 320, 240));
    const int before = f.counting->selections;
    // This command must make no selection.
    f.panel->Configura_Placa(QStringLiteral("SAIR"));
    QCOMPARE(f.counting->selections, before);
}

void tst_CapturePanel::delayField()
{
    PanelFixture f;
    QLineEdit *delay = f.panel->txtCapturarDelay;
    f.settings->setNumber(SettingKeys::CaptureDelay, 2000);
    // Re-reads the delay from settings, so 2000 written directly appears in the field.
    f.panel->Placa_Controles();
    QCOMPARE(delay->text(), QStringLiteral("2000"));

    delay->setFocus();
    delay->clear();
    // Only digits get through, at most four: of 1, 5, 0, 0 and 9 the first four make "1500", and
    // the letters, minus and comma are refused.
    QTest::keyClicks(delay, QStringLiteral("1a5-0,09"));
    QCOMPARE(delay->text(), QStringLiteral("1500"));   // digits only, at most 4
    QTest::keyClick(delay, Qt::Key_Backspace);
    QCOMPARE(delay->text(), QStringLiteral("150"));
    // Leaving the field is what stores the value, so the setting becomes 150 only here.
    f.panel->chkCapturar->setFocus();
    QCOMPARE(f.settings->number(SettingKeys::CaptureDelay), 150);

    // A non-numeric value (pasted, or emptied) is discarded on leaving the field.
    delay->setFocus();
    // setText bypasses the key filter; on focus out the field falls back to the last stored 150,
    // and an emptied field does the same without changing the setting.
    delay->setText(QStringLiteral("abc"));
    f.panel->chkCapturar->setFocus();
    QCOMPARE(delay->text(), QStringLiteral("150"));
    delay->setFocus();
    delay->clear();
    f.panel->chkCapturar->setFocus();
    QCOMPARE(delay->text(), QStringLiteral("150"));
    QCOMPARE(f.settings->number(SettingKeys::CaptureDelay), 150);
}

void tst_CapturePanel::checkBoxesAreStoredOnClick()
{
    PanelFixture f;
    // A click stores the method as 1 or 0 and switches the controller to direct grabbing.
    f.panel->chkCapturar->click();
    QCOMPARE(f.settings->number(SettingKeys::CaptureMethod), 1);
    QVERIFY(f.controller->grabsDirectly());
    f.panel->chkCapturar->click();
    QCOMPARE(f.settings->number(SettingKeys::CaptureMethod), 0);
    // setChecked emits no click, so nothing is stored; the click after it unchecks and stores
    // false, and the next one stores true.
    f.panel->chkPedalTelaCheia->setChecked(true);
    f.panel->chkPedalTelaCheia->click();
    QVERIFY(!f.settings->flag(SettingKeys::PedalFullScreen));
    f.panel->chkPedalTelaCheia->click();
    QVERIFY(f.settings->flag(SettingKeys::PedalFullScreen));
}

void tst_CapturePanel::roundButtonRegions()
{
    PanelFixture f;
    CaptureButton *button = f.panel->Picture1;
    const QPoint exam(48, 30);
    const QPoint folder(48, 90);
    // Two points on the disc's upper and lower halves map to exam and folder, and a corner outside
    // the disc to no region.
    QCOMPARE(button->regionAt(exam), CaptureButton::ExamRegion);
    QCOMPARE(button->regionAt(folder), CaptureButton::FolderRegion);
    QCOMPARE(button->regionAt(QPoint(2, 2)), CaptureButton::NoRegion);

    QCOMPARE(button->pictureIndex(), 0);
    // Pressing shows picture 2; on release the first press only starts live, leaving picture 1 and
    // nothing stored, and a second click stores one still.
    QTest::mousePress(button, Qt::LeftButton, {}, exam);
    QCOMPARE(button->pictureIndex(), 2);
    QTest::mouseRelease(button, Qt::LeftButton, {}, exam);
    // First press: the live view only.
    QVERIFY(f.controller->isLive());
    QCOMPARE(button->pictureIndex(), 1);
    QVERIFY(f.host.sink.stored.isEmpty());
    QTest::mouseClick(button, Qt::LeftButton, {}, exam);
    QCOMPARE(f.host.sink.stored.size(), 1);

    int prompts = 0;
    // The prompt counts its calls and returns no answer, as if cancelled.
    f.controller->setInputPrompt([&](const QString &, const QString &) -> std::optional<QString> {
        ++prompts;
        return std::nullopt;
    });
    QTest::mousePress(button, Qt::LeftButton, {}, folder);
    QCOMPARE(button->pictureIndex(), 5);
    // A folder press shows picture 5 and its release asks once; the cancelled prompt stores
    // nothing, which is why the count reaches only 2 after the later exam click.
    QTest::mouseRelease(button, Qt::LeftButton, {}, folder);
    QCOMPARE(prompts, 1);

    // With external capture the whole disc saves to the exam.
    f.panel->setExternalCapture(true);
    // External capture turns the folder half into the exam region, so the same point now saves
    // without prompting.
    QCOMPARE(button->regionAt(folder), CaptureButton::ExamRegion);
    QTest::mouseClick(button, Qt::LeftButton, {}, folder);
    QCOMPARE(prompts, 1);
    QCOMPARE(f.host.sink.stored.size(), 2);
}

void tst_CapturePanel::pedalButtonAndPendingStill()
{
    PanelFixture f;
    // With no empty slots pedal mode is refused and the button stays unchecked; with two it turns
    // on.
    f.host.emptySlots = 0;
    f.panel->picPedal->click();
    QVERIFY(!f.controller->isPedalMode());
    QVERIFY(!f.panel->picPedal->isChecked());
    f.host.emptySlots = 2;
    f.panel->picPedal->click();
    QVERIFY(f.controller->isPedalMode());
    QVERIFY(f.panel->picPedal->isChecked());
    // Escape is reported as handled, and it leaves pedal mode and unchecks the button.
    QVERIFY(f.controller->keyReleased(Qt::Key_Escape));
    QVERIFY(!f.panel->picPedal->isChecked());

    // A 200 ms delay keeps the still pending, and while it is pending the capture button, the
    // pedal and the device list are disabled.
    f.settings->setNumber(SettingKeys::CaptureDelay, 200);
    f.controller->saveToExam(0);
    QVERIFY(f.controller->stillPending());
    QVERIFY(!f.panel->Picture1->isEnabled());
    QVERIFY(!f.panel->picPedal->isEnabled());
    QVERIFY(!f.panel->cboDevice->isEnabled());
    // Polls until the pending still completes, after which the buttons come back and exactly one
    // still is stored.
    QTRY_VERIFY(!f.controller->stillPending());
    QVERIFY(f.panel->Picture1->isEnabled());
    QVERIFY(f.panel->picPedal->isEnabled());
    QCOMPARE(f.host.sink.stored.size(), 1);
}

QTEST_MAIN(tst_CapturePanel)
#include "tst_capturepanel.moc"
