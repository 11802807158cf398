// SPDX-License-Identifier: GPL-3.0-or-later
// Shared fixture of the player tests: a fake desktop with a virtual clock, a host that records every call as
// a line, a current macro with small builders and the player itself. One fixture per test function (make it
// a local or a member recreated in init()); it installs itself as the current macro and resets the process-
// wide variable store and pending modifiers.
//
//   PlayerFixture f;
//   f.add(ak::Wait, [](TMacroAction& a) { a.SetParam1(2); a.SetParam5(1); });
//   f.play();
//   QCOMPARE(f.linesStarting("select"), QStringList({"select 0"}));
//
// Every variable the store sets is also logged as a line "set name=value", so macros of set-variable actions
// trace the order in which actions ran. addMacro() builds a macro from a short text (see there).
#pragma once

#include "engine/play/ActionKindIds.h"
#include "engine/play/ConsoleHost.h"
#include "engine/play/Player.h"
#include "model/MacroActions.h"
#include "model/ParamModifiers.h"
#include "model/VariableStore.h"
#include "platform/fake/FakePlatform.h"

#include <QRegularExpression>
#include <QStringList>

#include <functional>
#include <memory>

namespace qv::test {

/// A ConsoleHost whose lines are kept in `lines`.
class RecordingHost : public ConsoleHost
{
public:
    RecordingHost() : ConsoleHost([this](const QString& line) { lines.append(line); }) {}
    QStringList lines;
};

struct PlayerFixture {
    std::unique_ptr<platform::FakePlatform> fake = platform::createFakePlatform();
    RecordingHost host;
    TMacroFile doc;
    Player player{*fake, host};

    PlayerFixture()
    {
        SetCurrentMacro(&doc);
        ResetVariableStore();
        VariableStore().SetClock(fake->clock.get());
        PendingModifiers().Clear();
        SetModifierRandom(fake->random.get());
        VariableStore().OnVariableChanged = [this](const QString& name, TCollectionNotification) {
            host.lines.append(QStringLiteral("set %1=%2").arg(name, VariableStore().GetVariable(name)));
        };
        fake->fakeRunLoop().setProcessQtEvents(false);
    }
    ~PlayerFixture()
    {
        VariableStore().OnVariableChanged = nullptr;
        fake->fakeRunLoop().setOnTurn({});
        PendingModifiers().Clear();
        SetModifierRandom(nullptr);
        VariableStore().SetClock(nullptr);
        if (CurrentMacro() == &doc)
            SetCurrentMacro(nullptr);
    }
    PlayerFixture(const PlayerFixture&) = delete;
    PlayerFixture& operator=(const PlayerFixture&) = delete;

    using Setup = std::function<void(TMacroAction&)>;

    /// Appends a listed (visible) action of `kind` to the macro; `setup` fills its members.
    TMacroAction* add(int kind, const Setup& setup = {}, TMacroFile* into = nullptr)
    {
        TMacroFile& target = into != nullptr ? *into : doc;
        auto act = std::make_unique<TMacroAction>(&target);
        act->SetActionType(TActionType(kind));
        act->SetVisible(true);
        if (setup)
            setup(*act);
        return target.ActionList().Add(std::move(act));
    }
    /// Appends a labelled action.
    TMacroAction* addLabelled(int kind, const QString& label, const Setup& setup = {})
    {
        TMacroAction* act = add(kind, setup);
        act->SetLabelName(label);
        return act;
    }
    /// Appends a window action for the window whose "|"-separated application, title and class are `text`,
    /// recorded at `rect`, waiting `timeoutS` seconds with time-out `choice`.
    TMacroAction* addWindowAction(const QString& text, const QRect& rect, int timeoutS = 5, int choice = 1)
    {
        return add(ak::WindowChange, [&](TMacroAction& a) {
            a.SetText(text);
            a.SetParam1(rect.x());
            a.SetParam2(rect.y());
            a.SetParam3(rect.width());
            a.SetParam4(rect.height());
            a.SetDelay(MakeLong(std::uint16_t(timeoutS), std::uint16_t(choice)));
        });
    }
    /// Appends a hidden point of a recorded mouse path (no row).
    TMacroAction* addPathPoint(int x, int y)
    {
        TMacroAction* act = add(ak::MouseMove, [x, y](TMacroAction& a) {
            a.SetParam1(x);
            a.SetParam2(y);
            a.SetParam3(x);
            a.SetParam4(y);
        });
        act->SetVisible(false);
        return act;
    }

