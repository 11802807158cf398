// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/PixelDlg.h"

#include "dialogs/EditorContext.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/MouseCapture.h"
#include "dialogs/SearchFrame.h"
#include "model/DesktopUtils.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace qv {

namespace {
// Builds the pixel colour editor and takes pixels from the screen into its fields. While
// following, RecTimerTimer passes each new pointer position to TakePixel, and ReadPixel then fills
// in the colour; the action itself is not written. A hot key or click goes through
// CaptureByHotkey, which ends the following and runs the longer chain TakePixel, ReadPixel,
// PointerBack, CaptureDone, at whose end the action is saved and its marker shown. Both paths
// share m_readTimer and m_takePoint, and m_takeMoved tells ReadPixel which one it serves.
constexpr int kKind = 9;
constexpr int kTextCaption = 790;
constexpr int kTextTimeoutGroup = 791;
constexpr int kTextColor = 792;
constexpr int kTextHotkeyHint = 793;
constexpr int kTextDefineHint = 794;
constexpr int kTextPixelGroup = 801;
constexpr int kTextFoundGroup = 802;
constexpr int kTextTolerance = 803;
constexpr int kTextDescription = 805;

QString colorText(std::uint32_t color)
{
    // Zero padding keeps six digits, so blue gives "0000FF" and the "FF" that ColorOfText puts in
    // front lands in the alpha byte.
    return QStringLiteral("%1").arg(StripAlpha(color), 6, 16, QLatin1Char('0')).toUpper();
}
} // namespace

TPixelDlg::TPixelDlg(QWidget* parent)
    : TMacroDlg(parent)
{
    setObjectName(QStringLiteral("PixelDlg"));
    setWindowTitle(UiText(kTextCaption));
    SetTag(this, kTextCaption);
    FormBuilder form(*this);
    form.label("Label2", kTextDescription)->setWordWrap(true);

    FormBuilder pixel = form.group("PixelGroup", kTextPixelGroup);
    FormBuilder posRow = pixel.row();
    const PositionEdits position = BuildPositionEdits(*this, posRow, "xLbl", "yLbl");
    m_xEdit = position.XEdit;
    m_yEdit = position.YEdit;
    posRow.label("ColorLbl", kTextColor);
    m_colorEdit = posRow.edit("ColorEdit");
    m_colorEdit->setMaxLength(6);
    m_colorEdit->setFixedWidth(m_colorEdit->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWW")) + 8);
    m_colorBtn = new QFrame;
    m_colorBtn->setFrameShape(QFrame::Box);
    m_colorBtn->setFixedSize(36, 20);
    // The swatch shows its palette's Window colour, which ColorEditChange sets; without the fill a
    // new colour would not be visible.
    m_colorBtn->setAutoFillBackground(true);
    posRow.add(m_colorBtn, "ColorBtn");
    posRow.stretch();
    m_hkLbl = pixel.label("HkLbl", 0);
    m_hkLbl->setWordWrap(true);
    FormBuilder tolRow = pixel.row();
    tolRow.label("TolLbl", kTextTolerance);
    m_colorDifEdit = tolRow.spin("ColorDifEdit", 0, 99);
    tolRow.label("TolLbl2", 0)->setText(QStringLiteral("%"));
    tolRow.stretch();

    FormBuilder found = form.group("FoundGroup", kTextFoundGroup);
    BuildFoundAndTimeoutRows(*this, form, found, kTextTimeoutGroup, kKind);
    form.stretch();

    addBinding(new NumberBinding(m_colorDifEdit, Slot::Whole(&TMacroAction::fParam4)));

    connect(m_colorEdit, &QLineEdit::textChanged, this, &TPixelDlg::ColorEditChange);
    new TCaptureKeyGuard(*this);
    m_recTimer.setInterval(RecIntervalMs);
    connect(&m_recTimer, &QTimer::timeout, this, &TPixelDlg::RecTimerTimer);
    m_readTimer.setSingleShot(true);
    m_readTimer.setInterval(ReadDelayMs);
    connect(&m_readTimer, &QTimer::timeout, this, &TPixelDlg::ReadPixel);
    m_backTimer.setSingleShot(true);
    m_backTimer.setInterval(BackDelayMs);
    connect(&m_backTimer, &QTimer::timeout, this, &TPixelDlg::PointerBack);
    setMinimumWidth(460);
}

std::uint32_t TPixelDlg::ColorOfText(const QString& text)
{
    bool ok = false;
    // "FF8000" is parsed as FFFF8000, opaque orange; text that is not hexadecimal gives 0.
    const std::uint32_t color = QString(QStringLiteral("FF") + text).toUInt(&ok, 16);
    return ok ? color : 0;
}

void TPixelDlg::ColorEditChange()
{
    const std::uint32_t color = ColorOfText(m_colorEdit->text());
    // Callers that set the text also call this directly, because textChanged stays silent when the
    // text is the same. The second call for one colour ends here.
    if (color == fCurColor)
        return;
    fCurColor = color;
    QPalette palette = m_colorBtn->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(StripAlpha(color)));
    m_colorBtn->setPalette(palette);
}

void TPixelDlg::LoadMacroAction()
{
    TMacroDlg::LoadMacroAction();
    if (const TMacroAction* action = MacroAction()) {
        m_colorEdit->setText(colorText(std::uint32_t(action->Param3())));
        ColorEditChange();
    }
}

