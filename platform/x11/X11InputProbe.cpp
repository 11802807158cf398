// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11Platform.h"

#include <QStringList>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <poll.h>

#include <chrono>
#include <thread>

namespace qv::platform::x11 {

namespace {

QString grabAnswer(int status)
{
    switch (status) {
    case AlreadyGrabbed: return QStringLiteral("grabbed by another client");
    case GrabFrozen: return QStringLiteral("frozen by another client's grab");
    case GrabNotViewable: return QStringLiteral("not grabbable (root not viewable)");
    case GrabInvalidTime: return QStringLiteral("not grabbable (invalid time)");
    default: return QStringLiteral("not grabbable (%1)").arg(status);
    }
}

} // namespace

// Returns true once the server has processed the key event, false when no server answers or no key
// gives the keysym. Only the key itself is sent, no modifier: a keysym found on a shifted level
// still presses just its key.
bool pressKeyAsAnotherClient(const char* keysym, bool down)
{
    // Kept open: a connection made for every key would put its start-up between the key and what the test
    // does the moment the server has it.
    static Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
    if (code == 0)
        return false;
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    XSync(display, False);
    return true;
}

// Asks over a fresh connection, so a grab held on another connection of this same program is
// listed too. An empty string means nothing was found held or grabbed.
QString stuckInput()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return QStringLiteral("no X server answers");
    const Window root = DefaultRootWindow(display);
    QStringList stuck;

    Window rootBack = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    XQueryPointer(display, root, &rootBack, &child, &rootX, &rootY, &winX, &winY, &mask);
    // Button n has bit n - 1 above Button1Mask: button 3 is tested with Button1Mask << 2, which is
    // Button3Mask.
    for (unsigned button = 1; button <= 5; ++button)
        if ((mask & (Button1Mask << (button - 1))) != 0)
            stuck << QStringLiteral("button %1 held").arg(button);

    char keys[32] = {};
    XQueryKeymap(display, keys);
    // One bit per key code, lowest bit first: code 50 is bit 2 of byte 6.
    for (int code = 0; code < 256; ++code)
        if ((keys[code / 8] & (1 << (code % 8))) != 0)
            stuck << QStringLiteral("key code %1 held").arg(code);

    // Trying a grab is how to learn whether another client holds one; a grab that succeeds is
    // given back at once.
    const int pointer = XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                                     None, CurrentTime);
    if (pointer == GrabSuccess)
        XUngrabPointer(display, CurrentTime);
    else
        stuck << QStringLiteral("the pointer is ") + grabAnswer(pointer);
    const int keyboard = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (keyboard == GrabSuccess)
        XUngrabKeyboard(display, CurrentTime);
    else
        stuck << QStringLiteral("the keyboard is ") + grabAnswer(keyboard);
    XCloseDisplay(display);
    return stuck.join(QStringLiteral("; "));
}

struct FrozenPressGrab::Holder {
    Display* display = nullptr;
    std::thread answer;
};

FrozenPressGrab::FrozenPressGrab(int holdMs)
    : m(std::make_unique<Holder>())
{
    m->display = XOpenDisplay(nullptr);
    if (m->display == nullptr)
        return;
    Display* display = m->display;
    XGrabButton(display, Button1, AnyModifier, DefaultRootWindow(display), False, ButtonPressMask, GrabModeSync,
                GrabModeAsync, None, None);
    // The grab is in force before the constructor returns, so a press made right after it is
    // caught. From here until the join only the thread uses the connection.
    XSync(display, False);
    m->answer = std::thread([display, holdMs] {
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        // XPending comes first because an event already read into Xlib's queue would not wake
        // poll. Without a press the thread gives up after 10 seconds.
        if (XPending(display) == 0 && poll(&fd, 1, 10000) <= 0)
            return;
        XEvent event;
        XNextEvent(display, &event); // the press, with the pointer frozen
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        // Ends the freeze and has the server handle the press again as if this grab had not caught
        // it, so it reaches its real target.
        XAllowEvents(display, ReplayPointer, CurrentTime);
        XSync(display, False);
    });
}

FrozenPressGrab::~FrozenPressGrab()
{
    if (m->display == nullptr)
        return;
    // Joined before the connection closes, since the thread still uses it; this can block until
    // the press wait or holdMs runs out.
    m->answer.join();
    XUngrabButton(m->display, Button1, AnyModifier, DefaultRootWindow(m->display));
    XCloseDisplay(m->display);
}

bool FrozenPressGrab::ok() const
{
    return m->display != nullptr;
}

} // namespace qv::platform::x11
