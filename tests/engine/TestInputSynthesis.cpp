// SPDX-License-Identifier: GPL-3.0-or-later
// The event poster and input utilities on the fake desktop: what reaches the synthesis service for each
// request, including the fields only the fake records (click states, autorepeat, event numbers).
#include "engine/input/IO.h"
#include "platform/fake/FakePlatform.h"

#include <QTest>

using namespace qv;
using platform::ModifierFlag::Command;
using platform::ModifierFlag::Shift;
using platform::SynthEvent;

namespace {

// A fresh fake platform with utilities on top of it, so no held key, click count or event number
// carries over between tests. The order of the members matters: io is initialised from *p, so p
// has to be declared first.
struct Rig {
    std::unique_ptr<platform::FakePlatform> p = platform::createFakePlatform();
    TInputUtilities io{*p};
    // Returns the fake's own log by reference, so the result keeps growing with later events and
    // is emptied by clearLog().
    const std::vector<SynthEvent>& log() { return p->fakeSynth().log(); }
    // Copies the matching events in posting order, so the result stays as it was when more events
    // are posted.
    std::vector<SynthEvent> ofKind(SynthEvent::Kind kind)
    {
        std::vector<SynthEvent> out;
        for (const SynthEvent& e : log())
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }
    // The press and the release each give an entry, so one complete click adds two numbers to the
    // list.
    QList<int> clickStates()
    {
        QList<int> states;
        for (const SynthEvent& e : ofKind(SynthEvent::MouseButton))
            states.append(e.clickState);
        return states;
    }
};

} // namespace

// The tests call TInputUtilities and then read what arrived in the fake synthesis service's log,
// where order and count matter as much as the fields. Held modifiers, pointer target, click count
// and event numbers live on between calls, so the steps within a test depend on the ones before
// them. Time comes from a fake clock and chance from a seeded or scripted source, which keeps
// results repeatable. The last tests exercise the human-like movement and typing planners and the
// screen helper, which need no Rig.
class TestInputSynthesis : public QObject
{
    Q_OBJECT

private slots:
    void modifierKeysOnlyChangeTheFlags()
    {
        Rig r;
        r.io.SimulateKey(56, true);
        r.io.SimulateKey(56, true);
        r.io.SimulateKey(55, false); // Command is not held
        // Of the three calls just the first changes a modifier. Pressing a held modifier again, or
        // releasing one that is not down, posts nothing.
        QCOMPARE(r.log().size(), size_t(1));
        QCOMPARE(r.log()[0].kind, SynthEvent::FlagsChanged);
        QCOMPARE(r.log()[0].flags, Shift);
        QCOMPARE(r.log()[0].keyCode, uint16_t(56));

        r.io.SimulateKey(55, true);
        r.io.SimulateKey(3, true);
        r.io.SimulateKey(4, false);
        // Index 1 is the Command press, so the ordinary keys start at index 2. They are posted as
        // Key events that carry the modifiers held at that moment.
        QCOMPARE(r.log()[2].kind, SynthEvent::Key);
        QCOMPARE(r.log()[2].flags, Shift | Command);
        QCOMPARE(r.log()[3].keyCode, uint16_t(4));
        QVERIFY(!r.log()[3].down);
        QCOMPARE(r.io.CurrentModifierFlags(), TLxbShiftState(LxbShift::Shift | LxbShift::Command));

        r.p->fakeSynth().clearLog();
        // Control is pressed through the poster directly, yet SimulateModifiersUp() releases it
        // too: the modifier state is shared with the poster. The first 59 in the list below is
        // this press, and the other three codes are releases.
        r.io.Poster().SendKey(59, true);
        r.io.SimulateModifiersUp();
        QList<int> released;
        for (const SynthEvent& e : r.log())
            released.append(e.keyCode);
        QCOMPARE(released, (QList<int>{59, 55, 59, 56})); // Option was not held
        QCOMPARE(r.log().back().flags, uint64_t(0));
    }