    /// Appends the actions of a macro text: actions separated by " | ", each "[label:] [flags]command args".
    /// Flags: "-" disabled, "!" breakpoint, "~" hidden (no row); an argument "_" stands for an empty text.
    /// Commands:
    ///   set NAME=VALUE                         set variable, manual input (kind 24)
    ///   goto TARGET                            go to label (kind 11)
    ///   repeat MODE VALUE TARGET [CHOICE [TIMEOUTLABEL]]   repeat from label (kind 12); CHOICE default 1
    ///   cond NAME OP OPERAND TRUE FALSE        condition (kind 26)
    ///   wait MIN [MAX [UNIT]]                  wait (kind 7)
    ///   move DURATION                          mouse move (kind 0) lasting DURATION ms
    ///   kind N                                 an action of kind N with default members
    void addMacro(const QString& text)
    {
        static const QRegularExpression labelRe(QStringLiteral("^(\\w+):\\s*"));
        for (QString item : text.split(QStringLiteral(" | "))) {
            item = item.trimmed();
            QString label;
            if (const auto m = labelRe.match(item); m.hasMatch()) {
                label = m.captured(1);
                item = item.mid(m.capturedLength());
            }
            bool disabled = false, breakpoint = false, hidden = false;
            while (!item.isEmpty() && QStringLiteral("-!~").contains(item.front())) {
                disabled |= item.front() == u'-';
                breakpoint |= item.front() == u'!';
                hidden |= item.front() == u'~';
                item.remove(0, 1);
            }
            const QStringList w = item.split(u' ', Qt::SkipEmptyParts);
            const auto arg = [&w](int i) { return i < w.size() && w.at(i) != u"_" ? w.at(i) : QString(); };
            const auto num = [&arg](int i, int def = 0) { return i < 0 || arg(i).isEmpty() ? def : arg(i).toInt(); };
            TMacroAction* act = nullptr;
            const QString cmd = arg(0);
            if (cmd == u"set") {
                act = add(ak::SetVariable, [&](TMacroAction& a) {
                    a.SetParam1(vsManualInput);
                    a.SetText(arg(1).replace(u'=', u'|'));
                });
            } else if (cmd == u"goto") {
                act = add(ak::GotoLabel, [&](TMacroAction& a) { a.SetText(arg(1)); });
            } else if (cmd == u"repeat") {
                act = add(ak::RepeatFromLabel, [&](TMacroAction& a) {
                    a.SetParam1(num(1));
                    a.SetDelay(MakeLong(std::uint16_t(num(2)), std::uint16_t(num(4, 1))));
                    a.SetText(arg(3));
                    a.SetTimeoutLabel(arg(5));
                });
            } else if (cmd == u"cond") {
                act = add(ak::Condition, [&](TMacroAction& a) {
                    a.SetText(arg(1) + u'|' + (arg(3) == u"_" ? QString() : arg(3)));
                    a.SetParam1(num(2));
                    a.SetTargetLabel(arg(4));
                    a.SetTimeoutLabel(arg(5));
                });
            } else if (cmd == u"wait") {
                act = add(ak::Wait, [&](TMacroAction& a) {
                    a.SetParam1(num(1));
                    a.SetParam2(num(2));
                    a.SetParam5(num(3));
                });
            } else if (cmd == u"move") {
                act = add(ak::MouseMove, [&](TMacroAction& a) { a.SetDelay(num(1)); });
            } else {
                act = add(num(1, -1));
            }
            if (!label.isEmpty())
                act->SetLabelName(label);
            act->SetEnabled(!disabled);
            act->SetIsBreakpoint(breakpoint);
            act->SetVisible(!hidden);
        }
    }

