// SPDX-License-Identifier: GPL-3.0-or-later
// System-wide hot keys for one owner (the main window, an editor's capture key).
#pragma once

#include "model/ExShortcuts.h"

#include <functional>
#include <set>

namespace qv::platform {
class IHotKeys;
struct KeyCombination;
} // namespace qv::platform

namespace qv {

/// The platform's form of a word: its key code and its modifiers (ModifierFlag bits).
[[nodiscard]] platform::KeyCombination KeyCombinationOf(TExShortcut Shortcut);

/// Called on the main thread with the registered word when its hot key is pressed.
using THKCallback = std::function<void(TExShortcut Hotkey)>;

/// Registers TExShortcut words with the platform's hot-key service. While several helpers live on one service,
/// the most recently created one receives every press, whichever helper registered the key. Main thread only;
/// the service must outlive the helper.
class THotkeyHelper
{
public:
    THotkeyHelper(platform::IHotKeys& hotKeys, THKCallback Callback);
    /// Drops the words still registered and hands presses back to the previous helper.
    ~THotkeyHelper();
    THotkeyHelper(const THotkeyHelper&) = delete;
    THotkeyHelper& operator=(const THotkeyHelper&) = delete;

    /// True when Shortcut is 0, already registered, or the system accepted it; false when it refused.
    bool HotKeyRegister(TExShortcut Shortcut);
    /// Unregisters a word of this helper; an unknown word does nothing. A refused unregistration keeps it.
    void HotKeyUnRegister(TExShortcut Shortcut);
    [[nodiscard]] bool IsRegistered(TExShortcut Shortcut) const { return HotkeyList.contains(Shortcut); }

private:
    static void dispatch(platform::IHotKeys* service, uint32_t id);

    platform::IHotKeys& m_hotKeys;
    THKCallback fCallback;
    std::set<TExShortcut> HotkeyList;
};

} // namespace qv
