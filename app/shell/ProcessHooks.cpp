// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/ProcessHooks.h"

#include "app/shell/QtDialogService.h"
#include "dialogs/EditorContext.h"
#include "engine/input/HookClient.h"
#include "engine/input/Hotkey.h"
#include "engine/input/IO.h"
#include "engine/ocr/OcrEngine.h"
#include "engine/screen/ScreenUtils.h"
#include "engine/screen/WindowUtils.h"
#include "engine/search/CornerFeatures.h"
#include "engine/search/SmartCapture.h"
#include "engine/ui/ScreenOverlays.h"

#include "ai/AIPresets.h"
#include "model/DesktopUtils.h"
#include "model/MacroFileFormat.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QMainWindow>
#include <QStandardPaths>

#include <memory>

namespace qv {

namespace {

/// The input utilities and the screen overlays the editors' routines use; made by bindEditorHooks, freed
/// when it unbinds.
struct EditorEngine {
    // Null until bindEditorHooks runs with a platform, and null again once it runs with nullptr.
    // The hooks that use input or overlays dereference them unchecked, so they may be called only
    // between the two.
    std::unique_ptr<TInputUtilities> input;
    std::unique_ptr<TScreenOverlays> overlays;
};

// The hooks call this each time instead of capturing a pointer to the helpers, so they find the
// current ones after a new binding. The holder is made at the first call and lasts until the
// process ends; only its two members come and go.
EditorEngine& editorEngine()
{
    static EditorEngine engine;
    return engine;
}

/// An editor's own system-wide hot keys over the engine's helper.
class EditorHotkeys final : public IEditorHotkeys
{
public:
    // The helper reports a TExShortcut while the editors' interface speaks in 16-bit shortcuts;
    // the inner lambda converts between them on every call.
    EditorHotkeys(platform::IHotKeys& hotKeys, std::function<void(std::uint16_t)> callback)
        : m_helper(hotKeys, [callback = std::move(callback)](TExShortcut shortcut) { callback(shortcut); })
    {
    }
    bool HotKeyRegister(std::uint16_t Shortcut) override { return m_helper.HotKeyRegister(Shortcut); }
    void HotKeyUnRegister(std::uint16_t Shortcut) override { m_helper.HotKeyUnRegister(Shortcut); }

private:
    THotkeyHelper m_helper;
};

/// The bounds of the display that holds P, of the main display when none does; empty without displays.
QRect displayBoundsAt(platform::IDisplays& displays, const QPoint& p)
{
    const std::vector<platform::DisplayInfo> all = displays.displays();
    // The first match wins. QRect::contains counts the edge pixels but not the one past them: with
    // bounds at 0,0 and a size of 1920x1080, x = 1919 is inside, while x = 1920 falls to a
    // neighbour that starts there.
    for (const platform::DisplayInfo& display : all)
        if (display.boundsPt.contains(p))
            return display.boundsPt;
    // A point in a gap between displays ends here and gets the first listed display, so an empty
    // rectangle means that no display was listed at all.
    return all.empty() ? QRect() : all.front().boundsPt;
}

/// The picture editors' routines of the engine and the desktop.
void bindPictureEditorHooks(TEditorContext& context, platform::PlatformServices* platform)
{
    // The hooks below capture the raw platform pointer, so every one of them is emptied at
    // unbinding; one left set would reach into services that may be gone. A hook added below needs
    // its line here too.
    if (!platform) {
        context.CreateHotkeyHelper = nullptr;
        context.DisplayBoundsAt = nullptr;
        context.CaptureScreenRect = nullptr;
        context.CaptureWindow = nullptr;
        context.FrontAppWindowInfo = nullptr;
        context.RaiseWindowByScript = nullptr;
        context.SetHookBlockMouseKeys = nullptr;
        context.CountCornerPoints = nullptr;
        context.SmartCaptureAtPoint = nullptr;
        context.ShowPositionMarker = nullptr;
        context.HidePositionMarker = nullptr;
        return;
    }
    context.CreateHotkeyHelper = [platform](std::function<void(std::uint16_t)> callback)
        -> std::unique_ptr<IEditorHotkeys> {
        // The hot key service is optional: without it the editor gets a null helper and has to
        // check for that before registering anything.
        if (!platform->hotKeys)
            return nullptr;
        return std::make_unique<EditorHotkeys>(*platform->hotKeys, std::move(callback));
    };
    context.DisplayBoundsAt = [platform](const QPoint& p) { return displayBoundsAt(*platform->displays, p); };
    // Inside the lambda the name means the engine's free function, not the context's hook of the
    // same name, so this does not call itself. The same holds for the other hooks that share a
    // name with their routine.
    context.CaptureScreenRect = [platform](const QRect& r) {
        return CaptureScreenRect(*platform->screenCapture, *platform->displays, r);
    };
    context.CaptureWindow = [platform](const TOSXWindowInfo& w) {
        return CaptureWindow(*platform->screenCapture, *platform->displays, w);
    };
    context.FrontAppWindowInfo = [platform] { return FrontAppWindowInfo(*platform->windows); };
    context.RaiseWindowByScript = [platform](const TOSXWindowInfo& w) { RaiseWindowByScript(*platform->windows, w); };
    context.SetHookBlockMouseKeys = [](bool value) { SetHookBlockMouseKeys(value); };
    context.CountCornerPoints = [](const QImage& picture, int tolerance) {
        return int(FindCornerPoints(picture, tolerance).size());
    };
    // The algorithm travels as a plain int and is cast back unchecked, so the caller must pass the
    // number of a TImageSearchAlgorithm value. The cancel flag is passed by pointer and has to
    // stay alive for the whole call.
    context.SmartCaptureAtPoint = [](QImage& screen, const QPoint& p, const bool* cancel, bool grey, int algorithm,
                                     float tolerance) {
        return SmartClickCutAtPoint(screen, p, cancel, grey, TImageSearchAlgorithm(algorithm), tolerance);
    };
    context.ShowPositionMarker = [](const QPoint& p) {
        editorEngine().overlays->ShowClickMarker(-1, p, 0, -1, [](int, TMacroFile*) { return true; });
    };
    // Does nothing when no marker exists, so an editor may call it without having shown one.
    context.HidePositionMarker = [] {
        if (TAnimForm* marker = editorEngine().overlays->ClickMarker())
            marker->hide();
    };
}

/// The main windows of the program and the editor, minimized or restored together.
void minimizeWindows(QWidget& editor, bool minimize)
{
    // Qt still counts a minimized window as visible, so the restoring call finds the windows that
    // the minimizing call put away. Main windows that were hidden beforehand are skipped both
    // times and do not pop up.
    QList<QWidget*> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top) && top->isVisible())
            windows.append(top);
    // Added by hand because an editor need not be a QMainWindow, and added last so that on
    // restoring it is raised above the others.
    windows.append(&editor);
    for (QWidget* window : windows) {
        if (minimize) {
            window->showMinimized();
        } else {
            window->showNormal();
            window->raise();
        }
    }
    // Activated after the loop, once every window is back, so that the keyboard focus ends up in
    // the editor.
    if (!minimize)
        editor.activateWindow();
}

