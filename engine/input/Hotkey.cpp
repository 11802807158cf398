// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/input/Hotkey.h"

#include "platform/HotKeys.h"
#include "platform/InputHook.h"
#include "platform/InputSynth.h"

#include <algorithm>
#include <vector>

namespace qv {

namespace {

/// Live helpers in creation order (main thread only).
std::vector<THotkeyHelper*>& liveHelpers()
{
    // The order matters: dispatch() searches from the back, so the newest helper of a service is
    // found first.
    static std::vector<THotkeyHelper*> helpers;
    return helpers;
}

} // namespace

platform::KeyCombination KeyCombinationOf(TExShortcut Shortcut)
{
    uint16_t keyCode = 0;
    TShiftState shift = 0;
    bool command = false;
    // Command comes back in its own variable, not in the shift state, and so gets its own test
    // below.
    SplitShortcutToShiftState(Shortcut, keyCode, shift, command);
    uint64_t modifiers = 0;
    if (command)
        modifiers |= platform::ModifierFlag::Command;
    if (shift & ssShift)
        modifiers |= platform::ModifierFlag::Shift;
    if (shift & ssAlt)
        modifiers |= platform::ModifierFlag::Option;
    if (shift & ssCtrl)
        modifiers |= platform::ModifierFlag::Control;
    return {keyCode, modifiers};
}

THotkeyHelper::THotkeyHelper(platform::IHotKeys& hotKeys, THKCallback Callback)
    : m_hotKeys(hotKeys)
    , fCallback(std::move(Callback))
{
    liveHelpers().push_back(this);
    platform::IHotKeys* service = &m_hotKeys;
    // The handler captures the service and not this helper, so it stays usable when the helper
    // that set it is destroyed before others. The receiver is chosen anew at each press.
    m_hotKeys.setPressedHandler([service](uint32_t id) { dispatch(service, id); });
}

THotkeyHelper::~THotkeyHelper()
{
    // Walks a copy, because HotKeyUnRegister erases from HotkeyList and would invalidate the
    // iterator of a loop over the original.
    for (TExShortcut word : std::set<TExShortcut>(HotkeyList))
        HotKeyUnRegister(word);
    auto& helpers = liveHelpers();
    std::erase(helpers, this);
    const bool serviceStillUsed = std::any_of(helpers.begin(), helpers.end(),
                                              [this](THotkeyHelper* h) { return &h->m_hotKeys == &m_hotKeys; });
    // Cleared only with the last helper of this service; doing it earlier would cut off the
    // helpers that remain.
    if (!serviceStillUsed)
        m_hotKeys.setPressedHandler(nullptr);
}

void THotkeyHelper::dispatch(platform::IHotKeys* service, uint32_t id)
{
    const auto& helpers = liveHelpers();
    for (auto it = helpers.rbegin(); it != helpers.rend(); ++it) {
        if (&(*it)->m_hotKeys == service) {
            if ((*it)->fCallback)
                (*it)->fCallback(static_cast<TExShortcut>(id));
            // Returns even when the newest helper has an empty callback; older helpers are not
            // tried in its place.
            return;
        }
    }
}

bool THotkeyHelper::HotKeyRegister(TExShortcut Shortcut)
{
    if (Shortcut == 0 || HotkeyList.contains(Shortcut))
        return true;
    const platform::KeyCombination key = KeyCombinationOf(Shortcut);
    // The word itself is the id of the grab, which is why dispatch() can turn the id of a press
    // straight back into a word.
    if (!m_hotKeys.grab(Shortcut, key.keyCode, key.modifiers))
        return false;
    HotkeyList.insert(Shortcut);
    return true;
}

void THotkeyHelper::HotKeyUnRegister(TExShortcut Shortcut)
{
    if (HotkeyList.contains(Shortcut) && m_hotKeys.ungrab(Shortcut))
        HotkeyList.erase(Shortcut);
}

} // namespace qv