void TPixelDlg::SaveMacroAction()
{
    TMacroDlg::SaveMacroAction();
    if (TMacroAction* action = MacroAction()) {
        action->SetActionType(kKind);
        // The alpha byte sets the sign bit, so FFFF8000 is stored as -32768; LoadMacroAction casts
        // it back to the same 32 bits.
        action->SetParam3(std::int32_t(fCurColor));
    }
}

void TPixelDlg::DoAfterLoad()
{
    const TExShortcut hotkey = EditorContext().CaptureHotkey;
    m_hkLbl->setText(hotkey != 0 ? UiText(kTextHotkeyHint).replace(QLatin1String("%s"), ShortcutToText(hotkey))
                                 : UiText(kTextDefineHint));
    LastShift = 0;
    // Must be set before ToggleRecording, which reads it to decide whether mouse clicks are
    // blocked.
    m_recordPosition = true;
    ToggleRecording();
}

void TPixelDlg::ToggleRecording()
{
    // The base call comes first because the click block and the timer both follow the Recording()
    // state it leaves. Once recording is off, the block is lifted as well.
    TMacroDlg::ToggleRecording();
    // A click on another program's window picks the pixel as the hot key does, and presses nothing there.
    SetHookBlockMouseKeys(Recording() && m_recordPosition);
    if (Recording())
        m_recTimer.start();
    else
        m_recTimer.stop();
}

void TPixelDlg::RecTimerTimer()
{
    if (!Recording()) {
        m_recTimer.stop();
        return;
    }
    const TEditorContext& context = EditorContext();
    // A tick during a pending take is dropped, so following can't replace m_takePoint before its
    // colour is read.
    if (!m_recordPosition || !context.GetMousePos || m_readTimer.isActive() || m_backTimer.isActive())
        return;
    const QPoint pos = context.GetMousePos();
    if (pos == LastPt)
        return;
    // Remembered even over an own window, so a resting pointer is handled once and its colour is
    // not read again until it moves.
    LastPt = pos;
    if (!context.IsOwnWindowAtPoint || !context.IsOwnWindowAtPoint(pos))
        TakePixel(pos, false);
}

void TPixelDlg::HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t, intptr_t, intptr_t Param4, bool)
{
    if (Action == THookActionType::ModifierChange) {
        // Key events are compared with the hot key using this state, so it has to follow every
        // modifier change.
        LastShift = HookModifiersToShiftState(THookModifiers(Param1));
    } else if (Action == THookActionType::MouseButton && Param1 == 0 && Param4 != 0 && m_recordPosition) {
        CaptureByHotkey(); // the prompt's "click the pixel"
    } else if (Action == THookActionType::Key && Param4 != 0) {
        // No capture hot key (0) captures nothing, not even the key whose word is 0.
        const TExShortcut hotkey = EditorContext().CaptureHotkey;
        if (hotkey != 0 && hotkey == MakeShortcut(std::uint8_t(Param1), LastShift))
            CaptureByHotkey();
    }
}

void TPixelDlg::CaptureByHotkey()
{
    const TEditorContext& context = EditorContext();
    // A capture under way is left to finish, but a pending read from following is replaced by this
    // one.
    if (!context.GetMousePos || (m_takeMoved && (m_readTimer.isActive() || m_backTimer.isActive())))
        return;
    const QPoint pos = context.GetMousePos();
    if (context.IsOwnWindowAtPoint && context.IsOwnWindowAtPoint(pos))
        return;
    // Cleared before TakePixel saves the flag, so PointerBack restores false and the pixel stays
    // frozen. The hot key can still take another.
    m_recordPosition = false;
    SetHookBlockMouseKeys(false); // frozen: clicks pass again
    TakePixel(pos, true);
}

void TPixelDlg::TakePixel(const QPoint& P, bool MovePointer)
{
    m_backTimer.stop();
    m_takePoint = P;
    m_takeMoved = MovePointer;
    if (MovePointer) {
        m_savedRecordPosition = m_recordPosition;
        m_recordPosition = false;
        if (const auto& move = EditorContext().SimulateMouseMove)
            move(ParkingXY, ParkingXY);
    }
    m_xEdit->setValue(P.x());
    m_yEdit->setValue(P.y());
    // Starting a running timer restarts it, so the colour is read a full ReadDelayMs after the
    // latest take.
    m_readTimer.start();
}

void TPixelDlg::ReadPixel()
{
    const TEditorContext& context = EditorContext();
    const std::uint32_t color = context.ScreenPixelColor ? context.ScreenPixelColor(m_takePoint.x(), m_takePoint.y()) : 0;
    m_colorEdit->setText(colorText(color));
    ColorEditChange();
    // A take from following ends here, with only the fields changed.
    if (!m_takeMoved)
        return;
    if (context.SimulateMouseMove)
        context.SimulateMouseMove(m_takePoint.x(), m_takePoint.y());
    m_backTimer.start();
}

void TPixelDlg::PointerBack()
{
    m_recordPosition = m_savedRecordPosition;
    CaptureDone();
}

void TPixelDlg::CaptureDone()
{
    // Saved first, because the overlay draws from the action and would otherwise get the previous
    // position and colour.
    SaveMacroAction();
    if (const auto& overlay = EditorContext().OnShowActionOverlay; overlay && MacroAction())
        overlay(*MacroAction());
}

} // namespace qv
