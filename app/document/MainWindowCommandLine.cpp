// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's command line, the requests other processes of this user send to it, the start-up
// options they ask for, and the export command of the sibling link (SiblingExport).
//
// Requests arrive only through the platform's start-up channel, which takes them from processes of this
// user only; their switches are the command line's, and nothing else reaches a command or a path.
#include "app/MainWindow.h"

#include "app/document/FileCommands.h"
#include "app/document/SiblingExport.h"
#include "app/settings/WebLinks.h"
#include "engine/play/Player.h"
#include "engine/record/Recorder.h"
#include "model/ActionListTexts.h"
#include "model/DesktopUtils.h"
#include "model/DialogService.h"
#include "model/Log.h"
#include "model/MacroActions.h"
#include "model/QVXVarFile.h"
#include "model/StartupEvents.h"
#include "model/StrParse.h"
#include "model/Translate.h"
#include "model/VariableStore.h"
#include "platform/Platform.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace qv {

// ==== Command line ======================================================================================

void TqvMainFMX::ParseCommandLine()
{
    CmdExtraData = 0;
    StartFromAction = 0;
    fPortable = false;
    fBetaSwitch = false;
    fDoHidden = false;
    fScreenGraspSwitch = false;
    fDoExpert = false;
    DoUpdatesNag = true;
    for (const QString& arg : m_services.Arguments)
        ParseParam(arg, true);
    // The insert commands' visibility follows "-hidden" through the command states.
    UpdateUI();
}

void TqvMainFMX::ParseParam(const QString& Arg, bool Deferred)
{
    const TArgEffect effect = ParseArg(Arg, [](const QString& path) { return QFileInfo(path).isFile(); });
    CmdExtraData |= effect.Bits;
    switch (effect.Action) {
    case TArgAction::RunFromSibling:
        m_player->IsRunningFromLxb = true;
        [[fallthrough]];
    case TArgAction::File:
    case TArgAction::ExistingFile:
        if (Deferred) {
            fCurrentFileName = effect.Value;
        } else {
            // Opening replaces the document: not under an open dialog or during a load.
            fStartFileProblem =
                QDir::toNativeSeparators(effect.Value) + QStringLiteral(": not opened, the window was busy");
            RunCommand([this, effect] {
                m_files->LoadFromFile(effect.Value);
                fStartFileProblem = QFileInfo::exists(effect.Value)
                                        ? m_files->LastLoadProblem()
                                        : QDir::toNativeSeparators(effect.Value) + QStringLiteral(": no such file");
                if (effect.Action == TArgAction::ExistingFile)
                    OpenMainWndActExecute();
            });
        }
        break;
    case TArgAction::StartAt: StartFromAction = effect.Number; break;
    case TArgAction::Repeat: m_player->ForceRepeatCount = effect.Number; break;
    case TArgAction::ProgramShutdown:
        // The ordinary close request, once the event loop runs (at start-up it does not run yet).
        QTimer::singleShot(0, this, [this] { RunCommand([this] { close(); }); });
        break;
    case TArgAction::Hidden: fDoHidden = true; break;
    case TArgAction::ScreenGrasp: fScreenGraspSwitch = true; break;
    case TArgAction::NoHook: doNoHook = true; break;
    case TArgAction::Expert: fDoExpert = true; break;
    case TArgAction::Portable: fPortable = true; break;
    case TArgAction::NoBeta: break;
    case TArgAction::NoRecord: SetCanRecord(false); break;
    case TArgAction::NoUpdateNag: DoUpdatesNag = false; break;
    case TArgAction::ExportPath: m_sibling->SetExportPath(effect.Value); break;
    case TArgAction::LxbVersion: m_sibling->LxbVer = effect.Number; break;
    case TArgAction::Debug: fDoDebug = true; break;
    case TArgAction::None: break;
    }
    SyncStartupFields();
}

void TqvMainFMX::SyncStartupFields()
{
    m_player->CmdExtraData = CmdExtraData;
    m_player->fSilentStart = (CmdExtraData & CmdBit::SilentStart) != 0;
    m_recorder->doNoHook = doNoHook;
}

void TqvMainFMX::BindStartupEvents()
{
    // Each request runs after the event that brought it: its playback then runs nested in a timer event,
    // never inside the channel's socket handler.
    // The channel outlives the window: a request after the window went reaches nothing.
    const QPointer<TqvMainFMX> self(this);
    MacEventManager = std::make_unique<TEventParamManager>(*m_services.Platform->startupEvents,
                                                           [self](const QString& params) {
                                                               if (self == nullptr)
                                                                   return;
                                                               QTimer::singleShot(0, self, [self, params] {
                                                                   if (self != nullptr)
                                                                       self->DoParamsEvent(params);
                                                               });
                                                           });
    if (!MacEventManager->IsListening())
        LogMessage(QStringLiteral("[DEBUG] Quorvel start-up channel belongs to another running instance"));
}