    [[nodiscard]] int count() const { return doc.ActionList().Count(); }

    /// Plays the whole macro the way the Play command does.
    void play(int repeats = 1)
    {
        player.SetPlaying(true);
        player.PlayMacro(0, count() - 1, repeats, &doc, false, false, true);
    }
    /// Resumes a paused playback the way the Resume command does.
    void resume()
    {
        const int from = doc.ActionList().IndexOf(player.PausedOnAct);
        const int to = player.PauseEndAct != nullptr ? doc.ActionList().IndexOf(player.PauseEndAct) : count() - 1;
        const int repeats = player.PausedRepeatCount;
        player.SetPaused(false);
        player.PlayMacro(from < 0 ? 0 : from, to, repeats, &doc, true, false, true);
    }

    /// Queues `fn` as an event that arrives at virtual time now + ms (it runs at the next message-loop turn
    /// after that moment), the way the Stop and Pause commands reach the player.
    void postAt(int64_t ms, std::function<void()> fn)
    {
        fake->fakeClock().callAfter(ms, [this, fn = std::move(fn)]() mutable {
            fake->fakeRunLoop().post(std::move(fn));
        });
    }
    void stopAfter(int64_t ms)
    {
        postAt(ms, [this] { player.SetPlaying(false); });
    }
    void pauseAfter(int64_t ms)
    {
        postAt(ms, [this] { player.SetPaused(true); });
    }
    /// Runs `fn` during the n-th message-loop turn from now (1: the next turn); no time need pass.
    void atTurn(int64_t n, std::function<void()> fn)
    {
        const int64_t due = fake->fakeRunLoop().turns() + n;
        fake->fakeRunLoop().setOnTurn([this, due, fn = std::move(fn)] {
            if (fake->fakeRunLoop().turns() == due)
                fn();
        });
    }

    [[nodiscard]] int64_t now() { return fake->clock->monoMs(); }

    /// The host's lines that start with `prefix` (a word such as "select", "status state", "row 2").
    [[nodiscard]] QStringList linesStarting(const QString& prefix) const
    {
        QStringList out;
        for (const QString& line : host.lines) {
            if (line == prefix || line.startsWith(prefix + QLatin1Char(' ')))
                out.append(line);
        }
        return out;
    }

    /// The synthesised events, one word each: "down0 x,y", "up0 x,y", "move x,y", "key 12 down", "char a",
    /// "wheel v,h".
    [[nodiscard]] QStringList synthesised() const
    {
        QStringList out;
        for (const platform::SynthEvent& e : fake->fakeSynth().log()) {
            const QString pos = QStringLiteral("%1,%2").arg(e.pos.x()).arg(e.pos.y());
            switch (e.kind) {
            case platform::SynthEvent::MouseButton:
                out.append(QStringLiteral("%1%2 %3").arg(e.down ? u"down" : u"up").arg(e.button).arg(pos));
                break;
            case platform::SynthEvent::MouseMove:
                out.append(QStringLiteral("move %1").arg(pos));
                break;
            case platform::SynthEvent::Key:
                out.append(QStringLiteral("key %1 %2").arg(e.keyCode).arg(e.down ? u"down" : u"up"));
                break;
            case platform::SynthEvent::FlagsChanged:
                out.append(QStringLiteral("flags %1").arg(e.flags));
                break;
            case platform::SynthEvent::UnicodeChar:
                out.append(QStringLiteral("char %1").arg(QChar(e.character)));
                break;
            case platform::SynthEvent::Wheel:
                out.append(QStringLiteral("wheel %1,%2").arg(e.wheel1).arg(e.wheel2));
                break;
            }
        }
        return out;
    }
};

} // namespace qv::test
