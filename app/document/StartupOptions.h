// SPDX-License-Identifier: GPL-3.0-or-later
// The document's start-up options: owns the start-up option word and the switches the command line and the
// requests of other processes set, and carries the options out (play, record, stop, quit, a pending export).
// Talks down to the player, the recorder, the sibling link, the document and the platform's start-up
// channel; opening a file, the run commands and the window's closing reach it through TStartupHost.
//
// Requests arrive only through the platform's start-up channel, which takes them from processes of this
// user only; their switches are the command line's, and nothing else reaches a command or a path.
// Every request that carries a command is answered: refused (the window is busy, a named file does not
// open, there is nothing to play), and then nothing of it stays behind, or accepted; a request that plays
// and quits afterwards is answered once more with the exit code of its playback. The command line gets the
// same refusals on standard error and in the exit status.
// Main thread only. The window and the services of the host must outlive it.
#pragma once

#include "app/document/CommandLine.h"
#include "app/run/WindowCommands.h"
#include "platform/Workspace.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QObject;

namespace qv {

namespace platform {
struct PlatformServices;
}
struct MessageDlgRequest;
class Player;
class Recorder;
class SiblingExport;
class TEventParamManager;
class TMacroFile;
enum class TPlayEnd : std::uint8_t;

/// What the start-up options need of the window around them.
struct TStartupHost {
    /// One of the run commands as the start-up options run it: whether it is enabled, and the command.
    struct TRunCommand {
        std::function<bool()> Enabled;
        std::function<void()> Run;
    };

    platform::PlatformServices* Platform = nullptr;
    /// The main window: the context of the deferred steps; a request that comes after it went reaches
    /// nothing.
    QObject* Window = nullptr;
    Player* Play = nullptr;
    Recorder* Record = nullptr;
    SiblingExport* Sibling = nullptr;
    /// The current document, whose option word the document's bit setters change.
    TMacroFile* Document = nullptr;
    /// Runs a command through the window's one entry (TBusyRule).
    std::function<void(const std::function<void()>& Command, TBusyRule Rule)> RunCommand;
    /// Why the window takes no command now (a modal dialog shows, a document loads); empty when it does.
    std::function<QString()> BusyReason;
    /// The window is being destroyed: a request that still arrives does nothing.
    std::function<bool()> Destroyed;
    std::function<void()> UpdateUI;
    std::function<QString()> CurrentFileName;
    /// Remembers the file the command line names for the settings to open; the document gets no name yet.
    std::function<void(const QString& FileName)> NameStartFile;
    /// Opens a macro file now (TFileCommands::LoadFromFile): true when it was read whole; otherwise why
    /// not (empty when the user kept the open document).
    std::function<bool(const QString& FileName)> LoadFromFile;
    std::function<QString()> LastLoadProblem;
    /// The switches whose state other parts keep ("-portable", "-expert", "-debug", "-norec").
    std::function<void(bool Value)> SetPortable;
    std::function<void(bool Value)> SetExpert;
    std::function<void(bool Value)> SetDebug;
    std::function<void(bool Value)> SetCanRecord;
    std::function<void()> OpenMainWindow;
    /// The ordinary close request; false when the window stays (its user kept the document).
    std::function<bool()> Close;
    /// The exit status the program ends with.
    std::function<void(int Code)> SetExitStatus;
    /// Closes the window and ends the program once the current event was handled (a run that quits).
    std::function<void()> CloseAndTerminate;
    /// Tells the user who started this process (standard error): one line.
    std::function<void(const QString& Line)> TellStarter;
    /// Play (without breakpoints), record and stop.
    TRunCommand PlayCommand;
    TRunCommand RecordCommand;
    TRunCommand StopCommand;
};

class StartupOptions
{
public:
    explicit StartupOptions(TStartupHost host);
    ~StartupOptions();

    /// The program's arguments, each through ParseParam (deferred), after every switch was reset.
    void ParseCommandLine(const QStringList& Arguments);
    /// Applies one argument (ParseArg). Deferred (program start): a named file is only remembered for the
    /// settings to open; otherwise (a request from another process) it is opened at once.
    void ParseParam(const QString& Arg, bool Deferred);
    /// Listens for requests of other processes (DoParamsEvent, after the event that brought them).
    void BindStartupEvents();
    /// Stops listening; undone by nothing.
    void UnbindStartupEvents();
    /// A request from another process, answered through Reply (may be empty). One that carries a command
    /// waits, untouched, for the window's deferred start-up (RunDeferredStartup), and is refused at once, with
    /// nothing of it applied, while the window is busy. Otherwise the sibling's version is forgotten, every
    /// "|"-separated part goes to ParseParam (the files it names open once all its switches are in), then the
    /// start-up options run (before the deferred start-up, that start-up runs them). A named file that does
    /// not open refuses the rest; the window word, the repeat count and the first action are then as before
    /// the request.
    void DoParamsEvent(const QString& Params, platform::StartupReply Reply = {});
    /// The window's deferred start-up: runs the command line's options (RunStartupOptions' result), and
    /// then, each after the event that runs it, the requests with a command that came before, in order, as if
    /// they came now.
    bool RunDeferredStartup();
    /// Carries out the start-up options: play, record or stop (nested: they end before this returns), a
    /// close when quitting is all that was asked, then a pending export. True when play, record or stop ran.
    /// Afterwards only a running recording keeps the quit bit; the repeat count is cleared.
    bool RunStartupOptions();
    /// The playback of a run that was to quit afterwards ended: the exit status, and the answer to the
    /// request that waits for it.
    void PlayAndQuitEnded(TPlayEnd End);
    /// A modal message box (Request) or another modal dialog (null) is about to show. While a request of
    /// another process is being carried out and its sender has no answer yet, it gets one first, so that a
    /// script never waits for the window's user: a message (one button) refuses the request with the reason
    /// (why its file did not open, else the message); a question accepts it (the window asks its user), and a
    /// play-and-quit sender then waits on for the playback's code, or for a refusal when the user declines.
    void BeforeModal(const MessageDlgRequest* Request);
    /// The exit code of a playback that ended so.
    [[nodiscard]] static int ExitCodeOf(TPlayEnd End);


