// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/FindPicDlg.h"

#include "dialogs/EditorContext.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/JumpTargetCombo.h"
#include "dialogs/PictureBox.h"
#include "dialogs/RegionSelect.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace qv {

namespace {

// Builds the picture search editor and drives its trial searches. The bindings carry values
// between controls and action, while the chosen method decides what the slider means and which
// controls show. A failed test offers auto-find, which saves the controls into the action, then
// steps the slider value inside the action and searches again until it succeeds, runs out of
// values or is cancelled. Capturing the picture and choosing the search area share one region
// selector, so each start sets the release handler it needs. Recording is on during searches so
// that Escape can reach the dialog.
constexpr int kKind = 17;
constexpr int kTextDescription = 874;
constexpr int kTextCaption = 875;
constexpr int kTextImageGroup = 876;
constexpr int kTextImage = 881;
constexpr int kTextFoundGroup = 873;
constexpr int kTextTimeoutGroup = 868;
constexpr int kTextCaptureHint = 1330;
constexpr int kTextBrowseHint = 1331;
constexpr int kTextVarHint = 1333;
constexpr int kTextPreviewHint = 1334;
constexpr int kTextMethod = 807;
constexpr int kTextFirstMethod = 2050;
constexpr int kTextAutofindTolerance = 1660;
constexpr int kTextAutofindPrecision = 1661;
constexpr int kTextTooFewFeatures = 808;
constexpr int kTextGaveUp = 117;
constexpr int kFeaturePrecision = 50;
// Fewer corner points than this bring up the warning in FeatureCheck: 3 warns, 4 does not.
constexpr int kFewestFeatures = 4;

} // namespace

// Pixel from 8 gives 13, 16, 19, 22, 23 and so on; 50 still gives 51, the last value tried, and 51
// gives none. Feature from 50 gives 45, 40, 35, 30, 29 and so on down to 10, which gives none. Any
// method other than Feature takes the pixel steps.
std::optional<int> NextAutoFindValue(TSearchAlgo Method, int Value)
{
    if (Method == TSearchAlgo::Feature) {
        if (Value <= 10)
            return std::nullopt;
        return Value - (Value <= 30 ? 1 : Value <= 75 ? 5 : 10);
    }
    if (Value > 50)
        return std::nullopt;
    return Value + (Value <= 9 ? 5 : Value <= 19 ? 3 : 1);
}

