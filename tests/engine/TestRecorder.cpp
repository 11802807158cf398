// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder on virtual time: scripts of hook events, as the input hook delivers them, against the actions
// they leave in the document, and the playback guards (aborts, the stop hot key, awaited text).
#include "engine/input/HookClient.h"
#include "engine/input/IO.h"
#include "engine/play/ConsoleHost.h"
#include "engine/play/Player.h"
#include "engine/record/DocumentRecorderHost.h"
#include "engine/record/Recorder.h"
#include "engine/search/PictureSearch.h"
#include "model/MacroActions.h"
#include "platform/InputHook.h"
#include "platform/fake/FakePlatform.h"
#include "tests/engine/SearchPictures.h"

#include <QPainter>
#include <QTest>

using namespace qv;
using platform::FakeWindow;

namespace {

constexpr int64_t kOwnPid = 4242;

/// The host over the test's document; logs what the recorder asks of the window.
class LoggingHost : public DocumentRecorderHost
{
public:
    using DocumentRecorderHost::DocumentRecorderHost;
    QStringList log;
    bool countdown = false;
    void StopPlaying() override
    {
        if (Playing())
            log.append(QStringLiteral("stop"));
        DocumentRecorderHost::StopPlaying();
    }
    void ShowNotification(const QString&, int bubbleKind, int timeMs) override
    {
        log.append(QStringLiteral("notify %1 %2").arg(bubbleKind).arg(timeMs));
    }
    void CancelCountdown() override
    {
        if (countdown)
            log.append(QStringLiteral("countdown off"));
    }
    void ShowSmartStatus(TRecStatus status) override
    {
        log.append(QStringLiteral("badge %1").arg(int(status)));
        if (status == TRecStatus::rcWorking && onWorking)
            onWorking();
    }
    std::function<void()> onWorking;
    /// What the host owns beyond its windows (a tray icon in the desktop's panel).
    QRect ownedArea{1200, 0, 24, 24};
    bool OwnsScreenPoint(const QPoint& P) override { return ownedArea.contains(P); }
};

/// One action as a short text: what the tables compare.
QString describe(const TMacroAction& a)
{
    const QString pos = QStringLiteral("%1,%2").arg(a.Param3()).arg(a.Param4());
    const QString times = a.Count() > 1 ? QStringLiteral(" x%1").arg(a.Count()) : QString();
    switch (a.ActionType()) {
    case 0:
        return QStringLiteral("move %1,%2>%3 d%4%5")
            .arg(a.Param1())
            .arg(a.Param2())
            .arg(pos)
            .arg(a.Delay())
            .arg(a.Visible() ? QString() : QStringLiteral(" h"));
    case 1:
        return QStringLiteral("btn%1 %2 %3").arg(a.Param1()).arg(a.Param2() ? u"down" : u"up", pos);
    case 2:
        return QStringLiteral("wheel %1 %2").arg(a.Param1()).arg(a.Param2()) + times;
    case 3:
        return QStringLiteral("click%1 %2").arg(a.Param1()).arg(pos) + times;
    case 4:
        return QStringLiteral("key %1 %2").arg(a.Param1()).arg(a.Param3() ? u"down" : u"up") + times;
    case 5:
        return QStringLiteral("press %1").arg(a.Param1()) + times;
    case 6:
        return QStringLiteral("chars ") + a.Text();
    case 7:
        return QStringLiteral("wait %1").arg(a.Param1());
    case 8:
        return QStringLiteral("window ") + a.Text();
    default:
        return QStringLiteral("kind %1").arg(a.ActionType());
    }
}

/// Key names of the scripts: code and character.
struct ScriptKey {
    const char* name;
    int code;
    char16_t ch;
};
constexpr ScriptKey kKeys[] = {
    {"a", 0, u'a'},        {"b", 11, u'b'},     {"c", 8, u'c'},    {"k", 40, u'k'},  {"l", 37, u'l'},
    {"o", 31, u'o'},       {"O", 31, u'O'},     {"K", 40, u'K'},   {"A", 0, u'A'},   {"shift", 56, 0},
    {"ctrl", 59, 0},       {"esc", 53, 27},     {"f12", 111, 0},   {"left", 123, 0}, {"space", 49, u' '},
    {"h", 4, u'h'},        {"H", 4, u'H'},      {"e", 14, u'e'},   {"G", 5, u'G'},   {"r", 15, u'r'},
    {"1", 18, u'1'},       {"!", 18, u'!'},     {"f9", 101, 0},
    // The key left of 1 on a layout where it is dead: it types nothing itself, the next key's character does.
    {"dead", 50, 0},
    // Characters typed on a spare key code that a program mapped for them: the key has no place of its own.
    {"ue", platform::kUnplacedKeyCode, u'\u00FC'}, {"sz", platform::kUnplacedKeyCode, u'\u00DF'},
    {"Ue", platform::kUnplacedKeyCode, u'\u00DC'}, {"none", platform::kUnplacedKeyCode, 0},
};

} // namespace

