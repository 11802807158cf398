// SPDX-License-Identifier: GPL-3.0-or-later
// Observation of all input through XInput 2 raw events, read on a thread of its own with its own connection.
// Events go to the main thread queued; an XTEST event that matches the injection ledger is the program's own.
// Blocking is the input blocker's (grabs on a connection of its own, see X11InputBlocker.h); raw events keep
// coming while it swallows input. Pointer moves cannot be blocked on X11.
#include "platform/x11/X11Parts.h"

#include "platform/InputSynth.h"
#include "platform/x11/KeyTable.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11InputBlocker.h"
#include "platform/x11/XkbKeymap.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QScreen>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <thread>

namespace qv::platform::x11 {

namespace {

struct ModifierKey {
    uint16_t macKey;
    uint64_t flag;
};
constexpr ModifierKey modifierKeys[] = {
    {56, ModifierFlag::Shift},   {60, ModifierFlag::Shift},   {59, ModifierFlag::Control},
    {62, ModifierFlag::Control}, {58, ModifierFlag::Option},  {61, ModifierFlag::Option},
    {55, ModifierFlag::Command}, {54, ModifierFlag::Command},
};

constexpr uint16_t capsLockKey = 57;

uint64_t modifierFlagOf(uint16_t macKey)
{
    for (const ModifierKey& m : modifierKeys)
        if (m.macKey == macKey)
            return m.flag;
    return 0;
}

/// Dead keys and the Compose key, resolved with the compose table of the locale, as the programs that get the
/// keys resolve them: a key that starts or goes on with a sequence types nothing yet, the one that ends it
/// types the sequence's character. Hook thread.
class DeadKeys
{
public:
    enum class Result { Plain, Pending, Composed };

    DeadKeys() = default;
    ~DeadKeys()
    {
        xkb_compose_state_unref(m_state);
        xkb_compose_table_unref(m_table);
        xkb_context_unref(m_context);
    }
    DeadKeys(const DeadKeys&) = delete;
    DeadKeys& operator=(const DeadKeys&) = delete;

    /// The press of a key that gives keysym; composed is the character of a sequence it ends.
    Result feed(uint32_t keysym, char16_t& composed)
    {
        if (!m_loaded)
            load();
        if (m_state == nullptr || keysym == 0)
            return Result::Plain;
        if (xkb_compose_state_feed(m_state, keysym) == XKB_COMPOSE_FEED_IGNORED)
            return Result::Plain;
        switch (xkb_compose_state_get_status(m_state)) {
        case XKB_COMPOSE_COMPOSING:
            return Result::Pending;
        case XKB_COMPOSE_COMPOSED: {
            // The sequence's symbol first: the tables of 8-bit locales write their strings in that charset.
            QString text;
            if (const char32_t cp = xkb_keysym_to_utf32(xkb_compose_state_get_one_sym(m_state)); cp != 0) {
                text = QString::fromUcs4(&cp, 1);
            } else {
                char utf8[64] = {};
                xkb_compose_state_get_utf8(m_state, utf8, sizeof utf8);
                text = QString::fromUtf8(utf8);
            }
            xkb_compose_state_reset(m_state);
            if (text.isEmpty())
                return Result::Plain;
            composed = text.at(0).unicode();
            return Result::Composed;
        }
        default:
            xkb_compose_state_reset(m_state);
            return Result::Plain;
        }
    }
    void reset()
    {
        if (m_state != nullptr)
            xkb_compose_state_reset(m_state);
    }

private:
    /// The table is read on the first key: reading it takes a moment nobody should wait for at start-up.
    void load()
    {
        m_loaded = true;
        m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (m_context == nullptr)
            return;
        const char* locale = nullptr;
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = std::getenv(name);
            if (value != nullptr && *value != 0) {
                locale = value;
                break;
            }
        }
        m_table = xkb_compose_table_new_from_locale(m_context, locale != nullptr ? locale : "C",
                                                    XKB_COMPOSE_COMPILE_NO_FLAGS);
        if (m_table == nullptr)
            m_table = xkb_compose_table_new_from_locale(m_context, "C.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
        if (m_table != nullptr)
            m_state = xkb_compose_state_new(m_table, XKB_COMPOSE_STATE_NO_FLAGS);
    }

