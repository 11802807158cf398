// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/GetImageDlg.h"

#include "dialogs/EditorContext.h"
#include "dialogs/EditorMessage.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/JumpTargetCombo.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace qv {

namespace {
// Builds two editors, one for a screen capture and one for reading a barcode, each from a region
// row and a variable combo bound to the action. Hook actions go straight to the region selector,
// and saving ends by setting the action's kind. The barcode editor adds a timeout and a test that
// runs in steps: TestBtnClick saves and minimizes, a single-shot timer waits, FindTimerTimer calls
// OnExecGetBarcode, and TestResult restores the windows before it reports. Each way out after the
// minimizing has to pass through RestoreWindows, or the editor stays out of sight.
constexpr int kKindImage = 28;
constexpr int kKindBarcode = 29;
constexpr int kTextImageCaption = 1549;
constexpr int kTextImageDescription = 1550;
constexpr int kTextSaveImage = 1552;
constexpr int kTextBarcodeCaption = 1559;
constexpr int kTextBarcodeDescription = 1560;
constexpr int kTextFoundGroup = 1561;
constexpr int kTextSaveValue = 1562;
constexpr int kTextSearchGroup = 1563;
constexpr int kTextNotFoundGroup = 1565;
constexpr int kTextTest = 1085;
constexpr int kTextNotFound = 1412;
constexpr int kTextFound = 1413;
/// The last confirmed jump target of a barcode timeout; remembered, though a new action always proposes
/// "Next".
constexpr char kMemoryTimeoutLabel[] = "lastTimeoutLabel";

/// The variable row: [label] [name].
VarNameCombo* buildVariableRow(FormBuilder& into, int labelTextId)
{
    FormBuilder row = into.row();
    // Made directly before the combo, so the builder links the two as caption and field.
    row.label("SaveLbl1", labelTextId);
    VarNameCombo* combo = row.variableCombo("VarCombo");
    combo->setMinimumWidth(180);
    row.stretch();
    return combo;
}
} // namespace

// ---- image capture ----

TGetImageDlg::TGetImageDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("GetImageDlg"));
    setWindowTitle(UiText(kTextImageCaption));
    SetTag(this, kTextImageCaption);
    FormBuilder form(*this);
    form.label("Label1", kTextImageDescription)->setWordWrap(true);
    const RegionRow region = BuildRegionRow(form);
    VarNameCombo* var = buildVariableRow(form, kTextSaveImage);
    form.stretch();
    m_region = addBinding(new TRegionSelector(*this, region));
    addBinding(new TextBinding(static_cast<QComboBox*>(var), &TMacroAction::fTargetLabel));
    setMinimumWidth(460);
}

void TGetImageDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    if (TMacroAction* action = MacroAction())
        action->SetActionType(kKindImage);
}

void TGetImageDlg::HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                                    intptr_t Param4, bool Injected)
{
    m_region->HandleHookAction(Action, Param1, Param2, Param3, Param4, Injected);
}

// ---- barcode ----