class TestRecorder : public QObject
{
    Q_OBJECT

    std::unique_ptr<platform::FakePlatform> m_fake;
    std::unique_ptr<TMacroFile> m_doc;
    std::unique_ptr<TInputUtilities> m_input;
    std::unique_ptr<LoggingHost> m_host;
    std::unique_ptr<Recorder> m_rec;
    int64_t m_t0 = 0;
    QImage m_editorContent; ///< what the editor window shows without the pointer on it

    void addWindow(int64_t pid, const char* owner, const char* title, QRect bounds)
    {
        FakeWindow w;
        w.entry.pid = pid;
        w.entry.owner = QString::fromUtf8(owner);
        w.entry.title = QString::fromUtf8(title);
        w.entry.bounds = bounds;
        m_fake->desktop.addWindow(w);
    }

    /// Moves virtual time to t0 + ms, firing the recorder's timers when they fall due.
    void advanceTo(int64_t ms)
    {
        auto& clock = m_fake->fakeClock();
        const int64_t target = m_t0 + ms;
        for (int64_t due = m_rec->NextTimerDueMs(); due >= 0 && due <= target; due = m_rec->NextTimerDueMs()) {
            clock.advance(std::max<int64_t>(0, due - clock.monoMs()));
            m_rec->ProcessTimers();
        }
        clock.advance(std::max<int64_t>(0, target - clock.monoMs()));
        m_rec->ProcessTimers();
    }

    /// Runs a script: "@ms" moves time on; "m x,y" a pointer move; "d0"/"u0" a button; "+key"/"-key" a key;
    /// "away x,y" the pointer goes there with no event yet (a busy recorder); "w axis delta" a wheel step; "look"
    /// the editor window's hover and pressed look at the pointer (pressedLookAt), "unlook" its plain look again;
    /// "stop" ends the recording; a leading "!" marks an event as injected. Events go straight to the
    /// recorder, or with `throughHook` moves and buttons go through the installed fake hook, which swallows
    /// what the blocking in force when they come holds back; they arrive at the next turn of the run loop,
    /// which every "@ms" and the script's end take first.
    void run(const QString& script, bool throughHook = false)
    {
        const QStringList tokens = script.split(u' ', Qt::SkipEmptyParts);
        using platform::RawEventType;
        constexpr RawEventType presses[] = {RawEventType::LeftDown, RawEventType::RightDown, RawEventType::OtherDown};
        constexpr RawEventType releases[] = {RawEventType::LeftUp, RawEventType::RightUp, RawEventType::OtherUp};
        const auto turn = [&] {
            if (throughHook)
                m_fake->fakeRunLoop().processEvents(0);
        };
        QPointF eventPos = m_fake->fakeSynth().pointerPos(); // where the hook saw the pointer last
        for (int i = 0; i < tokens.size(); ++i) {
            QString t = tokens[i];
            const bool injected = t.startsWith(u'!');
            if (injected)
                t.remove(0, 1);
            if (t.startsWith(u'@')) {
                turn();
                advanceTo(t.mid(1).toLongLong());
            } else if (t == u"m") {
                const QStringList xy = tokens[++i].split(u',');
                const int x = xy[0].toInt(), y = xy[1].toInt();
                m_fake->fakeSynth().setPointerPos(QPointF(x, y));
                eventPos = QPointF(x, y);
                if (throughHook)
                    m_fake->fakeHook().feed({.type = RawEventType::MouseMoved, .pos = QPointF(x, y), .injected = injected});
                else
                    m_rec->DoHookAction(THookActionType::MouseMove, x, y, 0, 0, injected);
            } else if (t.size() == 2 && (t[0] == u'd' || t[0] == u'u')) {
                const int button = t[1].digitValue();
                const bool down = t[0] == u'd';
                if (throughHook)
                    m_fake->fakeHook().feed({.type = (down ? presses : releases)[button],
                                             .pos = m_fake->fakeSynth().pointerPos(),
                                             .button = button,
                                             .injected = injected});
                else
                    m_rec->DoHookAction(THookActionType::MouseButton, button, eventPos.x(), eventPos.y(), down,
                                        injected);
            } else if (t == u"away") {
                // The pointer goes on before the recorder handles what came: no event of the move yet.
                const QStringList xy = tokens[++i].split(u',');
                m_fake->fakeSynth().setPointerPos(QPointF(xy[0].toInt(), xy[1].toInt()));
            } else if (t == u"w") {
                const int axis = tokens[++i].toInt();
                m_rec->DoHookAction(THookActionType::MouseWheel, axis, tokens[++i].toInt(), 0, 0, injected);
            } else if (t == u"stop") {
                m_rec->StopRecording();
            } else if (t == u"look") {
                pressedLookAt(m_fake->fakeSynth().pointerPos().toPoint());
            } else if (t == u"unlook") {
                setEditorContent(m_editorContent);
            } else {
                const bool down = t[0] == u'+';
                const QString name = t.mid(1);
                const auto key = std::find_if(std::begin(kKeys), std::end(kKeys),
                                              [&](const ScriptKey& k) { return name == QLatin1String(k.name); });
                QVERIFY2(key != std::end(kKeys), qPrintable(t));
                m_rec->DoHookAction(THookActionType::Key, key->code, 0, key->ch, down, injected);
            }
        }
        turn();
    }