    bool m_loaded = false;
    xkb_context* m_context = nullptr;
    xkb_compose_table* m_table = nullptr;
    xkb_compose_state* m_state = nullptr;
};

class X11InputHook final : public IInputHook
{
public:
    explicit X11InputHook(std::shared_ptr<InjectionLedger> ledger) : m_ledger(ledger), m_blocker(ledger) {}
    ~X11InputHook() override { remove(); }

    bool install(std::function<void(const RawInputEvent&)> sink) override;
    void remove() override;
    [[nodiscard]] bool installed() const override { return m_thread.joinable(); }
    /// Applies to the installed hook; remove() ends it. Moves stay unblocked (the cursor moves before any grab
    /// could hold the motion back).
    void setBlocking(const HookBlocking& blocking) override;
    [[nodiscard]] uint64_t swallowedPresses(int button) const override { return m_blocker.swallowedPresses(button); }
    [[nodiscard]] std::vector<PressCapture> takePressCaptures() override;

private:
    /// Hook thread: runs until the wake pipe is written.
    void run(Display* display, int xiOpcode);
    void handle(Display* display, const XIRawEvent& raw, int evtype);
    /// Reports a pointer move to px (root pixels) unless the pointer was last seen there.
    void reportMoveTo(QPoint px, bool mayBeOurs);
    void refreshDevices(Display* display);
    void deliver(const RawInputEvent& event);
    /// The macOS key at an X key code, -1 for a key without a place on the keyboard.
    [[nodiscard]] int macKeyAt(Display* display, int xKeyCode) const;
    /// The first UTF-16 unit of what the X key types in the keyboard's state now (with Shift, the level keys
    /// and the group in force), 0 when it types no character.
    [[nodiscard]] char16_t characterAt(int xKeyCode) const;
    /// Remembers what the keys without a place show in the map just read.
    void noteUnplacedSymbols(Display* display);
    /// The character of a key without a place: what the map shows, or, when it shows nothing, what it showed
    /// a moment ago. A typing tool maps such a key, presses it and takes the mapping back; the server may
    /// report the press only after that, and a map read late shows the key empty already.
    [[nodiscard]] char16_t unplacedCharacterAt(int xKeyCode) const;

    std::shared_ptr<InjectionLedger> m_ledger;
    X11InputBlocker m_blocker;
    HookBlocking m_blocking;                            // main thread
    std::function<void(const RawInputEvent&)> m_sink; // main thread
    uint64_t m_generation = 0;                          // main thread: events of older generations are dropped
    QObject m_context;                                  // lives on the main thread; queued calls run there
    std::thread m_thread;
    int m_wake[2] = {-1, -1};
    double m_scale = 1.0;