TFindPicDlg::TFindPicDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("FindPicDlg"));
    setWindowTitle(UiText(kTextCaption));
    SetTag(this, kTextCaption);
    FormBuilder form(*this);
    form.label("Label1", kTextDescription)->setWordWrap(true);

    FormBuilder image = form.group("ImageGroup", kTextImageGroup);
    FormBuilder pictureRow = image.row();
    pictureRow.label("ImageLbl", kTextImage);
    m_imageBtn = new TImageBtn;
    m_imageBtn->setFixedSize(180, 72);
    m_imageBtn->setToolTip(UiText(kTextPreviewHint));
    pictureRow.add(m_imageBtn, "ImageBtn");
    m_captureImgBtn = static_cast<QToolButton*>(pictureRow.add(EditorIconButton(TEditorIcon::Capture, kTextCaptureHint), "CaptureImgBtn"));
    m_browseImgBtn = static_cast<QToolButton*>(pictureRow.add(EditorIconButton(TEditorIcon::OpenFile, kTextBrowseHint), "BrowseImgBtn"));
    m_varBtn = static_cast<QToolButton*>(pictureRow.add(EditorIconButton(TEditorIcon::Variable, kTextVarHint), "VarBtn"));
    pictureRow.stretch();
    FormBuilder algoRow = image.row();
    m_algoLbl = algoRow.label("AlgoLbl", kTextMethod);
    // The entry's index is used directly as the TSearchAlgo value and stored in Param6, so the
    // order of the entries must match the enum.
    m_algoCombo = algoRow.combo("AlgoCombo", kTextFirstMethod, 3);
    algoRow.stretch();
    m_tolerance = BuildToleranceRow(image);
    m_testRow = BuildTestRow(image);
    m_autofindBtn = new QPushButton(UiText(kTextAutofindTolerance));
    // Keeps Qt from making this the button that Return presses when it has the focus in a dialog.
    m_autofindBtn->setAutoDefault(false);
    m_autofindBtn->hide();
    FormBuilder autoRow = image.row();
    autoRow.add(m_autofindBtn, "AutofindBtn");
    autoRow.stretch();

    const RegionRow regionRow = BuildRegionRow(image);

    FormBuilder found = form.group("FoundGroup", kTextFoundGroup);
    const MouseActionRow mouseRow = BuildMouseActionRow(found);
    const PositionVarsRow varsRow = BuildPositionVarsRow(found);
    const FoundRow foundRow = BuildFoundRow(found);
    FormBuilder timeout = form.group("TimeoutGroup", kTextTimeoutGroup);
    const TimeoutRow timeoutRow = BuildTimeoutRow(timeout);
    form.stretch();

    m_region = addBinding(new TRegionSelector(*this, regionRow, TAreaStorage::FullInts,
                                              TRegionSelector::PictureRestoreDelayMs));
    m_source = addBinding(new TPictureSource(*this, m_imageBtn, m_varBtn));
    // The slider shares fExtraData with the search area, which keeps its own data in the low half;
    // code that writes one half must preserve the other.
    m_toleranceBinding = addBinding(new ToleranceBinding(*this, m_tolerance, Slot::Hi16(&TMacroAction::fExtraData)));
    addBinding(new MouseActionBinding(*this, mouseRow));
    addBinding(new PositionVarsBinding(*this, varsRow));
    addBinding(new FoundTargetBinding(*this, foundRow.LabelCombo, kKind));
    addBinding(new TimeoutBinding(*this, timeoutRow, kKind, 3));
    m_runner = new TSearchTestRunner(*this, m_testRow, TSearchTestRunner::THook::FindImage);

    // The slider row shows unless "Auto" is chosen; with "Auto" the warning and auto-find hide too.
    const auto notAuto = [this] { return Method() != TSearchAlgo::Auto; };
    for (QWidget* w : {static_cast<QWidget*>(m_tolerance.ColorDifLbl1), static_cast<QWidget*>(m_tolerance.TolPrecMinLbl),
                       static_cast<QWidget*>(m_tolerance.ColorDifEdit), static_cast<QWidget*>(m_tolerance.TolPrecMaxLbl),
                       static_cast<QWidget*>(m_tolerance.TolPrecValLbl)})
        visibleWhen(w, notAuto);
    visibleWhen(m_tolerance.WarnDifImg, [this] {
        return Method() != TSearchAlgo::Auto
            && ToleranceBinding::WarningDue(m_toleranceBinding->Method(), m_tolerance.ColorDifEdit->value());
    });
    // The same condition as in SetAutoFind, so a refresh of the rules does not undo what that
    // method has just shown or hidden.
    visibleWhen(m_autofindBtn, [this] { return fTestAutoFind && Method() != TSearchAlgo::Auto; });
    visibleWhen(m_testRow.TestBtn, [this] { return m_source->HasImage(); });

    connect(m_algoCombo, &QComboBox::currentIndexChanged, this, [this] {
        AlgoComboChange();
        RefreshRules();
    });
    // Moving the slider makes the last test result stale. A value set by auto-find comes through
    // here as well.
    connect(m_tolerance.ColorDifEdit, &QSlider::valueChanged, this, [this] {
        ResetTestDisplay();
        FeatureCheck();
    });
    connect(m_source, &TPictureSource::pictureSet, this, &TFindPicDlg::PictureSet);
    connect(m_source, &TPictureSource::captureRequested, this, &TFindPicDlg::CaptureActExecute);
    connect(m_captureImgBtn, &QToolButton::clicked, this, &TFindPicDlg::CaptureActExecute);
    connect(m_browseImgBtn, &QToolButton::clicked, m_source, &TPictureSource::OpenImageFileActExecute);
    // Drops the button's connections to the runner: TestBtnClick does its own preparation and then
    // calls Run itself, so a click must not also reach the runner directly.
    m_testRow.TestBtn->disconnect(m_runner);
    connect(m_testRow.TestBtn, &QPushButton::clicked, this, &TFindPicDlg::TestBtnClick);
    connect(m_autofindBtn, &QPushButton::clicked, this, &TFindPicDlg::AutofindBtnClick);
    m_region->SetResetTestDisplay([this] { ResetTestDisplay(); });
    regionRow.RegionBtn->disconnect(m_region); // this editor's own start comes first
    connect(regionRow.RegionBtn, &QPushButton::clicked, this, &TFindPicDlg::RegionBtnClick);
    // Escape may cancel the test while it runs: the input hook watches from the start of the search to its
    // end, whatever the end is.
    m_runner->SetBeforeSearch([this] { SetRecording(true); });
    m_runner->SetAfterResult([this](bool Found) { TestDone(Found); });
    m_runner->SetAfterSearch([this] { SetRecording(false); });

    m_cut = new TPictureCut(*m_region, *m_source, this);
    // Raises the window that StartRegionCapture remembered, before the pointer is parked and the
    // screen is captured.
    m_cut->SetBeforePark([this] {
        if (const auto& raise = EditorContext().RaiseWindowByScript)
            raise(WndBeforeRec);
    });
    // The timer only starts a run, 300 ms after AutofindBtnClick; FindTimerTimer then loops by
    // itself over all the steps.
    m_findTimer.setSingleShot(true);
    m_findTimer.setInterval(300);
    connect(&m_findTimer, &QTimer::timeout, this, &TFindPicDlg::FindTimerTimer);

    TEditorContext& context = EditorContext();
    if (context.CreateHotkeyHelper) {
        HK = context.CreateHotkeyHelper([this](std::uint16_t shortcut) { HotkeyPressed(TExShortcut(shortcut)); });
        // The shortcut is remembered only if registering succeeded, so the destructor releases
        // exactly what was taken, even if the setting has changed since.
        if (HK && context.CaptureHotkey != 0 && HK->HotKeyRegister(context.CaptureHotkey))
            m_registeredHotkey = context.CaptureHotkey;
    }
    setMinimumWidth(560);
}

