// SPDX-License-Identifier: GPL-3.0-or-later
// The wait-for-screen-change editor (kind 41): playback watches an area of the screen (the whole desktop,
// the focused window, or a rectangle of either) until its content changes, then optionally moves the pointer
// to the change and clicks, stores the change's position in two variables and goes on at the found target;
// after the timeout it goes on at the timeout target.
//
// Fields: fParam1..fParam4 the rectangle (full integers) and the low word of fExtraData the area code
// (RegionSelect.h); fCount the mouse action, always without a place (low word 1 when there is one); the
// found position variables (sources 6 and 7); the search frame's timeout word and targets. Main thread only.
#pragma once

#include "dialogs/MacroDlg.h"

namespace qv {

class TRegionSelector;

class TWaitScreenChangeDlg final : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TWaitScreenChangeDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void SaveMacroAction() override;
    void HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                          intptr_t Param4, bool Injected) override;

    [[nodiscard]] TRegionSelector& Region() const { return *m_region; }

private:
    TRegionSelector* m_region;
};

} // namespace qv