/// A selection overlay of the region editors on the engine's selection form.
class SelectOverlay final : public ISelectOverlay
{
public:
    SelectOverlay(TOverlayContext& context, const QRect& bounds) : m_form(context)
    {
        // The bounds are set before show() so that the form first appears in its place.
        m_form.SetPixelGeometry(bounds);
        m_form.show();
        m_form.DelayTimer.Start();
    }
    void UpdateSelection(const QRect& r) override { m_form.UpdateSelection(r); }
    void SetIsSelecting(bool value) override { m_form.SetIsSelecting(value); }

private:
    // Held by value: when the editor drops its ISelectOverlay, the form goes with it.
    TSelectForm m_form;
};

/// The editors' way to the engine's input hook, to the desktop routines and to the program's dialogs. The
/// main window binds its own routines when it exists.
void bindEditorHooks(platform::PlatformServices* platform)
{
    // Static because the context keeps only a raw pointer to it, which must stay valid after this
    // function returns.
    static QtDialogService dialogs;
    TEditorContext& context = EditorContext();
    EditorEngine& engine = editorEngine();
    context.Platform = platform;
    context.DialogService = platform ? &dialogs : nullptr;
    // These hooks may be bound before the overlays are made below, as they look them up only when
    // called.
    bindPictureEditorHooks(context, platform);
    if (!platform) {
        context.InstallInputHook = nullptr;
        context.RemoveInputHook = nullptr;
        context.SetHookBlockKeys = nullptr;
        context.GetMousePos = nullptr;
        context.IsOwnWindowAtPoint = nullptr;
        context.CurrentProcessId = nullptr;
        context.ActivateOcr = nullptr;
        context.OcrAvailableLanguages = nullptr;
        context.SimulateMouseMove = nullptr;
        context.ScreenPixelColor = nullptr;
        context.ShowRegionFlash = nullptr;
        context.HideRegionFlash = nullptr;
        context.MinimizeWindows = nullptr;
        context.TickCount = nullptr;
        context.ShowSelectOverlay = nullptr;
        context.WindowAtPoint = nullptr;
        context.ActivateProcess = nullptr;
        // Freed only after the hooks that use them are emptied, and in the reverse order of their
        // making.
        engine.overlays.reset();
        engine.input.reset();
        return;
    }
    engine.input = std::make_unique<TInputUtilities>(*platform);
    engine.overlays = std::make_unique<TScreenOverlays>(*platform->displays, *platform->clock);
    context.GetMousePos = [] { return editorEngine().input->GetMousePos(); };
    context.IsOwnWindowAtPoint = [platform](const QPoint& p) { return IsOwnWindowAtPoint(*platform->windows, p); };
    context.CurrentProcessId = [platform] { return CurrentProcessId(*platform->windows); };
    context.ActivateOcr = [] { OcrEngine().SetActive(true); };
    context.OcrAvailableLanguages = [] { return OcrEngine().AvailableLanguages(); };
    context.SimulateMouseMove = [](int x, int y) { editorEngine().input->SimulateMouseMove(x, y, false); };
    context.ScreenPixelColor = [platform](int x, int y) { return ScreenPixelColor(*platform->screenCapture, x, y); };
    context.ShowRegionFlash = [](const QRect& r, std::uint32_t color, std::function<void()> onHidden) {
        editorEngine().overlays->ShowRegionFlash(r, true, color, std::move(onHidden));
    };
    context.HideRegionFlash = [] {
        if (TRectForm* flash = editorEngine().overlays->RegionFlash()) {
            // Cleared before hide(), so that hiding the flash through this hook finds no handler
            // to run.
            flash->OnHide = nullptr;
            flash->hide();
        }
    };
    context.MinimizeWindows = minimizeWindows;
    // Each call makes a new overlay that the caller owns. Its form works on the context of the
    // engine's overlays, so it must be released before unbinding frees them.
    context.ShowSelectOverlay = [](const QRect& bounds) -> std::unique_ptr<ISelectOverlay> {
        return std::make_unique<SelectOverlay>(editorEngine().overlays->Context(), bounds);
    };
    context.WindowAtPoint = [platform](const QPoint& p) { return WindowAtPoint(*platform->windows, p); };
    context.ActivateProcess = [platform](std::int64_t pid) { return ActivateProcess(*platform->windows, pid); };
    context.TickCount = [platform] { return platform->clock->monoMs(); };
    context.InstallInputHook = [platform](THookCallback callback) {
        return InstallInputHook(*platform, std::move(callback));
    };
    context.RemoveInputHook = [] { RemoveInputHook(); };
    context.SetHookBlockKeys = [](bool value) { SetHookBlockKeys(value); };
    // A plain string that needs no platform; unbinding leaves it set.
    context.DocumentsPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

void BindProcessHooks(platform::PlatformServices& platform)
{
    ConvertLegacyAISettings = ConvertOpenAIPresetLine;
    // Hands over a bare pointer while the platform keeps ownership, which is why
    // UnbindProcessHooks has to set it back to null.
    SetSysInfoDisplays(platform.displays.get());
    bindEditorHooks(&platform);
}

// Call it while the platform still exists, since the helpers built on its services are freed here.
// Without an earlier binding it merely sets empty hooks to null again.
void UnbindProcessHooks()
{
    ConvertLegacyAISettings = nullptr;
    SetSysInfoDisplays(nullptr);
    bindEditorHooks(nullptr);
}

} // namespace qv