    /// The editor window shows a picture with unique places to cut; the synthesised input echoes to the hook.
    void prepareSmartRecording()
    {
        m_editorContent = test::renderUiPicture(800, 600);
        setEditorContent(m_editorContent);
        DefImgSearchAlgo = 1;
        DefImgSearchTolerance = 0;
        m_fake->fakeSynth().setEchoToHook(true);
    }

    /// The editor window shows `content`.
    void setEditorContent(const QImage& content)
    {
        for (FakeWindow w : m_fake->desktop.windows()) {
            if (w.entry.pid != 30)
                continue;
            m_fake->desktop.removeWindow(w.entry.wid);
            w.content = content;
            m_fake->desktop.addWindow(w);
        }
    }

    /// The editor window answers the pointer as a hovered or pressed button does: the place round the point
    /// turns dark.
    void pressedLookAt(QPoint p)
    {
        QImage looked = m_editorContent.copy();
        QPainter(&looked).fillRect(QRect(p - QPoint(30, 10), QSize(60, 20)), Qt::black); // the window is at 0,0
        setEditorContent(looked);
    }

    [[nodiscard]] QString actions() const
    {
        QStringList out;
        for (const auto& a : m_doc->ActionList())
            out.append(describe(*a));
        return out.join(QStringLiteral("; "));
    }

    /// Options of a row: "nosleep" (no wait between press and release), "count" (count equal actions),
    /// "nopaths" (mouse paths not kept), "smart", "mouse" (abort on pointer moves), "nokeys" (no abort on keys),
    /// "stopkey" (Control+F12 stops), "escstop" (Escape stops), "taken" (the hook takes F9 from the user), "nochars" (keys are not recorded as typed
    /// characters), "ignctrl" (Control was held when playback started).
    void configure(const QString& options)
    {
        TRecorderSettings& s = m_rec->Settings();
        s.fMouseUpDownSleep = !options.contains(u"nosleep");
        s.fCountSameActions = options.contains(u"count");
        m_host->SetCountSameActions(s.fCountSameActions);
        m_doc->SetSaveMousePath(!options.contains(u"nopaths"));
        m_rec->fPauseOnMouse = options.contains(u"mouse");
        m_rec->fPauseOnKeys = !options.contains(u"nokeys");
        if (options.contains(u"stopkey"))
            m_rec->fStopHotkey = MakeShortcut(111, LxbShift::Control);
        if (options.contains(u"escstop"))
            m_rec->fStopHotkey = MakeShortcut(53, 0);
        m_rec->Settings().fKeysAsChars = !options.contains(u"nochars");
        if (options.contains(u"ignctrl"))
            m_rec->IgnoreState = ssCtrl;
    }

private slots:
    void init()
    {
        m_fake = platform::createFakePlatform();
        m_fake->fakeWindows().setCurrentPid(kOwnPid);
        addWindow(kOwnPid, "Quorvel", "Quorvel", QRect(1000, 700, 200, 200));
        addWindow(31, "Term", "shell | 1", QRect(800, 0, 480, 600));
        addWindow(30, "Editor", "notes", QRect(0, 0, 800, 600));
        m_doc = std::make_unique<TMacroFile>();
        m_input = std::make_unique<TInputUtilities>(*m_fake);
        m_host = std::make_unique<LoggingHost>(*m_doc);
        m_host->SetMainWindowVisible(true);
        m_rec = std::make_unique<Recorder>(*m_fake, *m_input, *m_host);
        m_rec->SetAutoWake(false);
        m_host->SetOnStop([this] { m_rec->StopRecording(); });
        m_fake->fakeSynth().setPointerPos(QPointF(100, 100));
        m_t0 = m_fake->fakeClock().monoMs();
    }
    void cleanup()
    {
        m_rec.reset();
        RemoveInputHook();
        m_host.reset();
        m_input.reset();
        m_doc.reset();
        m_fake.reset();
    }

    void recording_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");

        const QString win = QStringLiteral("window Editor|*notes*|");
        const QString firstMove = QStringLiteral("move 0,0>100,100 d50");
        auto row = [&](const char* name, const char* options, const char* script, const QString& expected) {
            QTest::newRow(name) << QString::fromUtf8(options) << QString::fromUtf8(script) << expected;
        };

