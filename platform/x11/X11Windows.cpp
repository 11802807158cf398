// SPDX-License-Identifier: GPL-3.0-or-later
// The window list of an X11 desktop. With a window manager that follows the extended window manager hints the
// list is its stacking list of client windows, behind the override-redirect windows (menus, tool tips) that
// float above all of them; without one it is the stacking order of the root window's children. Bounds are
// the outer frame, title bar included. The window manager is looked up on every call, so one that starts or
// ends while the program runs is followed. Main thread, on a connection of its own.
#include "platform/x11/X11Parts.h"

#include "platform/x11/X11Connection.h"

#include <QFile>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <set>

namespace qv::platform::x11 {

namespace {

/// Layers as the engine's window rules read them.
namespace Layer {
constexpr int Normal = 0;
constexpr int Floating = 3;
constexpr int Dock = 20;
constexpr int Notification = 25;
constexpr int PopupMenu = 101;
constexpr int AboveAll = 1000;
constexpr int Desktop = -2147483624;
} // namespace Layer

/// The layer of each window type; the desktop and docks also take the owner names the rules single out.
struct WindowType {
    const char* atom;
    int layer;
    const char* owner; // replaces the owner name, or null
};
constexpr WindowType windowTypes[] = {
    {"_NET_WM_WINDOW_TYPE_NORMAL", Layer::Normal, nullptr},
    {"_NET_WM_WINDOW_TYPE_DIALOG", Layer::Floating, nullptr},
    {"_NET_WM_WINDOW_TYPE_UTILITY", Layer::Floating, nullptr},
    {"_NET_WM_WINDOW_TYPE_TOOLBAR", Layer::Floating, nullptr},
    {"_NET_WM_WINDOW_TYPE_MENU", Layer::Floating, nullptr},
    {"_NET_WM_WINDOW_TYPE_SPLASH", Layer::Floating, nullptr},
    {"_NET_WM_WINDOW_TYPE_POPUP_MENU", Layer::PopupMenu, nullptr},
    {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", Layer::PopupMenu, nullptr},
    {"_NET_WM_WINDOW_TYPE_COMBO", Layer::PopupMenu, nullptr},
    {"_NET_WM_WINDOW_TYPE_TOOLTIP", Layer::Notification, nullptr},
    {"_NET_WM_WINDOW_TYPE_NOTIFICATION", Layer::Notification, nullptr},
    {"_NET_WM_WINDOW_TYPE_DND", Layer::Notification, nullptr},
    {"_NET_WM_WINDOW_TYPE_DOCK", Layer::Dock, "Dock"},
    {"_NET_WM_WINDOW_TYPE_DESKTOP", Layer::Desktop, "Finder"},
};

/// The atoms this file reads, interned once per connection.
struct Atoms {
    Atom supportingWmCheck, supported, clientList, clientListStacking, activeWindow, restackWindow, moveResize;
    Atom wmPid, wmName, utf8String, wmState, netWmState, stateAbove, stateHidden, frameExtents, windowType;
    Atom types[std::size(windowTypes)];

    explicit Atoms(Display* d)
    {
        const auto a = [d](const char* name) { return XInternAtom(d, name, False); };
        supportingWmCheck = a("_NET_SUPPORTING_WM_CHECK");
        supported = a("_NET_SUPPORTED");
        clientList = a("_NET_CLIENT_LIST");
        clientListStacking = a("_NET_CLIENT_LIST_STACKING");
        activeWindow = a("_NET_ACTIVE_WINDOW");
        restackWindow = a("_NET_RESTACK_WINDOW");
        moveResize = a("_NET_MOVERESIZE_WINDOW");
        wmPid = a("_NET_WM_PID");
        wmName = a("_NET_WM_NAME");
        utf8String = a("UTF8_STRING");
        wmState = a("WM_STATE");
        netWmState = a("_NET_WM_STATE");
        stateAbove = a("_NET_WM_STATE_ABOVE");
        stateHidden = a("_NET_WM_STATE_HIDDEN");
        frameExtents = a("_NET_FRAME_EXTENTS");
        windowType = a("_NET_WM_WINDOW_TYPE");
        for (size_t i = 0; i < std::size(windowTypes); ++i)
            types[i] = a(windowTypes[i].atom);
    }
};

/// A property's raw items (format 8: bytes, format 32: longs), empty when it is missing or of another type.
struct Property {
    std::vector<unsigned char> bytes;
    std::vector<unsigned long> longs;
    Atom type = None;
};

Property readProperty(Display* d, Window w, Atom property, Atom type)
{
    Property out;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 1L << 20, False, type, &actualType, &format, &count, &after, &data)
            != Success
        || data == nullptr) {
        return out;
    }
    out.type = actualType;
    if (format == 8)
        out.bytes.assign(data, data + count);
    else if (format == 32)
        out.longs.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    XFree(data);
    return out;
}

std::optional<unsigned long> cardinal(Display* d, Window w, Atom property, Atom type = XA_CARDINAL)
{
    const Property p = readProperty(d, w, property, type);
    if (p.longs.empty())
        return std::nullopt;
    return p.longs.front();
}

class X11Windows final : public IWindows
{
public:
    X11Windows()
    {
        if (m_connection.isOpen())
            m_atoms.emplace(m_connection.display());
    }

