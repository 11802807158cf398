// SPDX-License-Identifier: GPL-3.0-or-later
// Playback status and timing: status bar texts, row countdowns and loop texts, the play-time estimate and the
// hints around a playback.
#include "engine/play/Player.h"

#include "engine/play/ActionKindIds.h"
#include "model/ActionListTexts.h"
#include "model/ParamModifiers.h"
#include "model/i18n/Translator.h"
#include "platform/Platform.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

namespace {

QString T(int id)
{
    return Translator().TranslateStr(id);
}

/// Hint kinds of the hint panel that the playback shows or keeps.
constexpr int kHintDisplayConfig = Player::kDisplayHintTag;
constexpr int kHintMissingFiles = 1;
constexpr int kHintWait = 2;
constexpr int kHintKeep = 6;
constexpr int kHintMissingLoop = 8;

/// The long-wait hint follows the countdown of these kinds after 5 s.
bool showsLongWaitHint(int kind)
{
    return kind == ak::WindowChange || kind == ak::SearchImage || kind == ak::SmartClick || kind == ak::OcrSearch ||
           kind == ak::GetText || kind == ak::WaitScreenChange;
}

/// Estimates saturate here instead of overflowing: nested repeats of large counts multiply quickly (four
/// nested blocks of 65,535 passes exceed 64 bits), and such an estimate only has to read "very long".
constexpr int64_t kEstimateCapMs = std::numeric_limits<int64_t>::max() / 2;

int64_t capped(int64_t ms)
{
    return std::min(ms, kEstimateCapMs);
}

int64_t cappedProduct(int64_t a, int64_t b)
{
    int64_t r = 0;
    return __builtin_mul_overflow(a, b, &r) ? kEstimateCapMs : capped(r);
}

/// How many actions ahead the estimate's walk prefetches.
constexpr int kPrefetchActions = 12;

int64_t roundUpToSecond(int64_t ms)
{
    return ms <= 0 ? 0 : capped(ms) / 1000 * 1000 + (ms % 1000 != 0 ? 1000 : 0);
}

/// The first non-random list modifier whose position is still at most 2, depth first.
bool findMissingLoop(const MacroActionList& list)
{
    for (const auto& act : list) {
        const int kind = act->ActionType();
        if ((kind == ak::ParamFromList || kind == ak::VariableFromList) && act->Param3() != 2 && act->Count() <= 2)
            return true;
        if (findMissingLoop(act->TrueSubActions()) || findMissingLoop(act->FalseSubActions()))
            return true;
    }
    return false;
}

} // namespace

/// One estimate over a document that does not change meanwhile: the shares of the actions are summed once
/// into running sums, so a block (From..To, also a repeat's) costs two look-ups and the whole estimate is
/// linear in the length of the document, however many repeat blocks it holds. The same single walk notes
/// the first action of every label: a repeat only counts a target before it, and those are noted by the
/// time its turn comes, so no second pass over a long document looks for labels.
class PlayTimeEstimate
{
public:
    PlayTimeEstimate(Player& player, TMacroFile* doc) : m_player(player), m_doc(doc)
    {
        // Neither the list filter nor the speed changes during one estimate: asked once, not per action.
        for (int kind = kActionTypeNone; kind < kFirstKindNotKept; ++kind)
            m_kindShown[std::size_t(kind - kActionTypeNone)] = Player::IsKindShown(doc, kind);
        m_usualSpeed = Player::EffectiveSpeed(doc) == 100;
    }

    /// Milliseconds of From..To, not rounded.
    int64_t range(int from, int to)
    {
        from = std::max(from, 0);
        to = std::min(to, m_doc->ActionList().Count() - 1);
        if (from > to)
            return 0;
        sumUpTo(to + 1);
        const Wide sum = m_sums[std::size_t(to) + 1] - m_sums[std::size_t(from)];
        return int64_t(std::clamp<Wide>(sum, -kEstimateCapMs, kEstimateCapMs));
    }

    int64_t repeat(TMacroAction* act, int index)
    {
        // A label first carried at or behind the repeat is not noted yet: no target before it either way.
        const int target = m_doc->FindActionWithLabelEx(act->GetFieldValueText(Field::TargetLabel), index, m_labels);
        if (target < 0 || target >= index)
            return 0;
        const int64_t value = act->GetFieldValueInt(Field::Delay);
        switch (act->Param1()) {
        case 0:
            return cappedProduct(value, 1000);
        case 3: {
            const QDateTime now = m_player.Services().clock->now();
            const QDateTime from = m_player.PlayStartTime.isValid() ? m_player.PlayStartTime : now;
            return std::max<int64_t>(0, now.msecsTo(Player::NextTimeOfDay(value, from)));
        }
        default:
            return cappedProduct(value, roundUpToSecond(range(target, index - 1)));
        }
    }

    /// The estimate met a repeat action: it depends on modifiers and the time of day and may change while a
    /// playback runs.
    [[nodiscard]] bool dynamic() const { return m_dynamic; }

