// SPDX-License-Identifier: GPL-3.0-or-later
// Screen pictures from the root window: MIT-SHM when the server offers it (one shared segment per thread, kept
// while the size stays the same), XGetImage otherwise. Each thread uses its own connection.
#include "platform/x11/X11Parts.h"

#include "platform/x11/X11Connection.h"

#include <QGuiApplication>
#include <QScreen>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cmath>
#include <utility>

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

class X11ScreenCapture final : public IScreenCapture
{
public:
    explicit X11ScreenCapture(bool useSharedMemory)
        : m_useShm(useSharedMemory)
    {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            m_scale = screen->devicePixelRatio();
    }

    QImage capture(const QRect& rectPt, int64_t) override
    {
        // The root window holds what is on screen, so a window's area shows it and everything above it.
        Display* display = X11Connection::forThisThread();
        if (display == nullptr)
            return {};
        const QRect root = rootRect(display);
        QRect px = rectPt.isEmpty() ? root : toPx(rectPt).intersected(root);
        if (px.isEmpty())
            return {};
        return grab(display, px, m_useShm);
    }

    std::optional<uint32_t> pixel(int xPt, int yPt) override
    {
        Display* display = X11Connection::forThisThread();
        if (display == nullptr)
            return std::nullopt;
        const QPoint p = toPx(QRect(xPt, yPt, 1, 1)).topLeft();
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

    QRect toPx(const QRect& pt) const
    {
        if (m_scale == 1.0)
            return pt;
        const auto s = [this](int v) { return int(std::lround(v * m_scale)); };
        return QRect(QPoint(s(pt.left()), s(pt.top())), QPoint(s(pt.right() + 1) - 1, s(pt.bottom() + 1) - 1));
    }

public:
    /// px lies inside the root window. Null when the server refuses.
    static QImage grab(Display* display, const QRect& px, bool useShm)
    {
        const Window root = DefaultRootWindow(display);
        if (useShm) {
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
    double m_scale = 1.0; // set once on the main thread, read from any thread
};

} // namespace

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
