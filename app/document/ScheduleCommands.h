// SPDX-License-Identifier: GPL-3.0-or-later
// The document's scheduled runs: the schedule, delete-schedule, command-line and shortcut commands of the file
// menu and the schedule state of the current macro. Talks down to the platform's scheduler; the file name,
// saving and the window's busy state reach it through TScheduleHost.
//
// Main thread only. The window and the services of the host must outlive it.
#pragma once

#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace qv {

namespace platform {
struct PlatformServices;
}

/// What the schedule commands need of the window around them.
struct TScheduleHost {
    platform::PlatformServices* Platform = nullptr;
    /// The main window: the owner of the commands and dialogs.
    QWidget* Window = nullptr;
    /// The program a schedule or a command line starts; empty: this executable.
    QString ProgramPath;
    /// The file menu and its CSV export entry, behind which the commands go (null: none).
    QMenu* FileMenu = nullptr;
    QAction* ExportCSV = nullptr;
    /// Runs a command through the window's one entry (nothing while the window is busy).
    std::function<void(const std::function<void()>& Command)> RunCommand;
    std::function<QString()> CurrentFileName;
    /// Saves the document (under a name from the save panel when it has none); false when nothing was written.
    std::function<bool()> Save;
    /// Runs a modal dialog with the window busy meanwhile; returns its answer.
    std::function<bool(const std::function<bool()>& Dialog)> RunModal;
    std::function<void(const QString& Text)> ShowError;
    /// A hint in the hint panel under the tag.
    std::function<void(const QString& Text, int Tag)> ShowHint;
    std::function<void()> ShowHelp;
};

class ScheduleCommands
{
public:
    /// Makes the four commands behind the CSV export and checks the schedule state.
    explicit ScheduleCommands(TScheduleHost host);

    void ScheduleActExecute();
    /// Removes the current macro's schedule on a worker; the check and the hint follow on the main thread.
    void DelScheduleActExecute();
    void GenCmdLineActExecute();
    void GenShortcutActExecute();
    /// DelScheduleAct shows only while the current macro has a schedule; ScheduleAct then reads "Update macro
    /// schedule" (562), else "Schedule macro" (560). Checked at once (every caller passes false).
    void UpdateDelScheduleAct(bool Async);
    /// The program a schedule or a command line starts: the configured one, else this executable.
    [[nodiscard]] QString ScheduledProgram() const;
    /// Returns once a removal of a schedule on the worker has ended (at once when none runs).
    void WaitForScheduleRemoval();

private:
    TScheduleHost m_host;
};

} // namespace qv