    /// Whether some visible action is a breakpoint (TMacroFile::HasBreakpoints), noted on the way when the
    /// estimate has read every action; nullopt when it has read only some.
    [[nodiscard]] std::optional<bool> hasBreakpoints() const
    {
        if (int(m_sums.size()) <= m_doc->ActionList().Count() && m_doc->ActionList().Count() > 0)
            return std::nullopt;
        return m_breakpoint;
    }

private:
    // Each share is at most kEstimateCapMs (2^62), so sums over any list fit 128 bits exactly.
    __extension__ typedef __int128 Wide;

    /// m_sums[i] is the sum of the shares of the actions before index i; extends it to n actions. A repeat's
    /// share reads only sums of the actions before it, which are there when its turn comes.
    void sumUpTo(int n)
    {
        if (m_sums.empty()) {
            m_sums.reserve(std::size_t(n) + 1);
            m_sums.push_back(0);
        }
        const MacroActionList& list = m_doc->ActionList();
        const int count = list.Count();
        while (int(m_sums.size()) <= n) {
            const int i = int(m_sums.size()) - 1;
            // Each action is a cache miss of its own: ask for the two lines the share reads (the kind, the
            // enabled flag, the delay, the label) of the action kPrefetchActions ahead.
            if (i + kPrefetchActions < count) {
                const char* ahead = reinterpret_cast<const char*>(list.Items(i + kPrefetchActions));
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
            }
            TMacroAction* act = list.Items(i);
            m_breakpoint = m_breakpoint || (act->Visible() && act->IsBreakpoint());
            m_sums.push_back(m_sums.back() + share(act, i));
            if (const QString& label = act->LabelName(); !label.isEmpty() && !m_labels.contains(label))
                m_labels.insert(label, i);
        }
    }

    bool kindShown(int kind) const
    {
        return kind >= kActionTypeNone && kind < kFirstKindNotKept ? m_kindShown[std::size_t(kind - kActionTypeNone)]
                                                                   : Player::IsKindShown(m_doc, kind);
    }

    int64_t share(TMacroAction* act, int index)
    {
        const int kind = act->ActionType();
        if (!act->Enabled() || !kindShown(kind))
            return 0;
        if (kind == ak::RepeatFromLabel) {
            m_dynamic = true;
            return repeat(act, index);
        }
        if (kind == ak::Beep)
            return 300;
        if ((kind >= ak::MouseMove && kind <= ak::Wait) || kind == ak::TextOutput || kind == ak::HotkeyPress ||
            kind == ak::EmbedMacro || kind == kActionTypeNone)
            // At the usual speed a duration is not scaled (ScaleDurationToSpeed).
            return capped(m_usualSpeed ? act->Delay() : Player::ScaleBySpeed(act->Delay(), m_doc));
        return 0;
    }

    /// One past the last kind of the catalogue (-1 to 45): their filter answers are kept in m_kindShown.
    static constexpr int kFirstKindNotKept = 46;

    Player& m_player;
    TMacroFile* m_doc;
    std::array<bool, std::size_t(kFirstKindNotKept - kActionTypeNone)> m_kindShown{};
    bool m_usualSpeed = true;
    bool m_dynamic = false;
    bool m_breakpoint = false;
    std::vector<Wide> m_sums;
    /// The first index of every label among the actions summed so far.
    QHash<QString, int> m_labels;
};

void Player::UpdateStatus(int Repeats, std::optional<bool>* HasBreakpoints)
{
    TMacroFile* doc = CurrentMacro();
    const int rows = m_host.RowCount();
    const int selected = m_host.SelectedRowCount();
    if (selected >= 2)
        m_host.SetStatusText(StatusLabel::Count,
                             FormatUiText(T(690), {QString::number(rows), QString::number(selected)}));
    else if (fPlaying)
        m_host.SetStatusText(StatusLabel::Count, FormatUiText(T(696), {QString::number(m_host.SelectedRow() + 1),
                                                                        QString::number(rows)}));
    else
        m_host.SetStatusText(StatusLabel::Count, FormatUiText(T(691), {QString::number(rows)}));

    QString state;
    if (fRecording) {
        state = FormatUiText(T(692), {QString(QChar(0x25CF))});
    } else if (fPaused) {
        state = T(693);
    } else if (fPlaying) {
        const int passes = ForceRepeatCount >= 2 ? ForceRepeatCount
                           : doc != nullptr && doc->DocRepeatCount() > 1 ? doc->DocRepeatCount()
                                                                          : 0;
        if (fRepeatEnabled && passes >= 2)
            state = FormatUiText(T(694), {QString::number(passes - Repeats + 1), QString::number(passes)});
        else
            state = T(695);
    }
    m_host.SetStatusText(StatusLabel::State, state);

    if (!fPlaying)
        m_host.SetStatusText(StatusLabel::PlayTime, QString());

    if (fRecording)
        m_host.SetStatusText(StatusLabel::Time,
                             FormatPlayTime(RecStartTime.isValid() ? RecStartTime.msecsTo(m_services.clock->now()) : 0));
    else if (doc != nullptr)
        m_host.SetStatusText(StatusLabel::Time, FormatPlayTime(WholeMacroEstimate(doc, HasBreakpoints)));
}

