// SPDX-License-Identifier: GPL-3.0-or-later
// The values and hooks every action editor shares, in one process-wide record. The editors do not link the
// engine or the main window: whatever they need of them arrives here as a function, bound at start-up
// (app/shell/ProcessHooks.cpp for the platform and engine routines, the main window for its own routines) and by
// fakes in tests. An unbound hook is empty; an editor that finds a hook empty does without it.
//
// Main thread only.
#pragma once

#include "model/HookTypes.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

namespace qv {

class IDialogService;
class TMacroAction;

namespace platform {
struct PlatformServices;
}

/// System-wide hot keys of one editor (the picture editors' capture key, the SmartClick editor's Escape),
/// made by TEditorContext::CreateHotkeyHelper. While it lives, its owner receives the presses of the words it
/// registered; destroying it unregisters them. Main thread only.
class IEditorHotkeys
{
public:
    virtual ~IEditorHotkeys() = default;
    /// True when Shortcut is 0, already registered, or the system accepted it.
    virtual bool HotKeyRegister(std::uint16_t Shortcut) = 0;
    virtual void HotKeyUnRegister(std::uint16_t Shortcut) = 0;
};

/// Applied to the next new action made by ExecuteNewActionDialog while Active. The main window (and the hint
/// panel's create link, with Active, Text, Param1 and Delay: the label text, the repeat mode and the delay
/// word) sets it just before it inserts an action and clears Active right after; the editors never clear it.
struct TNewActionPreset {
    bool Active = false;
    QString Text;
    std::int32_t Param1 = 0;
    std::int32_t Param2 = 0;
    std::int32_t Param3 = 0;
    std::int32_t Param4 = 0;
    std::int32_t Count = 0;
    std::int32_t Delay = 0;
};

/// One selection overlay of a region capture: a form above every window covering one display, dimming it and
/// showing the rectangle being dragged. Destroying it frees the form.
class ISelectOverlay
{
public:
    virtual ~ISelectOverlay() = default;
    /// The rectangle being dragged, in global points.
    virtual void UpdateSelection(const QRect& R) = 0;
    /// Selection display (a rectangle is being dragged) on or off.
    virtual void SetIsSelecting(bool Value) = 0;
};

struct TEditorContext {
    // ---- values the main window keeps ----

    /// The capture hot key of the capturing editors (a shortcut word); 0: none.
    std::uint16_t CaptureHotkey = 0;
    /// The window the region-capturing editors work on; set before an editor opens.
    TOSXWindowInfo TargetWindow;
    TNewActionPreset NewActionPreset;
    /// Folders last chosen in the embed-macro and save-variable pickers; empty at start.
    QString LastEmbedFolder;
    QString LastSaveFolder;
    /// Extra actions an editor produced; emptied whenever an editor is created. No editor adds to it.
    std::vector<std::unique_ptr<TMacroAction>> MultiActions;
    /// The user's documents folder, the pickers' last resort.
    QString DocumentsPath;
    /// The theme's colours of a success text and of an error text (a test's result, a warning); the main
    /// window sets them whenever it applies the light or the dark look. The light look's at start.
    QColor SuccessColor{0x00, 0x80, 0x00};
    QColor ErrorColor{0xFF, 0x00, 0x00};

    // ---- the main window's routines ----

    /// Opens the setting of the capture hot key.
    std::function<void()> OnCustomizeCaptureHotkey;
    /// Shows the on-screen overlay of an action (click marker, mouse path, pixel marker).
    std::function<void(const TMacroAction& Action)> OnShowActionOverlay;
    /// Appends every label of the current macro, once each.
    std::function<void(QStringList& Names)> OnGetLabelNames;
    /// Walks the current macro's actions from the selected row, forwards or backwards, until Visit returns
    /// false.
    std::function<void(bool Forward, const std::function<bool(TMacroAction& Action)>& Visit)> OnIterateActions;
    /// Switches the main window's temporary recording.
    std::function<void(bool Value)> OnSetTempRecording;
    /// Brings the main window to the front; run after every editor call.
    std::function<void()> BringMainWindowToFront;

    // ---- services ----

    /// The modal questions and panels; not owned. Null: none (an editor then answers as cancelled).
    IDialogService* DialogService = nullptr;
    /// The platform services; not owned. Null in tests that do not need them.
    platform::PlatformServices* Platform = nullptr;
    /// The program's single input hook (the engine's InstallInputHook / RemoveInputHook / SetHookBlockKeys).
    /// Installing replaces any other callback of the program; returns whether input can be observed.
    std::function<bool(THookCallback Callback)> InstallInputHook;
    std::function<void()> RemoveInputHook;
    std::function<void(bool Value)> SetHookBlockKeys;
    /// Opens the help page of a keyword, and a documentation page (a page name, in the current language).
    std::function<void(const QString& Keyword)> ActivateHelp;
    std::function<void(const QString& Page)> OpenDocsPage;
    // ---- engine and desktop routines of the capturing and searching editors ----

