// SPDX-License-Identifier: GPL-3.0-or-later
// Screen pictures from the root window. Where the server offers Render and shared-memory pixmaps and the
// screen holds 8-bit channels in 32-bit pixels, the server writes each picture as ARGB32 with opaque alpha
// straight into shared memory that the returned QImage wraps: the capture costs the server's one copy and
// nothing more here. Otherwise MIT-SHM's XShmGetImage (one shared segment per thread, kept while the size
// stays the same) or XGetImage, converted to ARGB32 here. Each thread uses its own connection.
#include "platform/x11/X11Parts.h"

#include "platform/x11/X11Connection.h"

#include <QGuiApplication>
#include <QRegion>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace qv::platform::x11 {

namespace {

/// The shared segment of one thread. Destroyed before the thread's connection (it is made after it).
class ShmImage
{
public:
    ShmImage() = default;
    ShmImage(const ShmImage&) = delete;
    ShmImage& operator=(const ShmImage&) = delete;
    ~ShmImage() { release(); }

    /// An image of w × h on display, or null when shared memory cannot be set up.
    XImage* get(Display* display, int w, int h)
    {
        if (m_image != nullptr && m_display == display && m_image->width == w && m_image->height == h)
            return m_image;
        release();
        if (XShmQueryExtension(display) == False)
            return nullptr;
        const int screen = DefaultScreen(display);
        XImage* image = XShmCreateImage(display, DefaultVisual(display, screen),
                                        unsigned(DefaultDepth(display, screen)), ZPixmap, nullptr, &m_info,
                                        unsigned(w), unsigned(h));
        if (image == nullptr)
            return nullptr;
        m_info.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
        if (m_info.shmid < 0) {
            XDestroyImage(image);
            return nullptr;
        }
        m_info.shmaddr = image->data = static_cast<char*>(shmat(m_info.shmid, nullptr, 0));
        if (m_info.shmaddr == reinterpret_cast<char*>(-1)) {
            shmctl(m_info.shmid, IPC_RMID, nullptr);
            image->data = nullptr;
            XDestroyImage(image);
            return nullptr;
        }
        m_info.readOnly = False;
        X11ErrorTrap trap(display);
        const bool attached = XShmAttach(display, &m_info) != False;
        const bool ok = attached && trap.error() == 0; // error() syncs, so the server has attached by now
        shmctl(m_info.shmid, IPC_RMID, nullptr);      // freed once both sides detach
        m_image = image;
        m_display = display;
        m_attached = ok;
        if (!ok) {
            release();
            return nullptr;
        }
        return m_image;
    }

private:
    void release()
    {
        if (m_image == nullptr)
            return;
        if (m_attached) {
            X11ErrorTrap trap(m_display);
            XShmDetach(m_display, &m_info);
            (void)trap.error();
        }
        shmdt(m_info.shmaddr);
        m_image->data = nullptr;
        XDestroyImage(m_image);
        m_image = nullptr;
        m_display = nullptr;
        m_attached = false;
    }

    Display* m_display = nullptr;
    XImage* m_image = nullptr;
    XShmSegmentInfo m_info{};
    bool m_attached = false;
};

/// Whether the visual's pixels are 32-bit words 0x??RRGGBB in the client's byte order: ARGB32 but for alpha.
bool isDirectVisual(const Visual* visual, int depth, int bitsPerPixel, int byteOrder)
{
    return depth == 24 && bitsPerPixel == 32 && byteOrder == LSBFirst && visual->red_mask == 0xFF0000
        && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
}

/// The pictures of one thread made by the server into shared-memory pixmaps of depth 32. A segment is lent
/// to the QImage that wraps it until the last copy of that image goes (on any thread); a later capture never
/// writes into a lent segment. A few idle segments are kept for the next captures. Destroyed before the
/// thread's connection (it is made after it); memory still lent then stays mapped until its image goes.
class ShmPixmapCapture
{
public:
    ShmPixmapCapture() = default;
    ShmPixmapCapture(const ShmPixmapCapture&) = delete;
    ShmPixmapCapture& operator=(const ShmPixmapCapture&) = delete;
    ~ShmPixmapCapture() { reset(); }

