// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/RegionSelect.h"

#include "dialogs/EditorContext.h"
#include "dialogs/EditorIcons.h"
#include "dialogs/FormBuilder.h"
#include "dialogs/MacroDlg.h"
#include "model/DesktopUtils.h"
#include "model/Translate.h"
#include "model/i18n/ui/FormTranslator.h"
#include "platform/Displays.h"
#include "platform/Platform.h"
#include "platform/ScreenPixels.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

namespace qv {

namespace {

// Limits an action to a part of the screen and turns a mouse drag into the rectangle stored with
// it. The define button minimizes the windows, puts overlays over the displays and blocks the
// mouse keys; from then on the hook events given to HandleHookAction drive the capture until a
// button release or Escape ends it. A finished drag goes to the release handler or, after a short
// timer, to ApplySelection, which makes it fit the area kind and the storage form. The target
// window that ApplySelection finds is kept in the shared editor context, where the flash of the
// area reads it again.
constexpr int kTextRestrict = 1543;
constexpr int kTextFirstWhere = 882; // 882..885
constexpr int kWhereItems = 4;
constexpr int kTextDefine = 869;
constexpr int kTextShowRegion = 1335;
constexpr int kTextRegionHint = 1337;
constexpr char kShowRegionIcon[] = "RIBBON_ICON_31";
/// The smallest rectangle a drag defines, in points per side.
constexpr int kMinSelection = 2;

/// Stored codes by combo item; stored: never renumber.
constexpr int kAreaCodes[kWhereItems]{1, 3, 0, 2};


/// The global bounds of every display, in display order.
std::vector<QRect> displayBounds()
{
    std::vector<QRect> out;
    if (platform::PlatformServices* services = EditorContext().Platform; services && services->displays) {
        for (const platform::DisplayInfo& display : services->displays->displays())
            out.push_back(display.boundsPt);
        return out;
    }
    for (const platform::ScreenPixelArea& screen : platform::screenPixelAreas())
        out.push_back(screen.pixels);
    return out;
}

/// Text with each "%d" replaced by the next of values, in order.
QString fillNumbers(QString text, std::initializer_list<int> values)
{
    // Each pass searches from the start again: a number that was put in holds no "%d", so the
    // first hit is the next open place. Values left without a place are dropped.
    for (const int value : values) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(value));
    }
    return text.replace(QLatin1String("#10"), QLatin1String("\n"));
}

// Packs low into bits 0 to 15 and high into bits 16 to 31; 10 and 20 give 20 × 65536 + 10 =
// 1310730. The shift is done unsigned because a high half of 32768 or more reaches the sign bit.
// Larger values lose their upper bits, so WriteAreaRect brings them into 0..65535 with
// PackableArea first.
std::int32_t packHalves(int low, int high)
{
    return std::int32_t((std::uint32_t(high) & 0xFFFFu) << 16 | (std::uint32_t(low) & 0xFFFFu));
}

} // namespace

RegionRow BuildRegionRow(FormBuilder& into)
{
    FormBuilder row = into.row();
    RegionRow r;
    r.RestrictLbl = row.label("RestrictLbl", kTextRestrict);
    r.WhereCombo = row.combo("WhereCombo", kTextFirstWhere, kWhereItems);
    auto* define = new QPushButton(UiText(kTextDefine));
    r.RegionBtn = static_cast<QPushButton*>(row.add(define, "RegionBtn", kTextDefine));
    // Push buttons in a QDialog are auto-default, so Enter could start a capture instead of
    // accepting the editor.
    r.RegionBtn->setAutoDefault(false);
    auto* show = new QToolButton;
    show->setIcon(EditorResourceIcon(QLatin1String(kShowRegionIcon), 16));
    show->setToolTip(UiText(kTextShowRegion));
    show->setAutoRaise(true);
    r.ShowRectBtn = static_cast<QToolButton*>(row.add(show, "ShowRectBtn"));
    row.stretch();
    // Both start hidden; WhereComboChange shows them once an item that needs a rectangle is
    // chosen.
    r.RegionBtn->hide();
    r.ShowRectBtn->hide();
    return r;
}