    std::vector<WindowEntry> windowsFrontToBack() override;
    int64_t frontmostAppPid() override;
    int64_t currentPid() override { return int64_t(getpid()); }
    int activateProcess(int64_t pid) override;
    bool raiseWindow(int64_t pid, const QString& app, const QString& titleContains) override;
    bool setWindowBounds(int64_t pid, const QString& app, const QString& title, const QRect& bounds) override;
    bool bringOwnWindowToFront(int64_t wid) override;
    bool windowManagerMinimizes() override { return m_atoms && manager().present; }
    bool isOwnWindowMinimized(int64_t wid) override;
    std::optional<QPoint> ownWindowOrigin(int64_t wid) override;

private:
    /// What the running window manager offers; no manager when it does not announce itself.
    struct Manager {
        bool present = false;
        std::set<Atom> supported;
        [[nodiscard]] bool supports(Atom a) const { return present && supported.count(a) != 0; }
    };
    Manager manager();
    /// Top-level windows, front to back.
    std::vector<Window> stacking(const Manager& wm);
    /// The client window inside a top-level window (a frame of a window manager), or the window itself.
    Window clientOf(Window topLevel);
    std::optional<WindowEntry> describe(Window w, const Manager& wm);
    std::optional<QString> title(Window w);
    std::optional<QString> owner(Window w, int64_t pid);
    int layerOf(Window w, bool overrideRedirect, const char** ownerOverride);
    /// Left, right, top and bottom width of the manager's frame around w (zeros without a manager).
    std::array<long, 4> frameExtents(Window w, const Manager& wm);
    /// Brings w to the front and gives it the focus.
    bool activate(Window w, const Manager& wm);
    void sendToRoot(Window w, Atom type, std::array<long, 5> data);
    std::optional<WindowEntry> find(int64_t pid, const QString& app, const std::function<bool(const QString&)>& title);

    Display* display() const { return m_connection.display(); }
    Window root() const { return DefaultRootWindow(display()); }

    X11Connection m_connection;
    std::optional<Atoms> m_atoms;
};

X11Windows::Manager X11Windows::manager()
{
    // A manager that follows the hints names a window of its own on the root, which names itself again.
    // A manager that has ended leaves the property on the root, naming a window that is gone: reading that
    // window fails under a trap of its own, so that the error never counts against the caller's requests.
    Manager wm;
    const std::optional<unsigned long> check = cardinal(display(), root(), m_atoms->supportingWmCheck, XA_WINDOW);
    if (!check || *check == 0)
        return wm;
    std::optional<unsigned long> named;
    {
        X11ErrorTrap trap(display());
        named = cardinal(display(), Window(*check), m_atoms->supportingWmCheck, XA_WINDOW);
        if (trap.error() != 0)
            return wm;
    }
    if (named != check)
        return wm;
    wm.present = true;
    const Property supported = readProperty(display(), root(), m_atoms->supported, XA_ATOM);
    wm.supported.insert(supported.longs.begin(), supported.longs.end());
    return wm;
}

std::vector<Window> X11Windows::stacking(const Manager& wm)
{
    std::vector<Window> children;
    Window rootReturn = 0, parent = 0;
    Window* list = nullptr;
    unsigned count = 0;
    if (XQueryTree(display(), root(), &rootReturn, &parent, &list, &count) != 0 && list != nullptr) {
        children.assign(list, list + count); // bottom to top
        XFree(list);
    }
    std::reverse(children.begin(), children.end());
    if (!wm.present)
        return children;

    // Managed windows in the manager's order; the override-redirect ones lie above every managed window.
    std::vector<Window> out;
    for (Window w : children) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display(), w, &attributes) != 0 && attributes.override_redirect != False)
            out.push_back(w);
    }
    Property clients = readProperty(display(), root(), m_atoms->clientListStacking, XA_WINDOW);
    if (clients.longs.empty())
        clients = readProperty(display(), root(), m_atoms->clientList, XA_WINDOW); // mapping order only
    std::for_each(clients.longs.rbegin(), clients.longs.rend(), [&out](unsigned long w) { out.push_back(Window(w)); });
    return out;
}