    /// The pointer's position in global points.
    std::function<QPoint()> GetMousePos;
    /// Whether the window under the global point P belongs to this program.
    std::function<bool(const QPoint& P)> IsOwnWindowAtPoint;
    /// This program's process id.
    std::function<std::int64_t()> CurrentProcessId;
    /// Moves the pointer to the global point with a synthetic move.
    std::function<void(int X, int Y)> SimulateMouseMove;
    /// The colour (0xAARRGGBB) of the screen pixel at the global point, from a fresh capture; 0 off screen or
    /// when the capture fails.
    std::function<std::uint32_t(int X, int Y)> ScreenPixelColor;
    /// Flashes the rectangle R (global points) tinted in FillColor (0xAARRGGBB), replacing an earlier flash; it
    /// hides itself after 3200 ms and then calls OnHidden (which may be empty).
    std::function<void(const QRect& R, std::uint32_t FillColor, std::function<void()> OnHidden)> ShowRegionFlash;
    /// Hides the flash at once, without calling its OnHidden; nothing when none shows.
    std::function<void()> HideRegionFlash;
    /// Minimizes (true) or restores and raises (false) the main window and Editor, so a test search sees the
    /// screen behind them.
    std::function<void(QWidget& Editor, bool Minimize)> MinimizeWindows;
    /// Makes a selection overlay owned by the caller, with the bounds Bounds (global points), shows it and starts
    /// its delay timer that brings it to the top.
    std::function<std::unique_ptr<ISelectOverlay>(const QRect& Bounds)> ShowSelectOverlay;
    /// The window under the global point P as the window utilities report it (no window: WID -1).
    std::function<TOSXWindowInfo(const QPoint& P)> WindowAtPoint;
    /// Brings the process PID to the front; 0 on success, else the system's negative status.
    std::function<int(std::int64_t PID)> ActivateProcess;
    /// Activates the process's OCR component (its library and language data are loaded once per process);
    /// throws the component's error, a std::exception, when it cannot.
    std::function<void()> ActivateOcr;
    /// The three-letter codes of the installed OCR languages, in the component's order.
    std::function<QStringList()> OcrAvailableLanguages;
    /// The languages OcrAvailableLanguages listed after the first activation that succeeded: the component
    /// loads its language data once per process, so the editors list these from then on. Empty until then.
    std::optional<QStringList> OcrLanguages;
    // ---- the picture search and SmartClick editors ----

    /// A hot-key helper of an editor's own whose presses reach Callback on the main thread (with the pressed
    /// word). Empty, or a null result: no system-wide hot keys.
    std::function<std::unique_ptr<IEditorHotkeys>(std::function<void(std::uint16_t Shortcut)> Callback)>
        CreateHotkeyHelper;
    /// The bounds (global points) of the display that holds P, of the main display when none does.
    std::function<QRect(const QPoint& P)> DisplayBoundsAt;
    /// The screen inside R (global points) as pixels, every window included; null when R is empty or the
    /// capture fails.
    std::function<QImage(const QRect& R)> CaptureScreenRect;
    /// The screen inside W's bounds, W and every window above it; null when the capture fails.
    std::function<QImage(const TOSXWindowInfo& W)> CaptureWindow;
    /// The front program's first normal window.
    std::function<TOSXWindowInfo()> FrontAppWindowInfo;
    /// Brings Info's program to the front and raises its window titled Info.WndName.
    std::function<void(const TOSXWindowInfo& Info)> RaiseWindowByScript;
    /// Keeps the user's mouse buttons from every other program's window while the input hook is installed
    /// (true; this program's own windows still get theirs) or lets them pass (false).
    std::function<void(bool Value)> SetHookBlockMouseKeys;
    /// The number of feature corners of a picture at a precision (0..100).
    std::function<int(const QImage& Picture, int Tolerance)> CountCornerPoints;
    /// The smallest square of Screen round P (pixels) that occurs only once in it, less the edges of a small
    /// control where its focus frame and hover look go (SmartClickCutAtPoint); null when there is none or
    /// *Cancel became true meanwhile (read between its steps; pending events are processed there).
    /// Algorithm: 1 pixel comparison, 2 feature matching.
    std::function<QImage(QImage& Screen, const QPoint& P, const bool* Cancel, bool GreyScale, int Algorithm,
                         float Tolerance)>
        SmartCaptureAtPoint;
    /// Shows the cross marker at P (replacing an earlier one), and hides it.
    std::function<void(const QPoint& P)> ShowPositionMarker;
    std::function<void()> HidePositionMarker;

    /// Milliseconds of a monotonic clock: the key editors time the user's last key with it. Empty: the
    /// editors use Qt's monotonic clock.
    std::function<std::int64_t()> TickCount;

    /// Runs an editor modally and returns its result (QDialog::Accepted or Rejected). Empty: QDialog::exec.
    /// Tests put a runner here that drives the editor instead of waiting for a user.
    std::function<int(QDialog& Editor)> RunModal;

    /// Values an editor remembers between its runs in this process, per action kind (for example the last
    /// timeout of a kind). Emptied by ResetEditorContext.
    QVariantMap& memory(int kind) { return m_memory[kind]; }

private:
    std::map<int, QVariantMap> m_memory;
};

/// The process-wide context.
[[nodiscard]] TEditorContext& EditorContext();
/// Tests: makes the context as new (no hooks, no services, empty values and memories).
void ResetEditorContext();

} // namespace qv
