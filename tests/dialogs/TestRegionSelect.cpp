// SPDX-License-Identifier: GPL-3.0-or-later
// The screen region selection on a fake hook, pointer, window list and overlays: the area item and its code,
// the two storage forms, the drag with its precision mode, window areas, and the ways a capture ends.
#include "dialogs/EditorContext.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/MacroDlg.h"
#include "dialogs/RegionSelect.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace qv;

namespace {

/// The live fake overlays and what they were told.
struct OverlayLog {
    // Grows with each overlay opened and does not shrink when one closes, while live falls again.
    // Together they tell "opened twice" from "still open".
    std::vector<QRect> created;
    int live = 0;
    QRect lastSelection;
    bool selecting = false;
};

class FakeOverlay final : public ISelectOverlay
{
public:
    // The log is held by reference and must outlive the overlay. Construction and destruction do
    // the counting, so live shows exactly when the code under test lets go of its overlays.
    FakeOverlay(OverlayLog& log, const QRect& bounds) : m_log(log)
    {
        log.created.push_back(bounds);
        ++log.live;
    }
    ~FakeOverlay() override { --m_log.live; }
    void UpdateSelection(const QRect& r) override { m_log.lastSelection = r; }
    void SetIsSelecting(bool value) override { m_log.selecting = value; }

private:
    OverlayLog& m_log;
};

/// A region editor of nothing but the region row.
class TRegionDlg : public TMacroDlg
{
public:
    // The row has to be built before the selector, which is given the row's widgets. The storage
    // form is left to the caller so that both can be used with the same dialog.
    explicit TRegionDlg(TAreaStorage storage)
    {
        FormBuilder form(*this);
        row = BuildRegionRow(form);
        region = addBinding(new TRegionSelector(*this, row, storage));
        region->SetResetTestDisplay([this] { ++resets; });
    }
    void UpdateUI() override {}
    // Passes the action on to the selector unchanged, with all four parameters and the injected
    // flag.
    void HandleHookAction(THookActionType a, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4, bool inj) override
    {
        region->HandleHookAction(a, p1, p2, p3, p4, inj);
    }

    RegionRow row;
    TRegionSelector* region;
    int resets = 0;
};

// The modifier value play() sends as the first parameter of ModifierChange for "c"; "n" sends 0
// instead.
constexpr intptr_t kHookControl = 4;

} // namespace

// Replaces the hooks of the editor context with lambdas that write to m_log or to the fixture's
// fake state. A test loads an action into a TRegionDlg, clicks "Define" through startCapture(),
// then feeds mouse and key events with play() into the callback the selector installed. Parts of a
// capture run on timers, so their results are awaited with QTRY_ macros, whereas state that must
// change at once is compared directly.
class TestRegionSelect : public QObject
{
    Q_OBJECT

    THookCallback m_hook;
    // One pointer position shared by the scripts, GetMousePos and the synthetic move, so that all
    // three agree on where the mouse is.
    QPoint m_pointer{400, 300};
    QStringList m_log;
    OverlayLog m_overlays;
    TOSXWindowInfo m_window;

