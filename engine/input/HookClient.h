// SPDX-License-Identifier: GPL-3.0-or-later
// Observation of every mouse, wheel and keyboard event of the user, handed to the main thread as hook events.
// There is at most one hook client in the process: installing a callback replaces the previous one and drops
// the events still pending for it. The recorder, the waits for hot keys and text, the countdown after playback
// and the editors' captures all go through InstallInputHook / RemoveInputHook.
#pragma once

#include "model/ExShortcuts.h"
#include "model/HookTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qv::platform {
struct PlatformServices;
struct PressCapture;
struct RawInputEvent;
} // namespace qv::platform

namespace qv {

/// The single client of the platform's input hook. Made only by InstallInputHook; main thread only.
class THookClient
{
public:
    THookClient(const THookClient&) = delete;
    THookClient& operator=(const THookClient&) = delete;
    /// Stops the platform hook; events it queued that have not run yet are dropped.
    ~THookClient();

    /// What the platform swallows of the user's input (the program's own input always passes). Every event is
    /// still reported to the callback.
    [[nodiscard]] bool BlockKeys() const { return fBlockKeys; } ///< key and modifier events
    void SetBlockKeys(bool Value);
    [[nodiscard]] bool BlockMouseKeys() const { return fBlockMouseKeys; } ///< button events
    void SetBlockMouseKeys(bool Value);
    /// With BlockMouseKeys: the user's presses are held only until the screen is captured, then go on to
    /// their window (HookBlocking::captureButtons); the pictures wait in TakePressCaptures.
    [[nodiscard]] bool CaptureMouseKeys() const { return fCaptureMouseKeys; }
    void SetCaptureMouseKeys(bool Value);
    [[nodiscard]] std::vector<platform::PressCapture> TakePressCaptures();
    /// The platform hook's count of the user's presses of `button` that blocking swallowed.
    [[nodiscard]] uint64_t SwallowedPresses(int button) const;
    [[nodiscard]] bool BlockMouseWheel() const { return fBlockMouseWheel; }
    void SetBlockMouseWheel(bool Value);
    [[nodiscard]] bool BlockMouseMove() const { return fBlockMouseMove; } ///< pointer moves and drags
    void SetBlockMouseMove(bool Value);
    /// Words whose presses the hook still reports but no other program receives (0 words are left out).
    [[nodiscard]] const std::vector<TExShortcut>& TakenKeys() const { return fTakenKeys; }
    void SetTakenKeys(std::vector<TExShortcut> Keys);

    /// False when the system offers no way to observe input: the callback is then never called.
    [[nodiscard]] bool Observing() const { return m_observing; }
    /// The modifier flags (platform ModifierFlag bits) last seen: those held at install, then each change.
    [[nodiscard]] uint64_t LastFlags() const { return m_lastFlags; }

private:
    friend bool InstallInputHook(platform::PlatformServices& services, THookCallback Callback);
    THookClient(platform::PlatformServices& services, THookCallback Callback);
    void applyBlocking();
    /// Classifies one platform event into hook events and calls fCallback for each while this client stays
    /// the installed one.
    void handle(const platform::RawInputEvent& event);

    platform::PlatformServices& m_services;
    std::shared_ptr<const THookCallback> fCallback; // shared so that a callback that removes the hook outlives its call
    bool fBlockKeys = false;
    bool fBlockMouseKeys = false;
    bool fBlockMouseWheel = false;
    bool fBlockMouseMove = false;
    bool fCaptureMouseKeys = false;
    std::vector<TExShortcut> fTakenKeys;
    bool m_observing = false;
    uint64_t m_lastFlags = 0;
};

/// Frees the installed client, if any, then installs a new one for Callback on the services' hook, with no
/// blocking and the modifiers held now as the last flags seen. The services must outlive the client: remove
/// the hook before destroying them. Returns whether input can be observed (failure is otherwise silent).
bool InstallInputHook(platform::PlatformServices& services, THookCallback Callback);
/// Frees the installed client; nothing when none is installed.
void RemoveInputHook();
/// The installed client, or null. Pointer moves are blocked only through its SetBlockMouseMove.
[[nodiscard]] THookClient* InstalledHookClient();
/// Set the installed client's block flags; nothing when none is installed.
void SetHookBlockKeys(bool Value);
void SetHookBlockMouseKeys(bool Value);
void SetHookBlockMouseWheel(bool Value);
/// The installed client's SetCaptureMouseKeys; nothing when none is installed.
void SetHookCaptureMouseKeys(bool Value);
/// The installed client's TakePressCaptures; none when no client is installed.
[[nodiscard]] std::vector<platform::PressCapture> TakeHookPressCaptures();
void SetHookTakenKeys(std::vector<TExShortcut> Keys);
/// The user's presses of `button` (0 left, 1 right, 2 other) that blocking has swallowed so far
/// (IInputHook::swallowedPresses); 0 when no client is installed.
[[nodiscard]] uint64_t HookSwallowedPresses(int button);

} // namespace qv
