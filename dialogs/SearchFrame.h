// SPDX-License-Identifier: GPL-3.0-or-later
// The frame that the waiting and screen-search editors share, as controls plus bindings of the binding layer
// (Bindings.h): the timeout row with its jump target, the found-target row, the mouse action at the found
// place, the two variables that receive the found position, the tolerance slider and the test runner that
// runs the interpreter's own search once from inside the editor.
//
// An editor builds the rows it has with the Build* routines (each fills a row of controls named as the
// editors name them), then adds the bindings over them to its dialog; the bindings load and save their part
// of the working action in the order they were added. The last confirmed timeout and found target of each
// editor kind live in the editor context's per-kind memory, so a new action proposes them.
//
// Main thread only. Controls and bindings belong to the dialog.
#pragma once

#include "dialogs/Bindings.h"

#include <QColor>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;

namespace qv {

class FormBuilder;
class JumpTargetCombo;
class TMacroDlg;

/// The range of a screen coordinate in a number box.
inline constexpr int kCoordinateRange = 23040;

// ---- colours ----

/// The colour of a success text (a test that found) and of an error text (a test that did not find, a
/// warning): the theme's, as the main window set them for the look in force.
[[nodiscard]] QColor EditorSuccessColor();
[[nodiscard]] QColor EditorErrorColor();

// ---- the per-kind memory ----

/// The timeout (seconds) the editor of `kind` proposes for a new action: the last confirmed one, 120 at first.
[[nodiscard]] int RememberedTimeout(int kind);
/// The found target (stored form) the editor of `kind` proposes for a new action: the last confirmed one,
/// "$NEXT" at first.
[[nodiscard]] QString RememberedFoundTarget(int kind);

// ---- the timeout row ----

/// "Continue waiting" [seconds] "seconds and then" "Go to" [target].
struct TimeoutRow {
    QLabel* TimeoutLbl1 = nullptr;
    QSpinBox* TimeoutEdit = nullptr; ///< 0..65535
    QLabel* TimeoutLbl2 = nullptr;
    QLabel* JumpLbl1 = nullptr;
    JumpTargetCombo* JumpCombo = nullptr; ///< on "End" until loaded
    QLabel* JumpLbl2 = nullptr;
};
/// Builds the timeout row as a row of `into`.
TimeoutRow BuildTimeoutRow(FormBuilder& into);

/// The timeout word: the seconds in the low half of fDelay, what follows in the high half (1 the next action,
/// 2 the start, 3 the end, 4 the target in fTimeoutLabel). Loading reads all four (any other high half shows
/// "End"); a new action takes the kind's remembered timeout with high half `newHighWord` (3: "End", 1:
/// "Next"). Saving always writes high half 4 and the target ("$END" for an empty combo), and remembers the
/// seconds for the kind's next new action once the editor was confirmed.
class TimeoutBinding final : public Binding
{
public:
    TimeoutBinding(TMacroDlg& dialog, const TimeoutRow& row, int kind, int newHighWord = 3);
    void load(const TMacroAction& action) override;
    void save(TMacroAction& action) override;

private:
    TMacroDlg& m_dialog;
    TimeoutRow m_row;
    int m_kind;
    int m_newHighWord;
};

// ---- the found-target row ----

/// "Go to" [target] after the event or when found.
struct FoundRow {
    QLabel* JumpActLbl1 = nullptr;
    JumpTargetCombo* LabelCombo = nullptr; ///< on "Next" until loaded
    QLabel* JumpActLbl2 = nullptr;
};
FoundRow BuildFoundRow(FormBuilder& into);

/// fTargetLabel in the found row: a new action shows the kind's remembered found target; an empty target
/// shows "Next" and an empty combo saves "$NEXT". Saving remembers the target once the editor was confirmed.
class FoundTargetBinding final : public Binding
{
public:
    FoundTargetBinding(TMacroDlg& dialog, JumpTargetCombo* combo, int kind);
    void load(const TMacroAction& action) override;
    void save(TMacroAction& action) override;

private:
    TMacroDlg& m_dialog;
    JumpTargetCombo* m_combo;
    int m_kind;
};

// ---- the found and timeout groups ----

/// The found-target row as the last row of `found` and, below it in `form`, the group "TimeoutGroup"
/// (caption `timeoutTextId`) with the timeout row, both bound for the editor of `kind` (a new action: the
/// kind's remembered timeout and "End", the remembered found target).
void BuildFoundAndTimeoutRows(TMacroDlg& dialog, FormBuilder& form, FormBuilder& found, int timeoutTextId, int kind);

// ---- a screen position ----

/// "X:" [xEdit] "Y:" [yEdit]: a point in global coordinates, -23040 to 23040 each.
struct PositionEdits {
    QSpinBox* XEdit = nullptr;
    QSpinBox* YEdit = nullptr;
};
/// Builds the two boxes into `row`, with labels named `xLabel` and `yLabel`, and binds them to fParam1 and
/// fParam2.
PositionEdits BuildPositionEdits(TMacroDlg& dialog, FormBuilder& row, const char* xLabel, const char* yLabel);

// ---- the mouse action ----

/// "Mouse action:" [x] [what] [where]; `MousePosCombo` is null in a row built without the place.
struct MouseActionRow {
    QLabel* MousePosLbl = nullptr;
    QCheckBox* MousePosCheck = nullptr; ///< ticked at first
    QComboBox* ActCombo = nullptr;      ///< "Positioning", "Left-Click", "Right-Click", "Middle-Click", "Double-Click"
    QComboBox* MousePosCombo = nullptr; ///< "Centered", "Top-left", "Top-right", "Bottom-left", "Bottom-right"
};
MouseActionRow BuildMouseActionRow(FormBuilder& into, bool withPlace = true);

/// The items of ActCombo.
enum class TMouseActionItem : int { Positioning = 0, LeftClick, RightClick, MiddleClick, DoubleClick };

/// The mouse action word in fCount: 0 none; else the place in the low half (1 centre, 2 top-left, 3 top-right,
/// 4 bottom-left, 5 bottom-right; 1 without a place) and in the high half the clicks in the low byte (0 move
/// only, 1, 2) and the button in the high byte (0 left, 1 right, 2 middle).
[[nodiscard]] std::int32_t EncodeMouseAction(bool enabled, TMouseActionItem item, int placeIndex);
/// The ActCombo item a stored word shows (for a word above 0).
[[nodiscard]] TMouseActionItem MouseActionItemOf(std::int32_t word);

/// fCount as the mouse action. Loading a word of 0 or below unticks the box and shows "Centered"; the place
/// list is enabled while the box is ticked.
class MouseActionBinding final : public Binding
{
public:
    MouseActionBinding(TMacroDlg& dialog, const MouseActionRow& row);
    void load(const TMacroAction& action) override;
    void save(TMacroAction& action) override;

private:
    MouseActionRow m_row;
};

// ---- the found position variables ----

/// [x] "Save X to:" [name] "and Y to:" [name].
struct PositionVarsRow {
    QCheckBox* SaveVarCheck = nullptr;
    QLabel* VarXLbl = nullptr;
    QComboBox* XVarCombo = nullptr;
    QLabel* VarYLbl = nullptr;
    QComboBox* YVarCombo = nullptr;
};
PositionVarsRow BuildPositionVarsRow(FormBuilder& into);

/// The two result combos of the last found X and Y position (sources 6 and 7): the dialog turns a name in
/// them into a result sub-action on OK. A name typed, chosen or loaded into either ticks SaveVarCheck; saving
/// with the box unticked empties both, so no position variable is stored.
class PositionVarsBinding final : public Binding
{
public:
    PositionVarsBinding(TMacroDlg& dialog, const PositionVarsRow& row);
    void load(const TMacroAction& action) override;
    void save(TMacroAction& action) override;

private:
    PositionVarsRow m_row;
};

// ---- the tolerance slider ----

/// How a picture is compared: pixel by pixel (the slider is a colour tolerance) or by features (a precision).
enum class TSearchMethod { Pixel, Feature };

/// [caption] "Low" [slider 0..100] "High" ["n %"] [warning].
struct ToleranceRow {
    QLabel* ColorDifLbl1 = nullptr;
    QLabel* TolPrecMinLbl = nullptr;
    QSlider* ColorDifEdit = nullptr;
    QLabel* TolPrecMaxLbl = nullptr;
    QLabel* TolPrecValLbl = nullptr;
    QToolButton* WarnDifImg = nullptr; ///< "Image detection may become unreliable"; a click shows it in a box
};
ToleranceRow BuildToleranceRow(FormBuilder& into);

/// The slider over a Slot of the action. The caption and the warning follow the method: "Color tolerance:"
/// and a warning above 30 with pixel comparison, "Precision:" and a warning below 10 or above 90 with feature
/// matching.
class ToleranceBinding final : public Binding
{
public:
    ToleranceBinding(TMacroDlg& dialog, const ToleranceRow& row, Slot slot);
    void load(const TMacroAction& action) override;
    void save(TMacroAction& action) override;

