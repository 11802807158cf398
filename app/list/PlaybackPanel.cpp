// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/list/PlaybackPanel.h"

#include "app/list/ActionListController.h"
#include "engine/screen/ScreenUtils.h"
#include "model/BitWise.h"
#include "model/MacroActions.h"
#include "model/Translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QSpinBox>

namespace qv {

namespace {
/// Bits of the document's option word (stored: never renumber).
constexpr int kCountdownBit = 9;
// Each of the bits 10..14 stands for one after-playback item: item 1 is bit 10 and item 5 is bit
// 14. Item 0 has no bit of its own.
constexpr int kFirstAfterPlayBit = 10;
constexpr int kLastAfterPlayBit = 14;
/// Text numbers of the path-mode and after-playback items, in item order.
constexpr int kPathModeTexts[] = {550, 551, 552, 553};
// The position here is the item number, so entry 0 belongs to "no bit set" and entries 1..5 follow
// bits 10..14. Reordering the texts would make the combo store another action than it shows.
constexpr int kAfterPlayTexts[] = {527, 528, 529, 530, 531, 532};
constexpr int kCountdownText = 526;

void modified(ActionListController& list)
{
    // The hook is optional; without it the new value is still stored.
    if (list.Hooks().SetModified)
        list.Hooks().SetModified(true);
}
} // namespace

// Item and bit differ by 9. The search runs upwards, so the lowest bit wins when several are set:
// 0x1800 holds bits 11 and 12 and gives item 2.
int AfterPlayItem(std::uint16_t optionWord) noexcept
{
    for (int bit = kFirstAfterPlayBit; bit <= kLastAfterPlayBit; ++bit)
        if (IsBitSet(optionWord, bit))
            return bit - 9;
    return 0;
}

// The new bits are built in an empty word and then copied over the old ones, so an earlier choice
// does not stay set beside the new one. Item 3 with the countdown on gives bits 9 and 12, which is
// 0x1200.
std::uint16_t WithAfterPlay(std::uint16_t optionWord, int item, bool countdown) noexcept
{
    std::uint32_t word = 0;
    word = SetBitState(word, kCountdownBit, countdown);
    // Item 0 must stay out: 9 + 0 is the countdown bit. The upper limit is 14 - 9 = 5, and an
    // index of -1 from a combo without a selection also sets no item bit.
    if (item > 0 && item <= kLastAfterPlayBit - 9)
        word = SetBit(word, 9 + item);
    // The parameter is the function's own copy, so the caller's word does not change until it
    // stores the result.
    CopyAfterPlayBits(std::uint16_t(word), optionWord);
    return optionWord;
}

QPoint RelativeOrigin(bool Relative, platform::IDisplays& displays)
{
    return Relative ? GetDesktopRect(displays).topLeft() : QPoint(0, 0);
}

void SetSpeed(ActionListController& list, int value)
{
    TMacroFile* doc = list.Document();
    // An equal value ends here, so it neither calls a hook nor marks the document modified.
    if (!doc || doc->Speed() == value)
        return;
    // Stored before the hooks run, so that a hook reading the document finds the new speed.
    doc->SetSpeed(value);
    if (list.Hooks().UpdateStatus)
        list.Hooks().UpdateStatus();
    modified(list);
}

void SetPathMode(ActionListController& list, int value)
{
    TMacroFile* doc = list.Document();
    // The range is checked before the cast below, so a number outside the known modes never
    // becomes a TPathMode.
    if (!doc || value < kPathModeAsRecorded || value > kPathModeNatural || doc->PathMode() == value)
        return;
    doc->SetPathMode(TPathMode(value));
    if (list.Hooks().UpdateStatus)
        list.Hooks().UpdateStatus();
    modified(list);
}

void SetDocRepeatCount(ActionListController& list, int value)
{
    TMacroFile* doc = list.Document();
    if (!doc || doc->DocRepeatCount() == value)
        return;
    doc->SetDocRepeatCount(value);
    modified(list);
}

bool ViewFilterShown(const ActionListController& list, ViewFilter filter)
{
    const TMacroFile* doc = list.Document();
    // Without a document every filter counts as shown, so the panel ticks all six boxes.
    if (!doc)
        return true;
    switch (filter) {
    case ViewFilter::MouseMoves: return doc->ShowMouseMoves();
    case ViewFilter::MouseClicks: return doc->ShowMouseClicks();
    case ViewFilter::Keys: return doc->ShowKeys();
    case ViewFilter::Sleeps: return doc->ShowSleeps();
    case ViewFilter::Focus: return doc->ShowFocus();
    case ViewFilter::Notifs: return doc->ShowNotifs();
    }
    return true;
}

void SetViewFilter(ActionListController& list, ViewFilter filter, bool show)
{
    TMacroFile* doc = list.Document();
    if (!doc)
        return;
    // The flag is stored first, because the call below has to work with the new state.
    switch (filter) {
    case ViewFilter::MouseMoves: doc->SetShowMouseMoves(show); break;
    case ViewFilter::MouseClicks: doc->SetShowMouseClicks(show); break;
    case ViewFilter::Keys: doc->SetShowKeys(show); break;
    case ViewFilter::Sleeps: doc->SetShowSleeps(show); break;
    case ViewFilter::Focus: doc->SetShowFocus(show); break;
    case ViewFilter::Notifs: doc->SetShowNotifs(show); break;
    }
    // Always, also without a change: the filter properties mark the document whenever recording is allowed.
    list.DoViewFilterChanged();
}

// ---- The panel ----

PlaybackPanel::PlaybackPanel(ActionListController& list, QWidget* parent) : QWidget(parent), m_list(list)
{
    setObjectName(QStringLiteral("PlaybackPanel"));
    // Two rows, so that a window of the default width shows every text: the playback values and the
    // after-playback action, then the six view filters.
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(12, 4, 12, 4);
    rows->setSpacing(4);
    auto* layout = new QHBoxLayout;
    layout->setSpacing(6);
    auto* filterRow = new QHBoxLayout;
    filterRow->setSpacing(8);
    // Both rows are created without a parent; addLayout hands them to the outer layout, which then
    // owns them.
    rows->addLayout(layout);
    rows->addLayout(filterRow);
    auto spin = [this](const char* name, int min, int max) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QLatin1String(name));
        box->setRange(min, max);
        return box;
    };
    auto check = [this](const char* name) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    SpeedSelEdit = spin("SpeedSelEdit", 1, 10000);
    SpeedSelEdit->setSuffix(QStringLiteral(" %"));
    PathSelCombo = new QComboBox(this);
    PathSelCombo->setObjectName(QStringLiteral("PathSelCombo"));
    CountSelEdit = spin("CountSelEdit", 0, 1000000);
    ShowMouseMovesCheck = check("ShowMouseMovesCheck");
    ShowMouseClicksCheck = check("ShowMouseClicksCheck");
    ShowKeysCheck = check("ShowKeysCheck");
    ShowSleepsCheck = check("ShowSleepsCheck");
    ShowFocusCheck = check("ShowFocusCheck");
    ShowNotifCheck = check("ShowNotifCheck");
    AfterPlayCombo = new QComboBox(this);
    AfterPlayCombo->setObjectName(QStringLiteral("AfterPlayCombo"));
    CountdownCheck = check("CountdownCheck");
    // No handler is connected yet, so this tick writes nothing to a document.
    CountdownCheck->setChecked(true);
    // The items change with the language and the look's style sheet changes their padding: keep both
    // combos as wide as their longest item, not as the first picture had them.
    for (QComboBox* combo : {PathSelCombo, AfterPlayCombo})
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (QWidget* w : {static_cast<QWidget*>(SpeedSelEdit), static_cast<QWidget*>(PathSelCombo),
                       static_cast<QWidget*>(CountSelEdit)})
        layout->addWidget(w);
    for (QCheckBox* box : {ShowMouseMovesCheck, ShowMouseClicksCheck, ShowKeysCheck, ShowSleepsCheck,
                           ShowFocusCheck, ShowNotifCheck})
        filterRow->addWidget(box);
    filterRow->addStretch(1);
    layout->addSpacing(16);
    layout->addWidget(AfterPlayCombo);
    layout->addWidget(CountdownCheck);
    layout->addStretch(1);
    // The combos need their items before UpdatePlaybackControls below can select one: an index set
    // on an empty combo has no effect.
    Retranslate();

    // Typed values count at once; a text that is not a number leaves the value as it was.
    connect(SpeedSelEdit, &QSpinBox::valueChanged, this, [this](int v) {
        if (!SkipUI)
            SetSpeed(m_list, v);
    });
    connect(CountSelEdit, &QSpinBox::valueChanged, this, [this](int v) {
        if (!SkipUI)
            SetDocRepeatCount(m_list, v);
    });
    connect(PathSelCombo, &QComboBox::currentIndexChanged, this, [this](int item) {
        // The item index is passed on as the path mode itself. An emptied combo reports -1, which
        // is no mode.
        if (!SkipUI && item >= 0)
            SetPathMode(m_list, item);
    });
    const std::pair<QCheckBox*, ViewFilter> filters[] = {
        {ShowMouseMovesCheck, ViewFilter::MouseMoves}, {ShowMouseClicksCheck, ViewFilter::MouseClicks},
        {ShowKeysCheck, ViewFilter::Keys},             {ShowSleepsCheck, ViewFilter::Sleeps},
        {ShowFocusCheck, ViewFilter::Focus},           {ShowNotifCheck, ViewFilter::Notifs},
    };
    // The handler keeps its own copy of the filter, because the table is local to the constructor.
    for (const auto& [box, filter] : filters)
        connect(box, &QCheckBox::toggled, this, [this, filter = filter](bool on) { filterChanged(filter, on); });
    connect(AfterPlayCombo, &QComboBox::currentIndexChanged, this, [this] { AfterPlayComboChange(); });
    connect(CountdownCheck, &QCheckBox::toggled, this, [this] { CountdownCheckChange(); });
    connect(&m_list, &ActionListController::PlaybackControlsChanged, this, &PlaybackPanel::UpdatePlaybackControls);
    UpdatePlaybackControls();
}

