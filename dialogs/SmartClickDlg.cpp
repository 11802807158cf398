// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SmartClickDlg.h"

#include "dialogs/EditorContext.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/PictureBox.h"
#include "model/DialogService.h"
#include "model/MacroActions.h"
#include "model/ParamModifiers.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>

#include <cmath>

namespace qv {

namespace {

constexpr int kKind = 18;
constexpr int kTextCaption = 1530;
constexpr int kTextPromptHotkey = 1531;
constexpr int kTextPrompt = 1532;
constexpr int kTextPosition = 1533;
constexpr int kTextAdjust = 1534;
constexpr int kTextAnalyzing = 1535;
constexpr int kTextSuccess = 1536;
constexpr int kTextFailed = 1537;
constexpr int kTextNotDefined = 1538;
constexpr int kTextDescription = 1539;
constexpr int kTextAreaGroup = 1540;
constexpr int kTextFoundGroup = 1541;
constexpr int kTextDefineArea = 1543;
constexpr int kTextReduced = 1544;
constexpr int kTextFocusedWindow = 884;
constexpr int kTextTimeoutGroup = 868;
constexpr int kTextMethod = 807;
constexpr int kTextFirstMethod = 2051;
constexpr int kTextButton = 739;
constexpr int kTextAction = 740;
constexpr int kTextFirstButton = 741;
constexpr int kTextFirstAction = 746;
constexpr int kTextMs = 757;
constexpr int kTextWiggle = 767;
constexpr int kTextMove = 775;
constexpr int kTextCaptureHint = 1330;
constexpr int kFeaturePrecision = 50;
// Shown in DelayEdit until a load finds a stored duration.
constexpr int kDesignMoveMs = 250;
// Method numbers are the combo index plus 1, as stored in fParam6.
constexpr int kMethodFeature = 2;

const QColor kErrorColor(0xC6, 0x28, 0x28);

TEditorIcon iconOf(TStatusImage image)
{
    switch (image) {
    case TStatusImage::Recording: return TEditorIcon::Recording;
    case TStatusImage::Warning: return TEditorIcon::Warning;
    case TStatusImage::Info: return TEditorIcon::Info;
    case TStatusImage::Position: return TEditorIcon::Position;
    case TStatusImage::Window: return TEditorIcon::Window;
    case TStatusImage::Success:
    case TStatusImage::None: break;
    }
    return TEditorIcon::Success;
}

QString withHotkey(int textId)
{
    return UiText(textId).replace(QLatin1String("%s"), ShortcutToText(EditorContext().CaptureHotkey));
}

} // namespace

// Sets up the form and the two ways to capture. A click outside this program arrives in
// HandleHookAction() and the capture hotkey in HotkeyPressed(); both lead to StartCut(). After a
// click the cut runs on through m_parkTimer and m_backTimer, and both ways end in FinishCut().
TSmartClickDlg::TSmartClickDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("SmartClickDlg"));
    setWindowTitle(UiText(kTextCaption));
    SetTag(this, kTextCaption);
    FormBuilder form(*this);
    form.label("Label1", kTextDescription)->setWordWrap(true);

    FormBuilder area = form.group("GroupBox1", kTextAreaGroup);
    FormBuilder pictureRow = area.row();
    m_imageBtn = new TImageBtn;
    m_imageBtn->setFixedSize(120, 90);
    pictureRow.add(m_imageBtn, "ImageBtn");
    m_captureImgBtn = new QToolButton;
    m_captureImgBtn->setIcon(EditorIcon(TEditorIcon::Capture, 32));
    m_captureImgBtn->setToolTip(UiText(kTextCaptureHint));
    m_captureImgBtn->setAutoRaise(true);
    pictureRow.add(m_captureImgBtn, "CaptureImgBtn");
    m_redoBtn = new QToolButton;
    m_redoBtn->setIcon(m_redoBtn->style()->standardIcon(QStyle::SP_BrowserReload));
    m_redoBtn->setAutoRaise(true);
    m_redoBtn->setToolTip(UiText(kTextCaptureHint));
    m_redoBtn->hide();
    pictureRow.add(m_redoBtn, "RedoBtn");
    m_statusIconLbl = pictureRow.label("StatusImg", 0);
    m_statusIconLbl->setFixedSize(20, 20);
    m_statusIconLbl->hide();
    m_statusLbl = pictureRow.label("StatusLbl", 0);
    m_statusLbl->setWordWrap(true);
    m_statusLbl->setMinimumWidth(280);
    pictureRow.stretch();
    m_restrictCheck = area.check("RestrictCheck", 0);
    FormBuilder algoRow = area.row();
    algoRow.label("AlgoLbl", kTextMethod);
    m_algoCombo = algoRow.combo("AlgoCombo", kTextFirstMethod, 2);
    algoRow.stretch();
    m_tolerance = BuildToleranceRow(area);
    m_testRow = BuildTestRow(area, false);

    FormBuilder found = form.group("GroupBox2", kTextFoundGroup);
    FormBuilder clickRow = found.row();
    clickRow.label("BtnLbl", kTextButton);
    m_btnCombo = clickRow.combo("BtnCombo", kTextFirstButton, 5);
    clickRow.label("ActLbl", kTextAction);
    m_actCombo = clickRow.combo("ActCombo", kTextFirstAction, 2);
    m_wiggleCheck = clickRow.check("WiggleCheck", kTextWiggle);
    clickRow.stretch();
    FormBuilder moveRow = found.row();
    m_moveCheck = moveRow.check("MoveCheck", kTextMove);
    // The duration is stored in 16 bits.
    m_delayEdit = moveRow.spin("DelayEdit", 1, 65535);
    m_delayEdit->setValue(kDesignMoveMs);
    moveRow.label("MsLbl", kTextMs);
    moveRow.stretch();
    const PositionVarsRow varsRow = BuildPositionVarsRow(found);
    FormBuilder timeout = form.group("TimeoutGroup", kTextTimeoutGroup);
    const TimeoutRow timeoutRow = BuildTimeoutRow(timeout);
    form.stretch();

    // Kept in a member because AlgoComboChange() switches its search method. The slider is stored
    // in the high half of fExtraData, next to the restrict flag in the low half.
    m_toleranceBinding = addBinding(new ToleranceBinding(*this, m_tolerance, Slot::Hi16(&TMacroAction::fExtraData)));
    addBinding(new PositionVarsBinding(*this, varsRow));
    addBinding(new TimeoutBinding(*this, timeoutRow, kKind, 1));
    m_runner = new TSearchTestRunner(*this, m_testRow, TSearchTestRunner::THook::FindImage);
    m_runner->SetResetAfterResult(true);
    enableWhen(m_delayEdit, [this] { return m_moveCheck->isChecked(); });
    visibleWhen(m_testRow.TestBtn, [this] { return m_hasImage; });
    connect(m_moveCheck, &QCheckBox::toggled, this, &TSmartClickDlg::RefreshRules);

    m_imageBtn->SetPainter([this](QPainter& canvas, const QRect& box) { PaintBox(canvas, box); });
    connect(m_imageBtn, &TImageBtn::clicked, this, &TSmartClickDlg::CaptureImgBtnClick);
    connect(m_captureImgBtn, &QToolButton::clicked, this, &TSmartClickDlg::CaptureImgBtnClick);
    connect(m_redoBtn, &QToolButton::clicked, this, &TSmartClickDlg::CaptureImgBtnClick);
    connect(m_algoCombo, &QComboBox::currentIndexChanged, this, &TSmartClickDlg::AlgoComboChange);
    // Drops the button's connections to the runner, so a click starts the test through the lambda
    // alone, after m_testCanceled is cleared.
    m_testRow.TestBtn->disconnect(m_runner);
    connect(m_testRow.TestBtn, &QPushButton::clicked, this, [this] {
        m_testCanceled = false;
        m_runner->Run();
    });

    m_recTimer.setInterval(RecIntervalMs);
    connect(&m_recTimer, &QTimer::timeout, m_imageBtn, qOverload<>(&QWidget::update));
    m_delayTimer.setSingleShot(true);
    m_delayTimer.setInterval(DelayMs);
    // Started by the third hotkey press; the cut uses the point stored at the second press,
    // wherever the pointer is by then.
    connect(&m_delayTimer, &QTimer::timeout, this, [this] { StartCut(m_delayedPt, false); });
    m_parkTimer.setSingleShot(true);
    m_parkTimer.setInterval(ParkWaitMs);
    connect(&m_parkTimer, &QTimer::timeout, this, &TSmartClickDlg::TakeWindowPicture);
    m_backTimer.setSingleShot(true);
    m_backTimer.setInterval(BackWaitMs);
    connect(&m_backTimer, &QTimer::timeout, this, &TSmartClickDlg::PointerBackAgain);

    TEditorContext& context = EditorContext();
    if (context.CreateHotkeyHelper) {
        HK = context.CreateHotkeyHelper([this](std::uint16_t shortcut) { HotkeyPressed(TExShortcut(shortcut)); });
        if (HK) {
            HK->HotKeyRegister(TExShortcut(EscapeKey));
            // The hotkey is remembered if its registration succeeded, so the destructor releases
            // that same one even if the context's hotkey has changed since.
            if (context.CaptureHotkey != 0 && HK->HotKeyRegister(context.CaptureHotkey))
                m_registeredHotkey = context.CaptureHotkey;
        }
    }
    setMinimumWidth(600);
}