    void autorepeatCountsRepeatedPresses()
    {
        Rig r;
        // The first press reports 0 and each repeat one more, up to 20. The 22nd press in a row
        // starts again at 0.
        for (int i = 0; i < 22; ++i)
            r.io.SimulateKey(0, true);
        r.io.SimulateKey(0, false);
        r.io.SimulateKey(0, true);
        r.io.SimulateKey(0, true);
        r.io.SimulateKey(1, true);
        QList<int> values;
        for (const SynthEvent& e : r.log())
            values.append(e.autorepeat);
        QList<int> expected;
        for (int i = 0; i <= 20; ++i)
            expected.append(i);
        // In order: the 22nd press, the release, a new press of key 0, its repeat, and the first
        // press of key 1. A release ends the count, and another key does not inherit it.
        expected << 0 << 0 /* release */ << 0 << 1 << 0;
        QCOMPARE(values, expected);
    }

    void clickStates_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("moveBy");
        QTest::addColumn<bool>("rightBetween");
        QTest::addColumn<QList<int>>("states");
        QTest::newRow("0.3 s apart") << 300 << 0 << false << QList<int>{1, 1, 2, 2, 3, 3};
        QTest::newRow("0.6 s apart") << 600 << 0 << false << QList<int>{1, 1, 1, 1, 1, 1};
        // Each click is measured against the one before it, not against the first. The clicks land
        // at x = 100, 102 and 104, so the third is 4 points from the first and still counts as a
        // triple click. The same goes for time: at 300 ms apart it comes 600 ms after the first.
        QTest::newRow("2 points apart") << 300 << 2 << false << QList<int>{1, 1, 2, 2, 3, 3};
        QTest::newRow("3 points apart") << 300 << 3 << false << QList<int>{1, 1, 1, 1, 1, 1};
        // Five clicks alternate left, right, left, right, left and give ten events. A change of
        // button restarts the count even at 100 ms and on the same spot.
        QTest::newRow("right click between") << 100 << 0 << true << QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    }
    void clickStates()
    {
        QFETCH(int, gapMs);
        QFETCH(int, moveBy);
        QFETCH(bool, rightBetween);
        QFETCH(QList<int>, states);
        Rig r;
        for (int click = 0; click < 3; ++click) {
            r.io.SimulateMouseMove(100 + click * moveBy, 200, false);
            r.io.SimulateMouseButton(0, true, true);
            r.io.SimulateMouseButton(0, false, true);
            if (rightBetween && click < 2) {
                r.io.SimulateMouseButton(1, true, true);
                r.io.SimulateMouseButton(1, false, true);
            }
            // Only the fake clock moves on, so the test does not wait. Press and release of one
            // click happen at the same fake time, and the gap lies between clicks.
            r.p->fakeClock().advance(gapMs);
        }
        QCOMPARE(r.clickStates(), states);
    }

    void buttonEventsCarryPositionPressureAndNumbers()
    {
        Rig r;
        r.p->fakeSynth().setPointerPos(QPointF(7, 8));
        // The utilities keep their own target position and do not ask the platform for it here, so
        // the pointer at (7, 8) has no influence.
        r.io.SimulateMouseButton(0, true, false); // no move yet: the target is (0, 0)
        r.io.SimulateMouseMove(50, 60, false);
        // The last argument makes the move relative: (50, 60) plus (5, -5) gives the (55, 55)
        // checked below, where the release is posted too.
        r.io.SimulateMouseMove(5, -5, true);
        r.io.SimulateMouseButton(0, false, false);
        r.io.SimulateMouseButton(1, true, false);
        r.io.SimulateMouseButton(3, true, false); // not a button: nothing
        r.io.SimulateMouseButton(1, false, false);

        const auto& log = r.log();
        QCOMPARE(log.size(), size_t(6));
        QCOMPARE(log[0].pos, QPointF(0, 0));
        QCOMPARE(log[0].pressure, 1.0);
        QCOMPARE(log[1].button, 0); // left drag
        QCOMPARE(log[2].pos, QPointF(55, 55));
        QCOMPARE(log[2].delta, QPointF(5, -5));
        QCOMPARE(log[3].pos, QPointF(55, 55));
        QCOMPARE(log[3].pressure, 0.0);
        QList<int64_t> numbers;
        for (const SynthEvent& e : log)
            numbers.append(e.eventNumber);
        // A press takes a new number and its release repeats it, while each move takes a number of
        // its own. The left button is 1 at both ends, the two drags are 2 and 3, and the right
        // button is 4 twice. The ignored button 3 uses up no number.
        QCOMPARE(numbers, (QList<int64_t>{1, 2, 3, 1, 4, 4}));
    }

    void movesFollowTheHeldButton()
    {
        Rig r;
        r.io.SimulateMouseMove(10, 10, false);
        // A move to the current position is still posted, with a zero delta, which is why four
        // moves are expected.
        r.io.SimulateMouseMove(10, 10, false);
        r.io.SimulateMouseButton(1, true, true);
        r.io.SimulateMouseMove(13, 6, false);
        r.io.SimulateMouseButton(1, false, true);
        r.io.SimulateMouseButton(2, true, true);
        r.io.SimulateMouseMove(1, 1, true);
        const auto moves = r.ofKind(SynthEvent::MouseMove);
        QCOMPARE(moves.size(), size_t(4));
        QCOMPARE(moves[0].button, -1);
        QCOMPARE(moves[1].delta, QPointF(0, 0)); // to the last posted position
        // While a button is down, moves carry its number, and -1 stands for none. Going from (10,
        // 10) to (13, 6) gives the delta (3, -4).
        QCOMPARE(moves[2].button, 1);
        QCOMPARE(moves[2].delta, QPointF(3, -4));
        QCOMPARE(moves[3].button, 2);
        QCOMPARE(moves[3].pos, QPointF(14, 7));
    }

    void wheelTypingAndPaste()
    {
        Rig r;
        // The first argument picks the axis: 4096 ends up in wheel2 and 2048 in wheel1, with the
        // sign of the amount kept and the other axis left at 0.
        r.io.SimulateMouseWheel(4096, 3);
        r.io.SimulateMouseWheel(2048, -5);
        QCOMPARE(r.log()[0].wheel1, 0);
        QCOMPARE(r.log()[0].wheel2, 3);
        QCOMPARE(r.log()[1].wheel1, -5);
        QCOMPARE(r.log()[1].wheel2, 0);

        r.p->fakeSynth().clearLog();
        r.io.TypeText(u"a\U0001F600"_qs);
        // Text is posted per UTF-16 unit, so the letter gives one event and the emoji two, its
        // high surrogate 0xD83D coming first. Each unit is a single down event with no matching
        // release.
        QCOMPARE(r.log().size(), size_t(3));
        for (const SynthEvent& e : r.log()) {
            QCOMPARE(e.kind, SynthEvent::UnicodeChar);
            QVERIFY(e.down);
        }
        QCOMPARE(r.log()[1].character, char16_t(0xD83D));

        // The same utilities serve both rounds, so the modifier has to be looked up at each paste
        // and not once at construction. The four events are modifier down, key 9 down, key 9 up,
        // modifier up, which leaves no flag set.
        for (uint16_t modifier : {uint16_t(55), uint16_t(59)}) {
            r.p->fakeSynth().clearLog();
            r.p->fakeSynth().setPasteModifierKeyCode(modifier);
            r.io.SimulatePasteShortcut();
            const auto& log = r.log();
            QCOMPARE(log.size(), size_t(4));
            QCOMPARE(log[0].kind, SynthEvent::FlagsChanged);
            QCOMPARE(log[1].keyCode, uint16_t(9));
            QVERIFY(log[1].down && !log[2].down);
            QCOMPARE(log[1].flags, modifier == 55 ? Command : platform::ModifierFlag::Control);
            QCOMPARE(log[3].flags, uint64_t(0));
        }
    }

    void releaseAndRestoreHeldInput()
    {
        Rig r;
        // SetKeyHeld() and SetButtonHeld() record what is held without posting, while the Simulate
        // calls below bring the poster to the same state. Both are needed: the release of a
        // modifier that the poster does not have down would post nothing.
        r.io.SetKeyHeld(56, true);
        r.io.SetKeyHeld(0, true);
        r.io.SetButtonHeld(0, true);
        r.io.SetButtonHeld(5, true); // remembered, but never posted
        r.io.SimulateKey(56, true);
        r.io.SimulateKey(0, true);
        r.io.SimulateMouseButton(0, true, true);
        r.p->fakeSynth().setPointerPos(QPointF(300.5, 401.5));
        r.p->fakeSynth().clearLog();

        r.io.ReleaseHeldInput();
        QVERIFY(!r.io.IsKeyHeld(0) && !r.io.IsKeyHeld(56) && !r.io.IsButtonHeld(0));
        // Key 0, the modifier and button 0 are released in this order. Button 5 is forgotten as
        // held too but adds no event.
        QCOMPARE(r.log().size(), size_t(3));
        QCOMPARE(r.log()[0].keyCode, uint16_t(0));
        QCOMPARE(r.log()[1].kind, SynthEvent::FlagsChanged);
        QCOMPARE(r.log()[2].kind, SynthEvent::MouseButton);

        // The pointer is moved away so that the restore has to use the position saved at the
        // release. That one was fractional, and (300.5, 401.5) becomes (300, 402).
        r.p->fakeSynth().setPointerPos(QPointF(5, 5));
        r.p->fakeSynth().clearLog();
        r.io.RestoreHeldInput();
        QVERIFY(r.io.IsKeyHeld(0) && r.io.IsKeyHeld(56) && r.io.IsButtonHeld(0) && r.io.IsButtonHeld(5));
        // Two keys and one button go down again, and the move back to the saved position comes
        // last.
        QCOMPARE(r.log().size(), size_t(4));
        QVERIFY(r.log()[0].down && r.log()[2].down);
        QCOMPARE(r.log()[3].pos, QPointF(300, 402)); // halves to even

        r.io.ReleaseHeldInput();
        // Each release replaces the saved state. The second finds nothing held and saves an empty
        // set, so the restore below has no key or button to press. A caller that wants its input
        // back must not release twice before restoring.
        r.io.ReleaseHeldInput();
        r.p->fakeSynth().clearLog();
        r.io.RestoreHeldInput();
        QCOMPARE(r.log().size(), size_t(1)); // only the move back
        QCOMPARE(r.log()[0].kind, SynthEvent::MouseMove);
    }

    void heldKeyWords()
    {
        Rig r;
        // A modifier key contributes its bit if it is held but no key code of its own, so the word
        // is 0 here and 0x0200 once Shift is down.
        QCOMPARE(r.io.ShortcutFromPressedKeys(56), TExShortcut(0));
        r.io.SetKeyHeld(56, true);
        QCOMPARE(r.io.ShortcutFromPressedKeys(56), TExShortcut(0x0200));
        r.io.SetKeyHeld(55, true);
        r.io.SetKeyHeld(58, true);
        QCOMPARE(r.io.HeldModifierWord(), uint16_t(1 | 2 | 512));
        // 0x1000 for Command, 0x0800 for Option and 0x0200 for Shift, plus key code 3. The key
        // passed in need not be marked as held. HeldModifierWord() uses different bits for the
        // same keys, so the two words cannot be mixed.
        QCOMPARE(r.io.ShortcutFromPressedKeys(3), TExShortcut(0x1A03));
        // Code 256 lies outside the tracked range and is ignored instead of being stored.
        r.io.SetKeyHeld(256, true);
        QVERIFY(!r.io.IsKeyHeld(256));
        // These keys give 0 even when a character comes with them, whereas an ordinary key returns
        // the character passed in.
        for (int code : {36, 48, 49, 51, 53, 76, 117})
            QCOMPARE(TInputUtilities::TypedChar(code, 'x'), 0);
        QCOMPARE(TInputUtilities::TypedChar(0, 'a'), int('a'));
    }

    // The double-click interval is the platform's, read when the utilities are made; 500 ms where the platform
    // gives none.
    void doubleClickTimeComesFromThePlatform_data()
    {
        QTest::addColumn<int>("platformMs");
        QTest::addColumn<int>("expected");
        QTest::newRow("the platform's") << 420 << 420;
        QTest::newRow("none given") << 0 << 500;
    }
    void doubleClickTimeComesFromThePlatform()
    {
        QFETCH(int, platformMs);
        QFETCH(int, expected);
        const std::unique_ptr<platform::FakePlatform> p = platform::createFakePlatform();
        // Has to come before the utilities are constructed, since the interval is read there.
        p->fakeSynth().setDoubleClickIntervalMs(platformMs);
        const TInputUtilities io(*p);
        QCOMPARE(io.DoubleClickTime(), expected);
    }

    void humanMousePaths()
    {
        platform::FakeRandom random;
        int calls = 0;
        // Start and end are the same point, so the callback is not called at all and the 1000 ms
        // are not reported to the caller.
        HumanMouseMove(random, [&](int, int, int) { ++calls; }, 1000, 50, 50, 50, 50, 9, 3, 15, 12);
        QCOMPARE(calls, 0);

        for (uint64_t seed = 1; seed <= 20; ++seed) {
            random.seed(seed);
            QPoint last(0, 0);
            int total = 0;
            HumanMouseMove(random, [&](int x, int y, int delay) {
                const double step = std::hypot(x - last.x(), y - last.y());
                // 1000 ms over 100 points is 10 ms per point, so a step of 7 points should take 70
                // ms, with half a millisecond allowed for rounding. A failed check returns from
                // the lambda alone, so the remaining steps still run, but the test is marked as
                // failed.
                QVERIFY2(std::abs(delay - step * 10) <= 0.5, qPrintable(u"%1 for %2"_qs.arg(delay).arg(step)));
                QCOMPARE(y, 0);
                last = QPoint(x, y);
                total += delay;
            }, 1000, 0, 0, 100, 0, 9, 0, 15, 12);
            QVERIFY(std::abs(last.x() - 100) <= 1);
            // The path may stop one point short, and 99 points at 10 ms are 990.
            QVERIFY(total >= 990); // overshooting the end adds steps back
        }
        // With wind the path wanders but still ends within one point of the target.
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            random.seed(seed);
            QPoint last;
            HumanMouseMove(random, [&](int x, int y, int) { last = QPoint(x, y); }, 500, 10, 20, 400, 300, 9, 3, 15,
                           12);
            QVERIFY(std::abs(last.x() - 400) <= 1 && std::abs(last.y() - 300) <= 1);
        }
    }

    void humanTypingShortCases()
    {
        platform::FakeRandom random;
        QList<QStringList> calls;
        auto record = [&](const QString& chunk, int delay, int pause) {
            calls.append({chunk, QString::number(delay), QString::number(pause)});
        };
        HumanTypeText(random, u"x"_qs, record, 700, 5);
        HumanTypeText(random, u"hello"_qs, record, 700, 1);
        // Scripts the next random draw as 0, which makes the chunk count 1 although three are
        // allowed. A single chunk carries the whole text and the full time, with no pause.
        random.script({0});
        HumanTypeText(random, u"hello world"_qs, record, 700, 3); // k = 1 + 0
        QCOMPARE(calls, (QList<QStringList>{{u"x"_qs, u"700"_qs, u"0"_qs},
                                            {u"hello"_qs, u"700"_qs, u"0"_qs},
                                            {u"hello world"_qs, u"700"_qs, u"0"_qs}}));
    }

    void humanTypingChunksRejoinAndTimeAddsUp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("totalMs");
        QTest::addColumn<int>("chunks");
        QTest::newRow("short, long time") << u"abcd"_qs << 1000 << 10;
        // A pause is at least 10 ms and all pauses together must stay below half of the total,
        // here 50 ms. With five chunks even the shortest pause reaches 50, so it becomes 0.
        QTest::newRow("pause dropped") << u"The quick brown fox"_qs << 100 << 12;
        QTest::newRow("many chunks") << u"Lorem ipsum dolor sit amet, consectetur adipiscing"_qs << 5000 << 40;
        QTest::newRow("text as long as the time") << u"0123456789"_qs << 10 << 6;
        // The text has 14 UTF-16 units, the emoji counting as two, so at most 7 chunks are
        // possible although 8 are requested.
        QTest::newRow("surrogates count as units") << u"Grüße \U0001F600 €1 ÆØ"_qs << 2000 << 8;
    }
    void humanTypingChunksRejoinAndTimeAddsUp()
    {
        QFETCH(QString, text);
        QFETCH(int, totalMs);
        QFETCH(int, chunks);
        platform::FakeRandom random;
        for (uint64_t seed = 1; seed <= 200; ++seed) {
            random.seed(seed);
            QString joined;
            int64_t delays = 0;
            int k = 0;
            QSet<int> pauses;
            HumanTypeText(random, text, [&](const QString& chunk, int delay, int pause) {
                QVERIFY(!chunk.isEmpty());
                joined += chunk;
                delays += delay;
                pauses.insert(pause);
                ++k;
            }, totalMs, chunks);
            QCOMPARE(joined, text);
            // One pause is chosen per call and passed with each chunk, so the set holds a single
            // value.
            QCOMPARE(pauses.size(), 1);
            const int pause = *pauses.begin();
            QVERIFY(k <= std::min<int>(chunks, int(text.size()) / 2));
            QVERIFY(pause == 0 || (pause >= 10 && pause < 30 && pause * k < totalMs / 2));
            // The pause counts once per chunk, including the last. Two chunks with a 20 ms pause
            // in 1000 ms leave 960 ms of typing.
            QCOMPARE(delays, int64_t(totalMs) - int64_t(k) * pause);
        }
    }

    void screenHelper()
    {
        platform::FakeDisplays displays;
        TScreenHelper helper(displays);
        displays.setDisplays({});
        const TRectEdges none = helper.PhysicalDekstopRect();
        // With no display the search for the outermost edges keeps its start values, the 32-bit
        // limits. Left then exceeds Right, so the result must not be used as a size.
        QCOMPARE(none.Left, int64_t(2147483647));
        QCOMPARE(none.Bottom, int64_t(-2147483648LL));
        QCOMPARE(helper.ScaleAtPos(QPoint(0, 0)), 1.0);

        displays.setDisplays({platform::FakeDisplays::makeDisplay(QRect(0, 0, 1440, 900), 2.0),
                              platform::FakeDisplays::makeDisplay(QRect(-1280, 100, 1280, 1024), 1.0)});
        const TRectEdges both = helper.PhysicalDekstopRect();
        QCOMPARE(both.Left, int64_t(-1280));
        QCOMPARE(both.Top, int64_t(0));
        // Edges are in physical pixels: the first display is 1440 * 2 = 2880 wide and 900 * 2 =
        // 1800 high. The second supplies the left edge, but its bottom at 100 + 1024 = 1124 stays
        // above 1800.
        QCOMPARE(both.Right, int64_t(2880));
        QCOMPARE(both.Bottom, int64_t(1800));
        QCOMPARE(helper.ScaleAtPos(QPoint(2000, 1000)), 2.0);
        QCOMPARE(helper.ScaleAtPos(QPoint(-10, 500)), 1.0);
        QCOMPARE(helper.ScaleAtPos(QPoint(-10, 5)), 2.0); // on no display: the main display's
    }
};

QTEST_GUILESS_MAIN(TestInputSynthesis)
#include "TestInputSynthesis.moc"
