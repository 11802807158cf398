// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/EditorContext.h"

#include "model/MacroActions.h"

namespace qv {

namespace {
// Keeps the shared context in a function-local static made on first use; a reset destroys it, so
// references taken earlier dangle.
std::unique_ptr<TEditorContext>& contextSlot()
{
    static std::unique_ptr<TEditorContext> context = std::make_unique<TEditorContext>();
    return context;
}
} // namespace

TEditorContext& EditorContext()
{
    return *contextSlot();
}

void ResetEditorContext()
{
    contextSlot() = std::make_unique<TEditorContext>();
}

} // namespace qv