Window X11Windows::clientOf(Window topLevel)
{
    // The client carries WM_STATE; search a few levels into a frame, breadth first.
    std::vector<Window> level{topLevel};
    for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
        std::vector<Window> next;
        for (Window w : level) {
            if (readProperty(display(), w, m_atoms->wmState, AnyPropertyType).type != None)
                return w;
            Window rootReturn = 0, parent = 0;
            Window* list = nullptr;
            unsigned count = 0;
            if (XQueryTree(display(), w, &rootReturn, &parent, &list, &count) != 0 && list != nullptr) {
                next.insert(next.end(), list, list + count);
                XFree(list);
            }
        }
        level = std::move(next);
    }
    return topLevel;
}

std::vector<WindowEntry> X11Windows::windowsFrontToBack()
{
    if (!m_atoms)
        return {};
    X11ErrorTrap trap(display()); // windows may vanish while the list is read
    const Manager wm = manager();
    std::vector<WindowEntry> out;
    for (Window w : stacking(wm))
        if (std::optional<WindowEntry> entry = describe(wm.present ? w : clientOf(w), wm))
            out.push_back(std::move(*entry));
    return out;
}

std::optional<WindowEntry> X11Windows::describe(Window w, const Manager& wm)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display(), w, &attributes) == 0 || attributes.map_state != IsViewable
        || attributes.c_class == InputOnly) {
        return std::nullopt;
    }
    Window child = 0;
    int x = 0, y = 0;
    if (XTranslateCoordinates(display(), w, root(), 0, 0, &x, &y, &child) == 0)
        return std::nullopt;
    const std::array<long, 4> frame = frameExtents(w, wm);
    const int left = x - int(frame[0]), top = y - int(frame[2]);
    const int right = x + attributes.width + int(frame[1]), bottom = y + attributes.height + int(frame[3]);

    WindowEntry entry;
    entry.wid = int64_t(w);
    entry.pid = int64_t(cardinal(display(), w, m_atoms->wmPid).value_or(0));
    entry.title = title(w);
    const char* ownerOverride = nullptr;
    entry.layer = layerOf(w, attributes.override_redirect != False, &ownerOverride);
    entry.owner = ownerOverride != nullptr ? std::optional<QString>(QString::fromLatin1(ownerOverride))
                                           : owner(w, entry.pid);
    entry.bounds = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    return entry;
}

std::optional<QString> X11Windows::title(Window w)
{
    const Property net = readProperty(display(), w, m_atoms->wmName, m_atoms->utf8String);
    if (net.type == m_atoms->utf8String)
        return QString::fromUtf8(reinterpret_cast<const char*>(net.bytes.data()), qsizetype(net.bytes.size()));
    XTextProperty text{};
    if (XGetWMName(display(), w, &text) == 0)
        return std::nullopt;
    QString out;
    if (text.encoding == XA_STRING) {
        out = QString::fromLatin1(reinterpret_cast<const char*>(text.value), qsizetype(text.nitems));
    } else if (text.encoding == m_atoms->utf8String) {
        out = QString::fromUtf8(reinterpret_cast<const char*>(text.value), qsizetype(text.nitems));
    } else {
        char** list = nullptr;
        int count = 0;
        if (Xutf8TextPropertyToTextList(display(), &text, &list, &count) >= Success && list != nullptr) {
            if (count > 0)
                out = QString::fromUtf8(list[0]);
            XFreeStringList(list);
        }
    }
    if (text.value != nullptr)
        XFree(text.value);
    return out;
}

