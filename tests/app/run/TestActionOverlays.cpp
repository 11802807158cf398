// SPDX-License-Identifier: GPL-3.0-or-later
// Where the overlays of actions go, on the fake desktop: the window shift of actions recorded in a window that
// moved since, the search region by its mode, the button held along a path and the points of a path.
#include "app/run/ActionOverlays.h"

#include "engine/play/ActionKindIds.h"
#include "model/MacroActions.h"
#include "model/MacroTypes.h"
#include "platform/fake/FakePlatform.h"

#include <QTest>

using namespace qv;

namespace {

// Has to differ from currentPid() of the fake windows; otherwise every window would count as the
// program's own and the window relative searches would find nothing.
constexpr int64_t kOtherPid = 30;

// Each test builds its own desktop and document, so indexes start at 0 and no window is left over
// from another test. Actions are added in document order, and the tests rely on the resulting
// indexes.
struct Desktop {
    std::unique_ptr<platform::FakePlatform> fake = platform::createFakePlatform();
    TMacroFile doc;

    /// A window of another program ("Editor", "Document") at bounds; returns its wid.
    int64_t window(const QRect& bounds, int64_t pid = kOtherPid)
    {
        platform::FakeWindow w;
        w.entry.pid = pid;
        w.entry.owner = u"Editor"_qs;
        w.entry.title = u"Document"_qs;
        w.entry.bounds = bounds;
        return fake->desktop.addWindow(w);
    }
    TMacroAction* add(int kind, int p1 = 0, int p2 = 0, int p3 = 0, int p4 = 0)
    {
        auto action = std::make_unique<TMacroAction>(&doc);
        action->SetActionType(TActionType(kind));
        action->SetParam1(p1);
        action->SetParam2(p2);
        action->SetParam3(p3);
        action->SetParam4(p4);
        // Taken before the move, which leaves the unique_ptr empty. The list owns the action from
        // then on, so the pointer is good only while the document keeps it.
        TMacroAction* added = action.get();
        doc.ActionList().Add(std::move(action));
        return added;
    }
    /// A window change recorded with its window at (x, y).
    TMacroAction* windowChange(const QString& text, int x, int y)
    {
        // The size matches the windows the tests put on the desktop, so recorded and current
        // bounds differ in position only.
        TMacroAction* change = add(ak::WindowChange, x, y, 300, 200);
        change->SetText(text);
        return change;
    }
    platform::IWindows& windows() { return *fake->windows; }
};

} // namespace