void PlaybackPanel::Retranslate()
{
    // The earlier state is put back at the end instead of false, so a call made while the panel is
    // being filled leaves the guard on.
    const bool skip = SkipUI;
    // Clearing a combo reports index -1 and its first new item reports 0. Unguarded, the handlers
    // would take these for choices of the user and write them to the document.
    SkipUI = true;
    auto fill = [](QComboBox* combo, const auto& texts) {
        const int item = combo->currentIndex();
        combo->clear();
        for (int id : texts)
            combo->addItem(UiText(id));
        // The choice survives the refill by its number: item 3 is item 3 again in the new
        // language. On the first fill there was no selection (-1), so item 0 is taken.
        combo->setCurrentIndex(std::max(item, 0));
    };
    fill(PathSelCombo, kPathModeTexts);
    fill(AfterPlayCombo, kAfterPlayTexts);
    CountdownCheck->setText(UiText(kCountdownText));
    // The filter boxes have no numbered texts; these are the program's own.
    ShowMouseMovesCheck->setText(tr("Mouse moves"));
    ShowMouseClicksCheck->setText(tr("Clicks"));
    ShowKeysCheck->setText(tr("Keys"));
    ShowSleepsCheck->setText(tr("Waits"));
    ShowFocusCheck->setText(tr("Windows"));
    ShowNotifCheck->setText(tr("Notifications"));
    // The boxes without a caption are named for screen readers (and the scenarios that find them).
    SpeedSelEdit->setAccessibleName(tr("Playback speed"));
    PathSelCombo->setAccessibleName(tr("Mouse path"));
    CountSelEdit->setAccessibleName(tr("Repetitions"));
    AfterPlayCombo->setAccessibleName(tr("After playback"));
    SkipUI = skip;
}

