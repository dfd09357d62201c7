/*
 * Tests StripSelection, a model of thumbnail slots with a scrolling visible grid, and
 * StripSelectionView, the view that turns mouse and key input into changes on it. The helpers
 * write a slot pattern such as {"i1*", "", "i2"} into a strip and read it back from pictures, tags
 * and selection. Reading back also checks that each slot's picture still matches its tag, so a
 * move that parts the two is caught. Data-driven cases cover grid geometry per size and resolution
 * type, compaction by adjust and by removal, selection, keyboard navigation, row scrolling, name
 * lookup and mouse signals.
 */
#include "app/BasVellumar.h"
#include "media/view/StripSelectionView.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A picture whose colour names it, and a tag whose path does.
QImage pictureOf(const QString &name)
{
    QImage image(8, 6, QImage::Format_RGB32);
    // The colour is the name's qHash cut to 24 bits, so the same name always gives an equal image
    // and pattern() can compare pictures pixel by pixel.
    image.fill(QColor::fromRgb(qHash(name) & 0xffffff));
    return image;
}

QString tagOf(const QString &name)
{
    // The tag path is "/img/" plus the name, and the id is the name without its first character,
    // so "i3" gets id 3; a name with no number after its first character gets id 0.
    return BasVellumar::BuildImageTag(QStringLiteral("/img/") + name, name.mid(1).toInt(), false, false, QString(), QString());
}

// Fills slots from a pattern: "a", "" (empty), "a*" (selected).
void fill(StripSelection &strip, const QStringList &pattern)
{
    // Clearing first keeps slots from an earlier fill out of the pattern read back later.
    strip.clear();
    for (int i = 0; i < pattern.size(); ++i) {
        QString name = pattern.at(i);
        // A trailing "*" marks selection; once it is removed an empty name means an empty slot, so
        // "*" on its own is a selected empty slot.
        const bool selected = name.endsWith(QLatin1Char('*'));
        name.remove(QLatin1Char('*'));
        // Empty slots get a null image and a null tag rather than a picture of an empty name.
        strip.setThumbnail(i, name.isEmpty() ? QImage() : pictureOf(name), name.isEmpty() ? QString() : tagOf(name));
        strip.setSelected(i, selected);
    }
}

// The slots as the same pattern, read back from pictures, tags and selection.
QStringList pattern(const StripSelection &strip)
{
    QStringList out;
    for (int i = 0; i < strip.count(); ++i) {
        // A slot without a picture can only report its selection, as "*" or an empty string.
        if (!strip.hasPicture(i)) {
            out << (strip.isSelected(i) ? QStringLiteral("*") : QString());
            continue;
        }
        // mid(5) strips the five characters of "/img/" that tagOf prefixed, giving back the name.
        const QString name = BasVellumar::ImageTagField(strip.tag(i), QStringLiteral("PATH")).mid(5);
        // On a mismatch the whole result becomes a single message naming the slot, so the QCOMPARE
        // that follows fails and shows where picture and tag drifted apart.
        if (strip.picture(i) != pictureOf(name))
            return {QStringLiteral("picture and tag parted at %1").arg(i)};
        out << name + (strip.isSelected(i) ? QStringLiteral("*") : QString());
    }
    return out;
}

} // namespace

class TestStripSelection : public QObject
{
    Q_OBJECT

private slots:
    void grid_data();
    void grid();
    void adjust_data();
    void adjust();
    void compactAfterRemoval_data();
    void compactAfterRemoval();
    void multiSelect();
    void navigation_data();
    void navigation();
    void scrolling();
    void findStoredName();
    void mouseSignals();
};

// Expected layouts for size indexes 0 to 2 on resolution types 0 to 2; an index of 3 in either
// gives an empty grid. Size 0 on type 1 is 2 rows of 4 at 100x75, which is the 8 slots the adjust
// cases pad to.
void TestStripSelection::grid_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QSize>("thumbnail");
    QTest::newRow("0 on type 0") << 0 << 0 << 2 << 4 << QSize(74, 58);
    QTest::newRow("0 on type 1") << 0 << 1 << 2 << 4 << QSize(100, 75);
    QTest::newRow("0 on type 2") << 0 << 2 << 2 << 5 << QSize(114, 86);
    QTest::newRow("1 on type 0") << 1 << 0 << 3 << 6 << QSize(44, 33);
    QTest::newRow("1 on type 1") << 1 << 1 << 3 << 6 << QSize(63, 48);
    QTest::newRow("1 on type 2") << 1 << 2 << 3 << 8 << QSize(75, 55);
    QTest::newRow("2 on type 0") << 2 << 0 << 4 << 8 << QSize(36, 27);
    QTest::newRow("2 on type 1") << 2 << 1 << 4 << 8 << QSize(48, 36);
    QTest::newRow("2 on type 2") << 2 << 2 << 4 << 10 << QSize(54, 41);
    QTest::newRow("type 3 is empty") << 0 << 3 << 0 << 0 << QSize();
    QTest::newRow("size 3 is empty") << 3 << 1 << 0 << 0 << QSize();
}

