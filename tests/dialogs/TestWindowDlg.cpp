// SPDX-License-Identifier: GPL-3.0-or-later
// The window change editor: the title pattern both ways, the stored text and flags, and the window capture
// over fake windows.
#include "dialogs/EditorContext.h"
#include "dialogs/EditorRegistry.h"
#include "dialogs/MacroDlg.h"
#include "dialogs/WindowDlg.h"
#include "model/MacroActions.h"
#include "model/VariableStore.h"
#include "model/ui/VarRichEdit.h"
#include "tests/support/EditorHarness.h"
#include "tests/support/FakeDialogService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace qv;
using namespace qv::test;

// Tests the window change editor by running it against a faked desktop. init() resets the shared
// editor context and binds it to a pretend input hook, pointer and window. A dialog test first
// hands the harness a script, then opens the editor for an action of kind 8; the script reads the
// widgets, starts captures and clicks OK or Cancel while the editor is open, and the resulting
// action is compared afterwards. Capture tests feed mouse events through m_hook, which the editor
// fills when recording starts. The metatype declared here lets TTitleMatch serve as a test data
// column.
Q_DECLARE_METATYPE(qv::TTitleMatch)

namespace {

// The process id the faked context reports as the editor's own. A window with this id must be
// ignored by a capture, while one with 77 counts as another program's.
constexpr std::int64_t kOwnPid = 4242;

// What the editor displayed, copied out as plain values so that it can be compared after the
// dialog call has returned. The match starts at -1, the index of a combo box without a selection,
// so a script that never ran cannot pass for a real item.
struct Shown {
    QString app;
    QString title;
    int match = -1;
    bool titleEnabled = false;
};

// Finds the widgets by object name, so a widget renamed in the editor has to be renamed here too.
// The combo index is later compared with TTitleMatch values cast to int, which ties the order of
// the items to the enum.
Shown shownIn(TMacroDlg& editor)
{
    auto* title = editor.findChild<VarRichEdit*>(u"TitleEdit"_qs);
    return {editor.findChild<QLineEdit*>(u"AppEdit"_qs)->text(), title->GetText(),
            editor.findChild<QComboBox*>(u"TitleCombo"_qs)->currentIndex(), title->isEnabled()};
}

// Makes a stored action as an earlier save would have left it. The text holds application, title
// pattern and class, separated by "|". The time-out of 30 differs from the 120 a new action gets,
// so a round trip that fell back to the default would be noticed.
void setWindowAction(TMacroAction& action, const QString& text, std::int32_t extra = 0)
{
    action.SetActionType(8);
    action.fText = text;
    action.fExtraData = extra;
    action.fDelay = MakeLong(30, 4);
    action.fTimeoutLabel = QStringLiteral("$END");
}

} // namespace

// Qt Test calls init() before each test function and again for each data row, so no hook, pointer
// or window carries over from one row to the next.
class TestWindowDlg : public QObject
{
    Q_OBJECT

private:
    QPoint m_pointer;
    // The callback the editor installed, or null while no hook is in place. Tests call it to play
    // mouse events and check it for null to see that the editor removed its hook.
    THookCallback m_hook;
    // The one window on the faked screen. Left at its default it has empty bounds, which contain
    // no point, so the pointer is over nothing.
    TOSXWindowInfo m_window;

private slots:
    void init()
    {
        // The context and the variable store are shared by the whole process. They are reset
        // before the fakes below are bound, as a later reset would undo the bindings.
        ResetEditorContext();
        ResetVariableStore();
        m_hook = nullptr;
        m_pointer = QPoint(700, 300);
        m_window = {};
        TEditorContext& context = EditorContext();
        context.InstallInputHook = [this](THookCallback cb) {
            m_hook = std::move(cb);
            return true;
        };
        context.RemoveInputHook = [this] { m_hook = nullptr; };
        context.GetMousePos = [this] { return m_pointer; };
        // A point outside the bounds gives a default window info, which stands for no window
        // there.
        context.WindowAtPoint = [this](const QPoint& p) {
            return m_window.Bounds.contains(p) ? m_window : TOSXWindowInfo{};
        };
        context.CurrentProcessId = [] { return kOwnPid; };
    }

