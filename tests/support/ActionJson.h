// SPDX-License-Identifier: GPL-3.0-or-later
// An action as JSON: every stored member under the names of the fixture descriptions in tests/data/macros,
// sub-actions included. Shared by qvinspect, the editor gallery and the editor tests, so that all of them
// compare actions in one form.
#pragma once

#include <QJsonObject>

namespace qv {
class MacroActionList;
class TMacroAction;
} // namespace qv

namespace qv::test {

/// The action's members; with `list` (the document's list of a top-level action) also "groupLeader", the
/// index of the group leader the loader linked (-1: none).
[[nodiscard]] QJsonObject actionJson(const TMacroAction& a, const MacroActionList* list = nullptr);

} // namespace qv::test
