// SPDX-License-Identifier: GPL-3.0-or-later
// Builds an editor's controls into Qt layouts. Every control gets its name as objectName (the name tests and
// the translator find it by) and its text number as tag (SetTag), with the text of that number shown at once;
// a combo's items are the texts of consecutive numbers from its tag on. Every change of a built control
// re-runs the dialog's rules (TMacroDlg::RefreshRules).
//
// A FormBuilder is a cheap handle on one layout of the dialog; group() and row() return handles on nested
// layouts. Main thread only; the controls belong to the dialog.
#pragma once

#include <QComboBox>
#include <QString>

class QBoxLayout;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class QWidget;

namespace qv {

class JumpTargetCombo;
class TMacroDlg;
class VarRichEdit;

/// Makes `combo` editable as QComboBox::setEditable(true) does: a line edit in the combo's palette, with Qt's
/// default case-insensitive inline completer over the combo's items. Unlike setEditable, it leaves the
/// drop-down list (its view, its frame and their delegate) to be built when the list first drops down, as
/// the list of any combo is, rather than at once; an editor shows several such combos and most never drop
/// down. Nothing when the combo is editable already.
void MakeEditable(QComboBox& combo);

/// Sets the items of `combo` to `items`, keeping the shown text of an editable combo. A combo that holds
/// those items already is left alone (its current item, its size hint and its completer stay as they are).
void SetComboItems(QComboBox& combo, const QStringList& items);

/// An editable combo that lists the known variable names (the store's order) and lists them again whenever
/// its list drops down, so a name added meanwhile (a rich field's "New variable") is offered; the typed text
/// stays.
class VarNameCombo : public QComboBox
{
public:
    explicit VarNameCombo(QWidget* parent = nullptr);
    /// Refills the items from the variable store.
    void FillNames();
    void showPopup() override;
};

/// A warning below a field: the style's warning icon and a text, hidden until SetShown(true). A warning
/// never holds OK back: it names what may still come to exist (a program, a label not yet written).
struct WarningRow {
    QLabel* Img = nullptr;
    QLabel* Lbl = nullptr;
    void SetShown(bool shown) const;
};

class FormBuilder
{
public:
    /// Builds into the dialog's body.
    explicit FormBuilder(TMacroDlg& dialog);
    FormBuilder(TMacroDlg& dialog, QBoxLayout* layout, QWidget* parent);

    QLabel* label(const char* name, int textId);
    QCheckBox* check(const char* name, int textId);
    QRadioButton* radio(const char* name, int textId);
    QSpinBox* spin(const char* name, int minimum, int maximum);
    /// A time-of-day picker in the long form "HH:mm:ss". Whenever it takes the focus or a click, the section
    /// under the caret is selected, so typed digits replace that section and move on to the next one.
    QTimeEdit* time(const char* name);
    /// itemCount items with the texts itemTextId, itemTextId + 1, ...; editable combos take typed text.
    QComboBox* combo(const char* name, int itemTextId = 0, int itemCount = 0, bool editable = false);
    /// A jump-target combo (JumpTargetCombo.h) with its empty default.
    JumpTargetCombo* target(const char* name, const QString& emptyDefault);
    QLineEdit* edit(const char* name);
    QPlainTextEdit* memo(const char* name);
    /// A rich-text field with variable labels in the application font. Single-line: one line high, refuses
    /// line breaks (Enter confirms the dialog), Tab moves on; multi-line: a memo that takes Enter.
    VarRichEdit* rich(const char* name, bool singleLine);
    /// An editable combo of the known variable names (a name may also be typed).
    VarNameCombo* variableCombo(const char* name);
    /// A hidden warning row (icon and label) with the text of textId, or Text when textId is 0.
    WarningRow warning(const char* imgName, const char* lblName, int textId, const QString& Text = QString());
    /// A titled group (CachedFrameGroupBox.h) with a vertical layout; builds into it.
    FormBuilder group(const char* name, int textId);
    /// A horizontal row inside the current layout; builds into it.
    FormBuilder row();
    void stretch();
    /// The widget the controls are placed on (the dialog, or the group box of group()).
    [[nodiscard]] QWidget* container() const { return m_parent; }
    /// Adds a control made elsewhere, with name and tag.
    QWidget* add(QWidget* widget, const char* name, int textId = 0);

private:
    template <typename W>
    W* place(W* widget, const char* name, int textId);

    TMacroDlg& m_dialog;
    QBoxLayout* m_layout;
    QWidget* m_parent;
};

} // namespace qv
