// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/document/StartupOptions.h"

#include "app/document/SiblingExport.h"
#include "model/DialogService.h"
#include "engine/play/Player.h"
#include "engine/record/Recorder.h"
#include "model/Log.h"
#include "model/MacroActions.h"
#include "model/StartupEvents.h"
#include "model/StrParse.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace qv {

StartupOptions::StartupOptions(TStartupHost host) : m_host(std::move(host)) {}

StartupOptions::~StartupOptions()
{
    // A window that goes before its deferred start-up (a permission was denied) carried out none of them.
    for (auto& [params, reply] : m_earlyRequests) {
        if (reply)
            reply({platform::StartupAnswer::Kind::Refused, ExitCode::HandOverRefused,
                   QStringLiteral("the window closed before it carried out the request")});
    }
}

void StartupOptions::RunCommand(const std::function<void()>& Command, TBusyRule Rule)
{
    m_host.RunCommand(Command, Rule);
}

// ==== Command line ======================================================================================

void StartupOptions::ParseCommandLine(const QStringList& Arguments)
{
    CmdExtraData = 0;
    StartFromAction = 0;
    m_host.SetPortable(false);
    fBetaSwitch = false;
    fDoHidden = false;
    fScreenGraspSwitch = false;
    m_host.SetExpert(false);
    DoUpdatesNag = true;
    for (const QString& arg : Arguments)
        ParseParam(arg, true);
    // The insert commands' visibility follows "-hidden" through the command states.
    m_host.UpdateUI();
}

namespace {

/// What an argument commands beyond switches: opening, playing, recording, quitting, or what follows a
/// playback. A request that carries any of them is refused while the window is busy; a stop is not (it
/// still runs), nor the sibling's export mode and answers.
bool CarriesCommand(const TArgEffect& Effect)
{
    constexpr std::uint16_t commands = CmdBit::QuitAfterRun | CmdBit::Open | CmdBit::Play | CmdBit::Record |
                                       CmdBit::AfterPlayShutdown | CmdBit::AfterPlayRestart;
    return Effect.HasFile() || (Effect.Bits & commands) != 0 || Effect.Action == TArgAction::ProgramShutdown ||
           Effect.Action == TArgAction::StartAt || Effect.Action == TArgAction::Repeat;
}

bool IsExistingFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

platform::StartupAnswer Refused(int Code, const QString& Message)
{
    return {platform::StartupAnswer::Kind::Refused, Code, Message};
}

} // namespace

void StartupOptions::ParseParam(const QString& Arg, bool Deferred)
{
    ApplyArg(ParseArg(Arg, IsExistingFile), Deferred);
    if (!Deferred)
        OpenNamedFiles();
}

void StartupOptions::ApplyArg(const TArgEffect& Effect, bool Deferred)
{
    CmdExtraData |= Effect.Bits;
    switch (Effect.Action) {
    case TArgAction::RunFromSibling:
        m_host.Play->IsRunningFromLxb = true;
        [[fallthrough]];
    case TArgAction::File:
    case TArgAction::ExistingFile:
        if (Deferred)
            m_host.NameStartFile(Effect.Value);
        else
            m_namedFiles.push_back(Effect);
        break;
    case TArgAction::StartAt: StartFromAction = Effect.Number; break;
    case TArgAction::Repeat: m_host.Play->ForceRepeatCount = Effect.Number; break;
    case TArgAction::ProgramShutdown:
        // The ordinary close request, once the event loop runs (at start-up it does not run yet).
        QTimer::singleShot(0, m_host.Window, [this] { RunCommand([this] { m_host.Close(); }); });
        break;
    case TArgAction::Hidden: fDoHidden = true; break;
    case TArgAction::ScreenGrasp: fScreenGraspSwitch = true; break;
    case TArgAction::NoHook: doNoHook = true; break;
    case TArgAction::Expert: m_host.SetExpert(true); break;
    case TArgAction::Portable: m_host.SetPortable(true); break;
    case TArgAction::NoBeta: break;
    case TArgAction::NoRecord: m_host.SetCanRecord(false); break;
    case TArgAction::NoUpdateNag: DoUpdatesNag = false; break;
    case TArgAction::ExportPath: m_host.Sibling->SetExportPath(Effect.Value); break;
    case TArgAction::LxbVersion: m_host.Sibling->LxbVer = Effect.Number; break;
    case TArgAction::Debug: m_host.SetDebug(true); break;
    case TArgAction::None: break;
    }
    SyncStartupFields();
}

