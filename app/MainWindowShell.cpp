// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of its shell: the host record the layout is built with, and the window's names that
// hand over to it.
#include "app/MainWindow.h"

#include "app/settings/WindowOptions.h"
#include "app/shell/HintPanel.h"
#include "app/shell/ShellLayout.h"
#include "model/i18n/Translator.h"

#include <QKeyEvent>

namespace qv {

// Builds the window's shell from one host record and passes the window's shell calls on to it. The
// record mixes plain pointers, fixed when CreateShell runs, with callbacks that read the window
// anew at each call, so the shell sees later changes of the document, the tray or the start-up
// state. CreateShell has to run first: ShowExportHint and a key press without modifiers use
// m_shell untested.
void TqvMainFMX::CreateShell()
{
    platform::PlatformServices& platform = *m_services.Platform;
    // Members passed with .get() must already exist, because the shell is handed the bare pointer;
    // Files and Tray are lambdas and are looked up when asked. The initialisers have to follow the
    // field order of TShellLayoutHost, as C++ demands of designated initialisers.
    m_shell = std::make_unique<ShellLayout>(TShellLayoutHost{
        .Platform = &platform,
        .Dialogs = &dialogs(),
        .Window = this,
        .Run = m_run.get(),
        .List = m_list.get(),
        .Commands = m_listCommands.get(),
        .Update = m_updates.get(),
        .Options = m_options.get(),
        .RecBtn = m_recBtn,
        .PlayBtn = m_playBtn,
        .Rec = Command(TCommand::Rec),
        .Play = Command(TCommand::Play),
        .Pause = Command(TCommand::Pause),
        .Stop = Command(TCommand::Stop),
        .Undo = Command(TCommand::Undo),
        .Redo = Command(TCommand::Redo),
        .Help = Command(TCommand::Help),
        .Settings = Command(TCommand::Settings),
        .DebugToggle = Command(TCommand::DebugToggle),
        .HintPanel = HintPanel,
        .StatusLabels = m_status,
        .TrayPopup = &m_trayPopup,
        .Version = Version,
        .Files = [this] { return m_files.get(); },
        .Tray = [this] { return m_tray.get(); },
        .Hidden = [this] { return m_startup->fDoHidden; },
        .Initializing = [this] { return isInitializing; },
        .Destroyed = [this] { return m_destroyed; },
        .RunCommand = [this](const std::function<void()>& Command) { m_busy->RunCommand(Command); },
        .RunModal = [this](const std::function<bool()>& Dialog) { return m_busy->RunModal(Dialog); },
        .CurrentFileName = [this] { return CurrentFileName(); },
        .Modified = [this] { return Modified(); },
        .ShowPrefs = [this](int HelpIndex, int TabIndex) { m_preferences->DoShowPrefs(HelpIndex, TabIndex); },
        .LanguageId = [this] { return LanguageId(); },
        .InstallStagedUpdate = [this] { InstallStagedUpdate(); },
        .SwitchLanguage =
            [this] {
                TTranslator& translator = Translator();
                // Set before TranslateUI, so that the texts are fetched in the new language.
                translator.SetCurLanguageID(WindowOptions::SwitchLanguageId(translator.CurLanguageID()));
                TranslateUI(false);
            }});
}

void TqvMainFMX::ShowExportHint()
{
    m_shell->ShowExportHint();
}

void TqvMainFMX::keyPressEvent(QKeyEvent* event)
{
    // A key the shell takes stops here. With a modifier set, which for Qt includes the keypad
    // flag, the base class gets the key.
    if (event->modifiers() == Qt::NoModifier && m_shell->FormKeyDown(event->key())) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

} // namespace qv
