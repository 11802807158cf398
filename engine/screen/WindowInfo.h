// SPDX-License-Identifier: GPL-3.0-or-later
// One window of another (or this) program as the window utilities report it.
#pragma once

#include <QRect>
#include <QString>

#include <cstdint>

namespace qv {

/// A window of the desktop. WID -1 means "no window"; searches that find nothing say so through WID (and PID).
struct TOSXWindowInfo {
    int64_t PID = -1;
    int64_t WID = -1;
    QString AppName;
    QString WndName;
    QRect Bounds; ///< global points: left = round(x), right = round(x + width) (exclusive)
};

} // namespace qv