// Looks the code up by the item's place in the combo: AreaOfFocusedWindow is item 3 and gives 2,
// FocusedWindow is item 2 and gives 0. A value outside the four items gives 1, the entire desktop.
int AreaCodeOfItem(TWhereItem item)
{
    const int index = int(item);
    return index >= 0 && index < kWhereItems ? kAreaCodes[index] : kAreaCodes[0];
}

TWhereItem ItemOfAreaCode(int code)
{
    for (int i = 0; i < kWhereItems; ++i)
        if (kAreaCodes[i] == code)
            return TWhereItem(i);
    return TWhereItem::EntireDesktop;
}

QRect PackableArea(const QRect& Rect)
{
    constexpr int kMax = 0xFFFF;
    if (Rect.width() <= 0 || Rect.height() <= 0)
        return {};
    // The edges are added in 64 bits, as x + width of two large ints could overflow. Right and
    // bottom are exclusive and stay put while left and top move up to 0: x -100 with width 300 has
    // its right edge at 200 and becomes x 0 with width 200.
    const qint64 right = qint64(Rect.x()) + Rect.width();
    const qint64 bottom = qint64(Rect.y()) + Rect.height();
    const int left = std::max(Rect.x(), 0);
    const int top = std::max(Rect.y(), 0);
    if (left > kMax || top > kMax || right <= left || bottom <= top)
        return {};
    return {left, top, int(std::min<qint64>(right - left, kMax)), int(std::min<qint64>(bottom - top, kMax))};
}

void WriteAreaRect(TMacroAction& action, const QRect& rect, TAreaStorage storage)
{
    if (storage == TAreaStorage::FullInts) {
        action.SetParam1(rect.x());
        action.SetParam2(rect.y());
        action.SetParam3(rect.width());
        action.SetParam4(rect.height());
    } else {
        // An area with nothing to pack comes back as an empty rectangle and is stored as two
        // zeros, which read back with width 0, the state of no rectangle defined.
        const QRect packed = PackableArea(rect);
        action.SetParam3(packHalves(packed.x(), packed.y()));
        action.SetParam4(packHalves(packed.width(), packed.height()));
    }
}

QRect ReadAreaRect(const TMacroAction& action, TAreaStorage storage)
{
    if (storage == TAreaStorage::FullInts)
        return {action.Param1(), action.Param2(), action.Param3(), action.Param4()};
    // Going through unsigned keeps large halves positive: a height of 40000 makes fParam4 negative
    // as a signed number, yet the shift gives 40000 again.
    const auto p3 = std::uint32_t(action.Param3());
    const auto p4 = std::uint32_t(action.Param4());
    return {int(p3 & 0xFFFFu), int(p3 >> 16), int(p4 & 0xFFFFu), int(p4 >> 16)};
}

// ---- the selector ----

TRegionSelector::TRegionSelector(TMacroDlg& dialog, const RegionRow& row, TAreaStorage storage, int restoreDelayMs)
    : m_dialog(dialog), m_row(row), m_storage(storage)
{
    m_recordTimer.setSingleShot(true);
    m_recordTimer.setInterval(RecordDelayMs);
    m_regionTimer.setSingleShot(true);
    m_regionTimer.setInterval(RegionDelayMs);
    m_restoreTimer.setSingleShot(true);
    m_restoreTimer.setInterval(restoreDelayMs);
    connect(&m_recordTimer, &QTimer::timeout, this, &TRegionSelector::RecordTimerTimer);
    connect(&m_regionTimer, &QTimer::timeout, this, &TRegionSelector::RegionTimerTimer);
    connect(&m_restoreTimer, &QTimer::timeout, this, &TRegionSelector::RestoreTimerTimer);
    // Index changes made by code arrive here as well as the user's. The row is brought up to date
    // before changed() goes out, so a listener finds the buttons matching the item.
    connect(m_row.WhereCombo, &QComboBox::currentIndexChanged, this, [this] {
        WhereComboChange();
        emit changed();
    });
    connect(m_row.RegionBtn, &QPushButton::clicked, this, &TRegionSelector::RegionBtnClick);
    connect(m_row.ShowRectBtn, &QToolButton::clicked, this, &TRegionSelector::ShowRectBtnClick);
}

