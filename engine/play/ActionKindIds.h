// SPDX-License-Identifier: GPL-3.0-or-later
// Names of the action kinds for the code that plays them. The numbers are the stored kind bytes of macro
// files (see model/ActionKinds.h): stored, never renumber.
#pragma once

namespace qv::ak {

// clang-format off
inline constexpr int MouseMove         = 0;
// The mouse move above is recognised in engine/play/MousePath.cpp by comparing ActionType() with a
// literal 0, so a search for the name does not find that use.
inline constexpr int MouseButton       = 1;
inline constexpr int MouseWheel        = 2;
inline constexpr int MouseClick        = 3;
inline constexpr int Key               = 4;
inline constexpr int KeyPress          = 5;
inline constexpr int Characters        = 6;
// The waiting kinds are scattered over 7, 9, 14, 15, 19, 41 and 45. Test for them one by one: a
// range from 7 to 9 would also take in WindowChange.
inline constexpr int Wait              = 7;
inline constexpr int WindowChange      = 8;
inline constexpr int WaitPixel         = 9;
inline constexpr int TextOutput        = 10;
inline constexpr int GotoLabel         = 11;
inline constexpr int RepeatFromLabel   = 12;
inline constexpr int HotkeyPress       = 13;
inline constexpr int WaitHotkey        = 14;
inline constexpr int WaitTextInput     = 15;
inline constexpr int Run               = 16;
inline constexpr int SearchImage       = 17;
inline constexpr int SmartClick        = 18;
inline constexpr int WaitFileChange    = 19;
inline constexpr int OcrSearch         = 20;
inline constexpr int RandomizeParam    = 21;
inline constexpr int IncrementParam    = 22;
inline constexpr int ParamFromList     = 23;
inline constexpr int SetVariable       = 24;
inline constexpr int ValueFromVariable = 25;
inline constexpr int Condition         = 26;
inline constexpr int GetText           = 27;
inline constexpr int GetImage          = 28;
inline constexpr int GetBarcode        = 29;
inline constexpr int Notification      = 30;
inline constexpr int MessageBox        = 31;
inline constexpr int EmbedMacro        = 32;
// The AI kinds are not adjacent either: 33, 37, 38, 40 and 44. A range from 33 to 44 would include
// Beep, Calculation and others.
inline constexpr int AIText            = 33;
inline constexpr int Beep              = 34;
inline constexpr int Calculation       = 35;
inline constexpr int Phrase            = 36;
inline constexpr int AIImageAnalysis   = 37;
inline constexpr int AIImageGeneration = 38;
inline constexpr int SaveVariable      = 39;
inline constexpr int AIEditImage       = 40;
inline constexpr int WaitScreenChange  = 41;
inline constexpr int WebExtract        = 42;
inline constexpr int VariableFromList  = 43;
inline constexpr int AIObjectSearch    = 44;
// The values run from 0 to 45 without a gap or a duplicate, so 46 is the first number not taken in
// this list.
inline constexpr int WaitUntilTime     = 45;
// clang-format on

} // namespace qv::ak
