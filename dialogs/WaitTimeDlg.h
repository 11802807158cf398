// SPDX-License-Identifier: GPL-3.0-or-later
// The wait-until-time editor (kind 45): playback waits until a time of day. Stored: fDelay the seconds since
// midnight (0..86399), fCount 1. A new action proposes the platform clock's present time.
//
// Main thread only.
#pragma once

#include "dialogs/MacroDlg.h"

class QTimeEdit;

namespace qv {

class TWaitTimeDlg final : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TWaitTimeDlg(QWidget* parent = nullptr);

    void UpdateUI() override {}
    void LoadMacroAction() override;
    void SaveMacroAction() override;

private:
    QTimeEdit* m_timeEdit = nullptr;
};

/// The wall-clock time of the editors: the platform clock's, or the system's when the editor context has no
/// platform.
[[nodiscard]] QDateTime EditorNow();

} // namespace qv
