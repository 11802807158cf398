// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/HotkeyRouting.h"

namespace qv {

// The pressed word is compared in a fixed order: when two commands share a word only the earlier
// branch runs, even if its state check then does nothing.
void RouteHotkey(TExShortcut Key, const THotkeyWords& Words, IHotkeyTarget& Target)
{
    if (Target.PrefsVisible()) {
        Target.PrefsHotkeyPressed(Key);
        return;
    }
    // Unset commands also hold 0, so a zero key would otherwise match the first of them.
    if (Key == 0)
        return;
    if (Key == Words.NewRec) {
        if (!Target.Recording())
            Target.NewRecording();
    } else if (Key == Words.Rec) {
        if (!Target.Recording())
            Target.RecordAtPosition();
    } else if (Key == Words.Play) {
        // The state is read after the wait, since it can change meanwhile.
        Target.WaitForModifierRelease(kHotkeyModifierWaitMs);
        if (!Target.Playing())
            Target.Play();
        else if (Target.Paused())
            Target.Resume();
    } else if (Key == Words.PlayPos) {
        if ((!Target.Playing() || Target.Paused()) && !Target.Recording()) {
            Target.WaitForModifierRelease(kHotkeyModifierWaitMs);
            Target.PlayFromPosition();
        }
    }
}

} // namespace qv
