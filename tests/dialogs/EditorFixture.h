// SPDX-License-Identifier: GPL-3.0-or-later
// The state an editor test starts from: a fresh editor context and variable store, with a scripted dialog
// service in the context. Call reset() from the test's init().
#pragma once

#include "dialogs/EditorContext.h"
#include "model/VariableStore.h"
#include "tests/support/FakeDialogService.h"

namespace qv::test {

struct EditorFixture {
    FakeDialogService dialogs;

    void reset()
    {
        ResetEditorContext();
        ResetVariableStore();
        dialogs = FakeDialogService();
        EditorContext().DialogService = &dialogs;
    }
};

} // namespace qv::test
