// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ui/ExHotkeyEdit.h"

#include "model/IOConsts.h"

#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

namespace qv {

namespace {

struct HotkeyEditValues {
    QString prompt = QStringLiteral("Press hotkey");
    QColor text = QColor(0, 0, 0);
    QColor promptColor = QColor(128, 128, 128);
};

HotkeyEditValues& values()
{
    static HotkeyEditValues instance;
    return instance;
}

/// A Qt key and the framework's virtual key it stands for; `keypadVk` (when not 0) is the key's virtual key
/// when it comes from the keypad. Punctuation is matched by the symbol the layout produces: the keys of the
/// US layout by their plain and their shifted symbol; shifted digits by the symbol of the US layout.
struct QtKeyEntry {
    int qtKey;
    uint8_t vk;
    uint8_t keypadVk;
};

constexpr uint8_t kBackspaceVk = 8;
constexpr int kFirstFunctionVk = 112; // F1; F2 to F24 follow
constexpr uint8_t kDeleteVk = 46;

constexpr QtKeyEntry kQtKeyTable[] = {
    {Qt::Key_Backspace, 8, 0}, {Qt::Key_Tab, 9, 0}, {Qt::Key_Backtab, 9, 0}, {Qt::Key_Return, 13, 0},
    {Qt::Key_Enter, 13, 0}, {Qt::Key_Shift, 16, 0}, {Qt::Key_Control, 17, 0}, {Qt::Key_Alt, 18, 0},
    {Qt::Key_AltGr, 18, 0}, {Qt::Key_CapsLock, 20, 0}, {Qt::Key_Escape, 27, 0}, {Qt::Key_Space, 32, 0},
    {Qt::Key_PageUp, 33, 0}, {Qt::Key_PageDown, 34, 0}, {Qt::Key_End, 35, 0}, {Qt::Key_Home, 36, 0},
    {Qt::Key_Left, 37, 0}, {Qt::Key_Up, 38, 0}, {Qt::Key_Right, 39, 0}, {Qt::Key_Down, 40, 0},
    {Qt::Key_Insert, 45, 0}, {Qt::Key_Delete, 46, 0}, {Qt::Key_Meta, 91, 0}, {Qt::Key_Super_L, 91, 0},
    {Qt::Key_Super_R, 92, 0}, {Qt::Key_Menu, 93, 0}, {Qt::Key_NumLock, 144, 0}, {Qt::Key_Clear, 144, 0},
    // Digits; on the keypad the numpad keys.
    {Qt::Key_0, 48, 96}, {Qt::Key_1, 49, 97}, {Qt::Key_2, 50, 98}, {Qt::Key_3, 51, 99}, {Qt::Key_4, 52, 100},
    {Qt::Key_5, 53, 101}, {Qt::Key_6, 54, 102}, {Qt::Key_7, 55, 103}, {Qt::Key_8, 56, 104}, {Qt::Key_9, 57, 105},
    // Shifted digits of the US layout.
    {Qt::Key_ParenRight, 48, 0}, {Qt::Key_Exclam, 49, 0}, {Qt::Key_At, 50, 0}, {Qt::Key_NumberSign, 51, 0},
    {Qt::Key_Dollar, 52, 0}, {Qt::Key_Percent, 53, 0}, {Qt::Key_AsciiCircum, 54, 0}, {Qt::Key_Ampersand, 55, 0},
    {Qt::Key_Asterisk, 56, 106}, {Qt::Key_ParenLeft, 57, 0},
    // Punctuation of the US layout, plain and shifted; on the keypad the operator keys.
    {Qt::Key_Semicolon, 186, 0}, {Qt::Key_Colon, 186, 0}, {Qt::Key_Equal, 187, 0}, {Qt::Key_Plus, 187, 107},
    {Qt::Key_Comma, 188, 0}, {Qt::Key_Less, 188, 0}, {Qt::Key_Minus, 189, 109}, {Qt::Key_Underscore, 189, 0},
    {Qt::Key_Period, 190, 110}, {Qt::Key_Greater, 190, 0}, {Qt::Key_Slash, 191, 111}, {Qt::Key_Question, 191, 0},
    {Qt::Key_QuoteLeft, 192, 0}, {Qt::Key_AsciiTilde, 192, 0}, {Qt::Key_BracketLeft, 219, 0},
    {Qt::Key_BraceLeft, 219, 0}, {Qt::Key_Backslash, 220, 0}, {Qt::Key_Bar, 220, 0}, {Qt::Key_BracketRight, 221, 0},
    {Qt::Key_BraceRight, 221, 0}, {Qt::Key_Apostrophe, 222, 0}, {Qt::Key_QuoteDbl, 222, 0},
};

/// The framework's shift state of Qt modifiers, with the modifier of a modifier key itself added (X11 reports
/// the state before the key went down).
TShiftState shiftStateOf(Qt::KeyboardModifiers modifiers, int qtKey, bool& command)
{
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier || qtKey == Qt::Key_Shift)
        shift |= ssShift;
    if (modifiers & Qt::ControlModifier || qtKey == Qt::Key_Control)
        shift |= ssCtrl;
    if (modifiers & Qt::AltModifier || qtKey == Qt::Key_Alt || qtKey == Qt::Key_AltGr)
        shift |= ssAlt;
    command = (modifiers & Qt::MetaModifier) || qtKey == Qt::Key_Meta || qtKey == Qt::Key_Super_L
        || qtKey == Qt::Key_Super_R;
    return shift;
}

} // namespace

