// SPDX-License-Identifier: GPL-3.0-or-later
// The base of every action editor: a modal dialog that edits a working action handed to it (never owned, never
// an action of the document), with OK, Cancel and Help, the Enter and Escape rules, the deferred close, the
// temporary capture of input through the program's single input hook, and the variable combos through which a
// field of the action is bound to a variable or a result of the action is stored in one.
//
// Life: made by the editor registry (EditorRegistry.h), then FormCreate; given its action and flags; run once
// modally; read on OK; destroyed. Main thread only; hook events arrive on the main thread.
#pragma once

#include "model/ActionFields.h"
#include "model/HookTypes.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <map>
#include <vector>

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace qv {

class Binding;
class TMacroAction;
class TRichPopup;

/// Name of the boolean dynamic property by which an input control keeps Enter and Escape to itself (the
/// hot-key field does): the dialog's key rules then leave it alone.
inline constexpr char kOwnKeysProperty[] = "qvOwnKeys";
/// Name of the boolean dynamic property by which a text field refuses line breaks (a single-line rich-text
/// field): Enter in it confirms the dialog as in a line edit.
inline constexpr char kSingleLineProperty[] = "qvSingleLine";

class TMacroDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TMacroDlg(QWidget* parent = nullptr);
    /// Switches Recording off.
    ~TMacroDlg() override;

    /// The base creation, run once by the registry after the editor's constructor built its controls:
    /// empties MultiActions, resets the flags, runs UpdateUI and prepares the input controls.
    void FormCreate();

    [[nodiscard]] TMacroAction* MacroAction() const { return fAction; }
    void SetMacroAction(TMacroAction* action) { fAction = action; }
    [[nodiscard]] bool IsNewAction() const { return fIsNewAction; }
    void SetIsNewAction(bool value) { fIsNewAction = value; }
    [[nodiscard]] bool IsDevAction() const { return fIsDevAction; }
    void SetIsDevAction(bool value) { fIsDevAction = value; }
    /// A new action that no NewActionPreset filled: an editor whose form defaults differ from the kind's
    /// defaults (a value of 2000, a source other than 0) shows its form defaults for it.
    [[nodiscard]] bool IsFreshAction() const;

    /// True: the input hook reports to HandleHookAction (installing replaces any other hook callback of the
    /// program); False: the hook is removed. Nothing happens when the value does not change.
    [[nodiscard]] bool Recording() const { return fRecording; }
    void SetRecording(bool value);
    /// Keeps the user's keys from every application (this one included) while the hook is installed; editors
    /// switch it on after SetRecording(true) and off before SetRecording(false). Nothing without a hook.
    void SetHookBlockKeys(bool value);
    /// A picker takes the pointer: the user's presses on other programs' windows are swallowed (the program's
    /// own windows still get theirs), so the click that picks a point or a window presses nothing there.
    /// Editors switch it on after SetRecording(true); removing the hook ends it. Nothing without a hook.
    void SetHookBlockMouseKeys(bool value);
    [[nodiscard]] bool MouseInForm() const { return m_mouseInForm; }

    /// Whether Enter may confirm the dialog.
    [[nodiscard]] bool OKEnabled() const { return m_okEnabled; }
    void SetOKEnabled(bool value) { m_okEnabled = value; }
    [[nodiscard]] bool IsWindowMinimized() const { return isMinimized(); }

    [[nodiscard]] QPushButton* OKBtn() const { return m_okBtn; }
    [[nodiscard]] QPushButton* CancelBtn() const { return m_cancelBtn; }
    [[nodiscard]] QPushButton* HelpBtn() const { return m_helpBtn; }
    /// "Programming": opens the working action's sub-action list (DevBtnClick). Shown once the dialog shows,
    /// unless the action is itself a sub-action (IsDevAction) or a transient hot-key action (kind 13).
    [[nodiscard]] QPushButton* DevBtn() const { return m_devBtn; }
    /// The keyword the Help button opens (the editor's kind's keyword).
    [[nodiscard]] const QString& HelpKeyword() const { return m_helpKeyword; }
    void SetHelpKeyword(const QString& keyword) { m_helpKeyword = keyword; }
    /// The layout above the button row that an editor fills.
    [[nodiscard]] QVBoxLayout* Body() const { return m_body; }
    /// The context menu of the editor's rich-text fields (owned by the dialog).
    [[nodiscard]] TRichPopup* RichPopup() const { return m_richPopup; }

    // ---- variable combos ----

    /// Combo becomes the field variable combo of AField (replacing an earlier one): an editable combo whose
    /// empty text shows the grey prompt "Value or variable…"; its text changes by the user reach
    /// DoFieldSelectionChanged.
    void RegisterFieldControl(TActionField AField, QComboBox* Combo);
    /// Forgets the combo of AField and removes the field's bindings from the working action.
    void UnRegisterFieldControl(TActionField AField);
    /// Combo becomes the result-variable combo of ASource.
    void RegisterSetVarControl(TVariableSource ASource, QComboBox* Combo);
    /// Empties every field variable combo (the prompt shows).
    void ResetFieldControls();
    /// Every variable combo gets the known variable names as items, in the store's order.
    void FillVariableCombos();
    /// Writes the variable names of the working action's bindings into their combos.
    void SelectBoundVariables();
    /// Turns each variable combo into a binding of the working action: a combo holding a variable name
    /// creates or updates the field's (source's) binding sub-action and makes the name known; any other
    /// text (empty, a number) removes the binding. Run after SaveMacroAction on OK.
    void StoreVariableBindings();

    // ---- binding layer ----

    /// Adds a binding (the dialog takes ownership): LoadMacroAction loads the bindings in the order they were
    /// added, SaveMacroAction saves them in that order, and every change of one re-runs the rules.
    template <typename B>
    B* addBinding(B* binding)
    {
        registerBinding(binding);
        return binding;
    }
    /// Rules run after every change of a binding or of a control the FormBuilder made, and after loading.
    void enableWhen(QWidget* widget, std::function<bool()> rule);
    void visibleWhen(QWidget* widget, std::function<bool()> rule);
    /// OK and Enter are enabled exactly while the rule holds.
    void okEnabledWhen(std::function<bool()> rule);
    /// Runs every rule now.
    void RefreshRules();

    // ---- overridable steps, in the order the editors know them ----

    /// Sets Recording to the opposite of its value.
    virtual void ToggleRecording();
    /// The input-hook callback while Recording; empty in the base.
    virtual void HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                                  intptr_t Param4, bool Injected);
    virtual void FormMouseEnter() { m_mouseInForm = true; }
    virtual void FormMouseLeave() { m_mouseInForm = false; }
    /// Enables and shows controls from the current selections.
    virtual void UpdateUI() = 0;
    /// Controls into the working action: the bindings, in order. An editor adds its own code after.
    virtual void SaveMacroAction();
    /// Working action into the controls: the bindings, in order. An editor adds its own code after.
    virtual void LoadMacroAction();
    /// Called last when the dialog is shown.
    virtual void DoAfterLoad() {}
    /// The sub-action list of the working action, with Recording off while it is open. On OK the working
    /// action takes deep copies of the list, and the variable combos show (and OK stores) the bindings the
    /// list now holds.
    void DevBtnClick();
    /// The user changed the text of the field variable combo of AField.
    virtual void DoFieldSelectionChanged(TActionField AField) { Q_UNUSED(AField); }

    /// Closes: the deferred close of every editor. The first request closes open drop-downs, clears the
    /// focus and is refused; it is repeated 100 ms later with the same result, and that one is allowed
    /// (unless CloseQuery refuses it).
    void done(int result) override;

    /// The Enter and Escape rules for a key that reached Sender (an input control or the dialog itself):
    /// true when the key was used.
    bool FormKeyDown(QObject* Sender, int Key);

