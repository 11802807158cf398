// SPDX-License-Identifier: GPL-3.0-or-later
// The question whether to download a newer version (TUpdateDlg) and the update-check configuration
// (TUpdateNagDlg). Main thread; created for one use.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace qv {

class TUpdateDlg : public QDialog
{
    Q_OBJECT
public:
    /// Caption text 123, the question text 55 for `newestVersion` in MsgLbl, SilentUpdCheck (text 1018,
    /// unchecked), Yes (text 12, accepts) and No (text 13, rejects). 500 points wide.
    explicit TUpdateDlg(const QString& newestVersion, QWidget* parent = nullptr);

    QLabel* MsgLbl = nullptr;
    QCheckBox* SilentUpdCheck = nullptr;
    QPushButton* YesBtn = nullptr;
    QPushButton* NoBtn = nullptr;
};

class TUpdateNagDlg : public QDialog
{
    Q_OBJECT
public:
    /// Caption text 2070, TipLbl text 2071, UpdatesCheck (1010), BetaUpdCheck (1016), SilentUpdCheck (1018),
    /// the warning icon WarnUpdImg with the hint text 1115, OK and Cancel.
    explicit TUpdateNagDlg(QWidget* parent = nullptr);

    /// Shows the warning only while UpdatesCheck is off, and enables the other boxes only while it is on.
    void UpdatesCheckChange();

    QLabel* TipLbl = nullptr;
    QCheckBox* UpdatesCheck = nullptr;
    QCheckBox* BetaUpdCheck = nullptr;
    QCheckBox* SilentUpdCheck = nullptr;
    QLabel* WarnUpdImg = nullptr;
};

} // namespace qv
