// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SearchFrame.h"

#include "dialogs/EditorContext.h"
#include "dialogs/EditorIcons.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/JumpTargetCombo.h"
#include "dialogs/MacroDlg.h"
#include "model/DialogService.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>

namespace qv {

namespace {

// RememberedTimeout() and TimeoutBinding::save() share this key. If only one of them changed, the
// remembered seconds would never be found again and every new action would fall back to the
// default.
constexpr char kMemoryTimeout[] = "Timeout";
constexpr char kMemoryFoundTarget[] = "FoundTarget";
// Seconds proposed for a kind whose memory holds no timeout yet.
constexpr int kDefaultTimeout = 120;

// Text numbers.
constexpr int kTextContinueWaiting = 796;
constexpr int kTextSecondsAndThen = 797;
constexpr int kTextGoTo = 814;
constexpr int kTextAfterTarget = 815;
constexpr int kTextMouseAction = 887;
// The order of the five texts has to match TMouseActionItem, because the combo's index is cast to
// that enum on saving and the enum is cast to an index on loading.
constexpr int kTextFirstAct = 1630;
constexpr int kTextFirstPlace = 857;
constexpr int kTextSaveX = 866;
constexpr int kTextAndY = 867;
constexpr int kTextColorTolerance = 803;
constexpr int kTextPrecision = 806;
constexpr int kTextLow = 1658;
constexpr int kTextHigh = 1659;
constexpr int kTextUnreliable = 1542;
constexpr int kTextTest = 1085;
constexpr int kTextImageNotFound = 111;
constexpr int kTextTextNotFound = 112;
constexpr int kTextImageFound = 113;
constexpr int kTextTextFound = 114;

/// Items of the jump combos: "Start", "End", "Next".
constexpr int kItemStart = 0;
constexpr int kItemEnd = 1;
constexpr int kItemNext = 2;

// Gap between minimizing the windows and calling the search hook. The event loop runs during it,
// so the minimizing can take effect before the search looks at the screen.
constexpr int kFindDelayMs = 300;
constexpr int kTestDisplayMs = 3200;


/// Whether the editor was confirmed: the values it saves now are the user's choice for the next new action.
/// A save inside the running dialog (a test, a capture) is not.
bool confirmed(const TMacroDlg& dialog)
{
    // Relies on the dialog having set its result before the bindings save. During Run() the result
    // is not yet Accepted, so trying out a search leaves the remembered values alone.
    return dialog.result() == QDialog::Accepted;
}

} // namespace

QColor EditorSuccessColor()
{
    return EditorContext().SuccessColor;
}

QColor EditorErrorColor()
{
    return EditorContext().ErrorColor;
}

int RememberedTimeout(int kind)
{
    // The default stands in only for a missing entry. A confirmed timeout of 0 is a stored value
    // and comes back as 0, not as 120.
    return EditorContext().memory(kind).value(QLatin1String(kMemoryTimeout), kDefaultTimeout).toInt();
}

QString RememberedFoundTarget(int kind)
{
    return EditorContext().memory(kind).value(QLatin1String(kMemoryFoundTarget), QString(kTargetNext)).toString();
}

// ---- timeout ----

TimeoutRow BuildTimeoutRow(FormBuilder& into)
{
    FormBuilder row = into.row();
    TimeoutRow r;
    r.TimeoutLbl1 = row.label("TimeoutLbl1", kTextContinueWaiting);
    // The range is that of an unsigned 16-bit number, so the cast in TimeoutBinding::save() cannot
    // cut off any seconds.
    r.TimeoutEdit = row.spin("TimeoutEdit", 0, 65535);
    r.TimeoutLbl2 = row.label("TimeoutLbl2", kTextSecondsAndThen);
    r.JumpLbl1 = row.label("JumpLbl1", kTextGoTo);
    r.JumpCombo = row.target("JumpCombo", QString(kTargetEnd));
    // The text is copied from the list item, so it equals what TimeoutBinding::load() shows for
    // "End".
    r.JumpCombo->setEditText(r.JumpCombo->itemText(kItemEnd));
    r.JumpLbl2 = row.label("JumpLbl2", kTextAfterTarget);
    r.TimeoutEdit->setMinimumWidth(70);
    r.JumpCombo->setMinimumWidth(120);
    row.stretch();
    return r;
}

// load() sets these same controls and does not block their signals itself, so changed can also be
// emitted while loading, whenever a loaded value differs from the one shown.
TimeoutBinding::TimeoutBinding(TMacroDlg& dialog, const TimeoutRow& row, int kind, int newHighWord)
    : m_dialog(dialog), m_row(row), m_kind(kind), m_newHighWord(newHighWord)
{
    connect(row.TimeoutEdit, &QSpinBox::valueChanged, this, &Binding::changed);
    connect(row.JumpCombo, &QComboBox::currentTextChanged, this, &Binding::changed);
}

void TimeoutBinding::load(const TMacroAction& action)
{
    // A new action gets a word in the same layout as a stored one, so the code below serves both.
    // With 120 remembered seconds and high half 3 the word is 3 * 65536 + 120 = 196728; the box
    // shows 120 and the switch ends in the default case.
    const std::int32_t word = m_dialog.IsNewAction()
        ? MakeLong(std::uint16_t(RememberedTimeout(m_kind)), std::uint16_t(m_newHighWord))
        : action.fDelay;
    m_row.TimeoutEdit->setValue(LoWord(word));
    JumpTargetCombo* combo = m_row.JumpCombo;
    // Filled before the switch because three of its cases copy the text of a list item by its
    // position.
    combo->FillTargets();
    switch (HiWord(word)) {
    case 1:
        combo->setEditText(combo->itemText(kItemNext));
        break;
    case 2:
        combo->setEditText(combo->itemText(kItemStart));
        break;
    case 4:
        // The one case that reads fTimeoutLabel; for the other codes the label is ignored, even
        // when it is not empty.
        combo->SetTarget(action.fTimeoutLabel);
        break;
    default: // 3, and any value the editors never wrote
        combo->setEditText(combo->itemText(kItemEnd));
        break;
    }
}

void TimeoutBinding::save(TMacroAction& action)
{
    // The codes 1 to 3 are not written back: an action loaded with high half 2 is saved with high
    // half 4 and the start target as its label, even if nothing was edited. For 90 seconds fDelay
    // becomes 4 * 65536 + 90 = 262234.
    action.fTimeoutLabel = m_row.JumpCombo->Target();
    const int seconds = m_row.TimeoutEdit->value();
    action.fDelay = MakeLong(std::uint16_t(seconds), 4);
    if (confirmed(m_dialog))
        EditorContext().memory(m_kind).insert(QLatin1String(kMemoryTimeout), seconds);
}

// ---- found target ----

FoundRow BuildFoundRow(FormBuilder& into)
{
    FormBuilder row = into.row();
    FoundRow r;
    r.JumpActLbl1 = row.label("JumpActLbl1", kTextGoTo);
    r.LabelCombo = row.target("LabelCombo", QString(kTargetNext));
    r.LabelCombo->setEditText(r.LabelCombo->itemText(kItemNext));
    r.LabelCombo->setMinimumWidth(120);
    r.JumpActLbl2 = row.label("JumpActLbl2", kTextAfterTarget);
    row.stretch();
    return r;
}

FoundTargetBinding::FoundTargetBinding(TMacroDlg& dialog, JumpTargetCombo* combo, int kind)
    : m_dialog(dialog), m_combo(combo), m_kind(kind)
{
    connect(combo, &QComboBox::currentTextChanged, this, &Binding::changed);
}

void FoundTargetBinding::load(const TMacroAction& action)
{
    const QString target = m_dialog.IsNewAction() ? RememberedFoundTarget(m_kind) : action.fTargetLabel;
    m_combo->FillTargets();
    // An empty label is turned into the explicit "next" target here, so the following save writes
    // that target instead of the empty label.
    m_combo->SetTarget(target.isEmpty() ? QString(kTargetNext) : target);
}

void FoundTargetBinding::save(TMacroAction& action)
{
    // The memory below takes the stored form from the action rather than the text shown in the
    // combo, because load() later hands the remembered value to SetTarget() just like a label from
    // an action.
    action.fTargetLabel = m_combo->Target();
    if (confirmed(m_dialog))
        EditorContext().memory(m_kind).insert(QLatin1String(kMemoryFoundTarget), action.fTargetLabel);
}

// ---- found and timeout groups ----

void BuildFoundAndTimeoutRows(TMacroDlg& dialog, FormBuilder& form, FormBuilder& found, int timeoutTextId, int kind)
{
    const FoundRow foundRow = BuildFoundRow(found);
    FormBuilder timeout = form.group("TimeoutGroup", timeoutTextId);
    const TimeoutRow timeoutRow = BuildTimeoutRow(timeout);
    // The bindings keep pointers to controls, so both rows have to be built first. The order of
    // the two does not matter: one works on fTargetLabel, the other on fTimeoutLabel and fDelay.
    dialog.addBinding(new FoundTargetBinding(dialog, foundRow.LabelCombo, kind));
    dialog.addBinding(new TimeoutBinding(dialog, timeoutRow, kind, 3));
}

// ---- screen position ----

PositionEdits BuildPositionEdits(TMacroDlg& dialog, FormBuilder& row, const char* xLabel, const char* yLabel)
{
    PositionEdits r;
    row.label(xLabel, 0)->setText(QStringLiteral("X:"));
    // Negative values are needed because a monitor placed left of or above the primary one has
    // negative global coordinates.
    r.XEdit = row.spin("xEdit", -kCoordinateRange, kCoordinateRange);
    row.label(yLabel, 0)->setText(QStringLiteral("Y:"));
    r.YEdit = row.spin("yEdit", -kCoordinateRange, kCoordinateRange);
    dialog.addBinding(new NumberBinding(r.XEdit, Slot::Whole(&TMacroAction::fParam1)));
    dialog.addBinding(new NumberBinding(r.YEdit, Slot::Whole(&TMacroAction::fParam2)));
    return r;
}

// ---- mouse action ----

MouseActionRow BuildMouseActionRow(FormBuilder& into, bool withPlace)
{
    FormBuilder row = into.row();
    MouseActionRow r;
    r.MousePosCheck = row.check("MousePosCheck", 0);
    r.MousePosLbl = row.label("MousePosLbl", kTextMouseAction);
    r.ActCombo = row.combo("ActCombo", kTextFirstAct, 5);
    if (withPlace) {
        r.MousePosCombo = row.combo("MousePosCombo", kTextFirstPlace, 5);
        // The label in this row names the mouse action, not the place, so a screen reader needs a
        // name for this combo.
        r.MousePosCombo->setAccessibleName(QStringLiteral("Where in the found place"));
    }
    // Ticked before a binding is connected to the row, so this does not count as a change by the
    // user.
    r.MousePosCheck->setChecked(true);
    row.stretch();
    return r;
}

// Example: a right click at place index 2 gives low half 3 and high half 1 * 256 + 1 = 257, so the
// word is 257 * 65536 + 3 = 16842755. MouseActionItemOf() is the inverse for the item; the place
// is decoded in MouseActionBinding::load().
std::int32_t EncodeMouseAction(bool enabled, TMouseActionItem item, int placeIndex)
{
    if (!enabled)
        return 0;
    int clicks = 1;
    int button = 0;
    switch (item) {
    case TMouseActionItem::Positioning: clicks = 0; break;
    case TMouseActionItem::DoubleClick: clicks = 2; break;
    case TMouseActionItem::RightClick: button = 1; break;
    case TMouseActionItem::MiddleClick: button = 2; break;
    case TMouseActionItem::LeftClick: break;
    }
    // Storing the place plus one keeps an enabled action apart from 0, "none": plain positioning
    // at index 0 has a high half of 0 and is stored as 1.
    return MakeLong(std::uint16_t(placeIndex + 1), std::uint16_t(button << 8 | clicks));
}

// The click count is tested before the button, so two or more clicks show as a double click and
// zero clicks as positioning, whatever the button byte holds. With one click the ranges tell the
// button: 1 is left, 257 right, 513 middle. Button bytes of 3 and above fall back to the left
// click.
TMouseActionItem MouseActionItemOf(std::int32_t word)
{
    const std::uint16_t high = HiWord(word);
    const int clicks = high & 0xFF;
    if (clicks >= 2)
        return TMouseActionItem::DoubleClick;
    if (clicks == 0)
        return TMouseActionItem::Positioning;
    if (high < 256)
        return TMouseActionItem::LeftClick;
    if (high < 512)
        return TMouseActionItem::RightClick;
    if (high < 768)
        return TMouseActionItem::MiddleClick;
    return TMouseActionItem::LeftClick;
}

MouseActionBinding::MouseActionBinding(TMacroDlg& dialog, const MouseActionRow& row)
    : m_row(row)
{
    connect(row.MousePosCheck, &QCheckBox::toggled, this, &Binding::changed);
    connect(row.ActCombo, &QComboBox::currentIndexChanged, this, &Binding::changed);
    if (QComboBox* place = row.MousePosCombo) {
        connect(place, &QComboBox::currentIndexChanged, this, &Binding::changed);
        // The lambda copies the check box pointer instead of referring to `row`, which is the
        // caller's object and may be gone when the condition is evaluated.
        dialog.enableWhen(place, [check = row.MousePosCheck] { return check->isChecked(); });
    }
}

void MouseActionBinding::load(const TMacroAction& action)
{
    const std::int32_t word = action.fCount;
    if (word <= 0) {
        // ActCombo keeps whatever item it shows, since a word of 0 or below holds no action to
        // select.
        m_row.MousePosCheck->setChecked(false);
        if (m_row.MousePosCombo)
            m_row.MousePosCombo->setCurrentIndex(0);
        return;
    }
    m_row.MousePosCheck->setChecked(true);
    if (QComboBox* place = m_row.MousePosCombo) {
        // Stored places count from 1: a low half of 5 selects index 4, while 0 or 6 lies outside a
        // list of five and falls back to index 0.
        const int index = int(LoWord(word)) - 1;
        place->setCurrentIndex(index >= 0 && index < place->count() ? index : 0);
    }
    m_row.ActCombo->setCurrentIndex(int(MouseActionItemOf(word)));
}

void MouseActionBinding::save(TMacroAction& action)
{
    // currentIndex() is -1 for a combo without a selection; the clamp turns that into the first
    // item. A row without the place combo uses index 0, so an enabled action is stored with place
    // 1.
    const int place = m_row.MousePosCombo ? std::max(0, m_row.MousePosCombo->currentIndex()) : 0;
    action.fCount = EncodeMouseAction(m_row.MousePosCheck->isChecked(),
                                      TMouseActionItem(std::max(0, m_row.ActCombo->currentIndex())), place);
}

// ---- position variables ----

PositionVarsRow BuildPositionVarsRow(FormBuilder& into)
{
    FormBuilder row = into.row();
    PositionVarsRow r;
    r.SaveVarCheck = row.check("SaveVarCheck", 0);
    r.VarXLbl = row.label("VarXLbl", kTextSaveX);
    r.XVarCombo = row.combo("XVarCombo", 0, 0, true);
    r.VarYLbl = row.label("VarYLbl", kTextAndY);
    r.YVarCombo = row.combo("YVarCombo", 0, 0, true);
    r.XVarCombo->setMinimumWidth(100);
    r.YVarCombo->setMinimumWidth(100);
    return r;
}

PositionVarsBinding::PositionVarsBinding(TMacroDlg& dialog, const PositionVarsRow& row)
    : m_row(row)
{
    // The names travel through this registration, not through the action passed to load() and
    // save(), which both ignore it. The binding itself only keeps the check box in step with the
    // combos.
    dialog.RegisterSetVarControl(vsLastFoundX, row.XVarCombo);
    dialog.RegisterSetVarControl(vsLastFoundY, row.YVarCombo);
    // Only ticks, never unticks: deleting a name leaves the box ticked, and text made up of spaces
    // does not tick it.
    const auto named = [check = row.SaveVarCheck](const QString& text) {
        if (!text.trimmed().isEmpty())
            check->setChecked(true);
    };
    for (QComboBox* combo : {row.XVarCombo, row.YVarCombo}) {
        connect(combo, &QComboBox::editTextChanged, this, named);
        connect(combo, &QComboBox::editTextChanged, this, &Binding::changed);
    }
    connect(row.SaveVarCheck, &QCheckBox::toggled, this, &Binding::changed);
}

void PositionVarsBinding::load(const TMacroAction&)
{
    // The dialog writes the bound names into the combos after loading; a name ticks the box.
    m_row.SaveVarCheck->setChecked(!m_row.XVarCombo->currentText().trimmed().isEmpty()
                                   || !m_row.YVarCombo->currentText().trimmed().isEmpty());
}

void PositionVarsBinding::save(TMacroAction&)
{
    if (m_row.SaveVarCheck->isChecked())
        return;
    // Clearing has to come before the dialog collects the names from the combos. It does not tick
    // the box again, because the handler connected in the constructor ignores empty text.
    m_row.XVarCombo->setEditText(QString());
    m_row.YVarCombo->setEditText(QString());
}

// ---- tolerance ----

ToleranceRow BuildToleranceRow(FormBuilder& into)
{
    FormBuilder row = into.row();
    ToleranceRow r;
    r.ColorDifLbl1 = row.label("ColorDifLbl1", kTextColorTolerance);
    r.TolPrecMinLbl = row.label("TolPrecMinLbl", kTextLow);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setMinimumWidth(140);
    // The cast holds only if add() returns the very widget it was given; the same goes for the
    // warning button below and the Test button.
    r.ColorDifEdit = static_cast<QSlider*>(row.add(slider, "ColorDifEdit"));
    // The slider is the tolerance's: the ends' labels only mark its scale.
    r.TolPrecMinLbl->setBuddy(nullptr);
    r.ColorDifLbl1->setBuddy(slider);
    r.TolPrecMaxLbl = row.label("TolPrecMaxLbl", kTextHigh);
    r.TolPrecValLbl = row.label("TolPrecValLbl", 0);
    // Reserves room for the widest text, so the row does not shift while the slider moves between
    // one, two and three digits.
    r.TolPrecValLbl->setMinimumWidth(r.TolPrecValLbl->fontMetrics().horizontalAdvance(QStringLiteral("100 %")) + 4);
    auto* warn = new QToolButton;
    warn->setAutoRaise(true);
    warn->setIcon(EditorStandardIcon(warn, QStyle::SP_MessageBoxWarning));
    warn->setToolTip(UiText(kTextUnreliable));
    warn->setVisible(false);
    r.WarnDifImg = static_cast<QToolButton*>(row.add(warn, "WarnDifImg"));
    row.stretch();
    return r;
}

ToleranceBinding::ToleranceBinding(TMacroDlg& dialog, const ToleranceRow& row, Slot slot)
    : m_row(row), m_slot(slot)
{
    // The labels are refreshed first, so whoever handles changed already sees the caption,
    // percentage and warning for the new value.
    connect(row.ColorDifEdit, &QSlider::valueChanged, this, [this] {
        refresh();
        emit changed();
    });
    // The box shows the hint the icon carries now (an editor may have set one of its own).
    connect(row.WarnDifImg, &QToolButton::clicked, &dialog, [warn = row.WarnDifImg] {
        // Without a dialog service a click does nothing; the hint can still be read as the tool
        // tip.
        if (IDialogService* dialogs = EditorContext().DialogService) {
            ButtonsDlgRequest box;
            box.Text = warn->toolTip();
            box.ButtonNames = {UiText(14).remove(u'&')};
            box.ButtonValues = {mrOk};
            box.DefaultResult = mrOk;
            dialogs->ShowButtonsDlg(box);
        }
    });
    // Gives the percentage and the caption proper texts before the first load().
    refresh();
}

void ToleranceBinding::load(const TMacroAction& action)
{
    // QSlider limits the value to its range: a stored 140 shows as 100 and is saved as 100. It
    // emits valueChanged only for a different value, so the refresh below is what covers loading
    // the value already shown.
    m_row.ColorDifEdit->setValue(m_slot.read(action));
    refresh();
}

void ToleranceBinding::save(TMacroAction& action)
{
    m_slot.write(action, m_row.ColorDifEdit->value());
}

// Does not emit changed. The warning is judged anew for the unchanged value: 50 warns with Pixel
// but not with Feature.
void ToleranceBinding::SetMethod(TSearchMethod method)
{
    m_method = method;
    refresh();
}

// The limits themselves do not warn: 30 is still fine for Pixel and 31 is not; for Feature 10 and
// 90 are fine, 9 and 91 are not.
bool ToleranceBinding::WarningDue(TSearchMethod method, int value)
{
    return method == TSearchMethod::Pixel ? value > 30 : value < 10 || value > 90;
}

// Brings everything that depends on the value or the method up to date. It also puts the standard
// hint back on the warning button, so an editor's own hint lasts only until the next refresh.
void ToleranceBinding::refresh()
{
    const int value = m_row.ColorDifEdit->value();
    m_row.TolPrecValLbl->setText(QStringLiteral("%1 %").arg(value));
    const int caption = m_method == TSearchMethod::Pixel ? kTextColorTolerance : kTextPrecision;
    m_row.ColorDifLbl1->setText(UiText(caption));
    // The tag follows the text number, so code that looks up the caption by its tag gets the text
    // for the current method.
    SetTag(m_row.ColorDifLbl1, caption);
    // Shown through the enclosing window's visibility: the button stays hidden until the editor shows.
    m_row.WarnDifImg->setToolTip(UiText(kTextUnreliable));
    m_row.WarnDifImg->setVisible(WarningDue(m_method, value));
}

// ---- test runner ----

TestRow BuildTestRow(FormBuilder& into, bool withIcons)
{
    FormBuilder row = into.row();
    TestRow r;
    auto* button = new QPushButton(UiText(kTextTest));
    r.TestBtn = static_cast<QPushButton*>(row.add(button, "TestBtn", kTextTest));
    // In a QDialog an auto-default button can be triggered by Enter; this keeps Enter in another
    // field from starting a test.
    r.TestBtn->setAutoDefault(false);
    // Without icons both pointers stay null, which is why the test runner checks them before each
    // use.
    if (withIcons) {
        r.OKImg = row.label("OKImg", 0);
        r.OKImg->setPixmap(EditorStandardPixmap(r.OKImg, QStyle::SP_DialogApplyButton));
        r.OKImg->hide();
        r.FailImg = row.label("FailImg", 0);
        r.FailImg->setPixmap(EditorStandardPixmap(r.FailImg, QStyle::SP_MessageBoxCritical));
        r.FailImg->hide();
    }
    r.TestResLbl = row.label("TestResLbl", 0);
    r.TestResLbl->hide();
    row.stretch();
    return r;
}

// The colour is looked up on every call, so after a change of theme the next result already uses
// the new one.
void ShowResultText(QLabel* label, const QString& Text, bool Success)
{
    label->setText(Text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Success ? EditorSuccessColor() : EditorErrorColor());
    label->setPalette(palette);
    label->setVisible(true);
}

// As a QObject child of the dialog the runner is deleted with it, so the reference to the dialog
// needs no check of its own.
TSearchTestRunner::TSearchTestRunner(TMacroDlg& dialog, const TestRow& row, THook hook)
    : QObject(&dialog), m_dialog(dialog), m_row(row), m_hook(hook)
{
    m_findTimer.setSingleShot(true);
    m_findTimer.setInterval(kFindDelayMs);
    connect(&m_findTimer, &QTimer::timeout, this, &TSearchTestRunner::FindTimerTimer);
    // This timer is not single-shot, yet it fires only once per result, because ResetTestDisplay()
    // stops it.
    m_testTimer.setInterval(kTestDisplayMs);
    connect(&m_testTimer, &QTimer::timeout, this, &TSearchTestRunner::ResetTestDisplay);
    connect(row.TestBtn, &QPushButton::clicked, this, &TSearchTestRunner::Run);
}

bool TSearchTestRunner::hookSet() const
{
    switch (m_hook) {
    case THook::FindImage: return bool(OnExecFindImage);
    case THook::FindText: return bool(OnExecFindText);
    case THook::GetText: return bool(OnExecGetText);
    }
    return false;
}

void TSearchTestRunner::Run()
{
    ResetTestDisplay();
    if (!hookSet() || !m_dialog.MacroAction())
        return;
    // The hook later reads the working action, not the controls, so the current input has to be
    // saved first.
    m_dialog.SaveMacroAction();
    if (const auto& minimize = EditorContext().MinimizeWindows)
        minimize(m_dialog, true);
    // Set before the handler runs, so Running() is already true inside it.
    m_running = true;
    if (m_beforeSearch)
        m_beforeSearch();
    m_findTimer.start();
}

void TSearchTestRunner::Cancel()
{
    if (!m_running)
        return;
    // Within the first 300 ms this prevents the hook from being called at all. If an image or text
    // search is already under way, the cleared m_running makes SearchResult() drop its answer.
    m_findTimer.stop();
    endWithoutResult();
}

void TSearchTestRunner::endWithoutResult()
{
    // Cleared before the handler runs, so a Cancel() made from the handler returns at once instead
    // of ending the test twice.
    m_running = false;
    RestoreWindows();
    if (m_afterSearch)
        m_afterSearch();
}

void TSearchTestRunner::FindTimerTimer()
{
    TMacroAction* action = m_dialog.MacroAction();
    // Run() checked the same things, but the event loop ran in between, so the action or the hook
    // may have gone since then.
    if (!action || !hookSet()) {
        endWithoutResult();
        return;
    }
    // Tells a search that reported "not found" from one that returned without calling back. The
    // first shows the failure text; the second only restores the windows.
    bool answered = false;
    int n = 0;
    const TSearchResultProc result = [this, &answered](bool found, const QRect& rect) {
        answered = true;
        SearchResult(found, rect);
    };
    switch (m_hook) {
    case THook::FindImage:
        OnExecFindImage(action, n, false, true, result);
        break;
    case THook::FindText:
        OnExecFindText(action, n, true, result);
        break;
    case THook::GetText:
        // A text capture bypasses SearchResult(): there is no icon, flash or result text, and the
        // after-result handler does not run. m_textResult receives the answer instead.
        OnExecGetText(action, n, false, [this, &answered](bool found, const QString& text) {
            answered = true;
            m_running = false;
            RestoreWindows();
            if (m_textResult)
                m_textResult(found, text);
            if (m_afterSearch)
                m_afterSearch();
        });
        break;
    }
    // A search that ended without an answer must not leave the editor minimized, nor the test's input
    // watch in place, behind the user's back.
    if (!answered && m_running)
        endWithoutResult();
}

void TSearchTestRunner::SearchResult(bool Found, const QRect& ARect)
{
    if (!m_running)
        return; // cancelled meanwhile: the windows came back then
    // Cleared first, so a second answer to the same test is stopped by the check above.
    m_running = false;
    ShowSearchResult(Found, ARect);
    if (m_afterResult)
        m_afterResult(Found);
    if (m_afterSearch)
        m_afterSearch();
}

void TSearchTestRunner::ShowSearchResult(bool Found, const QRect& ARect)
{
    RestoreWindows();
    const bool text = m_hook == THook::FindText;
    if (m_row.OKImg)
        m_row.OKImg->setVisible(Found);
    if (m_row.FailImg)
        m_row.FailImg->setVisible(!Found);
    TEditorContext& context = EditorContext();
    if (Found) {
        // Takes away an earlier flash first, since an editor can call this directly without the
        // reset that Run() does.
        if (context.HideRegionFlash)
            context.HideRegionFlash();
        // The callback may come after the editor was closed and this runner deleted with it; the
        // QPointer is null then and nothing is touched.
        if (context.ShowRegionFlash)
            context.ShowRegionFlash(ARect, FlashColor, [self = QPointer<TSearchTestRunner>(this)] {
                if (self)
                    self->RestoreWindows();
            });
    }
    ShowResultText(m_row.TestResLbl,
                   UiText(Found ? (text ? kTextTextFound : kTextImageFound)
                                : (text ? kTextTextNotFound : kTextImageNotFound)),
                   Found);
    if (m_resetAfterResult)
        m_testTimer.start();
}

// A successful test can come here twice, from ShowSearchResult() and from the callback of the
// flash, so the MinimizeWindows callback has to accept a repeated restore.
void TSearchTestRunner::RestoreWindows()
{
    if (const auto& minimize = EditorContext().MinimizeWindows)
        minimize(m_dialog, false);
}

void TSearchTestRunner::ResetTestDisplay()
{
    m_testTimer.stop();
    m_row.TestResLbl->setVisible(false);
    if (m_row.OKImg)
        m_row.OKImg->setVisible(false);
    if (m_row.FailImg)
        m_row.FailImg->setVisible(false);
    // Tied to the icons: an editor whose test row was built without them leaves a flash on screen
    // alone.
    if (const auto& hide = EditorContext().HideRegionFlash; hide && m_row.OKImg)
        hide();
}

} // namespace qv
