// SPDX-License-Identifier: GPL-3.0-or-later
// One window of another (or this) program as the window utilities report it: TOSXWindowInfo, shared with the
// action editors.
#pragma once

#include "model/HookTypes.h"