void PlaybackPanel::UpdatePlaybackControls()
{
    const TMacroFile* doc = m_list.Document();
    // The Qt setters below send the same change signals as the user's input; the guard keeps them
    // from being written back and marking the document modified.
    SkipUI = true;
    // Without a document these four controls keep their last values.
    if (doc) {
        // A spin box clamps to its range: a stored speed of 20000 shows as 10000, while the
        // document keeps 20000.
        SpeedSelEdit->setValue(doc->Speed());
        // A mode beyond the last known one shows as item 0; the stored mode stays.
        PathSelCombo->setCurrentIndex(doc->PathMode() <= kPathModeNatural ? doc->PathMode() : 0);
        CountSelEdit->setValue(doc->DocRepeatCount());
        AfterPlayCombo->setCurrentIndex(AfterPlayItem(doc->CmdExtraData()));
    }
    ShowMouseMovesCheck->setChecked(ViewFilterShown(m_list, ViewFilter::MouseMoves));
    ShowMouseClicksCheck->setChecked(ViewFilterShown(m_list, ViewFilter::MouseClicks));
    ShowKeysCheck->setChecked(ViewFilterShown(m_list, ViewFilter::Keys));
    ShowSleepsCheck->setChecked(ViewFilterShown(m_list, ViewFilter::Sleeps));
    ShowFocusCheck->setChecked(ViewFilterShown(m_list, ViewFilter::Focus));
    ShowNotifCheck->setChecked(ViewFilterShown(m_list, ViewFilter::Notifs));
    CountdownCheck->setChecked(GetShowCountdown());
    SkipUI = false;
}

void PlaybackPanel::filterChanged(ViewFilter filter, bool show)
{
    if (!SkipUI)
        SetViewFilter(m_list, filter, show);
}

void PlaybackPanel::AfterPlayComboChange()
{
    TMacroFile* doc = m_list.Document();
    if (SkipUI || !doc)
        return;
    // The countdown box is passed along because bits 9..14 are replaced together.
    doc->SetCmdExtraData(WithAfterPlay(doc->CmdExtraData(), AfterPlayCombo->currentIndex(),
                                       CountdownCheck->isChecked()));
    modified(m_list);
}

void PlaybackPanel::CountdownCheckChange()
{
    TMacroFile* doc = m_list.Document();
    if (SkipUI || !doc)
        return;
    // Changes bit 9 alone, so the chosen item stays: unticking turns 0x1200 into 0x1000, still
    // item 3.
    doc->SetCmdExtraData(
        std::uint16_t(SetBitState(doc->CmdExtraData(), kCountdownBit, CountdownCheck->isChecked())));
    modified(m_list);
}

} // namespace qv