void StartupOptions::OpenNamedFiles()
{
    const std::vector<TArgEffect> files = std::exchange(m_namedFiles, {});
    for (const TArgEffect& file : files) {
        // Opening replaces the document: not under an open dialog or during a load.
        fStartFileProblem = QStringLiteral("the file %1 was not opened: Quorvel is busy")
                                .arg(QDir::toNativeSeparators(file.Value));
        RunCommand([this, &file] {
            if (m_host.LoadFromFile(file.Value))
                fStartFileProblem.clear();
            else if (const QString problem = m_host.LastLoadProblem(); !problem.isEmpty())
                fStartFileProblem = problem;
            else {
                fStartFileProblem = QStringLiteral("the file %1 was not opened: the open document was kept")
                                        .arg(QDir::toNativeSeparators(file.Value));
                m_startFileDeclined = true;
            }
            if (file.Action == TArgAction::ExistingFile)
                m_host.OpenMainWindow();
        });
        if (!fStartFileProblem.isEmpty())
            return;
    }
}

void StartupOptions::SyncStartupFields()
{
    m_host.Play->CmdExtraData = CmdExtraData;
    m_host.Play->fSilentStart = (CmdExtraData & CmdBit::SilentStart) != 0;
    m_host.Record->doNoHook = doNoHook;
}

void StartupOptions::BindStartupEvents()
{
    // Each request runs after the event that brought it: its playback then runs nested in a timer event,
    // never inside the channel's socket handler.
    // The channel outlives the window: a request after the window went reaches nothing.
    const QPointer<QObject> window(m_host.Window);
    MacEventManager = std::make_unique<TEventParamManager>(
        *m_host.Platform->startupEvents, [this, window](const QString& params, platform::StartupReply reply) {
            if (window == nullptr)
                return;
            QTimer::singleShot(0, window, [this, window, params, reply = std::move(reply)] {
                if (window != nullptr)
                    DoParamsEvent(params, reply);
            });
        });
    if (!MacEventManager->IsListening())
        LogMessage(QStringLiteral("[DEBUG] Quorvel start-up channel belongs to another running instance"));
}

void StartupOptions::UnbindStartupEvents()
{
    MacEventManager.reset();
}

void StartupOptions::Accept()
{
    if (m_reply)
        std::exchange(m_reply, {})({platform::StartupAnswer::Kind::Accepted, 0, {}});
}

platform::StartupReply StartupOptions::TakePendingReply()
{
    if (m_reply)
        return std::exchange(m_reply, {});
    return std::exchange(m_acceptedEarly, {});
}

void StartupOptions::BeforeModal(const MessageDlgRequest* Request)
{
    if (!m_handingOver || !m_reply)
        return;
    const bool question = Request == nullptr || Request->ButtonNames.size() > 1;
    if (!question) {
        const QString problem = m_host.LastLoadProblem();
        Refuse(ExitCode::NothingPlayed, !problem.isEmpty() ? problem : QString(Request->Text).replace(u'\n', u' '));
        return;
    }
    if (PlayRequested() && ExitRequested())
        m_acceptedEarly = m_reply;
    Accept();
}

void StartupOptions::Refuse(int Code, const QString& Message)
{
    if (m_handingOver) {
        LogMessage(QStringLiteral("Quorvel: %1 -> the request is not carried out").arg(Message));
        if (platform::StartupReply reply = TakePendingReply())
            reply(Refused(Code, Message));
        return;
    }
    m_host.TellStarter(QStringLiteral("Quorvel: ") + Message);
    m_host.SetExitStatus(Code);
}