TSmartClickDlg::~TSmartClickDlg()
{
    CancelRecording = true;
    m_recTimer.stop();
    // However the dialog ends, other programs must get their clicks back; this does nothing when
    // they are not blocked.
    BlockMouseKeys(false);
    SetRecording(false);
    if (HK) {
        if (m_registeredHotkey != 0)
            HK->HotKeyUnRegister(m_registeredHotkey);
        HK->HotKeyUnRegister(TExShortcut(EscapeKey));
        // The helper's callback captures this, so the helper is released while the dialog's
        // members still exist.
        HK.reset();
    }
    TEditorContext& context = EditorContext();
    if (context.HidePositionMarker)
        context.HidePositionMarker();
    if (context.HideRegionFlash)
        context.HideRegionFlash();
}

// ---- load and save ----

void TSmartClickDlg::LoadMacroAction()
{
    TMacroAction* action = MacroAction();
    if (!action)
        return;
    fSelectedImage = action->ImageData();
    m_hasImage = !fSelectedImage.isNull();
    // Until a new picture is cut, SaveMacroAction() leaves the action's image alone.
    m_imageChanged = false;
    {
        // The change signal is held back so that AlgoComboChange() runs exactly once, below, also
        // when the index does not change.
        const QSignalBlocker block(m_algoCombo);
        // fParam6 is 1-based: 2 selects entry 1, while 0 or an unknown method selects nothing,
        // which saving turns into 0.
        const int index = action->Param6() - 1;
        m_algoCombo->setCurrentIndex(index >= 0 && index < m_algoCombo->count() ? index : -1);
    }
    // Must come before the base class loads: it sets the slider to the method's default, and the
    // stored tolerance then replaces it.
    AlgoComboChange();
    TMacroDlg::LoadMacroAction(); // the slider from the high half of fExtraData, variables, timeout
    // A low half of 1 means unrestricted. New actions start unticked whatever the word holds.
    m_restrictCheck->setChecked(LoWord(action->ExtraData()) != 1 && !IsNewAction());
    m_actCombo->setCurrentIndex(action->Param2() == 2 ? 1 : 0);
    const int button = action->Param1();
    m_btnCombo->setCurrentIndex(button >= 1 && button <= 4 ? button : 0);
    // fParam5 packs the move duration in its low half and the wiggle flag in its high half: 250 ms
    // with wiggle is 65536 + 250 = 65786. A duration of 0 means no move, and DelayEdit then keeps
    // its value.
    const int moveMs = LoWord(action->Param5());
    m_moveCheck->setChecked(moveMs != 0);
    if (moveMs != 0)
        m_delayEdit->setValue(moveMs);
    m_wiggleCheck->setChecked(HiWord(action->Param5()) == 1);
    m_runner->ResetTestDisplay();
    RefreshRules();
    m_imageBtn->update();
}

void TSmartClickDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    TMacroAction* action = MacroAction();
    if (!action)
        return;
    action->SetActionType(kKind);
    action->SetParam1(std::max(0, m_btnCombo->currentIndex()));
    action->SetParam2(m_actCombo->currentIndex() == 1 ? 2 : 1);
    action->SetParam5(MakeLong(std::uint16_t(m_moveCheck->isChecked() ? m_delayEdit->value() : 0),
                               std::uint16_t(m_wiggleCheck->isChecked() ? 1 : 0)));
    action->SetParam6(m_algoCombo->currentIndex() + 1);
    // The base class save above has put the slider into the high half, so that half is carried
    // over and just the restrict flag is replaced. Ticked is stored as 0, unticked as 1.
    action->SetExtraData(MakeLong(m_restrictCheck->isChecked() ? 0 : 1, HiWord(action->ExtraData())));
    action->SetCount(1);
    // The slider is a colour tolerance unless features are compared: only then, and only once the editor was
    // confirmed (not for a test), is it the default colour tolerance of later SmartClicks.
    if (action->Param6() != kMethodFeature && result() == Accepted)
        DefClickColorTolerance = m_tolerance.ColorDifEdit->value();
    // After a failed cut m_hasImage is false and the action keeps the image it had.
    if (m_imageChanged && m_hasImage)
        action->SetImageData(fSelectedImage);
}