        row("nothing but the front window", "", "@100", win);
        // Paths thinned by time: 1 point every 50 ms records a move once 200 ms have passed.
        row("slow moves every 250 ms", "",
            "@50 m 101,100 @100 m 102,100 @150 m 103,100 @200 m 104,100 @250 m 105,100 @300 m 106,100 "
            "@350 m 107,100 @400 m 108,100 @450 m 109,100 @500 m 110,100",
            win + u"; move 100,100>105,100 d50; move 105,100>110,100 d250 h");
        // ... and by distance: more than 5 points on one axis records at once.
        row("6 points record at once", "", "@20 m 106,100 @40 m 111,100 @60 m 117,100",
            win + u"; move 100,100>106,100 d50; move 106,100>117,100 d40 h");
        row("moves extend one action without paths", "nopaths", "@20 m 106,100 @40 m 117,100 @300 m 130,100",
            win + u"; move 100,100>130,100 d330");
        row("press and release make a click", "", "@100 d0 @400 u0", win + u"; " + firstMove + u"; click0 100,100");
        row("a release handled after the pointer went on is where it came", "", "@100 d0 @400 away 300,300 u0",
            win + u"; " + firstMove + u"; click0 100,100");
        row("a long hold gives press, wait, release", "nosleep", "@100 d0 @2100 u0",
            win + u"; " + firstMove + u"; btn0 down 100,100; wait 2000; btn0 up 100,100");
        row("double click", "", "@100 d0 @150 u0 @250 d0 @300 u0", win + u"; " + firstMove + u"; click0 100,100 x2");
        row("drag", "", "@100 d0 @200 m 120,100 @300 m 150,100 @400 u0",
            win + u"; " + firstMove
                + u"; btn0 down 100,100; move 100,100>120,100 d50; move 120,100>150,100 d100 h; btn0 up 150,100");
        row("release without press", "", "@100 u1", win);
        row("click in another window, twice", "", "@100 m 900,100 @200 d0 @250 u0 @1300 d0 @1350 u0",
            win + u"; move 100,100>900,100 d50; window Term|*shell || 1*|; click0 900,100; wait 1050; "
                  u"click0 900,100");
        row("own window ignored", "", "@100 m 1050,750 @200 d0 @250 u0", win + u"; move 100,100>1050,750 d50");
        row("equal wheel steps counted", "count", "@100 w 2048 3 @150 w 2048 3 @200 w 2048 -3",
            win + u"; wheel 2048 3 x2; wheel 2048 -3");
        row("wheel steps apart", "", "@100 w 2048 3 @150 w 2048 3", win + u"; wheel 2048 3; wheel 2048 3");
        row("typed text", "", "@100 +a @120 -a @150 +b @170 -b", win + u"; chars ab");
        row("pause inside typing", "", "@100 +a @150 -a @750 +b @800 -b", win + u"; chars a; wait 650; chars b");
        row("pause of exactly the minimum wait", "", "@100 +a @150 -a @600 +b", win + u"; chars ab");
        row("pause just over the minimum wait", "", "@100 +a @150 -a @601 +b", win + u"; chars a; wait 501; chars b");
        row("space is a key", "", "@100 +space @150 -space", win + u"; press 49");
        row("modifier chord", "", "@100 +shift @150 +A @200 -A @250 -shift",
            win + u"; key 56 down; press 0; key 56 up");
        row("held modifier repeats once", "", "@100 +shift @150 +shift @200 +shift @250 -shift", win + u"; press 56");
        row("held key counts its repeats", "", "@100 +left @150 +left @200 +left @250 -left",
            win + u"; key 123 down x3; key 123 up");
        row("stop hot key leaves no trace", "stopkey",
            "@100 +a @120 -a @150 +b @170 -b @1500 +ctrl @1600 +f12", win + u"; chars ab");
        row("stop hot key after a move", "stopkey", "@100 +a @120 -a @300 m 300,300 @1500 +ctrl @1600 +f12",
            win + u"; chars a");

