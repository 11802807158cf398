// SPDX-License-Identifier: GPL-3.0-or-later
// What the recorder needs of the main window: the action list it adds to, the playback state it guards, the
// user notifications of an abort, the smart-recording badge and the commands it may run. The main window's
// run (RunControl) implements it; DocumentRecorderHost (engine/record/DocumentRecorderHost.h) is a host over
// a bare document for tools and tests. Main thread only. Every method has a body that does nothing, so a host
// overrides only what it has.
#pragma once

#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

namespace qv {

class TMacroAction;
class TMacroFile;

/// State of the smart-recording badge beside the pointer.
enum class TRecStatus : int {
    rcWorking = 0,
    rcOK = 1,
    rcWarn = 2,
    /// No status: the badge shows no picture.
    rcNone = 3,
};

/// Notification kinds the recorder posts (the main window's bubble kinds of the same name and value).
namespace RecorderBubble {
inline constexpr int btKeyPaused = 4;
inline constexpr int btMousePaused = 5;
} // namespace RecorderBubble

class IRecorderHost
{
public:
    virtual ~IRecorderHost() = default;

    // ---- The document and its list ----

    /// The document being recorded into (the current macro). Must stay the same object while recording.
    [[nodiscard]] virtual TMacroFile& Document() = 0;
    /// Adds the action at the end of the document and lists it. lastAction is the recorder's previous last
    /// action (a mouse move following a listed move becomes a hidden point of its path). Returns the action.
    virtual TMacroAction* AppendAction(std::unique_ptr<TMacroAction> action, TMacroAction* lastAction) = 0;
    /// Inserts the action behind `after` (behind the end of its path when `after` is a mouse move) and lists it.
    virtual TMacroAction* InsertActionAfter(TMacroAction* after, std::unique_ptr<TMacroAction> action) = 0;
    /// Rewrites the action's row; nothing when it has none.
    virtual void RefreshRow(TMacroAction* /*action*/) {}
    /// Takes the action's row away and marks it hidden (it became a point of the mouse path before it).
    virtual void RemoveActionRow(TMacroAction* action);
    /// Removes and frees the action at `index` with the hidden points of its path, without an undo step.
    virtual void DeleteAction(int index);
    /// Removes and frees the actions at the given indexes (each once, highest first), as DeleteAction does
    /// with each. The default calls DeleteAction for each in turn.
    virtual void DeleteActions(const std::vector<int>& indexesDescending);
    /// Merges neighbouring actions from ToIndex backwards (FromIndex -1: only the pair ending at ToIndex);
    /// returns the number of merges. The default runs CombineActions of engine/record/CombineActions.h on
    /// Document() with this host's row services.
    virtual int CombineActions(int ToIndex, int FromIndex, bool CheckOnly);
    /// Options of the merge: typed characters joined, repeated equal actions counted.
    [[nodiscard]] virtual bool CharsAsText() const { return true; }
    [[nodiscard]] virtual bool CountSameActions() const { return false; }
    /// Selects and shows the row of `action` unless some row is selected.
    virtual void SelectRowIfNoneSelected(TMacroAction* /*action*/) {}
    /// The action of the selected row, or null.
    [[nodiscard]] virtual TMacroAction* SelectedAction() { return nullptr; }
    /// Whether the selected row is the last row.
    [[nodiscard]] virtual bool SelectedRowIsLast() { return true; }
    /// Clears the row selection.
    virtual void ClearSelection() {}
    [[nodiscard]] virtual bool HasRows();

    // ---- Window and commands ----

    /// The main window is visible (a minimized window counts as visible).
    [[nodiscard]] virtual bool MainWindowVisible() { return false; }
    /// A dialog of the main window is open.
    [[nodiscard]] virtual bool IsDlgShowing() { return false; }
    /// Whether P (global) lies on a part of our interface that the window list cannot show as ours: the tray
    /// icon, embedded in the desktop's panel, or an open menu of ours.
    [[nodiscard]] virtual bool OwnsScreenPoint(const QPoint& /*P*/) { return false; }
    /// The Stop command (ends recording or playback).
    virtual void StopActExecute() {}
    /// Offers to save and clears the document; false when the user cancelled.
    virtual bool DoNewFile();
    /// A smart-recording command has switched recording on (the window's own part of starting a recording:
    /// minimizing, the status badge, the hot keys).
    virtual void RecordingStarted() {}

    // ---- Playback ----

    [[nodiscard]] virtual bool Playing() { return false; }
    [[nodiscard]] virtual bool Paused() { return false; }
    /// Ends playback (nothing when none runs).
    virtual void StopPlaying() {}
    /// A user notification with the given kind, shown for timeMs.
    virtual void ShowNotification(const QString& /*text*/, int /*bubbleKind*/, int /*timeMs*/) {}
    /// Whether the hint panel is shown after an abort; and showing it.
    [[nodiscard]] virtual bool ShowInterruptedHint() { return false; }
    virtual void ShowHintPanel(const QString& /*text*/, const QString& /*linkText*/, int /*hintTag*/) {}
    /// Cancels a running after-playback countdown (nothing when none runs).
    virtual void CancelCountdown() {}

    // ---- Smart recording badge ----

    /// Moves the badge next to the pointer at pointPt (14 points right and below, kept on its display).
    virtual void PlaceSmartStatus(const QPoint& /*pointPt*/) {}
    virtual void ShowSmartStatus(TRecStatus /*status*/) {}
    virtual void HideSmartStatus() {}
    [[nodiscard]] virtual bool SmartStatusShowing() { return false; }
};

} // namespace qv
