// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard stream of actions comes from any program on the desktop: any bytes must be refused whole or
// read whole into the staging list, never read out of bounds.
#include "model/ClipboardStream.h"
#include "model/MacroActions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qv::TMacroFile doc;
    qv::StagedActions staged = qv::ReadClipboardStream(bytes, &doc);
    if (!staged.ok() && !staged.Actions.empty())
        __builtin_trap(); // a refused stream hands out nothing
    return 0;
}
