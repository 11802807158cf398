// SPDX-License-Identifier: GPL-3.0-or-later
// The document's link to the sibling application: the export of the document into the sibling's folder with
// the shared variables, the sibling's version check and its signals. Talks down to the platform's sibling
// link and the variable store; saving, the window's run and its closing reach it through TSiblingHost.
//
// Main thread only. The window and the services of the host must outlive it.
#pragma once

#include <QString>

#include <functional>

namespace qv {

namespace platform {
struct PlatformServices;
}
class IDialogService;

/// What the export to the sibling needs of the window around it.
struct TSiblingHost {
    platform::PlatformServices* Platform = nullptr;
    IDialogService* Dialogs = nullptr;
    /// The language of the web addresses (7 German, else English).
    std::function<int()> LanguageId;
    std::function<QString()> CurrentFileName;
    /// Stops a playback or recording before the export.
    std::function<void()> Stop;
    /// Writes the document to a file of the export folder; false when nothing was written.
    std::function<bool(const QString& FileName)> SaveMacroFile;
    std::function<bool()> Modified;
    std::function<void(bool Value)> SetModified;
    /// The file commands' export folder (with a closing "/"), for their own checks.
    std::function<void(const QString& Folder)> SetFilesExportPath;
    std::function<void(const QString& Text)> ShowError;
    /// The start-up options ask to quit after the export ("exportexit"), and whether the window closes now.
    std::function<bool()> ExportAndQuit;
    std::function<bool()> Closing;
    std::function<bool()> ExitRequested;
    std::function<void()> Close;
    std::function<void()> Terminate;
};

class SiblingExport
{
public:
    explicit SiblingExport(TSiblingHost host);

    /// The export command: the document (or a typed name) into the export folder; when the folder or the
    /// sibling's version is not known yet, the sibling is asked for them and the answer's start-up options
    /// finish it (FinishExport). True when it was handed over.
    bool Export();
    /// Completes the pending export into the export folder. True only when the macro file and the variable
    /// file were written and the sibling took the path; otherwise the user was told (text 41 or 37), the
    /// document stays modified and the pending name stays for the next answer.
    bool FinishExport();
    /// The sibling's export folder; a non-empty one also brings the shared variables of its
    /// "NewMacroLXBVars.dat" into the variable store.
    void SetExportPath(const QString& Folder);
    [[nodiscard]] const QString& ExportPath() const { return fExportPath; }
    /// True when the sibling is recent enough; otherwise its version message, once at a time.
    bool CheckLxbVersion();
    /// Tells the user that the sibling does not run (or is not installed, with the offer of its page).
    void DoNoLxb();
    /// "exitsignal" to the sibling when it runs.
    void SendLxbExitSignal();
    [[nodiscard]] bool IsLxbRunning();
    [[nodiscard]] bool IsLxbInstalled();

    /// The sibling's version from "-lxbver=" (major × 1,000,000 + minor × 1,000 + build); 0 = unknown.
    int LxbVer = 0;
    /// The version message is on screen (`IsDlgShowing`).
    bool LxbVersionDlgShowing = false;
    /// The name of the export that waits for the sibling's answer; empty when none waits.
    QString ExportPending;

private:
    /// Text 37 with the minimum version; Yes opens the sibling's download page.
    void ShowLxbVersionMessage();

    TSiblingHost m_host;
    /// The sibling's export folder from "-exportpath=", as given.
    QString fExportPath;
};

} // namespace qv
