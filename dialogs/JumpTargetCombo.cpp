// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/JumpTargetCombo.h"

#include "dialogs/EditorContext.h"
#include "dialogs/FormBuilder.h"
#include "model/MacroActions.h"
#include "model/Translate.h"

#include <QLineEdit>

namespace qv {

namespace {
/// Text numbers of "Start", "End" and "Next".
constexpr int kTextStart = 1140;
// The text numbers run on from kTextStart, so the special targets are 1140, 1141 and 1142. The
// value is also the index of the first label in the list.
constexpr int kSpecialTargets = 3;
} // namespace

JumpTargetCombo::JumpTargetCombo(QString emptyDefault, QWidget* parent)
    : QComboBox(parent), m_emptyDefault(std::move(emptyDefault))
{
    MakeEditable(*this);
    setInsertPolicy(QComboBox::NoInsert);
    FillTargets();
    // Starts empty rather than on the first item, so an untouched combo yields the empty default.
    setEditText(QString());
}

void JumpTargetCombo::FillTargets()
{
    QStringList items;
    for (int i = 0; i < kSpecialTargets; ++i)
        items << UiText(kTextStart + i);
    if (const auto& labels = EditorContext().OnGetLabelNames) {
        QStringList names;
        labels(names);
        // A label spelled like a special target is left out: Target() goes by the text and would
        // store the special target for it.
        for (const QString& name : names)
            if (!name.isEmpty() && !items.contains(name))
                items << name;
    }
    SetComboItems(*this, items);
}

void JumpTargetCombo::SetTarget(const QString& stored)
{
    setEditText(stored.isEmpty() ? QString() : GetTargetLabelText(stored, -1));
}

QString JumpTargetCombo::Target() const
{
    const QString text = currentText();
    if (text.isEmpty())
        return m_emptyDefault;
    // Stays -1 for a label, which is then stored as typed. A typed text equal to one of the first
    // three items counts as that special target.
    int index = -1;
    for (int i = 0; i < kSpecialTargets && i < count(); ++i)
        if (itemText(i) == text)
            index = i;
    return GetTargetLabelFromIndex(text, index);
}

bool JumpTargetCombo::NamesUnknownLabel() const
{
    const QString target = Target();
    // An empty target or one starting with "$" names no label, so there is nothing to look up.
    if (target.isEmpty() || target.startsWith(u'$'))
        return false;
    for (int i = kSpecialTargets; i < count(); ++i)
        if (itemText(i) == target)
            return false;
    return true;
}

TargetBinding::TargetBinding(JumpTargetCombo* combo, QString TMacroAction::*member)
    : m_combo(combo), m_member(member)
{
    connect(combo, &QComboBox::currentTextChanged, this, &Binding::changed);
}

void TargetBinding::load(const TMacroAction& action)
{
    // Labels may have changed since the combo was built, and NamesUnknownLabel() compares against
    // this list.
    m_combo->FillTargets();
    m_combo->SetTarget(action.*m_member);
}

void TargetBinding::save(TMacroAction& action)
{
    action.*m_member = m_combo->Target();
}

} // namespace qv
