// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/HotkeyDlg.h"

#include "dialogs/FormBuilder.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"
#include "model/ui/ExHotkeyEdit.h"

#include <QKeyEvent>
#include <QLabel>

#include <cstdlib>

namespace qv {

namespace {
// Builds one shortcut word from the input hook's events while the key field has the focus. Gaining
// the focus resets the capture and turns key blocking on; HandleHookAction then passes key and
// modifier events to the capture and puts the resulting word into the field, from where saving
// copies it into the action. The time of the last event is shared with CloseQuery, which holds the
// dialog open until the keys have been quiet for long enough.
constexpr int kTextCaption = 830;
constexpr int kTextDescription = 831;
/// The key byte of a combination of modifiers alone.
constexpr std::uint8_t kModifierOnlyByte = 255;
} // namespace

THotkeyDlg::THotkeyDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("HotkeyDlg"));
    setWindowTitle(UiText(kTextCaption));
    SetTag(this, kTextCaption);
    FormBuilder form(*this);
    form.label("Label1", kTextDescription)->setWordWrap(true);
    m_keyEdit = new TExHotkeyEditFMX;
    m_keyEdit->SetIsPassive(true);
    m_keyEdit->SetAllowSingleKey(true);
    m_keyEdit->setProperty(kOwnKeysProperty, true);
    form.add(m_keyEdit, "KeyEdit");
    form.stretch();
    connect(m_keyEdit, &TExHotkeyEditFMX::Changed, this, &TMacroDlg::RefreshRules);
    // A word of 0 means that nothing has been captured yet.
    okEnabledWhen([this] { return m_keyEdit->Hotkey() != 0; });
    OnFocusChange(
        m_keyEdit,
        [this] {
            // Forgets a key still marked as held, since its release may have come while the field
            // was without the focus.
            m_capture.Start();
            SetKeyCapture(*this, true);
        },
        [this] { SetKeyCapture(*this, false); });
    setMinimumWidth(360);
}

void THotkeyDlg::LoadMacroAction()
{
    m_keyEdit->SetHotkey(0);
}

void THotkeyDlg::DoAfterLoad()
{
    m_keyEdit->setFocus(Qt::OtherFocusReason);
}

void THotkeyDlg::SaveMacroAction()
{
    TMacroAction* action = MacroAction();
    if (!action)
        return;
    action->SetActionType(13);
    action->SetParam1(m_keyEdit->Hotkey());
    action->SetCount(1);
}

void THotkeyDlg::HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t, intptr_t, intptr_t Param4, bool)
{
    if (Action != THookActionType::Key && Action != THookActionType::ModifierChange)
        return;
    // The time is taken before the capture decides, so a key release, which changes no shortcut,
    // still restarts the quiet period.
    m_keyTime = EditorTickCount();
    m_anyKey = true;
    if (!m_capture.Handle(Action, Param1, Param4))
        return;
    // A word of 0 is not shown, so it cannot wipe the combination already in the field.
    if (const TExShortcut shortcut = m_capture.Shortcut(kModifierOnlyByte); shortcut != 0)
        m_keyEdit->SetHotkey(shortcut);
}

void THotkeyDlg::done(int result)
{
    // The field may still have the focus when the dialog closes, so blocking is ended here as well
    // as on focus loss.
    SetHookBlockKeys(false);
    TMacroDlg::done(result);
}

bool THotkeyDlg::CloseQuery(int)
{
    // With the last key event at tick 1000, a request at 1400 is still refused and one at 1401
    // passes. Before the first key event there is nothing to wait for.
    if (!m_anyKey || std::llabs(EditorTickCount() - m_keyTime) > CloseQuietMs)
        return true;
    m_keyEdit->setFocus(Qt::OtherFocusReason);
    return false;
}

bool THotkeyDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The dialog's Enter and Escape rules do not apply in this editor.
    if (event->type() == QEvent::KeyPress)
        return false;
    return TMacroDlg::eventFilter(watched, event);
}

void THotkeyDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape cancels only while nothing was captured, so it can be part of a combination; Enter never
    // confirms (it may be part of one).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_keyEdit->Hotkey() == 0)
        done(Rejected);
    // Accepting the event ends its handling here, so QDialog's own Enter and Escape behaviour does
    // not run.
    event->accept();
}

} // namespace qv