    // Hook thread only.
    std::atomic<uint64_t> m_threadGeneration{0};
    std::set<int> m_slaves;
    std::set<int> m_xtestSlaves;
    bool m_evdev = false;
    XkbKeymap m_keymap;
    unsigned m_keyboardState = 0;  // the lookup modifiers and group, as a core state, as the server reported it
    uint64_t m_flags = 0;          // the modifiers held: those held at start, then each key's own
    uint64_t m_flagsAtStart = 0;   // held before the hook started, by keys it has not seen pressed
    std::set<uint16_t> m_heldModifierKeys;
    std::map<int, char16_t> m_unplacedDown; // X key codes without a place that are down, with their character
    DeadKeys m_deadKeys;
    struct SeenSymbol {
        uint32_t keysym;
        int64_t atMs;
    };
    std::map<int, SeenSymbol> m_unplacedSymbols; // the last symbol each key without a place was seen with
    std::set<int> m_composingDown; // X key codes down that went into a sequence of dead keys
    unsigned m_buttonsHeld = 0; // bit per button 1..3 and other
    QPoint m_lastPointer;
};

/// The pointer's position in root pixels.
QPoint pointerOf(Display* display)
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    return {rootX, rootY};
}

bool X11InputHook::install(std::function<void(const RawInputEvent&)> sink)
{
    ++m_generation;
    m_sink = std::move(sink);
    m_threadGeneration = m_generation;
    if (m_thread.joinable())
        return true;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    int opcode = 0, event = 0, error = 0, major = 2, minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)
        || XIQueryVersion(display, &major, &minor) != Success || pipe(m_wake) != 0) {
        XCloseDisplay(display);
        return false;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    for (int type : {XI_RawKeyPress, XI_RawKeyRelease, XI_RawButtonPress, XI_RawButtonRelease, XI_RawMotion,
                     XI_HierarchyChanged})
        XISetMask(bits, type);
    XIEventMask mask{XIAllDevices, int(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    m_evdev = serverUsesEvdevKeyCodes(display);
    // The server reports a change of its state before the raw event of the next key, so each key is read
    // in the state its press met.
    m_keymap.watchChanges(display, true);
    m_keymap.load(display);
    m_unplacedSymbols.clear();
    noteUnplacedSymbols(display);
    m_keyboardState = XkbKeymap::presentState(display);
    refreshDevices(display);
    m_heldModifierKeys.clear();
    m_unplacedDown.clear();
    m_composingDown.clear();
    m_deadKeys.reset();
    m_flags = m_flagsAtStart = heldModifierFlags(display);
    m_lastPointer = pointerOf(display); // read before install returns: later moves are reported
    XSync(display, False);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_scale = screen->devicePixelRatio();
    m_thread = std::thread([this, display, opcode] { run(display, opcode); });
    m_blocker.set(m_blocking);
    return true;
}

void X11InputHook::setBlocking(const HookBlocking& blocking)
{
    const bool same = blocking == m_blocking;
    m_blocking = blocking;
    if (!same && installed())
        m_blocker.set(m_blocking);
}

std::vector<PressCapture> X11InputHook::takePressCaptures()
{
    std::vector<PressCapture> captures = m_blocker.takePressCaptures();
    for (PressCapture& c : captures) {
        c.pos /= m_scale;
        c.screenPt = QRect(QPoint(0, 0), QSizeF(c.screenPt.size() / m_scale).toSize());
    }
    return captures;
}

void X11InputHook::remove()
{
    ++m_generation;
    m_sink = nullptr;
    m_blocking = {};
    m_blocker.stop();
    if (!m_thread.joinable())
        return;
    wakeAndJoin(m_thread, m_wake);
}

void X11InputHook::refreshDevices(Display* display)
{
    m_slaves.clear();
    m_xtestSlaves.clear();
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        if (devices[i].use != XISlavePointer && devices[i].use != XISlaveKeyboard)
            continue;
        m_slaves.insert(devices[i].deviceid);
        if (std::strstr(devices[i].name, "XTEST") != nullptr)
            m_xtestSlaves.insert(devices[i].deviceid);
    }
    XIFreeDeviceInfo(devices);
}

void X11InputHook::run(Display* display, int xiOpcode)
{
    // Absolute moves (XTEST ones among them) make no raw events: the pointer is also looked at every few
    // milliseconds, and before each event, so that a move is reported before the click that follows it.
    constexpr int pointerPollMs = 10;
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping); // keys mapped anew type other characters
                continue;
            }
            if (const std::optional<unsigned> state = m_keymap.stateOf(event)) {
                m_keyboardState = *state;
                continue;
            }
            if (m_keymap.isMapChange(event)) {
                m_keymap.load(display); // another layout, or a key mapped to a character for the moment
                m_evdev = serverUsesEvdevKeyCodes(display);
                noteUnplacedSymbols(display);
                continue;
            }
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != xiOpcode || !XGetEventData(display, cookie))
                continue;
            if (cookie->evtype == XI_HierarchyChanged)
                refreshDevices(display); // a device plugged in or removed
            else
                handle(display, *static_cast<XIRawEvent*>(cookie->data), cookie->evtype);
            XFreeEventData(display, cookie);
        }
        const int ready = poll(fds, 2, pointerPollMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && ((fds[1].revents & POLLIN) != 0 || (fds[0].revents & (POLLERR | POLLHUP)) != 0))
            break;
        if (ready == 0)
            reportMoveTo(pointerOf(display), true);
    }
    XCloseDisplay(display);
}

