// SPDX-License-Identifier: GPL-3.0-or-later
// The real preferences dialog over the main window on the fake platform: what OK stores reaches the window,
// the system's hot keys, the editors' capture key, the process-wide values and the settings file, and stays
// after the window applies its settings again; Cancel changes nothing.
#include "tests/app/MainWindowFixture.h"

#include "ai/AIHttpClient.h"
#include "app/MainWindowPrefs.h"
#include "app/settings/PrefsDlg.h"
#include "app/settings/SecretStore.h"
#include "tests/app/SettingsFixture.h"
#include "dialogs/EditorContext.h"
#include "model/net/Internet.h"
#include "model/settings/XMLConfigFile.h"
#include "model/ui/ExHotkeyEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

using namespace qv;
using namespace qv::test;

namespace {

constexpr uint16_t kF9 = 101, kF10 = 109;
constexpr TExShortcut kCtrlShiftF9 = ExShortcut::Control | ExShortcut::Shift | kF9;
constexpr TExShortcut kCtrlShiftF10 = ExShortcut::Control | ExShortcut::Shift | kF10;
constexpr uint64_t kCtrlShift = platform::ModifierFlag::Control | platform::ModifierFlag::Shift;

/// The window with the program's own preferences dialog, record and play keys set.
struct PrefsWindow : WindowFixture {
    TInternetSettings savedNet = InternetSettings();
    PrefsWindow()
    {
        settings([](TAppSettings& s) {
            s.RecordStartStop = kCtrlShiftF10;
            s.PlayPause = kCtrlShiftF9;
        });
        makePrefs = MakeMainWindowPrefsDlg;
        make();
    }
    ~PrefsWindow() { SetInternetSettings(savedNet); }

    /// Opens the settings command; `user` acts in the dialog and ends it.
    void inSettings(const std::function<void(TPrefsDlg&)>& user)
    {
        bool ran = false;
        QTimer::singleShot(0, window.get(), [&] {
            auto* dlg = qobject_cast<TPrefsDlg*>(QApplication::activeModalWidget());
            QVERIFY(dlg != nullptr);
            user(*dlg);
            if (dlg->isVisible())
                dlg->reject();
            ran = true;
        });
        window->shell().SettingsActExecute();
        QVERIFY(ran);
    }
    [[nodiscard]] int stored(const QString& section, const QString& key) const
    {
        const TXMLConfigFile config(settingsFile(), QString(), u"utf-8"_qs);
        return config.ReadInteger(section, key, -1);
    }
};

} // namespace

class TestMainWindowPrefs : public QObject
{
    Q_OBJECT

private slots:
    void okStoresThroughTheWindow()
    {
        PrefsWindow f;
        QVERIFY(f.fake->fakeHotKeys().isGrabbed(kF9, kCtrlShift));
        f.inSettings([](TPrefsDlg& dlg) {
            // The record and play keys change places; the capture key and the proxy change.
            QCOMPARE(dlg.HotkeyEdit(TPrefsHotkey::Rec)->Hotkey(), kCtrlShiftF10);
            QCOMPARE(dlg.HotkeyEdit(TPrefsHotkey::Capture)->Hotkey(), TExShortcut(49));
            dlg.HotkeyEdit(TPrefsHotkey::Rec)->SetHotkey(0);
            dlg.HotkeyEdit(TPrefsHotkey::Play)->SetHotkey(kCtrlShiftF10);
            dlg.HotkeyEdit(TPrefsHotkey::Rec)->SetHotkey(kCtrlShiftF9);
            dlg.HotkeyEdit(TPrefsHotkey::Capture)->SetHotkey(ExShortcut::Shift | 49);
            dlg.UseProxyCheck->setChecked(true);
            dlg.ProxyServerEdit->setText(u"proxy.example"_qs);
            dlg.TimeoutEdit->setValue(7);
            dlg.MinSleepEdit->setValue(900);
            dlg.OKBtn->click();
        });
        QCOMPARE(f.window->run().Hotkey(RunControl::THotkeyKind::Rec), kCtrlShiftF9);
        QCOMPARE(f.window->run().Hotkey(RunControl::THotkeyKind::Play), kCtrlShiftF10);
        QVERIFY(f.fake->fakeHotKeys().isGrabbed(kF9, kCtrlShift));
        QVERIFY(f.fake->fakeHotKeys().isGrabbed(kF10, kCtrlShift));
        QCOMPARE(EditorContext().CaptureHotkey, TExShortcut(ExShortcut::Shift | 49));
        // The window applied its settings after OK: the values the dialog set where they live stay.
        QCOMPARE(int(InternetSettings().Mode), int(TProxyMode::Manual));
        QCOMPARE(InternetSettings().Host, u"proxy.example"_qs);
        QCOMPARE(AIReadTimeout(), 7000);
        // And the file has them.
        QCOMPARE(f.stored(u"Hotkeys"_qs, u"RecordStartStop"_qs), int(kCtrlShiftF9));
        QCOMPARE(f.stored(u"Hotkeys"_qs, u"PlayPause"_qs), int(kCtrlShiftF10));
        QCOMPARE(f.stored(u"Hotkeys"_qs, u"RecordAction"_qs), int(ExShortcut::Shift | 49));
        QCOMPARE(f.stored(u"Proxy"_qs, u"Enabled"_qs), 1);
        QCOMPARE(f.stored(u"AI"_qs, u"ReadTimeout"_qs), 7000);
        QCOMPARE(f.stored(u"Recording"_qs, u"MinSleepInterval"_qs), 900);
    }