TGetBQRCodeDlg::TGetBQRCodeDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("GetBQRCodeDlg"));
    setWindowTitle(UiText(kTextBarcodeCaption));
    SetTag(this, kTextBarcodeCaption);
    FormBuilder form(*this);
    form.label("Label1", kTextBarcodeDescription)->setWordWrap(true);
    FormBuilder search = form.group("SearchGroup", kTextSearchGroup);
    const RegionRow region = BuildRegionRow(search);
    FormBuilder testRow = search.row();
    auto* test = static_cast<QPushButton*>(testRow.add(new QPushButton(UiText(kTextTest)), "TestBtn", kTextTest));
    // Push buttons in a dialog are auto-default, so Enter could start the test instead of
    // confirming the dialog.
    test->setAutoDefault(false);
    testRow.stretch();
    FormBuilder found = form.group("FoundGroup", kTextFoundGroup);
    VarNameCombo* var = buildVariableRow(found, kTextSaveValue);
    FormBuilder notFound = form.group("TimeoutGroup", kTextNotFoundGroup);
    m_timeout = BuildTimeoutRow(notFound);
    m_timeout.JumpLbl2->hide();
    form.stretch();
    m_region = addBinding(new TRegionSelector(*this, region));
    addBinding(new TextBinding(static_cast<QComboBox*>(var), &TMacroAction::fTargetLabel));
    addBinding(new TimeoutBinding(*this, m_timeout, kKindBarcode, 1));
    // One shot per test; while it is pending, isActive() also tells TestBtnClick to ignore further
    // clicks.
    m_findTimer.setSingleShot(true);
    m_findTimer.setInterval(FindDelayMs);
    connect(&m_findTimer, &QTimer::timeout, this, &TGetBQRCodeDlg::FindTimerTimer);
    connect(test, &QPushButton::clicked, this, &TGetBQRCodeDlg::TestBtnClick);
    setMinimumWidth(500);
}

void TGetBQRCodeDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    TMacroAction* action = MacroAction();
    if (!action)
        return;
    action->SetActionType(kKindBarcode);
    // A test saves as well, while the dialog is still open. Checking the result keeps a timeout
    // label that was merely tried out from being remembered.
    if (result() == Accepted)
        EditorContext().memory(kKindBarcode).insert(QLatin1String(kMemoryTimeoutLabel), action->TimeoutLabel());
}

void TGetBQRCodeDlg::HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                                      intptr_t Param4, bool Injected)
{
    m_region->HandleHookAction(Action, Param1, Param2, Param3, Param4, Injected);
}

void TGetBQRCodeDlg::TestBtnClick()
{
    if (!OnExecGetBarcode || !MacroAction() || m_findTimer.isActive())
        return;
    // The hook is given the working action, not the controls, so what is on screen has to be
    // written there first.
    SaveMacroAction();
    if (const auto& minimize = EditorContext().MinimizeWindows)
        minimize(*this, true);
    m_findTimer.start();
}

void TGetBQRCodeDlg::FindTimerTimer()
{
    TMacroAction* action = MacroAction();
    // Checked again because the action or the hook may have gone during the delay. The windows are
    // already minimized here, so even this early exit restores them.
    if (!action || !OnExecGetBarcode) {
        RestoreWindows();
        return;
    }
    bool answered = false;
    int n = 0;
    // The callback refers to the local answered, so the hook must answer before it returns, not
    // later.
    OnExecGetBarcode(action, n, false, [this, &answered](bool found, const QString& value) {
        answered = true;
        TestResult(found, value);
    });
    // A read that ended without an answer must not leave the editor minimized behind the user's back.
    if (!answered)
        RestoreWindows();
}

void TGetBQRCodeDlg::RestoreWindows()
{
    // Each host function is optional and is called only when set. The windows are restored first,
    // so that there is something to bring to the front.
    const TEditorContext& context = EditorContext();
    if (context.MinimizeWindows)
        context.MinimizeWindows(*this, false);
    if (context.ActivateProcess)
        context.ActivateProcess(QCoreApplication::applicationPid());
}

void TGetBQRCodeDlg::TestResult(bool Found, const QString& Value)
{
    // Restored before the message, so that it does not open over a minimized editor.
    RestoreWindows();
    Q_UNUSED(Found);
    // The value alone decides: an empty one is reported as not found, whatever Found says. Line
    // breaks are put into the language text before the value, so a "#10" inside the value stays as
    // read: "A#10%s" with "x#10y" gives "A", a line break and "x#10y".
    if (!Value.isEmpty())
        ShowEditorMessage(*this, UiText(kTextFound).replace(QLatin1String("#10"), QLatin1String("\n")).replace(QLatin1String("%s"), Value));
    else
        ShowEditorMessage(*this, UiText(kTextNotFound));
}

} // namespace qv
