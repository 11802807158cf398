// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ActionJson.h"

#include "model/MacroActions.h"

#include <QJsonArray>

namespace qv::test {

// Flattens an action into one JSON object so that tests can compare actions key by key. Each list
// of sub-actions becomes an array by calling the same function on its entries, so nested branches
// come out in list order and to full depth. Those calls pass no list, which leaves groupLeader to
// the outermost object.
QJsonObject actionJson(const TMacroAction& a, const MacroActionList* list)
{
    QJsonObject o;
    o[u"kind"_qs] = int(a.fActionType);
    o[u"delay"_qs] = a.fDelay;
    o[u"params"_qs] = QJsonArray{a.fParam1, a.fParam2, a.fParam3, a.fParam4, a.fParam5, a.fParam6};
    o[u"count"_qs] = a.fCount;
    o[u"extra"_qs] = a.fExtraData;
    o[u"enabled"_qs] = a.fEnabled;
    o[u"groupColor"_qs] = double(a.fGroupColor);
    o[u"endOfGroup"_qs] = a.fEndOfGroup;
    o[u"expanded"_qs] = a.fExpanded;
    o[u"breakpoint"_qs] = a.fIsBreakpoint;
    o[u"text"_qs] = a.fText;
    o[u"text2"_qs] = a.fText2;
    o[u"label"_qs] = a.fLabelName;
    o[u"targetLabel"_qs] = a.fTargetLabel;
    o[u"timeoutLabel"_qs] = a.fTimeoutLabel;
    o[u"comment"_qs] = a.fComment;
    o[u"group"_qs] = a.fGroup;
    QJsonArray trueSubs, falseSubs;
    for (const auto& s : a.fTrueSubActions)
        trueSubs.append(actionJson(*s, nullptr));
    for (const auto& s : a.fFalseSubActions)
        falseSubs.append(actionJson(*s, nullptr));
    // Written even when empty, so an action without sub-actions shows [] and not a missing key.
    o[u"trueSubs"_qs] = trueSubs;
    o[u"falseSubs"_qs] = falseSubs;
    if (list) // top-level actions: index of the group leader the loader linked, -1 for none
        o[u"groupLeader"_qs] = list->IndexOf(a.ChildOfGroup());
    return o;
}

} // namespace qv::test
