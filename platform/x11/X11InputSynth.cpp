// SPDX-License-Identifier: GPL-3.0-or-later
// Synthesis through XTest on the main thread's own connection. Key codes map by position; characters are
// typed by finding a key and level that produce them in the layout in use (with Shift and the level keys it
// takes, AltGr among them), or by mapping a spare key code to the character for the moment. The map is read
// again whenever the server reports a change of it. Modifier flags become real presses of the left modifier
// keys.
#include "platform/x11/X11Parts.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/XkbKeymap.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace qv::platform::x11 {

namespace {

struct ModifierKey {
    uint64_t flag;
    uint16_t macKey;
};
constexpr ModifierKey modifierKeys[] = {
    {ModifierFlag::Shift, 56},
    {ModifierFlag::Control, 59},
    {ModifierFlag::Option, 58},
    {ModifierFlag::Command, 55},
};

class X11InputSynth final : public IInputSynth
{
public:
    X11InputSynth(std::shared_ptr<InjectionLedger> ledger, std::chrono::milliseconds spareKeep);
    ~X11InputSynth() override;

    bool available() const override { return m_display != nullptr; }
    void postKey(uint16_t keyCode, bool down, uint64_t flags, int autorepeat) override;
    void postFlagsChanged(uint64_t flags, uint16_t keyCode) override;
    void postUnicodeChar(char16_t ch) override;
    void postMouseButton(int button, bool down, QPointF posPt, int clickState, int64_t eventNumber,
                         double pressure) override;
    void postMouseMove(QPointF posPt, QPointF deltaPt, int dragButton, int64_t eventNumber) override;
    void postWheel(int vertical, int horizontal) override;
    QPointF pointerPos() override;
    uint64_t systemModifierFlags() override;
    int doubleClickIntervalMs() override { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }
    uint16_t pasteModifierKeyCode() const override { return 59; }

private:
    int xKeyCode(uint16_t macKey) const;
    void fakeKey(int xKeyCode, bool press);
    void fakeButton(unsigned button, bool press);
    void fakeMotion(QPoint px);
    /// Presses and releases the left modifier keys until synthesis holds exactly flags.
    void holdModifiers(uint64_t flags);
    void typeCodePoint(char32_t cp);
    /// Reads the keyboard map again when the server reported a change since the last look.
    void followMapChanges();
    std::optional<KeyCode> spareKeyFor(KeySym keysym);
    /// Puts back the spares mapped to characters, unless another program has mapped them meanwhile.
    void restoreSpares();
    QPoint toPx(QPointF pt) const { return QPoint(int(std::lround(pt.x() * m_scale)), int(std::lround(pt.y() * m_scale))); }
    /// The pointer's position and its buttons' mask, as the server last processed them.
    QPoint pointerPx(unsigned* mask = nullptr);
    /// Waits, for a bounded time, until the server has processed the last button event posted.
    void awaitButtonTaken(unsigned button, bool down);