TRegionSelector::~TRegionSelector()
{
    FreeOverlays();
    if (const auto& hide = EditorContext().HideRegionFlash)
        hide();
}

void TRegionSelector::load(const TMacroAction& action)
{
    // Read before the combo is set, because WhereComboChange takes the show button and the hint
    // from this rectangle.
    m_searchRect = ReadAreaRect(action, m_storage);
    const TWhereItem item =
        m_dialog.IsNewAction() ? TWhereItem::EntireDesktop : ItemOfAreaCode(action.ExtraData() & 0xFFFF);
    m_row.WhereCombo->setCurrentIndex(int(item));
    // The combo signals only a real change of index. The direct call covers an index that stays
    // the same while the rectangle is new.
    WhereComboChange();
}

void TRegionSelector::save(TMacroAction& action)
{
    // Replaces the low half and keeps the high one: 0x00050001 saved with AreaOfDesktop becomes
    // 0x00050003.
    action.SetExtraData(std::int32_t((std::uint32_t(action.ExtraData()) & 0xFFFF0000u) |
                                     std::uint32_t(AreaCodeOfItem(WhereItem()))));
    // Written for every item, so a rectangle defined earlier survives a switch to the entire
    // desktop.
    WriteAreaRect(action, m_searchRect, m_storage);
}

// A combo with nothing selected has index -1 and counts as the entire desktop.
TWhereItem TRegionSelector::WhereItem() const
{
    const int index = m_row.WhereCombo->currentIndex();
    return index >= 0 && index < kWhereItems ? TWhereItem(index) : TWhereItem::EntireDesktop;
}

void TRegionSelector::SetWhereItem(TWhereItem item)
{
    m_row.WhereCombo->setCurrentIndex(int(item));
    WhereComboChange();
}

// Takes the rectangle as given, without the size test or the cuts of ApplySelection, and emits no
// signal of its own. In the packed form save still cuts it.
void TRegionSelector::SetSearchRect(const QRect& rect)
{
    m_searchRect = rect;
    WhereComboChange();
}

void TRegionSelector::WhereComboChange()
{
    if (const auto& hide = EditorContext().HideRegionFlash)
        hide();
    const TWhereItem item = WhereItem();
    const bool area = item == TWhereItem::AreaOfDesktop || item == TWhereItem::AreaOfFocusedWindow;
    m_row.RegionBtn->setVisible(area);
    m_row.ShowRectBtn->setVisible(area && m_searchRect.width() > 0);
    RefreshHint();
    if (m_resetTestDisplay)
        m_resetTestDisplay();
}

void TRegionSelector::RefreshHint()
{
    const TWhereItem item = WhereItem();
    const bool area = item == TWhereItem::AreaOfDesktop || item == TWhereItem::AreaOfFocusedWindow;
    if (area && m_searchRect.width() > 0 && m_searchRect.height() > 0)
        m_row.RegionBtn->setToolTip(fillNumbers(UiText(kTextRegionHint), {m_searchRect.x(), m_searchRect.y(),
                                                                          m_searchRect.width(), m_searchRect.height()}));
    else
        m_row.RegionBtn->setToolTip(QString());
}

// ---- the capture ----

void TRegionSelector::RegionBtnClick()
{
    const TEditorContext& context = EditorContext();
    if (context.HideRegionFlash)
        context.HideRegionFlash();
    if (fIsRecordingDesktop)
        return;
    SetIsSelecting(false);
    FreeOverlays(); // any left over
    if (context.MinimizeWindows)
        context.MinimizeWindows(m_dialog, true);
    LastShift = 0;
    // Set directly, because SetIsRecordingDesktop does work only for the end of a capture. From
    // here on HandleHookAction claims the hook events.
    fIsRecordingDesktop = true;
    m_dialog.SetRecording(true);
    m_dialog.SetHookBlockMouseKeys(true); // the drag presses nothing in the windows under the overlays
    if (context.ShowSelectOverlay)
        for (const QRect& bounds : displayBounds())
            if (std::unique_ptr<ISelectOverlay> overlay = context.ShowSelectOverlay(bounds))
                SelForms.push_back(std::move(overlay));
    m_recordTimer.start();
}