    /// Plays a drag script: "m x,y" move, "d"/"u" left press/release, "R"/"r" right press/release,
    /// "c"/"n" Control held/no modifiers, "e" Escape pressed.
    void play(const QString& script)
    {
        // Steps are separated by spaces and played in order without returning to the event loop.
        // "m100,100 d m300,200 u" thus becomes a move, a press, a move and a release, and timers
        // started on the way fire only after the script.
        for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
            // The hook exists only while a capture runs. A step played after the capture has
            // removed it fails here, which also checks that no script step ends the capture too
            // early.
            QVERIFY2(m_hook, qPrintable(u"no hook at "_qs + step));
            const QChar op = step[0];
            if (op == u'm') {
                const QStringList xy = step.mid(1).split(u',');
                m_pointer = QPoint(xy[0].toInt(), xy[1].toInt());
                m_hook(THookActionType::MouseMove, m_pointer.x(), m_pointer.y(), 0, 0, false);
            } else if (op == u'd' || op == u'u') {
                // The first parameter is the button, 0 for left and 1 for right; the fourth is 1
                // for a press and 0 for a release.
                m_hook(THookActionType::MouseButton, 0, 0, 0, op == u'd', false);
            } else if (op == u'R' || op == u'r') {
                m_hook(THookActionType::MouseButton, 1, 0, 0, op == u'R', false);
            } else if (op == u'c' || op == u'n') {
                m_hook(THookActionType::ModifierChange, op == u'c' ? kHookControl : 0, 0, 0, 0, false);
            } else if (op == u'e') {
                // Sends the press alone, with 1 in the fourth parameter; no key release follows,
                // so the press has to be enough to cancel.
                m_hook(THookActionType::Key, TRegionSelector::EscapeKey, 0, 0, 1, false);
            }
        }
    }

    /// Starts a capture on dlg and waits for the first position the synthetic move reports.
    void startCapture(TRegionDlg& dlg)
    {
        // Worked out before the click because the synthetic move overwrites m_pointer. From the
        // starting point (400, 300) the expected entry is "move 401,301".
        const QString firstMove = QStringLiteral("move %1,%2").arg(m_pointer.x() + 1).arg(m_pointer.y() + 1);
        dlg.row.RegionBtn->click();
        QVERIFY(dlg.region->IsRecordingDesktop());
        // The synthetic move comes some time after the click, so the event loop must run until it
        // is logged. Playing a script earlier would mix its events with the start of the capture.
        QTRY_VERIFY(m_log.contains(firstMove));
    }

    // Builds an action of kind 28 whose extra data has a recognisable high half and the area code
    // in the low half: code 3 gives 0x00420003. A save that damages the high half then shows up as
    // a wrong value. The rectangle is written in the full form, so the dialogs that load it use
    // FullInts.
    static std::unique_ptr<TMacroAction> areaAction(int code, const QRect& r)
    {
        auto action = std::make_unique<TMacroAction>();
        action->SetActionType(28);
        action->SetExtraData(0x00420000 | code);
        WriteAreaRect(*action, r, TAreaStorage::FullInts);
        return action;
    }

