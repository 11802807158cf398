// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/FileMonitor.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace qv {

namespace {

// Polls a list of files and calls a handler when a measured value differs from the entry's
// reference value. StartFileMonitoring records the reference and starts the timer, and each tick
// runs Check, which measures the entries again and drops those the handler is done with. Entries
// are tracked by serial number because the handler may change the list during a check. Code that
// changes the list finishes with updateTimer, which ties the timer to the list being non-empty.
constexpr int kIntervalMs = 1000;
constexpr qint64 kMsPerDay = 86'400'000;

/// Milliseconds from 1899-12-30 00:00 to the local time of a moment given in milliseconds since 1970 UTC.
qint64 localMsSince1899(qint64 msSinceEpoch)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::LocalTime);
    // Counts calendar days and local clock time: in a UTC zone, 0 gives 25569 days, or
    // 2,209,161,600,000 ms.
    return QDate(1899, 12, 30).daysTo(local.date()) * kMsPerDay + local.time().msecsSinceStartOfDay();
}

} // namespace

TFileMonitor::TFileMonitor(QObject* parent) : QObject(parent), m_measure(&TFileMonitor::MeasureFile)
{
    Timer.setInterval(kIntervalMs);
    connect(&Timer, &QTimer::timeout, this, &TFileMonitor::Check);
}

TFileMonitor::~TFileMonitor()
{
    Timer.stop();
}

std::optional<qint64> TFileMonitor::MeasureFile(const QString& FileName, TFileChange Change)
{
    struct stat info {};
    const bool present = ::stat(QFile::encodeName(FileName).constData(), &info) == 0;
    // These two error codes mean the file is missing, which is a valid measurement; other errors
    // leave its state unknown.
    if (!present && errno != ENOENT && errno != ENOTDIR)
        return std::nullopt; // e.g. a folder on the way that may not be searched
    switch (Change) {
    // Both existence conditions give 1 when they hold, so they differ from their fixed reference
    // of 0 exactly then.
    case TFileChange::Exists: return present ? 1 : 0;
    case TFileChange::NotExists: return present ? 0 : 1;
    case TFileChange::ModTime:
        return present ? localMsSince1899(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000) : 0;
    case TFileChange::Attributes: return present ? qint64(info.st_mode) : 0;
    case TFileChange::Size: return present ? qint64(info.st_size) : 0;
    }
    return std::nullopt;
}

void TFileMonitor::StartFileMonitoring(const QString& FileName, TFileChange Change)
{
    const QString name = FileName.trimmed();
    if (name.isEmpty())
        return;
    TFileMonEntry entry{name, 0, Change, m_nextSerial++};
    // Existence entries keep reference 0 and so can fire on the first check. For the others, a
    // failed measurement counts as 0, like a missing file.
    if (Change != TFileChange::Exists && Change != TFileChange::NotExists)
        entry.Value = m_measure(name, Change).value_or(0);
    MonList.push_back(std::move(entry));
    updateTimer();
}

void TFileMonitor::StopFileMonitoring(const QString& FileName)
{
    const auto last = std::find_if(MonList.rbegin(), MonList.rend(),
                                   [&](const TFileMonEntry& entry) { return entry.FileName == FileName; });
    // A reverse iterator's base() points one element further on, so the step with next is needed
    // to erase the match itself.
    if (last != MonList.rend())
        MonList.erase(std::next(last).base());
    updateTimer();
}

void TFileMonitor::Check()
{
    Timer.stop();
    // Handlers may add or remove entries, so walk a snapshot of the serials and look each one up again.
    std::vector<quint64> serials;
    serials.reserve(MonList.size());
    for (const TFileMonEntry& entry : MonList)
        serials.push_back(entry.Serial);
    const auto find = [this](quint64 serial) {
        return std::find_if(MonList.begin(), MonList.end(),
                            [serial](const TFileMonEntry& entry) { return entry.Serial == serial; });
    };
    for (auto serial = serials.rbegin(); serial != serials.rend(); ++serial) {
        auto entry = find(*serial);
        if (entry == MonList.end())
            continue;
        const std::optional<qint64> value = m_measure(entry->FileName, entry->Change);
        // The reference is not updated, so an entry the handler keeps fires again on each check
        // while the value differs.
        if (!value || *value == entry->Value)
            continue;
        // Without a handler this stays true, and the entry is removed once its value differs.
        bool stop = true;
        if (fOnFileChange) {
            // Copied because the handler may remove the entry that owns the string.
            const QString name = entry->FileName;
            fOnFileChange(*this, name, stop);
            // Adding or removing entries can invalidate the iterator, so the entry is looked up
            // again before it is erased.
            entry = find(*serial);
        }
        if (stop && entry != MonList.end())
            MonList.erase(entry);
    }
    updateTimer();
}

void TFileMonitor::updateTimer()
{
    if (MonList.empty())
        Timer.stop();
    else if (!Timer.isActive())
        Timer.start();
}

} // namespace qv
