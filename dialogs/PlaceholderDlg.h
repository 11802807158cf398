// SPDX-License-Identifier: GPL-3.0-or-later
// The editor of a kind whose own editor is not built yet: names the kind and says it is not editable yet. OK
// and Cancel close it as in any editor; the action is left as it came.
#pragma once

#include "dialogs/MacroDlg.h"

class QLabel;

namespace qv {

class TPlaceholderDlg final : public TMacroDlg
{
    Q_OBJECT

public:
    explicit TPlaceholderDlg(int kind, QWidget* parent = nullptr);
    void UpdateUI() override {}

private:
    QLabel* m_kindLbl = nullptr;
};

} // namespace qv