private slots:
    void init()
    {
        // Qt Test calls init() before each test function and again before each data row. The
        // context and the variable store are global, so they are reset first and the fakes are
        // bound afterwards.
        ResetEditorContext();
        ResetVariableStore();
        m_hook = nullptr;
        m_pointer = QPoint(400, 300);
        m_log.clear();
        m_overlays = {};
        m_window = {};
        m_window.PID = 77;
        m_window.WID = 5;
        // The window spans x 100 to 500 and y 100 to 400; the window rows of drag_data() are
        // worked out from these edges.
        m_window.Bounds = QRect(100, 100, 400, 300);
        TEditorContext& context = EditorContext();
        context.InstallInputHook = [this](THookCallback cb) {
            // Keeping the callback is what lets play() act as the input source. Returning true
            // reports the hook as installed.
            m_hook = std::move(cb);
            return true;
        };
        context.RemoveInputHook = [this] { m_hook = nullptr; };
        context.GetMousePos = [this] { return m_pointer; };
        context.SimulateMouseMove = [this](int x, int y) {
            // Logs the move, updates the pointer and then calls the hook as a real move would, but
            // with the injected flag set. The moves from play() have that flag cleared.
            m_log << QStringLiteral("move %1,%2").arg(x).arg(y);
            m_pointer = QPoint(x, y);
            if (m_hook)
                m_hook(THookActionType::MouseMove, x, y, 0, 0, true);
        };
        context.MinimizeWindows = [this](QWidget&, bool minimize) { m_log << (minimize ? u"minimize"_qs : u"restore"_qs); };
        context.SetHookBlockMouseKeys = [this](bool on) { m_log << (on ? u"block"_qs : u"pass"_qs); };
        context.ActivateProcess = [this](std::int64_t pid) {
            // Tells the return to this process apart from the activation of another one. "activate
            // own" serves the tests as the sign that the windows are coming back after a capture.
            m_log << (pid == QCoreApplication::applicationPid() ? u"activate own"_qs : u"activate other"_qs);
            return 0;
        };
        context.ShowSelectOverlay = [this](const QRect& bounds) -> std::unique_ptr<ISelectOverlay> {
            // Ownership goes to the caller, so m_overlays.live falls only when the selector
            // releases the overlay.
            return std::make_unique<FakeOverlay>(m_overlays, bounds);
        };
        // Answers with the same window for every point. That is what allows the row "10 left of
        // it" to press at x 90, outside the bounds, and still get this window.
        context.WindowAtPoint = [this](const QPoint& p) {
            m_log << QStringLiteral("window at %1,%2").arg(p.x()).arg(p.y());
            return m_window;
        };
        context.ShowRegionFlash = [this](const QRect& r, std::uint32_t colour, std::function<void()>) {
            // The colour is written as eight hexadecimal digits with leading zeros, giving entries
            // such as "flash 10,20 30x40 ff87ceeb".
            m_log << QStringLiteral("flash %1,%2 %3x%4 %5")
                         .arg(r.x())
                         .arg(r.y())
                         .arg(r.width())
                         .arg(r.height())
                         .arg(colour, 8, 16, QLatin1Char('0'));
        };
        context.HideRegionFlash = [this] { m_log << u"hide flash"_qs; };
    }

    void areaCodes_data()
    {
        // The combo order and the stored codes differ: items 0, 1, 2, 3 store 1, 3, 0, 2.
        // Reordering the combo must not change the codes, as saved actions carry them.
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("code");
        QTest::newRow("entire desktop") << 0 << 1;
        QTest::newRow("area of desktop") << 1 << 3;
        QTest::newRow("focused window") << 2 << 0;
        QTest::newRow("area of focused window") << 3 << 2;
    }

    /// Loading an existing action shows the item of its code; saving the item writes the code into the low
    /// half of fExtraData and keeps the high half.
    void areaCodes()
    {
        QFETCH(int, item);
        QFETCH(int, code);
        const auto action = areaAction(code, QRect(10, 20, 30, 40));
        TRegionDlg dlg(TAreaStorage::FullInts);
        dlg.SetMacroAction(action.get());
        dlg.LoadMacroAction();
        QCOMPARE(dlg.row.WhereCombo->currentIndex(), item);
        // Items 1 and 3 are the two that need a rectangle, and both buttons are shown for these
        // alone.
        const bool area = item == 1 || item == 3;
        // The dialog is never shown, so isVisible() would be false for its children in any case.
        // isVisibleTo() asks whether the button would appear if the dialog did.
        QCOMPARE(dlg.row.RegionBtn->isVisibleTo(&dlg), area);
        QCOMPARE(dlg.row.ShowRectBtn->isVisibleTo(&dlg), area);
        // Saves into a second action that starts with an empty low half, so the code read back
        // comes from the combo item and not from the action that was loaded.
        TMacroAction saved;
        saved.SetExtraData(0x00420000);
        dlg.row.WhereCombo->setCurrentIndex(item);
        dlg.SetMacroAction(&saved);
        dlg.SaveMacroAction();
        QCOMPARE(saved.ExtraData(), 0x00420000 | code);
    }

    /// A new action opens on "Entire desktop" whatever code its defaults carry.
    void newActionOnEntireDesktop()
    {
        // Code 3 would select "Area of desktop" if this were an existing action, so the result
        // shows that the new-action flag wins over the code.
        const auto action = areaAction(3, QRect(10, 20, 30, 40));
        TRegionDlg dlg(TAreaStorage::FullInts);
        dlg.SetMacroAction(action.get());
        // The flag has to be set before loading, as loading is where the item is chosen.
        dlg.SetIsNewAction(true);
        dlg.LoadMacroAction();
        QCOMPARE(dlg.region->WhereItem(), TWhereItem::EntireDesktop);
        QVERIFY(!dlg.row.RegionBtn->isVisibleTo(&dlg));
    }

    /// Switching from a defined desktop area to the entire desktop hides both buttons but keeps the
    /// rectangle, which is still saved.
    void entireDesktopKeepsTheRectangle()
    {
        const auto action = areaAction(3, QRect(10, 20, 30, 40));
        TRegionDlg dlg(TAreaStorage::FullInts);
        dlg.SetMacroAction(action.get());
        dlg.LoadMacroAction();
        QCOMPARE(dlg.row.RegionBtn->toolTip(), u"Selected region:\nX: 10 Y: 20\nWidth: 30 Height: 40"_qs);
        dlg.row.WhereCombo->setCurrentIndex(0);
        QVERIFY(!dlg.row.RegionBtn->isVisibleTo(&dlg));
        QVERIFY(!dlg.row.ShowRectBtn->isVisibleTo(&dlg));
        // The tooltip described the rectangle a moment ago. It is cleared with the buttons
        // although the rectangle itself lives on, as the save below shows.
        QVERIFY(dlg.row.RegionBtn->toolTip().isEmpty());
        QVERIFY(m_log.contains(u"hide flash"_qs));
        dlg.SaveMacroAction();
        // The low half turns from 3 into 1, the code of the entire desktop, while the four
        // parameters keep the old area.
        QCOMPARE(action->ExtraData() & 0xFFFF, 1);
        QCOMPARE((QList<int>{action->Param1(), action->Param2(), action->Param3(), action->Param4()}),
                 (QList<int>{10, 20, 30, 40}));
    }

    void storageForms_data()
    {
        QTest::addColumn<int>("storage");
        QTest::addColumn<QList<int>>("params");
        // Full form: x, y, width and height take one parameter each. Packed form: the third
        // parameter holds y in its high half and x in its low half, 50 * 65536 + 100 = 3276900,
        // and the fourth holds height and width the same way, 200 * 65536 + 300 = 13107500.
        QTest::newRow("full integers") << int(TAreaStorage::FullInts) << QList<int>{100, 50, 300, 200};
        QTest::newRow("packed halves") << int(TAreaStorage::PackedHalves)
                                       << QList<int>{7, 8, 50 * 65536 + 100, 200 * 65536 + 300};
    }

    /// (100, 50, 300, 200) in both forms, and back; the packed form leaves fParam1 and fParam2 alone.
    void storageForms()
    {
        QFETCH(int, storage);
        QFETCH(QList<int>, params);
        const auto form = TAreaStorage(storage);
        TMacroAction action;
        // Marker values: the full form must replace 7 and 8 with x and y, whereas the packed form
        // must leave them as they are.
        action.SetParam1(7);
        action.SetParam2(8);
        WriteAreaRect(action, QRect(100, 50, 300, 200), form);
        QCOMPARE((QList<int>{action.Param1(), action.Param2(), action.Param3(), action.Param4()}), params);
        QCOMPARE(ReadAreaRect(action, form), QRect(100, 50, 300, 200));
    }

    void drag_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QRect>("searchRect");
        // The same rectangle drag() loads into the action, so a row expecting it says that the
        // drag changed nothing.
        const QRect before(5, 5, 10, 10);
        QTest::newRow("forward") << 1 << "m100,100 d m300,200 u" << QRect(100, 100, 200, 100);
        QTest::newRow("reverse") << 1 << "m300,200 d m100,100 u" << QRect(100, 100, 200, 100);
        // With Control the corner moves 10 for 16; switching it on or off never makes it jump.
        QTest::newRow("control mid-drag") << 1 << "m100,100 d m150,150 c m166,166 u" << QRect(100, 100, 60, 60);
        // Per axis: 50 at full speed from 100 to 150, then 16 pixels with Control count as 10,
        // then 10 more at full speed after it is let go, 70 in all.
        QTest::newRow("control on and off") << 1 << "m100,100 d m150,150 c m166,166 n m176,176 u"
                                            << QRect(100, 100, 70, 70);
        // Control already held at the press slows the whole drag: 16 pixels across become 10 and
        // 32 down become 20.
        QTest::newRow("control before the press") << 1 << "c m100,100 d m116,132 u" << QRect(100, 100, 10, 20);
        // One pixel each way is below the minimum size of 2 × 2, so it counts as a click and the
        // earlier area stays.
        QTest::newRow("1x1 click keeps the area") << 1 << "m100,100 d m101,101 u" << before;
        // Window (100, 100, 400, 300): the selection is cut to it and made relative to its corner.
        QTest::newRow("window: 10 left of it") << 3 << "m90,150 d m190,200 u" << QRect(0, 50, 90, 50);
        // The window ends at x 500 and y 400, so the drag from (450, 350) to (550, 450) keeps 50 ×
        // 50. Taking off the window's corner (100, 100) gives the origin (350, 250).
        QTest::newRow("window: past right and bottom") << 3 << "m450,350 d m550,450 u" << QRect(350, 250, 50, 50);
        // Nothing to cut here: the size stays 100 × 50 and only the origin moves, from (200, 200)
        // to (100, 100).
        QTest::newRow("window: inside") << 3 << "m200,200 d m300,250 u" << QRect(100, 100, 100, 50);
    }

    /// A drag over the overlays: the hook is on while it runs, the windows come back and the rectangle
    /// (at least 2 × 2) is applied 50 ms after the release.
    void drag()
    {
        QFETCH(int, item);
        QFETCH(QString, script);
        QFETCH(QRect, searchRect);
        // Item 1 is stored as code 3 and item 3 as code 2, so loading the action selects the item
        // the row asks for.
        const auto action = areaAction(item == 1 ? 3 : 2, QRect(5, 5, 10, 10));
        TRegionDlg dlg(TAreaStorage::FullInts);
        dlg.SetMacroAction(action.get());
        dlg.LoadMacroAction();
        startCapture(dlg);
        // A region still flashing would lie on the screen the user is about to select from, so
        // hiding it comes before everything else in the log.
        QCOMPARE(m_log.first(), u"hide flash"_qs);
        QVERIFY(m_log.contains(u"minimize"_qs));
        QVERIFY(dlg.Recording());
        QCOMPARE(m_log.filter(u"block"_qs).size(), 1); // the drag presses nothing in the windows below
        play(script);
        QCOMPARE(m_log.filter(u"pass"_qs).size(), 1);
        // These checks follow the script without a wait: recording must be off and the overlays
        // gone as soon as the release has been handled. Restoring the windows and applying the
        // rectangle may come later.
        QVERIFY(!dlg.Recording());
        QVERIFY(!dlg.region->IsRecordingDesktop());
        QCOMPARE(m_overlays.live, 0);
        QTRY_VERIFY(m_log.contains(u"activate own"_qs));
        QVERIFY(m_log.contains(u"restore"_qs));
        // Once the timer is idle, one more delay is waited out so that a late second change of the
        // rectangle would also be seen.
        QTRY_VERIFY(!dlg.region->RegionTimer().isActive());
        QTest::qWait(TRegionSelector::RegionDelayMs);
        QCOMPARE(dlg.region->SearchRect(), searchRect);
        // In window mode the window of the drag also becomes the target window of the context,
        // which showRegion() relies on to move a relative area back to the screen.
        if (item == 3 && searchRect != QRect(5, 5, 10, 10))
            QCOMPARE(EditorContext().TargetWindow.WID, m_window.WID);
        if (searchRect != QRect(5, 5, 10, 10))
            QVERIFY(dlg.row.ShowRectBtn->isVisibleTo(&dlg));
    }

    /// The overlays follow the drag: selection display from the press, each overlay given the rectangle.
    void overlaysFollowTheDrag()
    {
        TRegionDlg dlg(TAreaStorage::FullInts);
        // Starts from an empty rectangle, so the area checked at the end can only come from this
        // drag.
        const auto action = areaAction(3, QRect());
        dlg.SetMacroAction(action.get());
        dlg.LoadMacroAction();
        startCapture(dlg);
        // init() binds no platform services, and without a display list a single overlay is
        // expected.
        QCOMPARE(m_overlays.live, 1);
        play(u"m100,100 d"_qs);
        QVERIFY(m_overlays.selecting);
        play(u"m180,160"_qs);
        // Checked with the button still down: the overlay and SelRect() must agree during the
        // drag, before anything is applied to SearchRect().
        QCOMPARE(m_overlays.lastSelection, QRect(100, 100, 80, 60));
        QCOMPARE(dlg.region->SelRect(), QRect(100, 100, 80, 60));
        play(u"u"_qs);
        QTRY_COMPARE(dlg.region->SearchRect(), QRect(100, 100, 80, 60));
    }

    void cancel_data()
    {
        QTest::addColumn<QString>("script");
        // The "r" step needs the hook to be still installed, so the right press alone must not end
        // the capture; it is over once the release has been played.
        QTest::newRow("right click without drag") << "m100,100 R r";
        QTest::newRow("escape without drag") << "m100,100 e";
        QTest::newRow("escape mid-drag") << "m100,100 d m300,300 e";
    }

    /// Every way out without a rectangle leaves no overlay, brings the windows back and applies nothing; the
    /// next "Define" starts cleanly.
    void cancel()
    {
        QFETCH(QString, script);
        const auto action = areaAction(3, QRect(5, 5, 10, 10));
        TRegionDlg dlg(TAreaStorage::FullInts);
        dlg.SetMacroAction(action.get());
        dlg.LoadMacroAction();
        startCapture(dlg);
        play(script);
        QCOMPARE(m_overlays.live, 0);
        QVERIFY(!dlg.region->IsSelecting());
        QVERIFY(!dlg.Recording());
        // An idle timer right after the cancel means that no rectangle is waiting to be applied.
        QVERIFY(!dlg.region->RegionTimer().isActive());
        QTRY_VERIFY(m_log.contains(u"activate own"_qs));
        QVERIFY(m_log.contains(u"restore"_qs));
        // Twice the delay gives a wrongly scheduled change time to arrive before the old area is
        // compared.
        QTest::qWait(2 * TRegionSelector::RegionDelayMs);
        QCOMPARE(dlg.region->SearchRect(), QRect(5, 5, 10, 10));
        // Clears the entries of the first capture, so that startCapture() can only be satisfied by
        // the synthetic move of the second.
        m_log.clear();
        startCapture(dlg);
        QCOMPARE(m_overlays.live, 1);
        play(u"m100,100 d m200,200 u"_qs);
        QTRY_COMPARE(dlg.region->SearchRect(), QRect(100, 100, 100, 100));
    }

    /// One overlay per display, each exactly its display; a second start while one runs does nothing.
    void oneOverlayPerDisplay()
    {
        platform::PlatformServices services;
        auto displays = std::make_unique<platform::FakeDisplays>();
        // The second display joins the first at x 1280 but starts at y -100, so overlay bounds
        // with a negative coordinate are covered as well.
        displays->setDisplays({platform::FakeDisplays::makeDisplay(QRect(0, 0, 1280, 1024)),
                               platform::FakeDisplays::makeDisplay(QRect(1280, -100, 1920, 1080))});
        services.displays = std::move(displays);
        // The context only borrows the services. They are declared before the dialog and therefore
        // outlive it.
        EditorContext().Platform = &services;
        const auto action = areaAction(3, QRect());
        TRegionDlg dlg(TAreaStorage::FullInts);
        dlg.SetMacroAction(action.get());
        dlg.LoadMacroAction();
        startCapture(dlg);
        QCOMPARE(m_overlays.created, (std::vector<QRect>{QRect(0, 0, 1280, 1024), QRect(1280, -100, 1920, 1080)}));
        // The second click comes while the capture runs: no overlay may be added and the windows
        // may not be minimized again.
        dlg.row.RegionBtn->click();
        QCOMPARE(m_overlays.live, 2);
        QCOMPARE(m_overlays.created.size(), std::size_t(2));
        QCOMPARE(m_log.count(u"minimize"_qs), 1);
        // The rectangle may span both displays.
        play(u"m1200,100 d m1400,300 u"_qs);
        // The drag runs from x 1200 to 1400 across the border at 1280 and must come out as one
        // rectangle of 200 × 200, not cut at either display.
        QTRY_COMPARE(dlg.region->SearchRect(), QRect(1200, 100, 200, 200));
        // The context is global and would otherwise keep a pointer to the local services after
        // they are gone.
        EditorContext().Platform = nullptr;
    }

    void showRegion_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("flash");
        // The desktop area is flashed where it is stored. The window area is relative, so the
        // window's corner (100, 100) is added to (10, 20), giving (110, 120) with the size
        // unchanged.
        QTest::newRow("desktop area") << 3 << "flash 10,20 30x40 ff87ceeb";
        QTest::newRow("window area, moved by the window") << 2 << "flash 110,120 30x40 ff87ceeb";
    }

    void showRegion()
    {
        QFETCH(int, code);
        QFETCH(QString, flash);
        // Set by hand because no drag has picked a window in this test; the window row needs its
        // bounds to find the place on the screen.
        EditorContext().TargetWindow = m_window;
        const auto action = areaAction(code, QRect(10, 20, 30, 40));
        TRegionDlg dlg(TAreaStorage::FullInts);
        dlg.SetMacroAction(action.get());
        dlg.LoadMacroAction();
        dlg.row.ShowRectBtn->click();
        QCOMPARE(m_log.last(), flash);
    }

    /// Without any hook bound a capture still starts and ends cleanly.
    void noHooks()
    {
        // Drops the fakes init() has just bound, so the selector finds none of them. m_hook stays
        // empty too, which is why the Escape below goes straight to the selector and not through
        // play().
        ResetEditorContext();
        const auto action = areaAction(3, QRect(5, 5, 10, 10));
        TRegionDlg dlg(TAreaStorage::FullInts);
        dlg.SetMacroAction(action.get());
        dlg.LoadMacroAction();
        dlg.row.RegionBtn->click();
        // Waits a little longer than the recording delay, so the postponed part of the start has
        // also run without its hooks before Escape arrives.
        QTest::qWait(TRegionSelector::RecordDelayMs + 20);
        dlg.region->HandleHookAction(THookActionType::Key, TRegionSelector::EscapeKey, 0, 0, 1, false);
        QVERIFY(!dlg.region->IsRecordingDesktop());
        dlg.row.ShowRectBtn->click();
        QCOMPARE(dlg.region->SearchRect(), QRect(5, 5, 10, 10));
    }
};

QTEST_MAIN(TestRegionSelect)
#include "TestRegionSelect.moc"