void X11InputHook::handle(Display* display, const XIRawEvent& raw, int evtype)
{
    // Every event comes once from its slave device and once from the master: keep the slave's.
    if (m_slaves.count(raw.deviceid) == 0)
        return;
    const bool xtest = m_xtestSlaves.count(raw.deviceid) != 0;
    const QPoint at = pointerOf(display);
    const int rootX = at.x(), rootY = at.y();
    if (evtype == XI_RawMotion) {
        reportMoveTo(QPoint(rootX, rootY), xtest);
        return;
    }
    reportMoveTo(QPoint(rootX, rootY), true); // a move not reported yet comes first
    RawInputEvent out;
    out.pos = QPointF(rootX / m_scale, rootY / m_scale);
    const int64_t now = InjectionLedger::steadyNowMs();
    const auto ours = [&](InjectionLedger::Kind kind, int detail, bool press, std::optional<QPoint> pos) {
        return xtest && m_ledger->take(InjectionLedger::Reader::Hook, kind, detail, press, pos, now);
    };

    switch (evtype) {
    case XI_RawKeyPress:
    case XI_RawKeyRelease: {
        const bool press = evtype == XI_RawKeyPress;
        out.injected = ours(InjectionLedger::Kind::Key, raw.detail, press, std::nullopt);
        // AltGr and its kind choose what the other keys type: their effect is in the characters reported.
        if (m_keymap.isLevelKey(int(raw.detail)))
            return;
        const int macKey = macKeyAt(display, int(raw.detail));
        if (macKey < 0) {
            // A key without a place carries only the character it types now: the program that mapped it may
            // take the mapping back as soon as it has pressed it. Its release reports the press's character.
            out.type = press ? RawEventType::KeyDown : RawEventType::KeyUp;
            out.keyCode = kUnplacedKeyCode;
            if (press) {
                out.character = unplacedCharacterAt(int(raw.detail));
                if (out.character == 0)
                    return;
                m_unplacedDown[int(raw.detail)] = out.character;
            } else {
                const auto it = m_unplacedDown.find(int(raw.detail));
                if (it == m_unplacedDown.end())
                    return;
                out.character = it->second;
                m_unplacedDown.erase(it);
            }
            out.flags = m_flags;
            break;
        }
        out.keyCode = uint16_t(macKey);
        if (const uint64_t flag = modifierFlagOf(out.keyCode); flag != 0) {
            // A modifier stays held while either of its keys is down. A press of a held key or a release of a
            // key that is up changes nothing and is not reported.
            if (press) {
                if (!m_heldModifierKeys.insert(out.keyCode).second)
                    return;
            } else {
                if (m_heldModifierKeys.erase(out.keyCode) == 0 && (m_flagsAtStart & flag) == 0)
                    return;
                m_flagsAtStart &= ~flag;
            }
            m_flags = m_flagsAtStart;
            for (uint16_t key : m_heldModifierKeys)
                m_flags |= modifierFlagOf(key);
            out.type = RawEventType::FlagsChanged;
        } else if (out.keyCode == capsLockKey) {
            out.type = RawEventType::FlagsChanged; // a lock, not one of the four modifiers: their mask is unchanged
        } else {
            out.type = press ? RawEventType::KeyDown : RawEventType::KeyUp;
            out.character = characterAt(int(raw.detail));
            // A dead key types nothing of its own: the key after it types the character they make together
            // (with Control, Option or Command held no sequence is made). Neither the dead key's press nor its
            // release is reported.
            if (!press) {
                if (m_composingDown.erase(int(raw.detail)) != 0)
                    return;
            } else if ((m_flags & (ModifierFlag::Control | ModifierFlag::Option | ModifierFlag::Command)) != 0) {
                m_deadKeys.reset();
            } else {
                char16_t composed = 0;
                switch (m_deadKeys.feed(m_keymap.keysymAt(int(raw.detail), m_keyboardState), composed)) {
                case DeadKeys::Result::Pending:
                    m_composingDown.insert(int(raw.detail));
                    return;
                case DeadKeys::Result::Composed:
                    out.character = composed;
                    break;
                case DeadKeys::Result::Plain:
                    break;
                }
            }
        }
        out.flags = m_flags;
        break;
    }
    case XI_RawButtonPress:
    case XI_RawButtonRelease: {
        const bool press = evtype == XI_RawButtonPress;
        out.injected = ours(InjectionLedger::Kind::Button, raw.detail, press, std::nullopt);
        out.flags = m_flags;
        if (raw.detail >= 4 && raw.detail <= 7) {
            if (!press)
                return;
            out.type = RawEventType::ScrollWheel;
            (raw.detail <= 5 ? out.wheelVertical : out.wheelHorizontal) = raw.detail % 2 == 0 ? 1 : -1;
            break;
        }
        out.button = raw.detail == 1 ? 0 : raw.detail == 3 ? 1 : 2;
        const unsigned bit = 1u << out.button;
        m_buttonsHeld = press ? (m_buttonsHeld | bit) : (m_buttonsHeld & ~bit);
        static constexpr RawEventType downs[] = {RawEventType::LeftDown, RawEventType::RightDown, RawEventType::OtherDown};
        static constexpr RawEventType ups[] = {RawEventType::LeftUp, RawEventType::RightUp, RawEventType::OtherUp};
        out.type = press ? downs[out.button] : ups[out.button];
        break;
    }
    default:
        return;
    }
    deliver(out);
}

