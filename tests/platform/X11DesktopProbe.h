// SPDX-License-Identifier: GPL-3.0-or-later
// What the X server's input looks like to any other program: the tests of grabs and blocking check before and
// after each case that the desktop is free, so that a grab, a frozen device or a held button that one case
// leaves behind fails that case by name instead of every later one.
#pragma once

#include <QString>

namespace qv::test {

/// Empty when no button or key is held and the pointer and keyboard can be grabbed by a new client; otherwise
/// what is stuck ("button 3 held", "the pointer is grabbed by another client", ...). Opens a connection of its
/// own to $DISPLAY; any thread.
QString stuckInput();

} // namespace qv::test