    /// Sets the method: the caption and the warning change, the value does not (the editor sets it: the
    /// kind's default tolerance for pixels, 50 for features).
    void SetMethod(TSearchMethod method);
    [[nodiscard]] TSearchMethod Method() const { return m_method; }
    /// Whether the warning is due for a method and a value.
    [[nodiscard]] static bool WarningDue(TSearchMethod method, int value);

private:
    void refresh();

    ToleranceRow m_row;
    Slot m_slot;
    TSearchMethod m_method = TSearchMethod::Pixel;
};

// ---- the test runner ----

/// [Test] [icon] [result text].
struct TestRow {
    QPushButton* TestBtn = nullptr;
    QLabel* OKImg = nullptr;   ///< null in a row built without icons
    QLabel* FailImg = nullptr; ///< null in a row built without icons
    QLabel* TestResLbl = nullptr;
};
TestRow BuildTestRow(FormBuilder& into, bool withIcons = true);

/// Shows Text in a test result label, in the theme's success or error colour, and makes it visible.
void ShowResultText(QLabel* label, const QString& Text, bool Success);

/// Runs the search of the working action once, as playback would, through the executor hook of the model
/// (OnExecFindImage, OnExecFindText or OnExecGetText): resets the display, saves the dialog into its working
/// action, minimizes the main window and the editor, and 300 ms later (FindTimer) calls the hook without
/// waiting. The result restores the windows; found flashes the found rectangle and shows the success text,
/// not found the failure text. Without the hook the Test button does nothing visible.
class TSearchTestRunner final : public QObject
{
    Q_OBJECT

public:
    enum class THook { FindImage, FindText, GetText };
    /// Search: which hook runs and which texts show (113/111 for pictures, 114/112 for text).
    TSearchTestRunner(TMacroDlg& dialog, const TestRow& row, THook hook);

