// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace qv::test {

/// Path of a fixture below tests/data.
[[nodiscard]] inline QString dataPath(const QString& relative)
{
    return QStringLiteral(QV_TEST_DATA_DIR "/") + relative;
}

} // namespace qv::test