void TSmartClickDlg::DoAfterLoad()
{
    m_restrictCheck->setText(UiText(kTextDefineArea) + QLatin1Char(' ') + UiText(kTextFocusedWindow));
    m_redoBtn->setVisible(m_hasImage);
    // An action with a picture opens idle. Without one, recording starts at once, and it must be
    // on before SetState(), which blocks the mouse only while Recording().
    if (m_hasImage) {
        SetStatus(QString(), TStatusImage::None);
        return;
    }
    SetRecording(true);
    m_recTimer.start();
    SetState(TRecordingState::rsClick);
    m_imageBtn->update();
}

void TSmartClickDlg::AlgoComboChange()
{
    const bool feature = m_algoCombo->currentIndex() + 1 == kMethodFeature;
    m_toleranceBinding->SetMethod(feature ? TSearchMethod::Feature : TSearchMethod::Pixel);
    // A change of method replaces the slider value, since the same slider means a colour tolerance
    // for one method and a precision for the other.
    m_tolerance.ColorDifEdit->setValue(feature ? kFeaturePrecision : DefClickColorTolerance);
}

// ---- states ----

QString TSmartClickDlg::StatusText() const
{
    return m_statusLbl->text();
}

void TSmartClickDlg::SetStatus(const QString& Text, TStatusImage Icon)
{
    m_statusIcon = Icon;
    m_statusLbl->setText(Text);
    if (Icon == TStatusImage::None) {
        m_statusIconLbl->hide();
    } else {
        m_statusIconLbl->setPixmap(EditorIcon(iconOf(Icon), 20));
        m_statusIconLbl->show();
    }
    GrowToContents(); // a longer text wraps onto more lines than the form was sized for
    QCoreApplication::processEvents(); // the status shows at once
}

