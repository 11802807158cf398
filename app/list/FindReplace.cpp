// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/list/FindReplace.h"

#include "app/list/ActionListController.h"
#include "model/ActionFields.h"
#include "model/MacroActions.h"
#include "model/StrParse.h"

namespace qv {

namespace {

// Searches and rewrites the stored field texts of the list's actions. FindText walks the document
// by index from the current action and selects the row of the first hit, while ReplaceText changes
// a single action and ReplaceAll repeats it over the visible ones. Both directions of work turn
// the field argument into a range through fieldRange, each with its own upper end for "All".
constexpr int kMouseMove = 0;
constexpr int kLastFindField = Field::EndY;
constexpr int kLastReplaceField = Field::KeyCount;

/// The first and last field a search over `field` covers.
std::pair<int, int> fieldRange(int field, int lastOfAll)
{
    // Both ends are inclusive. A single field gives {n, n} and ignores lastOfAll, so a field
    // beyond the set can still be used alone.
    return field == Field::All ? std::pair{int(Field::Text), lastOfAll} : std::pair{field, field};
}

} // namespace

bool TFindReplace::ActionMatches(const TMacroAction& Action, const QString& Text, int Field)
{
    const auto [first, last] = fieldRange(Field, kLastFindField);
    for (int f = first; f <= last; ++f)
        if (MatchesWildcard(Text, Action.rawFieldText(TActionField(f))))
            return true;
    return false;
}

bool TFindReplace::FindText(const QString& Text, int Field, bool Forward)
{
    TMacroFile* doc = m_list.Document();
    if (doc == nullptr)
        return false;
    const MacroActionList& list = doc->ActionList();
    const int count = list.Count();
    const TMacroAction* current = m_list.CurrentAction();
    int start = current != nullptr ? m_list.IndexOfAction(current) : -1;
    // Without a current row the pass runs once from the start (forwards) or from the end (backwards).
    bool wrapped = start < 0;
    // Starts one step outside the list, so the first step lands on index 0 or count - 1.
    if (start < 0)
        start = Forward ? -1 : count;
    const int step = Forward ? 1 : -1;
    const auto [first, last] = fieldRange(Field, kLastFindField);
    // With 5 actions and the current one at 3, a forward search visits 4, 0, 1, 2 and finally 3
    // itself, so a lone match in the current row is found again.
    for (int i = start;;) {
        i += step;
        if (i < 0 || i >= count) {
            if (wrapped || count == 0)
                return false;
            wrapped = true;
            i = Forward ? 0 : count - 1;
        }
        TMacroAction* a = list[i];
        if (a->Visible()) {
            const int row = m_list.RowOfAction(a);
            // A match in an action without a row of its own (collapsed group, filtered kind) does not count.
            if (row >= 0) {
                bool found = false;
                for (int f = first; f <= last && !found; ++f)
                    found = MatchesWildcard(Text, a->rawFieldText(TActionField(f)));
                // A path's end point has no visible row, so its move action answers for it; `end
                // != a` avoids testing the same fields twice.
                if (!found && a->ActionType() == kMouseMove) {
                    const TMacroAction* end = m_list.PathEndAction(a);
                    found = end != nullptr && end != a && ActionMatches(*end, Text, Field);
                }
                if (found) {
                    m_list.SelectAndShowRow(row);
                    return true;
                }
            }
        }
        if (wrapped && i == start)
            return false;
    }
}

int TFindReplace::ReplaceText(TMacroAction* Action, const QString& FindText, const QString& RepText, int Field)
{
    if (Action == nullptr)
        Action = m_list.CurrentAction();
    if (Action == nullptr)
        return 0;
    int changed = 0;
    const auto [first, last] = fieldRange(Field, kLastReplaceField);
    // Goes through the whole range without stopping at the first change, since several fields may
    // match.
    for (int f = first; f <= last; ++f)
        if (Action->ReplaceFieldValue(TActionField(f), FindText, RepText))
            ++changed;
    if (changed > 0) {
        if (MarkModified)
            MarkModified();
        m_list.RefreshRow(Action, -1);
    }
    return changed;
}

int TFindReplace::ReplaceAll(const QString& FindText, const QString& RepText, int Field)
{
    TMacroFile* doc = m_list.Document();
    if (doc == nullptr)
        return 0;
    int total = 0;
    const MacroActionList& list = doc->ActionList();
    // Each changed action marks the document and refreshes its own row inside ReplaceText, so
    // nothing is left to do after the loop.
    for (int i = 0; i < list.Count(); ++i)
        if (list[i]->Visible())
            total += ReplaceText(list[i], FindText, RepText, Field);
    return total;
}

} // namespace qv
