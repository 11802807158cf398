// SPDX-License-Identifier: GPL-3.0-or-later
// Find and replace over the fields of the current document's actions, by the wildcard rules of
// MatchesWildcard (letter case ignored, the search text trimmed, a "*" at either end for starts-with,
// ends-with or contains, else equality). Finding and replacing both look at the stored text of a field, so
// that what Find shows is what Replace changes and variable placeholders such as "{#get name}" can be found.
//
// Field 0 stands for a set: the fields 1 to 13 (Text to End Y) for finding, 1 to 15 (up to the key press
// count) for replacing; the mouse movement duration (16) only alone; the picture field never. Widget-free;
// main thread only. The list (and its document) must outlive this object.
#pragma once

#include <QString>

#include <functional>

namespace qv {

class ActionListController;
class TMacroAction;

class TFindReplace
{
public:
    explicit TFindReplace(ActionListController& list) : m_list(list) {}

    /// Marks the document modified (after a replacement changed something); empty: nothing.
    std::function<void()> MarkModified;

    /// Selects the row of the next (or previous) listed action, from the current row on and round the
    /// document once, that has a row and a matching field, or whose recorded path ends in a point with a
    /// matching field; true when one was found. Without a current row the search starts at the first
    /// (forwards) or the last (backwards) action and does not wrap.
    bool FindText(const QString& Text, int Field, bool Forward);
    /// Replaces in the fields of Action (null: the current row's action; none: 0 and nothing changes);
    /// returns the number of fields changed. A change marks the document modified and rewrites the row.
    int ReplaceText(TMacroAction* Action, const QString& FindText, const QString& RepText, int Field);
    /// ReplaceText on every listed action (hidden path points stay as they are); the total.
    int ReplaceAll(const QString& FindText, const QString& RepText, int Field);

    /// Whether some of the fields (Field alone, or 1 to 13 for 0) of the action match.
    [[nodiscard]] static bool ActionMatches(const TMacroAction& Action, const QString& Text, int Field);

private:
    ActionListController& m_list;
};

} // namespace qv