void TestStripSelection::grid()
{
    QFETCH(int, size);
    QFETCH(int, resolution);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QSize, thumbnail);
    // grid() is static and answers from the two indexes alone, with no strip.
    const StripSelection::Grid g = StripSelection::grid(size, resolution);
    QCOMPARE(g.rows, rows);
    QCOMPARE(g.columns, columns);
    QCOMPARE(g.thumbnail, thumbnail);

    // The visible window is that grid, placed row by row.
    StripSelection strip;
    strip.adjust(size, resolution);
    QCOMPARE(strip.visibleSlots(), rows * columns);
    // An empty grid has no slots whose rectangles could be checked.
    if (rows * columns > 0) {
        QCOMPARE(strip.slotRect(0).size(), thumbnail);
        QCOMPARE(strip.slotRect(1).top(), strip.slotRect(0).top());
        QVERIFY(strip.slotRect(1).left() > strip.slotRect(0).right());
        QCOMPARE(strip.slotRect(columns).left(), strip.slotRect(0).left());
        QVERIFY(strip.slotRect(columns).top() > strip.slotRect(0).bottom());
        // Slot rows*columns lies just past the visible window, so it has no rectangle.
        QVERIFY(strip.slotRect(rows * columns).isEmpty());
        // slotAt inverts slotRect: the centre of slot columns+1, the second slot of the second row
        // (5 on a 4-column grid), maps back to that index.
        QCOMPARE(strip.slotAt(strip.slotRect(columns + 1).center()), columns + 1);
    }
}

void TestStripSelection::adjust_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("after");
    const QString e;
    // Size 2 on type 1 shows 32 slots, size 0 shows 8.
    QStringList eight(8, e);
    // Empty slots are dropped, pictures move to the front with their selection, and the result is
    // padded with empties to the 8 slots of size 0.
    QTest::newRow("gaps close, selection travels with its picture")
        << QStringList{e, QStringLiteral("i1*"), e, QStringLiteral("i2"), QStringLiteral("i3*")} << 0
        << (QStringList{QStringLiteral("i1*"), QStringLiteral("i2"), QStringLiteral("i3*")} + QStringList(5, e));
    // The selected empty slot disappears in compaction, and its selection with it.
    QTest::newRow("a selected empty slot is deselected")
        << QStringList{QStringLiteral("i1"), QStringLiteral("*"), QStringLiteral("i2")} << 0
        << (QStringList{QStringLiteral("i1"), QStringLiteral("i2")} + QStringList(6, e));
    QStringList many;
    for (int i = 1; i <= 10; ++i)
        many << QStringLiteral("i%1").arg(i);
    QStringList manyWithTail = many;
    manyWithTail << e << e << e;
    // Ten pictures overflow the 8-slot grid yet all stay; only the three trailing empties go,
    // leaving 10 slots rather than 8.
    QTest::newRow("pictures beyond the grid stay, trailing empty slots go") << manyWithTail << 0 << many;
    // Size 2 on type 1 has 32 slots, so one picture gets 31 empty slots after it.
    QTest::newRow("a larger grid gets its empty slots")
        << QStringList{QStringLiteral("i1")} << 2 << (QStringList{QStringLiteral("i1")} + QStringList(31, e));
}

void TestStripSelection::adjust()
{
    QFETCH(QStringList, before);
    QFETCH(int, size);
    QFETCH(QStringList, after);
    StripSelection strip;
    fill(strip, before);
    // The active slot is set to the last one so the test can show that adjust returns it and the
    // window to slot 0.
    strip.setActive(int(before.size()) - 1);
    strip.adjust(size, 1);
    QCOMPARE(pattern(strip), after);
    QCOMPARE(strip.active(), 0);
    QCOMPARE(strip.windowStart(), 0);
    QCOMPARE(strip.size(), size);
}

void TestStripSelection::compactAfterRemoval_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QStringList>("after");
    const QString e;
    // Later slots shift left one place, the slot count stays the same, and an empty slot appears
    // at the end.
    QTest::newRow("first of three")
        << QStringList{QStringLiteral("i1"), QStringLiteral("i2*"), QStringLiteral("i3")} << 0
        << QStringList{QStringLiteral("i2*"), QStringLiteral("i3"), e};
    // Removing slot 1 from i1, i2, gap, i4* also closes the gap, so i4* lands in slot 1.
    QTest::newRow("middle, with a gap after")
        << QStringList{QStringLiteral("i1"), QStringLiteral("i2"), e, QStringLiteral("i4*")} << 1
        << QStringList{QStringLiteral("i1"), QStringLiteral("i4*"), e, e};
    QTest::newRow("last") << QStringList{QStringLiteral("i1"), QStringLiteral("i2")} << 1 << QStringList{QStringLiteral("i1"), e};
}

