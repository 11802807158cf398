// SPDX-License-Identifier: GPL-3.0-or-later
// Synthesis through XTest on the main thread's own connection. Key codes map by position; characters are
// typed by finding a key and level that produce them, or by mapping a spare key code to the character for as
// long as it is not needed for another one. Modifier flags become real presses of the left modifier keys.
#include "platform/x11/X11Parts.h"

#include "platform/x11/X11Connection.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>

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

/// How long a spare stays mapped after its last key before the map is put back on leaving. A receiver
/// translates a key code with the map it fetches when it handles the mapping change, which a busy receiver
/// may do well after the key was sent; put back too early, the key arrives as nothing.
constexpr std::chrono::milliseconds kSpareKeepAfterUse{2000};

struct KeyLevel {
    KeyCode keyCode;
    int level; // 0 plain, 1 with Shift
};

class X11InputSynth final : public IInputSynth
{
public:
    explicit X11InputSynth(std::shared_ptr<InjectionLedger> ledger);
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
    std::optional<KeyLevel> findKey(char32_t cp, KeySym keysym);
    std::optional<KeyCode> spareKeyFor(KeySym keysym);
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
    std::vector<KeyCode> m_spares;        // key codes without symbols, ours to map
    std::map<KeySym, KeyCode> m_mapped;   // characters mapped onto spares
    size_t m_nextSpare = 0;
    std::chrono::steady_clock::time_point m_lastSpareUse; // when a key on a mapped spare was last sent
};

X11InputSynth::X11InputSynth(std::shared_ptr<InjectionLedger> ledger)
    : m_connection(X11Connection::sharedForThisThread())
    , m_display(m_connection->display())
    , m_ledger(std::move(ledger))
{
    if (m_display == nullptr)
        return;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_scale = screen->devicePixelRatio();

    m_evdev = serverUsesEvdevKeyCodes(m_display);

    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(m_display, &minCode, &maxCode);
    KeySym* syms = XGetKeyboardMapping(m_display, KeyCode(minCode), maxCode - minCode + 1, &perCode);
    if (syms != nullptr) {
        for (int code = maxCode; code >= minCode; --code) {
            bool empty = true;
            for (int i = 0; i < perCode; ++i)
                empty = empty && syms[(code - minCode) * perCode + i] == NoSymbol;
            if (empty)
                m_spares.push_back(KeyCode(code));
        }
        XFree(syms);
    }
}

X11InputSynth::~X11InputSynth()
{
    if (m_display == nullptr)
        return;
    holdModifiers(0);
    if (!m_mapped.empty())
        std::this_thread::sleep_until(m_lastSpareUse + kSpareKeepAfterUse);
    KeySym none[2] = {NoSymbol, NoSymbol};
    for (const auto& entry : m_mapped)
        XChangeKeyboardMapping(m_display, entry.second, 2, none, 1);
    XSync(m_display, False);
}

int X11InputSynth::xKeyCode(uint16_t macKey) const
{
    return xKeyCodeOfMacKey(m_display, m_evdev, macKey);
}

void X11InputSynth::fakeKey(int xKeyCode, bool press)
{
    if (xKeyCode <= 0)
        return;
    m_ledger->append(InjectionLedger::Kind::Key, xKeyCode, press, std::nullopt);
    XTestFakeKeyEvent(m_display, unsigned(xKeyCode), press ? True : False, CurrentTime);
}

void X11InputSynth::fakeButton(unsigned button, bool press)
{
    m_ledger->append(InjectionLedger::Kind::Button, int(button), press, std::nullopt);
    XTestFakeButtonEvent(m_display, button, press ? True : False, CurrentTime);
}

void X11InputSynth::fakeMotion(QPoint px)
{
    m_ledger->append(InjectionLedger::Kind::Motion, 0, false, px);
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
    std::optional<KeyLevel> key = findKey(cp, keysym);
    if (!key) {
        const std::optional<KeyCode> spare = spareKeyFor(keysym);
        if (!spare)
            return;
        key = KeyLevel{*spare, 0};
        m_lastSpareUse = std::chrono::steady_clock::now();
    }
    const uint64_t held = m_heldFlags;
    const uint64_t shift = key->level == 1 ? ModifierFlag::Shift : 0;
    holdModifiers((held & ~ModifierFlag::Shift) | shift);
    fakeKey(key->keyCode, true);
    fakeKey(key->keyCode, false); // always released, unlike a bare character event
    holdModifiers(held);
}

std::optional<KeyLevel> X11InputSynth::findKey(char32_t cp, KeySym keysym)
{
    const bool control = cp < 0x20 || cp == 0x7F;
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(m_display, &minCode, &maxCode);
    for (int level = 0; level < 2; ++level) {
        for (int code = minCode; code <= maxCode; ++code) {
            if (std::find(m_spares.begin(), m_spares.end(), KeyCode(code)) != m_spares.end())
                continue; // spares are looked up in m_mapped: our own copy of the server map may be stale
            const KeySym sym = XkbKeycodeToKeysym(m_display, KeyCode(code), 0, level);
            if (sym == NoSymbol)
                continue;
            // Keypad keys also produce digits and Return; take the main keys.
            if (sym >= XK_KP_Space && sym <= XK_KP_Equal)
                continue;
            if (sym == keysym || (!control && xkb_keysym_to_utf32(uint32_t(sym)) == uint32_t(cp)))
                return KeyLevel{KeyCode(code), level};
        }
    }
    return std::nullopt;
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

std::unique_ptr<IInputSynth> makeX11InputSynth(std::shared_ptr<InjectionLedger> ledger)
{
    return std::make_unique<X11InputSynth>(std::move(ledger));
}

} // namespace qv::platform::x11