    /// A password or key typed in the preferences that goes to the settings file instead of a keyring (none
    /// runs, or it turned the request down) is told once a run, right after OK; nothing while no keyring
    /// refused and one took it.
    void secretsInTheSettingsFileAreToldOnce_data()
    {
        QTest::addColumn<int>("keyring"); // 0 none, 1 refuses, 2 takes them
        QTest::addColumn<int>("told");    // text id, 0 none
        QTest::newRow("no keyring") << 0 << int(Preferences::kSecretsNoKeyringText);
        QTest::newRow("keyring refuses") << 1 << int(Preferences::kSecretsKeyringRefusedText);
        QTest::newRow("keyring takes them") << 2 << 0;
    }
    void secretsInTheSettingsFileAreToldOnce()
    {
        QFETCH(int, keyring);
        QFETCH(int, told);
        auto inner = std::make_unique<FakeSecretStore>();
        inner->failWrites = keyring == 1;
        const std::unique_ptr<ISecretStore> store = AskAtMostOnce(std::move(inner));
        struct Window : WindowFixture {
            explicit Window(ISecretStore* store)
            {
                secrets = store;
                makePrefs = MakeMainWindowPrefsDlg;
                make();
            }
        } f(keyring == 0 ? nullptr : store.get());
        const auto typeInPrefs = [&](const QString& password) {
            bool ran = false;
            QTimer::singleShot(0, f.window.get(), [&] {
                auto* dlg = qobject_cast<TPrefsDlg*>(QApplication::activeModalWidget());
                QVERIFY(dlg != nullptr);
                dlg->ProxyPwdEdit->setText(password);
                dlg->OKBtn->click();
                ran = true;
            });
            f.window->shell().SettingsActExecute();
            QVERIFY(ran);
        };
        typeInPrefs(u"first-pw"_qs);
        typeInPrefs(u"second-pw"_qs);
        QStringList texts;
        for (const ButtonsDlgRequest& r : f.dialogs.buttonsDialogs())
            texts << r.Text;
        QCOMPARE(texts, told == 0 ? QStringList() : QStringList{UiText(told)});
    }

    void settingsProblemsAreTold_data()
    {
        QTest::addColumn<bool>("unreadable"); // else a folder stands where the file would be saved
        QTest::newRow("file cannot be saved") << false;
        QTest::newRow("file cannot be read") << true;
    }
    /// A settings file that cannot be saved is told at the first save that fails, and only then; one that
    /// cannot be read is told once the window shows, naming where the old one is kept.
    void settingsProblemsAreTold()
    {
        QFETCH(bool, unreadable);
        WindowFixture f;
        QVERIFY(QDir().mkpath(AppDataPath()));
        if (unreadable) {
            QFile broken(f.settingsFile());
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write(QByteArray::fromHex("8f013c786d6c3effe0072072616e646f6d"));
        } else {
            QVERIFY(QDir().mkpath(f.settingsFile()));
        }
        f.make({});
        QTest::qWait(50);
        f.window->SaveSettings();
        f.window->SaveSettings();
        QStringList texts;
        for (const ButtonsDlgRequest& r : f.dialogs.buttonsDialogs())
            texts << r.Text;
        QVERIFY2(texts.size() == 1, qPrintable(texts.join(u"\n---\n"_qs)));
        QVERIFY2(texts[0].contains(f.settingsFile()), qPrintable(texts[0]));
        if (unreadable)
            QVERIFY2(texts[0].contains(f.settingsFile() + u".bad"_qs), qPrintable(texts[0]));
        else
            QVERIFY(QFileInfo(f.settingsFile()).isDir());
    }

    void cancelChangesNothing()
    {
        PrefsWindow f;
        const QByteArray before = [&] {
            QFile file(f.settingsFile());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        f.inSettings([](TPrefsDlg& dlg) {
            dlg.HotkeyEdit(TPrefsHotkey::Play)->SetHotkey(0);
            dlg.MinSleepEdit->setValue(900);
            dlg.CancelBtn->click();
        });
        QCOMPARE(f.window->run().Hotkey(RunControl::THotkeyKind::Play), kCtrlShiftF9);
        QVERIFY(f.fake->fakeHotKeys().isGrabbed(kF9, kCtrlShift));
        QFile file(f.settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
};

QTEST_MAIN(TestMainWindowPrefs)
#include "TestMainWindowPrefs.moc"
