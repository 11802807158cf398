// SPDX-License-Identifier: GPL-3.0-or-later
// The window a new dialog or message box belongs to. A dialog opened over its owner is kept above it by the
// window manager (a pinned main window included) and goes and comes back with it; without an owner it
// stands alone above the program's other windows. Main thread only.
#pragma once

class QWidget;

namespace qv {

/// The main window registers itself once it exists; it is forgotten when it is destroyed.
void SetDialogOwnerWindow(QWidget* Window);

/// The owner of the dialog about to open: the modal dialog that shows now (a question asked from an
/// editor belongs to the editor), else the main window. A candidate that is hidden or minimised does not
/// own it: the user could not see a dialog kept with it. Null when none qualifies.
[[nodiscard]] QWidget* DialogOwner();

} // namespace qv