TFindPicDlg::~TFindPicDlg()
{
    m_autoFinding = false;
    SetRecording(false);
    if (HK && m_registeredHotkey != 0)
        HK->HotKeyUnRegister(m_registeredHotkey);
    // The helper's callback captures this dialog, so the helper goes while the dialog's members
    // still exist.
    HK.reset();
    if (const auto& hide = EditorContext().HideRegionFlash)
        hide();
}

TSearchAlgo TFindPicDlg::Method() const
{
    const int index = m_algoCombo->currentIndex();
    // No selection (index -1) counts as Auto.
    return index < 0 ? TSearchAlgo::Auto : TSearchAlgo(index);
}

void TFindPicDlg::LoadMacroAction()
{
    if (TMacroAction* action = MacroAction()) {
        // The signal is blocked so that AlgoComboChange runs just once, by the call below, even
        // when the index does not change.
        const QSignalBlocker block(m_algoCombo);
        const int method = action->Param6();
        // A stored method outside the list, such as 7 or -1, falls back to entry 0, Auto.
        m_algoCombo->setCurrentIndex(method >= 0 && method < m_algoCombo->count() ? method : 0);
    }
    // Must come before the base class loads: it puts the slider at the method's start value, which
    // would otherwise overwrite the value loaded from the action.
    AlgoComboChange();
    // The bindings: the picture, then the slider from the high half of fExtraData, then the frame.
    TMacroDlg::LoadMacroAction();
    ResetTestDisplay();
    FeatureCheck();
    RefreshRules();
}

void TFindPicDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    if (TMacroAction* action = MacroAction()) {
        action->SetActionType(kKind);
        action->SetParam6(std::max(0, m_algoCombo->currentIndex()));
    }
}

void TFindPicDlg::AlgoComboChange()
{
    const bool feature = Method() == TSearchAlgo::Feature;
    // Auto is handled as Pixel here; only Feature changes the slider's meaning.
    m_toleranceBinding->SetMethod(feature ? TSearchMethod::Feature : TSearchMethod::Pixel);
    m_autofindBtn->setText(UiText(feature ? kTextAutofindPrecision : kTextAutofindTolerance));
    SetTag(m_autofindBtn, feature ? kTextAutofindPrecision : kTextAutofindTolerance);
    {
        // The value is the method's start; its own change must not reset what follows here twice.
        const QSignalBlocker block(m_tolerance.ColorDifEdit);
        m_tolerance.ColorDifEdit->setValue(feature ? kFeaturePrecision : DefImgSearchTolerance);
    }
    // The slider's signal was blocked above, so the percentage is written by hand.
    m_tolerance.TolPrecValLbl->setText(QStringLiteral("%1 %").arg(m_tolerance.ColorDifEdit->value()));
    ResetTestDisplay();
    // Comes after the reset, so that a warning about too few features stays visible.
    FeatureCheck();
}

