// SPDX-License-Identifier: GPL-3.0-or-later
// Shortcut words, their modifier layouts, names and texts.
#include "model/ExShortcuts.h"

#include <QTest>

using namespace qv;

// Checks how a shortcut word is packed and unpacked, how it converts to and from other modifier
// layouts, and how it is turned into text. The word keeps the key code in its low byte and the
// modifiers in the byte above. Slots ending in _data fill a table, and the slot of the same name
// runs once per row. The texts are shared state that translatedTexts replaces, so cleanup puts the
// defaults back.
class TestExShortcuts : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function and each data row, even a failed one, so replaced texts cannot
    // leak into a later test.
    void cleanup() { ResetShortcutTexts(); }

    void makeAndSplit_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("shift");
        QTest::addColumn<int>("word");
        // Key 35 is 0x23 and Shift (2) with Command (16) is 0x12, which gives 0x1223.
        QTest::newRow("P with Shift and Command") << 35 << (LxbShift::Shift | LxbShift::Command) << 0x1223;
        QTest::newRow("A alone") << 0 << 0 << 0x0000;
        QTest::newRow("Control") << 3 << int(LxbShift::Control) << 0x0403;
        QTest::newRow("Option") << 3 << int(LxbShift::Option) << 0x0803;
        // 30 is 2 + 4 + 8 + 16, so all four modifiers sit next to a full key byte without
        // overlapping it.
        QTest::newRow("all four") << 255 << 30 << 0x1EFF;
    }
    void makeAndSplit()
    {
        QFETCH(int, key);
        QFETCH(int, shift);
        QFETCH(int, word);
        QCOMPARE(MakeShortcut(uint8_t(key), TLxbShiftState(shift)), TExShortcut(word));
        // The start values differ from what the rows expect, so a split that leaves an output or
        // its upper byte unwritten is noticed.
        uint16_t splitKey = 0xFFFF;
        TLxbShiftState splitShift = 0xFF;
        SplitShortcut(TExShortcut(word), splitKey, splitShift);
        QCOMPARE(int(splitKey), key);
        QCOMPARE(int(splitShift), shift);
    }

    void frameworkShiftState_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("shift");
        QTest::addColumn<bool>("command");
        QTest::addColumn<int>("word");
        // A modifier's own key code is dropped to 0, which leaves only the modifier bits in the
        // word.
        QTest::newRow("the Shift key itself is no key") << 56 << int(ssShift) << false << 0x0200;
        QTest::newRow("Command key with Command") << 55 << 0 << true << 0x1000;
        QTest::newRow("ssCommand counts as Command") << 3 << int(ssCommand) << false << 0x1003;
        QTest::newRow("Ctrl Alt F5") << 96 << int(ssCtrl | ssAlt) << false << 0x0C60;
        // The key is cut to its low byte. Otherwise the 0x12 in 0x1203 would land in the modifier
        // byte and read as Shift with Command.
        QTest::newRow("key byte only") << 0x1203 << 0 << false << 0x0003;
    }
    void frameworkShiftState()
    {
        QFETCH(int, key);
        QFETCH(int, shift);
        QFETCH(bool, command);
        QFETCH(int, word);
        QCOMPARE(ShortcutFromShiftState(uint16_t(key), TShiftState(shift), command), TExShortcut(word));
        uint16_t splitKey = 0;
        TShiftState splitShift = 0;
        bool splitCommand = false;
        SplitShortcutToShiftState(TExShortcut(word), splitKey, splitShift, splitCommand);
        // Compared with the word and not with the key passed in, because packing loses
        // information: key 56 comes back as 0.
        QCOMPARE(int(splitKey), word & 0xFF);
        // Command returns only through the separate flag, even when it was passed in as ssCommand.
        QCOMPARE(int(splitShift), shift & ~int(ssCommand));
        QCOMPARE(splitCommand, command || (shift & ssCommand) != 0);
    }

    void otherLayouts()
    {
        QCOMPARE(ShortcutToMenuShortCut(0x1E03), uint16_t(0xF003));
        // The modifiers are remapped one by one, not shifted as a block: 0x0600 shifted left by 3
        // would be 0x3000, but Shift with Control must give 0x6000.
        QCOMPARE(ShortcutToMenuShortCut(0x0600 | 3), uint16_t(0x6003));
        // Bits 4 and 8 trade places and the others stay, so 6 (2 + 4) becomes 10 (2 + 8), while 30
        // maps to itself.
        const int swaps[][2] = {{2, 2}, {4, 8}, {8, 4}, {16, 16}, {30, 30}, {6, 10}};
        for (const auto& [hook, lxb] : swaps) {
            QCOMPARE(int(HookModifiersToShiftState(uint8_t(hook))), lxb);
            QCOMPARE(int(ShiftStateToHookModifiers(uint8_t(lxb))), hook);
        }
        for (int code = 0; code < 256; ++code)
            QCOMPARE(IsModifierKeyCode(uint8_t(code)), code == 55 || code == 56 || code == 58 || code == 59);
    }

    void keyTables_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("character");
        QTest::newRow("F5 first entry") << 96 << u"F5"_qs << false;
        // Two codes, 145 and 122, share the name F1, so a name does not lead back to a single
        // code.
        QTest::newRow("F1 of the later block") << 145 << u"F1"_qs << false;
        QTest::newRow("no entry") << 200 << QString() << false;
        QTest::newRow("A") << 0 << u"A"_qs << true;
        QTest::newRow("digit 0") << 29 << u"0"_qs << true;
        QTest::newRow("key 10") << 10 << u"\\ "_qs << true;
        QTest::newRow("Num0 last character key") << 82 << u"Num0"_qs << true;
        // Codes 82 and 83 both have names, but the character keys end between them.
        QTest::newRow("Num1") << 83 << u"Num1"_qs << false;
        QTest::newRow("F1") << 122 << u"F1"_qs << false;
        QTest::newRow("Command") << 55 << u"Cmd"_qs << false;
        QTest::newRow("F7 is 100, key 20 is the digit 3") << 20 << u"3"_qs << true;
    }
    void keyTables()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        QFETCH(bool, character);
        QCOMPARE(KeyCodeToName(code), name);
        QCOMPARE(IsCharacterKeyCode(code), character);
    }

    void virtualKeys()
    {
        // -1 stands for no key code. 0 cannot serve for that, because it is the valid code of
        // virtual key 65.
        const int pairs[][2] = {{13, 36}, {45, -1}, {65, 0}, {255, -1}, {187, 24}, {112, 122}, {226, 10},
                                {220, 42}, {91, 55}, {110, 65}, {144, 71}};
        for (const auto& [vk, code] : pairs)
            QCOMPARE(VirtualKeyToKeyCode(uint8_t(vk)), code);
    }

    void texts_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << u"None"_qs;
        QTest::newRow("Shift Ctrl F") << 0x0603 << u"Shift-Ctrl-F"_qs;
        QTest::newRow("Win F1") << (0x1000 | 122) << u"Win-F1"_qs;
        // Only a word that is 0 as a whole means no shortcut. With a modifier set, key byte 0 is
        // the key named A.
        QTest::newRow("key byte 0 is A") << 0x0200 << u"Shift-A"_qs;
        QTest::newRow("Command alone") << 0x1000 << u"Win-A"_qs;
        QTest::newRow("all in order") << (0x1E00 | 96) << u"Shift-Ctrl-Alt-Win-F5"_qs;
        // A key without a name adds neither text nor separator, and without modifiers the result
        // is empty rather than None.
        QTest::newRow("nameless key") << (0x0400 | 200) << u"Ctrl"_qs;
        QTest::newRow("nameless key alone") << 200 << QString();
    }
    void texts()
    {
        QFETCH(int, word);
        QFETCH(QString, text);
        QCOMPARE(ShortcutToText(TExShortcut(word)), text);
    }

    void translatedTexts()
    {
        SetShortcutModifierTexts(u"Umschalt"_qs, u"Strg"_qs, u"Wahl"_qs, u"Befehl"_qs,
                                 u"None (click here to define)"_qs);
        // The index is a position in the name table, not a key code: entry 0 belongs to key 51, as
        // the check below shows. Index 500 is past the table and must change nothing.
        SetKeyNameText(0, u"Backspace"_qs);
        SetKeyNameText(500, u"ignored"_qs);
        QCOMPARE(ShortcutToText(0), u"None (click here to define)"_qs);
        QCOMPARE(ShortcutToText(0x1E00 | 51), u"Umschalt-Strg-Wahl-Befehl-Backspace"_qs);
        ResetShortcutTexts();
        QCOMPARE(ShortcutToText(0x0200 | 51), u"Shift-Bksp"_qs);
    }
};

QTEST_GUILESS_MAIN(TestExShortcuts)
#include "TestExShortcuts.moc"