void TqvMainFMX::DoParamsEvent(const QString& Params)
{
    if (m_destroyed)
        return;
    TSplitResult parts;
    SplitAtString(Params, parts, QStringLiteral("|"));
    if (Busy())
        // The request's switches and answers still count; what would open a file, play, record or close
        // under the open dialog or the load does nothing (ParseParam, RunStartupOptions).
        LogMessage(QStringLiteral("Quorvel is busy: the file, play, record and quit of request \"%1\" are ignored")
                       .arg(Params));
    m_sibling->LxbVer = 0;
    for (const QString& part : parts)
        ParseParam(part, false);
    UpdateUI();
    RunStartupOptions();
}

bool TqvMainFMX::RunStartupOptions()
{
    if ((m_player->IsRunningFromLxb || IsExportExitMode() || ExportRequested()) && !m_sibling->CheckLxbVersion())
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
                m_exitStatus = 1;
                CloseAndTerminate();
                result = true;
            } else if (Command(TCommand::Play)->isEnabled()) {
                // Play without breakpoints is enabled as Play is; its action is hidden while the document has
                // no breakpoints, and Qt disables a hidden action.
                // A run the sibling started reads its variables beside the macro file.
                m_player->fCurrentFileName = fCurrentFileName;
                PlayNoDebugActExecute();
                result = true;
            } else if (ExitRequested()) {
                // Nothing to play (an empty document): a run that was to quit afterwards ends now, with a
                // status that tells its starter so, instead of waiting for a user who is not there.
                LogMessage(fCurrentFileName.isEmpty()
                               ? QStringLiteral("Quorvel: nothing to play, no macro file was named -> closing")
                               : QStringLiteral("Quorvel: nothing to play, the macro file %1 holds no actions -> closing")
                                     .arg(QDir::toNativeSeparators(fCurrentFileName)));
                m_exitStatus = 1;
                CloseAndTerminate();
                result = true;
            }
        });
    } else if (RecordRequested()) {
        RunCommand([this, &result] {
            if (Command(TCommand::Rec)->isEnabled()) {
                RecActExecute();
                result = true;
            }
        });
    } else if (StopRequested()) {
        RunCommand(
            [this, &result] {
                if (Command(TCommand::Stop)->isEnabled()) {
                    StopActExecute();
                    result = true;
                }
            },
            TBusyRule::StillRuns);
    } else if (!OpenRequested() && !IsExportExitMode() && !ExportRequested() && ExitRequested()) {
        RunCommand([this, &closing] {
            close();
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
    if (!m_sibling->ExportPending.isEmpty() && !m_sibling->ExportPath().isEmpty())
        m_sibling->FinishExport();
    return result;
}

// ==== The document's option word ========================================================================

void TqvMainFMX::SetDocumentBit(std::uint16_t Bit, bool Value)
{
    const std::uint16_t word = m_document->CmdExtraData();
    m_document->SetCmdExtraData(Value ? std::uint16_t(word | Bit) : std::uint16_t(word & ~Bit));
}

void TqvMainFMX::SetMacroOpenFlag(bool Value) { SetDocumentBit(CmdBit::Open, Value); }
void TqvMainFMX::SetMacroPlayFlag(bool Value) { SetDocumentBit(CmdBit::Play, Value); }
void TqvMainFMX::SetMacroRecordFlag(bool Value) { SetDocumentBit(CmdBit::Record, Value); }
void TqvMainFMX::SetMacroStopFlag(bool Value) { SetDocumentBit(CmdBit::Stop, Value); }
void TqvMainFMX::SetAfterPlayCountdown(bool Value) { SetDocumentBit(CmdBit::AfterPlayCountdown, Value); }
void TqvMainFMX::SetAfterPlayShutdown(bool Value) { SetDocumentBit(CmdBit::AfterPlayShutdown, Value); }
void TqvMainFMX::SetAfterPlayRestart(bool Value) { SetDocumentBit(CmdBit::AfterPlayRestart, Value); }
void TqvMainFMX::SetAfterPlayLock(bool Value) { SetDocumentBit(CmdBit::AfterPlayLock, Value); }
void TqvMainFMX::SetAfterPlayLogOut(bool Value) { SetDocumentBit(CmdBit::AfterPlayLogOut, Value); }
void TqvMainFMX::SetAfterPlaySleep(bool Value) { SetDocumentBit(CmdBit::AfterPlaySleep, Value); }

// ==== The sibling =======================================================================================

void TqvMainFMX::CreateExportCommand()
{
    auto* action = new QAction(UiText(434), this);
    action->setObjectName(QStringLiteral("ExportLxbAct"));
    connect(action, &QAction::triggered, this, [this] { RunCommand([this] { ExportLxbActExecute(); }); });
    addAction(action);
    if (QMenu* menu = m_files->FilePopup())
        menu->insertAction(m_files->ExportCSVAct(), action);
    CreateExportButtons(action);
}

} // namespace qv
