// SPDX-License-Identifier: GPL-3.0-or-later
// Date numbers come from macro files and settings: any 8 bytes must convert without undefined behaviour.
#include "model/MacroTypes.h"

#include <QDateTime>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < sizeof(double))
        return 0;
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    const QDateTime dt = qv::fromDateTimeNumber(value);
    if (dt.isValid())
        (void)qv::toDateTimeNumber(dt);
    (void)qv::roundHalfEven(value);
    return 0;
}
