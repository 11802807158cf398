// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/input/ExShortcuts.h"

#include "engine/input/IOConsts.h"

#include <QStringList>

namespace qv {

namespace {

// Translates shortcut words between the program's modifier layouts and turns them into display
// text. A word keeps its key code in the bits of ExShortcut::KeyMask and its modifiers in flags of
// their own, so the conversions mask out the key and carry the flags over one at a time. Display
// names live in one shared ShortcutTexts, which starts with built-in names; the setters overwrite
// them and ResetShortcutTexts brings them back, and each later lookup shows whatever is stored at
// that moment.
struct ShortcutTexts {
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

ShortcutTexts& texts()
{
    // Built on the first call, so the default names are in place before a reader or a setter can
    // touch them.
    static ShortcutTexts instance;
    return instance;
}

int keyNameEntry(int KeyCode)
{
    // Returns the table index rather than the key code because keyNames runs parallel to
    // KeyNameTable. If a code is listed twice, the first entry wins.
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

TExShortcut MakeShortcut(uint8_t KeyCode, TLxbShiftState Shift)
{
    // KeyCode is taken as it comes, even when it is a modifier key; callers that want such a key
    // left out must pass 0, as ShortcutFromPressedKeys does.
    TExShortcut result = KeyCode;
    if (Shift & LxbShift::Shift)
        result |= ExShortcut::Shift;
    if (Shift & LxbShift::Control)
        result |= ExShortcut::Control;
    if (Shift & LxbShift::Option)
        result |= ExShortcut::Option;
    if (Shift & LxbShift::Command)
        result |= ExShortcut::Command;
    return result;
}

void SplitShortcut(TExShortcut Shortcut, uint16_t& KeyCode, TLxbShiftState& Shift)
{
    KeyCode = Shortcut & ExShortcut::KeyMask;
    Shift = 0;
    if (Shortcut & ExShortcut::Shift)
        Shift |= LxbShift::Shift;
    if (Shortcut & ExShortcut::Control)
        Shift |= LxbShift::Control;
    if (Shortcut & ExShortcut::Option)
        Shift |= LxbShift::Option;
    if (Shortcut & ExShortcut::Command)
        Shift |= LxbShift::Command;
}

void SplitShortcutToShiftState(TExShortcut Shortcut, uint16_t& KeyCode, TShiftState& Shift, bool& Command)
{
    KeyCode = Shortcut & ExShortcut::KeyMask;
    Shift = 0;
    if (Shortcut & ExShortcut::Shift)
        Shift |= ssShift;
    if (Shortcut & ExShortcut::Control)
        Shift |= ssCtrl;
    if (Shortcut & ExShortcut::Option)
        Shift |= ssAlt;
    // Command is handed back apart from Shift, so a caller that reads only the shift state loses
    // it.
    Command = (Shortcut & ExShortcut::Command) != 0;
}

TExShortcut ShortcutFromShiftState(uint16_t KeyCode, TShiftState Shift, bool Command)
{
    const uint8_t key = static_cast<uint8_t>(KeyCode & ExShortcut::KeyMask);
    // A modifier key leaves the key part at 0, so the modifier appears in the word only through
    // its flag.
    TExShortcut result = IsModifierKeyCode(key) ? 0 : key;
    if (Shift & ssShift)
        result |= ExShortcut::Shift;
    if (Shift & ssCtrl)
        result |= ExShortcut::Control;
    if (Shift & ssAlt)
        result |= ExShortcut::Option;
    // Command may arrive either way: as the separate argument that SplitShortcutToShiftState
    // fills, or as ssCommand inside Shift.
    if (Command || (Shift & ssCommand))
        result |= ExShortcut::Command;
    return result;
}

uint16_t ShortcutToMenuShortCut(TExShortcut Shortcut)
{
    // The modifiers take the top four bits, above a key code that fits in the low byte: Shift and
    // Control together add 0x6000.
    uint16_t result = Shortcut & ExShortcut::KeyMask;
    if (Shortcut & ExShortcut::Shift)
        result |= 0x2000;
    if (Shortcut & ExShortcut::Control)
        result |= 0x4000;
    if (Shortcut & ExShortcut::Option)
        result |= 0x8000;
    if (Shortcut & ExShortcut::Command)
        result |= 0x1000;
    return result;
}

namespace {

// Swaps the bits 4 and 8 and keeps 2 and 16: the two layouts differ only in where Control and Option sit.
uint8_t swapControlOption(uint8_t bits)
{
    // For example 6 (2 and 4) becomes 10 (2 and 8), and a second pass gives 6 again. Because the
    // swap undoes itself, one function serves both directions; bits outside these four are
    // dropped.
    uint8_t result = bits & (2 | 16);
    if (bits & 4)
        result |= 8;
    if (bits & 8)
        result |= 4;
    return result;
}

} // namespace

TLxbShiftState HookModifiersToShiftState(THookModifiers Modifiers)
{
    return swapControlOption(Modifiers);
}

THookModifiers ShiftStateToHookModifiers(TLxbShiftState Shift)
{
    return swapControlOption(Shift);
}

QString KeyCodeToName(int KeyCode)
{
    const int entry = keyNameEntry(KeyCode);
    return entry < 0 ? QString() : texts().keyNames[static_cast<size_t>(entry)];
}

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
    // Zero has to be caught before the key lookup below, which would otherwise search for a key
    // with code 0.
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
    // A key without a name adds no part, so the text does not end in a stray dash. With the
    // default texts, Shift, Control and a key named F5 give "Shift-Ctrl-F5".
    if (!key.isEmpty())
        parts.append(key);
    return parts.join(u'-');
}

void SetKeyNameText(int entry, const QString& name)
{
    // The entry is an index into KeyNameTable, not a key code. One outside the table is ignored.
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

void ResetShortcutTexts()
{
    texts().reset();
}

} // namespace qv