    /// The root window's rectangle px (inside the root) as ARGB32; null when this way is not open on display
    /// (the caller then takes another).
    QImage grab(Display* display, const QRect& px)
    {
        if (display != m_display) {
            reset();
            m_display = display;
            m_usable = setUp();
        }
        if (!m_usable)
            return {};
        std::shared_ptr<Segment> segment = take(px.width(), px.height());
        if (!segment)
            return {};
        X11ErrorTrap trap(m_display);
        XRenderComposite(m_display, PictOpSrc, m_root, None, segment->picture, px.x(), px.y(), 0, 0, 0, 0,
                         unsigned(px.width()), unsigned(px.height()));
        if (trap.error() != 0) { // error() syncs: the server has written the pixels by now
            drop(segment);
            return {};
        }
        segment->lent.store(true, std::memory_order_relaxed);
        auto* holder = new std::shared_ptr<Segment>(segment);
        return QImage(reinterpret_cast<uchar*>(segment->info.shmaddr), segment->width, segment->height,
                      qsizetype(segment->width) * 4, QImage::Format_ARGB32, &giveBack, holder);
    }

private:
    struct Segment {
        XShmSegmentInfo info{};
        int width = 0;
        int height = 0;
        Pixmap pixmap = 0;
        Picture picture = 0;
        bool attached = false;
        std::atomic<bool> lent{false};
        Segment() { info.shmid = -1; }
        ~Segment()
        {
            if (info.shmaddr != nullptr)
                shmdt(info.shmaddr);
        }
    };
    static constexpr std::size_t kIdleKept = 2;
    /// Beyond this many pictures held by callers, captures take the copying way.
    static constexpr std::size_t kLentAtMost = 8;

    static void giveBack(void* holder)
    {
        auto* segment = static_cast<std::shared_ptr<Segment>*>(holder);
        (*segment)->lent.store(false, std::memory_order_release);
        delete segment;
    }

    bool setUp()
    {
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        Bool pixmaps = False;
        if (XShmQueryVersion(m_display, &major, &minor, &pixmaps) == False || pixmaps == False
            || XShmPixmapFormat(m_display) != ZPixmap || XRenderQueryExtension(m_display, &event, &error) == False)
            return false;
        const int screen = DefaultScreen(m_display);
        Visual* visual = DefaultVisual(m_display, screen);
        int bitsPerPixel = 0;
        int count = 0;
        if (XPixmapFormatValues* formats = XListPixmapFormats(m_display, &count)) {
            for (int i = 0; i < count; ++i)
                if (formats[i].depth == DefaultDepth(m_display, screen))
                    bitsPerPixel = formats[i].bits_per_pixel;
            XFree(formats);
        }
        if (!isDirectVisual(visual, DefaultDepth(m_display, screen), bitsPerPixel, ImageByteOrder(m_display)))
            return false; // other layouts are converted here, channel by channel
        m_argb = XRenderFindStandardFormat(m_display, PictStandardARGB32);
        XRenderPictFormat* rootFormat = XRenderFindVisualFormat(m_display, visual);
        if (m_argb == nullptr || rootFormat == nullptr)
            return false;
        X11ErrorTrap trap(m_display);
        XRenderPictureAttributes attributes{};
        attributes.subwindow_mode = IncludeInferiors; // what the windows show, as XGetImage of the root reads it
        m_root = XRenderCreatePicture(m_display, DefaultRootWindow(m_display), rootFormat, CPSubwindowMode,
                                      &attributes);
        if (trap.error() != 0) {
            m_root = 0;
            return false;
        }
        return true;
    }