    std::shared_ptr<X11Connection> m_connection; // the creating thread's, kept open until this ends
    Display* m_display = nullptr;
    std::shared_ptr<InjectionLedger> m_ledger;
    bool m_evdev = false;
    double m_scale = 1.0;
    uint64_t m_heldFlags = 0;
    char16_t m_pendingHigh = 0;
    XkbKeymap m_keymap;
    bool m_keymapStale = true;
    std::vector<KeyCode> m_spares;        // key codes without symbols (or with one of ours), ours to map
    std::set<int> m_spareSet;             // the same, for skipping them in the map
    std::map<KeySym, KeyCode> m_mapped;   // characters mapped onto spares
    size_t m_nextSpare = 0;
    std::chrono::milliseconds m_spareKeep;
    std::chrono::steady_clock::time_point m_lastSpareUse; // when a key on a mapped spare was last sent
    std::unique_ptr<QTimer> m_restoreTimer; // made by the first mapping, on the thread that types
};

X11InputSynth::X11InputSynth(std::shared_ptr<InjectionLedger> ledger, std::chrono::milliseconds spareKeep)
    : m_connection(X11Connection::sharedForThisThread())
    , m_display(m_connection->display())
    , m_ledger(std::move(ledger))
    , m_spareKeep(spareKeep)
{
    if (m_display == nullptr)
        return;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_scale = screen->devicePixelRatio();
    m_evdev = serverUsesEvdevKeyCodes(m_display);
    m_keymap.watchChanges(m_display, false);
}

X11InputSynth::~X11InputSynth()
{
    if (m_display == nullptr)
        return;
    holdModifiers(0);
    if (!m_mapped.empty())
        std::this_thread::sleep_until(m_lastSpareUse + m_spareKeep);
    restoreSpares();
    XSync(m_display, False);
}

void X11InputSynth::followMapChanges()
{
    // Nobody else reads this connection's events: the map's changes wait here until typing looks at them.
    XEvent event;
    while (XCheckTypedEvent(m_display, MappingNotify, &event))
        XRefreshKeyboardMapping(&event.xmapping); // for the key codes of servers without evdev positions
    while (m_keymap.eventType() >= 0 && XCheckTypedEvent(m_display, m_keymap.eventType(), &event))
        m_keymapStale = m_keymapStale || m_keymap.isMapChange(event);
    if (!m_keymapStale)
        return;
    m_keymapStale = false;
    m_keymap.load(m_display);
    m_evdev = serverUsesEvdevKeyCodes(m_display);
    // A spare of ours that no longer shows its character was mapped anew by someone else (or the whole map
    // was replaced, another layout chosen): it is no longer ours.
    std::erase_if(m_mapped, [this](const auto& entry) {
        return m_keymap.keysymAt(entry.second, 0) != uint32_t(entry.first);
    });
    m_spares.clear();
    m_spareSet.clear();
    for (int code = m_keymap.maxKeyCode(); code >= m_keymap.minKeyCode(); --code) {
        const bool ours = std::any_of(m_mapped.begin(), m_mapped.end(),
                                      [code](const auto& entry) { return entry.second == code; });
        if (ours || m_keymap.isEmpty(code)) {
            m_spares.push_back(KeyCode(code));
            m_spareSet.insert(code);
        }
    }
    m_nextSpare = m_spares.empty() ? 0 : m_nextSpare % m_spares.size();
}

void X11InputSynth::restoreSpares()
{
    if (m_restoreTimer)
        m_restoreTimer->stop();
    for (const auto& [keysym, code] : m_mapped) {
        int perCode = 0;
        KeySym* syms = XGetKeyboardMapping(m_display, code, 1, &perCode);
        const bool stillOurs = syms != nullptr && perCode > 0 && syms[0] == keysym;
        if (syms != nullptr)
            XFree(syms);
        if (!stillOurs)
            continue;
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(m_display, code, 2, none, 1);
    }
    m_mapped.clear();
    XFlush(m_display);
}

int X11InputSynth::xKeyCode(uint16_t macKey) const
{
    return xKeyCodeOfMacKey(m_display, m_evdev, macKey);
}

void X11InputSynth::fakeKey(int xKeyCode, bool press)
{
    if (xKeyCode <= 0)
        return;
    m_ledger->append(InjectionLedger::Kind::Key, xKeyCode, press, std::nullopt, InjectionLedger::steadyNowMs());
    XTestFakeKeyEvent(m_display, unsigned(xKeyCode), press ? True : False, CurrentTime);
}

void X11InputSynth::fakeButton(unsigned button, bool press)
{
    m_ledger->append(InjectionLedger::Kind::Button, int(button), press, std::nullopt, InjectionLedger::steadyNowMs());
    XTestFakeButtonEvent(m_display, button, press ? True : False, CurrentTime);
}

void X11InputSynth::fakeMotion(QPoint px)
{
    m_ledger->append(InjectionLedger::Kind::Motion, 0, false, px, InjectionLedger::steadyNowMs());
    XTestFakeMotionEvent(m_display, -1, px.x(), px.y(), CurrentTime);
}

void X11InputSynth::holdModifiers(uint64_t flags)
{
    flags &= ModifierFlag::All;
    for (const ModifierKey& m : modifierKeys) {
        const bool want = (flags & m.flag) != 0;
        if (want != ((m_heldFlags & m.flag) != 0))
            fakeKey(xKeyCode(m.macKey), want);
    }
    m_heldFlags = flags;
}

void X11InputSynth::postKey(uint16_t keyCode, bool down, uint64_t flags, int)
{
    if (m_display == nullptr)
        return;
    // The flags belong to this event only: hold them for it, then go back to what synthesis holds.
    const uint64_t held = m_heldFlags;
    holdModifiers(flags);
    fakeKey(xKeyCode(keyCode), down);
    holdModifiers(held);
    XFlush(m_display);
}

void X11InputSynth::postFlagsChanged(uint64_t flags, uint16_t)
{
    if (m_display == nullptr)
        return;
    holdModifiers(flags);
    XFlush(m_display);
}

void X11InputSynth::postUnicodeChar(char16_t ch)
{
    if (m_display == nullptr)
        return;
    if (QChar::isHighSurrogate(ch)) {
        m_pendingHigh = ch;
        return;
    }
    char32_t cp = ch;
    if (QChar::isLowSurrogate(ch)) {
        if (m_pendingHigh == 0)
            return;
        cp = QChar::surrogateToUcs4(m_pendingHigh, ch);
    }
    m_pendingHigh = 0;
    typeCodePoint(cp);
    XFlush(m_display);
}

void X11InputSynth::typeCodePoint(char32_t cp)
{
    KeySym keysym = NoSymbol;
    switch (cp) {
    case U'\n':
    case U'\r':
        keysym = XK_Return;
        break;
    case U'\t':
        keysym = XK_Tab;
        break;
    case U'\b':
        keysym = XK_BackSpace;
        break;
    case 0x1B:
        keysym = XK_Escape;
        break;
    case 0x7F:
        keysym = XK_Delete;
        break;
    default:
        if (cp < 0x20)
            return;
        keysym = xkb_utf32_to_keysym(cp);
        break;
    }
    if (keysym == NoSymbol)
        return;
    followMapChanges();
    const unsigned state = XkbKeymap::presentState(m_display);
    std::optional<XkbKeymap::Typing> key = m_keymap.typingOf(uint32_t(keysym), cp, state, m_spareSet);
    if (!key) {
        const std::optional<KeyCode> spare = spareKeyFor(keysym);
        if (!spare)
            return;
        key = XkbKeymap::Typing{*spare, 0, {}};
        m_lastSpareUse = std::chrono::steady_clock::now();
        if (!m_restoreTimer) {
            m_restoreTimer = std::make_unique<QTimer>();
            m_restoreTimer->setSingleShot(true);
            m_restoreTimer->callOnTimeout([this] { restoreSpares(); });
        }
        m_restoreTimer->start(m_spareKeep);
    }
    const uint64_t held = m_heldFlags;
    const uint64_t shift = (key->mods & ShiftMask) != 0 ? ModifierFlag::Shift : 0;
    holdModifiers((held & ~ModifierFlag::Shift) | shift);
    for (int levelKey : key->levelKeys)
        fakeKey(levelKey, true);
    fakeKey(key->keyCode, true);
    fakeKey(key->keyCode, false); // always released, unlike a bare character event
    for (auto it = key->levelKeys.rbegin(); it != key->levelKeys.rend(); ++it)
        fakeKey(*it, false);
    holdModifiers(held);
}

std::optional<KeyCode> X11InputSynth::spareKeyFor(KeySym keysym)
{
    if (auto it = m_mapped.find(keysym); it != m_mapped.end())
        return it->second;
    if (m_spares.empty())
        return std::nullopt;
    // Take the spare used longest ago; what it typed before has long been read by its receiver.
    const KeyCode code = m_spares[m_nextSpare];
    m_nextSpare = (m_nextSpare + 1) % m_spares.size();
    std::erase_if(m_mapped, [code](const auto& entry) { return entry.second == code; });
    KeySym syms[2] = {keysym, keysym};
    XChangeKeyboardMapping(m_display, code, 2, syms, 1);
    XSync(m_display, False);
    m_mapped[keysym] = code;
    return code;
}

QPoint X11InputSynth::pointerPx(unsigned* mask)
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned buttons = 0;
    XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &winX, &winY, &buttons);
    if (mask != nullptr)
        *mask = buttons;
    return QPoint(rootX, rootY);
}

