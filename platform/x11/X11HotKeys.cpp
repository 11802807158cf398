// SPDX-License-Identifier: GPL-3.0-or-later
// Hot keys as passive key grabs on the root window, on a connection of their own whose events are read on the
// main thread. Each combination is grabbed four times, with and without Caps Lock and Num Lock, so the locks
// do not stop it. A grab another client already holds makes the server answer BadAccess: the grab fails.
#include "platform/x11/X11Parts.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11InputBlocker.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <QThread>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstring>
#include <map>
#include <set>

namespace qv::platform::x11 {

namespace {

constexpr unsigned lockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

class X11HotKeys final : public IHotKeys
{
public:
    X11HotKeys();
    ~X11HotKeys() override;

    bool grab(uint32_t id, uint16_t keyCode, uint64_t modifiers) override;
    bool ungrab(uint32_t id) override;
    void setPressedHandler(std::function<void(uint32_t)> handler) override { m_handler = std::move(handler); }

private:
    struct Grab {
        int keyCode;
        unsigned mask;
        int count;
    };
    bool combinationGrabbed(int keyCode, unsigned mask) const;
    void ungrabCombination(int keyCode, unsigned mask);
    void readEvents();

    X11Connection m_connection;
    Display* m_display = nullptr;
    bool m_evdev = true;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QMetaObject::Connection m_beforeBlocking;
    std::map<uint32_t, Grab> m_grabs;
    std::set<int> m_down; // keys pressed and not yet released: repeats are not presses
    std::function<void(uint32_t)> m_handler;
};

X11HotKeys::X11HotKeys()
    : m_display(m_connection.display())
{
    if (m_display == nullptr)
        return;
    Bool supported = False;
    XkbSetDetectableAutoRepeat(m_display, True, &supported);
    m_evdev = serverUsesEvdevKeyCodes(m_display);
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(); });
    // Replies to our own requests may pull events into Xlib's queue without the socket becoming readable.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread()))
        m_beforeBlocking = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_notifier.get(),
                                            [this] { readEvents(); });
}

X11HotKeys::~X11HotKeys()
{
    QObject::disconnect(m_beforeBlocking);
    if (m_display == nullptr)
        return;
    for (const auto& entry : m_grabs)
        for (unsigned variant : lockVariants)
            XUngrabKey(m_display, entry.second.keyCode, entry.second.mask | variant, DefaultRootWindow(m_display));
    XSync(m_display, False);
}

bool X11HotKeys::combinationGrabbed(int keyCode, unsigned mask) const
{
    for (const auto& entry : m_grabs)
        if (entry.second.keyCode == keyCode && entry.second.mask == mask)
            return true;
    return false;
}

void X11HotKeys::ungrabCombination(int keyCode, unsigned mask)
{
    for (unsigned variant : lockVariants)
        XUngrabKey(m_display, keyCode, mask | variant, DefaultRootWindow(m_display));
}

bool X11HotKeys::grab(uint32_t id, uint16_t keyCode, uint64_t modifiers)
{
    if (m_display == nullptr)
        return false;
    if (auto it = m_grabs.find(id); it != m_grabs.end()) {
        ++it->second.count;
        return true;
    }
    const int xKeyCode = xKeyCodeOfMacKey(m_display, m_evdev, keyCode);
    if (xKeyCode <= 0)
        return false;
    const unsigned mask = xModifierMask(modifiers);
    if (!combinationGrabbed(xKeyCode, mask)) {
        // Blocking of keys holds every key: it steps aside for the hot key and keeps the other combinations.
        X11InputBlocker::yieldKeyCode(xKeyCode);
        X11ErrorTrap trap(m_display);
        for (unsigned variant : lockVariants)
            XGrabKey(m_display, xKeyCode, mask | variant, DefaultRootWindow(m_display), False, GrabModeAsync,
                     GrabModeAsync);
        const bool failed = trap.error() != 0;
        if (failed)
            ungrabCombination(xKeyCode, mask);
        X11InputBlocker::reclaimKeyCode(xKeyCode);
        if (failed)
            return false;
    }
    m_grabs.emplace(id, Grab{xKeyCode, mask, 1});
    return true;
}

bool X11HotKeys::ungrab(uint32_t id)
{
    auto it = m_grabs.find(id);
    if (it == m_grabs.end() || m_display == nullptr)
        return false;
    if (--it->second.count > 0)
        return true;
    const Grab grab = it->second;
    m_grabs.erase(it);
    if (!combinationGrabbed(grab.keyCode, grab.mask)) {
        bool failed = false;
        {
            X11ErrorTrap trap(m_display);
            ungrabCombination(grab.keyCode, grab.mask);
            failed = trap.error() != 0;
        }
        X11InputBlocker::reclaimKeyCode(grab.keyCode); // blocking of keys takes the freed combination
        if (failed)
            return false;
    }
    return true;
}

void X11HotKeys::readEvents()
{
    while (m_display != nullptr && XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type != KeyPress && event.type != KeyRelease)
            continue;
        const int keyCode = int(event.xkey.keycode);
        if (event.type == KeyRelease) {
            m_down.erase(keyCode);
            continue;
        }
        if (!m_down.insert(keyCode).second)
            continue; // held down: a repeat
        const unsigned mask = event.xkey.state & kComboModifierMask;
        for (const auto& [id, grab] : m_grabs) {
            if (grab.keyCode == keyCode && grab.mask == mask) {
                if (m_handler) {
                    const uint32_t pressed = id;
                    auto handler = m_handler; // the handler may change the grabs
                    handler(pressed);
                }
                break;
            }
        }
    }
}

} // namespace

std::unique_ptr<IHotKeys> makeX11HotKeys()
{
    return std::make_unique<X11HotKeys>();
}

} // namespace qv::platform::x11
