// SPDX-License-Identifier: GPL-3.0-or-later
// Services that Qt provides the same way on every desktop: the real clock and run loop, random numbers, the
// clipboard, the terminal bell and the screens Qt knows. Shared by the real backends.
#pragma once

#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QObject>

#include <random>

namespace qv::platform {

/// QElapsedTimer and QDateTime; sleepMs sleeps the calling thread. Any thread.
class SystemClock final : public IClock
{
public:
    SystemClock();
    int64_t monoMs() override;
    QDateTime now() override;
    double unixSeconds() override;
    void sleepMs(int64_t ms) override;

private:
    QElapsedTimer m_timer;
};

/// QCoreApplication::processEvents. Main thread only.
class QtRunLoop final : public IRunLoop
{
public:
    void processEvents(int maxMs) override;
    void idleTurn() override;
};

/// std::mt19937_64 seeded once from the clock and a random device.
class StdRandom final : public IRandom
{
public:
    StdRandom();
    int64_t below(int64_t n) override;
    double unit() override;
    void seed(uint64_t value) override;

private:
    std::mt19937_64 m_engine;
};

/// QGuiApplication::clipboard(). Named formats go into QMimeData under the format's name as given (on X11 a
/// selection target of that name), only when `offersFormats`. Main thread only.
class QtClipboard final : public IClipboard
{
public:
    explicit QtClipboard(bool offersFormats = true) : m_offersFormats(offersFormats) {}
    ~QtClipboard() override;
    void setText(const QString& text) override;
    std::optional<QString> text() override;
    void setImage(const QImage& image) override;
    QImage image() override;
    bool offersFormats() const override { return m_offersFormats; }
    void setData(const QString& format, const QByteArray& bytes) override;
    std::optional<QByteArray> data(const QString& format) override;
    bool hasData(const QString& format) override;
    void setChangedHandler(std::function<void()> handler) override;

private:
    bool m_offersFormats;
    QMetaObject::Connection m_changed;
};

/// Writes the BEL character to standard error when it is a terminal, else to standard output when that is one.
class TtyBell final : public IBell
{
public:
    void bell() override;
};

/// The screens of QGuiApplication, primary first. Work areas are Qt's available geometry.
class QtDisplays final : public IDisplays
{
public:
    std::vector<DisplayInfo> displays() override;
};

/// Fills the members above into services.
void addSystemServices(PlatformServices& services);

} // namespace qv::platform