void TRegionSelector::RecordTimerTimer()
{
    const TEditorContext& context = EditorContext();
    if (!fIsRecordingDesktop || !context.GetMousePos)
        return;
    StartPt = context.GetMousePos();
    if (context.SimulateMouseMove)
        context.SimulateMouseMove(StartPt.x() + 1, StartPt.y() + 1);
}

// Two flags give the states: while only fIsRecordingDesktop is set the pointer is followed, a
// press of button 0 adds fIsSelecting and begins the drag, and a release ends both. For a button
// event Param1 is the button and a nonzero Param4 a press; for a move Param1 and Param2 are the
// position. Events without an effect here are claimed too.
bool TRegionSelector::HandleHookAction(THookActionType Action, intptr_t Param1, intptr_t Param2, intptr_t,
                                       intptr_t Param4, bool)
{
    if (!fIsRecordingDesktop)
        return false;
    switch (Action) {
    case THookActionType::MouseMove:
        PointerMove(QPoint(int(Param1), int(Param2)));
        break;
    case THookActionType::ModifierChange: {
        const TLxbShiftState shift = HookModifiersToShiftState(THookModifiers(Param1));
        if ((shift & LxbShift::Control) != (LastShift & LxbShift::Control)) {
            FromPt = EndPt; // switching the precision never makes the corner jump
            FromOrigPt = LastPt;
        }
        LastShift = shift;
        break;
    }
    case THookActionType::MouseButton:
        // During a drag the release of whichever button ends it. Without a drag only a button
        // other than 0 ends the capture, with nothing applied; a release of button 0 is passed
        // over, as its press was not taken as the start of a drag.
        if (Param4 == 0 && (fIsSelecting || Param1 != 0)) {
            const bool wasDragging = fIsSelecting;
            SetIsRecordingDesktop(false);
            if (wasDragging) {
                SetIsSelecting(false);
                // m_selRect outlives the drag, being cleared only when the next one starts, so the
                // timer can still apply it after its delay.
                if (m_releaseHandler)
                    m_releaseHandler(m_selRect);
                else
                    m_regionTimer.start();
            }
        } else if (Param1 == 0 && Param4 != 0 && !fIsSelecting) {
            // The drag starts at the last position PointerMove noted, since no position is read
            // from the press. This is why RecordTimer brings about a first move.
            SetIsSelecting(true);
        }
        break;
    case THookActionType::Key:
        if (Param1 == EscapeKey && Param4 != 0)
            CancelCapture();
        break;
    case THookActionType::MouseWheel:
        break;
    }
    return true;
}

void TRegionSelector::PointerMove(const QPoint& P)
{
    // Before the press all reference points follow the pointer, so the drag begins without an
    // offset.
    if (!fIsSelecting) {
        StartPt = EndPt = FromPt = FromOrigPt = LastPt = P;
        return;
    }
    // With Control held, a pointer move from 100 to 116 moves the corner by 16 / 1.6 = 10, to 110.
    // Letting go of Control makes 110 and 116 the new reference pair, so a pointer at 120 then
    // gives 110 + 4 = 114.
    if (LastShift & LxbShift::Control)
        EndPt = QPoint(FromPt.x() - qRound((FromOrigPt.x() - P.x()) / PrecisionFactor),
                       FromPt.y() - qRound((FromOrigPt.y() - P.y()) / PrecisionFactor));
    else
        EndPt = FromPt + (P - FromOrigPt);
    LastPt = P;
    if (!m_dialog.Recording())
        return;
    const QPoint topLeft(std::min(StartPt.x(), EndPt.x()), std::min(StartPt.y(), EndPt.y()));
    const QPoint bottomRight(std::max(StartPt.x(), EndPt.x()), std::max(StartPt.y(), EndPt.y()));
    // The size is the plain difference of the corners: 100 to 150 is 50 wide. A QRect built from
    // the two points would count both ends and give 51.
    m_selRect = QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
    for (const auto& overlay : SelForms)
        overlay->UpdateSelection(m_selRect);
}