void StartupOptions::DoParamsEvent(const QString& Params, platform::StartupReply Reply)
{
    // A request may arrive while another one's question or playback runs: each keeps its own answer.
    const QScopedValueRollback handingOver(m_handingOver, true);
    const QScopedValueRollback reply(m_reply, std::move(Reply));
    const QScopedValueRollback acceptedEarly(m_acceptedEarly, platform::StartupReply{});
    const QScopedValueRollback declined(m_startFileDeclined, false);
    if (m_host.Destroyed()) {
        Refuse(ExitCode::HandOverRefused, QStringLiteral("the window is closing"));
        return;
    }
    TSplitResult parts;
    SplitAtString(Params, parts, QStringLiteral("|"));
    std::vector<TArgEffect> effects;
    for (const QString& part : parts)
        effects.push_back(ParseArg(part, IsExistingFile));
    // Under an open dialog or a load nothing of a request that commands something is applied: a quit or a
    // repeat count left in the word would end or repeat the user's next playback. Before the deferred
    // start-up such a request waits for it: merged into the command line's options, it would be carried out
    // with them, and its sender, accepted at once, would never learn how its playback ended.
    if (std::any_of(effects.begin(), effects.end(), CarriesCommand)) {
        if (StartupPending) {
            m_earlyRequests.emplace_back(Params, std::move(m_reply));
            return;
        }
        if (const QString busy = m_host.BusyReason(); !busy.isEmpty()) {
            Refuse(ExitCode::HandOverRefused, QStringLiteral("the window is busy: ") + busy);
            return;
        }
    }
    const std::uint16_t wordBefore = CmdExtraData;
    const int repeatBefore = m_host.Play->ForceRepeatCount;
    const int startBefore = StartFromAction;
    // A request that comes while another one is being carried out (its playback runs, and this one with
    // it) carries out its own commands, not the other's: "-stop" during a handed-over playback stops it.
    // The other's commands and its quit come back when this one is done, for that playback's end.
    constexpr std::uint16_t ownCommands = CmdBit::Open | CmdBit::Play | CmdBit::Record | CmdBit::Stop;
    constexpr std::uint16_t outerBits = ownCommands | CmdBit::QuitAfterRun | CmdBit::AfterPlayShutdown |
                                        CmdBit::AfterPlayRestart;
    const bool nested = m_runDepth > 0;
    const auto giveBackOuter = qScopeGuard([this, nested, wordBefore] {
        if (!nested)
            return;
        CmdExtraData = std::uint16_t(CmdExtraData | (wordBefore & outerBits));
        SyncStartupFields();
    });
    if (nested)
        CmdExtraData &= std::uint16_t(~ownCommands);
    m_host.Sibling->LxbVer = 0;
    for (const TArgEffect& effect : effects)
        ApplyArg(effect, false);
    OpenNamedFiles();
    if (!fStartFileProblem.isEmpty()) {
        Refuse(m_startFileDeclined ? ExitCode::HandOverRefused : ExitCode::NothingPlayed,
               std::exchange(fStartFileProblem, {}));
        CmdExtraData = wordBefore;
        m_host.Play->ForceRepeatCount = repeatBefore;
        StartFromAction = startBefore;
        SyncStartupFields();
        m_host.UpdateUI();
        return;
    }
    m_host.UpdateUI();
    // The switches of a request before the deferred start-up (the sibling's version, its export folder) are
    // the start-up's to run with the command line's.
    if (!StartupPending)
        RunStartupOptions();
    // What the options did not refuse they carried out (or wait to, for the sibling's version).
    Accept();
    // Accepted before a question, to play and quit, and then nothing played: the sender must not wait on.
    if (m_acceptedEarly)
        std::exchange(m_acceptedEarly, {})(Refused(ExitCode::NothingPlayed, QStringLiteral("nothing was played")));
}