void TestStripSelection::compactAfterRemoval()
{
    QFETCH(QStringList, before);
    QFETCH(int, removed);
    QFETCH(QStringList, after);
    StripSelection strip;
    fill(strip, before);
    strip.imageRemoved(removed);
    QCOMPARE(pattern(strip), after);

    // A new image goes into the first empty slot after the pictures.
    strip.imageAdded(pictureOf(QStringLiteral("i9")), tagOf(QStringLiteral("i9")));
    // The count of pictures left after removal, which is where the next image must land; in the
    // middle case that is 2.
    const int filled = int(after.size() - after.count(QString()));
    QCOMPARE(pattern(strip).value(filled), QStringLiteral("i9"));
}

// Ctrl-click toggles only slots with a picture; a plain click only activates.
void TestStripSelection::multiSelect()
{
    StripSelection strip;
    fill(strip, {QStringLiteral("i1"), QStringLiteral("i2"), QStringLiteral("i3"), QStringLiteral("i4")});
    // Fill leaves 4 slots; adjust to size 0 pads them to 8, so slot 6 exists but holds no picture.
    strip.adjust(0, 1);
    StripSelectionView view(&strip);
    view.setImagesFolder(QStringLiteral("/img/"));
    view.resize(view.sizeHint());
    QSignalSpy clicked(&view, &StripSelectionView::clicked);

    QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier, strip.slotRect(1).center());
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier, strip.slotRect(3).center());
    // Slot 6 is empty, so this Ctrl-click must not select it.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier, strip.slotRect(6).center());
    // A plain click changes the active slot and leaves the selection made so far.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, strip.slotRect(2).center());
    QCOMPARE(strip.selectedSlots(), (QList<int>{1, 3}));
    QCOMPARE(strip.active(), 2);
    // Every click emits clicked, the one on the empty slot included.
    QCOMPARE(clicked.count(), 4);
    // nextSelected and previousSelected search strictly past the given slot and return -1 when
    // none is left; -1 as the start searches from the beginning.
    QCOMPARE(strip.nextSelected(-1), 1);
    QCOMPARE(strip.nextSelected(1), 3);
    QCOMPARE(strip.nextSelected(3), -1);
    QCOMPARE(strip.previousSelected(3), 1);
    QCOMPARE(strip.previousSelected(1), -1);
    // With the images folder set to "/img/", slot 2, whose tag path is "/img/i3", shows as just
    // "i3".
    QCOMPARE(view.toolTip(), QStringLiteral("i3"));

    // Ctrl-click on a selected slot clears it again.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier, strip.slotRect(1).center());
    QCOMPARE(strip.selectedSlots(), QList<int>{3});
}

void TestStripSelection::navigation_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<int>("active");
    QTest::addColumn<bool>("live");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    const QString e;
    // Pictures sit in slots 0, 2 and 3, with gaps at 1 and 4, so the moves have to skip empties
    // and wrap.
    const QStringList gappy{QStringLiteral("i1"), e, QStringLiteral("i3"), QStringLiteral("i4"), e};
    QTest::newRow("F11 skips an empty slot") << gappy << 0 << false << int(Qt::Key_F11) << 2;
    // No picture lies after slot 3 (slot 4 is empty), so Right wraps back to slot 0.
    QTest::newRow("Right wraps to the first picture") << gappy << 3 << false << int(Qt::Key_Right) << 0;
    QTest::newRow("F10 goes back over a gap") << gappy << 2 << false << int(Qt::Key_F10) << 0;
    // Going back from slot 0 wraps to the last picture, slot 3, and passes over the empty slot 4.
    QTest::newRow("Left wraps to the last picture") << gappy << 0 << false << int(Qt::Key_Left) << 3;
    // In live view F11 from the last picture goes to the first, and F10 from the first goes to the
    // last.
    QTest::newRow("live view advances from before the first") << gappy << 3 << true << int(Qt::Key_F11) << 0;
    QTest::newRow("live view goes back from after the last") << gappy << 0 << true << int(Qt::Key_F10) << 3;
    // With no picture anywhere there is no target, so the active slot stays at 0.
    QTest::newRow("an empty strip stays") << QStringList{e, e} << 0 << false << int(Qt::Key_F11) << 0;
}