class TestActionOverlays : public QObject
{
    Q_OBJECT

private slots:
    void overlayByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("overlay");
        QTest::newRow("move") << ak::MouseMove << int(TOverlayKind::Path);
        QTest::newRow("button") << ak::MouseButton << int(TOverlayKind::Click);
        QTest::newRow("click") << ak::MouseClick << int(TOverlayKind::Click);
        QTest::newRow("pixel") << ak::WaitPixel << int(TOverlayKind::Pixel);
        // These kinds share one overlay; the row name carries the kind's number, so a failing kind
        // can be told apart.
        for (const int kind : {ak::SearchImage, ak::OcrSearch, ak::GetText, ak::GetImage, ak::GetBarcode,
                               ak::WaitScreenChange})
            QTest::addRow("region %d", kind) << kind << int(TOverlayKind::Region);
        QTest::newRow("key") << ak::KeyPress << int(TOverlayKind::None);
        QTest::newRow("window change") << ak::WindowChange << int(TOverlayKind::None);
        QTest::newRow("wheel") << ak::MouseWheel << int(TOverlayKind::None);
        QTest::newRow("smart click") << ak::SmartClick << int(TOverlayKind::None);
    }
    void overlayByKind()
    {
        QFETCH(int, kind);
        QFETCH(int, overlay);
        QCOMPARE(int(OverlayKindOf(kind)), overlay);
    }

    void windowShift_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("extraData");
        QTest::addColumn<bool>("shown");   // window changes among the document's active kinds
        QTest::addColumn<bool>("onScreen"); // the window exists
        QTest::addColumn<int>("index");
        QTest::addColumn<QPoint>("shift");
        const QString text = u"Editor|Document|"_qs;
        // The window was recorded at (100, 50) and now stands at (200, 50), so the shift is (200 -
        // 100, 50 - 50) = (100, 0). The other rows change one condition each and either keep this
        // shift or lose it.
        QTest::newRow("moved 100 right") << text << 0 << true << true << 1 << QPoint(100, 0);
        QTest::newRow("window changes filtered") << text << 0 << false << true << 1 << QPoint();
        // Index 0 is the window change itself, with nothing in front of it to take a shift from.
        QTest::newRow("index 0") << text << 0 << true << true << 0 << QPoint();
        // Without a bar the text does not give both owner and title, and no window is looked up.
        QTest::newRow("one part") << u"Editor"_qs << 0 << true << true << 1 << QPoint();
        // The low half of the extra data is 1 here and turns the shift off. In the next row only
        // the high half is set, and the shift stays.
        QTest::newRow("keeps its window") << text << 0x00010000 + 1 << true << true << 1 << QPoint();
        QTest::newRow("high half only") << text << 0x00050000 << true << true << 1 << QPoint(100, 0);
        QTest::newRow("window not found") << text << 0 << true << false << 1 << QPoint();
        QTest::newRow("wildcard title") << u"Edit*|Doc*"_qs << 0 << true << true << 1 << QPoint(100, 0);
    }
    void windowShift()
    {
        QFETCH(QString, text);
        QFETCH(int, extraData);
        QFETCH(bool, shown);
        QFETCH(bool, onScreen);
        QFETCH(int, index);
        QFETCH(QPoint, shift);
        Desktop d;
        if (onScreen)
            d.window(QRect(200, 50, 300, 200));
        d.windowChange(text, 100, 50)->SetExtraData(extraData);
        TMacroAction* click = d.add(ak::MouseClick, 0, 1, 300, 120);
        // The mask has one bit per kind in 64 bits, so the 1 must be widened before it is shifted.
        if (!shown)
            d.doc.SetActiveActions(d.doc.ActiveActions() & ~(uint64_t(1) << ak::WindowChange));
        QCOMPARE(WindowShiftAtIndex(d.windows(), index, &d.doc), shift);
        // The click is at index 1, so only there do both functions answer for the same action and
        // have to agree.
        if (index == 1)
            QCOMPARE(WindowShiftForAction(d.windows(), click), shift);
    }

    void windowShiftTakesTheNearestEnabledChange()
    {
        Desktop d;
        d.window(QRect(200, 50, 300, 200));
        d.windowChange(u"Editor|Document"_qs, 100, 50);
        // If this disabled change were used, the shift would be (200, 50) - (0, 0) = (200, 50).
        // The search has to step over it to the change at index 0.
        d.windowChange(u"Editor|Document"_qs, 0, 0)->SetEnabled(false);
        TMacroAction* click = d.add(ak::MouseClick, 0, 1, 300, 120);
        QCOMPARE(WindowShiftForAction(d.windows(), click), QPoint(100, 0));
        // Without a preceding change, and for an action outside any document: no shift.
        QCOMPARE(WindowShiftAtIndex(d.windows(), 5, nullptr), QPoint());
        TMacroAction loose(nullptr);
        QCOMPARE(WindowShiftForAction(d.windows(), &loose), QPoint());
        Desktop bare;
        bare.window(QRect(200, 50, 300, 200));
        // Puts the click at index 1, so the empty shift comes from finding no window change and
        // not from the index 0 case. A window on the desktop alone gives no shift.
        bare.add(ak::KeyPress);
        bare.add(ak::MouseClick, 0, 1, 300, 120);
        QCOMPARE(WindowShiftAtIndex(bare.windows(), 1, &bare.doc), QPoint());
    }

    void searchRect_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("withChange");
        QTest::addColumn<bool>("ownWindow");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("mode 0") << 0 << true << false << false << QRect();
        QTest::newRow("mode 1") << 1 << true << false << false << QRect();
        // Mode 2 adds the position to the window's current corner: (200 + 10, 50 + 20) = (210,
        // 70), with the size 40 by 30 unchanged. The recorded position does not enter; adding only
        // the shift would give (110, 20).
        QTest::newRow("window relative") << 2 << true << false << true << QRect(210, 70, 40, 30);
        // With no window change in front of the search, the corner comes from the front window,
        // here the only one.
        QTest::newRow("front window without change") << 2 << false << false << true << QRect(210, 70, 40, 30);
        // A window of the program itself is refused as a base, whether it is reached through a
        // window change or as the front window.
        QTest::newRow("own window") << 2 << true << true << false << QRect();
        QTest::newRow("own front window") << 2 << false << true << false << QRect();
        QTest::newRow("screen") << 3 << true << false << true << QRect(10, 20, 40, 30);
        // Mode 3 takes the numbers as screen coordinates, so it does not matter whose window is
        // there.
        QTest::newRow("screen over own window") << 3 << false << true << true << QRect(10, 20, 40, 30);
    }
    void searchRect()
    {
        QFETCH(int, mode);
        QFETCH(bool, withChange);
        QFETCH(bool, ownWindow);
        QFETCH(bool, found);
        QFETCH(QRect, rect);
        Desktop d;
        d.window(QRect(200, 50, 300, 200), ownWindow ? d.windows().currentPid() : kOtherPid);
        if (withChange)
            d.windowChange(u"Editor|Document"_qs, 100, 50);
        else
            d.add(ak::KeyPress);
        TMacroAction* search = d.add(ak::SearchImage, 10, 20, 40, 30);
        search->SetExtraData(0x00070000 | mode); // the high half carries other options
        // A recognisable value, not an empty one: when no region is found, the caller's rectangle
        // must stay as it was.
        QRect r(1, 2, 3, 4);
        QCOMPARE(ActionSearchRect(d.windows(), *search, r), found);
        QCOMPARE(r, found ? rect : QRect(1, 2, 3, 4));
    }

    void heldButton_data()
    {
        QTest::addColumn<QList<int>>("buttons"); // per mouse button action before the path: button * 10 + down
        QTest::addColumn<int>("held");
        // 21 is button 2 with down = 1, and 20 is its release. The last button action before the
        // path decides: a press gives its button, a release gives -1.
        QTest::newRow("after a press") << QList<int>{21} << 2;
        QTest::newRow("after a release") << QList<int>{21, 20} << -1;
        // The release of button 1 comes first, so a walk that starts at the front would stop at
        // the wrong action.
        QTest::newRow("release then press") << QList<int>{10, 31} << 3;
        QTest::newRow("none") << QList<int>{} << -1;
    }
    void heldButton()
    {
        QFETCH(QList<int>, buttons);
        QFETCH(int, held);
        Desktop d;
        for (const int b : buttons) {
            d.add(ak::MouseButton, b / 10, b % 10, 5, 5);
            d.add(ak::KeyPress); // other kinds between are passed over
        }
        d.add(ak::MouseClick, 4, 1); // a click is no button action
        // The count before adding is the index the move will get. For the list {21} the actions
        // are button, key and click, so the path is at 3.
        const int path = d.doc.ActionList().Count();
        d.add(ak::MouseMove, 1, 2, 3, 4);
        d.add(ak::MouseButton, 1, 1); // after the path: not looked at
        QCOMPARE(HeldButtonBefore(d.doc, path), held);
    }

    void pathPoints()
    {
        Desktop d;
        d.add(ak::MouseMove, 1, 2, 3, 4);
        d.add(ak::MouseClick, 5, 6, 7, 8);
        // The flag picks the end of the move: true reads the first two parameters as its start,
        // false the last two as its end.
        QCOMPARE(PathPointOfAction(&d.doc, 0, true), QPoint(1, 2));
        QCOMPARE(PathPointOfAction(&d.doc, 0, false), QPoint(3, 4));
        QCOMPARE(PathPointOfAction(&d.doc, 1, true), QPoint());
        // Index 2 is one past the last action. Like -1, a null document or an action that is not a
        // move, it gives the default point instead of failing.
        QCOMPARE(PathPointOfAction(&d.doc, 2, true), QPoint());
        QCOMPARE(PathPointOfAction(&d.doc, -1, true), QPoint());
        QCOMPARE(PathPointOfAction(nullptr, 0, true), QPoint());
    }
};

// The desktop is a fake and points and rectangles are plain values, so no GUI application is
// needed.
QTEST_GUILESS_MAIN(TestActionOverlays)
#include "TestActionOverlays.moc"