    /// An idle segment of that size, or a new one; null when none can be had.
    std::shared_ptr<Segment> take(int w, int h)
    {
        std::size_t idle = 0;
        std::size_t lent = 0;
        for (auto it = m_segments.begin(); it != m_segments.end(); ++it) {
            if ((*it)->lent.load(std::memory_order_acquire)) {
                ++lent;
                continue;
            }
            if ((*it)->width == w && (*it)->height == h) {
                std::shared_ptr<Segment> found = *it;
                m_segments.erase(it);
                m_segments.push_back(found); // the most recently used go last
                return found;
            }
            ++idle;
        }
        if (lent >= kLentAtMost)
            return nullptr;
        // Keep fewer idle segments of other sizes than kIdleKept, the least recently used going first.
        for (auto it = m_segments.begin(); it != m_segments.end() && idle >= kIdleKept;) {
            if ((*it)->lent.load(std::memory_order_acquire)) {
                ++it;
                continue;
            }
            release(**it);
            it = m_segments.erase(it);
            --idle;
        }
        std::shared_ptr<Segment> made = make(w, h);
        if (made)
            m_segments.push_back(made);
        return made;
    }

    std::shared_ptr<Segment> make(int w, int h)
    {
        auto segment = std::make_shared<Segment>();
        segment->width = w;
        segment->height = h;
        segment->info.shmid = shmget(IPC_PRIVATE, std::size_t(w) * std::size_t(h) * 4, IPC_CREAT | 0600);
        if (segment->info.shmid < 0)
            return nullptr;
        void* address = shmat(segment->info.shmid, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(segment->info.shmid, IPC_RMID, nullptr);
            return nullptr;
        }
        segment->info.shmaddr = static_cast<char*>(address);
        segment->info.readOnly = False;
        X11ErrorTrap trap(m_display);
        segment->attached = XShmAttach(m_display, &segment->info) != False;
        if (segment->attached) {
            segment->pixmap = XShmCreatePixmap(m_display, DefaultRootWindow(m_display), segment->info.shmaddr,
                                               &segment->info, unsigned(w), unsigned(h), 32);
            segment->picture = XRenderCreatePicture(m_display, segment->pixmap, m_argb, 0, nullptr);
        }
        const bool ok = segment->attached && trap.error() == 0; // error() syncs: attached by now
        shmctl(segment->info.shmid, IPC_RMID, nullptr);         // freed once both sides let go
        if (!ok) {
            release(*segment);
            m_usable = false; // the server refuses these pixmaps: the copying way from now on
            return nullptr;
        }
        return segment;
    }

    /// Frees the server's side of the segment; its memory goes with the last holder.
    void release(Segment& segment)
    {
        if (m_display == nullptr || (!segment.attached && segment.pixmap == 0))
            return;
        X11ErrorTrap trap(m_display);
        if (segment.picture != 0)
            XRenderFreePicture(m_display, segment.picture);
        if (segment.pixmap != 0)
            XFreePixmap(m_display, segment.pixmap);
        if (segment.attached)
            XShmDetach(m_display, &segment.info);
        (void)trap.error();
        segment.picture = 0;
        segment.pixmap = 0;
        segment.attached = false;
    }

    void drop(const std::shared_ptr<Segment>& segment)
    {
        release(*segment);
        m_segments.erase(std::remove(m_segments.begin(), m_segments.end(), segment), m_segments.end());
    }

    void reset()
    {
        for (const std::shared_ptr<Segment>& segment : m_segments)
            release(*segment);
        m_segments.clear();
        if (m_display != nullptr && m_root != 0) {
            X11ErrorTrap trap(m_display);
            XRenderFreePicture(m_display, m_root);
            (void)trap.error();
        }
        m_root = 0;
        m_argb = nullptr;
        m_display = nullptr;
        m_usable = false;
    }