        // Keys as typed: a release goes with its press, whatever the modifiers did in between.
        row("shift released before the letter", "", "@100 +shift @150 +H @200 -shift @250 -H",
            win + u"; key 56 down; key 4 down; key 56 up; key 4 up");
        row("shift released after the letter", "", "@100 +shift @150 +H @200 -H @250 -shift",
            win + u"; key 56 down; press 4; key 56 up");
        row("a shifted key, then the same key plain", "", "@100 +shift @120 +! @140 -shift @160 -! @300 +1 @320 -1",
            win + u"; key 56 down; key 18 down; key 56 up; key 18 up; chars 1");
        row("shift pressed while a letter is down", "", "@100 +h @150 +shift @200 -h @250 -shift",
            win + u"; chars h; press 56");
        row("typing overlaps a shifted letter", "", "@100 +shift @120 +H @140 -shift @160 +e @180 -H @200 -e",
            win + u"; key 56 down; key 4 down; key 56 up; chars e; key 4 up");
        row("without characters every key is a key", "nochars", "@100 +h @150 -h @200 +e @250 -e",
            win + u"; press 4; press 14");
        row("a held letter repeats as typed", "", "@100 +a @130 +a @160 +a @190 -a", win + u"; chars aaa");
        row("a held shifted letter repeats as a key", "", "@100 +shift @150 +A @180 +A @210 +A @240 -A @270 -shift",
            win + u"; key 56 down; key 0 down x3; key 0 up; key 56 up");
        row("a held key goes on as it began after shift is let go", "",
            "@100 +shift @150 +A @180 +A @210 -shift @240 +a @270 -a",
            win + u"; key 56 down; key 0 down x2; key 56 up; press 0");
        row("a dead key and its letter", "", "@100 +dead @150 -dead @200 +e @250 -e", win + u"; press 50; chars e");
        row("characters outside the layout", "", "@100 +shift @120 +G @140 -shift @160 -G @200 +r @220 -r "
            "@240 +ue @260 -ue @280 +sz @300 -sz @320 +e @340 -e",
            win + u"; key 56 down; key 5 down; key 56 up; key 5 up; chars r\u00FC\u00DFe");
        row("a character outside the layout with shift held", "", "@100 +shift @150 +Ue @200 -Ue @250 -shift",
            win + u"; key 56 down; chars \u00DC; key 56 up");
        row("a character outside the layout without characters", "nochars", "@100 +ue @150 -ue",
            win + u"; chars \u00FC");
        row("a key outside the layout that types nothing", "", "@100 +none @150 -none @200 +a", win + u"; chars a");
        row("stop hot key while a letter is held", "stopkey", "@100 +a @120 -a @150 +b @1500 +ctrl @1600 +f12",
            win + u"; chars ab");
        row("escape stops while a letter is held", "escstop", "@100 +a @120 -a @150 +b @300 +esc", win + u"; chars ab");
        row("stop hot key while a key is held", "escstop", "@100 +a @120 -a @150 +left @300 +esc", win + u"; chars a");
        row("a key taken from the user is not recorded", "taken", "@100 +a @120 -a @150 +f9 @200 -f9 @250 +b @300 -b",
            win + u"; chars ab");
    }
    void recording()
    {
        QFETCH(QString, options);
        QFETCH(QString, script);
        QFETCH(QString, expected);
        configure(options);
        m_rec->StartRecording();
        if (options.contains(u"taken")) // the window takes its record key from the user while recording
            SetHookTakenKeys({m_rec->fStopHotkey, MakeShortcut(101, 0)});
        run(script);
        QCOMPARE(actions(), expected);
    }

    void playbackGuards_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");

        auto row = [](const char* name, const char* options, const char* script, const char* expected) {
            QTest::newRow(name) << QString::fromUtf8(options) << QString::fromUtf8(script)
                                << QString::fromUtf8(expected);
        };
        row("real key aborts", "", "@10 +a", "stop; notify 4 3000");
        row("injected key never aborts", "", "@10 !+a !-a !+esc", "");
        row("real click aborts", "", "@10 d0", "stop; notify 5 3000");
        row("release does not abort", "", "@10 u0", "");
        row("a click on our own window does not abort", "", "m 1050,750 @10 d0", "");
        row("a click beside our own window aborts", "", "m 990,750 @10 d0", "stop; notify 5 3000");
        row("a click on our tray icon does not abort", "", "m 1210,10 @10 d0", "");
        row("wheel ends playback silently", "", "@10 w 2048 1", "stop");
        row("keys off: a key does not abort", "nokeys", "@10 +a", "");
        row("keys off: escape still aborts", "nokeys", "@10 +esc", "stop; notify 4 3000");
        row("keys off with a stop key: escape does not abort", "nokeys stopkey", "@10 +esc", "");
        row("control held at the play click", "ignctrl", "@10 +ctrl", "");
        row("stop hot key runs Stop", "nokeys stopkey", "@10 +ctrl @20 +f12", "stop command");
        row("25 moves do not abort", "mouse",
            "m 1,1 m 2,1 m 3,1 m 4,1 m 5,1 m 6,1 m 7,1 m 8,1 m 9,1 m 10,1 m 11,1 m 12,1 m 13,1 m 14,1 m 15,1 "
            "m 16,1 m 17,1 m 18,1 m 19,1 m 20,1 m 21,1 m 22,1 m 23,1 m 24,1 m 25,1",
            "");
        row("the 26th move aborts", "mouse",
            "m 1,1 m 2,1 m 3,1 m 4,1 m 5,1 m 6,1 m 7,1 m 8,1 m 9,1 m 10,1 m 11,1 m 12,1 m 13,1 m 14,1 m 15,1 "
            "m 16,1 m 17,1 m 18,1 m 19,1 m 20,1 m 21,1 m 22,1 m 23,1 m 24,1 m 25,1 @1990 m 26,1",
            "stop; notify 5 3000");
        row("the count restarts 2 s after the first move", "mouse",
            "m 1,1 m 2,1 m 3,1 m 4,1 m 5,1 m 6,1 m 7,1 m 8,1 m 9,1 m 10,1 m 11,1 m 12,1 m 13,1 m 14,1 m 15,1 "
            "m 16,1 m 17,1 m 18,1 m 19,1 m 20,1 m 21,1 m 22,1 m 23,1 m 24,1 m 25,1 @2000 m 26,1",
            "");
        row("injected moves do not count", "mouse", "!m 1,1 !m 2,1 !m 3,1 !m 4,1 !m 5,1 !m 6,1 !m 7,1 !m 8,1 "
            "!m 9,1 !m 10,1 !m 11,1 !m 12,1 !m 13,1 !m 14,1 !m 15,1 !m 16,1 !m 17,1 !m 18,1 !m 19,1 !m 20,1 "
            "!m 21,1 !m 22,1 !m 23,1 !m 24,1 !m 25,1 !m 26,1", "");
        row("after playback a key cancels the countdown", "idle", "@10 +a", "countdown off");
        row("blocked keys: a key does not abort", "blocked", "@10 +a -a", "");
        row("blocked keys: escape still aborts", "blocked", "@10 +esc", "stop; notify 4 3000");
        row("blocked wheel does not end playback", "blocked", "@10 w 2048 1", "");
        row("blocked keys: a click still aborts", "blocked", "@10 d0", "stop; notify 5 3000");
    }
    void playbackGuards()
    {
        QFETCH(QString, options);
        QFETCH(QString, script);
        QFETCH(QString, expected);
        configure(options);
        m_host->SetPlaying(!options.contains(u"idle"));
        m_host->countdown = options.contains(u"idle");
        m_host->SetOnStop([this] { m_host->log.append(QStringLiteral("stop command")); });
        if (options.contains(u"blocked")) { // "Block key presses during playback"
            QVERIFY(InstallInputHook(*m_fake, m_rec->HookCallback()));
            SetHookBlockKeys(true);
            SetHookBlockMouseWheel(true);
        }
        run(script);
        QCOMPARE(m_host->log.join(QStringLiteral("; ")), expected);
        QCOMPARE(m_doc->ActionList().Count(), 0);
    }

    void smartRecording_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("stopWhileCutting");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("badge");
        QTest::newRow("click") << u"@100 d0 @150 u0"_qs << false << 18 << 1 << u"badge 0; badge 1"_qs;
        QTest::newRow("double click") << u"@100 d0 @150 u0 @250 d0 @300 u0"_qs << false << 18 << 2
                                      << u"badge 0; badge 1"_qs;
        QTest::newRow("stopped while cutting") << u"@100 d0 @150 u0"_qs << true << 3 << 1 << u"badge 0; badge 2"_qs;
    }
    void smartRecording()
    {
        QFETCH(QString, script);
        QFETCH(bool, stopWhileCutting);
        QFETCH(int, kind);
        QFETCH(int, clicks);
        QFETCH(QString, badge);
        const QPoint click(310, 215);
        prepareSmartRecording();
        if (stopWhileCutting)
            m_host->onWorking = [this] { m_rec->StopRecording(); };
        m_rec->RecSmartActExecute();
        QVERIFY(m_rec->Recording());
        run(QStringLiteral("m %1,%2 ").arg(click.x()).arg(click.y()) + script + u" @400 m 600,450"_qs, true);
        QVERIFY(m_fake->fakeHook().blocking().buttons);
        QVERIFY(m_fake->fakeHook().blocking().captureButtons);
        advanceTo(2000);

        QCOMPARE(m_host->log.join(QStringLiteral("; ")), badge);
        const MacroActionList& list = m_doc->ActionList();
        QCOMPARE(list.Count(), 2);
        QCOMPARE(describe(*list[0]), u"window Editor|*notes*|"_qs);
        const TMacroAction& a = *list[1];
        QCOMPARE(int(a.ActionType()), kind);
        QCOMPARE(QPoint(a.Param3(), a.Param4()), click);
        if (kind == 18) {
            QCOMPARE(a.Param2(), clicks);
            QCOMPARE(a.Count(), 1);
            QCOMPARE(a.Delay(), MakeLong(120, 4));
            // The picture is a piece of the window round the click point.
            const QImage picture = a.ImageData();
            QVERIFY(!picture.isNull());
            int x = -1, y = -1;
            QVERIFY(FindBitmapInBitmap(m_fake->desktop.render(), picture, false, 0, TLineCompareAlgorithm::Exact, x, y));
            QVERIFY(QRect(x, y, picture.width(), picture.height()).contains(click));
        }
        // The user's presses reached the window as they came, each once; the program posted nothing.
        QCOMPARE(m_fake->fakeHook().deliveredPresses(), std::vector<QPointF>(size_t(clicks), QPointF(click)));
        QVERIFY(m_fake->fakeSynth().log().empty());
        QCOMPARE(m_fake->fakeHook().blocking().buttons, !stopWhileCutting);
    }

    /// However the pointer came to the target, its window gets each click once, when the user makes it: a
    /// press that came before presses were held (the pointer moved from our window and clicked in one go) is
    /// recorded too, its picture taken from the screen as it is afterwards.
    void smartClickReachesTheWindowOnce_data()
    {
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("clicks");
        const QPoint ownWindow(1050, 750), target(310, 215);
        QTest::newRow("from our window, then clicked") << ownWindow << u"m 310,215 @100 d0 @150 u0"_qs << 1;
        QTest::newRow("from our window, clicked at once") << ownWindow << u"m 310,215 d0 u0"_qs << 1;
        QTest::newRow("double click whose first press came at once")
            << ownWindow << u"m 310,215 d0 u0 @100 d0 @150 u0"_qs << 2;
        QTest::newRow("resting on the target") << target << u"@100 d0 @150 u0"_qs << 1;
    }
    void smartClickReachesTheWindowOnce()
    {
        QFETCH(QPoint, start);
        QFETCH(QString, script);
        QFETCH(int, clicks);
        const QPoint target(310, 215);
        prepareSmartRecording();
        m_fake->fakeSynth().setPointerPos(start);
        m_rec->RecSmartActExecute();
        run(script + u" @400 m 600,450"_qs, true);
        advanceTo(2000);

        const MacroActionList& list = m_doc->ActionList();
        QCOMPARE(list.Count(), 2);
        QCOMPARE(int(list[1]->ActionType()), 18);
        QCOMPARE(list[1]->Param2(), clicks);
        QCOMPARE(m_fake->fakeHook().deliveredPresses(), std::vector<QPointF>(size_t(clicks), QPointF(target)));
        QVERIFY(m_fake->fakeSynth().log().empty());
        QVERIFY(m_fake->fakeHook().blocking().buttons);
    }

    /// A pause with the pointer still resting on the target leaves its picture for later (the hover would be in
    /// it); stopping then takes the picture from the capture of the press, which shows the target before the
    /// press reached it.
    void restingPointerLeavesThePictureForLater()
    {
        prepareSmartRecording();
        const QImage before = m_fake->desktop.render();
        m_rec->RecSmartActExecute();
        run(u"m 310,215 look @100 d0 @150 u0"_qs, true);
        advanceTo(3000);
        QCOMPARE(int(m_doc->ActionList()[1]->ActionType()), 3);
        m_rec->StopRecording();
        const TMacroAction& smart = *m_doc->ActionList()[1];
        QCOMPARE(int(smart.ActionType()), 18);
        int x = -1, y = -1;
        QVERIFY(!FindBitmapInBitmap(before, smart.ImageData(), false, 0, TLineCompareAlgorithm::Exact, x, y));
        QVERIFY(FindBitmapInBitmap(m_fake->desktop.render(), smart.ImageData(), false, 0, TLineCompareAlgorithm::Exact,
                                   x, y));
    }

    /// Clicks on four buttons at a user's pace, each button looking dark while the pointer is on it: every
    /// press reaches its own button once, in order, while the user makes it; every button gets a SmartClick
    /// row whose picture shows it as it looks with the pointer elsewhere (as a playback finds it); the program
    /// never moves the pointer, so it stays where the user left it. The recording is stopped at once after the
    /// last click, or after a pause.
    void smartRecordingKeepsUpWithTheUser_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("stopAtOnce");
        QTest::newRow("0.3 s apart, paused before the stop") << 300 << false;
        QTest::newRow("0.3 s apart, stopped at once") << 300 << true;
        QTest::newRow("0.5 s apart, paused before the stop") << 500 << false;
        QTest::newRow("1.5 s apart, stopped at once") << 1500 << true;
    }
    void smartRecordingKeepsUpWithTheUser()
    {
        QFETCH(int, gapMs);
        QFETCH(bool, stopAtOnce);
        // The centres of "Button 0", "Button 1", "Button 2" and "Button 4".
        const QList<QPoint> buttons{{86, 79}, {256, 79}, {426, 79}, {86, 169}};
        const QPoint rest(600, 450);
        prepareSmartRecording();
        const QImage unpressed = m_fake->desktop.render();
        m_rec->RecSmartActExecute();
        QString script;
        int t = 100;
        for (const QPoint& b : buttons) {
            // On its way the pointer passes over the next button's neighbour, rests a moment, then clicks.
            script += QStringLiteral("@%1 m %2,%3 unlook @%4 m %5,%6 look @%7 d0 @%8 u0 ")
                          .arg(t)
                          .arg(b.x() + 40)
                          .arg(b.y() + 5)
                          .arg(t + 40)
                          .arg(b.x())
                          .arg(b.y())
                          .arg(t + 150)
                          .arg(t + 230);
            t += gapMs;
        }
        script += QStringLiteral("@%1 m %2,%3 unlook").arg(t - gapMs + 260).arg(rest.x()).arg(rest.y());
        run(script, true);
        if (!stopAtOnce)
            advanceTo(t + 1000);
        m_rec->StopRecording();

        std::vector<QPointF> pressed;
        for (const QPoint& b : buttons)
            pressed.emplace_back(b);
        QCOMPARE(m_fake->fakeHook().deliveredPresses(), pressed);
        QVERIFY(m_fake->fakeSynth().log().empty());
        QCOMPARE(m_fake->fakeSynth().pointerPos(), QPointF(rest));

        QList<const TMacroAction*> smart;
        for (const auto& a : m_doc->ActionList())
            if (a->ActionType() == 18)
                smart.append(a.get());
        QCOMPARE(smart.size(), buttons.size());
        for (int i = 0; i < smart.size(); ++i) {
            QCOMPARE(QPoint(smart[i]->Param3(), smart[i]->Param4()), buttons[i]);
            QCOMPARE(smart[i]->Param2(), 1);
            const QImage picture = smart[i]->ImageData();
            int x = -1, y = -1;
            QVERIFY2(FindBitmapInBitmap(unpressed, picture, false, 0, TLineCompareAlgorithm::Exact, x, y),
                     "the picture shows the button without the pointer on it");
            QVERIFY(QRect(x, y, picture.width(), picture.height()).contains(buttons[i]));
            for (int j = 0; j < i; ++j)
                QVERIFY(smart[j]->ImageData() != picture);
        }
    }

    void smartRecordingIgnoresOwnWindow()
    {
        m_rec->RecSmartActExecute();
        run(u"m 1050,750 @100 d0 @150 u0"_qs);
        QVERIFY(!m_fake->fakeHook().blocking().buttons);
        advanceTo(2000);
        QCOMPARE(actions(), u"window Editor|*notes*|"_qs);
        QVERIFY(m_fake->fakeSynth().log().empty());
    }

    void awaitedText_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("ends");
        QTest::newRow("look ends a wait for ok") << u"+l -l +o -o +o -o +k -k"_qs << true;
        QTest::newRow("OK does not") << u"+O -O +K -K"_qs << false;
    }
    void awaitedText()
    {
        QFETCH(QString, script);
        QFETCH(bool, ends);
        m_host->SetPlaying(true);
        m_rec->WaitActionRunning = true;
        m_rec->WaitForText = QStringLiteral("ok");
        run(script);
        QCOMPARE(!m_rec->WaitActionRunning, ends);
        QVERIFY(m_host->log.isEmpty());
    }

    void guardsAnAttachedPlayer()
    {
        ConsoleHost playbackHost([](const QString&) {});
        Player player(*m_fake, playbackHost);
        m_rec->AttachPlayer(&player);
        player.SetPlaying(true);
        player.WaitActionRunning = true;
        player.WaitForText = QStringLiteral("ok");
        run(u"+l -l +o -o +o -o +k -k"_qs);
        QVERIFY(!player.WaitActionRunning);
        QVERIFY(player.fPlaying);
        run(u"+a"_qs);
        QVERIFY(!player.fPlaying);
        QCOMPARE(m_host->log, QStringList({u"notify 4 3000"_qs}));
        m_rec->AttachPlayer(nullptr);
    }

    // The player's "PauseOnKeys" and "PauseOnMouse" are the values the guards read: a key aborts with the
    // default, and with the setting off it does not.
    void attachedPlayersSettingsDecide()
    {
        ConsoleHost playbackHost([](const QString&) {});
        Player player(*m_fake, playbackHost);
        QVERIFY(player.fPauseOnKeys);
        QVERIFY(!player.fPauseOnMouse);
        m_rec->AttachPlayer(&player);
        player.fPauseOnKeys = false;
        player.SetPlaying(true);
        run(u"@10 +a -a d0 u0"_qs);
        QVERIFY(player.fPlaying);
        player.fPauseOnKeys = true;
        run(u"@20 +a"_qs);
        QVERIFY(!player.fPlaying);
        m_rec->AttachPlayer(nullptr);
    }
};

QTEST_MAIN(TestRecorder)
#include "TestRecorder.moc"