void TSmartClickDlg::SetState(TRecordingState State)
{
    // Set before SetStatus(), which processes events: a hotkey or click handled in there already
    // sees the new state.
    fState = State;
    TEditorContext& context = EditorContext();
    switch (State) {
    case TRecordingState::rsClick:
        SetStatus(context.CaptureHotkey != 0 ? withHotkey(kTextPromptHotkey) : UiText(kTextPrompt),
                  TStatusImage::Info);
        // The click that marks the target is the editor's: the hook swallows it on every other program's
        // window from now on, wherever the pointer is (this program's own windows still get their clicks).
        if (Recording())
            BlockMouseKeys(true);
        break;
    case TRecordingState::rsPosition:
        SetStatus(withHotkey(kTextPosition), TStatusImage::Position);
        break;
    case TRecordingState::rsImage:
        SetStatus(withHotkey(kTextAdjust), TStatusImage::Window);
        break;
    case TRecordingState::rsRecording:
        SetStatus(UiText(kTextAnalyzing), TStatusImage::Recording);
        break;
    }
    // The marker belongs to rsImage alone and shows m_delayedPt, so that point must be set before
    // entering the state.
    if (State == TRecordingState::rsImage) {
        if (context.ShowPositionMarker)
            context.ShowPositionMarker(m_delayedPt);
    } else if (context.HidePositionMarker) {
        context.HidePositionMarker();
    }
}

void TSmartClickDlg::BlockMouseKeys(bool Value)
{
    // The hook is told of changes only, so callers may unblock without knowing the current state.
    if (Value == m_blockingMouse)
        return;
    m_blockingMouse = Value;
    if (const auto& block = EditorContext().SetHookBlockMouseKeys)
        block(Value);
}

// Escape is handled in every state. The capture hotkey advances one step per press: from rsClick
// to rsPosition, then it stores the pointer position and enters rsImage, then it starts the delay
// that leads to the cut. Presses during rsRecording are ignored.
void TSmartClickDlg::HotkeyPressed(TExShortcut Shortcut)
{
    if (Shortcut == TExShortcut(EscapeKey)) {
        EscapePressed();
        return;
    }
    // A context without a capture hotkey holds 0, so a shortcut of 0 must not count as a match.
    if (Shortcut == 0 || Shortcut != EditorContext().CaptureHotkey)
        return;
    switch (fState) {
    case TRecordingState::rsClick:
        SetState(TRecordingState::rsPosition);
        // From here the target is chosen by hotkey, so clicks go to the other programs again.
        BlockMouseKeys(false);
        break;
    case TRecordingState::rsPosition:
        if (const auto& pos = EditorContext().GetMousePos)
            m_delayedPt = pos();
        SetState(TRecordingState::rsImage);
        break;
    case TRecordingState::rsImage:
        SetState(TRecordingState::rsRecording);
        m_delayTimer.start();
        break;
    case TRecordingState::rsRecording:
        break;
    }
}

// Undoes one level per press: a running test is stopped first, then a capture is abandoned, and
// only an idle editor is closed as rejected.
void TSmartClickDlg::EscapePressed()
{
    TEditorContext& context = EditorContext();
    if (m_runner->Running()) {
        m_testCanceled = true;
        m_runner->Cancel(); // stops FindTimer, restores the windows; a late result is ignored
        if (context.OnSetTempRecording)
            context.OnSetTempRecording(false);
        return;
    }
    // The hotkey can start a sequence while Recording() is off, so the state is checked as well.
    const bool capturing = Recording() || fState != TRecordingState::rsClick;
    if (!capturing) {
        done(Rejected);
        return;
    }
    BlockMouseKeys(false);
    // Recording must end before SetState(rsClick) below, which would otherwise block the mouse
    // again.
    SetRecording(false);
    m_recTimer.stop();
    m_delayTimer.stop();
    // A cut in progress sees this flag: SmartCaptureAtPoint() is given its address and FinishCut()
    // tests it. The park and back timers run on, so the pointer is still returned before
    // FinishCut() clears the flag.
    CancelRecording = true;
    m_redoBtn->show();
    SetState(TRecordingState::rsClick);
    m_imageBtn->update();
}

void TSmartClickDlg::CaptureImgBtnClick()
{
    // Recording must be on before SetState(), or the mouse would not be blocked.
    SetRecording(true);
    m_recTimer.start();
    m_redoBtn->hide();
    m_imageBtn->update();
    SetState(TRecordingState::rsClick);
}