// Warns before any search when the picture offers too little for feature matching at the current
// precision. With another method, no picture or no counting hook there is nothing to judge, and
// the result marks are cleared unless a search is running and owns them.
void TFindPicDlg::FeatureCheck()
{
    const auto& count = EditorContext().CountCornerPoints;
    if (Method() != TSearchAlgo::Feature || !m_source->HasImage() || !count) {
        if (!m_runner->Running()) {
            m_testRow.FailImg->hide();
            m_testRow.OKImg->hide();
            m_testRow.TestResLbl->hide();
        }
        return;
    }
    if (count(m_source->SelectedImage(), m_tolerance.ColorDifEdit->value()) < kFewestFeatures) {
        m_testRow.FailImg->show();
        m_testRow.OKImg->hide();
        ShowResultText(m_testRow.TestResLbl, UiText(kTextTooFewFeatures), false);
    } else {
        m_testRow.FailImg->hide();
        m_testRow.OKImg->hide();
        m_testRow.TestResLbl->hide();
    }
}

void TFindPicDlg::PictureSet()
{
    ResetTestDisplay();
    FeatureCheck();
    // The Test button's visibility depends on whether there is a picture.
    RefreshRules();
}

void TFindPicDlg::ResetTestDisplay()
{
    m_runner->ResetTestDisplay();
    SetAutoFind(false);
}

// Shows or withdraws the auto-find button at once. Withdrawing also enables the Test button again,
// which AutofindBtnClick disables; offering leaves it as it is.
void TFindPicDlg::SetAutoFind(bool offered)
{
    fTestAutoFind = offered;
    m_autofindBtn->setVisible(offered && Method() != TSearchAlgo::Auto);
    if (!offered)
        m_testRow.TestBtn->setEnabled(true);
}

// ---- test and auto-find ----

void TFindPicDlg::TestBtnClick()
{
    m_testCanceled = false;
    ResetTestDisplay();
    // The region flash is taken off the screen before the search reads it.
    if (const auto& hide = EditorContext().HideRegionFlash)
        hide();
    m_runner->Run();
}

void TFindPicDlg::TestDone(bool Found)
{
    SetRecording(false);
    // Auto-find needs a value to step, and with Auto the slider is not in use, so a failure there
    // offers nothing.
    if (!Found && Method() != TSearchAlgo::Auto) {
        SetAutoFind(true);
    } else {
        SetAutoFind(false);
    }
}

void TFindPicDlg::AutofindBtnClick()
{
    m_testCanceled = false;
    m_testRow.TestBtn->setEnabled(false);
    m_runner->TestTimer().stop();
    m_testRow.FailImg->hide();
    m_testRow.OKImg->hide();
    m_testRow.TestResLbl->hide();
    TEditorContext& context = EditorContext();
    if (context.OnSetTempRecording)
        context.OnSetTempRecording(true);
    if (!OnExecFindImage || !MacroAction())
        return;
    // The steps start from the value in the action, not from the slider, so the controls must be
    // saved first.
    SaveMacroAction();
    if (context.MinimizeWindows)
        context.MinimizeWindows(*this, true);
    // From here on Escape is watched, including during the wait before the first search.
    SetRecording(true);
    m_autoFinding = true;
    m_findTimer.start();
}

