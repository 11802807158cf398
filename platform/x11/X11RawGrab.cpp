// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11RawGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstddef>

namespace qv::platform::x11 {

// Times or checks captures against a bare shared-memory copy of the root window, and paints known
// pixels there to be read back. The constructor opens a connection and shares one segment with the
// server; each grab overwrites that segment, and pixel reads straight from it, so it needs a
// successful grab first. Painting uses a separate, short-lived connection and ordinary image
// requests.
struct X11RawRootGrab::Segment {
    Display* display = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo info{};
    bool ok = false;
};

X11RawRootGrab::X11RawRootGrab(int width, int height) : m(std::make_unique<Segment>())
{
    m->display = XOpenDisplay(nullptr);
    if (m->display == nullptr)
        return;
    const int screen = DefaultScreen(m->display);
    m->image = XShmCreateImage(m->display, DefaultVisual(m->display, screen), unsigned(DefaultDepth(m->display, screen)),
                               ZPixmap, nullptr, &m->info, unsigned(width), unsigned(height));
    if (m->image == nullptr)
        return;
    m->info.shmid = shmget(IPC_PRIVATE, std::size_t(m->image->bytes_per_line) * std::size_t(height), IPC_CREAT | 0600);
    // The image was created without data, so it and the segment info must both be pointed at the
    // mapping.
    m->info.shmaddr = m->image->data = static_cast<char*>(shmat(m->info.shmid, nullptr, 0));
    m->info.readOnly = False;
    m->ok = XShmAttach(m->display, &m->info) != False;
    // The server must have attached before the id is marked for removal below; the memory then
    // lasts until both sides detach.
    XSync(m->display, False);
    shmctl(m->info.shmid, IPC_RMID, nullptr);
}

X11RawRootGrab::~X11RawRootGrab()
{
    if (m->image != nullptr) {
        XShmDetach(m->display, &m->info);
        XSync(m->display, False);
        shmdt(m->info.shmaddr);
        // XDestroyImage would otherwise call free on memory that came from shmat.
        m->image->data = nullptr;
        XDestroyImage(m->image);
    }
    if (m->display != nullptr)
        XCloseDisplay(m->display);
}

bool X11RawRootGrab::ok() const
{
    return m->ok;
}

bool X11RawRootGrab::grab(int x, int y)
{
    return m->ok && XShmGetImage(m->display, DefaultRootWindow(m->display), m->image, x, y, AllPlanes) != False;
}

uint32_t X11RawRootGrab::pixel(int x, int y) const
{
    // Rows are bytes_per_line apart: with 7680 bytes a line, y = 2 starts at byte 15360.
    const auto* row = reinterpret_cast<const uint32_t*>(m->image->data + std::ptrdiff_t(y) * m->image->bytes_per_line);
    // The top byte carries no colour, so 0x00123456 becomes 0xFF123456.
    return row[x] | 0xFF000000u;
}

bool paintRootWindow(const std::vector<uint32_t>& pixels, int width, int height)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const int screen = DefaultScreen(display);
    const bool words = DefaultDepth(display, screen) >= 24;
    if (words) {
        std::vector<uint32_t> copy = pixels; // XDestroyImage must not free the caller's pixels
        // Rows are packed without padding, so 1920 pixels take 7680 bytes and pixels must hold
        // width * height words.
        XImage* image = XCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                                     ZPixmap, 0, reinterpret_cast<char*>(copy.data()), unsigned(width),
                                     unsigned(height), 32, width * 4);
        GC gc = XCreateGC(display, DefaultRootWindow(display), 0, nullptr);
        XPutImage(display, DefaultRootWindow(display), gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
        XFreeGC(display, gc);
        // The vector still owns this memory and frees it itself.
        image->data = nullptr;
        XDestroyImage(image);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return words;
}

} // namespace qv::platform::x11
