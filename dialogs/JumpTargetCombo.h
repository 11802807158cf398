// SPDX-License-Identifier: GPL-3.0-or-later
// The editors' jump-target combo: "Start", "End", "Next", then the labels of the current macro; the user may
// also type a label. Shows a stored target through GetTargetLabelText and stores the text through
// GetTargetLabelFromIndex at the text's place in the list, so the first three items store "$START", "$END"
// and "$NEXT" and any other text (a label, listed or typed) stores itself. An empty text stores the combo's
// empty default (for example "$NEXT" for a found target, "$END" after a timeout; empty keeps empty).
// Main thread only.
#pragma once

#include "dialogs/Bindings.h"

#include <QComboBox>

namespace qv {

class JumpTargetCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit JumpTargetCombo(QString emptyDefault = QString(), QWidget* parent = nullptr);

    /// Refills the items: the three special targets, then the labels the editor context's OnGetLabelNames
    /// lists (none when it is unbound). The shown text stays.
    void FillTargets();
    /// Shows a stored target.
    void SetTarget(const QString& stored);
    /// The stored form of the shown text.
    [[nodiscard]] QString Target() const;
    /// Whether the target is a label that the macro does not hold (yet): neither a special target ("$START",
    /// "$END", "$NEXT", ...) nor one of the listed labels.
    [[nodiscard]] bool NamesUnknownLabel() const;

private:
    QString m_emptyDefault;
};

/// A jump target member of the action (fTargetLabel, fTimeoutLabel) in a JumpTargetCombo.
class TargetBinding final : public Binding
{
public:
    TargetBinding(JumpTargetCombo* combo, QString TMacroAction::*member);
    void load(const TMacroAction& action) override;
    void save(TMacroAction& action) override;

private:
    JumpTargetCombo* m_combo;
    QString TMacroAction::*m_member;
};

} // namespace qv