void TestStripSelection::navigation()
{
    QFETCH(QStringList, cells);
    QFETCH(int, active);
    QFETCH(bool, live);
    QFETCH(int, key);
    QFETCH(int, expected);
    StripSelection strip;
    strip.adjust(0, 1);
    fill(strip, cells);
    strip.setActive(active);
    StripSelectionView view(&strip);
    view.setLiveView(live);
    // The key is kept as an int in the data table and cast back to Qt::Key here.
    QTest::keyClick(&view, Qt::Key(key));
    QCOMPARE(strip.active(), expected);
}

// Advancing past the visible grid scrolls it a row at a time.
void TestStripSelection::scrolling()
{
    StripSelection strip;
    strip.adjust(0, 1);   // 2 rows of 4
    // Thirteen pictures fill the 8 visible slots and go on past them, enough for two rows beyond
    // the window.
    for (int i = 1; i <= 13; ++i)
        strip.imageAdded(pictureOf(QStringLiteral("i%1").arg(i)), tagOf(QStringLiteral("i%1").arg(i)));
    // Slot 7 is the last visible slot, so the next advance must scroll.
    strip.setActive(7);
    QCOMPARE(strip.windowStart(), 0);
    // Moving to slot 8 scrolls by one row of 4, so the window shows slots 4 to 11.
    QCOMPARE(strip.advance(), 8);
    QCOMPARE(strip.windowStart(), 4);
    QVERIFY(strip.isVisible(8));
    QVERIFY(!strip.isVisible(3));
    QVERIFY(strip.slotRect(3).isEmpty());
    // Once scrolled, slot 4 takes the top-left place, inset by Spacing on both axes.
    QCOMPARE(strip.slotRect(4).topLeft(), QPoint(StripSelection::Spacing, StripSelection::Spacing));
    // With 13 pictures the last one, slot 12, starts the fourth row; a window of two rows that
    // ends there starts at 8.
    strip.scrollToEnd();
    QCOMPARE(strip.windowStart(), 8);
    // Going back from slot 8 to 7 scrolls up a row, to window start 4.
    QCOMPARE(strip.back(), 7);
    QCOMPARE(strip.windowStart(), 4);
    QCOMPARE(strip.advance(), 8);
    strip.setActive(12);
    // Advancing from the last picture wraps to slot 0 and scrolls the window back to the top.
    QCOMPARE(strip.advance(), 0);
    QCOMPARE(strip.windowStart(), 0);
}

void TestStripSelection::findStoredName()
{
    StripSelection strip;
    fill(strip, {QStringLiteral("i1"), QString(), QStringLiteral("i3")});
    // Lookup ignores surrounding spaces and case, so " I3 " finds the picture in slot 2.
    QCOMPARE(strip.findStoredName(QStringLiteral(" I3 ")), 2);
    QCOMPARE(strip.findStoredName(QStringLiteral("i1")), 0);
    QCOMPARE(strip.findStoredName(QStringLiteral("i2")), -1);
    // An empty name matches nothing, not even the empty slot 1.
    QCOMPARE(strip.findStoredName(QString()), -1);
}

// Double click only on a picture; the menu only after a right press and
// release on the same thumbnail.
void TestStripSelection::mouseSignals()
{
    StripSelection strip;
    strip.adjust(0, 1);
    fill(strip, {QStringLiteral("i1"), QStringLiteral("i2")});
    strip.setActive(0);
    StripSelectionView view(&strip);
    view.resize(view.sizeHint());
    QSignalSpy doubles(&view, &StripSelectionView::doubleClicked);
    QSignalSpy menus(&view, &StripSelectionView::menuRequested);

    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, strip.slotRect(1).center());
    // Slot 4 lies in the grid but holds no picture, so this double click emits nothing.
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, strip.slotRect(4).center());
    QCOMPARE(doubles.count(), 1);
    QCOMPARE(doubles.first().at(0).toInt(), 1);

    // Press and release on different thumbnails must not open the menu.
    QTest::mousePress(&view, Qt::RightButton, Qt::NoModifier, strip.slotRect(0).center());
    QTest::mouseRelease(&view, Qt::RightButton, Qt::NoModifier, strip.slotRect(1).center());
    QCOMPARE(menus.count(), 0);
    QTest::mousePress(&view, Qt::RightButton, Qt::NoModifier, strip.slotRect(1).center());
    QTest::mouseRelease(&view, Qt::RightButton, Qt::NoModifier, strip.slotRect(1).center());
    QCOMPARE(menus.count(), 1);
    QCOMPARE(menus.first().at(0).toInt(), 1);
    // A right click does not move the active thumbnail.
    QCOMPARE(strip.active(), 0);
}

// QTEST_MAIN supplies main and the application object that the view and the simulated mouse and
// key events need.
QTEST_MAIN(TestStripSelection)
#include "tst_stripselection.moc"
