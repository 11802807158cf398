// SPDX-License-Identifier: GPL-3.0-or-later
// The picture search editor on fakes: the fields it stores, the picture box (variable, paste, file, unchanged
// picture), the method rules and the feature check, the picture cut after a drag, the capture hot key, Test
// and auto-find with Escape.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/FindPicDlg.h"
#include "dialogs/MacroDlg.h"
#include "dialogs/PictureBox.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeDialogService.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

// Each pixel gets its own opaque colour: red runs from 0 to 200 by column and green from 0 to 180
// by row, both below 256. A picture that is flipped, shifted or has its channels swapped therefore
// fails a pixel comparison.
QImage testPicture()
{
    QImage picture(6, 4, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(40 * x, 60 * y, 200));
    return picture;
}

bool samePixels(const QImage& a, const QImage& b)
{
    // QImage's == also looks at the pixel format, and a picture read back from a file or from
    // stored text may have another one. Bringing both to ARGB32 leaves size and colours as the
    // only differences.
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// Keeps its registrations in a list owned by the test, because the helper itself is handed out
// through a unique_ptr. The test can thus still read the list after the editor has destroyed the
// helper.
class FakeHotkeys final : public IEditorHotkeys
{
public:
    explicit FakeHotkeys(QList<int>& registered) : m_registered(registered) {}
    bool HotKeyRegister(std::uint16_t Shortcut) override
    {
        m_registered << Shortcut;
        return true;
    }
    void HotKeyUnRegister(std::uint16_t Shortcut) override { m_registered.removeAll(Shortcut); }

private:
    QList<int>& m_registered;
};

} // namespace

// Most dialog tests run in three stages: the harness gets a script, ExecuteNewActionDialog or
// ExecuteEditActionDialog opens the editor on which the script acts, and the results saved in
// captured locals are checked after it closes. A QVERIFY or QCOMPARE that fails inside a script
// returns from the lambda only, so the outer function still goes on to its own checks.
class TestFindPicDlg : public QObject
{
    Q_OBJECT

private:
    FakeDialogService m_dialogs;
    std::unique_ptr<platform::PlatformServices> m_platform;
    // Points into the clipboard owned by m_platform, so it is valid until init() builds the next
    // platform.
    platform::FakeClipboard* m_clipboard = nullptr;
    // The callback the dialog last installed, empty while no hook is in place. Tests call it to
    // feed mouse and key input, and test it to see whether the dialog still listens.
    THookCallback m_hook;
    // The side effects of the fakes in the order they happen: windows, pointer moves, captures and
    // searches. Tests compare slices of it, so a new entry in a fake can break their expected
    // lists.
    QStringList m_log;
    QList<int> m_searches;       ///< the slider value of each search
    int m_findAt = -1;           ///< the searches find the picture from this value on (-1: never)
    int m_escapeAtSearch = -1;   ///< Escape is pressed during this search (1 = the first)
    bool m_answers = true; ///< the search hands its result back
    QList<bool> m_tempRecording;
    QList<int> m_hotkeys;
    std::function<void(std::uint16_t)> m_hotkeyCallback;
    // The number of corner points reported for any picture. The default 10 is above the limit that
    // featureCheck() probes, so the other tests get no feature warning.
    int m_corners = 10;
    QPoint m_pointer;
    // Each value passed to SetHookBlockMouseKeys, in order, so that a block without its release
    // shows up.
    QList<bool> m_blocks;

