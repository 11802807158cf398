// SPDX-License-Identifier: GPL-3.0-or-later
// What the player needs of the window that shows a playback: the action list (rows, selection, row texts),
// the status bar, the hint panel and bubble, message boxes, the side effects of the playing and paused states
// and the end of the program. The main window's run (RunControl) implements it; tests and the command-line
// player use the console and recording hosts.
//
// Thread contract: every method is called on the main thread, from inside the play loop or an executor, and
// may process no events of its own unless it shows a modal dialog (which nests the event loop). A host never
// frees the document being played or the player while a playback runs.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

namespace qv {

class TMacroAction;
class TMacroFile;

/// Kind of the hint bubble or user notification shown last. Order fixed: the response handler and the
/// cancel rules compare them.
enum class TBubbleType : int {
    btNone = 0,
    btBadWnd,
    btBadPixel,
    btMainWnd,
    btKeyPaused,
    btMousePaused,
    btElevated,
    btAction,
    btActError,
    btWaitLong,
    btWaitHint,
    btInstallUpdate,
    btAll,
};

/// Hint panel tag of a failure the playback reports there (a web page that could not be fetched, any failure
/// no notification showed); shown also with tips off, hidden by the next playback.
inline constexpr int kFailureHintTag = 14;

/// The status bar labels the player writes.
enum class StatusLabel : int {
    State,    ///< playing, paused, recording or empty
    Count,    ///< number of actions (and the played one)
    Time,     ///< estimated play time, or the recording time
    PlayTime, ///< movement and waiting time played so far
};

/// Buttons of a message dialog, as the dialog service returns them.
struct DialogButtons {
    QStringList captions;   ///< one per button, left to right
    int defaultButton = 0;  ///< index into captions; -1: no default
};

class IPlaybackHost
{
public:
    virtual ~IPlaybackHost() = default;

    // ---- Action list (rows of the current macro; the hidden column holds the action) ----

    /// The row whose action is `act`; -1 when it has none.
    [[nodiscard]] virtual int RowOfAction(const TMacroAction* act) = 0;
    /// The action of `row`; null for a row outside the list.
    [[nodiscard]] virtual TMacroAction* ActionOfRow(int row) = 0;
    [[nodiscard]] virtual int RowCount() = 0;
    /// The current (selected) row; -1 when none.
    [[nodiscard]] virtual int SelectedRow() = 0;
    /// Number of selected rows.
    [[nodiscard]] virtual int SelectedRowCount() { return SelectedRow() >= 0 ? 1 : 0; }
    /// Makes `row` the only selected row and scrolls it into view.
    virtual void SelectAndShowRow(int row) = 0;
    /// Column 2 (the action's list text) of `row`.
    virtual void SetRowText(int row, const QString& text) = 0;

    // ---- Status bar ----

    virtual void SetStatusText(StatusLabel label, const QString& text) = 0;

    // ---- Hint panel and hint bubble ----

    /// Shows the hint panel with a text, a link text and the hint's kind (`HintTag`).
    virtual void ShowHintPanel(const QString& text, const QString& linkText, int hintTag)
    {
        (void)text;
        (void)linkText;
        m_hintTag = hintTag;
    }
    /// Hides the hint panel: `HintTag` -1 (the player resets `BubbleType` itself).
    virtual void HideHintPanel() { m_hintTag = -1; }
    /// Kind of the hint the panel shows; -1 when hidden.
    [[nodiscard]] virtual int HintTag() { return m_hintTag; }
    virtual void ShowBubbleHint(const QString& text) { (void)text; }
    /// A failure that no notification showed (the player has logged it): where the user sees it, the hint
    /// panel by default; the window also takes a message box where its panel is not seen, and standard error
    /// for a run that quits after the playback.
    virtual void ShowFailure(const QString& text) { ShowHintPanel(text, QString(), kFailureHintTag); }
    virtual void HideBubbleHint() {}

    // ---- Window ----

    /// The main window is shown (not minimized or hidden).
    [[nodiscard]] virtual bool MainWindowVisible() { return true; }
    /// How far the window of the nearest preceding enabled window action lies from its recorded place now;
    /// (0, 0) when none precedes, it cannot be found or window actions are not shown.
    [[nodiscard]] virtual QPoint WindowShiftForAction(const TMacroAction* act)
    {
        (void)act;
        return {};
    }
    /// Brings the program's own process to the front.
    virtual void ActivateOwnProcess() {}
    /// Installs / removes the window's input hook, whose handlers also cancel an after-playback countdown on
    /// real user input (the recorder's hook handlers). A host without one leaves input alone.
    virtual void StartInputHook() {}
    virtual void StopInputHook() {}
    /// The window's share of a click on a notification that no action waited for; kind is the kind of the
    /// notification shown last (preferences for the pause notifications, the long-wait question, ...).
    virtual void NotificationResponse(TBubbleType kind, const QString& id)
    {
        (void)kind;
        (void)id;
    }

    // ---- Dialogs (modal; they nest the event loop) ----

    /// A message box with the caption, the text and the buttons; returns the index of the button pressed,
    /// -1 when the box was closed without one.
    virtual int ShowButtonsDlg(const QString& caption, const QString& text, const DialogButtons& buttons)
    {
        (void)caption;
        (void)text;
        (void)buttons;
        return -1;
    }
    /// An error message box with an OK button (load errors of the current macro).
    virtual void ShowErrorMessage(const QString& text) { (void)text; }
    /// The countdown before an after-playback action: text above a bar that runs down `seconds`, modal. True
    /// when the time ran out (the action runs), false when the user cancelled it. Without a window there is
    /// no countdown and nothing runs.
    virtual bool ShowCountdownDlg(const QString& text, int seconds)
    {
        (void)text;
        (void)seconds;
        return false;
    }
    /// Stops the countdown that shows because of user input; its button then cancels. Nothing when none shows.
    virtual void CancelCountDown() {}
    /// Opens the preferences dialog on page `tab` with help bubble `helpBubble` (the AI set-up).
    virtual void ShowSettingsDialog(int tab, int helpBubble)
    {
        (void)tab;
        (void)helpBubble;
    }

    // ---- Playing state: the window's side effects of the player's state changes ----

    /// Called after the player's `fPlaying` changed (buttons, minimizing, hot keys, input hook).
    virtual void SetPlaying(bool playing) { (void)playing; }
    /// Called after the player's `fPaused` changed.
    virtual void SetPaused(bool paused) { (void)paused; }
    /// Bit 0 of the start-up option word: quit after the playback.
    [[nodiscard]] virtual bool ExitRequested() { return false; }
    /// Closes the main window and terminates the application once control is back in the main event loop.
    virtual void CloseAndTerminate() {}

private:
    int m_hintTag = -1;
};

} // namespace qv