// Neither RegionTimer nor the release handler is reached on this way out, so SearchRect stays as
// it was. The restore timer still runs and brings the windows back.
void TRegionSelector::CancelCapture()
{
    if (!fIsRecordingDesktop)
        return;
    SetIsRecordingDesktop(false);
    SetIsSelecting(false);
}

void TRegionSelector::SetIsRecordingDesktop(bool value)
{
    // Makes the clean-up below run once per capture, however many paths ask for its end.
    if (value == fIsRecordingDesktop)
        return;
    fIsRecordingDesktop = value;
    if (value)
        return;
    m_recordTimer.stop();
    m_dialog.SetHookBlockMouseKeys(false);
    m_dialog.SetRecording(false);
    // The overlays of a running drag go with the drag (SetIsSelecting(false)); the user's own release of the
    // button reaches whatever window is below, so no release is synthesised here.
    if (!fIsSelecting)
        FreeOverlays();
    m_restoreTimer.start();
}

void TRegionSelector::SetIsSelecting(bool value)
{
    fIsSelecting = value;
    if (value) {
        // A press and release without a move between them thus leaves an empty rectangle, which
        // ApplySelection refuses as too small.
        m_selRect = QRect();
        for (const auto& overlay : SelForms)
            overlay->SetIsSelecting(true);
    } else {
        FreeOverlays();
    }
}

void TRegionSelector::FreeOverlays()
{
    SelForms.clear();
}

void TRegionSelector::RestoreTimerTimer()
{
    const TEditorContext& context = EditorContext();
    if (context.MinimizeWindows)
        context.MinimizeWindows(m_dialog, false);
    if (context.ActivateProcess)
        context.ActivateProcess(QCoreApplication::applicationPid());
}

void TRegionSelector::RegionTimerTimer()
{
    ApplySelection(m_selRect);
}

void TRegionSelector::ApplySelection(const QRect& SelRect)
{
    if (SelRect.width() < kMinSelection || SelRect.height() < kMinSelection)
        return;
    TEditorContext& context = EditorContext();
    QRect applied;
    if (WhereItem() == TWhereItem::AreaOfDesktop) {
        applied = SelRect;
    } else {
        const QPoint centre(SelRect.x() + SelRect.width() / 2, SelRect.y() + SelRect.height() / 2);
        // Kept in the context because ShowRectBtnClick needs the same corner to turn the relative
        // rectangle back into screen points.
        context.TargetWindow = context.WindowAtPoint ? context.WindowAtPoint(centre) : TOSXWindowInfo{};
        const QRect window = context.TargetWindow.Bounds;
        // With the window at (50, 80), 400 × 300 in size, a selection at (30, 100) of 200 × 100 is
        // cut to (50, 100), 180 × 100, and stored as (0, 20), 180 × 100.
        const QRect cut = SelRect.intersected(window);
        applied = cut.isEmpty() ? QRect() : cut.translated(-window.topLeft());
    }
    if (m_storage == TAreaStorage::PackedHalves) {
        // What the packed halves cannot hold (a display left of or above the main one) is left out, so that
        // what is stored, shown and played is one and the same place.
        applied = PackableArea(applied);
        // Tested again after the cut: a drag from x -99 with width 100 passes the first test but
        // keeps a width of 1 here. The earlier SearchRect then stays.
        if (applied.width() < kMinSelection || applied.height() < kMinSelection)
            return;
    }
    m_searchRect = applied;
    m_row.ShowRectBtn->setVisible(true);
    RefreshHint();
    if (m_resetTestDisplay)
        m_resetTestDisplay();
    // Signalled last, so that listeners read the new rectangle and a row that already shows it.
    emit regionApplied();
    emit changed();
}

void TRegionSelector::ShowRectBtnClick()
{
    const TEditorContext& context = EditorContext();
    // A copy, as the move to screen points must not change the stored relative rectangle.
    QRect rect = m_searchRect;
    if (WhereItem() == TWhereItem::AreaOfFocusedWindow)
        rect.translate(context.TargetWindow.Bounds.topLeft());
    if (context.ShowRegionFlash)
        context.ShowRegionFlash(rect, FlashColor, nullptr);
}

} // namespace qv