    // A star is added only at an end that lacks one, and an empty title stays empty instead of
    // becoming a lone star. "Any" is the exception: it gives "*" whatever was typed.
    void buildingThePattern_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<TTitleMatch>("match");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("exactly") << "Docs" << TTitleMatch::IsExactly << "Docs";
        QTest::newRow("exactly keeps stars") << "*x" << TTitleMatch::IsExactly << "*x";
        QTest::newRow("begins") << "Docs" << TTitleMatch::BeginsWith << "Docs*";
        QTest::newRow("begins, star already") << "Docs*" << TTitleMatch::BeginsWith << "Docs*";
        QTest::newRow("begins, empty") << "" << TTitleMatch::BeginsWith << "";
        QTest::newRow("ends") << "Docs" << TTitleMatch::EndsWith << "*Docs";
        QTest::newRow("ends, star already") << "*Docs" << TTitleMatch::EndsWith << "*Docs";
        QTest::newRow("ends, empty") << "" << TTitleMatch::EndsWith << "";
        QTest::newRow("contains") << "x" << TTitleMatch::Contains << "*x*";
        QTest::newRow("contains, leading star") << "*x" << TTitleMatch::Contains << "*x*";
        QTest::newRow("contains, trailing star") << "x*" << TTitleMatch::Contains << "*x*";
        // The single star counts as both the leading and the trailing one, so nothing is added.
        QTest::newRow("contains, one star") << "*" << TTitleMatch::Contains << "*";
        QTest::newRow("contains, empty") << "" << TTitleMatch::Contains << "";
        QTest::newRow("any ignores the title") << "Docs" << TTitleMatch::Any << "*";
        QTest::newRow("any, empty") << "" << TTitleMatch::Any << "*";
    }

    void buildingThePattern()
    {
        QFETCH(QString, typed);
        QFETCH(TTitleMatch, match);
        QFETCH(QString, pattern);
        QCOMPARE(BuildTitlePattern(typed, match), pattern);
    }

    // The current item is the one selected before the pattern is read. It decides the result only
    // for patterns too short to tell, the empty one and a single plain character; "xy" gives
    // "exactly" even when "contains" was selected.
    void readingThePattern_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<TTitleMatch>("current");
        QTest::addColumn<TTitleMatch>("match");
        QTest::addColumn<QString>("title");
        QTest::newRow("*") << "*" << TTitleMatch::IsExactly << TTitleMatch::Any << "";
        QTest::newRow("*x*") << "*x*" << TTitleMatch::IsExactly << TTitleMatch::Contains << "x";
        QTest::newRow("x*") << "x*" << TTitleMatch::IsExactly << TTitleMatch::BeginsWith << "x";
        QTest::newRow("*x") << "*x" << TTitleMatch::IsExactly << TTitleMatch::EndsWith << "x";
        QTest::newRow("xy") << "xy" << TTitleMatch::Contains << TTitleMatch::IsExactly << "xy";
        // "Contains" needs at least one character between its stars. With two stars the leading
        // one wins, so it is taken off and the other remains as the title.
        QTest::newRow("** is too short to contain") << "**" << TTitleMatch::IsExactly << TTitleMatch::EndsWith << "*";
        QTest::newRow("empty keeps the item") << "" << TTitleMatch::BeginsWith << TTitleMatch::BeginsWith << "";
        QTest::newRow("a keeps exactly") << "a" << TTitleMatch::IsExactly << TTitleMatch::IsExactly << "a";
        // One character under "Begins with" loses what that item takes off: the last character.
        QTest::newRow("a keeps begins") << "a" << TTitleMatch::BeginsWith << TTitleMatch::BeginsWith << "";
    }

    void readingThePattern()
    {
        QFETCH(QString, stored);
        QFETCH(TTitleMatch, current);
        QFETCH(TTitleMatch, match);
        QFETCH(QString, title);
        const TTitlePatternRead read = ReadTitlePattern(stored, current);
        QCOMPARE(int(read.Match), int(match));
        QCOMPARE(read.Title, title);
    }

    void newActionOpensEmpty()
    {
        EditorHarness harness;
        Shown shown;
        bool posTicked = false, sizeTicked = false;
        int timeout = -1;
        harness.script([&](TMacroDlg& editor) {
            shown = shownIn(editor);
            posTicked = editor.findChild<QCheckBox*>(u"SetPosCheck"_qs)->isChecked();
            sizeTicked = editor.findChild<QCheckBox*>(u"SetSizeCheck"_qs)->isChecked();
            timeout = editor.findChild<QSpinBox*>(u"TimeoutEdit"_qs)->value();
            QCOMPARE(editor.height(), TWindowDlg::FixedHeight);
            QCOMPARE(editor.minimumWidth(), TWindowDlg::MinWidth);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(8, multi, false);
        QVERIFY(action);
        QCOMPARE(shown.app, QString());
        QCOMPARE(shown.match, int(TTitleMatch::Any));
        QVERIFY(!shown.titleEnabled);
        // Nothing captured yet: neither the place nor the size would mean anything.
        QVERIFY(!posTicked && !sizeTicked);
        QCOMPARE(timeout, 120);
        // The comparison text is empty when every listed member matches, so a failure prints what
        // differs.
        QCOMPARE(EditorHarness::mismatches(*action, {{u"kind"_qs, 8},
                                                     {u"text"_qs, u"????|*|"_qs},
                                                     {u"extra"_qs, 257},
                                                     {u"delay"_qs, MakeLong(120, 4)},
                                                     {u"params"_qs, ints({0, 0, 0, 0, -1, 0})},
                                                     {u"targetLabel"_qs, u"$NEXT"_qs},
                                                     {u"timeoutLabel"_qs, u"$END"_qs}}),
                 QString());
    }

    // The flags are inverted: 1 stays set while the position box is unticked and 256 while the
    // size box is. Ticking the size alone therefore leaves 1, the position alone 256, and both
    // together 0.
    void newActionSaves_data()
    {
        QTest::addColumn<QVariantList>("fills");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("extra");
        // One step is a widget's object name followed by its value; newActionSaves() unpacks it in
        // that order. Rows that type a title choose the match first, because a new action opens
        // with "any", under which the title is disabled.
        const auto fill = [](const QString& name, const QVariant& value) { return QVariantList{name, value}; };
        QTest::newRow("begins with")
            << QVariantList{fill(u"AppEdit"_qs, u"qv-testapp"_qs), fill(u"TitleCombo"_qs, 1), fill(u"TitleEdit"_qs, u"Docs"_qs)}
            << "qv-testapp|Docs*|" << 257;
        // A "|" inside a part is doubled, which tells it from the single one that ends the part.
        QTest::newRow("separator in the title")
            << QVariantList{fill(u"TitleCombo"_qs, 0), fill(u"TitleEdit"_qs, u"a|b"_qs)} << "????|a||b|" << 257;
        QTest::newRow("separator in the application")
            << QVariantList{fill(u"AppEdit"_qs, u"x|y"_qs)} << "x||y|*|" << 257;
        // The variable is stored as typed, not replaced by its value, and the stars go around the
        // braces.
        QTest::newRow("a variable in the title")
            << QVariantList{fill(u"TitleCombo"_qs, 3), fill(u"TitleEdit"_qs, u"{#get doc}"_qs)} << "????|*{#get doc}*|" << 257;
        QTest::newRow("both ticked")
            << QVariantList{fill(u"SetPosCheck"_qs, true), fill(u"SetSizeCheck"_qs, true)} << "????|*|" << 0;
        QTest::newRow("size ticked") << QVariantList{fill(u"SetSizeCheck"_qs, true)} << "????|*|" << 1;
        QTest::newRow("position ticked") << QVariantList{fill(u"SetPosCheck"_qs, true)} << "????|*|" << 256;
    }

    void newActionSaves()
    {
        QFETCH(QVariantList, fills);
        QFETCH(QString, text);
        QFETCH(int, extra);
        Fills steps;
        for (const QVariant& f : fills)
            steps.push_back({f.toList().at(0).toString(), f.toList().at(1)});
        EditorHarness harness;
        const std::unique_ptr<TMacroAction> action = harness.runNew(8, steps);
        QVERIFY(action);
        QCOMPARE(EditorHarness::mismatches(*action, {{u"text"_qs, text}, {u"extra"_qs, extra}}), QString());
    }

    /// A title that would begin with "|" cannot be read back: OK explains it and keeps the editor open, and the
    /// mended title is what is saved. With "Contains" the pattern begins with "*", so "|x" is fine.
    void titleBeginningWithTheSeparatorIsRefused()
    {
        FakeDialogService dialogs;
        EditorContext().DialogService = &dialogs;
        EditorHarness harness;
        bool openAfterOk = false;
        harness.script([&](TMacroDlg& editor) {
            EditorHarness::apply(editor, {u"TitleCombo"_qs, 0});
            EditorHarness::apply(editor, {u"TitleEdit"_qs, u"|x"_qs});
            EditorHarness::click(editor, u"OKBtn"_qs);
            // The message may appear after the click has returned, so the script waits for it
            // before looking at whether the editor is still open.
            QTRY_COMPARE(dialogs.buttonsDialogs().size(), std::size_t(1));
            openAfterOk = editor.isVisible();
            EditorHarness::apply(editor, {u"TitleCombo"_qs, 3});
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        bool multi = false;
        const std::unique_ptr<TMacroAction> action = ExecuteNewActionDialog(8, multi, false);
        // The service is a local object, so the context lets go of it before the checks below, any
        // of which can leave the function early.
        EditorContext().DialogService = nullptr;
        QVERIFY(action);
        QVERIFY(openAfterOk);
        QCOMPARE(EditorHarness::mismatches(*action, {{u"text"_qs, u"????|*||x*|"_qs}}), QString());
    }

    // Each row gives the stored text and flags, what the editor shows for them, and what OK writes
    // back unchanged. Match is the combo index: 0 is exactly, 1 begins with, 3 contains and 4 any.
    void existingActionRoundTrips_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("extra");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("match");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<int>("savedExtra");
        QTest::newRow("begins with") << "qv-testapp|Docs*|" << 0 << "qv-testapp" << "Docs" << 1 << "qv-testapp|Docs*|" << 0;
        QTest::newRow("separator") << "????|a||b|" << 0 << "" << "a|b" << 0 << "????|a||b|" << 0;
        // The class has no widget among those read here, yet it must survive a save, with its
        // doubled separators as they were.
        QTest::newRow("class kept") << "App|*x*|cls" << 0 << "App" << "x" << 3 << "App|*x*|cls" << 0;
        QTest::newRow("class with a separator") << "App|*|c||d" << 0 << "App" << "" << 4 << "App|*|c||d" << 0;
        // 0x10101 keeps its lower 16 bits, 0x101, which is 257: both boxes unticked.
        QTest::newRow("upper half of the flags dropped") << "App|*|" << 0x10101 << "App" << "" << 4 << "App|*|" << 257;
        QTest::newRow("application only") << "App" << 0 << "App" << "" << 0 << "App|????|" << 0;
    }

    void existingActionRoundTrips()
    {
        QFETCH(QString, stored);
        QFETCH(int, extra);
        QFETCH(QString, app);
        QFETCH(QString, title);
        QFETCH(int, match);
        QFETCH(QString, saved);
        QFETCH(int, savedExtra);
        TMacroAction action;
        setWindowAction(action, stored, extra);
        EditorHarness harness;
        Shown shown;
        harness.script([&](TMacroDlg& editor) {
            shown = shownIn(editor);
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(shown.app, app);
        QCOMPARE(shown.title, title);
        QCOMPARE(shown.match, match);
        QCOMPARE(shown.titleEnabled, match != int(TTitleMatch::Any));
        QCOMPARE(EditorHarness::mismatches(action, {{u"text"_qs, saved}, {u"extra"_qs, savedExtra},
                                                    {u"delay"_qs, MakeLong(30, 4)}}),
                 QString());
    }

    void capture_data()
    {
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("filled");
        QTest::newRow("another program's window") << qint64(77) << "Report - Editor" << true;
        QTest::newRow("another program's untitled window") << qint64(77) << "" << true;
        QTest::newRow("own window") << qint64(kOwnPid) << "Set window focus" << false;
    }

    /// The first mouse button ends the capture; another program's window under the pointer fills the editor.
    /// The capture click is the editor's: the hook swallows buttons from the start of the capture.
    void capture()
    {
        QList<bool> blocks;
        EditorContext().SetHookBlockMouseKeys = [&blocks](bool on) { blocks << on; };
        QFETCH(qint64, pid);
        QFETCH(QString, title);
        QFETCH(bool, filled);
        // The bounds take in the pointer at 700,300 that init() set, so the capture finds this
        // window.
        m_window = {pid, 9, u"qv-testapp"_qs, title, QRect(600, 250, 400, 200)};
        TMacroAction action;
        // The old text, class and parameters all differ from the window's, so both a fill and a
        // refusal show in the comparison.
        setWindowAction(action, u"Old|Old*|oldclass"_qs);
        action.fParam1 = 1;
        action.fParam2 = 2;
        action.fParam3 = 3;
        action.fParam4 = 4;
        EditorHarness harness;
        QString capturingText, afterText;
        bool blinking = false, stillRecording = true;
        harness.script([&](TMacroDlg& editor) {
            // An action of kind 8 opens a TWindowDlg, which makes the unchecked cast valid; the
            // blink timer is reached through that type.
            auto& dlg = static_cast<TWindowDlg&>(editor);
            EditorHarness::click(editor, u"RecBtn"_qs);
            QVERIFY(dlg.Recording());
            QVERIFY(m_hook);
            QCOMPARE(blocks, QList<bool>{true});
            capturingText = editor.findChild<QPushButton*>(u"RecBtn"_qs)->text();
            blinking = dlg.AnimTimer().isActive() && dlg.AnimTimer().interval() == 300;
            m_hook(THookActionType::MouseMove, 700, 300, 0, 0, false); // moves do not end it
            QVERIFY(dlg.Recording());
            // The event carries 0,0, which lies outside the window. The fill therefore shows that
            // the editor asks the context for the pointer position and does not use the event's
            // coordinates.
            m_hook(THookActionType::MouseButton, 0, 0, 0, 1, false);
            stillRecording = dlg.Recording() || dlg.AnimTimer().isActive();
            afterText = editor.findChild<QPushButton*>(u"RecBtn"_qs)->text();
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(capturingText, u"Select window…"_qs);
        QVERIFY(blinking);
        QVERIFY(!stillRecording);
        QVERIFY(!m_hook);
        QCOMPARE(afterText, u"Capture"_qs);
        if (filled) {
            // A captured title is stored as "contains", so "Report - Editor" becomes "*Report -
            // Editor*", while an untitled window gives "any". The old class is cleared, and the
            // first four parameters take the window's left, top, width and height.
            const QString pattern = title.isEmpty() ? u"*"_qs : u"*"_qs + title + u"*"_qs;
            QCOMPARE(EditorHarness::mismatches(action, {{u"text"_qs, QString(u"qv-testapp|"_qs + pattern + u"|"_qs)},
                                                        {u"params"_qs, ints({600, 250, 400, 200, -1, 0})}}),
                     QString());
        } else {
            // Clicking the editor's own window ends the capture but leaves the text, class and
            // parameters alone.
            QCOMPARE(EditorHarness::mismatches(action, {{u"text"_qs, u"Old|Old*|oldclass"_qs},
                                                        {u"params"_qs, ints({1, 2, 3, 4, -1, 0})}}),
                     QString());
        }
    }

    /// A capture gives a new action its place and size, and ticks both boxes; a stored action keeps the boxes
    /// as the user left them.
    void captureTicksTheBoxesOfANewAction()
    {
        m_window = {77, 9, u"qv-testapp"_qs, u"Report"_qs, QRect(600, 250, 400, 200)};
        const auto capture = [this](TMacroDlg& editor) {
            EditorHarness::click(editor, u"RecBtn"_qs);
            QVERIFY(m_hook);
            m_hook(THookActionType::MouseButton, 0, 0, 0, 1, false);
            EditorHarness::click(editor, u"OKBtn"_qs);
        };
        EditorHarness harness;
        harness.script(capture);
        bool multi = false;
        const std::unique_ptr<TMacroAction> added = ExecuteNewActionDialog(8, multi, false);
        QVERIFY(added);
        // Flags of 0 mean both boxes were ticked by the capture, since a new action starts at 257.
        QCOMPARE(EditorHarness::mismatches(*added, {{u"extra"_qs, 0}, {u"params"_qs, ints({600, 250, 400, 200, -1, 0})}}),
                 QString());

        TMacroAction stored;
        // 257 opens the stored action with both boxes unticked, the state the capture must leave
        // as it is.
        setWindowAction(stored, u"Old|Old*|oldclass"_qs, 257);
        harness.script(capture);
        QVERIFY(ExecuteEditActionDialog(stored, QString(), false));
        QCOMPARE(stored.fExtraData, 257);
    }

    // The capture ends as usual, but the lookup at 700,300 yields no window, so OK saves the old
    // text with its class.
    void captureOverNoWindowChangesNothing()
    {
        m_window = {77, 9, u"qv-testapp"_qs, u"T"_qs, QRect(0, 0, 10, 10)}; // not under the pointer
        TMacroAction action;
        setWindowAction(action, u"Old|Old*|oldclass"_qs);
        EditorHarness harness;
        harness.script([&](TMacroDlg& editor) {
            EditorHarness::click(editor, u"RecBtn"_qs);
            m_hook(THookActionType::MouseButton, 1, 0, 0, 0, false); // a release of another button ends it too
            QVERIFY(!editor.Recording());
            EditorHarness::click(editor, u"OKBtn"_qs);
        });
        QVERIFY(ExecuteEditActionDialog(action, QString(), false));
        QCOMPARE(action.fText, u"Old|Old*|oldclass"_qs);
    }

    /// A second click on the button stops the capture without a result.
    void captureStopsOnSecondClick()
    {
        EditorHarness harness;
        bool stopped = false;
        harness.script([&](TMacroDlg& editor) {
            auto& dlg = static_cast<TWindowDlg&>(editor);
            EditorHarness::click(editor, u"RecBtn"_qs);
            // The timer ticks every 300 ms, well within the time QTRY_VERIFY waits. Seeing the
            // state flip proves that the capture was really running before the second click.
            QTRY_VERIFY(dlg.AnimState() == false); // one blink tick passed
            EditorHarness::click(editor, u"RecBtn"_qs);
            // Read before Cancel is clicked, so that closing the editor cannot be what stopped the
            // capture.
            stopped = !dlg.Recording() && !dlg.AnimTimer().isActive() && !m_hook;
            EditorHarness::click(editor, u"CancelBtn"_qs);
        });
        bool multi = false;
        QVERIFY(!ExecuteNewActionDialog(8, multi, false));
        QVERIFY(stopped);
    }
};

QTEST_MAIN(TestWindowDlg)
#include "TestWindowDlg.moc"