void Player::RefreshStatus(std::optional<bool>* HasBreakpoints)
{
    UpdateStatus(fPlaying ? m_statusRepeats : 1, HasBreakpoints);
}

int64_t Player::WholeMacroEstimate(TMacroFile* Doc, std::optional<bool>* HasBreakpoints)
{
    // While a playback runs nothing edits the document, so an estimate without repeat actions (whose share
    // follows modifiers and the clock) is computed once per pass instead of before every action.
    if (Running() && m_estimateDoc == Doc)
        return m_estimateMs;
    PlayTimeEstimate estimate(*this, Doc);
    const int64_t ms = roundUpToSecond(estimate.range(0, Doc->ActionList().Count() - 1));
    if (HasBreakpoints != nullptr)
        if (const std::optional<bool> breakpoints = estimate.hasBreakpoints())
            *HasBreakpoints = breakpoints;
    m_estimateDoc = Running() && !estimate.dynamic() ? Doc : nullptr;
    m_estimateMs = ms;
    return ms;
}

int64_t Player::EstimatePlayTime(int From, int To, TMacroFile* Doc)
{
    if (Doc == nullptr)
        return 0;
    PlayTimeEstimate estimate(*this, Doc);
    return roundUpToSecond(estimate.range(From, To));
}

void Player::UpdateEmbedProgress(TMacroFile* Doc)
{
    const int row = m_host.SelectedRow();
    TMacroAction* act = m_host.ActionOfRow(row);
    if (act == nullptr || act->ActionType() != ak::EmbedMacro)
        return;
    if (Doc == CurrentMacro())
        ShowRowText(row, ActionDescription(*act));
    else
        ShowRowText(row, FormatUiText(ActionWaitDescription(*act), {Doc->PlayStatus()}));
}

void Player::RestoreLoopDescriptions()
{
    std::vector<TMacroAction*> looping;
    for (const auto& [act, count] : LoopListCount)
        looping.push_back(const_cast<TMacroAction*>(act));
    for (const auto& [act, time] : LoopListTime)
        looping.push_back(const_cast<TMacroAction*>(act));
    for (TMacroAction* act : looping)
        UpdateLoopDescription(0, act, -1);
}

void Player::ShowMissingLoopHint()
{
    const TMacroFile* doc = CurrentMacro();
    if (!fShowHelpTipps || doc == nullptr)
        return;
    if (findMissingLoop(doc->ActionList()))
        m_host.ShowHintPanel(T(2032), T(198), kHintMissingLoop);
}

void Player::ShowLongWaitHint()
{
    if (!fShowHelpTipps || m_host.HintTag() == kHintWait)
        return;
    if (!m_host.MainWindowVisible())
        ShowNotification(T(115) + QLatin1Char(' ') + T(197), TBubbleType::btWaitLong, QString());
    m_host.ShowHintPanel(T(115), T(197), kHintWait);
}

void Player::HideWaitHint()
{
    if (m_host.HintTag() != kHintWait)
        return;
    m_host.HideBubbleHint();
    m_host.HideHintPanel();
    BubbleType = TBubbleType::btNone;
}

void Player::HideHintOnPlay()
{
    const int tag = m_host.HintTag();
    const TMacroFile* doc = CurrentMacro();
    if (tag < 0 || tag == kHintDisplayConfig || tag == kHintKeep ||
        (tag == kHintMissingFiles && doc != nullptr && doc->HasBadFiles()))
        return;
    m_host.HideHintPanel();
    BubbleType = TBubbleType::btNone;
}

void Player::UpdateWaitCountdown(int64_t Elapsed, int64_t Timeout, TMacroAction* Act)
{
    const int row = m_host.SelectedRow();
    if (row < 0 || !(Timeout == 0 || Timeout >= 2000))
        return;
    TMacroAction* shown = m_host.ActionOfRow(row);
    if (shown == nullptr || (Act != nullptr && shown != Act))
        return;
    if (Timeout < Elapsed || Timeout - Elapsed < 1000)
        ShowRowText(row, ActionDescription(*shown));
    else
        ShowRowText(row, FormatUiText(ActionWaitDescription(*shown), {QString::number((Timeout - Elapsed) / 1000)}));
    if (Act != nullptr && Elapsed > 4999 && showsLongWaitHint(Act->ActionType()))
        ShowLongWaitHint();
}

void Player::ShowRowText(int Row, const QString& Text)
{
    if (Row == m_lastRowTextRow && Text == m_lastRowText)
        return;
    m_lastRowTextRow = Row;
    m_lastRowText = Text;
    m_host.SetRowText(Row, Text);
}

QString Player::FormatPlayTime(int64_t Ms)
{
    // Longer times (a saturated estimate of nested repeats reads millions of years) only say "longer".
    constexpr int64_t kLongestShownS = 9999 * 3600 + 59 * 60 + 59;
    if (Ms / 1000 > kLongestShownS)
        return QStringLiteral("> 9999:59:59");
    const int64_t s = Ms < 0 ? 0 : Ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace qv
