// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences as a new user meets them, with the real window on an X server: the settings command opens
// the dialog, xdotool clicks the Hotkeys page and the play field and presses Ctrl+Shift+F9, OK; the settings
// file holds the word and the system has the hot key. Then, with that key registered, the open dialog takes a
// press of it into the focused field instead of playing. With QV_SCREENSHOT_DIR set, every page is written
// there, light and dark.
#include "ai/AIRegistrations.h"
#include "app/settings/AppPaths.h"
#include "app/settings/AppSettings.h"
#include "app/MainWindow.h"
#include "app/MainWindowPrefs.h"
#include "app/settings/PrefsDlg.h"
#include "model/ui/BubbleHint.h"
#include "app/shell/ProcessHooks.h"
#include "app/shell/QtDialogService.h"
#include "app/shell/ShellLayout.h"
#include "app/settings/Theme.h"
#include "engine/input/Hotkey.h"
#include "engine/play/ActionKindIds.h"
#include "model/MacroActions.h"
#include "model/settings/XMLConfigFile.h"
#include "model/ui/ExHotkeyEdit.h"
#include "platform/Platform.h"
#include "tests/platform/X11TestApp.h"
#include "tests/support/TempHome.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace qv;
using test::xdotool;

namespace {

constexpr TExShortcut kCtrlShiftF9 = ExShortcut::Control | ExShortcut::Shift | 101;

/// Clicks the middle of a widget as the user does.
bool click(QWidget* w, QPoint at = {})
{
    const QPoint p = w->mapToGlobal(at.isNull() ? w->rect().center() : at);
    return xdotool({u"mousemove"_qs, u"--sync"_qs, QString::number(p.x()), QString::number(p.y()), u"click"_qs, u"1"_qs});
}

bool clickPage(TPrefsDlg& dlg, int page)
{
    QTreeWidgetItem* item = dlg.OptsTree->topLevelItem(page);
    return click(dlg.OptsTree->viewport(), dlg.OptsTree->visualItemRect(item).center());
}

/// The dialog the window shows modally, once it is up.
TPrefsDlg* openDialog()
{
    TPrefsDlg* dlg = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        dlg = qobject_cast<TPrefsDlg*>(QApplication::activeModalWidget());
        return dlg != nullptr && dlg->isVisible();
    }, 10000);
    return shown ? dlg : nullptr;
}

void screenshot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(150);
    w.grab().save(dir + u'/' + name + u".png"_qs);
}

int storedHotkey(const QString& key)
{
    const TXMLConfigFile config(AppDataPath() + kSettingsFileName, QString(), u"utf-8"_qs);
    return config.ReadInteger(u"Hotkeys"_qs, key, -1);
}

} // namespace

class TestPrefsX11 : public QObject
{
    Q_OBJECT

    test::TempHome m_home;
    std::unique_ptr<ScopedBuiltInEngines> m_engines;
    std::unique_ptr<platform::PlatformServices> m_platform;
    QtDialogService m_dialogs;
    TTheme m_theme;
    std::unique_ptr<TqvMainFMX> m_window;

    void makeWindow()
    {
        TMainWindowServices services;
        services.Platform = m_platform.get();
        services.Dialogs = &m_dialogs;
        services.Theme = &m_theme;
        services.Terminate = [] {};
        services.MakePrefsDialog = MakeMainWindowPrefsDlg;
        m_window = std::make_unique<TqvMainFMX>(std::move(services));
        m_window->setGeometry(20, 40, 900, 500);
    }

