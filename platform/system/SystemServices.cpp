// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/SystemServices.h"

#include "platform/ScreenPixels.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QThread>

#include <unistd.h>

namespace qv::platform {

// Provides time, event processing, random numbers, clipboard, bell and display data through Qt,
// the C++ library and POSIX calls. The classes do not depend on one another; addSystemServices()
// creates one of each and gives them to the caller's PlatformServices. Clipboard objects all work
// on the application's single QClipboard, so they share its contents and differ only in whether
// they offer named formats.
SystemClock::SystemClock()
{
    // monoMs() counts from this point, so its values compare only within one SystemClock.
    // elapsed() must not be called on a timer that was never started.
    m_timer.start();
}

int64_t SystemClock::monoMs()
{
    return m_timer.elapsed();
}

QDateTime SystemClock::now()
{
    return QDateTime::currentDateTime();
}

double SystemClock::unixSeconds()
{
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

void SystemClock::sleepMs(int64_t ms)
{
    // A negative value cast to unsigned long would become an enormous sleep, so zero and below
    // return at once.
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void QtRunLoop::processEvents(int maxMs)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, maxMs);
}

void QtRunLoop::idleTurn()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

StdRandom::StdRandom()
{
    std::random_device device;
    // The device supplies the high 32 bits. The time is mixed in because the standard lets
    // random_device be deterministic, and seeds should still differ between runs.
    seed((static_cast<uint64_t>(device()) << 32) ^ static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch()));
}

int64_t StdRandom::below(int64_t n)
{
    // The distribution needs a lower bound no greater than the upper one, and n = 0 would ask for
    // 0 to -1. With n = 6 the result is 0 to 5.
    if (n <= 0)
        return 0;
    return std::uniform_int_distribution<int64_t>(0, n - 1)(m_engine);
}

double StdRandom::unit()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine);
}

void StdRandom::seed(uint64_t value)
{
    m_engine.seed(value);
}

void QtClipboard::setText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

std::optional<QString> QtClipboard::text()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // An empty optional means the clipboard holds no text, which differs from holding an empty
    // string.
    if (data == nullptr || !data->hasText())
        return std::nullopt;
    return data->text();
}

void QtClipboard::setImage(const QImage& image)
{
    QGuiApplication::clipboard()->setImage(image);
}

QImage QtClipboard::image()
{
    return QGuiApplication::clipboard()->image();
}

QtClipboard::~QtClipboard()
{
    // The connection is made without a receiver object, so Qt would not end it with this object
    // and the handler would go on being called.
    QObject::disconnect(m_changed);
}

void QtClipboard::setData(const QString& format, const QByteArray& bytes)
{
    if (!m_offersFormats)
        return;
    // The new object holds this one format only, so setting it replaces whatever text, image or
    // format was on the clipboard before.
    auto* mime = new QMimeData;
    mime->setData(format, bytes);
    QGuiApplication::clipboard()->setMimeData(mime); // the clipboard takes the data
}

std::optional<QByteArray> QtClipboard::data(const QString& format)
{
    if (!m_offersFormats)
        return std::nullopt;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime == nullptr || !mime->hasFormat(format))
        return std::nullopt;
    return mime->data(format);
}

bool QtClipboard::hasData(const QString& format)
{
    if (!m_offersFormats)
        return false;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime != nullptr && mime->hasFormat(format);
}

void QtClipboard::setChangedHandler(std::function<void()> handler)
{
    // One handler at a time: the old one goes first, and an empty handler just unsubscribes.
    QObject::disconnect(m_changed);
    if (handler)
        m_changed = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, std::move(handler));
}

void TtyBell::bell()
{
    static const char bel = '\a';
    // With both streams redirected fd is -1 and nothing is written, so no BEL byte ends up in a
    // file or pipe.
    const int fd = isatty(STDERR_FILENO) ? STDERR_FILENO : (isatty(STDOUT_FILENO) ? STDOUT_FILENO : -1);
    if (fd >= 0)
        [[maybe_unused]] const ssize_t written = write(fd, &bel, 1);
}

std::vector<DisplayInfo> QtDisplays::displays()
{
    // Every service speaks screen pixels, so each display is its pixel rectangle at a scale of 1 whatever
    // Qt's own scale; the work area is Qt's available geometry brought to pixels the same way.
    std::vector<DisplayInfo> result;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const ScreenPixelArea& area : screenPixelAreas()) {
        DisplayInfo info;
        info.boundsPt = info.boundsPx = area.pixels;
        QRect work = area.logical;
        // Screens are matched by their logical geometry; without a match the work area stays the
        // whole display.
        for (const QScreen* screen : screens)
            if (screen->geometry() == area.logical)
                work = screen->availableGeometry();
        info.workAreaPt = info.workAreaPx = toScreenPixels(work).intersected(area.pixels);
        result.push_back(info);
    }
    return result;
}

void addSystemServices(PlatformServices& services)
{
    services.clock = std::make_unique<SystemClock>();
    services.runLoop = std::make_unique<QtRunLoop>();
    services.random = std::make_unique<StdRandom>();
    services.clipboard = std::make_unique<QtClipboard>();
    services.bell = std::make_unique<TtyBell>();
    services.displays = std::make_unique<QtDisplays>();
}

} // namespace qv::platform