std::optional<QString> X11Windows::owner(Window w, int64_t pid)
{
    XClassHint hint{};
    if (XGetClassHint(display(), w, &hint) != 0) {
        QString name = QString::fromLocal8Bit(hint.res_class != nullptr ? hint.res_class : "");
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (!name.isEmpty())
            return name;
    }
    if (pid > 0) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly)) {
            const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
            if (!name.isEmpty())
                return name;
        }
    }
    return std::nullopt;
}

int X11Windows::layerOf(Window w, bool overrideRedirect, const char** ownerOverride)
{
    int layer = overrideRedirect ? Layer::PopupMenu : Layer::Normal; // an untyped override-redirect window is a menu
    const Property types = readProperty(display(), w, m_atoms->windowType, XA_ATOM);
    bool typed = false;
    for (unsigned long type : types.longs) { // the first known type counts
        for (size_t i = 0; i < std::size(windowTypes) && !typed; ++i) {
            if (m_atoms->types[i] == Atom(type)) {
                layer = windowTypes[i].layer;
                *ownerOverride = windowTypes[i].owner;
                typed = true;
            }
        }
        if (typed)
            break;
    }
    if (overrideRedirect && (layer == Layer::Normal || layer == Layer::Floating))
        return Layer::AboveAll; // a window that bypasses the manager to stay above everything (an overlay)
    if (layer == Layer::Normal) {
        const Property state = readProperty(display(), w, m_atoms->netWmState, XA_ATOM);
        if (std::find(state.longs.begin(), state.longs.end(), m_atoms->stateAbove) != state.longs.end())
            return Layer::Floating;
    }
    return layer;
}

std::array<long, 4> X11Windows::frameExtents(Window w, const Manager& wm)
{
    if (!wm.present)
        return {};
    const Property p = readProperty(display(), w, m_atoms->frameExtents, XA_CARDINAL);
    if (p.longs.size() < 4)
        return {};
    return {long(p.longs[0]), long(p.longs[1]), long(p.longs[2]), long(p.longs[3])};
}

