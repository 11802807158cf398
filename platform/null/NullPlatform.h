// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"

namespace qv::platform {

/// Desktop services for a session without a usable X server: each reports itself unavailable or fails, and
/// nothing crashes. The real backend uses them for the services it cannot offer.
class NullInputHook final : public IInputHook
{
public:
    bool install(std::function<void(const RawInputEvent&)>) override { return false; }
    void remove() override {}
    bool installed() const override { return false; }
    void setBlocking(const HookBlocking&) override {}
    // Since install() refuses, no press can be swallowed or captured, so the count stays 0 and
    // takePressCaptures() stays empty.
    uint64_t swallowedPresses(int) const override { return 0; }
    std::vector<PressCapture> takePressCaptures() override { return {}; }
};

// The post methods do nothing and return nothing, so available() is how a caller learns that no
// input will be sent.
class NullInputSynth final : public IInputSynth
{
public:
    bool available() const override { return false; }
    void postKey(uint16_t, bool, uint64_t, int) override {}
    void postFlagsChanged(uint64_t, uint16_t) override {}
    void postUnicodeChar(char16_t) override {}
    void postMouseButton(int, bool, QPointF, int, int64_t, double) override {}
    void postMouseMove(QPointF, QPointF, int, int64_t) override {}
    void postWheel(int, int) override {}
    // A default QPointF is (0, 0), which looks like a real position; check available() before
    // relying on it.
    QPointF pointerPos() override { return {}; }
    uint64_t systemModifierFlags() override { return 0; }
    int doubleClickIntervalMs() override;
    uint16_t pasteModifierKeyCode() const override { return 59; }
};

// Lists no windows and refuses to change one. currentPid() is different: it returns the real id of
// this process, which needs no window system.
class NullWindows final : public IWindows
{
public:
    std::vector<WindowEntry> windowsFrontToBack() override { return {}; }
    int64_t frontmostAppPid() override { return 0; }
    int64_t currentPid() override;
    int activateProcess(int64_t) override { return -1; }
    bool raiseWindow(int64_t, const QString&, const QString&) override { return false; }
    bool setWindowBounds(int64_t, const QString&, const QString&, const QRect&) override { return false; }
    bool bringOwnWindowToFront(int64_t) override { return false; }
    bool windowManagerMinimizes() override { return true; }
    bool isOwnWindowMinimized(int64_t) override { return false; }
    // An empty optional, so an unknown origin cannot be mistaken for a window at (0, 0).
    std::optional<QPoint> ownWindowOrigin(int64_t) override { return std::nullopt; }
};

// Both methods signal failure through their result: capture() returns a null QImage, to be tested
// with isNull(), and pixel() an empty optional, because any uint32_t, 0 included, could pass for a
// pixel.
class NullScreenCapture final : public IScreenCapture
{
public:
    QImage capture(const QRect&, int64_t) override { return {}; }
    std::optional<uint32_t> pixel(int, int) override { return std::nullopt; }
};

// No key is ever grabbed, so no press can arrive and the handler is dropped instead of stored.
class NullHotKeys final : public IHotKeys
{
public:
    bool grab(uint32_t, uint16_t, uint64_t) override { return false; }
    bool ungrab(uint32_t) override { return false; }
    void setPressedHandler(std::function<void(uint32_t)>) override {}
};

// Nothing is ever posted, so withdraw() has nothing to take back and the response handler would
// never be called; it is not kept.
class NullNotifier final : public INotifier
{
public:
    bool authorize() override { return false; }
    bool post(const QString&, const QString&, const QString&, const QString&) override { return false; }
    void withdraw(const QString&) override {}
    void setResponseHandler(std::function<void(const QString&)>) override {}
};

// Every request fails for the same reason, so lastError() returns a constant and needs no record
// of which call came before.
class NullPower final : public IPower
{
public:
    bool shutdown() override { return false; }
    bool restart() override { return false; }
    bool lock() override { return false; }
    bool logout() override { return false; }
    bool sleep() override { return false; }
    QString lastError() const override { return QStringLiteral("This desktop offers no power service."); }
};

// The answer is false whatever the argument, in line with the input hook and the input
// synthesizer, which refuse as well.
class NullPermissions final : public IPermissions
{
public:
    bool inputControlTrusted(bool) override { return false; }
    bool openSettingsPane(SettingsPane) override { return false; }
};

/// The system services (clock, run loop, random, clipboard, bell, displays) and the null desktop services.
[[nodiscard]] std::unique_ptr<PlatformServices> createNullPlatform();

} // namespace qv::platform