    /// The Test button's handler (connected by the constructor).
    void Run();
    /// Hides the result, the icons and the flash and stops TestTimer; run before every test and after every
    /// change that affects the search.
    void ResetTestDisplay();

    /// TestTimer (3200 ms) resets the display after a result when set (SmartClick).
    void SetResetAfterResult(bool value) { m_resetAfterResult = value; }
    /// The GetText hook's answer goes here (the text capture editor shows it); without it nothing shows.
    void SetTextResultHandler(std::function<void(bool Found, const QString& Text)> handler)
    {
        m_textResult = std::move(handler);
    }

    /// Runs when a test starts, after the working action was saved and the windows were minimized, before
    /// FindTimer starts (the picture editor lets Escape cancel from here on).
    void SetBeforeSearch(std::function<void()> handler) { m_beforeSearch = std::move(handler); }
    /// Runs after a result was shown; never for a cancelled test.
    void SetAfterResult(std::function<void(bool Found)> handler) { m_afterResult = std::move(handler); }
    /// Runs whenever a started test ends: after its result (and SetAfterResult's handler), when the search
    /// ended without an answer, and when it was cancelled. It undoes what SetBeforeSearch's handler did.
    void SetAfterSearch(std::function<void()> handler) { m_afterSearch = std::move(handler); }
    /// Cancels the running test: FindTimer stops, the windows come back, and a result that still arrives is
    /// ignored. Nothing when no test runs.
    void Cancel();
    /// Shows a result as a test shows it: the windows come back, the icon, the flash at ARect when found, and
    /// the text (the picture editor's auto-find ends with it).
    void ShowSearchResult(bool Found, const QRect& ARect);
    /// Between the start of a test and its result (or its cancel).
    [[nodiscard]] bool Running() const { return m_running; }

    /// Colour of the found flash.
    static constexpr std::uint32_t FlashColor = 0xFFC0DCC0u;

    [[nodiscard]] QTimer& FindTimer() { return m_findTimer; }
    [[nodiscard]] QTimer& TestTimer() { return m_testTimer; }

private:
    void FindTimerTimer();
    void SearchResult(bool Found, const QRect& ARect);
    void RestoreWindows();
    /// The test is over without a result to show: the windows come back and the after-search handler runs.
    void endWithoutResult();
    [[nodiscard]] bool hookSet() const;

    TMacroDlg& m_dialog;
    TestRow m_row;
    THook m_hook;
    bool m_resetAfterResult = false;
    bool m_running = false;
    std::function<void(bool, const QString&)> m_textResult;
    std::function<void()> m_beforeSearch;
    std::function<void(bool)> m_afterResult;
    std::function<void()> m_afterSearch;
    QTimer m_findTimer;
    QTimer m_testTimer;
};

} // namespace qv