void X11InputSynth::awaitButtonTaken(unsigned button, bool down)
{
    // A client with a synchronous grab (a window manager's click to focus) freezes the pointer on a press until
    // it answers; meanwhile later events queue, but a motion already moves the pointer, so a release queued
    // behind it would be delivered where the pointer went next: the click would become a drag away from its
    // target. The server's button state changes only when it processes the event, so it tells when the event
    // has been taken. A user holding the same button keeps it down: the wait is bounded.
    constexpr auto kBound = std::chrono::milliseconds(1000);
    const unsigned bit = Button1Mask << (button - 1);
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    for (;;) {
        unsigned mask = 0;
        pointerPx(&mask);
        if (((mask & bit) != 0) == down || std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void X11InputSynth::postMouseButton(int button, bool down, QPointF posPt, int, int64_t, double)
{
    static constexpr unsigned xButtons[] = {1, 3, 2};
    if (m_display == nullptr || button < 0 || button > 2)
        return;
    const QPoint px = toPx(posPt);
    if (pointerPx() != px)
        fakeMotion(px);
    fakeButton(xButtons[button], down);
    XFlush(m_display);
    awaitButtonTaken(xButtons[button], down);
}

void X11InputSynth::postMouseMove(QPointF posPt, QPointF, int, int64_t)
{
    if (m_display == nullptr)
        return;
    fakeMotion(toPx(posPt));
    XFlush(m_display);
}

void X11InputSynth::postWheel(int vertical, int horizontal)
{
    if (m_display == nullptr)
        return;
    // One wheel click per unit: 4 up, 5 down, 6 left, 7 right.
    const auto clicks = [this](int delta, unsigned positive, unsigned negative) {
        for (int i = 0; i < std::abs(delta); ++i) {
            fakeButton(delta > 0 ? positive : negative, true);
            fakeButton(delta > 0 ? positive : negative, false);
        }
    };
    clicks(vertical, 4, 5);
    clicks(horizontal, 6, 7);
    XFlush(m_display);
}

QPointF X11InputSynth::pointerPos()
{
    if (m_display == nullptr)
        return {};
    const QPoint px = pointerPx();
    return QPointF(px.x() / m_scale, px.y() / m_scale);
}

uint64_t X11InputSynth::systemModifierFlags()
{
    return m_display != nullptr ? heldModifierFlags(m_display) : 0;
}

} // namespace

std::unique_ptr<IInputSynth> makeX11InputSynth(std::shared_ptr<InjectionLedger> ledger,
                                               std::chrono::milliseconds spareKeep)
{
    return std::make_unique<X11InputSynth>(std::move(ledger), spareKeep);
}

} // namespace qv::platform::x11