protected:
    /// Grows the dialog (never shrinks it) until its layout has the room its texts need: called after loading
    /// and whenever a text that can wrap onto more lines changes.
    void GrowToContents();
    /// An editor may refuse a close that passed the deferral; the base allows it.
    virtual bool CloseQuery(int result)
    {
        Q_UNUSED(result);
        return true;
    }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void registerBinding(Binding* binding);
    /// Installs the key rules on every input control below this dialog.
    void PrepareInputControls();
    /// Every rich-text field below this dialog gets its margins and RichPopup as context menu.
    void PrepareRichEdits();
    /// Closes the drop-down of every combo below this dialog, last first.
    void CloseOpenDropDowns();
    void CloseTimerTimer();
    void FormShow();

    TMacroAction* fAction = nullptr;
    bool fRecording = false;
    bool fIsNewAction = false;
    bool fIsDevAction = false;
    bool m_mouseInForm = false;
    bool m_okEnabled = true;
    int m_savedModalResult = Rejected;
    bool m_skipFirstCloseQuery = true;
    bool m_shown = false;
    /// The key event an own-keys control was given: when the control ignores it, it must not reach the
    /// dialog's rules on its way up.
    const QEvent* m_ownKeysEvent = nullptr;
    QTimer m_closeTimer;
    std::map<TActionField, QComboBox*> m_getVarFieldControls;
    std::map<TVariableSource, QComboBox*> m_setVarFieldControls;
    std::vector<Binding*> m_bindings;
    struct Rule {
        QWidget* widget; // null: the OK rule
        bool visibility;
        std::function<bool()> holds;
    };
    std::vector<Rule> m_rules;
    QPushButton* m_okBtn = nullptr;
    QPushButton* m_cancelBtn = nullptr;
    QPushButton* m_helpBtn = nullptr;
    QPushButton* m_devBtn = nullptr;
    QVBoxLayout* m_body = nullptr;
    TRichPopup* m_richPopup = nullptr;
    QString m_helpKeyword;
};

} // namespace qv