bool StartupOptions::RunDeferredStartup()
{
    StartupPending = false;
    // Posted first, they run after the command line's options, or nested in the playback those started,
    // as any request that comes during a playback does.
    for (auto& [params, reply] : std::exchange(m_earlyRequests, {})) {
        QTimer::singleShot(0, m_host.Window, [this, params = std::move(params), reply = std::move(reply)] {
            DoParamsEvent(params, reply);
        });
    }
    return RunStartupOptions();
}

bool StartupOptions::RunStartupOptions()
{
    SiblingExport& sibling = *m_host.Sibling;
    // The request waits for the sibling's version: it is carried out when the answer comes, and a sender
    // that waits for the end of its playback goes on waiting.
    if ((m_host.Play->IsRunningFromLxb || IsExportExitMode() || ExportRequested()) && !sibling.CheckLxbVersion()) {
        if (PlayRequested() && ExitRequested() && m_reply)
            m_waitingReply = m_reply;
        else if (PlayRequested() && ExitRequested() && m_acceptedEarly)
            m_waitingReply = std::exchange(m_acceptedEarly, {});
        return false;
    }
    bool result = false;
    bool recording = false;
    ++m_runDepth;
    const auto ran = qScopeGuard([this] { --m_runDepth; });
    if (!fStartFileProblem.isEmpty()) {
        // The file named at start did not open (a request's file refused it already). A run that quits
        // afterwards has nobody to see what a half-read macro does: it plays nothing and ends with a status
        // that tells its starter so. With a user there, the window keeps the message, and nothing of the
        // command line is carried out.
        const bool quits = PlayRequested() && ExitRequested();
        Refuse(ExitCode::NothingPlayed, quits ? QStringLiteral("nothing to play: ") + fStartFileProblem : fStartFileProblem);
        if (quits) {
            m_host.CloseAndTerminate();
            result = true;
        }
    } else if (PlayRequested()) {
        RunCommand([this, &result] {
            if (m_host.PlayCommand.Enabled()) {
                // Play without breakpoints is enabled as Play is; its action is hidden while the document has
                // no breakpoints, and Qt disables a hidden action.
                // A run the sibling started reads its variables beside the macro file.
                m_host.Play->fCurrentFileName = m_host.CurrentFileName();
                if (ExitRequested() && m_reply)
                    m_waitingReply = m_reply;
                else if (ExitRequested() && m_acceptedEarly)
                    m_waitingReply = std::exchange(m_acceptedEarly, {});
                Accept();
                m_host.PlayCommand.Run();
                // A playback that did not start still answers the sender that waits for its end.
                if (m_waitingReply && !m_host.Play->Playing())
                    std::exchange(m_waitingReply, {})(
                        Refused(ExitCode::NothingPlayed, QStringLiteral("nothing was played")));
                result = true;
            } else {
                // Nothing to play (an empty document): a run that was to quit afterwards ends now, with a
                // status that tells its starter so, instead of waiting for a user who is not there. A running
                // window given such a request stays as it is.
                const QString file = m_host.CurrentFileName();
                Refuse(ExitCode::NothingPlayed,
                       file.isEmpty() ? QStringLiteral("nothing to play: no macro file was named")
                                      : QStringLiteral("nothing to play: the macro file %1 holds no actions")
                                            .arg(QDir::toNativeSeparators(file)));
                if (ExitRequested() && !m_handingOver) {
                    m_host.CloseAndTerminate();
                    result = true;
                }
            }
        });
    } else if (RecordRequested()) {
        RunCommand([this, &result, &recording] {
            if (m_host.RecordCommand.Enabled()) {
                Accept();
                m_host.RecordCommand.Run();
                result = true;
                recording = true;
            } else {
                Refuse(ExitCode::HandOverRefused, QStringLiteral("the window cannot record now"));
            }
        });
    } else if (StopRequested()) {
        RunCommand(
            [this, &result] {
                if (m_host.StopCommand.Enabled()) {
                    m_host.StopCommand.Run();
                    result = true;
                }
            },
            TBusyRule::StillRuns);
    } else if (!OpenRequested() && !IsExportExitMode() && !ExportRequested() && ExitRequested()) {
        bool closed = false;
        RunCommand([this, &closed] { closed = m_host.Close(); });
        if (closed)
            return false;
        // The user kept the window: the quit must not wait for the next playback.
        CmdExtraData &= std::uint16_t(~CmdBit::QuitAfterRun);
        SyncStartupFields();
        Refuse(ExitCode::HandOverRefused, QStringLiteral("the window stays open: its user kept the document"));
        return false;
    }
    // Each request's open, play, record and stop are carried out once: a later request (the sibling's
    // answer with its export folder, say) must not play the macro again. Its quit after the run, its
    // after-playback shut-down or restart and its repeat count go with them, or the user's next playback
    // would quit the program, shut the computer down or repeat; only a recording that still runs keeps the
    // quit for its end.
    std::uint16_t done = CmdBit::Open | CmdBit::Play | CmdBit::Record | CmdBit::Stop | CmdBit::AfterPlayShutdown |
                         CmdBit::AfterPlayRestart;
    if (!recording)
        done |= CmdBit::QuitAfterRun;
    CmdExtraData &= std::uint16_t(~done);
    m_host.Play->ForceRepeatCount = 0;
    fStartFileProblem.clear();
    SyncStartupFields();
    if (!sibling.ExportPending.isEmpty() && !sibling.ExportPath().isEmpty())
        sibling.FinishExport();
    return result;
}