// Runs the whole series of searches in one call. Each step changes only the action; the slider
// keeps its old value until a step succeeds.
void TFindPicDlg::FindTimerTimer()
{
    TMacroAction* action = MacroAction();
    const TSearchAlgo method = Method();
    while (m_autoFinding && action && OnExecFindImage) {
        // Lets a pending Escape be delivered between searches; it clears m_autoFinding through
        // GiveUpAutoFind.
        QCoreApplication::processEvents();
        if (!m_autoFinding)
            return; // Escape gave up meanwhile
        // The first search already uses a loosened value, since the stored one has just failed: a
        // pixel tolerance of 10 starts with 13.
        const std::optional<int> next = NextAutoFindValue(method, HiWord(action->ExtraData()));
        if (!next) {
            GiveUpAutoFind();
            return;
        }
        // Only the high half is replaced; the low half, part of the search area, is carried over.
        action->SetExtraData(MakeLong(LoWord(action->ExtraData()), std::uint16_t(*next)));
        bool found = false;
        QRect where;
        int n = 0;
        // The result is read right after the call, so the callback must have run by then;
        // otherwise the step counts as not found.
        OnExecFindImage(action, n, false, true, [&found, &where](bool f, const QRect& r) {
            found = f;
            where = r;
        });
        // The run may also have been cancelled during the search itself; its result is then
        // dropped.
        if (!m_autoFinding)
            return;
        if (found) {
            m_autoFinding = false;
            SetRecording(false);
            // This triggers valueChanged, whose handler resets the test display and enables the
            // Test button, so the result must be shown after it.
            m_tolerance.ColorDifEdit->setValue(*next);
            if (const auto& temp = EditorContext().OnSetTempRecording)
                temp(false);
            m_runner->ShowSearchResult(true, where);
            return;
        }
    }
}

void TFindPicDlg::GiveUpAutoFind()
{
    // Cleared first: when Escape arrives through processEvents, the search loop is still on the
    // call stack and ends by seeing this flag.
    m_autoFinding = false;
    // Covers an Escape during the 300 ms wait, before any search has begun.
    m_findTimer.stop();
    SetRecording(false);
    if (const auto& temp = EditorContext().OnSetTempRecording)
        temp(false);
    RestoreWindows();
    SetAutoFind(false);
    // Shown after SetAutoFind and the return of the windows; the same message serves for Escape
    // and for running out of values.
    m_testRow.FailImg->show();
    m_testRow.OKImg->hide();
    ShowResultText(m_testRow.TestResLbl, UiText(kTextGaveUp), false);
}

void TFindPicDlg::EscapePressed()
{
    SetRecording(false);
    m_testCanceled = true;
    // During auto-find there is no test run to cancel, so the runner is left alone.
    if (m_autoFinding) {
        GiveUpAutoFind();
        return;
    }
    m_runner->Cancel(); // the windows come back
    if (const auto& temp = EditorContext().OnSetTempRecording)
        temp(false);
}

void TFindPicDlg::HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t Param3,
                                   intptr_t Param4, bool Injected)
{
    // The region selector sees every event first, and what it handles goes no further. An Escape
    // it leaves counts only while Recording() is on, that is, during a test or auto-find.
    if (m_region->HandleHookAction(Action, Param1, Param2, Param3, Param4, Injected))
        return;
    if (Action == THookActionType::Key && Param1 == EscapeKey && Param4 != 0 && Recording())
        EscapePressed();
}

void TFindPicDlg::HotkeyPressed(TExShortcut Shortcut)
{
    // Zero means no shortcut is set and must not match an unset setting.
    if (Shortcut != 0 && Shortcut == EditorContext().CaptureHotkey)
        CaptureActExecute();
}

// ---- the picture capture ----

void TFindPicDlg::CaptureActExecute()
{
    if (m_region->IsRecordingDesktop())
        return;
    m_selCapture = true;
    // Makes the next release cut the picture. It must be set before the capture starts.
    m_cut->TakeRelease();
    StartRegionCapture();
}

void TFindPicDlg::RegionBtnClick()
{
    if (m_region->IsRecordingDesktop())
        return;
    if (const auto& hide = EditorContext().HideRegionFlash)
        hide();
    m_selCapture = false;
    // Removes a handler left by an earlier picture capture; otherwise this drag would cut a new
    // picture as well as define the area.
    m_region->SetReleaseHandler(nullptr);
    StartRegionCapture();
}

void TFindPicDlg::StartRegionCapture()
{
    TEditorContext& context = EditorContext();
    // Read before the selector starts, while the user's own front window can still be identified.
    if (context.FrontAppWindowInfo)
        WndBeforeRec = context.FrontAppWindowInfo();
    m_region->RegionBtnClick(); // the selection swallows the drag's buttons
}

void TFindPicDlg::RestoreWindows()
{
    TEditorContext& context = EditorContext();
    if (context.MinimizeWindows)
        context.MinimizeWindows(*this, false);
}

} // namespace qv