int X11InputHook::macKeyAt(Display* display, int xKeyCode) const
{
    if (m_evdev)
        return macKeyOfEvdevXKeyCode(xKeyCode);
    const KeySym sym = XkbKeycodeToKeysym(display, KeyCode(xKeyCode), 0, 0);
    for (int k = 0; k < 128 && sym != NoSymbol; ++k)
        if (fallbackKeysym(uint16_t(k)) == sym)
            return k;
    return -1;
}

char16_t X11InputHook::characterAt(int xKeyCode) const
{
    const uint32_t cp = xkb_keysym_to_utf32(m_keymap.keysymAt(xKeyCode, m_keyboardState));
    return cp != 0 && cp < 0x10000 ? char16_t(cp) : char16_t(0);
}

void X11InputHook::noteUnplacedSymbols(Display* display)
{
    const int64_t now = InjectionLedger::steadyNowMs();
    for (int code = m_keymap.minKeyCode(); code <= m_keymap.maxKeyCode(); ++code) {
        if (m_keymap.isEmpty(code) || macKeyAt(display, code) >= 0)
            continue;
        if (const uint32_t sym = m_keymap.keysymAt(code, 0); sym != 0)
            m_unplacedSymbols[code] = {sym, now};
    }
}

char16_t X11InputHook::unplacedCharacterAt(int xKeyCode) const
{
    // A moment: about as long as a map read late can be late.
    constexpr int64_t kRecentMs = 2000;
    if (const char16_t ch = characterAt(xKeyCode); ch != 0)
        return ch;
    const auto it = m_unplacedSymbols.find(xKeyCode);
    if (it == m_unplacedSymbols.end() || InjectionLedger::steadyNowMs() - it->second.atMs > kRecentMs)
        return 0;
    const uint32_t cp = xkb_keysym_to_utf32(it->second.keysym);
    return cp != 0 && cp < 0x10000 ? char16_t(cp) : char16_t(0);
}

void X11InputHook::reportMoveTo(QPoint px, bool mayBeOurs)
{
    if (px == m_lastPointer)
        return;
    m_lastPointer = px;
    RawInputEvent out;
    out.pos = QPointF(px.x() / m_scale, px.y() / m_scale);
    out.injected = mayBeOurs
                   && m_ledger->take(InjectionLedger::Reader::Hook, InjectionLedger::Kind::Motion, 0, false, px,
                                     InjectionLedger::steadyNowMs());
    out.flags = m_flags;
    out.type = (m_buttonsHeld & 1u) != 0   ? RawEventType::LeftDragged
               : (m_buttonsHeld & 2u) != 0 ? RawEventType::RightDragged
               : (m_buttonsHeld & 4u) != 0 ? RawEventType::OtherDragged
                                           : RawEventType::MouseMoved;
    deliver(out);
}

void X11InputHook::deliver(const RawInputEvent& event)
{
    const uint64_t generation = m_threadGeneration.load();
    QMetaObject::invokeMethod(
        &m_context,
        [this, event, generation] {
            if (generation != m_generation || !m_sink)
                return;
            // A copy: the sink may remove or replace itself while it runs.
            const std::function<void(const RawInputEvent&)> sink = m_sink;
            sink(event);
        },
        Qt::QueuedConnection);
}

} // namespace

std::unique_ptr<IInputHook> makeX11InputHook(std::shared_ptr<InjectionLedger> ledger)
{
    return std::make_unique<X11InputHook>(std::move(ledger));
}

} // namespace qv::platform::x11
