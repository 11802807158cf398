// SPDX-License-Identifier: GPL-3.0-or-later
// Watches files by polling once a second and reports when a watched condition holds: a file exists, a file
// does not exist, or its modification time, attributes or size differ from their value when watching began.
// The wait-for-file action adds entries; the main window's handler ends the wait. Main thread only: entries
// are added and removed there and the check runs on the timer's tick.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qv {

/// What an entry watches. Stored in macro files: never renumber.
enum class TFileChange : std::uint8_t {
    Exists = 0,     ///< fires when the file exists
    NotExists = 1,  ///< fires when the file does not exist
    ModTime = 2,    ///< milliseconds from 1899-12-30 to the modification time (local time); 0 when missing
    Attributes = 3, ///< the file's mode bits; 0 when missing
    Size = 4,       ///< bytes; 0 when missing
};

struct TFileMonEntry {
    QString FileName;
    qint64 Value = 0; ///< the reference value: 0 for Exists/NotExists, else measured when the entry was added
    TFileChange Change = TFileChange::Exists;
    quint64 Serial = 0; ///< identifies the entry while handlers add or remove others
};

class TFileMonitor;
/// Stop is true on entry; when the handler leaves it true the entry is removed.
using TFileMonitorEvent = std::function<void(TFileMonitor& Sender, const QString& FileName, bool& Stop)>;
/// Measures one condition of a file; no value when the file's state cannot be read (the entry then waits
/// for the next tick).
using TFileMeasure = std::function<std::optional<qint64>(const QString& FileName, TFileChange Change)>;

class TFileMonitor : public QObject
{
    Q_OBJECT

public:
    explicit TFileMonitor(QObject* parent = nullptr);
    ~TFileMonitor() override;

    /// Trims FileName; a blank name is ignored (the timer stays as it was). Otherwise appends an entry and
    /// starts the timer. The same file may be added several times.
    void StartFileMonitoring(const QString& FileName, TFileChange Change);
    /// Removes the most recently added entry whose name equals FileName exactly; the timer runs only while
    /// entries remain.
    void StopFileMonitoring(const QString& FileName);

    [[nodiscard]] const TFileMonitorEvent& OnFileChange() const { return fOnFileChange; }
    void SetOnFileChange(TFileMonitorEvent handler) { fOnFileChange = std::move(handler); }

    /// One check, as on every tick: from the last entry to the first, fires for each entry whose measured
    /// value differs from its reference and removes it when the handler leaves Stop true. An entry that
    /// cannot be measured is left for the next tick; the timer keeps running while entries remain.
    void Check();

    [[nodiscard]] const std::vector<TFileMonEntry>& Entries() const { return MonList; }
    [[nodiscard]] bool IsTimerActive() const { return Timer.isActive(); }
    [[nodiscard]] int IntervalMs() const { return Timer.interval(); }

    /// The measurement of the real file system (stat; reading the file is never needed).
    [[nodiscard]] static std::optional<qint64> MeasureFile(const QString& FileName, TFileChange Change);
    /// Replaces the measurement (tests).
    void SetMeasure(TFileMeasure measure) { m_measure = std::move(measure); }

private:
    void updateTimer();

    TFileMonitorEvent fOnFileChange;
    std::vector<TFileMonEntry> MonList;
    QTimer Timer;
    TFileMeasure m_measure;
    quint64 m_nextSerial = 1;
};

} // namespace qv