int TExHotkeyEditFMX::VirtualKeyOfQtKey(int QtKey, bool Keypad)
{
    if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z)
        return QtKey; // the virtual keys of letters are their upper-case codes
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24)
        return kFirstFunctionVk + (QtKey - Qt::Key_F1);
    for (const QtKeyEntry& e : kQtKeyTable)
        if (e.qtKey == QtKey)
            return Keypad && e.keypadVk != 0 ? e.keypadVk : e.vk;
    return 0;
}

QKeySequence TExHotkeyEditFMX::KeySequenceOfMenuShortCut(uint16_t MenuShortCut)
{
    const int keyCode = MenuShortCut & 0xFF;
    if (MenuShortCut == 0)
        return {};
    // The first virtual key of the key code, then the Qt key of that virtual key.
    int vk = 0;
    for (const VirtualKeyPair& pair : VirtualKeyTable)
        if (pair.keyCode == keyCode) {
            vk = pair.virtualKey;
            break;
        }
    int qtKey = 0;
    Qt::KeyboardModifiers modifiers;
    if (vk >= 'A' && vk <= 'Z') {
        qtKey = Qt::Key_A + (vk - 'A');
    } else if (vk >= kFirstFunctionVk && vk < kFirstFunctionVk + 24) {
        qtKey = Qt::Key_F1 + (vk - kFirstFunctionVk);
    } else if (vk != 0) {
        for (const QtKeyEntry& e : kQtKeyTable) {
            if (e.vk == vk) {
                qtKey = e.qtKey;
                break;
            }
            if (e.keypadVk == vk) {
                qtKey = e.qtKey;
                modifiers |= Qt::KeypadModifier;
                break;
            }
        }
    }
    if (qtKey == 0)
        return {};
    if (MenuShortCut & 0x2000)
        modifiers |= Qt::ShiftModifier;
    if (MenuShortCut & 0x4000)
        modifiers |= Qt::ControlModifier;
    if (MenuShortCut & 0x8000)
        modifiers |= Qt::AltModifier;
    if (MenuShortCut & 0x1000)
        modifiers |= Qt::MetaModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(qtKey)));
}

TExHotkeyEditFMX::TExHotkeyEditFMX(QWidget* parent)
    : QLineEdit(parent)
{
    setReadOnly(true); // no caret, and the text is ours
    setContextMenuPolicy(Qt::NoContextMenu);
    m_clearBtn = new QToolButton(this);
    m_clearBtn->setObjectName(QStringLiteral("ClearBtn"));
    m_clearBtn->setFixedSize(20, 20);
    m_clearBtn->setAutoRaise(true);
    m_clearBtn->setFocusPolicy(Qt::NoFocus);
    m_clearBtn->setCursor(Qt::ArrowCursor);
    m_clearBtn->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton, nullptr, this));
    m_clearBtn->hide();
    connect(m_clearBtn, &QToolButton::clicked, this, [this] { SetHotkey(0); });
    setTextMargins(0, 0, m_clearBtn->width() + 1, 0);
    refreshDisplay(false, false);
}

