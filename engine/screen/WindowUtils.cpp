// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/screen/WindowUtils.h"

#include "model/StrParse.h"

#include <unistd.h>

namespace qv {

namespace {

using platform::WindowEntry;

// Answers questions about windows by walking the platform's front-to-back list and returning the
// first entry that fits, so the order of that list decides between several matches. A search that
// finds nothing returns a record with just a process id filled in, whose value differs by search.
// The remaining routines compare process ids or pass activation, raising and resizing on to the
// platform.
constexpr int kPopUpMenuLayer = 101;
constexpr int kTopQualifyingLayer = 19;

bool isDockOrFinder(const QString& name)
{
    return name == QStringLiteral("Dock") || name == QStringLiteral("Finder");
}

TOSXWindowInfo infoOf(const WindowEntry& e)
{
    TOSXWindowInfo info;
    info.PID = e.pid;
    info.WID = e.wid;
    info.AppName = e.owner.value_or(QString());
    // A missing title becomes an empty one, which later makes RaiseWindowByScript and
    // SetWindowBoundsByScript leave out their window call.
    info.WndName = e.title.value_or(QString());
    info.Bounds = e.bounds;
    return info;
}

TOSXWindowInfo noWindow(int64_t pid)
{
    TOSXWindowInfo info;
    info.PID = pid;
    return info;
}

// A normal window, or one of the two programs whose windows count on any layer.
bool normalOrDockFinder(const WindowEntry& e)
{
    // The owner is tested first because the name comparison dereferences it.
    return e.owner && (e.layer == 0 || isDockOrFinder(*e.owner));
}

} // namespace

TOSXWindowInfo WindowAtPoint(platform::IWindows& windows, const QPoint& P)
{
    for (const WindowEntry& e : windows.windowsFrontToBack()) {
        if (!e.owner || !e.bounds.contains(P))
            continue;
        // A pop-up menu at the point ends the search, so the window beneath the menu is not
        // reported as the one hit.
        if (e.layer == kPopUpMenuLayer)
            break;
        // Windows on other layers, such as 25, are passed over and the search goes on behind them;
        // Finder windows count on any layer, negative ones included.
        if ((e.layer >= 0 && e.layer <= kTopQualifyingLayer) || *e.owner == QStringLiteral("Finder"))
            return infoOf(e);
    }
    // No process has the id -1, so IsOwnWindowAtPoint is false where nothing was hit.
    return noWindow(-1);
}

bool IsOwnWindowAtPoint(platform::IWindows& windows, const QPoint& P)
{
    return WindowAtPoint(windows, P).PID == windows.currentPid();
}

TOSXWindowInfo FindWindowByName(platform::IWindows& windows, const QString& AppPattern, const QString& TitlePattern)
{
    // An empty pattern is the stored "????", which stands for any value: it matches every owner, and every
    // title or none.
    const bool anyApp = AppPattern.trimmed().isEmpty();
    const bool anyTitle = TitlePattern.trimmed().isEmpty();
    // The pattern is compared literally: "Dock" lifts the layer restriction, while "Do*" still
    // finds only layer 0.
    const bool anyLayer = isDockOrFinder(AppPattern);
    for (const WindowEntry& e : windows.windowsFrontToBack()) {
        if (!e.owner || (!anyLayer && e.layer != 0))
            continue;
        // An entry without a title can match only when the title pattern is empty.
        if ((anyApp || MatchesWildcard(AppPattern, *e.owner))
            && (anyTitle || (e.title && MatchesWildcard(TitlePattern, *e.title))))
            return infoOf(e);
    }
    return noWindow(0);
}

TOSXWindowInfo FrontAppWindowInfo(platform::IWindows& windows)
{
    const int64_t pid = FrontmostAppPid(windows);
    for (const WindowEntry& e : windows.windowsFrontToBack()) {
        if (e.pid == pid && normalOrDockFinder(e))
            return infoOf(e);
    }
    // The process id is kept even when the front program has no qualifying window, so the caller
    // still learns which program it is.
    return noWindow(pid);
}

TOSXWindowInfo FrontmostOtherWindow(platform::IWindows& windows)
{
    const int64_t own = windows.currentPid();
    for (const WindowEntry& e : windows.windowsFrontToBack()) {
        if (e.pid != own && normalOrDockFinder(e))
            return infoOf(e);
    }
    return noWindow(0);
}

int64_t CurrentProcessId(platform::IWindows& windows)
{
    return windows.currentPid();
}

// Asks the operating system directly, for callers that have no IWindows at hand.
int64_t GetPid()
{
    return static_cast<int64_t>(::getpid());
}

int64_t FrontmostAppPid(platform::IWindows& windows)
{
    return windows.frontmostAppPid();
}

bool IsOwnAppFrontmost(platform::IWindows& windows)
{
    return windows.currentPid() == FrontmostAppPid(windows);
}

bool IsOwnProcess(platform::IWindows& windows, int64_t PID)
{
    return PID == windows.currentPid();
}

int ActivateProcess(platform::IWindows& windows, int64_t PID)
{
    return windows.activateProcess(PID);
}

void RaiseWindowByScript(platform::IWindows& windows, const TOSXWindowInfo& Info)
{
    (void)ActivateProcess(windows, Info.PID);
    // The program is activated first, then the one window is raised by its title; without a title,
    // activation is all that happens.
    if (!Info.WndName.isEmpty())
        (void)windows.raiseWindow(Info.PID, Info.AppName, Info.WndName);
}

void SetWindowBoundsByScript(platform::IWindows& windows, const TOSXWindowInfo& Info, int X, int Y, int Width,
                             int Height)
{
    // The window is addressed by its title, so an untitled one is left where it is.
    if (!Info.WndName.isEmpty())
        (void)windows.setWindowBounds(Info.PID, Info.AppName, Info.WndName, QRect(X, Y, Width, Height));
}

} // namespace qv
