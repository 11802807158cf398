// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11Connection.h"

#include "platform/InputSynth.h"
#include "platform/x11/KeyTable.h"

#include <QtGlobal>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace qv::platform::x11 {

namespace {

thread_local int t_trapDepth = 0;
thread_local int t_trappedError = 0;
thread_local std::vector<unsigned long>* t_failedSerials = nullptr;

// Xlib's default handler ends the process; ours records the error for a trap, or reports and goes on.
int onXError(Display* display, XErrorEvent* event)
{
    if (t_trapDepth > 0) {
        if (t_trappedError == 0)
            t_trappedError = event->error_code;
        if (t_failedSerials != nullptr)
            t_failedSerials->push_back(event->serial);
        return 0;
    }
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof text - 1);
    qWarning("X11: error %d (%s), request %d.%d", int(event->error_code), text, int(event->request_code),
             int(event->minor_code));
    return 0;
}

/// Waits for the server to process every request sent so far, unless it already has: the serial of the
/// last request whose reply, event or error has been read then is the last one sent, and Xlib handled any
/// error of it and of those before on reading it. Saves a round trip per trap around a request with a reply.
void syncUnlessProcessed(Display* display)
{
    if (LastKnownRequestProcessed(display) != NextRequest(display) - 1)
        XSync(display, False);
}

void initialiseXlib()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(onXError);
    });
}

} // namespace

X11Connection::X11Connection()
{
    initialiseXlib();
    m_display = XOpenDisplay(nullptr);
}

X11Connection::~X11Connection()
{
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

std::shared_ptr<X11Connection> X11Connection::sharedForThisThread()
{
    // A thread's objects of this kind end before the process-wide ones: a holder made earlier than the
    // connection (a platform kept in a static) would otherwise talk over a closed display on its way out.
    thread_local std::shared_ptr<X11Connection> connection;
    if (!connection)
        connection = std::make_shared<X11Connection>();
    return connection;
}

_XDisplay* X11Connection::forThisThread()
{
    return sharedForThisThread()->display();
}

X11ErrorTrap::X11ErrorTrap(_XDisplay* display)
    : m_display(display)
    , m_outerError(t_trappedError)
    , m_outerSerials(t_failedSerials)
{
    initialiseXlib();
    if (m_display != nullptr)
        syncUnlessProcessed(m_display); // errors of earlier requests are not this trap's
    ++t_trapDepth;
    t_trappedError = 0;
    t_failedSerials = &m_failedSerials;
}

X11ErrorTrap::~X11ErrorTrap()
{
    if (m_display != nullptr)
        syncUnlessProcessed(m_display);
    --t_trapDepth;
    t_trappedError = m_outerError;
    t_failedSerials = m_outerSerials;
}

int X11ErrorTrap::error()
{
    if (m_display != nullptr)
        syncUnlessProcessed(m_display);
    return t_trappedError;
}

void wakeAndJoin(std::thread& thread, int (&wake)[2])
{
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(wake[1], &byte, 1);
    thread.join();
    close(wake[0]);
    close(wake[1]);
    wake[0] = wake[1] = -1;
}

std::vector<unsigned long> X11ErrorTrap::failedRequests()
{
    if (m_display != nullptr)
        syncUnlessProcessed(m_display);
    return m_failedSerials;
}

bool serverUsesEvdevKeyCodes(_XDisplay* display)
{
    XkbDescPtr desc = XkbAllocKeyboard();
    if (desc == nullptr)
        return false;
    desc->device_spec = XkbUseCoreKbd;
    bool evdev = false;
    if (XkbGetNames(display, XkbKeycodesNameMask, desc) == Success && desc->names != nullptr
        && desc->names->keycodes != None) {
        char* name = XGetAtomName(display, desc->names->keycodes);
        evdev = name != nullptr && std::strstr(name, "evdev") != nullptr;
        XFree(name);
    }
    XkbFreeKeyboard(desc, 0, True);
    return evdev;
}

uint64_t heldModifierFlags(_XDisplay* display)
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    uint64_t flags = 0;
    flags |= (mask & ShiftMask) != 0 ? ModifierFlag::Shift : 0;
    flags |= (mask & ControlMask) != 0 ? ModifierFlag::Control : 0;
    flags |= (mask & Mod1Mask) != 0 ? ModifierFlag::Option : 0;
    flags |= (mask & Mod4Mask) != 0 ? ModifierFlag::Command : 0;
    return flags;
}

int xKeyCodeOfMacKey(_XDisplay* display, bool evdev, uint16_t macKey)
{
    if (evdev)
        return evdevXKeyCode(macKey);
    const uint32_t keysym = fallbackKeysym(macKey);
    return keysym == 0 ? -1 : XKeysymToKeycode(display, keysym);
}

unsigned xModifierMask(uint64_t modifiers)
{
    unsigned mask = 0;
    mask |= (modifiers & ModifierFlag::Shift) != 0 ? ShiftMask : 0u;
    mask |= (modifiers & ModifierFlag::Control) != 0 ? ControlMask : 0u;
    mask |= (modifiers & ModifierFlag::Option) != 0 ? Mod1Mask : 0u;
    mask |= (modifiers & ModifierFlag::Command) != 0 ? Mod4Mask : 0u;
    return mask;
}
static_assert(kComboModifierMask == (ShiftMask | ControlMask | Mod1Mask | Mod4Mask));

bool serverHasInputExtensions()
{
    X11Connection connection;
    Display* display = connection.display();
    if (display == nullptr)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor))
        return false;
    int opcode = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error))
        return false;
    int xiMajor = 2, xiMinor = 0;
    return XIQueryVersion(display, &xiMajor, &xiMinor) == Success && xiMajor >= 2;
}

} // namespace qv::platform::x11