void TExHotkeyEditFMX::SetHotkey(TExShortcut Value)
{
    fHotkey = Value;
    refreshDisplay(hasFocus(), false);
}

void TExHotkeyEditFMX::refreshDisplay(bool Focused, bool PromptForced)
{
    const HotkeyEditValues& v = values();
    m_showsPrompt = Focused && (fHotkey == 0 || PromptForced);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, m_showsPrompt ? v.promptColor : v.text);
    setPalette(pal);
    setText(m_showsPrompt ? v.prompt : ShortcutToText(fHotkey));
    setCursorPosition(int(text().size()));
    m_clearBtn->setVisible(fHotkey != 0 && !PromptForced);
    emit Changed();
}

bool TExHotkeyEditFMX::event(QEvent* e)
{
    // Every combination belongs to the field while it has the focus, not to the window's shortcuts.
    if (e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
    }
    return QLineEdit::event(e);
}

int TExHotkeyEditFMX::VirtualKeyOfEvent(const QKeyEvent& e)
{
    int vk = VirtualKeyOfQtKey(e.key(), e.modifiers() & Qt::KeypadModifier);
    if (vk == 0 && e.text().size() == 1) {
        // A key the table lacks: its character stands in, a lower-case letter as its upper-case key.
        const QChar c = e.text().at(0);
        vk = c >= u'a' && c <= u'z' ? c.toUpper().unicode() : c.unicode();
        if (vk > 0xFF)
            vk = 0;
    }
    return vk;
}

TExShortcut TExHotkeyEditFMX::ShortcutOfEvent(const QKeyEvent& e)
{
    const int vk = VirtualKeyOfEvent(e);
    const int keyCode = vk == 0 ? -1 : VirtualKeyToKeyCode(uint8_t(vk));
    if (keyCode < 0)
        return 0;
    bool command = false;
    const TShiftState shift = shiftStateOf(e.modifiers(), e.key(), command);
    return ShortcutFromShiftState(uint16_t(keyCode), shift, command);
}

void TExHotkeyEditFMX::keyPressEvent(QKeyEvent* e)
{
    e->accept(); // the edit box itself never sees the key
    const int vk = VirtualKeyOfEvent(*e);
    if (vk == kBackspaceVk || vk == kDeleteVk) {
        fHotkey = 0;
    } else if (!fIsPassive) {
        bool command = false;
        const TShiftState shift = shiftStateOf(e->modifiers(), e->key(), command);
        const int keyCode = vk == 0 ? -1 : VirtualKeyToKeyCode(uint8_t(vk));
        // A key without a key code cannot be stored in a word; it is refused like a vetoed one.
        const bool refused = keyCode < 0 || (IsModifierKeyCode(uint8_t(keyCode)) && !fAllowSingleModifier)
            || (shift == 0 && !command && !fAllowSingleKey);
        if (!refused) {
            const TExShortcut word = ShortcutOfEvent(*e);
            bool allow = true;
            if (fOnHotkeyAllowed)
                fOnHotkeyAllowed(this, word, allow);
            if (allow)
                fHotkey = word;
        }
    }
    refreshDisplay(true, false);
}

void TExHotkeyEditFMX::keyReleaseEvent(QKeyEvent* e)
{
    e->accept();
}

void TExHotkeyEditFMX::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // An active field asks for a new combination; a passive one gets its shortcut from its owner's capture,
    // so it keeps showing the one it holds (the prompt shows only while it holds none).
    refreshDisplay(true, !fIsPassive);
}

void TExHotkeyEditFMX::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    refreshDisplay(false, false);
}

void TExHotkeyEditFMX::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    placeClearBtn();
}

void TExHotkeyEditFMX::placeClearBtn()
{
    m_clearBtn->move(width() - 1 - m_clearBtn->width(), (height() - m_clearBtn->height()) / 2);
}

QString HotkeyEditPromptText()
{
    return values().prompt;
}

void SetHotkeyEditPromptText(const QString& Text)
{
    values().prompt = Text;
}

QColor HotkeyEditTextColor()
{
    return values().text;
}

void SetHotkeyEditTextColor(const QColor& Color)
{
    values().text = Color;
}

QColor HotkeyEditPromptColor()
{
    return values().promptColor;
}

void SetHotkeyEditPromptColor(const QColor& Color)
{
    values().promptColor = Color;
}

} // namespace qv