    /// The user opens the settings from the ribbon (the Help tab's Settings button); `user` acts in the
    /// dialog while it shows and ends it.
    void inSettings(const std::function<void(TPrefsDlg&)>& user)
    {
        bool done = false;
        // The dialog runs its own loop inside the click: the steps start from a timer of that loop.
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dlg = qobject_cast<TPrefsDlg*>(QApplication::activeModalWidget());
            if (dlg == nullptr || !dlg->isVisible())
                return;
            poll.stop();
            QVERIFY(QTest::qWaitForWindowExposed(dlg));
            user(*dlg);
            // The user's last click closes it; when a step failed, the modal loop must still end.
            if (!QTest::qWaitFor([dlg] { return !dlg->isVisible(); }, 5000))
                dlg->reject();
            done = true;
        });
        poll.start();
        QToolButton* helpTab = m_window->shell().TabButtons()[3];
        QVERIFY(click(helpTab));
        auto* settings = m_window->findChild<QToolButton*>(u"SettingsBtn"_qs);
        QVERIFY(settings != nullptr);
        QTRY_VERIFY(settings->isVisible());
        QVERIFY(click(settings));
        QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        InitPaths();
        m_engines = std::make_unique<ScopedBuiltInEngines>();
        m_platform = platform::createPlatform();
        QCOMPARE(m_platform->backendName, u"x11"_qs);
        BindProcessHooks(*m_platform);
        m_theme.Bind(*m_platform->appearance, true);
        m_theme.LoadResources();
        m_theme.LoadTrayIcons();
        makeWindow();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->StartupDone, 10000);
    }
    void cleanupTestCase()
    {
        m_window.reset();
        m_platform->appearance->setChangedHandler({});
        UnbindProcessHooks();
        m_platform.reset();
        m_engines.reset();
    }

    /// The settings opened to show the record hot key's help bubble: the bubble points into the dialog while it
    /// shows and goes with it when the user cancels; nothing of it stays over the window. With
    /// QV_SCREENSHOT_DIR set, the screen is saved with the bubble and after the close.
    void helpBubbleGoesWithTheSettings()
    {
        bool bubbleShown = false;
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dlg = qobject_cast<TPrefsDlg*>(QApplication::activeModalWidget());
            if (dlg == nullptr || !dlg->isVisible())
                return;
            poll.stop();
            QTRY_VERIFY_WITH_TIMEOUT(CurrentBubbleHint() != nullptr && CurrentBubbleHint()->isVisible(), 5000);
            bubbleShown = true;
            QTest::qWait(200);
            if (const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR"); !dir.isEmpty())
                QGuiApplication::primaryScreen()->grabWindow(0).save(dir + u"/prefs-bubble-open.png"_qs);
            QVERIFY(click(dlg->CancelBtn));
            if (!QTest::qWaitFor([dlg] { return !dlg->isVisible(); }, 5000))
                dlg->reject();
        });
        poll.start();
        m_window->run().ShowSettingsDialog(TPrefsDlg::pgHotkeys, 0);
        QVERIFY(bubbleShown);
        QTest::qWait(300);
        if (const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR"); !dir.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(dir + u"/prefs-bubble-closed.png"_qs);
        QVERIFY(CurrentBubbleHint() == nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!(qobject_cast<TBubbleHint*>(w) && w->isVisible()), "a bubble stayed on screen");
    }

    /// A new user sets the play hot key: typed into the field, stored by OK, registered with the system.
    void newUserSetsThePlayHotkey()
    {
        QCOMPARE(m_window->run().Hotkey(RunControl::THotkeyKind::Play), TExShortcut(0));
        inSettings([](TPrefsDlg& dlg) {
            QVERIFY(clickPage(dlg, TPrefsDlg::pgHotkeys));
            QTRY_COMPARE(dlg.CurrentPage(), int(TPrefsDlg::pgHotkeys));
            TExHotkeyEditFMX* play = dlg.HotkeyEdit(TPrefsHotkey::Play);
            QVERIFY(click(play));
            QTRY_VERIFY(play->hasFocus());
            QVERIFY(xdotool({u"key"_qs, u"ctrl+shift+F9"_qs}));
            QTRY_COMPARE(play->Hotkey(), kCtrlShiftF9);
            QVERIFY(dlg.WarnImg(TPrefsHotkey::Play)->isHidden());
            screenshot(dlg, u"prefs-hotkey-typed"_qs);
            QVERIFY(click(dlg.OKBtn));
        });
        QCOMPARE(storedHotkey(u"PlayPause"_qs), int(kCtrlShiftF9));
        QCOMPARE(m_window->run().Hotkey(RunControl::THotkeyKind::Play), kCtrlShiftF9);
        QVERIFY(m_window->run().hotkeys().IsRegistered(kCtrlShiftF9));
    }

    /// With the key registered, pressing it while the dialog shows goes into the focused field: the user moves
    /// it from the play field to the play-from-cursor field, and nothing plays.
    void openDialogTakesARegisteredKey()
    {
        QVERIFY(m_window->run().hotkeys().IsRegistered(kCtrlShiftF9));
        auto wait = std::make_unique<TMacroAction>(&m_window->Document());
        wait->SetActionType(TActionType(ak::Wait));
        wait->SetDelay(50);
        m_window->run().AppendAction(std::move(wait), nullptr);
        bool played = false;
        const auto watch = connect(m_window.get(), &TqvMainFMX::uiUpdated, this, [&] { played |= m_window->run().Playing(); });
        inSettings([](TPrefsDlg& dlg) {
            QCOMPARE(dlg.CurrentPage(), int(TPrefsDlg::pgHotkeys)); // the page shown last
            TExHotkeyEditFMX* play = dlg.HotkeyEdit(TPrefsHotkey::Play);
            TExHotkeyEditFMX* playPos = dlg.HotkeyEdit(TPrefsHotkey::PlayPos);
            QCOMPARE(play->Hotkey(), kCtrlShiftF9);
            QVERIFY(click(play));
            QTRY_VERIFY(play->hasFocus());
            QVERIFY(xdotool({u"key"_qs, u"BackSpace"_qs}));
            QTRY_COMPARE(play->Hotkey(), TExShortcut(0));
            QVERIFY(click(playPos));
            QTRY_VERIFY(playPos->hasFocus());
            QVERIFY(xdotool({u"key"_qs, u"ctrl+shift+F9"_qs}));
            QTRY_COMPARE(playPos->Hotkey(), kCtrlShiftF9);
            QVERIFY(click(dlg.OKBtn));
        });
        disconnect(watch);
        QVERIFY(!played);
        QCOMPARE(storedHotkey(u"PlayPause"_qs), 0);
        QCOMPARE(storedHotkey(u"PlayPos"_qs), int(kCtrlShiftF9));
        QVERIFY(m_window->run().hotkeys().IsRegistered(kCtrlShiftF9));
        m_window->SetModified(false);
    }

    /// Every page, light and dark, for the developer to look at.
    void pagesLightAndDark()
    {
        if (qEnvironmentVariable("QV_SCREENSHOT_DIR").isEmpty())
            QSKIP("QV_SCREENSHOT_DIR is not set");
        for (const bool light : {true, false}) {
            m_theme.SetAppsLight(light);
            inSettings([light](TPrefsDlg& dlg) {
                // A risky hot key and the update check off show their warnings (Cancel keeps neither).
                dlg.HotkeyEdit(TPrefsHotkey::Rec)->SetHotkey(96);
                dlg.UpdatesCheck->setChecked(false);
                for (int page = 0; page < TPrefsDlg::kPageCount; ++page) {
                    QVERIFY(clickPage(dlg, page));
                    QTRY_COMPARE(dlg.CurrentPage(), page);
                    screenshot(dlg, QStringLiteral("prefs-%1-%2").arg(page).arg(light ? u"light"_qs : u"dark"_qs));
                }
                QVERIFY(click(dlg.CancelBtn));
            });
        }
        m_theme.SetAppsLight(true);
        // The hint link's entry: the Network page, and a second later the bubble at the update check.
        bool shot = false;
        QTimer::singleShot(0, m_window.get(), [&] {
            TPrefsDlg* dlg = openDialog();
            QVERIFY(dlg != nullptr);
            QTest::qWait(1600);
            const QRect area = dlg->frameGeometry().adjusted(-20, -60, 260, 20);
            QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                .save(qEnvironmentVariable("QV_SCREENSHOT_DIR") + u"/prefs-bubble.png"_qs);
            shot = true;
            QVERIFY(click(dlg->CancelBtn));
            if (!QTest::qWaitFor([dlg] { return !dlg->isVisible(); }, 5000))
                dlg->reject();
        });
        m_window->preferences().DoShowPrefs(4, 4);
        QVERIFY(shot);
    }
};

QTEST_MAIN(TestPrefsX11)
#include "TestPrefsX11.moc"
