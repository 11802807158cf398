// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/document/StartupOptions.h"

#include "app/document/SiblingExport.h"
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
#include <QTimer>

#include <utility>

namespace qv {

StartupOptions::StartupOptions(TStartupHost host) : m_host(std::move(host)) {}

StartupOptions::~StartupOptions() = default;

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

void StartupOptions::ParseParam(const QString& Arg, bool Deferred)
{
    const TArgEffect effect = ParseArg(Arg, [](const QString& path) { return QFileInfo(path).isFile(); });
    CmdExtraData |= effect.Bits;
    switch (effect.Action) {
    case TArgAction::RunFromSibling:
        m_host.Play->IsRunningFromLxb = true;
        [[fallthrough]];
    case TArgAction::File:
    case TArgAction::ExistingFile:
        if (Deferred) {
            m_host.NameStartFile(effect.Value);
        } else {
            // Opening replaces the document: not under an open dialog or during a load.
            fStartFileProblem =
                QDir::toNativeSeparators(effect.Value) + QStringLiteral(": not opened, the window was busy");
            RunCommand([this, effect] {
                m_host.LoadFromFile(effect.Value);
                fStartFileProblem = QFileInfo::exists(effect.Value)
                                        ? m_host.LastLoadProblem()
                                        : QDir::toNativeSeparators(effect.Value) + QStringLiteral(": no such file");
                if (effect.Action == TArgAction::ExistingFile)
                    m_host.OpenMainWindow();
            });
        }
        break;
    case TArgAction::StartAt: StartFromAction = effect.Number; break;
    case TArgAction::Repeat: m_host.Play->ForceRepeatCount = effect.Number; break;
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
    case TArgAction::ExportPath: m_host.Sibling->SetExportPath(effect.Value); break;
    case TArgAction::LxbVersion: m_host.Sibling->LxbVer = effect.Number; break;
    case TArgAction::Debug: m_host.SetDebug(true); break;
    case TArgAction::None: break;
    }
    SyncStartupFields();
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
    MacEventManager = std::make_unique<TEventParamManager>(*m_host.Platform->startupEvents,
                                                           [this, window](const QString& params) {
                                                               if (window == nullptr)
                                                                   return;
                                                               QTimer::singleShot(0, window, [this, window, params] {
                                                                   if (window != nullptr)
                                                                       DoParamsEvent(params);
                                                               });
                                                           });
    if (!MacEventManager->IsListening())
        LogMessage(QStringLiteral("[DEBUG] Quorvel start-up channel belongs to another running instance"));
}

void StartupOptions::UnbindStartupEvents()
{
    MacEventManager.reset();
}

void StartupOptions::DoParamsEvent(const QString& Params)
{
    if (m_host.Destroyed())
        return;
    TSplitResult parts;
    SplitAtString(Params, parts, QStringLiteral("|"));
    if (m_host.Busy())
        // The request's switches and answers still count; what would open a file, play, record or close
        // under the open dialog or the load does nothing (ParseParam, RunStartupOptions).
        LogMessage(QStringLiteral("Quorvel is busy: the file, play, record and quit of request \"%1\" are ignored")
                       .arg(Params));
    m_host.Sibling->LxbVer = 0;
    for (const QString& part : parts)
        ParseParam(part, false);
    m_host.UpdateUI();
    if (!StartupPending)
        RunStartupOptions();
}

bool StartupOptions::RunStartupOptions()
{
    SiblingExport& sibling = *m_host.Sibling;
    if ((m_host.Play->IsRunningFromLxb || IsExportExitMode() || ExportRequested()) && !sibling.CheckLxbVersion())
        return false;
    bool result = false;
    bool closing = false;
    if (PlayRequested()) {
        RunCommand([this, &result] {
            // A run that quits afterwards has nobody to see what a half-read macro does: a named file that did
            // not load whole plays nothing, and the run ends with a status that tells its starter so.
            if (ExitRequested() && !fStartFileProblem.isEmpty()) {
                LogMessage(QStringLiteral("Quorvel: nothing to play, the macro file was not loaded (%1) -> closing")
                               .arg(fStartFileProblem));
                m_host.QuitNothingToPlay();
                result = true;
            } else if (m_host.PlayCommand.Enabled()) {
                // Play without breakpoints is enabled as Play is; its action is hidden while the document has
                // no breakpoints, and Qt disables a hidden action.
                // A run the sibling started reads its variables beside the macro file.
                m_host.Play->fCurrentFileName = m_host.CurrentFileName();
                m_host.PlayCommand.Run();
                result = true;
            } else if (ExitRequested()) {
                // Nothing to play (an empty document): a run that was to quit afterwards ends now, with a
                // status that tells its starter so, instead of waiting for a user who is not there.
                const QString file = m_host.CurrentFileName();
                LogMessage(file.isEmpty()
                               ? QStringLiteral("Quorvel: nothing to play, no macro file was named -> closing")
                               : QStringLiteral("Quorvel: nothing to play, the macro file %1 holds no actions -> closing")
                                     .arg(QDir::toNativeSeparators(file)));
                m_host.QuitNothingToPlay();
                result = true;
            }
        });
    } else if (RecordRequested()) {
        RunCommand([this, &result] {
            if (m_host.RecordCommand.Enabled()) {
                m_host.RecordCommand.Run();
                result = true;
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
        RunCommand([this, &closing] {
            m_host.Close();
            closing = true;
        });
        if (closing)
            return false;
    }
    // Each request's open, play, record and stop are carried out once: a later request (the sibling's
    // answer with its export folder, say) must not play the macro again.
    CmdExtraData &= std::uint16_t(~(CmdBit::Open | CmdBit::Play | CmdBit::Record | CmdBit::Stop));
    fStartFileProblem.clear();
    SyncStartupFields();
    if (!sibling.ExportPending.isEmpty() && !sibling.ExportPath().isEmpty())
        sibling.FinishExport();
    return result;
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
