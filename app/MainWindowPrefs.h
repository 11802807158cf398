// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of the preferences dialog: the window as the dialog's target (IPrefsTarget) and the
// factory the program gives the window for its preferences entry. Main thread only.
#pragma once

#include <memory>

class QWidget;

namespace qv {

class IPrefsDialog;
class IPrefsTarget;
class TqvMainFMX;

/// The window as the preferences see it; the window must outlive the target.
[[nodiscard]] std::unique_ptr<IPrefsTarget> MakeMainWindowPrefsTarget(TqvMainFMX& Window);
/// For TMainWindowServices::MakePrefsDialog: the dialog over Owner, which must be the main window; null for
/// any other owner.
[[nodiscard]] std::unique_ptr<IPrefsDialog> MakeMainWindowPrefsDlg(QWidget* Owner);

} // namespace qv