    // The cast is unchecked. It holds because the tests that use it open actions of type 17, whose
    // editor is a TFindPicDlg.
    static TFindPicDlg& dlg(TMacroDlg& editor) { return static_cast<TFindPicDlg&>(editor); }
    template <typename W>
    static W* child(TMacroDlg& editor, const char* name)
    {
        // Looks the widget up by object name and type. A name that does not match gives null, and
        // the callers use the result without checking it.
        return editor.findChild<W*>(QLatin1String(name));
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the log, hook or answers of the one before.
    void init()
    {
        ResetEditorContext();
        ResetVariableStore();
        // Method 1 with tolerance 0 is what a new action starts from. The row "auto stores the
        // default 0" and escapeCancelsTest() depend on these values.
        DefImgSearchAlgo = 1;
        DefImgSearchTolerance = 0;
        // A fresh fake drops the answers still queued and the dialogs recorded by the previous
        // test.
        m_dialogs = FakeDialogService();
        m_platform = std::make_unique<platform::PlatformServices>();
        auto clipboard = std::make_unique<platform::FakeClipboard>();
        // The raw pointer has to be taken before the move, which leaves the local unique_ptr
        // empty. The object itself stays at the same address.
        m_clipboard = clipboard.get();
        m_platform->clipboard = std::move(clipboard);
        m_hook = nullptr;
        m_log.clear();
        m_searches.clear();
        m_findAt = -1;
        m_escapeAtSearch = -1;
        m_answers = true;
        m_tempRecording.clear();
        m_hotkeys.clear();
        m_hotkeyCallback = nullptr;
        m_corners = 10;
        // Far from the rectangles at 100,100 that cutAfterDrag() selects, so the pointer starts
        // outside them.
        m_pointer = QPoint(900, 900);
        m_blocks.clear();
        TEditorContext& context = EditorContext();
        context.GetMousePos = [this] { return m_pointer; };
        context.SetHookBlockMouseKeys = [this](bool v) { m_blocks << v; };
        context.Platform = m_platform.get();
        context.DialogService = &m_dialogs;
        // Keeps the callback instead of installing a real hook, and returns true so that the
        // dialog goes on as if the installation had worked.
        context.InstallInputHook = [this](THookCallback cb) {
            m_hook = std::move(cb);
            return true;
        };
        context.RemoveInputHook = [this] { m_hook = nullptr; };
        context.MinimizeWindows = [this](QWidget&, bool minimize) { m_log << (minimize ? u"minimize"_qs : u"restore"_qs); };
        context.OnSetTempRecording = [this](bool value) { m_tempRecording << value; };
        context.CountCornerPoints = [this](const QImage&, int) { return m_corners; };
        context.SimulateMouseMove = [this](int x, int y) { m_log << QStringLiteral("move %1,%2").arg(x).arg(y); };
        context.DisplayBoundsAt = [](const QPoint&) { return QRect(0, 0, 1920, 1080); };
        context.RaiseWindowByScript = [this](const TOSXWindowInfo& w) { m_log << u"raise "_qs + w.AppName; };
        context.FrontAppWindowInfo = [] {
            TOSXWindowInfo w;
            w.AppName = u"front"_qs;
            return w;
        };
        // The picture has exactly the size of the requested rectangle, so the size stored in the
        // action tells which area was cut.
        context.CaptureScreenRect = [this](const QRect& r) {
            m_log << QStringLiteral("capture %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            QImage picture(r.size(), QImage::Format_ARGB32);
            picture.fill(Qt::darkCyan);
            return picture;
        };
        // The bounds start 5 points left of and above the asked point, so the window contains it.
        // The id 7 is what cutAfterDrag() looks for in TargetWindow.
        context.WindowAtPoint = [](const QPoint& p) {
            TOSXWindowInfo w;
            w.WID = 7;
            w.Bounds = QRect(p - QPoint(5, 5), QSize(300, 200));
            return w;
        };
        context.CreateHotkeyHelper = [this](std::function<void(std::uint16_t)> callback) -> std::unique_ptr<IEditorHotkeys> {
            m_hotkeyCallback = std::move(callback);
            return std::make_unique<FakeHotkeys>(m_hotkeys);
        };
        // Stands in for the search engine. It logs the flags, notes the slider value, may press
        // Escape, and only then hands back a result, all within the one call.
        OnExecFindImage = [this](TMacroAction* act, int&, bool greyScale, bool noWait, const TSearchResultProc& result) {
            m_log << QStringLiteral("search grey=%1 nowait=%2").arg(greyScale).arg(noWait);
            // The slider value travels in the high word of ExtraData; the low word holds the area
            // code.
            const int value = HiWord(act->ExtraData());
            m_searches << value;
            // The value was appended above, so the size is the 1-based number of this search.
            // Escape goes in before the result is handed back, which makes that result a late one
            // for the dialog.
            if (m_escapeAtSearch == m_searches.size() && m_hook)
                m_hook(THookActionType::Key, TFindPicDlg::EscapeKey, 0, 0, 1, false);
            // Method 2 grows more tolerant as the value falls, so it finds at or below m_findAt,
            // while the others find at or above it. With 65, the values 90, 80 and 70 fail for
            // method 2 and 65 succeeds.
            const bool found = m_findAt >= 0 && (act->Param6() == 2 ? value <= m_findAt : value >= m_findAt);
            // Returns without calling the result callback. The search has already been counted, so
            // tests can still wait for it.
            if (!m_answers)
                return TWaitCheckResult::wcrInternalError;
            result(found, found ? QRect(100, 100, 6, 4) : QRect());
            return found ? TWaitCheckResult::wcrOK : TWaitCheckResult::wcrTimeout;
        };
    }

    // The lambda in OnExecFindImage captures this and is held outside the test object. It has to
    // go before the object does.
    void cleanup()
    {
        OnExecFindImage = nullptr;
        ResetEditorContext();
    }

    // ---- pure rules ----

    void autoFindSteps_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("head");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("last");
        // The steps shrink from 5 to 3 to 1: the five values 5, 10, 13, 16 and 19, then 22 to 51
        // one by one, which is 30 more and 35 in all.
        QTest::newRow("pixel from 0") << 1 << 0 << QList<int>{5, 10, 13, 16, 19, 22, 23, 24} << 35 << 51;
        // Method 2 goes down: 90, 80, 70 by tens, 65 to 30 by fives (8 values), then 29 to 10 by
        // ones (20 values), 31 in all.
        QTest::newRow("feature from 100") << 2 << 100 << QList<int>{90, 80, 70, 65, 60} << 31 << 10;
        // Joins the same ladder further down: 45, 40, 35, 30, then the 20 values from 29 to 10,
        // which makes 24.
        QTest::newRow("feature from 50") << 2 << 50 << QList<int>{45, 40, 35, 30, 29, 28} << 24 << 10;
        // The start has to be 50 or less for method 1. A search starting at 50 can still try 51,
        // but from 51 there is no next value.
        QTest::newRow("pixel above 50 gives up") << 1 << 51 << QList<int>{} << 0 << -1;
        QTest::newRow("feature at 10 gives up") << 2 << 10 << QList<int>{} << 0 << -1;
    }

    void autoFindSteps()
    {
        QFETCH(int, method);
        QFETCH(int, start);
        QFETCH(QList<int>, head);
        QFETCH(int, count);
        QFETCH(int, last);
        QList<int> values;
        // Each value is fed back in as the next start, just as a running auto-find would do. An
        // empty optional ends the loop.
        for (std::optional<int> v = NextAutoFindValue(TSearchAlgo(method), start); v;
             v = NextAutoFindValue(TSearchAlgo(method), *v))
            values << *v;
        QCOMPARE(values.size(), count);
        QCOMPARE(values.mid(0, head.size()), head);
        // last() must not be called on an empty list, so the rows without values skip it and their
        // -1 is only a filler.
        if (count > 0)
            QCOMPARE(values.last(), last);
    }

    /// The pointer waits 64 points right of and below the picture, or at the display's edge where there is
    /// not room enough (64 to the right, 128 below) on a 1920 × 1080 display.
    void parkingPoint_data()
    {
        QTest::addColumn<QRect>("sel");
        QTest::addColumn<QPoint>("park");
        // 100 + 50 + 64 = 214 across and 100 + 40 + 64 = 204 down.
        QTest::newRow("room both ways") << QRect(100, 100, 50, 40) << QPoint(214, 204);
        // The picture ends at 1805 + 50 = 1855, which leaves 65 points. 1855 + 64 = 1919 is the
        // last column of the display.
        QTest::newRow("65 to the right") << QRect(1805, 100, 50, 40) << QPoint(1919, 204);
        // One point further and 1856 + 64 = 1920 would be off the display, so x becomes 0 while y
        // keeps its normal value.
        QTest::newRow("64 to the right") << QRect(1806, 100, 50, 40) << QPoint(0, 204);
        // The picture ends at 911 + 40 = 951 and leaves 129 points, so the pointer goes to 951 +
        // 64 = 1015. With 128 left, in the next row, y is 0.
        QTest::newRow("129 below") << QRect(100, 911, 50, 40) << QPoint(214, 1015);
        QTest::newRow("128 below") << QRect(100, 912, 50, 40) << QPoint(214, 0);
        QTest::newRow("bottom-right corner") << QRect(1900, 1060, 20, 20) << QPoint(0, 0);
    }

    void parkingPoint()
    {
        QFETCH(QRect, sel);
        QFETCH(QPoint, park);
        QCOMPARE(PictureParkingPoint(sel, QRect(0, 0, 1920, 1080)), park);
    }

    // ---- fields ----

    void roundTrip_data()
    {
        QTest::addColumn<int>("method");       // combo index chosen, -1: none chosen
        QTest::addColumn<int>("slider");       // -1: left as the method set it
        QTest::addColumn<int>("storedMethod");
        QTest::addColumn<int>("storedSlider");
        QTest::addColumn<int>("where");    // area item, -1: left on "Entire desktop"
        QTest::addColumn<int>("areaCode");
        // The area codes do not follow the combo order: item 1 is stored as 3, item 2 as 0, item 3
        // as 2, and the untouched default as 1.
        QTest::newRow("pixel 20") << 1 << 20 << 1 << 20 << -1 << 1;
        QTest::newRow("feature starts at 50, focused window") << 2 << -1 << 2 << 50 << 2 << 0;
        QTest::newRow("feature 70, area of desktop") << 2 << 70 << 2 << 70 << 1 << 3;
        QTest::newRow("auto stores the default 0") << 0 << -1 << 0 << 0 << 3 << 2;
    }

    void roundTrip()
    {
        QFETCH(int, method);
        QFETCH(int, slider);
        QFETCH(int, storedMethod);
        QFETCH(int, storedSlider);
        QFETCH(int, where);
        QFETCH(int, areaCode);
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            if (where >= 0)
                EditorHarness::apply(editor, {u"WhereCombo"_qs, where});
            // Another method first, so that choosing `method` is a change.
            child<QComboBox>(editor, "AlgoCombo")->setCurrentIndex(method == 1 ? 2 : 1);
            // QComboBox signals a change only when the index differs. Method 1 is already the
            // default here, so without the detour through 2 its row would not run the change
            // handler.
            child<QComboBox>(editor, "AlgoCombo")->setCurrentIndex(method);
            // Has to come after the method, since choosing a method sets the slider itself, as the
            // row that starts at 50 shows.
            if (slider >= 0)
                child<QSlider>(editor, "ColorDifEdit")->setValue(slider);
            // isVisibleTo asks whether the slider would show if the editor did, so the answer does
            // not depend on the editor window being on screen. With "Auto" there is no tolerance
            // to set and the slider is hidden.
            QCOMPARE(child<QSlider>(editor, "ColorDifEdit")->isVisibleTo(&editor), method != 0);
            EditorHarness::apply(editor, {u"ActCombo"_qs, 3});       // Middle-Click
            EditorHarness::apply(editor, {u"MousePosCombo"_qs, 4}); // Bottom-right
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(17, multi, false);
        QVERIFY(action);
        QCOMPARE(action->Param6(), storedMethod);
        QCOMPARE(int(HiWord(action->ExtraData())), storedSlider);
        QCOMPARE(int(LoWord(action->ExtraData())), areaCode);
        QCOMPARE(action->Count(), MakeLong(5, 0x0201));
        QVERIFY(action->Text().isEmpty()); // no picture, none written
    }

    /// A loaded "Auto" action keeps its high word; a loaded picture that is not replaced keeps its PNG (the
    /// document's copy drops the optional prefix).
    void loadedAutoAndPictureKept()
    {
        TMacroAction action;
        action.SetActionType(17);
        action.SetParam6(0);
        // Low word 1 is the code of the entire desktop, high word 37 the tolerance. 37 differs
        // from the default 0, so an editor that wrote the default on OK would be noticed.
        action.SetExtraData(MakeLong(1, 37));
        action.SetImageData(testPicture());
        const QString stored = u"<PNG>"_qs + action.Text();
        action.SetText(stored);
        EditorHarness harness;
        bool shown = false;
        harness.script([&](TMacroDlg& editor) {
            shown = dlg(editor).Source().HasImage();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QVERIFY(shown);
        QCOMPARE(action.Param6(), 0);
        QCOMPARE(int(HiWord(action.ExtraData())), 37);
        // mid(5) cuts off the five characters of "<PNG>"; the rest of the text has to be
        // unchanged.
        QCOMPARE(action.Text(), stored.mid(5));
    }

    // ---- the picture box ----

    /// A variable binds the picture field and keeps the stored picture text; a pasted picture then removes
    /// the binding and is stored as PNG text of the same pixels.
    void variableThenPaste()
    {
        TMacroAction action;
        action.SetActionType(17);
        // At 3 × 3 this picture cannot be taken for the pasted 6 × 4 one.
        action.SetImageData(QImage(3, 3, QImage::Format_ARGB32));
        const QString oldText = action.Text();
        // The variable is stored before the editor opens, so that its name is there for the menu
        // to list.
        VariableStore().AddVarName(u"shot"_qs);
        EditorHarness harness;
        TMacroAction afterVariable;
        harness.script([&](TMacroDlg& editor) {
            TPictureSource& source = dlg(editor).Source();
            QMenu* varMenu = editor.findChild<QMenu*>(u"VarPopup"_qs);
            QAction* item = nullptr;
            for (QAction* a : varMenu->actions())
                if (a->text() == u"shot"_qs)
                    item = a;
            QVERIFY(item);
            item->trigger();
            QCOMPARE(source.VariableName(), u"shot"_qs);
            QVERIFY(!source.HasImage());
            // With a variable bound there is no picture in the editor to search for, so Test is
            // hidden until the paste brings one.
            QVERIFY(!child<QPushButton>(editor, "TestBtn")->isVisibleTo(&editor));
            // The state has to be taken here, because the paste below removes the binding from the
            // action being edited.
            afterVariable.Assign(editor.MacroAction());
            m_clipboard->setImage(testPicture());
            source.PasteImageActExecute();
            QVERIFY(source.VariableName().isEmpty());
            QVERIFY(child<QPushButton>(editor, "TestBtn")->isVisibleTo(&editor));
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        TMacroAction* binding = afterVariable.VarSubActionForField(Field::Image, false);
        QVERIFY(binding);
        QCOMPARE(binding->Text(), u"shot"_qs);
        QCOMPARE(afterVariable.Text(), oldText);
        QVERIFY(!action.VarSubActionForField(Field::Image, false));
        // A fresh action given only the text has to decode it, so the comparison covers what was
        // really written and not a picture still held by the edited action.
        TMacroAction decoded;
        decoded.SetActionType(17);
        decoded.SetText(action.Text());
        QVERIFY(samePixels(decoded.ImageData(), testPicture()));
    }

    /// "Paste" is offered only while the clipboard holds a picture.
    void pasteOnlyWithPicture()
    {
        EditorHarness harness;
        QList<bool> enabled;
        harness.script([&](TMacroDlg& editor) {
            QMenu* menu = dlg(editor).Source().ImagePopup();
            QAction* paste = editor.findChild<QAction*>(u"PasteImageAct"_qs);
            for (bool withPicture : {false, true}) {
                m_clipboard->setImage(withPicture ? testPicture() : QImage());
                // The menu is never opened, so its signal is sent by hand. The dialog refreshes
                // the paste action in response to it.
                emit menu->aboutToShow();
                enabled << paste->isEnabled();
            }
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(17, multi, false));
        QCOMPARE(enabled, (QList<bool>{false, true}));
    }

    /// A picture file becomes the picture; a file that is none is refused with a message and the picture
    /// stays. The panel offers the image files.
    void loadFile()
    {
        QTemporaryDir dir;
        const QString png = dir.filePath(u"p.png"_qs);
        QVERIFY(testPicture().save(png));
        const QString bad = dir.filePath(u"bad.png"_qs);
        {
            // The inner block destroys the QFile, which flushes and closes it before the editor
            // tries to read the file.
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture");
        }
        // The two answers are used in order: the first click on Browse gets the good file, the
        // second the bad one.
        m_dialogs.answerOpenDlg({png, bad});
        EditorHarness harness;
        QImage afterBad;
        harness.script([&](TMacroDlg& editor) {
            TPictureSource& source = dlg(editor).Source();
            EditorHarness::click(editor, u"BrowseImgBtn"_qs);
            QVERIFY(samePixels(source.SelectedImage(), testPicture()));
            EditorHarness::click(editor, u"BrowseImgBtn"_qs);
            afterBad = source.SelectedImage();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(17, multi, false);
        QVERIFY(action);
        QVERIFY(samePixels(afterBad, testPicture()));
        // Exactly one message, so loading the good file raised none. The next check ties the
        // message to the bad file.
        QCOMPARE(m_dialogs.buttonsDialogs().size(), std::size_t(1));
        QVERIFY(m_dialogs.buttonsDialogs().front().Text.contains(u"bad.png"_qs));
        QVERIFY(m_dialogs.openDialogs().front().Filter.contains(u"*.png"_qs));
        QVERIFY(samePixels(action->ImageData(), testPicture()));
    }

    void featureCheck_data()
    {
        QTest::addColumn<int>("corners");
        QTest::addColumn<bool>("warned");
        // The two rows sit on both sides of the limit: fewer than 4 corner points bring the
        // warning.
        QTest::newRow("3 corners") << 3 << true;
        QTest::newRow("4 corners") << 4 << false;
    }

    void featureCheck()
    {
        QFETCH(int, corners);
        QFETCH(bool, warned);
        m_corners = corners;
        EditorHarness harness;
        bool shown = false;
        QString text;
        // Starts as true, the value that fails, so a script that stops early cannot pass
        // unnoticed, even in the row that expects no warning.
        bool pixelShown = true;
        harness.script([&](TMacroDlg& editor) {
            m_clipboard->setImage(testPicture());
            dlg(editor).Source().PasteImageActExecute();
            EditorHarness::apply(editor, {u"AlgoCombo"_qs, 2});
            auto* label = child<QLabel>(editor, "TestResLbl");
            shown = label->isVisibleTo(&editor) && child<QLabel>(editor, "FailImg")->isVisibleTo(&editor);
            text = label->text();
            // The warning concerns the feature method only, so going back to the pixel method has
            // to clear it.
            EditorHarness::apply(editor, {u"AlgoCombo"_qs, 1});
            pixelShown = label->isVisibleTo(&editor);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(17, multi, false));
        QCOMPARE(shown, warned);
        if (warned)
            QCOMPARE(text, UiText(808));
        QVERIFY(!pixelShown);
    }

    // ---- the picture cut ----

    /// 50 ms after the drag: the front window raised, the pointer parked, 300 ms later the capture, the
    /// window under the corner, the pointer back where the drag ended. A 1 × 1 rectangle cuts nothing.
    void cutAfterDrag_data()
    {
        QTest::addColumn<QRect>("sel");
        QTest::addColumn<QStringList>("log");
        // The parking point follows the rule of parkingPoint(): 100 + 20 + 64 = 184 and 100 + 10 +
        // 64 = 174. The drag ended at 120,110, where the pointer returns.
        QTest::newRow("picture") << QRect(100, 100, 20, 10)
                                 << QStringList{u"raise front"_qs, u"move 184,174"_qs, u"capture 100,100 20x10"_qs,
                                                u"move 120,110"_qs};
        QTest::newRow("1 x 1") << QRect(100, 100, 1, 1) << QStringList{};
    }

    void cutAfterDrag()
    {
        QFETCH(QRect, sel);
        QFETCH(QStringList, log);
        EditorHarness harness;
        bool hasImage = false;
        QStringList cutLog;
        harness.script([&](TMacroDlg& editor) {
            TFindPicDlg& d = dlg(editor);
            EditorHarness::click(editor, u"CaptureImgBtn"_qs);
            QVERIFY(d.SelCapture());
            // The hook is not there as soon as the click returns, so the test waits for it before
            // sending any input.
            QTRY_VERIFY(m_hook);
            QTest::qWait(150); // the first position
            // Drops what starting the capture has logged, such as the minimizing, so that the log
            // begins with the cut.
            m_log.clear();
            // QRect::bottomRight() is the last point inside the rectangle, here 119,109. The drag
            // has to end one point beyond it, at 120,110, to select 20 × 10.
            const QPoint end = sel.bottomRight() + QPoint(1, 1);
            // m_pointer is moved before each matching hook call, so the dialog sees the same
            // position whether it reads the event or asks GetMousePos.
            m_pointer = sel.topLeft();
            m_hook(THookActionType::MouseMove, m_pointer.x(), m_pointer.y(), 0, 0, false);
            m_hook(THookActionType::MouseButton, 0, 0, 0, 1, false);
            m_pointer = end;
            m_hook(THookActionType::MouseMove, end.x(), end.y(), 0, 0, false);
            m_hook(THookActionType::MouseButton, 0, 0, 0, 0, false);
            // Both delays of the dialog run one after the other; the extra 150 ms leave room for
            // slow timers.
            QTest::qWait(TFindPicDlg::ScreenshotDelayMs + TFindPicDlg::ParkWaitMs + 150);
            // Only as many entries as expected are taken, since the log goes on with the windows
            // coming back.
            cutLog = m_log.mid(0, log.size());
            hasImage = d.Source().HasImage();
            QTRY_VERIFY(m_log.contains(u"restore"_qs)); // the windows come back after the cut
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(17, multi, false);
        QVERIFY(action);
        QCOMPARE(cutLog, log);
        QCOMPARE(hasImage, !log.isEmpty());
        if (hasImage) {
            QCOMPARE(action->ImageData().size(), sel.size());
            QCOMPARE(EditorContext().TargetWindow.WID, 7);
            // Mouse and keys are blocked once and released once. A missing false would mean that
            // the user's input stays blocked after the cut.
            QCOMPARE(m_blocks, (QList<bool>{true, false}));
        }
    }

    /// The capture hot key is registered while the editor is open and starts a picture capture.
    void captureHotkey()
    {
        // Set before the editor opens, because the registration is expected to be in place by the
        // time the script runs.
        EditorContext().CaptureHotkey = 0x0400 | 40;
        EditorHarness harness;
        bool capturing = false;
        QList<int> whileOpen;
        harness.script([&](TMacroDlg& editor) {
            // Copied while the editor is open. The hot key is unregistered when it closes, which
            // the final check on m_hotkeys confirms.
            whileOpen = m_hotkeys;
            QVERIFY(m_hotkeyCallback);
            m_hotkeyCallback(0x0400 | 41); // another word: nothing
            QVERIFY(!dlg(editor).SelCapture());
            m_hotkeyCallback(0x0400 | 40);
            capturing = dlg(editor).SelCapture();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(17, multi, false));
        QCOMPARE(whileOpen, QList<int>{0x0400 | 40});
        QVERIFY(capturing);
        QVERIFY(m_hotkeys.isEmpty());
    }

    // ---- test and auto-find ----

    /// A failed test offers auto-find, except with "Auto"; the test searches without grey and without
    /// waiting.
    void failedTestOffersAutoFind_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("offered");
        QTest::newRow("auto") << 0 << false;
        QTest::newRow("pixel") << 1 << true;
        QTest::newRow("feature") << 2 << true;
    }

    void failedTestOffersAutoFind()
    {
        QFETCH(int, method);
        QFETCH(bool, offered);
        EditorHarness harness;
        // Starts as the opposite of the expected value, so the test fails if the script never
        // reaches the button.
        bool shown = !offered;
        QString text;
        harness.script([&](TMacroDlg& editor) {
            m_clipboard->setImage(testPicture());
            dlg(editor).Source().PasteImageActExecute();
            EditorHarness::apply(editor, {u"AlgoCombo"_qs, method});
            EditorHarness::click(editor, u"TestBtn"_qs);
            QTRY_VERIFY(!m_searches.isEmpty());
            QTRY_VERIFY(child<QLabel>(editor, "TestResLbl")->isVisibleTo(&editor));
            text = child<QLabel>(editor, "TestResLbl")->text();
            shown = child<QPushButton>(editor, "AutofindBtn")->isVisibleTo(&editor);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(17, multi, false));
        QCOMPARE(shown, offered);
        QCOMPARE(text, UiText(111));
        // There is a single search entry, so a failed test does not start auto-find by itself.
        QCOMPARE(m_log.filter(u"search"_qs), QStringList{u"search grey=0 nowait=1"_qs});
        QCOMPARE(m_log.first(), u"minimize"_qs);
    }

    /// Auto-find on a search that never finds gives up with its message; one that finds stops there and the
    /// slider takes the value. Escape during auto-find gives up at once.
    void autoFind_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("findAt");
        QTest::addColumn<int>("escapeAt");
        QTest::addColumn<int>("searches"); // after the test's own search
        QTest::addColumn<int>("slider");
        QTest::addColumn<int>("text");
        // The search counts 35, 31 and 24 in these rows are those of autoFindSteps() for the same
        // starts. When all of them fail, the slider is back at its start value.
        QTest::newRow("pixel never found") << 1 << 0 << -1 << -1 << 35 << 0 << 117;
        QTest::newRow("feature 100 never found") << 2 << 100 << -1 << -1 << 31 << 100 << 117;
        QTest::newRow("feature 50 never found") << 2 << 50 << -1 << -1 << 24 << 50 << 117;
        // 5 and 10 fail and 13 finds, which makes three searches and leaves the slider at 13.
        QTest::newRow("pixel found at 13") << 1 << 0 << 13 << -1 << 3 << 13 << 113;
        QTest::newRow("feature found at 65") << 2 << 100 << 65 << -1 << 4 << 65 << 113;
        // Escape falls into the third search, at 13. No fourth one follows, the slider returns to
        // 0, and the text is the same as after an exhausted search.
        QTest::newRow("escape at the third") << 1 << 0 << -1 << 3 << 3 << 0 << 117;
    }

    void autoFind()
    {
        QFETCH(int, method);
        QFETCH(int, start);
        QFETCH(int, findAt);
        QFETCH(int, escapeAt);
        QFETCH(int, searches);
        QFETCH(int, slider);
        QFETCH(int, text);
        EditorHarness harness;
        int sliderAfter = -1;
        QString shownText;
        bool recordingAfter = true;
        QList<int> autoSearches;
        harness.script([&](TMacroDlg& editor) {
            m_clipboard->setImage(testPicture());
            dlg(editor).Source().PasteImageActExecute();
            EditorHarness::apply(editor, {u"AlgoCombo"_qs, method});
            child<QSlider>(editor, "ColorDifEdit")->setValue(start);
            EditorHarness::click(editor, u"TestBtn"_qs);
            QTRY_VERIFY(child<QPushButton>(editor, "AutofindBtn")->isVisibleTo(&editor));
            // Set only now: Auto-find is offered after a failed test, so the test above had to run
            // while nothing could be found.
            m_findAt = findAt;
            if (escapeAt > 0)
                m_escapeAtSearch = escapeAt + 1; // counted with the test's own search
            // Forgets the switches made by the plain test, so the final check sees one true and
            // one false from auto-find alone.
            m_tempRecording.clear();
            EditorHarness::click(editor, u"AutofindBtn"_qs);
            QTRY_VERIFY(child<QLabel>(editor, "TestResLbl")->isVisibleTo(&editor));
            sliderAfter = child<QSlider>(editor, "ColorDifEdit")->value();
            shownText = child<QLabel>(editor, "TestResLbl")->text();
            recordingAfter = editor.Recording();
            // Entry 0 is the search of the plain test and does not count as auto-find.
            autoSearches = m_searches.mid(1);
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(17, multi, false));
        QCOMPARE(autoSearches.size(), searches);
        QCOMPARE(sliderAfter, slider);
        QCOMPARE(shownText, UiText(text));
        QVERIFY(!recordingAfter);
        QCOMPARE(m_tempRecording, (QList<bool>{true, false}));
        QCOMPARE(m_log.last(), u"restore"_qs);
    }

    /// Escape during a plain test cancels it: the late result shows nothing.
    /// A search that ends without handing back a result: the windows come back and the input hook that let
    /// Escape cancel the test is removed.
    void unansweredTestLetsGoOfTheHook()
    {
        m_answers = false;
        EditorHarness harness;
        bool hooked = false, stillHooked = true, recording = true;
        harness.script([&](TMacroDlg& editor) {
            m_clipboard->setImage(testPicture());
            dlg(editor).Source().PasteImageActExecute();
            EditorHarness::click(editor, u"TestBtn"_qs);
            // Read directly after the click, before the wait below lets the search run: the hook
            // has to be in place early enough for Escape to cancel the test.
            hooked = bool(m_hook);
            QTRY_COMPARE(m_searches.size(), 1);
            stillHooked = bool(m_hook);
            recording = editor.Recording();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(17, multi, false));
        QVERIFY(hooked);
        QVERIFY(!stillHooked);
        QVERIFY(!recording);
        // Exactly once: the windows come back even without a result, and are not restored a second
        // time when the editor closes.
        QCOMPARE(m_log.filter(u"restore"_qs).size(), 1);
    }

    void escapeCancelsTest()
    {
        m_escapeAtSearch = 1;
        // The default method searches with value 0, and 0 >= 0 finds. Without the cancel this test
        // would show a result, so a hidden label proves that the late one was ignored.
        m_findAt = 0;
        EditorHarness harness;
        bool shown = true;
        bool canceled = false;
        harness.script([&](TMacroDlg& editor) {
            m_clipboard->setImage(testPicture());
            dlg(editor).Source().PasteImageActExecute();
            EditorHarness::click(editor, u"TestBtn"_qs);
            QTRY_COMPARE(m_searches.size(), 1);
            // Gives a late result time to appear before the label is read.
            QTest::qWait(50);
            shown = child<QLabel>(editor, "TestResLbl")->isVisibleTo(&editor);
            canceled = dlg(editor).TestCanceled();
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(17, multi, false));
        QVERIFY(!shown);
        QVERIFY(canceled);
        QCOMPARE(m_log.filter(u"restore"_qs).size(), 1);
    }
};

// QTEST_MAIN supplies main() with the application object that the widgets need. The class with
// Q_OBJECT is defined in this source file, so the moc output has to be included after it.
QTEST_MAIN(TestFindPicDlg)
#include "TestFindPicDlg.moc"
