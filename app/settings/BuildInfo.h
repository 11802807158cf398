// SPDX-License-Identifier: GPL-3.0-or-later
// What the build says about itself: the version and whether it is a pre-release build (the CMake options
// QV_BETA_BUILD, on by default, and the project version).
#pragma once

namespace qv {

/// A pre-release build: the feedback label shows, the version text says "Beta", the update check asks for
/// pre-release versions.
inline constexpr bool IsBetaBuild = QV_BETA_BUILD != 0;
/// The program's version ("major.minor.patch").
inline constexpr char kVersionText[] = QV_VERSION;

} // namespace qv