int64_t X11Windows::frontmostAppPid()
{
    if (!m_atoms)
        return 0;
    X11ErrorTrap trap(display());
    const Manager wm = manager();
    if (wm.supports(m_atoms->activeWindow)) {
        const std::optional<unsigned long> active = cardinal(display(), root(), m_atoms->activeWindow, XA_WINDOW);
        if (active && *active != 0)
            return int64_t(cardinal(display(), Window(*active), m_atoms->wmPid).value_or(0));
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display(), &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return 0;
    // Up to the root's child, then down to its client.
    for (;;) {
        Window rootReturn = 0, parent = 0;
        Window* list = nullptr;
        unsigned count = 0;
        if (XQueryTree(display(), focus, &rootReturn, &parent, &list, &count) == 0)
            return 0;
        if (list != nullptr)
            XFree(list);
        if (parent == rootReturn || parent == None)
            break;
        focus = parent;
    }
    return int64_t(cardinal(display(), clientOf(focus), m_atoms->wmPid).value_or(0));
}

void X11Windows::sendToRoot(Window w, Atom type, std::array<long, 5> data)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (size_t i = 0; i < data.size(); ++i)
        event.xclient.data.l[i] = data[i];
    XSendEvent(display(), root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

bool X11Windows::activate(Window w, const Manager& wm)
{
    constexpr long fromPager = 2; // the request comes on the user's behalf, not from the window's program
    if (wm.supports(m_atoms->activeWindow)) {
        sendToRoot(w, m_atoms->activeWindow, {fromPager, CurrentTime, 0, 0, 0});
    } else {
        XRaiseWindow(display(), w);
        XSetInputFocus(display(), w, RevertToParent, CurrentTime);
    }
    XFlush(display());
    return true;
}

std::optional<WindowEntry> X11Windows::find(int64_t pid, const QString& app,
                                            const std::function<bool(const QString&)>& title)
{
    for (const WindowEntry& e : windowsFrontToBack()) {
        const bool process = pid > 0 ? e.pid == pid : e.owner == app;
        if (process && e.title && title(*e.title))
            return e;
    }
    return std::nullopt;
}

bool X11Windows::bringOwnWindowToFront(int64_t wid)
{
    if (!m_atoms || wid <= 0)
        return false;
    X11ErrorTrap trap(display()); // the window may be gone
    activate(Window(wid), manager());
    return trap.error() == 0;
}

bool X11Windows::isOwnWindowMinimized(int64_t wid)
{
    if (!m_atoms || wid <= 0)
        return false;
    X11ErrorTrap trap(display());
    // ICCCM: WM_STATE's first item is IconicState (3); EWMH managers also mark the state hidden.
    constexpr unsigned long iconicState = 3;
    const Property state = readProperty(display(), Window(wid), m_atoms->wmState, m_atoms->wmState);
    if (!state.longs.empty() && state.longs.front() == iconicState)
        return true;
    const Property net = readProperty(display(), Window(wid), m_atoms->netWmState, XA_ATOM);
    return std::find(net.longs.begin(), net.longs.end(), m_atoms->stateHidden) != net.longs.end();
}

std::optional<QPoint> X11Windows::ownWindowOrigin(int64_t wid)
{
    if (!m_atoms || wid <= 0)
        return std::nullopt;
    X11ErrorTrap trap(display()); // the window may be gone
    Window child = 0;
    int x = 0, y = 0;
    if (XTranslateCoordinates(display(), Window(wid), root(), 0, 0, &x, &y, &child) == 0 || trap.error() != 0)
        return std::nullopt;
    return QPoint(x, y);
}

int X11Windows::activateProcess(int64_t pid)
{
    if (!m_atoms || pid <= 0)
        return -1;
    // The process's front normal window, else its front window of any layer.
    const std::vector<WindowEntry> list = windowsFrontToBack();
    auto it = std::find_if(list.begin(), list.end(),
                           [pid](const WindowEntry& e) { return e.pid == pid && e.layer == Layer::Normal; });
    if (it == list.end())
        it = std::find_if(list.begin(), list.end(), [pid](const WindowEntry& e) { return e.pid == pid; });
    if (it == list.end())
        return -1;
    X11ErrorTrap trap(display());
    activate(Window(it->wid), manager());
    return trap.error() == 0 ? 0 : -2;
}

bool X11Windows::raiseWindow(int64_t pid, const QString& app, const QString& titleContains)
{
    if (!m_atoms)
        return false;
    const std::optional<WindowEntry> e =
        find(pid, app, [&](const QString& t) { return t.contains(titleContains, Qt::CaseInsensitive); });
    if (!e)
        return false;
    X11ErrorTrap trap(display());
    activate(Window(e->wid), manager());
    return trap.error() == 0;
}

bool X11Windows::setWindowBounds(int64_t pid, const QString& app, const QString& title, const QRect& bounds)
{
    if (!m_atoms || title.isEmpty())
        return false;
    const std::optional<WindowEntry> e =
        find(pid, app, [&](const QString& t) { return t.compare(title, Qt::CaseInsensitive) == 0; });
    if (!e)
        return false;
    X11ErrorTrap trap(display());
    const Manager wm = manager();
    const Window w = Window(e->wid);
    // The rectangle is the outer frame; the client gets what the frame leaves.
    const std::array<long, 4> frame = frameExtents(w, wm);
    const int x = bounds.x(), y = bounds.y();
    const int width = std::max(1, bounds.width() - int(frame[0] + frame[1]));
    const int height = std::max(1, bounds.height() - int(frame[2] + frame[3]));
    if (wm.supports(m_atoms->moveResize)) {
        constexpr long northWest = 1, allFields = 0xF << 8, fromPager = 2L << 12;
        sendToRoot(w, m_atoms->moveResize, {northWest | allFields | fromPager, x, y, width, height});
    } else {
        XMoveResizeWindow(display(), w, x, y, unsigned(width), unsigned(height));
    }
    return trap.error() == 0;
}

} // namespace

std::unique_ptr<IWindows> makeX11Windows()
{
    return std::make_unique<X11Windows>();
}

} // namespace qv::platform::x11
