// SPDX-License-Identifier: GPL-3.0-or-later
// Small editors for the editor-base tests: one control of every kind the key rules know, a field variable
// combo and a result combo, and a log of hook events.
#pragma once

#include "dialogs/Bindings.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/JumpTargetCombo.h"
#include "dialogs/MacroDlg.h"
#include "model/VariableStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <vector>

namespace qv::test {

/// Kind 0's test editor: Edit (fText), Combo (a read-only list with items), Spin (fParam1), Memo, Single (a
/// single-line text field), XVarCombo (field X bound to a variable), VarCombo (result source "last found X").
class TTestDlg : public TMacroDlg
{
public:
    TTestDlg()
    {
        FormBuilder form(*this);
        edit = form.edit("Edit");
        combo = form.combo("Combo", 1140, 3);
        spin = form.spin("Spin", -100000, 100000);
        memo = form.memo("Memo");
        single = form.memo("Single");
        single->setProperty(kSingleLineProperty, true);
        xVar = form.combo("XVarCombo");
        resultVar = form.combo("VarCombo");
        addBinding(new TextBinding(edit, &TMacroAction::fText));
        addBinding(new NumberBinding(spin, Slot::Whole(&TMacroAction::fParam1)));
        addBinding(new FieldVar(*this, Field::X, xVar));
        addBinding(new ResultVar(*this, vsLastFoundX, resultVar));
    }
    void UpdateUI() override { ++updates; }
    void HandleHookAction(THookActionType action, intptr_t p1, intptr_t, intptr_t, intptr_t, bool) override
    {
        hookEvents.push_back({action, p1});
    }

    QLineEdit* edit;
    QComboBox* combo;
    QSpinBox* spin;
    QPlainTextEdit* memo;
    QPlainTextEdit* single;
    QComboBox* xVar;
    QComboBox* resultVar;
    int updates = 0;
    std::vector<std::pair<THookActionType, intptr_t>> hookEvents;
};

/// A form built with FormBuilder and the binding layer only, shaped like a window-wait editor: the
/// application and title as two escaped parts of fText, position and size checks with the size fields
/// enabled by the size check, a found target and a timeout with its target, a radio pair, and OK enabled
/// only with an application.
class TFormDemoDlg : public TMacroDlg
{
public:
    TFormDemoDlg()
    {
        setWindowTitle(QStringLiteral("FormBuilder"));
        FormBuilder form(*this);
        FormBuilder app = form.group("AppGroup", 783);
        appEdit = app.edit("AppEdit");
        FormBuilder titleRow = app.row();
        titleRow.label("Label3", 782);
        titleEdit = titleRow.edit("TitleEdit");
        FormBuilder found = form.group("FoundGroup", 789);
        FormBuilder checks = found.row();
        posCheck = checks.check("SetPosCheck", 778);
        sizeCheck = checks.check("SetSizeCheck", 779);
        FormBuilder sizeRow = found.row();
        sizeRow.label("Label5", 784);
        widthEdit = sizeRow.spin("WidthEdit", 0, 65535);
        sizeRow.label("Label6", 785);
        heightEdit = sizeRow.spin("HeightEdit", 0, 65535);
        FormBuilder jumpRow = found.row();
        QLabel* jumpLbl = jumpRow.label("JumpActLbl1", 814);
        labelCombo = jumpRow.target("LabelCombo", QStringLiteral("$NEXT"));
        FormBuilder timeout = form.group("TimeoutGroup", 788);
        timeoutGroup = qobject_cast<QGroupBox*>(timeout.container());
        FormBuilder timeoutRow = timeout.row();
        timeoutRow.label("TimeoutLbl1", 796);
        timeoutEdit = timeoutRow.spin("TimeoutEdit", 0, 65535);
        timeoutRow.label("TimeoutLbl2", 797);
        jumpCombo = timeoutRow.target("JumpCombo", QStringLiteral("$END"));
        FormBuilder radios = form.row();
        startRadio = radios.radio("StartRadio", 1140);
        endRadio = radios.radio("EndRadio", 1141);

        addBinding(new EscapedParts(&TMacroAction::fText, QLatin1Char('|'), {appEdit, titleEdit}));
        addBinding(new NumberBinding(posCheck, Slot::Byte(&TMacroAction::fParam5, 0)));
        addBinding(new NumberBinding(sizeCheck, Slot::Byte(&TMacroAction::fParam5, 1)));
        addBinding(new NumberBinding(widthEdit, Slot::Whole(&TMacroAction::fParam3)));
        addBinding(new NumberBinding(heightEdit, Slot::Whole(&TMacroAction::fParam4)));
        addBinding(new TargetBinding(labelCombo, &TMacroAction::fTargetLabel));
        addBinding(new NumberBinding(timeoutEdit, Slot::Lo16(&TMacroAction::fDelay)));
        addBinding(new TargetBinding(jumpCombo, &TMacroAction::fTimeoutLabel));
        addBinding(new NumberBinding({startRadio, endRadio}, Slot::Hi16(&TMacroAction::fDelay),
                                     Codec::IndexMap({2, 3}, 0)));
        enableWhen(widthEdit, [this] { return sizeCheck->isChecked(); });
        enableWhen(heightEdit, [this] { return sizeCheck->isChecked(); });
        const auto anyCheck = [this] { return posCheck->isChecked() || sizeCheck->isChecked(); };
        visibleWhen(jumpLbl, anyCheck);
        visibleWhen(labelCombo, anyCheck);
        okEnabledWhen([this] { return !appEdit->text().trimmed().isEmpty(); });
    }
    void UpdateUI() override {}
    void DoAfterLoad() override { ++afterLoads; }

    QLineEdit* appEdit;
    QLineEdit* titleEdit;
    QCheckBox* posCheck;
    QCheckBox* sizeCheck;
    QSpinBox* widthEdit;
    QSpinBox* heightEdit;
    JumpTargetCombo* labelCombo;
    QGroupBox* timeoutGroup;
    QSpinBox* timeoutEdit;
    JumpTargetCombo* jumpCombo;
    QRadioButton* startRadio;
    QRadioButton* endRadio;
    int afterLoads = 0;
};

} // namespace qv::test
