// SPDX-License-Identifier: GPL-3.0-or-later
// The hot-key edit control: a one-line field that holds one shortcut word instead of text. The user focuses it
// and presses a key combination; the field turns it into a word, lets its owner veto it and shows its text.
// Backspace and Delete empty it, and so does the small clear button inside its right edge.
//
// Modifiers as the X11 backend maps them: Ctrl = Control (0x400), Alt = Option (0x800), Super = Command
// (0x1000), Shift = Shift (0x200).
//
// Main thread only.
#pragma once

#include "model/ExShortcuts.h"

#include <QColor>
#include <QKeySequence>
#include <QLineEdit>

#include <functional>

class QToolButton;
class QKeyEvent;

namespace qv {

class TExHotkeyEditFMX;

/// The veto: called with Allow true before a typed combination becomes the shortcut; clearing Allow keeps the
/// old one.
using THotkeyAllowedEvent = std::function<void(TExHotkeyEditFMX* Sender, TExShortcut AHotkey, bool& Allow)>;

class TExHotkeyEditFMX : public QLineEdit
{
    Q_OBJECT

public:
    explicit TExHotkeyEditFMX(QWidget* parent = nullptr);

    [[nodiscard]] TExShortcut Hotkey() const { return fHotkey; }
    /// Stores the word, shows its text and refreshes the display (focused as the field is, prompt not forced).
    void SetHotkey(TExShortcut Value);

    [[nodiscard]] bool AllowSingleKey() const { return fAllowSingleKey; }
    void SetAllowSingleKey(bool Value) { fAllowSingleKey = Value; }
    [[nodiscard]] bool AllowSingleModifier() const { return fAllowSingleModifier; }
    void SetAllowSingleModifier(bool Value) { fAllowSingleModifier = Value; }
    /// A passive field takes its shortcut only through SetHotkey; typing only clears it.
    [[nodiscard]] bool IsPassive() const { return fIsPassive; }
    void SetIsPassive(bool Value) { fIsPassive = Value; }

    void SetOnHotkeyAllowed(THotkeyAllowedEvent Handler) { fOnHotkeyAllowed = std::move(Handler); }

    /// The clear button (20 x 20, 1 point inside the right edge, shown only with a shortcut). Owned by the field.
    [[nodiscard]] QToolButton* ClearBtn() const { return m_clearBtn; }


    /// The framework's virtual key of a Qt key (letters, digits, F-keys, arrows, editing keys, keypad when
    /// `Keypad`, punctuation of the US layout and its shifted symbols); 0 when the table has none.
    [[nodiscard]] static int VirtualKeyOfQtKey(int QtKey, bool Keypad);
    /// The framework's virtual key of a key event: its Qt key, or its character for a key the table lacks
    /// (a lower-case letter as its upper-case key); 0 for none.
    [[nodiscard]] static int VirtualKeyOfEvent(const QKeyEvent& e);
    /// The shortcut word of a key event, its modifiers included; 0 for a key without a key code.
    [[nodiscard]] static TExShortcut ShortcutOfEvent(const QKeyEvent& e);
    /// The window shortcut of a menu shortcut word (ShortcutToMenuShortCut): the Qt key that VirtualKeyOfQtKey
    /// maps to the word's key code (keypad keys with the keypad modifier) with Shift, Ctrl, Alt and Meta for
    /// 0x2000, 0x4000, 0x8000 and 0x1000. An empty sequence for 0 and for a key no Qt key stands for.
    [[nodiscard]] static QKeySequence KeySequenceOfMenuShortCut(uint16_t MenuShortCut);

signals:
    /// After every display refresh.
    void Changed();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void refreshDisplay(bool Focused, bool PromptForced);
    void placeClearBtn();

    TExShortcut fHotkey = 0;
    bool fAllowSingleKey = false;
    bool fAllowSingleModifier = false;
    bool fIsPassive = false;
    THotkeyAllowedEvent fOnHotkeyAllowed;
    QToolButton* m_clearBtn = nullptr;
    bool m_showsPrompt = false;
};

// Values shared by every hot-key field, read at each field's next refresh. Main thread.
/// The prompt shown while a focused field waits for a key; initially "Press hotkey".
[[nodiscard]] QString HotkeyEditPromptText();
void SetHotkeyEditPromptText(const QString& Text);
/// The colour of a shortcut text; initially opaque black.
[[nodiscard]] QColor HotkeyEditTextColor();
void SetHotkeyEditTextColor(const QColor& Color);
/// The colour of the prompt; initially opaque grey 128.
[[nodiscard]] QColor HotkeyEditPromptColor();
void SetHotkeyEditPromptColor(const QColor& Color);

} // namespace qv