    Display* m_display = nullptr;
    bool m_usable = false;
    Picture m_root = 0;
    XRenderPictFormat* m_argb = nullptr;
    std::vector<std::shared_ptr<Segment>> m_segments; // least recently used first
};

/// Bit shift and width of a visual's channel mask.
struct Channel {
    int shift = 0;
    int bits = 0;
    explicit Channel(unsigned long mask)
        : shift(mask != 0 ? std::countr_zero(mask) : 0)
        , bits(std::popcount(mask))
    {
    }
    [[nodiscard]] uint32_t extract(unsigned long pixel) const
    {
        if (bits == 0)
            return 0;
        const unsigned long value = (pixel >> shift) & ((1ul << bits) - 1);
        return bits >= 8 ? uint32_t(value >> (bits - 8)) : uint32_t(value * 255 / ((1ul << bits) - 1));
    }
};

/// The X image as ARGB32 with alpha 0xFF, written into reuse when that picture has the size and nobody else
/// holds it any more (a fresh picture of 8 MB costs more in page faults than the copy itself).
QImage toQImage(XImage* image, QImage* reuse = nullptr)
{
    QImage out;
    if (reuse != nullptr && reuse->isDetached() && reuse->width() == image->width
        && reuse->height() == image->height) {
        out = std::exchange(*reuse, QImage());
    } else {
        out = QImage(image->width, image->height, QImage::Format_ARGB32);
    }
    if (out.isNull())
        return {};
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                        image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    const Channel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
    for (int y = 0; y < image->height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out.scanLine(y));
        if (direct) {
            const auto* source = reinterpret_cast<const uint32_t*>(image->data + ptrdiff_t(y) * image->bytes_per_line);
            for (int x = 0; x < image->width; ++x)
                row[x] = source[x] | 0xFF000000u;
            continue;
        }
        for (int x = 0; x < image->width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            row[x] = 0xFF000000u | red.extract(p) << 16 | green.extract(p) << 8 | blue.extract(p);
        }
    }
    return out;
}

/// A plain copy of part of the root window (no shared memory); null when the server refuses.
QImage grabArea(Display* display, const QRect& px);

/// This program's windows that float over the screen outside any window manager's frame (the overlays and
/// markers, the recording badge, tool tips): unmapped while a capture is taken, so that the picture shows what
/// they cover, and mapped again after it at the same place in the stacking order. Main thread only (it reads
/// Qt's windows).
class OwnFloatingWindowsHidden
{
public:
    OwnFloatingWindowsHidden(Display* display, const QRect& px) : m_display(display)
    {
        for (const QWindow* window : QGuiApplication::topLevelWindows()) {
            if (!window->isVisible() || window->handle() == nullptr)
                continue;
            const Window w = Window(window->winId());
            XWindowAttributes a{};
            X11ErrorTrap trap(display);
            if (XGetWindowAttributes(display, w, &a) == 0 || trap.error() != 0 || a.override_redirect == False
                || a.map_state != IsViewable)
                continue;
            const QRect covered = QRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width) & px;
            if (covered.isEmpty())
                continue;
            XUnmapWindow(display, w);
            m_hidden.push_back(w);
            m_uncovered |= covered;
        }
        if (!m_hidden.empty())
            awaitRepaint();
    }
    OwnFloatingWindowsHidden(const OwnFloatingWindowsHidden&) = delete;
    OwnFloatingWindowsHidden& operator=(const OwnFloatingWindowsHidden&) = delete;
    ~OwnFloatingWindowsHidden()
    {
        if (m_hidden.empty())
            return;
        X11ErrorTrap trap(m_display); // a window may have gone meanwhile
        for (const Window w : m_hidden)
            XMapWindow(m_display, w);
        XSync(m_display, False);
    }

