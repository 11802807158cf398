// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/KeyTable.h"

#include <X11/keysym.h>

#include <array>
#include <cstddef>

namespace qv::platform::x11 {

namespace {

// Translates key codes in both directions through one compile-time table with a row per physical
// key. Lookups from the macOS side go through byMacKey, and the reverse lookup scans the same rows
// by their evdev column. Each is a linear scan that stops at the first match, so the two
// directions agree only while neither column repeats a value, which is checked during the build.
// Nothing here changes at run time, so calls need no lock and no order.
struct KeyPosition {
    // 0 is a real key here (XK_a), so a missing key has to be told by a null row or -1, never by
    // 0.
    uint16_t macKey;
    uint16_t evdev;  ///< Linux input code (X key code - 8)
    uint32_t keysym; ///< unshifted US-layout keysym, 0 when the key has none there
};

// One row per physical key. Comments name the macOS key.
constexpr std::array<KeyPosition, 119> keyPositions{{
    {0, 30, XK_a}, {1, 31, XK_s}, {2, 32, XK_d}, {3, 33, XK_f}, {4, 35, XK_h}, {5, 34, XK_g}, {6, 44, XK_z},
    {7, 45, XK_x}, {8, 46, XK_c}, {9, 47, XK_v}, {10, 86, XK_less} /* ISO section */, {11, 48, XK_b},
    {12, 16, XK_q}, {13, 17, XK_w}, {14, 18, XK_e}, {15, 19, XK_r}, {16, 21, XK_y}, {17, 20, XK_t},
    {18, 2, XK_1}, {19, 3, XK_2}, {20, 4, XK_3}, {21, 5, XK_4}, {22, 7, XK_6}, {23, 6, XK_5},
    {24, 13, XK_equal}, {25, 10, XK_9}, {26, 8, XK_7}, {27, 12, XK_minus}, {28, 9, XK_8}, {29, 11, XK_0},
    {30, 27, XK_bracketright}, {31, 24, XK_o}, {32, 22, XK_u}, {33, 26, XK_bracketleft}, {34, 23, XK_i},
    {35, 25, XK_p}, {36, 28, XK_Return}, {37, 38, XK_l}, {38, 36, XK_j}, {39, 40, XK_apostrophe},
    {40, 37, XK_k}, {41, 39, XK_semicolon}, {42, 43, XK_backslash}, {43, 51, XK_comma}, {44, 53, XK_slash},
    {45, 49, XK_n}, {46, 50, XK_m}, {47, 52, XK_period}, {48, 15, XK_Tab}, {49, 57, XK_space},
    {50, 41, XK_grave}, {51, 14, XK_BackSpace}, {53, 1, XK_Escape}, {54, 126, XK_Super_R} /* right Command */,
    {55, 125, XK_Super_L} /* Command */, {56, 42, XK_Shift_L}, {57, 58, XK_Caps_Lock}, {58, 56, XK_Alt_L},
    {59, 29, XK_Control_L}, {60, 54, XK_Shift_R}, {61, 100, XK_Alt_R}, {62, 97, XK_Control_R},
    {64, 187, XK_F17}, {65, 83, XK_KP_Decimal}, {67, 55, XK_KP_Multiply}, {69, 78, XK_KP_Add},
    {71, 69, XK_Num_Lock} /* keypad Clear */, {72, 115, 0} /* volume up */, {73, 114, 0} /* volume down */,
    {74, 113, 0} /* mute */, {75, 98, XK_KP_Divide}, {76, 96, XK_KP_Enter}, {78, 74, XK_KP_Subtract},
    {79, 188, XK_F18}, {80, 189, XK_F19}, {81, 117, XK_KP_Equal}, {82, 82, XK_KP_0}, {83, 79, XK_KP_1},
    {84, 80, XK_KP_2}, {85, 81, XK_KP_3}, {86, 75, XK_KP_4}, {87, 76, XK_KP_5}, {88, 77, XK_KP_6},
    {89, 71, XK_KP_7}, {90, 190, XK_F20}, {91, 72, XK_KP_8}, {92, 73, XK_KP_9}, {93, 124, XK_yen},
    {94, 89, 0} /* JIS underscore */, {95, 121, XK_KP_Separator}, {96, 63, XK_F5}, {97, 64, XK_F6},
    {98, 65, XK_F7}, {99, 61, XK_F3}, {100, 66, XK_F8}, {101, 67, XK_F9}, {102, 123, 0} /* JIS Eisu */,
    {103, 87, XK_F11}, {104, 122, 0} /* JIS Kana */, {105, 183, XK_F13}, {106, 186, XK_F16},
    {107, 184, XK_F14}, {109, 68, XK_F10}, {110, 127, XK_Menu}, {111, 88, XK_F12}, {113, 185, XK_F15},
    {114, 110, XK_Insert} /* Help sits where PC keyboards have Insert */, {115, 102, XK_Home},
    {116, 104, XK_Prior}, {117, 111, XK_Delete}, {118, 62, XK_F4}, {119, 107, XK_End}, {120, 60, XK_F2},
    {121, 109, XK_Next}, {122, 59, XK_F1}, {123, 105, XK_Left}, {124, 106, XK_Right}, {125, 108, XK_Down},
    {126, 103, XK_Up},
}};

// Keysyms are not compared, since no lookup here goes from a keysym to a row.
constexpr bool uniquePositions()
{
    for (std::size_t i = 0; i < keyPositions.size(); ++i)
        for (std::size_t j = i + 1; j < keyPositions.size(); ++j)
            if (keyPositions[i].macKey == keyPositions[j].macKey || keyPositions[i].evdev == keyPositions[j].evdev)
                return false;
    return true;
}
// An array size larger than the number of rows fails here too: the rows left over are all zero and
// repeat macKey 0 of the first row.
static_assert(uniquePositions(), "each macOS key and each position appears once");

// The row lives as long as the program. Codes without a row, such as 52 or 63, give null, which
// callers must test.
const KeyPosition* byMacKey(uint16_t macKey)
{
    for (const KeyPosition& k : keyPositions)
        if (k.macKey == macKey)
            return &k;
    return nullptr;
}

} // namespace

int evdevXKeyCode(uint16_t macKey)
{
    const KeyPosition* k = byMacKey(macKey);
    // Key 0 has evdev 30 and gives 38.
    return k == nullptr ? -1 : k->evdev + 8;
}

int macKeyOfEvdevXKeyCode(int xKeyCode)
{
    // Adding 8 to the row, not subtracting it from the argument, lets any int come in without
    // overflow; 38 gives key 0, a valid result.
    for (const KeyPosition& k : keyPositions)
        if (k.evdev + 8 == xKeyCode)
            return k.macKey;
    return -1;
}

uint32_t fallbackKeysym(uint16_t macKey)
{
    const KeyPosition* k = byMacKey(macKey);
    // 0 covers two cases: no row, and a row without a keysym, such as key 72, which still has X
    // key code 123 by position.
    return k == nullptr ? 0 : k->keysym;
}

} // namespace qv::platform::x11