    [[nodiscard]] bool OpenRequested() const { return (CmdExtraData & CmdBit::Open) != 0; }
    [[nodiscard]] bool PlayRequested() const { return (CmdExtraData & CmdBit::Play) != 0; }
    [[nodiscard]] bool RecordRequested() const { return (CmdExtraData & CmdBit::Record) != 0; }
    [[nodiscard]] bool StopRequested() const { return (CmdExtraData & CmdBit::Stop) != 0; }
    [[nodiscard]] bool ExportRequested() const { return (CmdExtraData & CmdBit::ExportAfterRecording) != 0; }
    [[nodiscard]] bool IsExportExitMode() const { return (CmdExtraData & CmdBit::ExportAndQuit) != 0; }
    /// The program quits after the run ("-close", "-exit").
    [[nodiscard]] bool ExitRequested() const { return (CmdExtraData & CmdBit::QuitAfterRun) != 0; }
    /// Start minimized ("-minimized", "-play=", "-record"); minimize into the tray ("-run=", "-record").
    [[nodiscard]] bool StartMinimizedRequested() const { return (CmdExtraData & CmdBit::StartMinimized) != 0; }
    [[nodiscard]] bool ForceMinToTrayRequested() const { return (CmdExtraData & CmdBit::ForceMinToTray) != 0; }

    /// Set or clear one bit of the document's option word, nothing else.
    void SetMacroOpenFlag(bool Value);
    void SetMacroPlayFlag(bool Value);
    void SetMacroRecordFlag(bool Value);
    void SetMacroStopFlag(bool Value);
    void SetMacroStartMinimizedFlag(bool Value);
    void SetAfterPlayCountdown(bool Value);
    void SetAfterPlayShutdown(bool Value);
    void SetAfterPlayRestart(bool Value);
    void SetAfterPlayLock(bool Value);
    void SetAfterPlayLogOut(bool Value);
    void SetAfterPlaySleep(bool Value);

    /// The parsed start-up fields into the player and the recorder.
    void SyncStartupFields();

    /// The window's deferred start-up has not run yet: requests wait for it (RunDeferredStartup clears it).
    bool StartupPending = true;
    /// The start-up option word.
    std::uint16_t CmdExtraData = 0;
    bool doMinimize = false;
    bool doMaximize = false;
    bool fDoHidden = false;
    bool doNoHook = false;
    int StartFromAction = 0;
    bool DoUpdatesNag = true;
    /// "-screengrasp" and "-nobeta": accepted, read by nothing.
    bool fScreenGraspSwitch = false;
    bool fBetaSwitch = false;
    /// Why the file named by the start-up arguments or a request did not load whole ("the file … could not
    /// be read: …"); empty when it did or none was named. Cleared once the options ran.
    QString fStartFileProblem;

private:
    /// Applies one parsed argument; a file is remembered for the settings (Deferred) or for OpenNamedFiles.
    void ApplyArg(const TArgEffect& Effect, bool Deferred);
    /// Opens the files that arguments of a request named, in order, until one does not open.
    void OpenNamedFiles();
    void SetDocumentBit(std::uint16_t Bit, bool Value);
    void RunCommand(const std::function<void()>& Command, TBusyRule Rule = TBusyRule::Swallow);
    /// The request is carried out: its sender learns it (nothing for the command line or a sender that
    /// reads no answer); once per request.
    void Accept();
    /// The request is not carried out: the sender, or from the command line the starter and the exit
    /// status, learn why.
    void Refuse(int Code, const QString& Message);
    /// The way back to the sender that still waits for the request being carried out: its reply, or, when it
    /// was accepted before a question, the one kept for the end of its playback. Taken once.
    platform::StartupReply TakePendingReply();

    TStartupHost m_host;
    std::unique_ptr<TEventParamManager> MacEventManager;
    /// The files a request named, to open once all its switches are in.
    std::vector<TArgEffect> m_namedFiles;
    /// The request being carried out comes from another process (else from the command line), and the
    /// way back to its sender.
    bool m_handingOver = false;
    platform::StartupReply m_reply;
    /// The sender of a play-and-quit request waiting for the exit code of its playback.
    platform::StartupReply m_waitingReply;
    /// The sender of the request being carried out, when it was accepted before a question to the user and
    /// waits for the end of its playback; it learns how the rest goes (refused, or its playback's code).
    platform::StartupReply m_acceptedEarly;
    /// Why the named file did not open is the user's answer (the open document was kept): the request is
    /// refused as declined rather than as unreadable.
    bool m_startFileDeclined = false;
    /// RunStartupOptions is carrying out a request's commands (a playback it started runs nested in it).
    int m_runDepth = 0;
    /// Requests with a command that came before the deferred start-up, in order, with their senders.
    std::vector<std::pair<QString, platform::StartupReply>> m_earlyRequests;
};

} // namespace qv