private:
    /// The windows below repaint what the hidden ones covered once they get their exposure: the capture waits
    /// until the uncovered area has kept still for a moment (bounded, so a busy desktop costs a second at most).
    void awaitRepaint()
    {
        using namespace std::chrono;
        constexpr auto kStep = milliseconds(10), kQuiet = milliseconds(40), kLongest = milliseconds(1000);
        XSync(m_display, False);
        const QRect area = m_uncovered.boundingRect();
        const auto start = steady_clock::now();
        auto stillSince = start;
        QImage last = grabArea(m_display, area);
        while (steady_clock::now() - start < kLongest) {
            std::this_thread::sleep_for(kStep);
            const QImage now = grabArea(m_display, area);
            if (now != last) {
                last = now;
                stillSince = steady_clock::now();
            } else if (steady_clock::now() - stillSince >= kQuiet) {
                return;
            }
        }
    }

    Display* m_display;
    std::vector<Window> m_hidden;
    QRegion m_uncovered;
};

class X11ScreenCapture final : public IScreenCapture
{
public:
    explicit X11ScreenCapture(bool useSharedMemory) : m_useShm(useSharedMemory) {}

    QImage capture(const QRect& rect, int64_t) override
    {
        // The root window holds what is on screen, so a window's area shows it and everything above it.
        Display* display = X11Connection::forThisThread();
        if (display == nullptr)
            return {};
        const QRect root = rootRect(display);
        QRect px = rect.isEmpty() ? root : rect.intersected(root);
        if (px.isEmpty())
            return {};
        const OwnFloatingWindowsHidden hidden(display, px);
        return grab(display, px, m_useShm);
    }

    std::optional<uint32_t> pixel(int x, int y) override
    {
        Display* display = X11Connection::forThisThread();
        if (display == nullptr)
            return std::nullopt;
        const QPoint p(x, y);
        if (!rootRect(display).contains(p))
            return std::nullopt;
        const QImage one = grab(display, QRect(p, QSize(1, 1)), false);
        if (one.isNull())
            return std::nullopt;
        return one.pixel(0, 0);
    }

private:
    static QRect rootRect(Display* display)
    {
        const int screen = DefaultScreen(display);
        return QRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
    }

public:
    /// px lies inside the root window. Null when the server refuses.
    static QImage grab(Display* display, const QRect& px, bool useShm)
    {
        const Window root = DefaultRootWindow(display);
        if (useShm) {
            thread_local ShmPixmapCapture pixmaps;
            if (QImage image = pixmaps.grab(display, px); !image.isNull())
                return image;
            thread_local ShmImage shm;
            thread_local QImage last; // shared with the caller until the caller lets it go
            if (XImage* image = shm.get(display, px.width(), px.height())) {
                X11ErrorTrap trap(display);
                const bool ok = XShmGetImage(display, root, image, px.x(), px.y(), AllPlanes) != False;
                if (ok && trap.error() == 0) {
                    last = toQImage(image, &last);
                    return last;
                }
            }
        }
        X11ErrorTrap trap(display);
        XImage* image = XGetImage(display, root, px.x(), px.y(), unsigned(px.width()), unsigned(px.height()),
                                  AllPlanes, ZPixmap);
        const bool ok = trap.error() == 0 && image != nullptr;
        QImage out = ok ? toQImage(image) : QImage();
        if (image != nullptr)
            XDestroyImage(image);
        return out;
    }

private:
    bool m_useShm;
};

QImage grabArea(Display* display, const QRect& px)
{
    return X11ScreenCapture::grab(display, px, false);
}

} // namespace

QSize rootPixelSize()
{
    Display* display = X11Connection::forThisThread();
    if (display == nullptr)
        return {};
    Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &w, &h, &border, &depth) == 0)
        return {};
    return QSize(int(w), int(h));
}

QImage grabRootWindow()
{
    Display* display = X11Connection::forThisThread();
    if (display == nullptr)
        return {};
    const int screen = DefaultScreen(display);
    return X11ScreenCapture::grab(display, QRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)),
                                  true);
}

std::unique_ptr<IScreenCapture> makeX11ScreenCapture(bool useSharedMemory)
{
    return std::make_unique<X11ScreenCapture>(useSharedMemory);
}

} // namespace qv::platform::x11
