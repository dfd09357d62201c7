/*
 * Tests SmartTextViewer, the dialog that turns a SmartTextRequest into an optional
 * SmartTextChoice. A numbered request lists the phrases of that stored text directly. A bare
 * request (number -1) shows a box of all smart texts for the exam type and keeps the font given at
 * the marker. accept builds the result from the selected phrase, including any edit to its text;
 * reject leaves no result. Placement depends on a per-user row: floating viewers save their
 * position in SettingsStore, docked ones do not.
 */
#include "app/SettingsStore.h"
#include "report/text/SmartTextStore.h"
#include "report/text/SmartTextViewer.h"
#include "ReportFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

// The smart-text chooser: what it offers for a numbered and a bare marker,
// what it answers, and where it stands.
class tst_SmartTextViewer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numberedMarker_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void numberedMarker();
    void bareMarker();
    void unknownNumberAndCancel();
    void placement();

private:
    // Saves a two-phrase "Colo" text and returns its number, or 0 if saving fails, so the caller's
    // number > 0 check catches a failed fixture.
    int storeColo(ReportFixture &fx)
    {
        SmartTextStore::SmartText text;
        text.name = QStringLiteral("Colo");
        text.clinicId = fx.clinicId;
        text.examType = fx.examType;
        SmartTextStore::Phrase plain;
        plain.text = QStringLiteral("de aspecto habitual");
        SmartTextStore::Phrase chained;
        chained.text = QStringLiteral("com ectrópio");
        // Only the second phrase carries a follow-up and formatting, so the tests can tell which
        // phrase the result was copied from, field by field.
        chained.followUp = 42;
        chained.italic = true;
        chained.font = QStringLiteral("Times New Roman");
        chained.size = 12;
        chained.color = QColor(0, 0, 128);
        text.phrases << plain << chained;
        SmartTextStore store;
        return store.save(&text, fx.userId) ? text.number : 0;
    }
};

void tst_SmartTextViewer::numberedMarker()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    const int number = storeColo(fx);
    QVERIFY(number > 0);
    SmartTextViewer viewer(nullptr);
    SmartTextRequest request;
    request.examType = fx.examType;
    request.number = number;
    request.textBefore = QStringLiteral(" ...Colo ");
    request.textAfter = QStringLiteral(" normal ...");
    viewer.setRequest(request);
    // The label joins the context before, the marker padded to three digits in brackets, and the
    // context after.
    QCOMPARE(viewer.contextLabel()->text(), QStringLiteral(" ...Colo  [@%1]  normal ...").arg(number, 3, 10, QLatin1Char('0')));
    // The smart-text box stays hidden for a numbered marker, since the text is already fixed by
    // the number.
    QVERIFY(!viewer.smartTextBox()->isVisibleTo(&viewer));
    QCOMPARE(viewer.phraseList()->count(), 2);
    // The first phrase is selected on opening, and its text fills the editable box.
    QCOMPARE(viewer.textBox()->text(), QStringLiteral("de aspecto habitual"));

    viewer.phraseList()->setCurrentRow(1);
    QCOMPARE(viewer.textBox()->text(), QStringLiteral("com ectrópio"));
    viewer.accept();
    const std::optional<SmartTextChoice> choice = viewer.result();
    QVERIFY(choice);
    QCOMPARE(choice->text, QStringLiteral("com ectrópio"));
    QCOMPARE(choice->followUp, 42);
    QVERIFY(choice->italic);
    QVERIFY(!choice->bold);
    QCOMPARE(choice->font, QStringLiteral("Times New Roman"));
    QCOMPARE(choice->size, 12.0);
    QCOMPARE(choice->color, QColor(0, 0, 128));

    // The phrase may be edited before it is used.
    viewer.setRequest(request);
    viewer.textBox()->setText(QStringLiteral("de aspecto habitual, sem lesões"));
    viewer.accept();
    QCOMPARE(viewer.result()->text, QStringLiteral("de aspecto habitual, sem lesões"));
    QCOMPARE(viewer.result()->followUp, 0);
}

void tst_SmartTextViewer::bareMarker()
{
    VL_REPORT_FIXTURE(fx, QStringLiteral("sqlite"));
    const int number = storeColo(fx);
    SmartTextViewer viewer(nullptr);
    SmartTextRequest request;
    request.examType = fx.examType;
    request.number = -1;
    request.fontName = QStringLiteral("Courier New");
    request.fontSize = 14;
    viewer.setRequest(request);
    // Any smart text of the exam type may serve.
    QVERIFY(viewer.smartTextBox()->isVisibleTo(&viewer));
    QCOMPARE(viewer.smartTextBox()->count(), 1);
    // Each item of the smart-text box holds the stored text's number as its data.
    QCOMPARE(viewer.smartTextBox()->itemData(0).toInt(), number);
    viewer.phraseList()->setCurrentRow(0);
    viewer.accept();
    // The text keeps the font at the marker.
    QCOMPARE(viewer.result()->font, QStringLiteral("Courier New"));
    QCOMPARE(viewer.result()->size, 14.0);
}

void tst_SmartTextViewer::unknownNumberAndCancel()
{
    VL_REPORT_FIXTURE(fx, QStringLiteral("sqlite"));
    SmartTextViewer viewer(nullptr);
    SmartTextRequest request;
    request.examType = fx.examType;
    // No smart text has number 998, so no phrases are offered.
    request.number = 998;
    viewer.setRequest(request);
    QCOMPARE(viewer.phraseList()->count(), 0);
    viewer.textBox()->setText(QStringLiteral("digitado"));
    viewer.reject();
    // Reject gives no result, even though text was typed.
    QVERIFY(!viewer.result());
}

void tst_SmartTextViewer::placement()
{
    VL_REPORT_FIXTURE(fx, QStringLiteral("sqlite"));
    QWidget anchor;
    anchor.setGeometry(120, 80, 400, 300);
    anchor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&anchor));
    {
        // Floating (no row for the user): where it was left last time.
        SmartTextViewer viewer(&anchor);
        QVERIFY(!viewer.isDocked());
        viewer.move(33, 44);
        viewer.reject();
        QCOMPARE(SettingsStore().text(SettingKeys::SmartTextViewerX), QStringLiteral("33"));
        QCOMPARE(SettingsStore().text(SettingKeys::SmartTextViewerY), QStringLiteral("44"));
    }
    // A TextoInteligenteModo of 1 in the user's row makes the next viewer docked.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Padrao_Varios (ID_Usuario, TextoInteligenteModo) VALUES (?, 1)"), {fx.userId}));
    SmartTextViewer docked(&anchor);
    QVERIFY(docked.isDocked());
    docked.move(5, 5);
    docked.reject();
    // Docked mode leaves the floating position alone.
    QCOMPARE(SettingsStore().text(SettingKeys::SmartTextViewerX), QStringLiteral("33"));
}

QTEST_MAIN(tst_SmartTextViewer)
#include "tst_smarttextviewer.moc"
