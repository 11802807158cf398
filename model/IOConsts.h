// SPDX-License-Identifier: GPL-3.0-or-later
// The two constant key tables: display names of macOS key codes, and the translation of the Windows-style
// virtual-key codes that key edit controls report into macOS key codes.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

struct KeyNameEntry {
    uint8_t keyCode;
    const char16_t* name;
};

/// Key code and display name, searched from the start (the first entry of a code wins). The names are the
/// ones in force before the user-interface language replaces some of them.
inline constexpr std::array<KeyNameEntry, 123> KeyNameTable{{
    {51, u"Bksp"}, {48, u"Tab"}, {36, u"Enter"}, {56, u"Shift"}, {59, u"Ctrl"}, {58, u"Alt"}, {57, u"Caps Lock"},
    {53, u"Esc"}, {49, u"Leertaste"}, {116, u"BildAuf"}, {121, u"BildAb"}, {119, u"Ende"}, {115, u"Pos1"},
    {123, u"Links"}, {126, u"Auf"}, {124, u"Rechts"}, {125, u"Ab"}, {117, u"Entf"}, {55, u"Cmd"}, {55, u"Cmd"},
    {122, u"F1"}, {120, u"F2"}, {99, u"F3"}, {118, u"F4"}, {96, u"F5"}, {97, u"F6"}, {98, u"F7"}, {100, u"F8"},
    {101, u"F9"}, {109, u"F10"}, {103, u"F11"}, {111, u"F12"}, {105, u"F13"}, {107, u"F14"}, {113, u"F15"},
    {106, u"F16"}, {64, u"F17"}, {79, u"F18"}, {80, u"F19"}, {56, u"Shift"}, {56, u"Shift"}, {59, u"Ctrl"},
    {59, u"Ctrl"}, {58, u"Alt"}, {58, u"Alt"}, {29, u"0"}, {18, u"1"}, {19, u"2"}, {20, u"3"}, {21, u"4"},
    {23, u"5"}, {22, u"6"}, {26, u"7"}, {28, u"8"}, {25, u"9"}, {0, u"A"}, {11, u"B"}, {8, u"C"}, {2, u"D"},
    {14, u"E"}, {3, u"F"}, {5, u"G"}, {4, u"H"}, {34, u"I"}, {38, u"J"}, {40, u"K"}, {37, u"L"}, {46, u"M"},
    {45, u"N"}, {31, u"O"}, {35, u"P"}, {12, u"Q"}, {15, u"R"}, {1, u"S"}, {17, u"T"}, {32, u"U"}, {9, u"V"},
    {13, u"W"}, {7, u"X"}, {16, u"Y"}, {6, u"Z"}, {33, u"["}, {30, u"]"}, {41, u";"}, {39, u"'"}, {42, u"\\"},
    {43, u","}, {47, u"."}, {44, u"/"}, {50, u"`"}, {27, u"-"}, {24, u"="}, {10, u"\\ "}, {82, u"Num0"},
    {83, u"Num1"}, {84, u"Num2"}, {85, u"Num3"}, {86, u"Num4"}, {87, u"Num5"}, {88, u"Num6"}, {89, u"Num7"},
    {91, u"Num8"}, {92, u"Num9"}, {67, u"Num *"}, {69, u"Num +"}, {78, u"Num -"}, {65, u"Num Del"}, {75, u"Num /"},
    {76, u"Num Enter"}, {110, u"Menu"}, {81, u"Num ="}, {145, u"F1"}, {144, u"F2"}, {160, u"F3"}, {131, u"F4"},
    {96, u"F5"}, {97, u"F6"}, {20, u"F7"}, {16, u"F8"}, {19, u"F9"}, {94, u"/ "}, {93, u"_"}, {71, u"Clear"},
}};

/// Entries FirstCharacterKeyEntry to LastCharacterKeyEntry (digits, letters, punctuation, key 10 and "Num0")
/// are the character keys.
inline constexpr int FirstCharacterKeyEntry = 45;
inline constexpr int LastCharacterKeyEntry = 93;
static_assert(KeyNameTable[FirstCharacterKeyEntry].keyCode == 29 && KeyNameTable[LastCharacterKeyEntry].keyCode == 82);

struct VirtualKeyPair {
    uint8_t virtualKey;
    int16_t keyCode; ///< -1: no macOS key
};

/// Virtual key and macOS key code, searched from the start; later pairs of a virtual key are never used.
inline constexpr std::array<VirtualKeyPair, 131> VirtualKeyTable{{
    {8, 51}, {9, 48}, {13, 36}, {16, 56}, {17, 59}, {18, 58}, {20, 57}, {27, 53}, {32, 49}, {33, 116}, {34, 121},
    {35, 119}, {36, 115}, {37, 123}, {38, 126}, {39, 124}, {40, 125}, {45, -1}, {46, 117}, {91, 55}, {92, 55},
    {112, 122}, {113, 120}, {114, 99}, {115, 118}, {116, 96}, {117, 97}, {118, 98}, {119, 100}, {120, 101},
    {121, 109}, {122, 103}, {123, 111}, {124, 105}, {125, 107}, {126, 113}, {127, 106}, {128, 64}, {129, 79},
    {130, 80}, {131, -1}, {132, -1}, {133, -1}, {134, -1}, {135, -1}, {144, 71}, {145, -1}, {160, 56}, {161, 56},
    {162, 59}, {163, 59}, {164, 58}, {165, 58}, {48, 29}, {49, 18}, {50, 19}, {51, 20}, {52, 21}, {53, 23}, {54, 22},
    {55, 26}, {56, 28}, {57, 25}, {65, 0}, {66, 11}, {67, 8}, {68, 2}, {69, 14}, {70, 3}, {71, 5}, {72, 4}, {73, 34},
    {74, 38}, {75, 40}, {76, 37}, {77, 46}, {78, 45}, {79, 31}, {80, 35}, {81, 12}, {82, 15}, {83, 1}, {84, 17},
    {85, 32}, {86, 9}, {87, 13}, {88, 7}, {89, 16}, {90, 6}, {219, 33}, {221, 30}, {186, 41}, {222, 39}, {220, 42},
    {188, 43}, {190, 47}, {191, 44}, {192, 50}, {189, 27}, {187, 24}, {226, 10}, {96, 82}, {97, 83}, {98, 84},
    {99, 85}, {100, 86}, {101, 87}, {102, 88}, {103, 89}, {104, 91}, {105, 92}, {106, 67}, {107, 69}, {108, -1},
    {109, 78}, {110, 65}, {111, 75}, {13, 76}, {93, 110}, {187, 81}, {112, 145}, {113, 144}, {114, 160}, {115, 131},
    {116, 96}, {117, 97}, {118, 20}, {119, 16}, {120, 19}, {226, 94}, {220, 93},
}};

} // namespace qv
