// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/KeyDlg.h"

#include "dialogs/FormBuilder.h"
#include "dialogs/KeyCapture.h"
#include "model/ExShortcuts.h"
#include "model/IOConsts.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

namespace qv {

namespace {
// Edits a single key action: which key, whether it is pressed, put down or let up, and how often.
// The key list is filled from the key name table with the key code as item data, and loading,
// saving and the hook all find their key through that code. While the list has the focus the
// dialog captures keys, and a pressed key selects its entry through HandleHookAction. The kind of
// action written depends on the choice in the first combo.
constexpr int kTextCaption = 730;
constexpr int kTextDescription = 731;
constexpr int kTextOption = 732;
constexpr int kTextKey = 733;
constexpr int kTextFirstAct = 734;
constexpr int kTextCount = 728;
constexpr int kTextSelectKey = 729;
} // namespace

TKeyDlg::TKeyDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("KeyDlg"));
    setWindowTitle(UiText(kTextCaption));
    SetTag(this, kTextCaption);
    FormBuilder form(*this);
    form.label("Label1", kTextDescription)->setWordWrap(true);
    FormBuilder actRow = form.row();
    QLabel* actLbl = actRow.label("Label2", kTextOption);
    m_actCombo = actRow.combo("ActCombo", kTextFirstAct, 3);
    FormBuilder keyRow = form.row();
    QLabel* keyLbl = keyRow.label("Label3", kTextKey);
    m_keyCombo = keyRow.combo("KeyCombo");
    FormBuilder countRow = form.row();
    QLabel* countLbl = countRow.label("Label4", kTextCount);
    m_countEdit = countRow.spin("CountEdit", 1, 65535);
    m_countEdit->setValue(1);
    form.stretch();
    for (FormBuilder* row : {&actRow, &keyRow, &countRow})
        row->stretch();
    // The controls line up after the widest label.
    const int labelWidth = std::max({actLbl->sizeHint().width(), keyLbl->sizeHint().width(), countLbl->sizeHint().width()});
    for (QLabel* label : {actLbl, keyLbl, countLbl})
        label->setMinimumWidth(labelWidth);
    m_actCombo->setMinimumWidth(160);
    m_keyCombo->setMinimumWidth(160);
    m_countEdit->setMinimumWidth(80);

    // The key names in the table's order, each name once; the first entry stands for no key.
    m_keyCombo->addItem(UiText(kTextSelectKey), -1);
    QStringList listed;
    for (const KeyNameEntry& entry : KeyNameTable) {
        const QString name = KeyCodeToName(entry.keyCode);
        // When two codes share a name, the first in the table gets the entry; KeyEntryOf() finds
        // nothing for the later code and returns 0.
        if (name.isEmpty() || listed.contains(name))
            continue;
        listed.append(name);
        m_keyCombo->addItem(name, int(entry.keyCode));
    }

    connect(m_actCombo, &QComboBox::currentIndexChanged, this, &TKeyDlg::UpdateUI);
    // Entry 0 is the "no key" line, so OK needs a real key.
    okEnabledWhen([this] { return m_keyCombo->currentIndex() > 0; });
    OnFocusChange(m_keyCombo, [this] { SetKeyCapture(*this, true); }, [this] { SetKeyCapture(*this, false); });
    setMinimumWidth(380);
}

int TKeyDlg::KeyEntryOf(int keyCode) const
{
    // Starts after the "no key" entry, whose data of -1 is not a key code.
    for (int i = 1; i < m_keyCombo->count(); ++i)
        if (m_keyCombo->itemData(i).toInt() == keyCode)
            return i;
    return 0;
}

void TKeyDlg::UpdateUI()
{
    // Letting a key up is done once; SaveMacroAction() stores a count of 1 for it whatever the box
    // shows.
    m_countEdit->setEnabled(m_actCombo->currentIndex() != Up);
}

void TKeyDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    const TMacroAction* action = MacroAction();
    if (!action)
        return;
    // Any kind other than 4 is shown as a full press; only kind 4 tells down from up by its third
    // parameter.
    int act = PressRelease;
    if (action->ActionType() == 4)
        act = action->Param3() >= 1 ? Down : Up;
    m_actCombo->setCurrentIndex(act);
    m_keyCombo->setCurrentIndex(KeyEntryOf(action->Param1()));
    m_countEdit->setValue(action->Count());
    // Called directly because setCurrentIndex() sends no signal when the index stays the same.
    UpdateUI();
}

void TKeyDlg::DoAfterLoad()
{
    UpdateUI();
    // Focus on the list starts the capture, so the user can press the key at once.
    m_keyCombo->setFocus(Qt::OtherFocusReason);
}

void TKeyDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    TMacroAction* action = MacroAction();
    if (!action)
        return;
    const int act = m_actCombo->currentIndex();
    // Down with a count of 3 is stored as kind 4, Param3 1, count 3; Up as kind 4, Param3 0, count
    // 1; a full press as kind 5 with the count from the box.
    action->SetActionType(act == PressRelease ? 5 : 4);
    const auto key = std::int32_t(std::uint16_t(m_keyCombo->currentData().toInt()));
    if (key != action->Param1())
        action->SetParam4(0); // the character the old key typed when it was recorded is not the new key's
    // Must follow the comparison above, which needs the old key code.
    action->SetParam1(key);
    action->SetParam3(act == Down ? 1 : 0);
    action->SetCount(act == Up ? 1 : m_countEdit->value());
}

void TKeyDlg::HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t, intptr_t, intptr_t Param4, bool)
{
    // Only presses select; a release is ignored. A key without an entry selects entry 0, which
    // disables OK.
    if (Action == THookActionType::Key && Param4 != 0)
        m_keyCombo->setCurrentIndex(KeyEntryOf(int(Param1)));
}

void TKeyDlg::done(int result)
{
    // Ends the capture even when the dialog closes with the list still focused; otherwise the
    // user's keys would stay blocked.
    SetKeyCapture(*this, false);
    TMacroDlg::done(result);
}

} // namespace qv
