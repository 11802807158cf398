// SPDX-License-Identifier: GPL-3.0-or-later
// The hot-key press editor: records a whole key combination as a kind-13 action, which the main window's
// insertion turns into single key actions. While the hot-key field has the focus, the input hook's key and
// modifier events build the combination and the keys reach no application; a combination of modifiers alone
// has the key byte 255. Closing is refused within 400 ms of the last key event, so a key of the combination
// (Enter, Escape) cannot close the dialog; the base repeats a refused first request once, 100 ms later.
//
// Fields: fParam1 the shortcut word, fCount 1. Main thread only.
#pragma once

#include "dialogs/KeyCapture.h"
#include "dialogs/MacroDlg.h"

namespace qv {

class TExHotkeyEditFMX;

class THotkeyDlg : public TMacroDlg
{
    Q_OBJECT

public:
    explicit THotkeyDlg(QWidget* parent = nullptr);

    /// Closing needs this much quiet after the last key event.
    static constexpr int CloseQuietMs = 400;

    void UpdateUI() override {}
    /// The editor does not load the action: the field starts empty.
    void LoadMacroAction() override;
    void SaveMacroAction() override;
    void DoAfterLoad() override;
    void HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                          intptr_t Param4, bool Injected) override;
    void done(int result) override;

    [[nodiscard]] TExHotkeyEditFMX* KeyEdit() const { return m_keyEdit; }

protected:
    bool CloseQuery(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TExHotkeyEditFMX* m_keyEdit;
    THotkeyCapture m_capture;
    /// Tick count of the last key or modifier event, once there was one.
    std::int64_t m_keyTime = 0;
    bool m_anyKey = false;
};

} // namespace qv