void TSmartClickDlg::HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t, intptr_t,
                                      intptr_t Param4, bool)
{
    const TEditorContext& context = EditorContext();
    // Clicks are taken as targets just in rsClick; in the hotkey states they are left to the other
    // programs.
    if (Action != THookActionType::MouseButton || fState != TRecordingState::rsClick || Param1 != 0 || Param4 != 0)
        return;
    if (!context.GetMousePos)
        return;
    const QPoint p = context.GetMousePos();
    // Without IsOwnWindowAtPoint the click is ignored, because a click on this editor could not be
    // told apart.
    if (context.IsOwnWindowAtPoint && !context.IsOwnWindowAtPoint(p))
        StartCut(p, true);
}

// ---- the cut ----

void TSmartClickDlg::StartCut(const QPoint& P, bool AfterClick)
{
    // Both ways of capturing meet here. After a click the target's process is activated, the
    // pointer is parked away from it, and m_parkTimer leaves a pause before TakeWindowPicture().
    // After the hotkey sequence the picture is taken at once, with the pointer left where the user
    // holds it.
    TEditorContext& context = EditorContext();
    CancelRecording = false;
    SetState(TRecordingState::rsRecording);
    m_cutPoint = P;
    m_cutAfterClick = AfterClick;
    m_cutWindow = context.WindowAtPoint ? context.WindowAtPoint(P) : TOSXWindowInfo();
    // A picture left from an earlier cut must not be used if this capture yields none.
    m_cutScreen = QImage();
    if (!AfterClick) {
        TakeWindowPicture();
        return;
    }
    if (context.ActivateProcess && m_cutWindow.PID >= 0)
        context.ActivateProcess(m_cutWindow.PID);
    if (context.SimulateMouseMove)
        context.SimulateMouseMove(ParkingXY, ParkingXY);
    QCoreApplication::processEvents();
    m_parkTimer.start();
}

void TSmartClickDlg::TakeWindowPicture()
{
    TEditorContext& context = EditorContext();
    // On cancel or without a window m_cutScreen stays null, which FinishCut() treats as nothing to
    // cut; the pointer is returned all the same.
    if (!CancelRecording && context.CaptureWindow && m_cutWindow.WID >= 0)
        m_cutScreen = context.CaptureWindow(m_cutWindow);
    if (!m_cutAfterClick) {
        FinishCut();
        return;
    }
    // The pointer goes back to where the user clicked; the click itself stays the editor's.
    if (context.SimulateMouseMove)
        context.SimulateMouseMove(m_cutPoint.x(), m_cutPoint.y());
    m_backTimer.start();
}

// Last timed step after a click: handles pending events, in which Escape may still set
// CancelRecording, then puts the pointer on the clicked point a second time before cutting.
void TSmartClickDlg::PointerBackAgain()
{
    TEditorContext& context = EditorContext();
    QCoreApplication::processEvents();
    if (context.SimulateMouseMove)
        context.SimulateMouseMove(m_cutPoint.x(), m_cutPoint.y());
    FinishCut();
}

