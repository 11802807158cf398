// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on the fake platform for tests: a temporary home, scripted dialogs, a fake tray, and a
// window whose document commands (export to the sibling, the export hint) are counted instead of run (the
// export runs too with realExport).
//
//   WindowFixture f({"-hidden"});
//   f.addKeyPress(0);
//   f.window->PlayActExecute();
//
// Settings may be written before the window exists (settings before make()). Main thread only.
#pragma once

#include "FakeTrayBackend.h"
#include "app/settings/AppPaths.h"
#include "app/settings/AppSettings.h"
#include "app/list/MainActionList.h"
#include "app/MainWindow.h"
#include "app/settings/Theme.h"
#include "app/shell/ShellLayout.h"
#include "engine/OverlayHooks.h"
#include "engine/play/ActionKindIds.h"
#include "engine/play/Player.h"
#include "model/ActionListTexts.h"
#include "model/MacroActions.h"
#include "model/Translate.h"
#include "platform/fake/FakePlatform.h"
#include "tests/support/FakeDialogService.h"
#include "tests/support/TempHome.h"

#include <QToolButton>
#include <QtTest>

namespace qv::test {

class TestWindow : public TqvMainFMX
{
public:
    using TqvMainFMX::TqvMainFMX;
    bool ExportLxbActExecute() override
    {
        ++exports;
        return realExport ? TqvMainFMX::ExportLxbActExecute() : exportResult;
    }
    void ShowExportHint() override
    {
        ++exportHints;
        if (realExportHint)
            TqvMainFMX::ShowExportHint();
    }
    void InstallStagedUpdate() override
    {
        ++installs;
        if (realInstall)
            TqvMainFMX::InstallStagedUpdate();
    }
    using TqvMainFMX::AskSaveChanges;
    using TqvMainFMX::SaveActExecute;

    int exports = 0;
    bool exportResult = true;
    /// The window's own export runs (and its result counts) instead of exportResult.
    bool realExport = false;
    int exportHints = 0;
    /// The window's own export hint shows too.
    bool realExportHint = false;
    int installs = 0;
    /// The window's own installation runs too.
    bool realInstall = false;
};

/// A preferences dialog that answers from a script and records how it was opened.
struct FakePrefs final : IPrefsDialog {
    struct Log {
        int made = 0;
        QList<QPair<int, int>> opened; // (help index, tab)
        QList<TExShortcut> hotkeys;    // keys handed to the open dialog
        bool visible = false;
        bool answer = true;
        std::function<void()> whileShown;
    };
    explicit FakePrefs(Log& log) : m_log(log) { ++m_log.made; }
    void PrepareBubbleHelp(int HelpIndex, int TabIndex) override { m_log.opened.append({HelpIndex, TabIndex}); }
    bool IsVisible() override { return m_log.visible; }
    void DoHotkeyPressed(TExShortcut Key) override { m_log.hotkeys.append(Key); }
    void SetStayOnTop(bool) override {}
    bool Execute() override
    {
        m_log.visible = true;
        if (m_log.whileShown)
            m_log.whileShown();
        m_log.visible = false;
        return m_log.answer;
    }
    Log& m_log;
};

struct WindowFixture {
    TempHome home;
    std::unique_ptr<platform::FakePlatform> fake = platform::createFakePlatform();
    FakeDialogService dialogs;
    TTheme theme;
    FakeTrayBackend::State tray;
    FakePrefs::Log prefs;
    int terminated = 0;
    /// The lines the window told the user who started it (standard error in the program).
    QStringList told;
    /// Set before make(): the overlays the window shows actions with (empty: the engine's forms), and the
    /// window's timers on the virtual clock (else on Qt's).
    std::function<std::unique_ptr<IScreenOverlays>()> makeOverlays;
    bool virtualTimers = false;
    /// Set before make(): the preferences dialog the window makes (empty: the scripted FakePrefs).
    std::function<std::unique_ptr<IPrefsDialog>(QWidget*)> makePrefs;
    /// Set before make(): where the window keeps the settings' secrets (null: the settings file).
    ISecretStore* secrets = nullptr;
    std::unique_ptr<TestWindow> window;

    WindowFixture()
    {
        fake->fakeRunLoop().setProcessQtEvents(true);
        InitPaths();
    }
    explicit WindowFixture(const QStringList& arguments) : WindowFixture() { make(arguments); }
    ~WindowFixture() { window.reset(); }
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    [[nodiscard]] QString settingsFile() const { return AppDataPath() + kSettingsFileName; }

    /// Writes the settings file the window will read.
    void settings(const std::function<void(TAppSettings&)>& change)
    {
        TAppSettings s = CurrentAppSettings(nowDateTimeNumber());
        change(s);
        TSettingsContext context;
        context.FileName = settingsFile();
        context.ScrambleKey = ScrambleKey();
        QVERIFY(SaveSettings(s, context));
    }

    void make(const QStringList& arguments = {QStringLiteral("-hidden")})
    {
        TMainWindowServices services;
        services.Platform = fake.get();
        services.Dialogs = &dialogs;
        services.Secrets = secrets;
        services.Theme = &theme;
        services.Arguments = arguments;
        services.MakeTrayBackend = [this] { return std::make_unique<FakeTrayBackend>(tray); };
        services.MakePrefsDialog = [this](QWidget*) { return std::make_unique<FakePrefs>(prefs); };
        if (makePrefs)
            services.MakePrefsDialog = makePrefs;
        services.Terminate = [this] { ++terminated; };
        services.TellStarter = [this](const QString& line) { told.append(line); };
        services.MakeScreenOverlays = makeOverlays;
        if (virtualTimers)
            services.WakeAt = [this](int64_t at, std::function<void()> fn) { fake->fakeClock().callAt(at, std::move(fn)); };
        window = std::make_unique<TestWindow>(std::move(services));
    }

    [[nodiscard]] TMacroFile& doc() { return window->Document(); }

    /// Appends a listed action through the window's list (as a recording would).
    TMacroAction* add(int kind, const std::function<void(TMacroAction&)>& setup = {})
    {
        auto action = std::make_unique<TMacroAction>(&doc());
        action->SetActionType(TActionType(kind));
        if (setup)
            setup(*action);
        TMacroAction* last = doc().ActionList().Count() > 0 ? doc().ActionList()[doc().ActionList().Count() - 1]
                                                           : nullptr;
        return window->run().AppendAction(std::move(action), last);
    }
    /// A key press of the key code (the played sequence reads back as the codes pressed).
    TMacroAction* addKeyPress(int code)
    {
        return add(ak::KeyPress, [code](TMacroAction& a) { a.SetParam1(code); });
    }
    /// The key codes pressed down on the fake desktop since the last call.
    QList<int> pressedKeys()
    {
        QList<int> keys;
        for (const platform::SynthEvent& e : fake->fakeSynth().log())
            if (e.kind == platform::SynthEvent::Key && e.down)
                keys.append(e.keyCode);
        fake->fakeSynth().clearLog();
        return keys;
    }
};

} // namespace qv::test
