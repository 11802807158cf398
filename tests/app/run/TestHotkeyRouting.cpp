// SPDX-License-Identifier: GPL-3.0-or-later
// What each registered hot key runs in each state of the program, against a target that records the calls.
#include "app/run/HotkeyRouting.h"

#include <QStringList>
#include <QTest>

using namespace qv;

namespace {

// Five distinct words, so two keys mixed up in the routing show as a wrong call list. The
// preferences rows expect them in hex, so 0x0165 comes back as "prefs 165".
constexpr TExShortcut kNewRec = 0x0165;
constexpr TExShortcut kRec = 0x0264;
constexpr TExShortcut kPlay = 0x0365;
constexpr TExShortcut kPlayPos = 0x0466;
// keyInState leaves this word out of its THotkeyWords, so it plays the key that has no command.
constexpr TExShortcut kOther = 0x0567;

enum class State { Idle, Recording, Playing, Paused, Prefs };

// Its answers come from the state given at construction and no command changes that state, so one
// routed key is judged against fixed answers. Commands append to one list, which makes their order
// part of the check.
class RecordingTarget final : public IHotkeyTarget
{
public:
    explicit RecordingTarget(State s) : m_state(s) {}
    bool PrefsVisible() override { return m_state == State::Prefs; }
    void PrefsHotkeyPressed(TExShortcut Key) override { calls << QStringLiteral("prefs %1").arg(Key, 0, 16); }
    bool Recording() override { return m_state == State::Recording; }
    // A paused playback still counts as playing, so Playing() alone cannot tell whether the play
    // key should resume; Paused() decides that.
    bool Playing() override { return m_state == State::Playing || m_state == State::Paused; }
    bool Paused() override { return m_state == State::Paused; }
    // Logs the limit and returns at once, so no row really waits and the 1000 ms becomes part of
    // the expected text.
    void WaitForModifierRelease(int TimeoutMs) override { calls << QStringLiteral("wait %1").arg(TimeoutMs); }
    void NewRecording() override { calls << QStringLiteral("new recording"); }
    void RecordAtPosition() override { calls << QStringLiteral("record here"); }
    void Play() override { calls << QStringLiteral("play"); }
    void Resume() override { calls << QStringLiteral("resume"); }
    void PlayFromPosition() override { calls << QStringLiteral("play from position"); }

    QStringList calls;

private:
    State m_state;
};

} // namespace

class TestHotkeyRouting : public QObject
{
    Q_OBJECT

private slots:
    void keyInState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("calls");
        const QStringList none;
        const auto row = [](const char* name, State s, TExShortcut key, const QStringList& calls) {
            // State and key travel as int, matching the columns, and keyInState casts them back.
            QTest::newRow(name) << int(s) << int(key) << calls;
        };
        row("idle new recording", State::Idle, kNewRec, {u"new recording"_qs});
        row("idle record", State::Idle, kRec, {u"record here"_qs});
        // The wait has to come before the command: the lists are compared in order, so play
        // followed by wait would fail.
        row("idle play", State::Idle, kPlay, {u"wait 1000"_qs, u"play"_qs});
        row("idle play from position", State::Idle, kPlayPos, {u"wait 1000"_qs, u"play from position"_qs});
        row("idle unknown", State::Idle, kOther, none);
        row("recording new recording", State::Recording, kNewRec, none);
        row("recording record", State::Recording, kRec, none);
        row("recording play", State::Recording, kPlay, {u"wait 1000"_qs, u"play"_qs});
        row("recording play from position", State::Recording, kPlayPos, none);
        row("recording unknown", State::Recording, kOther, none);
        row("playing new recording", State::Playing, kNewRec, {u"new recording"_qs});
        row("playing record", State::Playing, kRec, {u"record here"_qs});
        // Here the wait stands alone: a running playback gets neither a second start nor a resume
        // from the router.
        row("playing play", State::Playing, kPlay, {u"wait 1000"_qs});
        row("playing play from position", State::Playing, kPlayPos, none);
        row("playing unknown", State::Playing, kOther, none);
        row("paused new recording", State::Paused, kNewRec, {u"new recording"_qs});
        row("paused record", State::Paused, kRec, {u"record here"_qs});
        row("paused play", State::Paused, kPlay, {u"wait 1000"_qs, u"resume"_qs});
        row("paused play from position", State::Paused, kPlayPos, {u"wait 1000"_qs, u"play from position"_qs});
        row("paused unknown", State::Paused, kOther, none);
        // Open preferences take every key as its own word, the one without a command included, and
        // nothing is run.
        row("prefs new recording", State::Prefs, kNewRec, {u"prefs 165"_qs});
        row("prefs record", State::Prefs, kRec, {u"prefs 264"_qs});
        row("prefs play", State::Prefs, kPlay, {u"prefs 365"_qs});
        row("prefs play from position", State::Prefs, kPlayPos, {u"prefs 466"_qs});
        row("prefs unknown", State::Prefs, kOther, {u"prefs 567"_qs});
    }
    void keyInState()
    {
        QFETCH(int, state);
        QFETCH(int, key);
        QFETCH(QStringList, calls);
        const THotkeyWords words{kNewRec, kRec, kPlay, kPlayPos};
        RecordingTarget target{State(state)};
        RouteHotkey(TExShortcut(key), words, target);
        QCOMPARE(target.calls, calls);
    }

    void unsetWordsMatchNothing()
    {
        // A word left at 0 is no key: pressing "nothing" must not start a recording.
        RecordingTarget target{State::Idle};
        // Key 0 equals the unset words, so a plain comparison would pick a command; the router
        // must return without a call.
        RouteHotkey(0, THotkeyWords{}, target);
        RouteHotkey(kPlay, THotkeyWords{0, 0, 0, kPlayPos}, target);
        QCOMPARE(target.calls, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestHotkeyRouting)
#include "TestHotkeyRouting.moc"