void TSmartClickDlg::FinishCut()
{
    TEditorContext& context = EditorContext();
    const bool cancelledBefore = CancelRecording;
    QImage cut;
    bool reduced = false;
    const int method = m_algoCombo->currentIndex() + 1;
    const bool feature = method == kMethodFeature;
    if (!cancelledBefore && !m_cutScreen.isNull() && context.SmartCaptureAtPoint && m_cutWindow.Bounds.width() > 0) {
        // The picture can have more pixels than the window has units. For a window 800 wide at x
        // 100 and a picture 1600 wide the scale is 2, so a click at x 150 falls on pixel 100. The
        // width check above keeps the divisor from being 0.
        const double scale = double(m_cutScreen.width()) / m_cutWindow.Bounds.width();
        const QPoint p(int(std::lround((m_cutPoint.x() - m_cutWindow.Bounds.left()) * scale)),
                       int(std::lround((m_cutPoint.y() - m_cutWindow.Bounds.top()) * scale)));
        const int slider = m_tolerance.ColorDifEdit->value();
        // For pixels the halved slider is taken as a percentage of 255. If HalveTolerance() gives
        // 20, t is 51 and the loop tries 51, 41, 31, 21, 11, 1 and 0 until a cut is found. Feature
        // search uses the slider value as it is and tries once.
        double t = feature ? slider : HalveTolerance(slider) / 100.0 * 255.0;
        for (;;) {
            cut = context.SmartCaptureAtPoint(m_cutScreen, p, &CancelRecording, DefUseGreyScaleForClicks, method,
                                              float(std::lround(t)));
            if (!cut.isNull() || feature || t <= 0 || CancelRecording)
                break;
            t = std::max(0.0, t - 10);
        }
        if (!cut.isNull() && !feature) {
            // Converts the tolerance that worked back to slider units: 31 gives 12 percent, which
            // then goes through DoubleTolerance(). The comparison below lets the slider be lowered
            // but not raised.
            const int lowered = DoubleTolerance(std::int32_t(std::lround(t * 100.0 / 255.0)));
            if (slider > lowered) {
                m_tolerance.ColorDifEdit->setValue(lowered);
                reduced = true;
            }
        }
    }
    m_cutScreen = QImage();
    // Read again, since Escape can arrive while the cut is computed; a cut found by then is
    // dropped.
    const bool cancelled = CancelRecording;
    if (!cut.isNull() && !cancelled) {
        // Recording ends here on success. After a failure it stays on, so the next click can try
        // again.
        BlockMouseKeys(false);
        SetRecording(false);
        m_recTimer.stop();
        SetPicture(cut);
        if (reduced) {
            m_tolerance.WarnDifImg->setToolTip(UiText(kTextReduced));
            m_tolerance.WarnDifImg->show();
            if (IDialogService* dialogs = context.DialogService)
                dialogs->ShowBubbleHint(UiText(kTextReduced), m_tolerance.ColorDifEdit, TPlacement::Right);
        }
        SetStatus(UiText(kTextSuccess), TStatusImage::Success);
    } else {
        SetPicture(QImage());
        // On cancel the prompt set by SetState() below is shown instead.
        if (!cancelled)
            SetStatus(UiText(kTextFailed), TStatusImage::Warning);
    }
    if (cancelled) {
        SetState(TRecordingState::rsClick);
    } else {
        fState = TRecordingState::rsClick; // silently: the result text stays
        // SetState() was bypassed, so the marker is hidden by hand.
        if (context.HidePositionMarker)
            context.HidePositionMarker();
    }
    CancelRecording = false;
}

void TSmartClickDlg::SetPicture(const QImage& Picture)
{
    fSelectedImage = Picture;
    m_hasImage = !Picture.isNull();
    m_imageChanged = m_hasImage;
    m_redoBtn->setVisible(m_hasImage);
    // The rule for the Test button reads m_hasImage, so it is evaluated again after the change.
    RefreshRules();
    m_imageBtn->update();
}

void TSmartClickDlg::PaintBox(QPainter& Canvas, const QRect& Box)
{
    if (Recording()) {
        const QPixmap icon = EditorIcon(RecAnimIndex == 0 ? TEditorIcon::Recording : TEditorIcon::Recording2, 32);
        // Each paint shows the other icon; m_recTimer supplies the repaints, and an extra repaint
        // advances the animation too.
        RecAnimIndex = 1 - RecAnimIndex;
        QRect r(0, 0, 32, 32);
        r.moveCenter(Box.center());
        Canvas.drawPixmap(r, icon);
        return;
    }
    if (m_hasImage) {
        PaintPictureFitted(Canvas, Box, fSelectedImage);
        return;
    }
    QFont font = Canvas.font();
    font.setBold(true);
    font.setPointSize(14);
    Canvas.save();
    Canvas.setFont(font);
    Canvas.setPen(kErrorColor);
    Canvas.drawText(Box, Qt::AlignCenter | Qt::TextWordWrap, UiText(kTextNotDefined));
    Canvas.restore();
}

} // namespace qv