int StartupOptions::ExitCodeOf(TPlayEnd End)
{
    switch (End) {
    case TPlayEnd::PlayedToEnd: return ExitCode::Played;
    case TPlayEnd::Failed: return ExitCode::StoppedOnError;
    case TPlayEnd::Stopped: return ExitCode::StoppedByUser;
    }
    return ExitCode::StoppedOnError;
}

void StartupOptions::PlayAndQuitEnded(TPlayEnd End)
{
    const int code = ExitCodeOf(End);
    m_host.SetExitStatus(code);
    if (m_waitingReply)
        std::exchange(m_waitingReply, {})({platform::StartupAnswer::Kind::Ended, code, {}});
}

// ==== The document's option word ========================================================================

void StartupOptions::SetDocumentBit(std::uint16_t Bit, bool Value)
{
    const std::uint16_t word = m_host.Document->CmdExtraData();
    m_host.Document->SetCmdExtraData(Value ? std::uint16_t(word | Bit) : std::uint16_t(word & ~Bit));
}

void StartupOptions::SetMacroOpenFlag(bool Value) { SetDocumentBit(CmdBit::Open, Value); }
void StartupOptions::SetMacroPlayFlag(bool Value) { SetDocumentBit(CmdBit::Play, Value); }
void StartupOptions::SetMacroRecordFlag(bool Value) { SetDocumentBit(CmdBit::Record, Value); }
void StartupOptions::SetMacroStopFlag(bool Value) { SetDocumentBit(CmdBit::Stop, Value); }
void StartupOptions::SetMacroStartMinimizedFlag(bool Value) { SetDocumentBit(CmdBit::StartMinimized, Value); }
void StartupOptions::SetAfterPlayCountdown(bool Value) { SetDocumentBit(CmdBit::AfterPlayCountdown, Value); }
void StartupOptions::SetAfterPlayShutdown(bool Value) { SetDocumentBit(CmdBit::AfterPlayShutdown, Value); }
void StartupOptions::SetAfterPlayRestart(bool Value) { SetDocumentBit(CmdBit::AfterPlayRestart, Value); }
void StartupOptions::SetAfterPlayLock(bool Value) { SetDocumentBit(CmdBit::AfterPlayLock, Value); }
void StartupOptions::SetAfterPlayLogOut(bool Value) { SetDocumentBit(CmdBit::AfterPlayLogOut, Value); }
void StartupOptions::SetAfterPlaySleep(bool Value) { SetDocumentBit(CmdBit::AfterPlaySleep, Value); }

} // namespace qv
