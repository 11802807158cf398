// SPDX-License-Identifier: GPL-3.0-or-later
// The hot-key field: which key combinations become its shortcut word, the veto, and what it shows as it gains
// and loses the focus.
#include "model/ui/ExHotkeyEdit.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qv;

namespace {

// Drives a hot-key field in a shown window with simulated keys and clicks, then compares its word,
// text, colour and clear button. In a word the low byte is the key code and the bits above it are
// modifiers: 0x0200 Shift, 0x0400 Ctrl, 0x0800 Alt, 0x1000 Win. Qt Test calls init and cleanup
// around each test row, so a row starts with a new window. These flags pack the switches of a row
// into one int, which keys unpacks into settings of the field.
enum Flag { SingleKey = 1, SingleModifier = 2, Passive = 4, Veto = 8 };

} // namespace

class TestExHotkeyEdit : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_window = new QWidget;
        auto* layout = new QVBoxLayout(m_window);
        m_edit = new TExHotkeyEditFMX(m_window);
        // A second field gives the focus somewhere to go, so that entering and leaving the hot-key
        // field can be tested.
        m_other = new QLineEdit(m_window);
        layout->addWidget(m_edit);
        layout->addWidget(m_other);
        m_window->show();
        QApplication::setActiveWindow(m_window);
        // A widget has the keyboard focus only while its window is active, so the focus checks in
        // the tests depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }
    void cleanup()
    {
        delete m_window;
        // The prompt text is set by a free function and outlives the window. Without this reset,
        // the text changed in focusAndClearButton would break other tests that expect the default.
        SetHotkeyEditPromptText(u"Press hotkey"_qs);
    }

    // Column start is the word held before the key press and hotkey the word expected after it.
    // Rows in which the press must be ignored start with Ctrl-S, so that an unchanged word can be
    // told from a cleared one.
    void keys_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("hotkey");
        QTest::addColumn<QString>("text");
        // Kept as plain ints because the columns are declared int and Qt Test checks the type of
        // each value against its column.
        const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
        const int meta = Qt::MetaModifier, keypad = Qt::KeypadModifier;
        const int ctrlS = 0x0400 | 1;
        // A is key code 0, B 11, F9 101, Num5 87, ";" 41.
        QTest::newRow("Ctrl+A") << 0 << 0 << int(Qt::Key_A) << ctrl << 0x0400 << u"Ctrl-A"_qs;
        QTest::newRow("Super+A is Command") << 0 << 0 << int(Qt::Key_A) << meta << 0x1000 << u"Win-A"_qs;
        QTest::newRow("Alt is Option") << 0 << 0 << int(Qt::Key_B) << alt << (0x0800 | 11) << u"Alt-B"_qs;
        QTest::newRow("Shift+Ctrl+F9") << 0 << 0 << int(Qt::Key_F9) << (ctrl | shift) << (0x0600 | 101)
                                       << u"Shift-Ctrl-F9"_qs;
        QTest::newRow("B alone ignored") << 0 << ctrlS << int(Qt::Key_B) << 0 << ctrlS << u"Ctrl-S"_qs;
        QTest::newRow("B alone allowed") << int(SingleKey) << ctrlS << int(Qt::Key_B) << 0 << 11 << u"B"_qs;
        QTest::newRow("Shift alone ignored") << int(SingleKey) << ctrlS << int(Qt::Key_Shift) << 0 << ctrlS
                                             << u"Ctrl-S"_qs;
        QTest::newRow("Shift alone allowed") << int(SingleModifier) << ctrlS << int(Qt::Key_Shift) << 0 << 0x0200
                                             << u"Shift-A"_qs; // key 0 is also the code of A
        // The held Ctrl and the newly pressed Shift are combined: 0x0400 | 0x0200 = 0x0600.
        QTest::newRow("Ctrl held, Shift down") << int(SingleModifier) << 0 << int(Qt::Key_Shift) << ctrl << 0x0600
                                               << u"Shift-Ctrl-A"_qs;
        QTest::newRow("passive ignores typing") << int(Passive) << ctrlS << int(Qt::Key_A) << ctrl << ctrlS
                                                << u"Ctrl-S"_qs;
        // Passive mode blocks typed combinations but still lets Backspace clear the word.
        QTest::newRow("passive Backspace clears") << int(Passive) << ctrlS << int(Qt::Key_Backspace) << 0 << 0
                                                  << u"Press hotkey"_qs;
        QTest::newRow("Delete clears") << 0 << ctrlS << int(Qt::Key_Delete) << 0 << 0 << u"Press hotkey"_qs;
        QTest::newRow("veto keeps the old word") << int(Veto) << ctrlS << int(Qt::Key_A) << ctrl << ctrlS
                                                 << u"Ctrl-S"_qs;
        // Qt reports the same key for both fives; only the keypad modifier separates code 87 from
        // code 23 in the next row.
        QTest::newRow("keypad 5") << 0 << 0 << int(Qt::Key_5) << (alt | keypad) << (0x0800 | 87) << u"Alt-Num5"_qs;
        QTest::newRow("main-row 5") << 0 << 0 << int(Qt::Key_5) << alt << (0x0800 | 23) << u"Alt-5"_qs;
        QTest::newRow("semicolon") << 0 << 0 << int(Qt::Key_Semicolon) << ctrl << (0x0400 | 41) << u"Ctrl-;"_qs;
        // With Shift held, Qt delivers the shifted character, here a colon. It has to be traced
        // back to the key that carries it, code 41, or the word would depend on Shift twice. The
        // exclamation mark below maps to the 1 key in the same way.
        QTest::newRow("shifted semicolon") << 0 << 0 << int(Qt::Key_Colon) << (ctrl | shift) << (0x0600 | 41)
                                           << u"Shift-Ctrl-;"_qs;
        QTest::newRow("shifted digit") << 0 << 0 << int(Qt::Key_Exclam) << (ctrl | shift) << (0x0600 | 18)
                                       << u"Shift-Ctrl-1"_qs;
        // A key that has no code leaves the old word alone instead of clearing it.
        QTest::newRow("Insert has no key code") << 0 << ctrlS << int(Qt::Key_Insert) << ctrl << ctrlS
                                                << u"Ctrl-S"_qs;
        QTest::newRow("unknown key") << 0 << ctrlS << int(Qt::Key_Launch0) << ctrl << ctrlS << u"Ctrl-S"_qs;
    }
    void keys()
    {
        QFETCH(int, flags);
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, hotkey);
        QFETCH(QString, text);
        m_edit->SetAllowSingleKey(flags & SingleKey);
        m_edit->SetAllowSingleModifier(flags & SingleModifier);
        m_edit->SetIsPassive(flags & Passive);
        QList<int> asked;
        m_edit->SetOnHotkeyAllowed([&](TExHotkeyEditFMX* sender, TExShortcut word, bool& allow) {
            // Inside the lambda a failed comparison returns from the lambda only, so the test
            // still fails but the slot runs on.
            QCOMPARE(sender, m_edit);
            asked.append(word);
            if (flags & Veto)
                allow = false;
        });
        // Set before the focus and the key press, so the row's starting word is in place when the
        // field is entered.
        m_edit->SetHotkey(TExShortcut(start));
        m_edit->setFocus();
        QVERIFY(m_edit->hasFocus());
        QTest::keyClick(m_edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(int(m_edit->Hotkey()), hotkey);
        QCOMPARE(m_edit->text(), text);
        // Only the full combination is put to the handler: neither setting the start word nor the
        // press of Ctrl on its own may add an entry.
        if (flags & Veto)
            QCOMPARE(asked, QList<int>{0x0400});
        else if (hotkey != start && hotkey != 0)
            QCOMPARE(asked.last(), hotkey); // after the modifiers' own presses, when they count
    }

    void windowShortcutOfAWord_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<QKeySequence>("shortcut");
        // Word 0 means no shortcut, although key code 0 is also A. A therefore needs at least one
        // modifier to be expressed.
        QTest::newRow("none") << 0 << QKeySequence();
        QTest::newRow("Ctrl-A") << 0x0400 << QKeySequence(Qt::CTRL | Qt::Key_A);
        QTest::newRow("Shift-Ctrl-F8") << (0x0600 | 100) << QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F8);
        QTest::newRow("Alt-B") << (0x0800 | 11) << QKeySequence(Qt::ALT | Qt::Key_B);
        QTest::newRow("Win-B is Meta") << (0x1000 | 11) << QKeySequence(Qt::META | Qt::Key_B);
        QTest::newRow("Ctrl-5 of the main row") << (0x0400 | 23) << QKeySequence(Qt::CTRL | Qt::Key_5);
        // The keypad modifier must be part of the sequence; otherwise Ctrl-Num5 would equal the
        // main-row Ctrl-5 above.
        QTest::newRow("Ctrl-Num5") << (0x0400 | 87) << QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_5));
        QTest::newRow("Ctrl-;") << (0x0400 | 41) << QKeySequence(Qt::CTRL | Qt::Key_Semicolon);
        QTest::newRow("Shift-Esc") << (0x0200 | 53) << QKeySequence(Qt::SHIFT | Qt::Key_Escape);
        // An unknown key code gives an empty sequence, not a shortcut made of Ctrl alone.
        QTest::newRow("a key code without a key") << (0x0400 | 127) << QKeySequence();
    }
    void windowShortcutOfAWord()
    {
        QFETCH(int, word);
        QFETCH(QKeySequence, shortcut);
        QCOMPARE(TExHotkeyEditFMX::KeySequenceOfMenuShortCut(ShortcutToMenuShortCut(TExShortcut(word))), shortcut);
    }

    void focusAndClearButton()
    {
        const QColor prompt = HotkeyEditPromptColor();
        const QColor normal = HotkeyEditTextColor();
        // The field shows its shortcut or None only without the focus, so the focus is moved away
        // first.
        m_other->setFocus();
        m_edit->SetHotkey(0x0400);
        QCOMPARE(m_edit->text(), u"Ctrl-A"_qs);
        QVERIFY(m_edit->ClearBtn()->isVisible());
        QCOMPARE(m_edit->palette().color(QPalette::Text), normal);

        // Entering forces the prompt, even with a shortcut, and hides the clear button.
        SetHotkeyEditPromptText(u"Press hotkey now"_qs);
        m_edit->setFocus();
        QCOMPARE(m_edit->text(), u"Press hotkey now"_qs);
        QCOMPARE(m_edit->palette().color(QPalette::Text), prompt);
        QVERIFY(!m_edit->ClearBtn()->isVisible());

        QTest::keyClick(m_edit, Qt::Key_F5, Qt::ControlModifier);
        QCOMPARE(m_edit->text(), u"Ctrl-F5"_qs);
        QVERIFY(m_edit->ClearBtn()->isVisible());
        // Clearing in a focused field brings the prompt back, since the field is waiting for input
        // again.
        QTest::keyClick(m_edit, Qt::Key_Backspace);
        QCOMPARE(int(m_edit->Hotkey()), 0);
        QCOMPARE(m_edit->text(), u"Press hotkey now"_qs);
        QCOMPARE(m_edit->palette().color(QPalette::Text), prompt);
        QVERIFY(!m_edit->ClearBtn()->isVisible());

        m_other->setFocus();
        // Without the focus an empty field reads None in the normal colour; the prompt belongs to
        // the focused state.
        QCOMPARE(m_edit->text(), u"None"_qs);
        QCOMPARE(m_edit->palette().color(QPalette::Text), normal);

        m_edit->SetHotkey(0x1000 | 11);
        QCOMPARE(m_edit->text(), u"Win-B"_qs);
        QVERIFY(m_edit->ClearBtn()->isVisible());
        const QRect button = m_edit->ClearBtn()->geometry();
        QCOMPARE(button.size(), QSize(20, 20));
        // QRect::right() is left + width - 1, so a button whose edge lies one point inside the
        // field gives width - 2.
        QCOMPARE(button.right(), m_edit->width() - 2); // its right edge 1 point inside the field's
        // The click focuses the field, which then waits for the new combination.
        QTest::mouseClick(m_edit->ClearBtn(), Qt::LeftButton);
        QCOMPARE(int(m_edit->Hotkey()), 0);
        QVERIFY(m_edit->hasFocus());
        QCOMPARE(m_edit->text(), u"Press hotkey now"_qs);
        QVERIFY(!m_edit->ClearBtn()->isVisible());
    }

    /// A passive field is filled by its owner's capture: entering it keeps the shortcut it holds in view.
    void passiveFieldKeepsItsShortcutOnEntering()
    {
        m_other->setFocus();
        m_edit->SetIsPassive(true);
        // Ctrl is 0x0400, Alt 0x0800 and key code 4 is H, which gives the text Ctrl-Alt-H.
        m_edit->SetHotkey(0x0400 | 0x0800 | 4);
        m_edit->setFocus();
        QCOMPARE(m_edit->text(), u"Ctrl-Alt-H"_qs);
        QCOMPARE(m_edit->palette().color(QPalette::Text), HotkeyEditTextColor());
        QVERIFY(m_edit->ClearBtn()->isVisible());
        m_edit->SetHotkey(0);
        // Once its word is cleared, a focused passive field shows the prompt like any other.
        QCOMPARE(m_edit->text(), HotkeyEditPromptText());
        m_edit->SetIsPassive(false);
    }

    void windowShortcutsDoNotTakeTheKeys()
    {
        int triggered = 0;
        auto* action = new QAction(m_window);
        // Uses the same combination that is typed below. Qt offers a key to window shortcuts first
        // unless the focused widget claims it, so without that claim the action would fire and the
        // field would never receive Ctrl-S.
        action->setShortcut(QKeySequence(u"Ctrl+S"_qs));
        connect(action, &QAction::triggered, this, [&] { ++triggered; });
        m_window->addAction(action);
        m_edit->setFocus();
        QTest::keyClick(m_edit, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(triggered, 0);
        QCOMPARE(int(m_edit->Hotkey()), 0x0400 | 1);
    }

private:
    // Owns the two fields below as child widgets. Deleting it in cleanup destroys them too, and
    // all three pointers are stale until the next init.
    QWidget* m_window = nullptr;
    TExHotkeyEditFMX* m_edit = nullptr;
    QLineEdit* m_other = nullptr;
};

// Widgets need a QApplication, which this macro creates; the guiless variant provides only a
// QCoreApplication.
QTEST_MAIN(TestExHotkeyEdit)
#include "TestExHotkeyEdit.moc"
