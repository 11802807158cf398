// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader calls each control of the program's windows. A control is named by its own caption:
// a button by its text, a field by the label that is its buddy. Where the layout gives a control no caption
// of its own, the name is made from what stands beside it, so that it is never the title of the group around
// it nor the value it holds:
// - a check box or option button without text takes the label that follows it in its row (the label of
//   what it chooses, behind the field of that choice when one comes first);
// - a button with only an icon takes its tool tip;
// - a field without a buddy takes the nearest caption in its row that names no other control (the label
//   before it, else the one after it), else its tool tip;
// - the text field inside an editable combo box takes the combo box's name;
// - a combo box is named by its caption, not by its current item as Qt names it on this platform.
// A name given with setAccessibleName is kept as it stands.
//
// InstallControlNames names the controls of every window when it shows (and again after a language change
// through NameControls). Main thread only.
#pragma once

class QString;
class QWidget;

namespace qv {

/// Names the controls of each top-level window as it is shown; once, after the application object exists.
void InstallControlNames();

/// Names the controls below Root (and Root itself) now.
void NameControls(QWidget* Root);

/// The name a screen reader reads for a control: its accessible name as the rules above make it.
[[nodiscard]] QString ControlName(QWidget* Control);

} // namespace qv
