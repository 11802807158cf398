// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window is given from outside: the platform services, the dialog service and the makers of the
// parts a program or a test puts in (tray backend, preferences dialog, screen overlays), the command line and
// the wake-up clock of the window's timers. main.cpp and the tests fill it; TqvMainFMX keeps it for its life.
//
// The services pointed at must outlive the window.
#pragma once

#include "engine/ui/OverlayTimer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace qv {

namespace platform {
struct PlatformServices;
}
class IDialogService;
class IPrefsDialog;
class ISecretStore;
class IScreenOverlays;
class ITrayBackend;
class TTheme;

/// What the window is given from outside.
struct TMainWindowServices {
    platform::PlatformServices* Platform = nullptr;
    IDialogService* Dialogs = nullptr;
    /// Where secrets of the settings live; null keeps them scrambled in the file.
    ISecretStore* Secrets = nullptr;
    /// The look; null makes the window keep one of its own, bound to the platform's appearance.
    TTheme* Theme = nullptr;
    /// Makes the tray entry's backend; empty: the desktop's system tray.
    std::function<std::unique_ptr<ITrayBackend>()> MakeTrayBackend;
    /// Makes the preferences dialog on first use; empty: the program has none.
    std::function<std::unique_ptr<IPrefsDialog>(QWidget* owner)> MakePrefsDialog;
    /// The command line without the program's name.
    QStringList Arguments;
    /// The program's own executable that scheduled runs start; empty: QCoreApplication::applicationFilePath().
    QString ProgramPath;
    /// Tells the user who started the program one line (why the command line was not carried out); empty:
    /// standard error.
    std::function<void(const QString& Line)> TellStarter;
    /// Ends the application (a denied permission); empty: the Qt event loop ends with `ExitStatus`.
    std::function<void()> Terminate;
    /// Makes the screen overlays the window shows actions with; empty: the engine's overlay forms.
    std::function<std::unique_ptr<IScreenOverlays>()> MakeScreenOverlays;
    /// Wakes the window's own timers (the tray animation, the overlays) at a moment of the platform clock;
    /// empty: Qt timers.
    TWakeAt WakeAt;
};

} // namespace qv
