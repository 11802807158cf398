// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ExShortcuts.h"

#include "model/IOConsts.h"

#include <QStringList>

#include <array>

namespace qv {

namespace {

// Converts shortcut words to and from several modifier layouts and turns them into readable text.
// The conversions split off the key byte and send the modifier bits through translateModifiers,
// which is driven by one table, so a layout change belongs in that table. The text routines look a
// key code up in KeyNameTable and take the name at the same index from one shared ShortcutTexts
// object. The setters replace those texts and the reset restores the built-in ones, so what
// ShortcutToText returns depends on the calls made before it.
struct ShortcutTexts {
    // Runs parallel to KeyNameTable: index i here names the key of entry i there.
    std::array<QString, KeyNameTable.size()> keyNames;
    QString shift, ctrl, alt, win, none;

    ShortcutTexts() { reset(); }
    void reset()
    {
        for (size_t i = 0; i < KeyNameTable.size(); ++i)
            keyNames[i] = QString::fromUtf16(KeyNameTable[i].name);
        shift = QStringLiteral("Shift");
        ctrl = QStringLiteral("Ctrl");
        alt = QStringLiteral("Alt");
        win = QStringLiteral("Win");
        none = QStringLiteral("None");
    }
};

// Built on first use, so the default texts are in place before a setter or reader touches them.
ShortcutTexts& texts()
{
    static ShortcutTexts instance;
    return instance;
}

// Where a key code occurs in several entries the lowest index wins, so a new name given to a later
// duplicate does not show in KeyCodeToName.
int keyNameEntry(int KeyCode)
{
    for (size_t i = 0; i < KeyNameTable.size(); ++i)
        if (KeyNameTable[i].keyCode == KeyCode)
            return static_cast<int>(i);
    return -1;
}

} // namespace

bool IsModifierKeyCode(uint8_t KeyCode)
{
    return KeyCode == ModifierKey::Command || KeyCode == ModifierKey::Shift || KeyCode == ModifierKey::Option
        || KeyCode == ModifierKey::Control;
}

namespace {

// Where each layout keeps the four modifiers, one row per modifier.
struct ModifierBits {
    unsigned shortcut;   // TExShortcut
    unsigned lxb;        // TLxbShiftState
    unsigned hook;       // THookModifiers
    unsigned shiftState; // TShiftState
    unsigned menu;       // ShortcutToMenuShortCut
};

// The columns follow the field order of ModifierBits. Control and Option have swapped values in
// the lxb and hook layouts (8 and 4 against 4 and 8), so copying a mask across without translation
// would exchange the two keys.
constexpr std::array<ModifierBits, 4> kModifierLayouts{{
    {ExShortcut::Shift, LxbShift::Shift, 2, ssShift, 0x2000},
    {ExShortcut::Control, LxbShift::Control, 4, ssCtrl, 0x4000},
    {ExShortcut::Option, LxbShift::Option, 8, ssAlt, 0x8000},
    {ExShortcut::Command, LxbShift::Command, 16, ssCommand, 0x1000},
}};

// The modifier bits of `value` in layout `from`, placed where layout `to` keeps them; all other bits dropped.
constexpr unsigned translateModifiers(unsigned value, unsigned ModifierBits::*from, unsigned ModifierBits::*to)
{
    unsigned result = 0;
    for (const ModifierBits& m : kModifierLayouts) {
        if (value & m.*from)
            result |= m.*to;
    }
    return result;
}

} // namespace

// Key code 8 with Shift and Control (2 + 8 = 10) gives 0x0200 + 0x0400 + 8 = 0x0608.
TExShortcut MakeShortcut(uint8_t KeyCode, TLxbShiftState Shift)
{
    return TExShortcut(KeyCode | translateModifiers(Shift, &ModifierBits::lxb, &ModifierBits::shortcut));
}

void SplitShortcut(TExShortcut Shortcut, uint16_t& KeyCode, TLxbShiftState& Shift)
{
    KeyCode = Shortcut & ExShortcut::KeyMask;
    Shift = TLxbShiftState(translateModifiers(Shortcut, &ModifierBits::shortcut, &ModifierBits::lxb));
}

void SplitShortcutToShiftState(TExShortcut Shortcut, uint16_t& KeyCode, TShiftState& Shift, bool& Command)
{
    KeyCode = Shortcut & ExShortcut::KeyMask;
    // Command is reported apart, never as ssCommand.
    const unsigned bits = translateModifiers(Shortcut, &ModifierBits::shortcut, &ModifierBits::shiftState);
    // The table has a row for Command, so its translated bit must be masked out here.
    Shift = TShiftState(bits & ~unsigned(ssCommand));
    Command = (Shortcut & ExShortcut::Command) != 0;
}

TExShortcut ShortcutFromShiftState(uint16_t KeyCode, TShiftState Shift, bool Command)
{
    const uint8_t key = static_cast<uint8_t>(KeyCode & ExShortcut::KeyMask);
    // A modifier pressed alone must not also count as the key: key code 56 with ssShift gives
    // 0x0200, not 0x0238.
    unsigned result = IsModifierKeyCode(key) ? 0 : key;
    result |= translateModifiers(Shift, &ModifierBits::shiftState, &ModifierBits::shortcut);
    // Command can arrive through this flag or as ssCommand in Shift; either one sets the bit.
    if (Command)
        result |= ExShortcut::Command;
    return TExShortcut(result);
}

// For example, 0x0608 (Shift, Control, key 8) becomes 0x6008.
uint16_t ShortcutToMenuShortCut(TExShortcut Shortcut)
{
    return uint16_t((Shortcut & ExShortcut::KeyMask)
                    | translateModifiers(Shortcut, &ModifierBits::shortcut, &ModifierBits::menu));
}

TLxbShiftState HookModifiersToShiftState(THookModifiers Modifiers)
{
    return TLxbShiftState(translateModifiers(Modifiers, &ModifierBits::hook, &ModifierBits::lxb));
}

THookModifiers ShiftStateToHookModifiers(TLxbShiftState Shift)
{
    return THookModifiers(translateModifiers(Shift, &ModifierBits::lxb, &ModifierBits::hook));
}

QString KeyCodeToName(int KeyCode)
{
    const int entry = keyNameEntry(KeyCode);
    return entry < 0 ? QString() : texts().keyNames[static_cast<size_t>(entry)];
}

// Tests by position in KeyNameTable, both ends included, so reordering that table changes the
// answer.
bool IsCharacterKeyCode(int KeyCode)
{
    for (int i = FirstCharacterKeyEntry; i <= LastCharacterKeyEntry; ++i)
        if (KeyNameTable[static_cast<size_t>(i)].keyCode == KeyCode)
            return true;
    return false;
}

int VirtualKeyToKeyCode(uint8_t VirtualKey)
{
    for (const VirtualKeyPair& pair : VirtualKeyTable)
        if (pair.virtualKey == VirtualKey)
            return pair.keyCode;
    return -1;
}

QString ShortcutToText(TExShortcut Shortcut)
{
    const ShortcutTexts& t = texts();
    if (Shortcut == 0)
        return t.none;
    QStringList parts;
    if (Shortcut & ExShortcut::Shift)
        parts.append(t.shift);
    if (Shortcut & ExShortcut::Control)
        parts.append(t.ctrl);
    if (Shortcut & ExShortcut::Option)
        parts.append(t.alt);
    if (Shortcut & ExShortcut::Command)
        parts.append(t.win);
    const QString key = KeyCodeToName(Shortcut & ExShortcut::KeyMask);
    // A key code without a name adds no part, which avoids a trailing '-'.
    if (!key.isEmpty())
        parts.append(key);
    return parts.join(u'-');
}

void SetKeyNameText(int entry, const QString& name)
{
    // The sign is checked before the cast, since a negative entry would turn into a huge index.
    if (entry >= 0 && entry < static_cast<int>(KeyNameTable.size()))
        texts().keyNames[static_cast<size_t>(entry)] = name;
}

void SetShortcutModifierTexts(const QString& shift, const QString& ctrl, const QString& alt, const QString& win,
                              const QString& none)
{
    ShortcutTexts& t = texts();
    t.shift = shift;
    t.ctrl = ctrl;
    t.alt = alt;
    t.win = win;
    t.none = none;
}

// Restores the key names as well as the modifier texts and the none-text.
void ResetShortcutTexts()
{
    texts().reset();
}

} // namespace qv
