// SPDX-License-Identifier: GPL-3.0-or-later
// Macro files and the clipboard stream of actions come from outside: any bytes must load or fail cleanly,
// through the document loader and through a single action record.
#include "model/LeStream.h"
#include "model/MacroActions.h"
#include "model/MacroFileFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        qv::TMacroFile doc;
        doc.LoadFromData(bytes);
    }
    // The first byte picks the format version of a bare record, the rest is the record.
    if (size > 1) {
        static constexpr std::int32_t versions[] = {1000051, 2000011, 3000001, 3000008, 4000000, 4000022, 5000000};
        qv::LoadFormatVersion = versions[data[0] % std::size(versions)];
        qv::LeReader in(bytes, 1);
        qv::TMacroAction act(nullptr);
        (void)act.LoadFromStream(in);
    }
    return 0;
}
